#include "rdp/RDPSessionManager.h"

#include "logging/AuditLogStore.h"
#include "rdp/RDPAuditEvents.h"
#include "rdp/session/LiveRDPSessionDriver.h"

#include <QPointer>

namespace obre {

namespace {

using Case = RDPConnectionState::Case;

std::unique_ptr<RDPSessionDriver> liveDriver(RDPTrustStore &trust)
{
    LiveRDPSessionDriver::Options options;
    options.pinLookup = [&trust](const QString &host, int port) { return trust.entry(host, port); };
    return std::make_unique<LiveRDPSessionDriver>(std::move(options));
}

} // namespace

ClusterConnectionVisualState rdpStatusDot(const RDPConnectionState &state)
{
    switch (state.state) {
    case Case::connected:
        return ClusterConnectionVisualState::healthy;
    case Case::connecting:
    case Case::reconnecting:
        return ClusterConnectionVisualState::connecting;
    case Case::failed:
        return ClusterConnectionVisualState::disconnected;
    case Case::idle:
    case Case::disconnected:
        break;
    }
    return ClusterConnectionVisualState::unknown;
}

RDPSessionManager::RDPSessionManager(QObject *parent)
    : RDPSessionManager(Options{}, parent)
{
}

RDPSessionManager::RDPSessionManager(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_trust(m_options.trustFile)
{
    if (!m_options.makeDriver)
        m_options.makeDriver = &liveDriver;
}

RDPSessionManager::~RDPSessionManager()
{
    for (auto &[id, entry] : m_entries)
        retire(std::move(entry.engine));
}

AuditLogStore &RDPSessionManager::audit() const
{
    return m_options.audit ? *m_options.audit : AuditLogStore::shared();
}

void RDPSessionManager::retire(std::unique_ptr<RDPSession> engine)
{
    if (!engine)
        return;
    engine->stopMetrics(true);
    engine->driver().teardown();
    QObject::disconnect(engine.get(), nullptr, nullptr, nullptr);
    // A view may still be inside a call of the engine's signal: it goes on the next turn.
    engine.release()->deleteLater();
}

RDPSession &RDPSessionManager::engine(const QUuid &tabId, const Session &session, int attempt)
{
    Entry &entry = m_entries[tabId];
    entry.session = session;
    if (entry.engine && entry.attempt == attempt)
        return *entry.engine;
    retire(std::move(entry.engine));
    entry.engine = std::make_unique<RDPSession>(m_options.makeDriver(m_trust));
    entry.attempt = attempt;
    entry.previous = RDPConnectionState::of(Case::idle);
    QPointer<RDPSessionManager> self(this);
    entry.engine->onFileTransfer = [self, tabId](const RDPFileTransferEvent &event) {
        if (!self)
            return;
        const auto it = self->m_entries.find(tabId);
        if (it != self->m_entries.end())
            RDPAuditEvents::fileTransfer(self->audit(), it->second.session, event);
    };
    connect(entry.engine.get(), &RDPSession::changed, this, [this, tabId] { stateChanged(tabId); });
    stateChanged(tabId);
    emit enginesChanged();
    return *entry.engine;
}

RDPSession *RDPSessionManager::engineOf(const QUuid &tabId) const
{
    const auto it = m_entries.find(tabId);
    return it == m_entries.end() ? nullptr : it->second.engine.get();
}

int RDPSessionManager::attemptOf(const QUuid &tabId) const
{
    const auto it = m_entries.find(tabId);
    return it == m_entries.end() ? 0 : it->second.attempt;
}

std::optional<Session> RDPSessionManager::sessionInfo(const QUuid &tabId) const
{
    const auto it = m_entries.find(tabId);
    return it == m_entries.end() ? std::nullopt : std::optional(it->second.session);
}

QList<QUuid> RDPSessionManager::tabIds() const
{
    QList<QUuid> ids;
    for (const auto &[id, entry] : m_entries)
        ids.append(id);
    return ids;
}

void RDPSessionManager::updateSessionInfo(const QUuid &tabId, const Session &session)
{
    const auto it = m_entries.find(tabId);
    if (it != m_entries.end())
        it->second.session = session;
}

void RDPSessionManager::stateChanged(const QUuid &tabId)
{
    const auto it = m_entries.find(tabId);
    if (it == m_entries.end() || !it->second.engine)
        return;
    Entry &entry = it->second;
    const RDPConnectionState state = entry.engine->state();
    if (m_statusSink)
        m_statusSink(entry.session.id, rdpStatusDot(state));
    const RDPConnectionState previous = std::exchange(entry.previous, state);
    if (state == previous)
        return;
    emit connectionStatesChanged();
    const Session &session = entry.session;
    AuditLogStore &log = audit();
    switch (state.state) {
    case Case::reconnecting:
        RDPAuditEvents::reconnecting(log, session, state.attempt, state.max);
        break;
    case Case::failed:
        RDPAuditEvents::connectFailed(log, session, state.error.description());
        break;
    case Case::connecting:
        if (previous.state == Case::idle)
            RDPAuditEvents::connectStarted(log, session);
        break;
    case Case::connected:
        if (previous.state == Case::reconnecting) {
            RDPAuditEvents::reconnected(log, session);
        } else if (previous.state == Case::connecting) {
            RDPAuditEvents::connected(log, session, entry.engine->resolutionText());
        }
        break;
    case Case::disconnected:
        if (previous.state == Case::reconnecting || previous.state == Case::connected)
            RDPAuditEvents::disconnected(log, session);
        break;
    case Case::idle:
        break;
    }
}

void RDPSessionManager::closeSession(const QUuid &tabId)
{
    const auto it = m_entries.find(tabId);
    if (it == m_entries.end())
        return;
    const QUuid sessionId = it->second.session.id;
    retire(std::move(it->second.engine));
    m_entries.erase(it);
    if (m_statusSink) {
        // Another engine of the same saved session (a duplicated tab, a runbook's pane) still
        // runs: the dot shows that one instead of going away.
        std::optional<ClusterConnectionVisualState> dot;
        for (const auto &[id, entry] : m_entries)
            if (entry.engine && entry.session.id == sessionId)
                dot = rdpStatusDot(entry.engine->state());
        m_statusSink(sessionId, dot);
    }
    emit enginesChanged();
}

} // namespace obre

#include "moc_RDPSessionManager.cpp"
