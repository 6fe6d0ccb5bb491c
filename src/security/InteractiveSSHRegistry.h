#pragma once

#include "model/Session.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace obre {

// What the registry needs of a terminal: the terminal session of a terminal tab provides it.
class InteractiveTerminal {
public:
    virtual ~InteractiveTerminal() = default;

    // The saved session whose sudo password the terminal may keep and fill in.
    virtual void setCredentialSession(std::optional<Session> session) = 0;
    // Called when the terminal's child process ends, with its exit status when known.
    virtual void setOnPtyExitObserved(std::function<void(std::optional<qint32> status)> observer) = 0;
    // Writes text into the terminal for the operator to read; the child never sees it.
    virtual void feed(const QString &text) = 0;
    // The terminal as an object: it owns what the terminal registered while starting its shell.
    virtual QObject *object() = 0;
};

// One shared terminal: per host, port, user and environment, so a session never rides on a
// terminal opened for another environment (and its safeguards).
struct InteractiveSSHSessionKey {
    QString host;     // trimmed
    qint64 port = 22; // a stored 0 counts as 22
    QString user;     // trimmed
    EnvironmentID environment = EnvironmentID::dev;

    static InteractiveSSHSessionKey from(const Session &session);
    bool operator==(const InteractiveSSHSessionKey &) const = default;
};

size_t qHash(const InteractiveSSHSessionKey &key, size_t seed = 0);

struct InteractiveSSHSession {
    InteractiveSSHSessionKey key;
    Session session; // the session it was made from; never updated
    std::shared_ptr<InteractiveTerminal> terminal;
    bool didStart = false;
    bool didDie = false; // its process ended, or its shell was not allowed to start
};

// The long-lived interactive terminals the runbook features share: one per key, started at
// once, and replaced on the next request after its process has ended. UI thread only.
class InteractiveSSHRegistry {
public:
    using TerminalFactory = std::function<std::shared_ptr<InteractiveTerminal>()>;
    // Starts the session's shell in the terminal once its gates allow it; answers whether it started.
    using Launch = std::function<QCoro::Task<bool>(Session session, std::shared_ptr<InteractiveTerminal> terminal)>;

    InteractiveSSHRegistry(TerminalFactory terminalFactory, Launch launch, bool autoStart = true);

    // The live terminal for the session's key; made (and started) when there is none or the
    // previous one has ended. Never fails.
    std::shared_ptr<InteractiveSSHSession> session(const Session &session);
    // The live terminal for the session's key, or none; never makes one.
    std::shared_ptr<InteractiveSSHSession> existing(const Session &session) const;

    int sessionCount() const { return int(m_sessions.size()); }

private:
    std::shared_ptr<InteractiveSSHSession> makeSession(const Session &session);

    TerminalFactory m_terminalFactory;
    Launch m_launch;
    bool m_autoStart = true;
    QHash<InteractiveSSHSessionKey, std::shared_ptr<InteractiveSSHSession>> m_sessions;
};

} // namespace obre
