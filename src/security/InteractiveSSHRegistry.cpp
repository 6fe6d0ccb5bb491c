/*
 * Hands out one live interactive terminal per key and replaces it once it has died. session()
 * returns a live entry or has makeSession() build one, stores it and starts its shell through the
 * launch coroutine. Two paths mark an entry dead through didDie: the terminal's exit observer and
 * a launch that answers false. A dead entry stays in the map until the next session() call for its
 * key.
 */
#include "security/InteractiveSSHRegistry.h"

namespace obre {

namespace {

// Runs the launch; a terminal whose shell was not allowed to start counts as ended, so the
// next request makes a new one (and asks its gates again).
QCoro::Task<void> startShell(InteractiveSSHRegistry::Launch launch, Session session,
                             std::shared_ptr<InteractiveTerminal> terminal, std::weak_ptr<InteractiveSSHSession> owner)
{
    const bool started = co_await launch(std::move(session), std::move(terminal));
    if (!started) {
        if (const auto live = owner.lock())
            live->didDie = true;
    }
}

} // namespace

InteractiveSSHSessionKey InteractiveSSHSessionKey::from(const Session &session)
{
    return {session.host.trimmed(), session.port == 0 ? 22 : session.port, session.username.trimmed(),
            session.environment};
}

// Covers the same four fields as operator==, so equal keys hash alike.
size_t qHash(const InteractiveSSHSessionKey &key, size_t seed)
{
    return qHashMulti(seed, key.host, key.port, key.user, int(key.environment));
}

InteractiveSSHRegistry::InteractiveSSHRegistry(TerminalFactory terminalFactory, Launch launch, bool autoStart)
    : m_terminalFactory(std::move(terminalFactory))
    , m_launch(std::move(launch))
    , m_autoStart(autoStart)
{
}

std::shared_ptr<InteractiveSSHSession> InteractiveSSHRegistry::session(const Session &session)
{
    const InteractiveSSHSessionKey key = InteractiveSSHSessionKey::from(session);
    if (const auto existing = m_sessions.value(key); existing && !existing->didDie)
        return existing;
    m_sessions.remove(key);

    auto made = makeSession(session);
    // Stored before the launch: the coroutine runs at once up to its first suspension, and a
    // nested request for the key then finds this entry.
    m_sessions.insert(key, made);
    if (m_autoStart && !made->didStart) {
        made->didStart = true;
        startShell(m_launch, session, made->terminal, made);
    }
    return made;
}

std::shared_ptr<InteractiveSSHSession> InteractiveSSHRegistry::existing(const Session &session) const
{
    const auto live = m_sessions.value(InteractiveSSHSessionKey::from(session));
    return live && !live->didDie ? live : nullptr;
}

std::shared_ptr<InteractiveSSHSession> InteractiveSSHRegistry::makeSession(const Session &session)
{
    auto made = std::make_shared<InteractiveSSHSession>();
    made->key = InteractiveSSHSessionKey::from(session);
    made->session = session;
    made->terminal = m_terminalFactory();
    made->terminal->setCredentialSession(session.type == SessionType::ssh ? std::optional(session) : std::nullopt);
    // The entry owns the terminal, so an observer holding the entry strongly would keep both alive
    // in a cycle.
    made->terminal->setOnPtyExitObserved([weak = std::weak_ptr(made)](std::optional<qint32>) {
        if (const auto live = weak.lock())
            live->didDie = true;
    });
    return made;
}

} // namespace obre
