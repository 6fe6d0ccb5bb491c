#pragma once

#include "core/ClusterConnectionVisualState.h"
#include "sessionlist/SessionListModel.h"
#include "sessionlist/SessionSelection.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QTimer;
class QVariantAnimation;

class QMimeData;

namespace obre {

class WindowModel;
class Navigation;
class KubernetesStore;
class TunnelManager;
class TunnelsStore;
class VisibleHostProbes;
struct SafeguardConfirmation;
class ReachabilityCoordinator;

// The sidebar's grouped list of saved sessions with its filter, bulk bar, empty state,
// menus and drops. Reads the window's model and changes it only through its operations. The status
// dots show what the reachability coordinator already knows: rows start no probes.
class SessionListPanel : public QWidget {
    Q_OBJECT
public:
    // MIME type of drags inside the list: "group://NAME" or a session id as UTF-8.
    static inline const QString dragMimeType = QStringLiteral("application/x-obre-sidebar-item");

    // reachability and kubernetes: none means the process's shared ones.
    explicit SessionListPanel(WindowModel &appState, ReachabilityCoordinator *reachability = nullptr,
                              QWidget *parent = nullptr, KubernetesStore *kubernetes = nullptr);
    ~SessionListPanel() override;

    SessionListModel &model() { return m_model; }
    // Keeps the SSH hosts on screen registered with the reachability coordinator.
    const VisibleHostProbes &hostProbes() const { return *m_probes; }
    QListView *listView() const { return m_view; }
    // How far the connecting rows' dots stand out now: 0 at rest, 1 largest and faintest.
    double clusterDotPulse() const;
    // The same for the dot of one session or cluster: its pulse while it connects, then the
    // settling back to rest.
    double dotPulse(const QUuid &id) const;
    // The change of state the dot of a session or cluster is making: for 0.22 s after its state
    // changes, the state it left and how far it has gone; none for a dot just listed.
    std::optional<ClusterDotChange> dotChange(const QUuid &id) const;
    const SessionSelection &selection() const { return m_selection; }

    // A click on the row with Ctrl and Shift as held, at a point of the row (none: its middle).
    void clickRow(int row, Qt::KeyboardModifiers modifiers, std::optional<QPoint> at = std::nullopt);
    // The text a drag of the row carries, empty when the row is no drag source.
    QString dragText(int row) const;
    // What a drag of the row carries: dragText under dragMimeType and, for a session or a
    // cluster, as plain text too; nothing when the row is no drag source.
    QMimeData *dragMimeData(int row) const;

    // Where the tunnels through each session are read; the process's own by default.
    void setTunnelSources(TunnelsStore &tunnels, TunnelManager &manager);

    // Adds the organisation's sharing items for a saved SSH session to its menu.
    using ShareMenu = std::function<void(QMenu &menu, const Session &session)>;
    void setShareMenu(ShareMenu shareMenu) { m_shareMenu = std::move(shareMenu); }

    // Selects a cluster (opens its workspace) or clears the selection; the window may replace it.
    void setOnSelectCluster(std::function<void(const std::optional<QUuid> &)> onSelect)
    {
        m_onSelectCluster = std::move(onSelect);
    }
    const std::function<void(const std::optional<QUuid> &)> &onSelectCluster() const { return m_onSelectCluster; }
    void setContext(SidebarContext context);
    SidebarContext context() const { return m_context; }
    // The saved clusters stand in the list (with their port forwards and trees) unless this
    // is switched off, as the file browser section's list does: it opens sessions as the
    // sessions section's does, in the terminal context.
    void setListsClusters(bool lists);
    bool listsClusters() const { return m_listsClusters; }
    // Applies a dropped payload onto a group (and subgroup); false when refused.
    bool dropText(const QString &text, const QString &group, const QString &subgroup);

    // The context menu of the row (-1: the list's background).
    void showRowMenu(int row, const QPoint &globalPos);
    // The items of that menu, for the row (-1: the list's background); none for child rows.
    void fillRowMenu(QMenu &menu, int row);

    // What the list's buttons and menu items do that have nothing of their own: raise one of the
    // window's flags (the sheet it opens shows), or run one of the window's operations on a
    // row's session.
    void raiseFlag(void (Navigation::*flag)(bool));
    void perform(void (WindowModel::*operation)(const Session &), const Session &session);

    // The colour menus' actions; each saves.
    void setGroupColor(const QString &hex, const QString &group);
    void setSubgroupColor(const QString &hex, const QString &group, const QString &subgroup);
    void clearSubgroupColor(const QString &group, const QString &subgroup);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addGroupMenu(QMenu &menu, const QString &group);
    void addSubgroupMenu(QMenu &menu, const QString &group, const QString &subgroup);
    void refreshInputs();
    void updateShownHosts();
    void clickCluster(const KubernetesClusterRecord &cluster, const QRect &rowRect, const QPoint &at);
    void clickTreeRow(const QString &entryKey, const QUuid &clusterId, const InlineTreeRow &row);
    // The cluster's Connectivity row: its one forward shown in the tunnels section (a web UI
    // selected there), or with several (or none) the cluster's workspace on its port forwards.
    void openClusterConnectivity(const QUuid &clusterId);
    // Stores an edited cluster at once; tells the user when the file could not be written.
    void updateCluster(const KubernetesClusterRecord &cluster);
    void confirmDeleteCluster(const KubernetesClusterRecord &cluster);
    // Repaints the rows of the cluster (its dot follows the store's state).
    void repaintCluster(const QUuid &clusterId);
    void updateDotPulse();
    bool isClusterRecord(const QUuid &id) const;
    bool dropCluster(const QUuid &id, const QString &group, const QString &subgroup);
    // The cluster entry's context menu and its parts.
    void clusterMenu(QMenu &menu, const KubernetesClusterRecord &cluster);
    void clusterEnvironmentMenu(QMenu &menu, const KubernetesClusterRecord &cluster);
    void moveCluster(const KubernetesClusterRecord &cluster, EnvironmentID target);
    void applyClusterEnvironment(const KubernetesClusterRecord &cluster, EnvironmentID target);
    void toggleClusterFavorite(const KubernetesClusterRecord &cluster);
    void editClusterSecretRef(const KubernetesClusterRecord &cluster);
    void refreshChrome();
    void moveSessions(const QList<Session> &sessions, const QString &group, const QString &subgroup);
    // Makes the move at once or, when it asks one, once the confirmation is given; either way its
    // rows spring to their new places.
    void confirmMove(const std::optional<SafeguardConfirmation> &confirmation, std::function<void()> move);
    // One session asks by its environment; a selection asks once for all it holds, however
    // many of its ids still name a session.
    enum class DeleteScope { session, selection };
    void deleteSessions(const QList<Session> &sessions, DeleteScope scope);

    WindowModel &m_appState;
    ReachabilityCoordinator *m_reachability;
    KubernetesStore *m_kubernetes;
    std::function<void(const std::optional<QUuid> &)> m_onSelectCluster;
    SidebarContext m_context = SidebarContext::terminal;
    bool m_listsClusters = true;
    ShareMenu m_shareMenu;
    VisibleHostProbes *m_probes;
    TunnelsStore *m_tunnels = nullptr;
    TunnelManager *m_tunnelManager = nullptr;
    QList<QMetaObject::Connection> m_tunnelConnections;
    QTimer *m_shownHostsTimer;
    QVariantAnimation *m_dotPulse; // runs while a listed cluster or session is connecting
    std::function<std::optional<ClusterConnectionVisualState>(const QUuid &)> m_sessionStatusOf;
    bool m_sessionConnecting = false;
    // The dots now pulsing, and those settling back to rest since they stopped.
    struct DotSettle {
        double from = 0;
        qint64 startMs = 0;
    };
    QSet<QUuid> m_connectingDots;
    QHash<QUuid, DotSettle> m_dotSettles;
    // Each listed dot's state as last seen, and the changes of state still fading in.
    struct DotStateChange {
        ClusterConnectionVisualState leaving;
        qint64 startMs = 0;
    };
    QHash<QUuid, ClusterConnectionVisualState> m_dotStates;
    QHash<QUuid, DotStateChange> m_dotChanges;
    QElapsedTimer m_settleClock;
    SessionListModel m_model;
    SessionSelection m_selection;
    QLineEdit *m_filter;
    QListView *m_view;
    QWidget *m_bulkBar;
    QLabel *m_bulkCount;
    QWidget *m_emptyState;
    QWidget *m_noMatch;
    QLabel *m_noMatchText;
};

} // namespace obre
