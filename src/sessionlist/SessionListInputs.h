#pragma once

#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "kubernetes/store/KubernetesStore.h"
#include "monitoring/HostInventory.h"
#include "model/Session.h"
#include "model/WorkspaceTab.h"
#include "sessionlist/ConnectivityRows.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace obre {

// The kind of work the session list serves: the sessions section's list, or the file browser's,
// which leaves the clusters out.
enum class SidebarContext { terminal, sftp };

// What the session list shows, read from the window's model: the list never writes to it.
struct SessionListInputs {
    QList<Session> sessions;               // stored order
    QStringList groupNames;                // display order of the groups
    QHash<QString, QStringList> subgroups; // per group, in display order
    QMap<QString, QString> groupColors;    // hex per custom group
    QMap<QString, QString> subgroupColors; // hex per subgroupColorKey()
    std::optional<WorkspaceTab> selectedTab;
    QList<KubernetesClusterRecord> clusters; // stored order
    std::optional<KubernetesNavigationSelection> navSelection;
    QSet<QUuid> sessionFilesOpen; // sessions whose file browser is open
    QHash<QUuid, QList<HostTunnel>> hostTunnels; // per session, the tunnels through it
    QHash<QUuid, QList<ClusterForward>> clusterForwards; // per cluster, its port forwards
    // The tunnel selected in the tunnels section while that section shows.
    std::optional<QUuid> selectedTunnelId;
    // The cluster port forward selected in the tunnels section while that section shows.
    std::optional<QUuid> selectedPortForwardId;
    SidebarContext context = SidebarContext::terminal;
    bool operator==(const SessionListInputs &) const = default;
};

inline const QString favoritesSectionKey = QStringLiteral("__favorites__");
QString subgroupSectionKey(const QString &group, const QString &subgroup);

// The environment whose display name equals the group exactly ("DEV", "STAGING", "PROD").
std::optional<EnvironmentID> environmentOfGroup(const QString &group);
// DEV 0, STAGING 1, PROD 3.
int environmentWeight(EnvironmentID environment);

QString groupColorHex(const SessionListInputs &inputs, const QString &group);
QString subgroupColorHex(const SessionListInputs &inputs, const QString &group, const QString &subgroup,
                         const QString &fallbackHex);

// What a session connects to: sessions with the same key share the selected terminal tab.
QString connectionKey(const Session &session);
bool isRowActive(const SessionListInputs &inputs, const Session &session);

// The status dot's own text of a web, Telnet or RDP row: its inventory probe's failure when it
// has a message; none leaves the dot's text for its state.
std::optional<QString> probeFailureTooltip(const InventoryProbeState &probe);

// Something to list besides local shells.
bool hasListContent(const QList<Session> &sessions, qsizetype clusterCount);

// The cluster the selected tab is the workspace of.
std::optional<QUuid> selectedClusterId(const SessionListInputs &inputs);

// The sessions the groups show, in display order, without favourites and without the
// sessions of collapsed groups and subgroups.
QList<Session> visibleSessionsInOrder(const SessionListInputs &inputs, const QSet<QString> &collapsed);

} // namespace obre
