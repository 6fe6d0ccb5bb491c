/*
 * Builds the window's model from its parts, loads the saved inventory and starts the saved tunnels
 * marked for it. The constructor wires the parts together, loads, and opens the local session's
 * tab inside one signal batch, so listeners hear of the finished state. Tunnels that the load
 * returns wait for a short timer, are matched to sessions, and are then started one by one through
 * the event loop. A separate sweep compares the tunnel manager's tracked ids with the store and
 * stops those without a saved tunnel.
 */
#include "appstate/AppState.h"

#include "console/AppLogger.h"
#include "web/ActiveWebMirror.h"
#include "model/TunnelsStore.h"
#include "platform/MainQueue.h"
#include "tunnels/TunnelManager.h"
#include "tunnels/TunnelWizardForm.h"

#include <QPointer>
#include <QThread>

namespace obre {

using namespace std::chrono_literals;

namespace {

constexpr auto autoStartDelay = 1500ms;

} // namespace

// The parts are built in the order the header declares them, and that order matters: the terminals
// and file browsers take a reference to the tabs, and most parts take the batch, so these must
// exist first.
AppState::AppState(AppStateServices services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_inventory(new Inventory(m_batch, m_services.storage, m_services.tunnelsStore, this))
    , m_tabs(new WorkspaceTabs(m_batch, this))
    , m_navigation(new Navigation(m_batch, this))
    , m_terminals(new TerminalTabs(m_batch, *m_tabs, m_services.mainQueue, this))
    , m_files(new FileBrowsers(m_batch, *m_tabs, this))
    , m_web(new ActiveWebMirror(this))
{
    connect(m_web, &ActiveWebMirror::webPageTitleChanged, m_tabs,
            [this](const QUuid &tabId, const QString &title) { m_tabs->setWebPageTitle(title, tabId); });
    m_tabs->setSelectionReaction([this](const WorkspaceTab &) {
        if (m_navigation->sidebarSection() != SidebarSection::sessions)
            m_navigation->setSidebarSection(SidebarSection::sessions);
    });
    if (m_services.purgeLegacySSHPasswords)
        m_services.purgeLegacySSHPasswords();

    // The batch stays open to the end of the constructor, so it spans both the load and the
    // opening of the local tab.
    SignalBatch::Scope batch(m_batch);
    const QList<TunnelConfig> autoStart = m_inventory->load();
    if (!autoStart.isEmpty())
        m_services.mainQueue->after(autoStartDelay, this, [this, autoStart] {
            Q_ASSERT(QThread::currentThread() == thread());
            autoStartTunnels(autoStart);
        });
    ensureLocalSession();
}

void AppState::ensureLocalSession()
{
    SignalBatch::Scope batch(m_batch);
    const Session session = m_inventory->ensureLocalSession();
    // The tab carries the session's own id, so this lookup finds it. A repeated call ends here and
    // leaves the user's selection alone.
    if (m_tabs->indexOfTab(session.id) >= 0)
        return;
    m_tabs->addTab(WorkspaceTab::make(session.id, session, TabKind::terminal));
    m_tabs->setSelectedTabId(session.id);
    m_tabs->selectedTabDidChange();
}

AppState::~AppState() = default;

void AppState::recordLocalDirectory(const QUuid &session, const QUrl &folder)
{
    files().recordLocalDirectory(session, folder);
}

void AppState::autoStartTunnels(const QList<TunnelConfig> &tunnels)
{
    for (const TunnelConfig &tunnel : tunnels) {
        // By id, else by the stored name.
        const std::optional<Session> session = sessionForTunnel(tunnel, m_inventory->sessions());
        if (!session) {
            AppLogger::shared().error(QStringLiteral("Auto-start: no session found for tunnel '%1'.").arg(tunnel.label),
                                      LogSource::tunnels);
            continue;
        }
        // Each start runs on its own turn of the event loop; nobody waits for its outcome.
        const QPointer<TunnelManager> manager = m_services.tunnelManager;
        // The tunnel and session are copied into the call because the loop's variables are gone
        // when it runs.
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

void AppState::stopZombieTunnelRuntimes()
{
    QSet<QUuid> saved;
    for (const TunnelConfig &tunnel : m_services.tunnelsStore->tunnels())
        saved.insert(tunnel.id);
    TunnelManager &manager = *m_services.tunnelManager;
    // The ids are a separate list, so stopping and forgetting a runtime cannot disturb the loop.
    const QList<QUuid> tracked = manager.lifecycleStates.keys();
    for (const QUuid &id : tracked) {
        if (saved.contains(id))
            continue;
        AppLogger::shared().warning(QStringLiteral("Stopping zombie tunnel runtime %1: no TunnelConfig exists.")
                                        .arg(id.toString(QUuid::WithoutBraces).toUpper()),
                                    LogSource::tunnels);
        manager.stop(id, true);
        manager.forget(id);
    }
}

} // namespace obre

#include "moc_AppState.cpp"
