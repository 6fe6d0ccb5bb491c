#pragma once

#include <QString>

namespace obre {

enum class SudoPromptKind { sudo, su, passwdChange, otpMfa, generic, none };

// The name in log lines ("passwd-change"), and the reason a kind is never filled.
QString logName(SudoPromptKind kind);
QString blockReason(SudoPromptKind kind);

// Classifies password prompts in a terminal's output: the last `window` characters seen since
// the last reset, escape sequences stripped.
class SudoPromptDetector {
public:
    static constexpr qsizetype window = 4096;

    SudoPromptKind detect(const QString &text);
    void reset() { m_buffer.clear(); }

    // Whether one line of screen text is a sudo password prompt.
    static bool isSudoPrompt(const QString &line);
    // The user a sudo prompt asks for ("[sudo] password for alice:" gives alice).
    static QString promptUser(const QString &text);
    static QString stripped(const QString &text);

private:
    QString m_buffer;
};

} // namespace obre
