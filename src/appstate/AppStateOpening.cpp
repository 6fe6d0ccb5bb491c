// Turning a saved session, a cluster or a topology node into a focused tab, reconnecting
// and reloading.
#include "appstate/AppState.h"

#include "kubernetes/workspace/K8sSidebarSelection.h"

#include "core/Diagnostics.h"
#include "core/Overloaded.h"
#include "kubernetes/store/KubernetesStore.h"
#include "console/AppLogger.h"
#include "model/NotificationNames.h"
#include "model/TunnelsStore.h"
#include "platform/NotificationCenter.h"

#include <QVariant>

namespace obre {

namespace {

// Gives the first eight hex digits of the id in upper case, for use in the diagnostic text below.
// An id starting 1a2b3c4d-5e6f becomes 1A2B3C4D. Two ids can share this prefix, so it must not
// serve as a lookup key.
QString shortId(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper().left(8);
}

} // namespace

// Expects the tab to be in m_tabs already. Callers may hold their own scope on m_batch, so scopes
// nest here.
void AppState::focusSessionTab(const QUuid &id)
{
    SignalBatch::Scope batch(m_batch);
    m_tabs->setSelectedTabId(id);
    // Setting the id is followed by this explicit call wherever this code selects a tab. Keep the
    // pair together and in this order.
    m_tabs->selectedTabDidChange();
    m_navigation->setSidebarSection(SidebarSection::sessions);
    m_tabs->requestKeyboard();
}

// Differs from focusSessionTab in that it does not ask for the keyboard, and it writes the sidebar
// section only when it would change.
void AppState::focusClusterTab(const QUuid &id)
{
    SignalBatch::Scope batch(m_batch);
    m_tabs->setSelectedTabId(id);
    m_tabs->selectedTabDidChange();
    if (m_navigation->sidebarSection() != SidebarSection::sessions)
        m_navigation->setSidebarSection(SidebarSection::sessions);
}

// A fresh UUID on each call means that running the same program twice gives two separate sessions.
// The label and cluster fields are written to the tab afterwards, because openSession builds it
// from the session alone.
void AppState::openProgram(const QString &title, TerminalProgram program)
{
    const Session session = placeholderSession(QUuid::createUuid(), title);
    // These three copies must be taken before std::move hands the program over, since its members
    // can't be relied on after that.
    const std::optional<QString> environmentLabel = program.environmentLabel;
    const std::optional<QUuid> clusterId = program.kubernetesClusterId;
    const std::optional<QString> clusterName = program.kubernetesClusterName;
    // The program is registered under the session id before the tab opens, so a lookup by that id
    // already succeeds while openSession runs.
    m_terminals->setProgram(session.id, std::move(program));
    openSession(session);
    if (!environmentLabel && !clusterId)
        return;
    // Each tab here is a copy, so the edited fields reach m_tabs only through updateTab.
    for (WorkspaceTab tab : m_tabs->activeTabs())
        if (tab.id == session.id)
            if (auto *terminal = std::get_if<TerminalTabData>(&tab.data)) {
                terminal->environmentLabel = environmentLabel;
                terminal->kubernetesClusterId = clusterId;
                terminal->kubernetesClusterName = clusterName;
                m_tabs->updateTab(tab);
            }
}

// The session id doubles as the tab id, which is why opening a session twice focuses the existing
// tab instead of adding another. The session type decides the kind of tab.
void AppState::openSession(const Session &session)
{
    SignalBatch::Scope batch(m_batch);
    switch (session.type) {
    case SessionType::rdp:
        if (m_tabs->indexOfTab(session.id) < 0)
            m_tabs->insertSessionTab(WorkspaceTab::make(session.id, session, TabKind::rdp));
        focusSessionTab(session.id);
        return;
    case SessionType::web: {
        QString address = session.host.trimmed();
        if (!address.startsWith(QLatin1String("http://")) && !address.startsWith(QLatin1String("https://")))
            address.prepend(QLatin1String("https://"));
        const QUrl url(address, QUrl::StrictMode);
        // An address that strict parsing rejects leaves the tabs and the current focus as they
        // were.
        if (!url.isValid())
            return;
        if (m_tabs->indexOfTab(session.id) < 0) {
            WorkspaceTab tab = WorkspaceTab::make(session.id, session, TabKind::web);
            tab.web()->url = url;
            m_tabs->insertSessionTab(tab);
        }
        focusSessionTab(session.id);
        return;
    }
    case SessionType::ssh:
    case SessionType::local:
    case SessionType::telnet:
        // The lookup names the kind, so a tab of another kind under the same id does not count as
        // open. When the terminal exists nothing is inserted, and the insert index is cleared so
        // that it isn't left over for a later tab.
        if (m_tabs->indexOfTab(session.id, TabKind::terminal) >= 0)
            m_tabs->setNewTabInsertIndex(std::nullopt);
        else
            m_tabs->insertSessionTab(WorkspaceTab::make(session.id, session, TabKind::terminal));
        focusSessionTab(session.id);
        return;
    }
}

// Looks the session up in the inventory, hands it to the overload above, then makes it the sole
// selected session. An unknown id changes nothing.
void AppState::openSession(const QUuid &id)
{
    const auto found = std::find_if(m_inventory->sessions().cbegin(), m_inventory->sessions().cend(),
                                    [&](const Session &s) { return s.id == id; });
    if (found == m_inventory->sessions().cend())
        return;
    SignalBatch::Scope batch(m_batch);
    // Copied because opening the tab runs other code while the iterator still points into the
    // inventory's list.
    const Session session = *found;
    openSession(session);
    m_navigation->setSelectedSessionIds({session.id});
}

void AppState::navigateToTunnelHost(const QUuid &tunnelId)
{
    const QList<TunnelConfig> &tunnels = m_services.tunnelsStore->tunnels();
    const auto tunnel =
        std::find_if(tunnels.cbegin(), tunnels.cend(), [&](const TunnelConfig &t) { return t.id == tunnelId; });
    // An unknown tunnel ends silently, whereas a known tunnel with no matching session logs a
    // warning.
    if (tunnel == tunnels.cend())
        return;
    const auto host =
        std::find_if(m_inventory->sessions().cbegin(), m_inventory->sessions().cend(), [&](const Session &s) {
            // A recorded target id is decisive: if no session has it, the name is not tried.
            // Without an id the name is compared, and the first of several sessions with the same
            // name wins.
            return tunnel->targetSessionId ? s.id == *tunnel->targetSessionId : s.name == tunnel->targetSessionName;
        });
    if (host == m_inventory->sessions().cend()) {
        AppLogger::shared().warning(QStringLiteral("Could not navigate to tunnel host: target session missing."),
                                    LogSource::tunnels);
        return;
    }
    SignalBatch::Scope batch(m_batch);
    const Session session = *host;
    openSession(session);
    m_navigation->setSelectedSessionIds({session.id});
}

// Takes the session as the tab knew it, but prefers the inventory's current entry with the same
// id, so edits made since the tab opened are picked up. A session that isn't in the inventory,
// such as a placeholder, keeps its tab unchanged.
void AppState::reconnectSession(const Session &session)
{
    SignalBatch::Scope batch(m_batch);
    const QUuid id = session.id;
    const auto saved = std::find_if(m_inventory->sessions().cbegin(), m_inventory->sessions().cend(),
                                    [&](const Session &s) { return s.id == id; });
    if (saved != m_inventory->sessions().cend()) {
        // Replaces the whole tab rather than single fields, and does so before restart, so the tab
        // already carries the saved settings when the terminal restarts.
        m_tabs->updateTab(WorkspaceTab::make(id, *saved, TabKind::terminal));
    }
    m_terminals->restart(id);
    m_files->restartRemoteHistory(id);
    m_tabs->setSelectedTabId(id);
    m_tabs->selectedTabDidChange();
    AppLogger::shared().activity(QStringLiteral("Reconnecting '%1'\u2026").arg(session.name), LogSource::sessions);
}

void AppState::refreshSelectedTab()
{
    // This local copy keeps tab->session valid while reconnectSession, which takes it by
    // reference, replaces the tab in m_tabs.
    const std::optional<WorkspaceTab> tab = m_tabs->selectedTab();
    if (!tab)
        return;
    // The generic handler at the end accepts whatever kind has no handler of its own, so a newly
    // added kind compiles without complaint and refreshing it does nothing.
    std::visit(Overloaded{
                   [&](const TerminalTabData &) { reconnectSession(tab->session); },
                   [&](const SFTPTabData &) { m_files->refreshRemote(tab->session.id); },
                   [&](const WebTabData &) {
                       const std::shared_ptr<WebTabState> state = m_web->webStatesByTabId().value(tab->id);
                       // value() yields a null pointer for a tab with no entry, and a state may
                       // exist without a view.
                       if (!state || !state->webView)
                           return;
                       // Refreshing during a load stops it; refreshing again once it has stopped
                       // reloads the page.
                       if (state->isLoading())
                           state->webView->stopLoading();
                       else
                           state->webView->reload();
                   },
                   [&](const KubernetesYAMLTabData &) {
                       m_services.notifications->post(NotificationNames::k8sYAMLTabRefreshRequested,
                                                      {{NotificationNames::tabIdKey, QVariant::fromValue(tab->id)}});
                   },
                   [](const auto &) {}, // the other kinds have nothing to reload
               },
               tab->data);
}

// The kind decides what destination.id refers to: a cluster record or a web tab. For the local
// machine it is not read.
void AppState::navigate(const TopologyNodeDestination &destination)
{
    SignalBatch::Scope batch(m_batch);
    switch (destination.kind) {
    case TopologyNodeDestination::Kind::kubernetesCluster: {
        const QList<KubernetesClusterRecord> &clusters = m_services.kubernetesStore->clusters();
        const auto record = std::find_if(clusters.cbegin(), clusters.cend(),
                                         [&](const KubernetesClusterRecord &r) { return r.id == destination.id; });
        if (record != clusters.cend())
            openKubernetesTab(*record);
        return;
    }
    case TopologyNodeDestination::Kind::kubernetesWebUISession:
        // The connectivity selection is set even when no web tab is open for this id; only the tab
        // focus depends on one.
        m_navigation->setSelectedConnectivity(ConnectivitySelection::kubernetesWebUI(destination.id));
        if (m_tabs->indexOfTab(destination.id, TabKind::web) >= 0) {
            m_navigation->setSidebarSection(SidebarSection::sessions);
            m_tabs->setSelectedTabId(destination.id);
            m_tabs->selectedTabDidChange();
        }
        return;
    // Picks the first local session in inventory order, and passes a temporary copy so that
    // openSession holds no reference into the inventory's list.
    case TopologyNodeDestination::Kind::localMachine: {
        const auto local = std::find_if(m_inventory->sessions().cbegin(), m_inventory->sessions().cend(),
                                        [](const Session &s) { return s.type == SessionType::local; });
        if (local != m_inventory->sessions().cend())
            openSession(Session(*local));
        return;
    }
    }
}

// The record id serves as tab id and placeholder session id, so a cluster has at most one tab
// opened this way. An existing tab is focused without having its cluster data rewritten.
void AppState::openKubernetesTab(const KubernetesClusterRecord &record)
{
    SignalBatch::Scope batch(m_batch);
    if (m_tabs->indexOfTab(record.id, TabKind::kubernetes) < 0) {
        WorkspaceTab tab =
            WorkspaceTab::make(record.id, placeholderSession(record.id, record.contextName), TabKind::kubernetes);
        tab.kubernetes()->cluster = {record.id, record.contextName, displayName(record.environmentId),
                                     record.contextName};
        m_tabs->addTab(tab);
    }
    focusClusterTab(record.id);
}

QString AppState::navigationSelectionText() const
{
    const std::optional<KubernetesNavigationSelection> &selection = m_services.kubernetesStore->navSelection();
    if (!selection)
        return QStringLiteral("nil");
    return shortId(selection->clusterId) + QLatin1Char('/') + title(selection->resource);
}

QString AppState::selectedTabText() const
{
    return m_tabs->selectedTabId() ? shortId(*m_tabs->selectedTabId()) : QStringLiteral("nil");
}

// Records the cluster and resource in the store, clears the sidebar search, then opens or focuses
// the cluster's tab. The diagnostic lines show tab and selection before and after, so a failed
// jump can be traced to its step.
void AppState::activateKubernetesCluster(const QUuid &clusterId, K8sResource resource)
{
    const auto write = [](const QString &text) { diagnostic(u"K8sNav", text); };
    write(QStringLiteral("activate ENTER clusterId=%1 resource=%2 beforeTab=%3 beforeSel=%4 sidebarSection=%5")
              .arg(shortId(clusterId), title(resource), selectedTabText(), navigationSelectionText(),
                   toRaw(m_navigation->sidebarSection())));

    KubernetesStore &store = *m_services.kubernetesStore;
    const auto record = std::find_if(store.clusters().cbegin(), store.clusters().cend(),
                                     [&](const KubernetesClusterRecord &r) { return r.id == clusterId; });
    // Checked before the first write, so an unknown cluster leaves selection, search text and tabs
    // untouched.
    if (record == store.clusters().cend()) {
        write(QStringLiteral("activate ABORT \u2014 cluster record not found for clusterId=") + shortId(clusterId));
        return;
    }
    // Copied because setNavSelection acts on the same store that owns the list this iterator
    // points into.
    const KubernetesClusterRecord found = *record;

    // Set ahead of openKubernetesTab, so the store already names the cluster and resource when the
    // tab becomes the selected one.
    store.setNavSelection(KubernetesNavigationSelection{clusterId, resource});
    write(QStringLiteral("activate AFTER selectResource navSel=") + navigationSelectionText());
    K8sSidebarSelection::of(*m_navigation).setSearchText(QString());
    openKubernetesTab(found);
    write(QStringLiteral("activate EXIT  afterTab=%1 sidebarSection=%2")
              .arg(selectedTabText(), toRaw(m_navigation->sidebarSection())));
}

} // namespace obre
