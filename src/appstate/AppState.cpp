#include "appstate/AppState.h"

#include "logging/AppLogger.h"
#include "model/TunnelsStore.h"
#include "platform/MainQueue.h"
#include "tunnels/TunnelManager.h"

#include <QPointer>
#include <QSysInfo>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

namespace obre {

using namespace std::chrono_literals;

namespace {

constexpr auto autoStartDelay = 1500ms;

QString currentLoginName()
{
    if (const passwd *entry = ::getpwuid(::geteuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

const QString localSessionName = QStringLiteral("My Computer");
const QString localGroup = QStringLiteral("LOCAL");

} // namespace

AppState::ChangeBatch::ChangeBatch(AppState &state)
    : m_state(state)
{
    ++m_state.m_batchDepth;
}

AppState::ChangeBatch::~ChangeBatch()
{
    if (--m_state.m_batchDepth == 0)
        m_state.flushSignals();
}

AppState::AppState(AppStateServices services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_web(new ActiveWebMirror(this))
{
    if (m_services.purgeLegacySSHPasswords)
        m_services.purgeLegacySSHPasswords();
    load();
}

AppState::~AppState() = default;

void AppState::notify(Signal changed)
{
    if (m_batchDepth > 0) {
        if (!m_pendingSignals.contains(changed))
            m_pendingSignals.append(changed);
        return;
    }
    emit(this->*changed)();
}

void AppState::flushSignals()
{
    // Handlers may start operations of their own; those send their signals themselves.
    while (!m_pendingSignals.isEmpty()) {
        const Signal changed = m_pendingSignals.takeFirst();
        emit(this->*changed)();
    }
}

QString AppState::localHostName()
{
    return QSysInfo::machineHostName();
}

Session AppState::makeLocalSession() const
{
    Session local;
    local.name = localSessionName;
    local.host = localHostName();
    local.port = 22;
    local.username = currentLoginName();
    local.type = SessionType::local;
    local.colorHex = QStringLiteral("#8E8E93");
    local.group = localGroup;
    local.environment = EnvironmentID::dev;
    return local;
}

void AppState::load()
{
    ChangeBatch batch(*this);
    const StorageLoadResult result = m_services.storage.load();

    if (const auto *loaded = std::get_if<StorageLoadSuccess>(&result)) {
        const AppSavedData &data = loaded->data;
        setSessions(data.sessions);
        setCustomLabels(data.customLabels);
        setCustomSubgroups(data.customSubgroups);
        setGroupColors(data.groupColors);
        setSubgroupColors(data.subgroupColors);
        setGroupOrder(data.groupOrder);
        m_sites = data.sites;
        assign(m_storageLoadError, std::optional<QString>(), &AppState::storageLoadErrorChanged);
        m_canPersistToDisk = true;
        m_services.tunnelsStore->setTunnels(data.tunnels);
        if (loaded->migratedFromLegacy)
            AppLogger::shared().info(QStringLiteral("Loaded legacy config — migrated to schema v%1.")
                                         .arg(AppSavedData::currentSchemaVersion),
                                     LogSource::storage);

        QList<TunnelConfig> autoStart;
        for (const TunnelConfig &tunnel : data.tunnels)
            if (tunnel.autoStart)
                autoStart.append(tunnel);
        if (!autoStart.isEmpty())
            m_services.mainQueue->after(autoStartDelay, this, [this, autoStart] {
                Q_ASSERT(QThread::currentThread() == thread());
                autoStartTunnels(autoStart);
            });
    } else {
        setSessions({});
        setCustomLabels({});
        setCustomSubgroups({});
        setGroupColors({});
        setSubgroupColors({});
        if (const auto *failure = std::get_if<StorageLoadFailure>(&result)) {
            const QString text = failure->backupPath
                ? failure->message + QStringLiteral("\nBackup at: ") + *failure->backupPath
                : failure->message;
            assign(m_storageLoadError, std::optional<QString>(text), &AppState::storageLoadErrorChanged);
            m_canPersistToDisk = failure->backupPath.has_value();
            AppLogger::shared().error(text, LogSource::storage);
        } else {
            assign(m_storageLoadError, std::optional<QString>(), &AppState::storageLoadErrorChanged);
            m_canPersistToDisk = true;
        }
    }
    ensureLocalSession();
}

void AppState::save()
{
    if (!m_canPersistToDisk) {
        AppLogger::shared().warning(
            QStringLiteral("Skipping save: disk persistence blocked due to earlier load failure."), LogSource::storage);
        return;
    }
    AppSavedData data;
    data.schemaVersion = AppSavedData::currentSchemaVersion;
    data.sessions = m_sessions;
    data.tunnels = m_services.tunnelsStore->tunnels();
    data.customLabels = m_customLabels;
    data.customSubgroups = m_customSubgroups;
    data.groupColors = m_groupColors;
    data.subgroupColors = m_subgroupColors;
    data.groupOrder = m_groupOrder;
    data.sites = m_sites;
    m_services.storage.save(data);
}

void AppState::autoStartTunnels(const QList<TunnelConfig> &tunnels)
{
    for (const TunnelConfig &tunnel : tunnels) {
        std::optional<Session> session;
        if (tunnel.useDirectHost) {
            session = tunnel.directHostSession();
        } else {
            const auto byId = std::find_if(m_sessions.cbegin(), m_sessions.cend(), [&](const Session &s) {
                return tunnel.targetSessionId && s.id == *tunnel.targetSessionId;
            });
            const auto byName = byId != m_sessions.cend()
                ? byId
                : std::find_if(m_sessions.cbegin(), m_sessions.cend(),
                               [&](const Session &s) { return s.name == tunnel.targetSessionName; });
            if (byName != m_sessions.cend())
                session = *byName;
        }
        if (!session) {
            AppLogger::shared().error(QStringLiteral("Auto-start: no session found for tunnel '%1'.").arg(tunnel.label),
                                      LogSource::tunnels);
            continue;
        }
        // Each start runs on its own turn of the event loop; nobody waits for its outcome.
        const QPointer<TunnelManager> manager = m_services.tunnelManager;
        QMetaObject::invokeMethod(
            manager,
            [manager, tunnel, session] {
                if (manager)
                    manager->start(tunnel, session);
            },
            Qt::QueuedConnection);
        AppLogger::shared().activity(QStringLiteral("Auto-started tunnel '%1'.").arg(tunnel.label), LogSource::tunnels);
    }
}

void AppState::setSelectedTabId(const std::optional<QUuid> &id)
{
    ChangeBatch batch(*this);
    const bool changed = m_selectedTabId != id;
    m_selectedTabId = id;
    if (changed)
        notify(&AppState::selectedTabIdChanged);
    selectedTabDidChange();
}

void AppState::selectedTabDidChange()
{
    // A reaction that is already running picks up the newest selection when it ends.
    if (m_inSelectionReaction) {
        m_selectionReassigned = true;
        return;
    }
    ChangeBatch batch(*this);
    m_inSelectionReaction = true;
    do {
        m_selectionReassigned = false;
        const std::optional<WorkspaceTab> tab = selectedTab();
        if (!tab)
            break;
        if (m_sidebarSection != SidebarSection::sessions)
            setSidebarSection(SidebarSection::sessions);
        if (tab->kind == TabKind::terminal && tab->session.type == SessionType::ssh)
            assign(m_lastActiveSSHSessionId, std::optional<QUuid>(tab->session.id),
                   &AppState::lastActiveSSHSessionIdChanged);
    } while (m_selectionReassigned);
    m_inSelectionReaction = false;
}

void AppState::ensureLocalSession()
{
    ChangeBatch batch(*this);
    const auto isLocal = [](const Session &s) { return s.type == SessionType::local; };
    auto local = std::find_if(m_sessions.cbegin(), m_sessions.cend(), isLocal);

    if (local == m_sessions.cend()) {
        QList<Session> sessions = m_sessions;
        sessions.append(makeLocalSession());
        setSessions(sessions);
        if (m_canPersistToDisk)
            save();
    } else {
        Session repaired = *local;
        if (repaired.host.isEmpty() || repaired.host == QLatin1String("localhost"))
            repaired.host = localHostName();
        if (repaired.name != localSessionName)
            repaired.name = localSessionName;
        if (repaired.group != localGroup) {
            repaired.group = localGroup;
            repaired.subgroup.clear();
        }
        if (repaired != *local) {
            QList<Session> sessions = m_sessions;
            sessions[local - m_sessions.cbegin()] = repaired;
            setSessions(sessions);
            if (m_canPersistToDisk)
                save();
        }
    }

    const Session session = *std::find_if(m_sessions.cbegin(), m_sessions.cend(), isLocal);
    if (indexOfTab(session.id) >= 0)
        return;
    addTab(WorkspaceTab::make(session.id, session, TabKind::terminal));
    setSelectedTabId(session.id);
    selectedTabDidChange();
}

qsizetype AppState::indexOfTab(const QUuid &id) const
{
    for (qsizetype i = 0; i < m_activeTabs.size(); ++i)
        if (m_activeTabs.at(i).id == id)
            return i;
    return -1;
}

qsizetype AppState::indexOfTab(const QUuid &id, TabKind kind) const
{
    for (qsizetype i = 0; i < m_activeTabs.size(); ++i)
        if (m_activeTabs.at(i).id == id && m_activeTabs.at(i).kind == kind)
            return i;
    return -1;
}

std::optional<WorkspaceTab> AppState::selectedTab() const
{
    if (!m_selectedTabId)
        return std::nullopt;
    const qsizetype index = indexOfTab(*m_selectedTabId);
    if (index < 0)
        return std::nullopt;
    return m_activeTabs.at(index);
}

bool AppState::isSelectedTabInSplit() const
{
    if (!m_splitState || !m_selectedTabId)
        return false;
    return *m_selectedTabId == m_splitState->leftSessionId || m_splitState->rightSessionId == m_selectedTabId;
}

void AppState::stopZombieTunnelRuntimes()
{
    QSet<QUuid> saved;
    for (const TunnelConfig &tunnel : m_services.tunnelsStore->tunnels())
        saved.insert(tunnel.id);
    TunnelManager &manager = *m_services.tunnelManager;
    const QList<QUuid> tracked = manager.lifecycleStates.keys();
    for (const QUuid &id : tracked) {
        if (saved.contains(id))
            continue;
        AppLogger::shared().warning(QStringLiteral("Stopping zombie tunnel runtime %1: no TunnelConfig exists.")
                                        .arg(id.toString(QUuid::WithoutBraces).toUpper()),
                                    LogSource::tunnels);
        manager.stop(id, true);
        manager.lifecycleStates.remove(id);
        manager.userStoppedTunnels.remove(id);
        manager.activeProcesses.remove(id);
    }
}

} // namespace obre
