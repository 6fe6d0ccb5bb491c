#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHashFunctions>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace obre {

class ShellPrompts;

// How sure a statement about the machine a shell runs on is; ordered by raw value.
enum class IdentityConfidence { cosmetic = 0, heuristic = 1, strong = 2, authoritative = 3 };

// The confidence of raw value 0 to 3; none for any other value.
constexpr std::optional<IdentityConfidence> identityConfidenceFromRaw(int raw)
{
    if (raw < int(IdentityConfidence::cosmetic) || raw > int(IdentityConfidence::authoritative))
        return std::nullopt;
    return IdentityConfidence(raw);
}

// A statement, read from the output, that the shell now runs on `host`.
struct IdentityClaim {
    std::optional<QString> user;
    QString host;
    IdentityConfidence confidence = IdentityConfidence::cosmetic;

    bool operator==(const IdentityClaim &) const = default;
};

// The exact bytes a shell printed as its prompt (escape sequences included, OSC excepted).
struct PromptFingerprint {
    QByteArray bytes;

    bool operator==(const PromptFingerprint &) const = default;
};
inline size_t qHash(const PromptFingerprint &fingerprint, size_t seed = 0)
{
    return qHash(fingerprint.bytes, seed);
}

// One OSC 133 shell-integration mark.
struct ShellIntegrationMarker {
    enum class Phase { promptStart, commandStart, commandEnd, shellExit };

    Phase phase = Phase::promptStart;
    std::optional<QString> payload;
    std::optional<IdentityClaim> identity;
    std::optional<PromptFingerprint> promptFingerprint;

    // "promptStart", "commandStart", "commandEnd", "shellExit".
    static QString phaseRaw(Phase phase);
    // The phase of one of those four texts; none for any other.
    static std::optional<Phase> phaseFromRaw(const QString &raw);
    bool operator==(const ShellIntegrationMarker &) const = default;
};

// A line of plain output that says something about the connection.
struct PromptyKind {
    enum class Case { connectionClosed, loginBanner, sshCommand, logoutLine };

    Case kind = Case::logoutLine;
    std::optional<QString> host; // connectionClosed (always set), loginBanner (when named)
    QString destination;         // sshCommand

    static PromptyKind connectionClosed(const QString &host) { return {Case::connectionClosed, host, {}}; }
    static PromptyKind loginBanner(std::optional<QString> host) { return {Case::loginBanner, std::move(host), {}}; }
    static PromptyKind sshCommand(const QString &destination) { return {Case::sshCommand, std::nullopt, destination}; }
    static PromptyKind logoutLine() { return {}; }

    bool operator==(const PromptyKind &) const = default;
};

// One thing a terminal's output or its child showed about where the terminal is. Each
// terminal numbers its observations from 0 with one counter for all producers.
struct Observation {
    enum class Kind { windowTitle, osc7, shellIntegration, prompty, ptyExit };
    struct ParsedUserHost {
        std::optional<QString> user;
        QString host;
        bool operator==(const ParsedUserHost &) const = default;
    };

    quint64 seq = 0;
    Kind kind = Kind::osc7;
    QString raw;                                  // windowTitle
    std::optional<ParsedUserHost> parsedUserHost; // windowTitle
    std::optional<QString> hostnameHint;          // osc7
    QString path;                                 // osc7
    std::optional<ShellIntegrationMarker> marker; // shellIntegration
    std::optional<PromptyKind> prompty;           // prompty
    std::optional<qint32> exitCode;               // ptyExit

    static Observation at(quint64 seq, Kind kind)
    {
        Observation o;
        o.seq = seq;
        o.kind = kind;
        return o;
    }
    static Observation windowTitle(quint64 seq, QString raw, std::optional<ParsedUserHost> parsed)
    {
        Observation o = at(seq, Kind::windowTitle);
        o.raw = std::move(raw);
        o.parsedUserHost = std::move(parsed);
        return o;
    }
    static Observation osc7(quint64 seq, std::optional<QString> hostnameHint, QString path)
    {
        Observation o = at(seq, Kind::osc7);
        o.hostnameHint = std::move(hostnameHint);
        o.path = std::move(path);
        return o;
    }
    static Observation shellIntegration(quint64 seq, ShellIntegrationMarker marker)
    {
        Observation o = at(seq, Kind::shellIntegration);
        o.marker = std::move(marker);
        return o;
    }
    static Observation promptyLine(quint64 seq, PromptyKind kind)
    {
        Observation o = at(seq, Kind::prompty);
        o.prompty = std::move(kind);
        return o;
    }
    static Observation ptyExit(quint64 seq, std::optional<qint32> exitCode)
    {
        Observation o = at(seq, Kind::ptyExit);
        o.exitCode = exitCode;
        return o;
    }

    bool operator==(const Observation &) const = default;
};

// Watches one terminal tab's output bytes and reports window titles, OSC 133 marks and a few
// telling lines as numbered observations; the terminal view takes the numbers of its own
// observations from the same counter. Constant work per byte except at a line's or an OSC
// sequence's end; its three buffers are bounded and keep their storage. One thread only.
class TerminalContextDetector {
public:
    static constexpr qsizetype maxOscPayload = 4096;
    static constexpr qsizetype maxLine = 1024;
    static constexpr qsizetype maxPrompt = 1024;

    // The detector answers `prompts` (when given) for its session while it lives.
    explicit TerminalContextDetector(const QUuid &sessionId, ShellPrompts *prompts = nullptr);
    ~TerminalContextDetector();
    TerminalContextDetector(const TerminalContextDetector &) = delete;
    TerminalContextDetector &operator=(const TerminalContextDetector &) = delete;

    const QUuid sessionId;
    std::function<void(const Observation &)> onObservation;
    quint64 nextSeq = 0;

    // One chunk of the child's output, after the emulator has shown it.
    void feed(QByteArrayView chunk);
    void feed(quint8 byte) { step(byte); }

    quint64 takeSeq() { return nextSeq++; }
    void emitObservation(const Observation &observation)
    {
        if (onObservation)
            onObservation(observation);
    }

    // Whether the shell is waiting at its prompt: by its OSC 133 marks once it has sent any
    // (between "A" and "C"), otherwise by the current line ending like a prompt ("$", "#",
    // "%" or ">" and blanks, colour sequences aside) with nothing typed after it.
    bool showsShellPrompt() const;

private:
    enum class OscState { idle, sawEsc, insideOsc, sawEscInOsc };
    enum class MarkState { none, prompt, command, ended };

    void step(quint8 byte);
    void lineStep(quint8 byte);
    // lineStep for a run of bytes without ESC, CR or LF.
    void appendToLine(QByteArrayView text);
    void dispatchOsc();
    void handleShellIntegration(QByteArrayView parameters);
    void analyzeLine();
    void emitKind(Observation observation);

    QByteArray m_oscPayload;
    OscState m_oscState = OscState::idle;
    QByteArray m_lineTail;
    QByteArray m_promptCapture;
    bool m_capturingPrompt = false;
    MarkState m_marks = MarkState::none;
    QPointer<ShellPrompts> m_prompts;
};

} // namespace obre
