#pragma once

#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "kubernetes/models/K8sResource.h"
#include "kubernetes/store/KubernetesStore.h"
#include "model/ActiveWebMirror.h"
#include "model/AppStateServices.h"
#include "model/FileBrowserState.h"
#include "model/Session.h"
#include "model/Site.h"
#include "model/SplitPaneState.h"
#include "model/TerminalTabState.h"
#include "model/TunnelConfig.h"
#include "model/WorkspacePlaces.h"
#include "model/WorkspaceTab.h"
#include "runbooks/RunbookSSHRetryContext.h"
#include "terminal/AttachError.h"
#include "terminal/TerminalContext.h"
#include "tunnels/ConnectivitySelection.h"
#include "kubernetes/webui/KubernetesWebUIContext.h"
#include "tunnels/TunnelPreset.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <expected>
#include <functional>
#include <optional>

namespace obre {

// The one model of a main window: the saved inventory (loaded once, written whole after
// every change), the workspace tabs and split view, navigation requests that one view
// leaves for another, and the per-tab state of terminals, file browsers and web tabs.
// UI thread only. Signals go out once an operation has finished its changes, so a handler
// always sees a consistent model and may start another operation.
class AppState : public QObject {
    Q_OBJECT
public:
    explicit AppState(AppStateServices services = AppStateServices::shared(), QObject *parent = nullptr);
    ~AppState() override;

    // ---- saved inventory ----------------------------------------------------------------
    const QList<Session> &sessions() const { return m_sessions; }
    void setSessions(const QList<Session> &value) { assign(m_sessions, value, &AppState::sessionsChanged); }
    const QStringList &customLabels() const { return m_customLabels; }
    void setCustomLabels(const QStringList &value) { assign(m_customLabels, value, &AppState::customLabelsChanged); }
    const QMap<QString, QStringList> &customSubgroups() const { return m_customSubgroups; }
    void setCustomSubgroups(const QMap<QString, QStringList> &value)
    {
        assign(m_customSubgroups, value, &AppState::customSubgroupsChanged);
    }
    const QMap<QString, QString> &groupColors() const { return m_groupColors; }
    void setGroupColors(const QMap<QString, QString> &value)
    {
        assign(m_groupColors, value, &AppState::groupColorsChanged);
    }
    const QMap<QString, QString> &subgroupColors() const { return m_subgroupColors; }
    void setSubgroupColors(const QMap<QString, QString> &value)
    {
        assign(m_subgroupColors, value, &AppState::subgroupColorsChanged);
    }
    const QStringList &groupOrder() const { return m_groupOrder; }
    void setGroupOrder(const QStringList &value) { assign(m_groupOrder, value, &AppState::groupOrderChanged); }

    // ---- storage ------------------------------------------------------------------------
    const std::optional<QString> &storageLoadError() const { return m_storageLoadError; }
    // False only after a failed load that could not copy the file aside: saves are refused.
    bool canPersistToDisk() const { return m_canPersistToDisk; }

    // Writes the whole inventory and the tunnel store's tunnels, or logs the refusal.
    void save();
    // Makes or repairs the local session and makes sure its terminal tab is open.
    void ensureLocalSession();
    // Starts the tunnels through their sessions; called once, shortly after the load.
    void autoStartTunnels(const QList<TunnelConfig> &tunnels);

    // ---- sidebar, sheets and requests ---------------------------------------------------
    SidebarSection sidebarSection() const { return m_sidebarSection; }
    void setSidebarSection(SidebarSection value) { assign(m_sidebarSection, value, &AppState::sidebarSectionChanged); }
    bool isAddingSession() const { return m_isAddingSession; }
    void setAddingSession(bool value) { assign(m_isAddingSession, value, &AppState::isAddingSessionChanged); }
    bool isImportingSSH() const { return m_isImportingSSH; }
    void setImportingSSH(bool value) { assign(m_isImportingSSH, value, &AppState::isImportingSSHChanged); }
    bool isImportingSSHFromImage() const { return m_isImportingSSHFromImage; }
    void setImportingSSHFromImage(bool value)
    {
        assign(m_isImportingSSHFromImage, value, &AppState::isImportingSSHFromImageChanged);
    }
    const std::optional<Session> &editingSession() const { return m_editingSession; }
    void setEditingSession(const std::optional<Session> &value)
    {
        assign(m_editingSession, value, &AppState::editingSessionChanged);
    }
    bool isSidebarVisible() const { return m_isSidebarVisible; }
    void setSidebarVisible(bool value) { assign(m_isSidebarVisible, value, &AppState::isSidebarVisibleChanged); }
    bool isDashboardVisible() const { return m_isDashboardVisible; }
    void setDashboardVisible(bool value) { assign(m_isDashboardVisible, value, &AppState::isDashboardVisibleChanged); }
    int sessionListToggleRequest() const { return m_sessionListToggleRequest; }
    void requestSessionListToggle()
    {
        assign(m_sessionListToggleRequest, m_sessionListToggleRequest + 1, &AppState::sessionListToggleRequestChanged);
    }
    bool sessionListIsCollapsed() const { return m_sessionListIsCollapsed; }
    void setSessionListIsCollapsed(bool value)
    {
        assign(m_sessionListIsCollapsed, value, &AppState::sessionListIsCollapsedChanged);
    }
    const std::optional<EnvironmentID> &pendingNewSessionEnvironment() const { return m_pendingNewSessionEnvironment; }
    void setPendingNewSessionEnvironment(const std::optional<EnvironmentID> &value)
    {
        assign(m_pendingNewSessionEnvironment, value, &AppState::pendingNewSessionEnvironmentChanged);
    }
    bool isAddingTunnel() const { return m_isAddingTunnel; }
    void setAddingTunnel(bool value) { assign(m_isAddingTunnel, value, &AppState::isAddingTunnelChanged); }
    bool isAddingRunbook() const { return m_isAddingRunbook; }
    void setAddingRunbook(bool value) { assign(m_isAddingRunbook, value, &AppState::isAddingRunbookChanged); }
    int runbookImportScriptsRequested() const { return m_runbookImportScriptsRequested; }
    void requestRunbookImportScripts()
    {
        assign(m_runbookImportScriptsRequested, m_runbookImportScriptsRequested + 1,
               &AppState::runbookImportScriptsRequestedChanged);
    }
    const QSet<QUuid> &selectedSessionIds() const { return m_selectedSessionIds; }
    void setSelectedSessionIds(const QSet<QUuid> &value)
    {
        assign(m_selectedSessionIds, value, &AppState::selectedSessionIdsChanged);
    }

    // ---- runbook and tunnel navigation --------------------------------------------------
    const std::optional<QUuid> &selectedRunbookProjectId() const { return m_selectedRunbookProjectId; }
    void setSelectedRunbookProjectId(const std::optional<QUuid> &value)
    {
        assign(m_selectedRunbookProjectId, value, &AppState::selectedRunbookProjectIdChanged);
    }
    const std::optional<QUuid> &pendingRunbookLiveRunFocus() const { return m_pendingRunbookLiveRunFocus; }
    void setPendingRunbookLiveRunFocus(const std::optional<QUuid> &value)
    {
        assign(m_pendingRunbookLiveRunFocus, value, &AppState::pendingRunbookLiveRunFocusChanged);
    }
    const std::optional<RunbookSSHRetryContext> &pendingRunbookSSHRetry() const { return m_pendingRunbookSSHRetry; }
    void setPendingRunbookSSHRetry(const std::optional<RunbookSSHRetryContext> &value)
    {
        assign(m_pendingRunbookSSHRetry, value, &AppState::pendingRunbookSSHRetryChanged);
    }
    const std::optional<QUuid> &pendingTunnelNavigation() const { return m_pendingTunnelNavigation; }
    void setPendingTunnelNavigation(const std::optional<QUuid> &value)
    {
        assign(m_pendingTunnelNavigation, value, &AppState::pendingTunnelNavigationChanged);
    }
    const std::optional<QUuid> &pendingPortForwardNavigation() const { return m_pendingPortForwardNavigation; }
    void setPendingPortForwardNavigation(const std::optional<QUuid> &value)
    {
        assign(m_pendingPortForwardNavigation, value, &AppState::pendingPortForwardNavigationChanged);
    }
    const std::optional<ConnectivitySelection> &selectedConnectivity() const { return m_selectedConnectivity; }
    void setSelectedConnectivity(const std::optional<ConnectivitySelection> &value)
    {
        assign(m_selectedConnectivity, value, &AppState::selectedConnectivityChanged);
    }
    const std::optional<TunnelPreset> &pendingTunnelPreset() const { return m_pendingTunnelPreset; }
    void setPendingTunnelPreset(const std::optional<TunnelPreset> &value)
    {
        assign(m_pendingTunnelPreset, value, &AppState::pendingTunnelPresetChanged);
    }

    // ---- monitoring and dashboard selection ---------------------------------------------
    WebDashboardSubpanel selectedWebDashboardSubpanel() const { return m_selectedWebDashboardSubpanel; }
    void setSelectedWebDashboardSubpanel(WebDashboardSubpanel value)
    {
        assign(m_selectedWebDashboardSubpanel, value, &AppState::selectedWebDashboardSubpanelChanged);
    }
    const MonitoringTarget &selectedMonitoringTarget() const { return m_selectedMonitoringTarget; }
    void setSelectedMonitoringTarget(const MonitoringTarget &value)
    {
        assign(m_selectedMonitoringTarget, value, &AppState::selectedMonitoringTargetChanged);
    }
    MonitoringSection selectedMonitoringSection() const { return m_selectedMonitoringSection; }
    void setSelectedMonitoringSection(MonitoringSection value)
    {
        assign(m_selectedMonitoringSection, value, &AppState::selectedMonitoringSectionChanged);
    }

    // ---- workspace tabs and split view --------------------------------------------------
    // The open tabs in strip order. They are added, changed and moved here; they leave only
    // through closeTab(), which drops everything kept for them.
    const QList<WorkspaceTab> &activeTabs() const { return m_activeTabs; }
    // Inserts a tab at the position (clamped to the strip), or appends it.
    void addTab(const WorkspaceTab &tab, std::optional<qsizetype> position = std::nullopt);
    // Replaces, in place, the first tab with the same id and kind. False when there is none.
    bool updateTab(const WorkspaceTab &tab);
    void moveTab(qsizetype from, qsizetype to);
    const std::optional<QUuid> &selectedTabId() const { return m_selectedTabId; }
    // Every assignment runs selectedTabDidChange(), also one made from a handler of a signal
    // that the reaction itself sent.
    void setSelectedTabId(const std::optional<QUuid> &id);
    // Keeps the sidebar section and the last active SSH session in step with the selection.
    void selectedTabDidChange();
    const std::optional<QUuid> &lastActiveSSHSessionId() const { return m_lastActiveSSHSessionId; }
    const QSet<QUuid> &pinnedTabIds() const { return m_pinnedTabIds; }
    void setPinnedTabIds(const QSet<QUuid> &value) { assign(m_pinnedTabIds, value, &AppState::pinnedTabIdsChanged); }
    // Where the next tab that openSession() makes is inserted ("New Tab to the Right").
    const std::optional<qsizetype> &newTabInsertIndex() const { return m_newTabInsertIndex; }
    void setNewTabInsertIndex(std::optional<qsizetype> index) { m_newTabInsertIndex = index; }
    const std::optional<SplitPaneState> &splitState() const { return m_splitState; }
    void setSplitState(const std::optional<SplitPaneState> &value)
    {
        assign(m_splitState, value, &AppState::splitStateChanged);
    }
    bool isSelectedTabInSplit() const;

    // Closes a tab and drops everything kept for it; pinned tabs close only when forced.
    void closeTab(QUuid id, bool force = false);
    std::optional<Session> selectedTerminalSession() const;
    std::optional<Session> selectedSFTPSession() const;
    bool isSelectedSFTPTab(const WorkspaceTab &tab) const;
    bool isSelectedLocalFilesTab(const WorkspaceTab &tab) const;
    bool isSelectedWebTab(const WorkspaceTab &tab) const;

    // ---- opening ------------------------------------------------------------------------
    void openSession(const Session &session);
    void openSession(const QUuid &id);
    void navigateToTunnelHost(const QUuid &tunnelId);
    void reconnectSession(const Session &session);
    void reloadSelectedTab();
    void navigate(const TopologyNodeDestination &destination);
    void openKubernetesTab(const KubernetesClusterRecord &record);
    void activateKubernetesCluster(const QUuid &clusterId, K8sResource resource);
    // An in-memory session for tabs whose content is no saved session.
    static Session placeholderSession(const QUuid &id, const QString &name);

    // ---- terminal tabs ------------------------------------------------------------------
    const TerminalTabState &terminals() const { return m_terminals; }
    void recordTerminalDirectory(const QUuid &sessionId, const QString &path);
    void navigateTerminalBack(const QUuid &sessionId);
    void navigateTerminalForward(const QUuid &sessionId);
    // Stores the terminal's sender; a command waiting for it is typed 0.6 s later.
    void registerTerminalSender(const QUuid &sessionId, TerminalTabState::Sender sender);
    // Leaves a command for the terminal to type once it registers its sender.
    void queueTerminalCommand(const QUuid &sessionId, const QString &command);
    void setTerminalContextStack(const TerminalContextStack &stack);
    // For the terminal container: stores each stack a terminal reports while this model lives.
    std::function<void(const TerminalContextStack &)> terminalContextReporter();

    // ---- file browsers ------------------------------------------------------------------
    const FileBrowserState &files() const { return m_files; }
    void recordSFTPDirectory(const QUuid &sessionId, const QString &path);
    void recordLocalDirectory(const QUuid &sessionId, const QUrl &url);
    void navigateSFTPBack(const QUuid &sessionId);
    void navigateSFTPForward(const QUuid &sessionId);
    void registerSFTPCallbacks(const QUuid &sessionId, FileBrowserState::Refresh refresh,
                               FileBrowserState::Navigate navigate, FileBrowserState::Complete complete);
    void setSFTPAttachment(const QUuid &tabId, const SFTPAttachment &attachment);
    void setSFTPAttachmentState(const RuntimeIdentity &identity, const SFTPState &state);
    void setSessionFileBrowserOpen(const QUuid &sessionId, bool open);

    // ---- web tabs -----------------------------------------------------------------------
    ActiveWebMirror &webMirror() { return *m_web; }
    const ActiveWebMirror &webMirror() const { return *m_web; }
    std::shared_ptr<WebTabState> webTabState(const QUuid &tabId) { return m_web->webTabState(tabId); }
    void bindActiveWebState(const std::shared_ptr<WebTabState> &state) { m_web->bindActiveWebState(state); }
    void syncActiveWebState(const WebTabState *state) { m_web->syncActiveWebState(state); }
    void unbindActiveWebState(const WebTabState *state) { m_web->unbindActiveWebState(state); }

    // ---- tunnels ------------------------------------------------------------------------
    // Stops runtimes the tunnel manager still tracks for tunnels that are no longer saved.
    void stopZombieTunnelRuntimes();

    // The name of this computer as the local session shows it.
    static QString localHostName();

    // ---- groups, subgroups and colours --------------------------------------------------
    // "LOCAL" and the environment names lead; the rest in code-point order, then groupOrder.
    QStringList orderedGroupNames() const;
    QStringList subgroups(const QString &group) const;
    QString groupColorHex(const Session &session) const;
    void addSubgroup(const QString &subgroup, const QString &group);
    void renameSubgroup(const QString &group, const QString &from, const QString &to);
    // "LOCAL", or a group that reads "DEV", "STAGING" or "PROD" in upper case.
    static bool isBuiltInGroup(const QString &group);

    // ---- inventory edits (they ask nothing: callers confirm first) ----------------------
    void addSession(const Session &session);
    void moveSession(const QUuid &id, const QString &group, const QString &subgroup);
    void deleteSession(const Session &session);
    void updateSession(const Session &session);
    void toggleFavorite(const Session &session);
    Session duplicateSession(const Session &session);
    void duplicateSelectedSessions();
    void deleteGroup(const QString &group);
    void deleteSubgroup(const QString &subgroup, const QString &group);
    // Callers save afterwards.
    void deleteTunnel(const QUuid &id);
    void deleteAllTunnels();

    // ---- web, file-browser and monitoring tabs ------------------------------------------
    QString tabTitle(const WorkspaceTab &tab) const;
    QString webDestinationLabel(const WorkspaceTab &tab) const;
    QUuid openWebTab(const QUrl &url, const QString &title, const std::optional<QUuid> &linkedTunnelId = std::nullopt);
    QUuid openKubernetesWebUITab(const QUuid &id, const QUrl &url, const KubernetesWebUIContext &context);
    void switchKubernetesWebUIStrategy(const QUuid &tabId, const QUrl &url, const KubernetesWebUIContext &context);
    void setWebPageTitle(const QString &title, const QUuid &tabId);
    void openMonitoring(const MonitoringTarget &target, MonitoringSection section);
    void openMonitoring(const QUuid &hostId, DashboardSection section);
    void setDashboardSection(DashboardSection section, const QUuid &tabId);
    void openLocalFilesTab(const Session &session);
    void openSFTPTab(const Session &session);
    // The activity rail's sessions button: back from file browsers to the terminals.
    void selectSessionsSection();
    static bool isAllowedMonitoringSection(MonitoringTarget::Kind target, MonitoringSection section);

    // ---- YAML editor and text-file tabs -------------------------------------------------
    void openKubernetesYAMLTab(const QUuid &clusterId, const QString &clusterName, const QString &path,
                               const QString &resourceKind, const QString &resourceName, const QString &namespace_,
                               const std::optional<QString> &initialText);
    void openKubernetesYAMLCreateTab(const QUuid &clusterId, const QString &clusterName, const QString &resourceKind,
                                     const QString &templateText, const std::optional<QString> &initialText);
    // Routes a Kubernetes view's request to one of the two above.
    void openKubernetesYAMLTab(const K8sYAMLTabRequest &request);
    void openLocalTextFile(const QUrl &url);
    static bool isKubernetesYAMLTab(const WorkspaceTab &tab, const QUuid &clusterId, const QString &path);

    // ---- tab strip commands -------------------------------------------------------------
    void duplicateTab(const WorkspaceTab &tab);
    void togglePin(const QUuid &tabId);
    void closeOtherTabs(const QUuid &keeping);
    void closeTabsToTheRight(const QUuid &tabId);
    void startSplit(const QUuid &tabId, SplitPaneMode mode);
    void setSplitRightPane(const std::optional<QUuid> &id);
    void swapSplitPanes();

    // ---- file browser attached to a terminal's machine ----------------------------------
    std::expected<QUuid, AttachError> attachSFTP(const QUuid &terminalTabId);
    // None without a tab, or when the tab's saved port is one ssh can't be given.
    std::optional<SshHop> terminalEndpointHop(const WorkspaceTab *tab) const;
    QSet<QString> terminalHostAliases(const WorkspaceTab *tab) const;
    void openAttachedSFTPTab(const SFTPAttachment &attachment);
    static QString hopDiagnosticLine(qsizetype index, const SshHop &hop);
    static QStringList hopDiagnosticLines(const QList<SshHop> &hops);

signals:
    // Something not announced by a property of its own changed (paths, histories).
    void modelChanged();

    void sessionsChanged();
    void customLabelsChanged();
    void customSubgroupsChanged();
    void groupColorsChanged();
    void subgroupColorsChanged();
    void groupOrderChanged();
    void storageLoadErrorChanged();
    void sidebarSectionChanged();
    void isAddingSessionChanged();
    void isImportingSSHChanged();
    void isImportingSSHFromImageChanged();
    void editingSessionChanged();
    void isSidebarVisibleChanged();
    void isDashboardVisibleChanged();
    void sessionListToggleRequestChanged();
    void sessionListIsCollapsedChanged();
    void pendingNewSessionEnvironmentChanged();
    void isAddingTunnelChanged();
    void isAddingRunbookChanged();
    void runbookImportScriptsRequestedChanged();
    void selectedSessionIdsChanged();
    void selectedRunbookProjectIdChanged();
    void pendingRunbookLiveRunFocusChanged();
    void pendingRunbookSSHRetryChanged();
    void pendingTunnelNavigationChanged();
    void pendingPortForwardNavigationChanged();
    void selectedConnectivityChanged();
    void pendingTunnelPresetChanged();
    void selectedWebDashboardSubpanelChanged();
    void selectedMonitoringTargetChanged();
    void selectedMonitoringSectionChanged();
    void activeTabsChanged();
    void selectedTabIdChanged();
    void lastActiveSSHSessionIdChanged();
    void pinnedTabIdsChanged();
    void splitStateChanged();
    void reconnectTokensChanged();
    void terminalContextStacksChanged();
    void sftpAttachmentsChanged();
    void sftpAttachmentStateByIdentityChanged();
    void sessionFilesOpenChanged();

private:
    using Signal = void (AppState::*)();

    // Holds back signals until the outermost operation has finished its changes.
    class ChangeBatch {
    public:
        explicit ChangeBatch(AppState &state);
        ~ChangeBatch();
        ChangeBatch(const ChangeBatch &) = delete;
        ChangeBatch &operator=(const ChangeBatch &) = delete;

    private:
        AppState &m_state;
    };

    template<typename T>
    void assign(T &member, const T &value, Signal changed)
    {
        if (member == value)
            return;
        member = value;
        notify(changed);
    }
    void notify(Signal changed);
    void flushSignals();

    void setActiveTabs(const QList<WorkspaceTab> &value) { assign(m_activeTabs, value, &AppState::activeTabsChanged); }
    void load();
    Session makeLocalSession() const;
    qsizetype indexOfTab(const QUuid &id) const;
    qsizetype indexOfTab(const QUuid &id, TabKind kind) const;
    std::optional<WorkspaceTab> selectedTab() const;
    void focusSessionTab(const QUuid &id);
    void focusClusterTab(const QUuid &id);
    void insertSessionTab(const WorkspaceTab &tab);
    void releaseClosedTab(const WorkspaceTab &tab);
    void scheduleTerminalWork(const QUuid &id, std::chrono::milliseconds delay, std::function<void()> work);
    QString navigationSelectionText() const;
    QString selectedTabText() const;
    void stepTerminalHistory(const QUuid &sessionId, int delta);
    void stepSFTPHistory(const QUuid &sessionId, int delta);

    // Inventory helpers.
    qsizetype indexOfSession(const QUuid &id) const;
    void recordSessionAudit(const QString &action, const Session &session, const QString &message,
                            const QMap<QString, QString> &details = {});
    void forgetSessionCaches(const QUuid &sessionId);
    void deleteSessionTunnels(const Session &session);
    // Deletes the sessions matching the filter as deleteSession() does, closing every tab
    // whose session copy matches through closeTab(). Returns how many sessions went.
    qsizetype deleteSessionsWhere(const std::function<bool(const Session &)> &matches);

    AppStateServices m_services;

    QList<Session> m_sessions;
    QStringList m_customLabels;
    QMap<QString, QStringList> m_customSubgroups;
    QMap<QString, QString> m_groupColors;
    QMap<QString, QString> m_subgroupColors;
    QStringList m_groupOrder;
    // The window shows no sites, but the file may hold them (shared inventory, a newer
    // release): keep what was loaded so a save never drops them.
    QList<Site> m_sites;
    std::optional<QString> m_storageLoadError;
    bool m_canPersistToDisk = true;

    SidebarSection m_sidebarSection = SidebarSection::sessions;
    bool m_isAddingSession = false;
    bool m_isImportingSSH = false;
    bool m_isImportingSSHFromImage = false;
    std::optional<Session> m_editingSession;
    bool m_isSidebarVisible = true;
    bool m_isDashboardVisible = true;
    int m_sessionListToggleRequest = 0;
    bool m_sessionListIsCollapsed = false;
    std::optional<EnvironmentID> m_pendingNewSessionEnvironment;
    bool m_isAddingTunnel = false;
    bool m_isAddingRunbook = false;
    int m_runbookImportScriptsRequested = 0;
    QSet<QUuid> m_selectedSessionIds;

    std::optional<QUuid> m_selectedRunbookProjectId;
    std::optional<QUuid> m_pendingRunbookLiveRunFocus;
    std::optional<RunbookSSHRetryContext> m_pendingRunbookSSHRetry;
    std::optional<QUuid> m_pendingTunnelNavigation;
    std::optional<QUuid> m_pendingPortForwardNavigation;
    std::optional<ConnectivitySelection> m_selectedConnectivity;
    std::optional<TunnelPreset> m_pendingTunnelPreset;

    WebDashboardSubpanel m_selectedWebDashboardSubpanel = WebDashboardSubpanel::web;
    MonitoringTarget m_selectedMonitoringTarget = MonitoringTarget::global();
    MonitoringSection m_selectedMonitoringSection = MonitoringSection::overview;

    QList<WorkspaceTab> m_activeTabs;
    std::optional<QUuid> m_selectedTabId;
    std::optional<QUuid> m_lastActiveSSHSessionId;
    QSet<QUuid> m_pinnedTabIds;
    std::optional<qsizetype> m_newTabInsertIndex;
    std::optional<SplitPaneState> m_splitState;

    TerminalTabState m_terminals;
    FileBrowserState m_files;
    ActiveWebMirror *m_web;

    int m_batchDepth = 0;
    QList<Signal> m_pendingSignals;
    bool m_inSelectionReaction = false;
    bool m_selectionReassigned = false;
};

} // namespace obre
