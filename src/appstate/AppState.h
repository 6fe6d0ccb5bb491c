#pragma once

#include "modules/AppStateServices.h"
#include "sftp/FileBrowserWindow.h"
#include "window/Inventory.h"
#include "window/Navigation.h"
#include "window/SignalBatch.h"
#include "appstate/TerminalTabs.h"
#include "window/WindowModel.h"
#include "window/WorkspaceTabs.h"
#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "kubernetes/models/K8sResource.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/KubernetesWindow.h"
#include "model/Session.h"
#include "model/Site.h"
#include "model/SplitPaneState.h"
#include "model/TunnelConfig.h"
#include "model/WorkspacePlaces.h"
#include "model/WorkspaceTab.h"
#include "model/RunbookSSHRetryContext.h"
#include "terminal/AttachError.h"
#include "terminal/TerminalContext.h"
#include "model/ConnectivitySelection.h"
#include "kubernetes/webui/KubernetesWebUIContext.h"
#include "web/WebWindow.h"
#include "model/TunnelPreset.h"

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

// Sessions a bulk import adds and replaces, with the summary its audit event and console
// line carry.
struct SessionImportBatch {
    QList<Session> created;
    QList<Session> updated;
    QString summary;
    QMap<QString, QString> details;
};

// The one model of a main window. It owns its parts — the saved inventory, the workspace
// tabs, the navigation between views and the runtime of the open terminals, file browsers
// and web pages — and runs the operations that change several of them at once; callers
// change a single part through the part. UI thread only. The parts' signals go out once an
// operation has finished its changes, so a handler always sees a consistent model and may
// start another operation.
class AppState : public QObject,
                 public WindowModel,
                 public KubernetesWindow,
                 public FileBrowserWindow,
                 public WebWindow {
    Q_OBJECT
public:
    explicit AppState(AppStateServices services, QObject *parent = nullptr);
    ~AppState() override;

    Inventory &inventory() override { return *m_inventory; }
    const Inventory &inventory() const override { return *m_inventory; }
    WorkspaceTabs &tabs() override { return *m_tabs; }
    const WorkspaceTabs &tabs() const override { return *m_tabs; }
    Navigation &navigation() override { return *m_navigation; }
    const Navigation &navigation() const override { return *m_navigation; }
    TerminalTabs &terminals() { return *m_terminals; }
    const TerminalTabs &terminals() const { return *m_terminals; }
    FileBrowsers &files() override { return *m_files; }
    const FileBrowsers &files() const override { return *m_files; }
    ActiveWebMirror &webMirror() override { return *m_web; }
    const ActiveWebMirror &webMirror() const override { return *m_web; }
    // The services the window's views work with.
    const AppStateServices &services() const override { return m_services; }
    // What the views of areas below the window model may ask of this window.
    WindowActions &actions() { return *this; }
    QObject &object() override { return *this; }
    // Remembers the folder a local-files tab of the session shows.
    void recordLocalDirectory(const QUuid &session, const QUrl &folder) override;

    // Makes or repairs the local session and makes sure its terminal tab is open.
    void ensureLocalSession();
    // Starts the tunnels through their sessions; called once, shortly after the load.
    void autoStartTunnels(const QList<TunnelConfig> &tunnels);

    // Closes a tab and drops everything kept for it; pinned tabs close only when forced.
    void closeTab(QUuid id, bool force = false) override;

    // ---- opening ------------------------------------------------------------------------
    void openSession(const Session &session) override;
    void openSession(const QUuid &id) override;
    // A new terminal tab titled `title` that runs the program in place of a shell.
    void openProgram(const QString &title, TerminalProgram program);
    void navigateToTunnelHost(const QUuid &tunnelId) override;
    void reconnectSession(const Session &session) override;
    void refreshSelectedTab();
    void navigate(const TopologyNodeDestination &destination) override;
    void openKubernetesTab(const KubernetesClusterRecord &record) override;
    void activateKubernetesCluster(const QUuid &clusterId, K8sResource resource) override;

    // ---- tunnels ------------------------------------------------------------------------
    // Stops runtimes the tunnel manager still tracks for tunnels that are no longer saved.
    void stopZombieTunnelRuntimes() override;

    // ---- inventory edits (they ask nothing: callers confirm first) ----------------------
    void addSession(const Session &session) override;
    void moveSession(const QUuid &id, const QString &group, const QString &subgroup) override;
    void deleteSession(const Session &session) override;
    void updateSession(const Session &session) override;
    void toggleFavorite(const Session &session) override;
    Session duplicateSession(const Session &session) override;
    // Adds and replaces many sessions as one change with one save and one audit event; when
    // the save fails nothing changes and false comes back. One save for the whole import, not
    // one a row: a failed write part-way would leave half an import on disk and the rest only
    // in memory, and a thousand-row file would rewrite the configuration a thousand times.
    bool importSessions(const SessionImportBatch &batch);
    void duplicateSelectedSessions() override;
    void deleteGroup(const QString &group) override;
    void deleteSubgroup(const QString &subgroup, const QString &group) override;
    // Callers save afterwards.
    void deleteTunnel(const QUuid &id) override;
    void deleteAllTunnels();

    // ---- web, file-browser and monitoring tabs ------------------------------------------
    QUuid openWebTab(const QUrl &url, const QString &title,
                     const std::optional<QUuid> &linkedTunnelId = std::nullopt) override;
    QUuid openKubernetesWebUITab(const QUuid &id, const QUrl &url, const KubernetesWebUIContext &context) override;
    void switchKubernetesWebUIStrategy(const QUuid &tabId, const QUrl &url, const KubernetesWebUIContext &context) override;
    void openMonitoring(const MonitoringTarget &target, MonitoringSection section) override;
    void openMonitoring(const QUuid &hostId, DashboardSection section) override;
    void openLocalFilesTab(const Session &session) override;
    void openSFTPTab(const Session &session) override;
    // The SSH host's dashboard tab, made when the host has none, selected on `section`.
    void openHostDashboard(const Session &session, DashboardSection section = DashboardSection::overview) override;
    // The activity rail's sessions button: back from file browsers to the terminals.
    void selectSessionsSection();

    // ---- YAML editor and text-file tabs -------------------------------------------------
    void openKubernetesYAMLTab(const QUuid &clusterId, const QString &clusterName, const QString &path,
                               const QString &resourceKind, const QString &resourceName, const QString &namespace_,
                               const std::optional<QString> &initialText);
    void openKubernetesYAMLCreateTab(const QUuid &clusterId, const QString &clusterName, const QString &resourceKind,
                                     const QString &templateText, const std::optional<QString> &initialText);
    // Routes a Kubernetes view's request to one of the two above.
    void openKubernetesYAMLTab(const K8sYAMLTabRequest &request);
    void openLocalTextFile(const QUrl &url) override;

    // ---- tab strip commands -------------------------------------------------------------
    void duplicateTab(const WorkspaceTab &tab);
    void closeOtherTabs(const QUuid &keeping);
    void closeTabsToTheRight(const QUuid &tabId);

    // ---- file browser attached to a terminal's machine ----------------------------------
    std::expected<QUuid, AttachError> attachSFTP(const QUuid &terminalTabId);
    // The active attachment to the machine, if any; orphaned ones are not looked at.
    std::optional<SFTPAttachment> activeSFTPAttachment(const RuntimeIdentity &identity) const;
    void openAttachedSFTPTab(const SFTPAttachment &attachment);

private:
    void focusSessionTab(const QUuid &id);
    void focusClusterTab(const QUuid &id);
    void releaseClosedTab(const WorkspaceTab &tab);
    void releaseYAMLEditor(const QUuid &tabId, const KubernetesYAMLTabData &editor);
    QString navigationSelectionText() const;
    QString selectedTabText() const;

    void recordSessionAudit(const QString &action, const Session &session, const QString &message,
                            const QMap<QString, QString> &details = {});
    void forgetSessionCaches(const QUuid &sessionId);
    // What follows a saved session's change of record: its tabs and caches, and for a single
    // edit its console line and environment audit (an import reports the batch instead).
    void afterSessionUpdate(const std::optional<Session> &old, const Session &session, bool oneEdit);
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
    TerminalTabs *m_terminals;
    FileBrowsers *m_files;
    ActiveWebMirror *m_web;
};

} // namespace obre
