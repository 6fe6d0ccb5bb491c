#pragma once

#include "model/Session.h"
#include "terminal/SessionTerminal.h"
#include "terminal/SudoPromptDetector.h"
#include "terminal/TerminalContext.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace obre {

class KeychainCredentialStore;

// Answers sudo prompts in one terminal with the password stored for the tab's saved session,
// after the operator approved the read. The password is typed once, only while the prompt is
// still the last line on the screen, and only for the saved session's own host: what the
// terminal's output suggests about other hosts (the context stack) can only hold it back.
// Every other password prompt is logged and left to the operator.
class SudoPromptFiller : public QObject {
    Q_OBJECT
public:
    enum class State { idle, awaitingBiometric, injecting };

    struct Scope {
        QString host;
        QString user;
        qint64 port = 22;
        bool operator==(const Scope &) const = default;
    };

    static inline constexpr qint64 debounceMs = 2500;
    static inline constexpr int injectDelayMs = 100;

    SudoPromptFiller(SessionTerminal &terminal, KeychainCredentialStore &store, QObject *parent = nullptr);

    // The saved session the tab was opened for; none for a local shell.
    void setSession(std::optional<Session> session) { m_session = std::move(session); }
    // The tab's runtime stack, read as a hint.
    std::function<std::optional<TerminalContextStack>()> contextStack;
    // Asked once per host and user when a sudo prompt finds nothing stored; the view answers
    // with completeSaveOffer().
    std::function<void(const Scope &scope)> offerSave;
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };

    State state() const { return m_state; }

    // Every decoded chunk of output, after the emulator drew it.
    void handle(const QString &chunk);
    // The answer to a save offer: the typed password, or nothing when declined.
    void completeSaveOffer(const Scope &scope, const std::optional<QString> &password);

private:
    std::optional<Scope> resolveScope(QString *blocked) const;
    void decide(SudoPromptKind kind, const std::optional<Scope> &scope, bool allowed, const QString &reason);
    QCoro::Task<> fill(Scope scope);

    SessionTerminal &m_terminal;
    QPointer<QObject> m_terminalLifetime;
    KeychainCredentialStore &m_store;
    std::optional<Session> m_session;
    SudoPromptDetector m_detector;
    State m_state = State::idle;
    std::optional<QDateTime> m_lastPromptAt;
    QSet<QString> m_saveOffered;
};

} // namespace obre
