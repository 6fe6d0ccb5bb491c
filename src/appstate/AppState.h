#pragma once

#include "appstate/ActiveWebMirror.h"
#include "appstate/AppStateServices.h"
#include "appstate/FileBrowserState.h"
#include "appstate/Inventory.h"
#include "appstate/Navigation.h"
#include "appstate/SignalBatch.h"
#include "appstate/TerminalTabState.h"
#include "appstate/WorkspaceTabs.h"
#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "kubernetes/models/K8sResource.h"
#include "kubernetes/store/KubernetesStore.h"
#include "model/Session.h"
#include "model/Site.h"
#include "model/SplitPaneState.h"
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

// The one model of a main window. It owns the saved inventory, the workspace tabs, the
// navigation between views and the runtime of each open tab (terminals, file browsers, web
// pages), and runs the operations that change several of them at once. UI thread only.
// Signals go out once an operation has finished its changes, so a handler always sees a
// consistent model and may start another operation.
class AppState : public QObject {
    Q_OBJECT
public:
    explicit AppState(AppStateServices services = AppStateServices::shared(), QObject *parent = nullptr);
    ~AppState() override;

    Inventory &inventory() { return *m_inventory; }
    const Inventory &inventory() const { return *m_inventory; }
    WorkspaceTabs &tabs() { return *m_tabs; }
    const WorkspaceTabs &tabs() const { return *m_tabs; }
    Navigation &navigation() { return *m_navigation; }
    const Navigation &navigation() const { return *m_navigation; }
    // The window's Kubernetes clusters, when it has them.
    KubernetesStore *kubernetesStore() const { return m_services.kubernetesStore; }

    // Writes the whole inventory and the tunnel store's tunnels, or logs the refusal.
    void save() { m_inventory->save(); }
    // Makes or repairs the local session and makes sure its terminal tab is open.
    void ensureLocalSession();
    // Starts the tunnels through their sessions; called once, shortly after the load.
    void autoStartTunnels(const QList<TunnelConfig> &tunnels);

    // Closes a tab and drops everything kept for it; pinned tabs close only when forced.
    void closeTab(QUuid id, bool force = false);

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
    void closeOtherTabs(const QUuid &keeping);
    void closeTabsToTheRight(const QUuid &tabId);

    // ---- file browser attached to a terminal's machine ----------------------------------
    std::expected<QUuid, AttachError> attachSFTP(const QUuid &terminalTabId);
    // None without a tab, or when the tab's saved port is one ssh can't be given.
    std::optional<SshHop> terminalEndpointHop(const WorkspaceTab *tab) const;
    QSet<QString> terminalHostAliases(const WorkspaceTab *tab) const;
    void openAttachedSFTPTab(const SFTPAttachment &attachment);
    static QString hopDiagnosticLine(qsizetype index, const SshHop &hop);
    static QStringList hopDiagnosticLines(const QList<SshHop> &hops);

signals:
    // A path or a history of a terminal or file browser changed.
    void modelChanged();
    void reconnectTokensChanged();
    void terminalContextStacksChanged();
    void sftpAttachmentsChanged();
    void sftpAttachmentStateByIdentityChanged();
    void sessionFilesOpenChanged();

private:
    void notify(void (AppState::*changed)()) { m_batch.notify(this, changed); }
    void focusSessionTab(const QUuid &id);
    void focusClusterTab(const QUuid &id);
    void releaseClosedTab(const WorkspaceTab &tab);
    void scheduleTerminalWork(const QUuid &id, std::chrono::milliseconds delay, std::function<void()> work);
    QString navigationSelectionText() const;
    QString selectedTabText() const;
    void stepTerminalHistory(const QUuid &sessionId, int delta);
    void stepSFTPHistory(const QUuid &sessionId, int delta);

    void recordSessionAudit(const QString &action, const Session &session, const QString &message,
                            const QMap<QString, QString> &details = {});
    void forgetSessionCaches(const QUuid &sessionId);
    void deleteSessionTunnels(const Session &session);
    void closeSessionTabs(const QUuid &sessionId);
    // Deletes the sessions matching the filter as deleteSession() does, closing every tab
    // whose session copy matches through closeTab(). Returns how many sessions went.
    qsizetype deleteSessionsWhere(const std::function<bool(const Session &)> &matches);

    AppStateServices m_services;
    SignalBatch m_batch;
    Inventory *m_inventory;
    WorkspaceTabs *m_tabs;
    Navigation *m_navigation;
    TerminalTabState m_terminals;
    FileBrowserState m_files;
    ActiveWebMirror *m_web;
};

} // namespace obre
