// Tabs that are not a saved session's own: web pages, cluster web UIs, file browsers, YAML
// editors and local text files, and the monitoring page.
#include "appstate/AppState.h"

#include "console/AppLogger.h"
#include "model/TunnelsStore.h"
#include "monitoring/workspace/MonitoringWorkspaceRules.h"

namespace obre {

namespace {

// The address without its user and password, fit for the console log. It keeps the
// address's own encoded text: a decoded path or query would log another address.
QString loggableURL(const QUrl &url)
{
    const QUrl stripped = url.adjusted(QUrl::RemoveUserInfo);
    return (stripped.isValid() ? stripped : url).toString(QUrl::FullyEncoded);
}

bool isFileBrowserTab(const WorkspaceTab &tab)
{
    return isFileBrowser(tab.kind());
}

bool isKubernetesYAMLTab(const WorkspaceTab &tab, const QUuid &clusterId, const QString &path)
{
    const KubernetesYAMLTabData *editor = tab.yaml();
    return editor && editor->cluster.id == clusterId && editor->path == path;
}

} // namespace

QUuid AppState::openWebTab(const QUrl &url, const QString &title, const std::optional<QUuid> &linkedTunnelId)
{
    SignalBatch::Scope batch(m_batch);
    for (const WorkspaceTab &tab : m_tabs->activeTabs()) {
        if (tab.web() && tab.web()->url == url) {
            const QUuid id = tab.id;
            focusSessionTab(id);
            return id;
        }
    }

    const QUuid id = QUuid::createUuid();
    WorkspaceTab tab = WorkspaceTab::make(id, placeholderSession(id, title), TabKind::web);
    WebTabData &web = *tab.web();
    web.url = url;
    web.linkedTunnelId = linkedTunnelId;
    if (linkedTunnelId) {
        const QList<TunnelConfig> &tunnels = m_services.tunnelsStore->tunnels();
        const auto tunnel = std::find_if(tunnels.cbegin(), tunnels.cend(),
                                         [&](const TunnelConfig &t) { return t.id == *linkedTunnelId; });
        if (tunnel != tunnels.cend()) {
            if (!tunnel->destinationAddress.isEmpty())
                web.destinationAddress = tunnel->destinationAddress;
            if (!tunnel->destinationPort.isEmpty())
                web.destinationPort = tunnel->destinationPort;
            web.targetSessionId = tunnel->targetSessionId;
            if (!tunnel->targetSessionName.isEmpty())
                web.targetSessionName = tunnel->targetSessionName;
        }
    }
    m_tabs->insertSessionTab(tab);
    m_tabs->setSelectedTabId(id);
    m_navigation->setSelectedWebDashboardSubpanel(WebDashboardSubpanel::web);
    m_navigation->setSidebarSection(SidebarSection::sessions);
    AppLogger::shared().activity(QStringLiteral("Web tab opened: %1 [%2]").arg(loggableURL(url), title),
                                 LogSource::sessions);
    return id;
}

QUuid AppState::openKubernetesWebUITab(const QUuid &id, const QUrl &url, const KubernetesWebUIContext &context)
{
    SignalBatch::Scope batch(m_batch);
    WorkspaceTab tab = WorkspaceTab::make(id, placeholderSession(id, context.displayName), TabKind::web);
    tab.web()->url = url;
    m_tabs->insertSessionTab(tab);
    m_tabs->setSelectedTabId(id);
    m_web->webTabState(id)->setKubernetesContext(context);
    m_navigation->setSidebarSection(SidebarSection::sessions);
    AppLogger::shared().activity(
        QStringLiteral("K8s Web UI tab opened: [%1] %2/%3 \u2014 %4")
            .arg(context.clusterName, context.namespace_, context.resourceName, context.strategy.label()),
        LogSource::kubernetes);
    return id;
}

void AppState::switchKubernetesWebUIStrategy(const QUuid &tabId, const QUrl &url, const KubernetesWebUIContext &context)
{
    const qsizetype index = m_tabs->indexOfTab(tabId, TabKind::web);
    if (index < 0)
        return;
    SignalBatch::Scope batch(m_batch);
    WorkspaceTab tab = m_tabs->activeTabs().at(index);
    tab.web()->url = url;
    m_tabs->updateTab(tab);
    if (const std::shared_ptr<WebTabState> state = m_web->webStatesByTabId().value(tabId)) {
        state->setKubernetesContext(context);
        state->hasLoadedSuccessfully = false;
    }
    AppLogger::shared().activity(QStringLiteral("K8s Web UI tab swapped strategy: %1/%2 \u2192 %3")
                                     .arg(context.namespace_, context.resourceName, context.strategy.label()),
                                 LogSource::kubernetes);
}

void AppState::openMonitoring(const MonitoringTarget &target, MonitoringSection section)
{
    SignalBatch::Scope batch(m_batch);
    m_navigation->setSelectedMonitoringTarget(target);
    m_navigation->setSelectedMonitoringSection(
        shownMonitoringSection(section, monitoringSectionsFor(target.kind)));
    m_navigation->setSidebarSection(SidebarSection::monitoring);
}

void AppState::openMonitoring(const QUuid &hostId, DashboardSection section)
{
    // Every dashboard section has the monitoring section of the same name.
    const std::optional<MonitoringSection> same = fromRaw<MonitoringSection>(toRaw(section));
    openMonitoring(MonitoringTarget::host(hostId), same.value_or(MonitoringSection::overview));
}

void AppState::openLocalFilesTab(const Session &session)
{
    if (session.type != SessionType::local)
        return;
    SignalBatch::Scope batch(m_batch);
    const auto found =
        std::find_if(m_tabs->activeTabs().cbegin(), m_tabs->activeTabs().cend(), [&](const WorkspaceTab &tab) {
            return tab.session.id == session.id && tab.holds<LocalFilesTabData>();
        });
    QUuid id;
    if (found != m_tabs->activeTabs().cend()) {
        id = found->id;
    } else {
        id = QUuid::createUuid();
        m_tabs->insertSessionTab(WorkspaceTab::make(id, session, TabKind::localFiles));
    }
    m_tabs->setSelectedTabId(id);
    m_files->setSessionFilesOpen(session.id, true);
    m_navigation->setSidebarSection(SidebarSection::sessions);
}

void AppState::openSFTPTab(const Session &session)
{
    if (session.type != SessionType::ssh)
        return;
    SignalBatch::Scope batch(m_batch);
    const auto found =
        std::find_if(m_tabs->activeTabs().cbegin(), m_tabs->activeTabs().cend(), [&](const WorkspaceTab &tab) {
            return tab.session.id == session.id && tab.holds<SFTPTabData>();
        });
    QUuid id;
    if (found != m_tabs->activeTabs().cend()) {
        id = found->id;
    } else {
        id = QUuid::createUuid();
        m_tabs->insertSessionTab(WorkspaceTab::make(id, session, TabKind::sftp));
    }
    m_tabs->setSelectedTabId(id);
    m_files->setSessionFilesOpen(session.id, true);
    m_navigation->setSidebarSection(SidebarSection::sessions);
}

void AppState::openHostDashboard(const Session &session, DashboardSection section)
{
    if (session.type != SessionType::ssh)
        return;
    SignalBatch::Scope batch(m_batch);
    const auto found =
        std::find_if(m_tabs->activeTabs().cbegin(), m_tabs->activeTabs().cend(), [&](const WorkspaceTab &tab) {
            return tab.session.id == session.id && tab.holds<DashboardTabData>();
        });
    QUuid id;
    if (found != m_tabs->activeTabs().cend()) {
        id = found->id;
        m_tabs->setDashboardSection(section, id);
    } else {
        id = QUuid::createUuid();
        WorkspaceTab tab = WorkspaceTab::make(id, session, TabKind::dashboard);
        tab.data = DashboardTabData{section, std::nullopt};
        m_tabs->insertSessionTab(tab);
    }
    m_tabs->setSelectedTabId(id);
    m_navigation->setSidebarSection(SidebarSection::sessions);
}

void AppState::selectSessionsSection()
{
    SignalBatch::Scope batch(m_batch);
    if (m_tabs->splitState() && m_tabs->splitState()->mode == SplitPaneMode::tab
        && m_tabs->splitState()->rightSessionId) {
        const qsizetype left = m_tabs->indexOfTab(m_tabs->splitState()->leftSessionId);
        const qsizetype right = m_tabs->indexOfTab(*m_tabs->splitState()->rightSessionId);
        if (left >= 0 && right >= 0 && isFileBrowserTab(m_tabs->activeTabs().at(left))
            && isFileBrowserTab(m_tabs->activeTabs().at(right))) {
            const Session leftSession = m_tabs->activeTabs().at(left).session;
            const Session rightSession = m_tabs->activeTabs().at(right).session;
            openSession(leftSession);
            if (!m_tabs->selectedTabId())
                return;
            const QUuid newLeft = *m_tabs->selectedTabId();
            openSession(rightSession);
            if (!m_tabs->selectedTabId())
                return;
            const QUuid newRight = *m_tabs->selectedTabId();
            if (m_tabs->splitState()) {
                SplitPaneState split = *m_tabs->splitState();
                split.leftSessionId = newLeft;
                split.rightSessionId = newRight;
                m_tabs->setSplitState(split);
            }
            return;
        }
    }
    if (const std::optional<WorkspaceTab> tab = m_tabs->selectedTab(); tab && isFileBrowserTab(*tab)) {
        openSession(Session(tab->session));
        return;
    }
    m_navigation->setSidebarSection(SidebarSection::sessions);
}

namespace {

// The cluster fields every YAML tab carries, from the store's record when it has one.
void fillClusterFields(KubernetesYAMLTabData &editor, const QUuid &clusterId, const QString &clusterName,
                       const QList<KubernetesClusterRecord> &clusters)
{
    editor.cluster.id = clusterId;
    editor.cluster.displayName = clusterName;
    editor.clusterName = clusterName;
    const auto record = std::find_if(clusters.cbegin(), clusters.cend(),
                                     [&](const KubernetesClusterRecord &r) { return r.id == clusterId; });
    if (record != clusters.cend()) {
        editor.cluster.environmentLabel = displayName(record->environmentId);
        editor.cluster.contextName = record->contextName;
    } else {
        editor.cluster.environmentLabel = QString();
    }
}

} // namespace

void AppState::openKubernetesYAMLTab(const QUuid &clusterId, const QString &clusterName, const QString &path,
                                     const QString &resourceKind, const QString &resourceName,
                                     const QString &namespace_, const std::optional<QString> &initialText)
{
    SignalBatch::Scope batch(m_batch);
    for (const WorkspaceTab &tab : m_tabs->activeTabs()) {
        if (isKubernetesYAMLTab(tab, clusterId, path)) {
            focusClusterTab(tab.id);
            return;
        }
    }
    const QUuid id = QUuid::createUuid();
    WorkspaceTab tab = WorkspaceTab::make(
        id, placeholderSession(id, resourceKind + QStringLiteral(" \u00B7 ") + resourceName), TabKind::kubernetesYAML);
    KubernetesYAMLTabData &editor = *tab.yaml();
    fillClusterFields(editor, clusterId, clusterName, m_services.kubernetesStore->clusters());
    editor.path = path;
    editor.resourceKind = resourceKind;
    editor.resourceName = resourceName;
    editor.namespace_ = namespace_;
    editor.initialText = initialText;
    m_tabs->addTab(tab);
    focusClusterTab(id);
}

void AppState::openKubernetesYAMLCreateTab(const QUuid &clusterId, const QString &clusterName,
                                           const QString &resourceKind, const QString &templateText,
                                           const std::optional<QString> &initialText)
{
    SignalBatch::Scope batch(m_batch);
    const QUuid id = QUuid::createUuid();
    WorkspaceTab tab = WorkspaceTab::make(id, placeholderSession(id, QStringLiteral("Create \u00B7 ") + resourceKind),
                                          TabKind::kubernetesYAML);
    KubernetesYAMLTabData &editor = *tab.yaml();
    fillClusterFields(editor, clusterId, clusterName, m_services.kubernetesStore->clusters());
    editor.resourceKind = resourceKind;
    editor.resourceName = QStringLiteral("(new)");
    editor.namespace_ = QString();
    editor.isCreate = true;
    editor.templateText = templateText;
    editor.initialText = initialText;
    m_tabs->addTab(tab);
    focusClusterTab(id);
}

void AppState::openKubernetesYAMLTab(const K8sYAMLTabRequest &request)
{
    if (request.isCreate && request.templateText)
        openKubernetesYAMLCreateTab(request.clusterId, request.clusterName, request.resourceKind, *request.templateText,
                                    request.initialText);
    else
        openKubernetesYAMLTab(request.clusterId, request.clusterName, request.path, request.resourceKind,
                              request.resourceName, request.namespace_, request.initialText);
}

void AppState::openLocalTextFile(const QUrl &url)
{
    SignalBatch::Scope batch(m_batch);
    const QString path = url.path();
    for (const WorkspaceTab &tab : m_tabs->activeTabs()) {
        if (tab.textFile() && tab.textFile()->path == path) {
            focusClusterTab(tab.id);
            return;
        }
    }
    const QUuid id = QUuid::createUuid();
    const auto local = std::find_if(m_inventory->sessions().cbegin(), m_inventory->sessions().cend(),
                                    [](const Session &s) { return s.type == SessionType::local; });
    const Session session =
        local != m_inventory->sessions().cend() ? *local : placeholderSession(id, QStringLiteral("My Computer"));
    WorkspaceTab tab = WorkspaceTab::make(id, session, TabKind::localTextFile);
    tab.textFile()->path = path;
    m_tabs->addTab(tab);
    focusClusterTab(id);
}

} // namespace obre
