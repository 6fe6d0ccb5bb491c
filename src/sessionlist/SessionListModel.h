#pragma once

#include "clustertree/K8sInlineTree.h"
#include "core/ClusterConnectionVisualState.h"
#include "sessionlist/SessionListInputs.h"

#include <QAbstractItemModel>
#include <QSet>

#include <functional>
#include <optional>

namespace obre {

// The grouped session list as one flat list of rows: section headers followed by their
// sessions and clusters, or the ranked matches while a filter is typed. Under a session with
// an open file browser stands its Files row, under one with tunnels its Connectivity row;
// under a cluster with port forwards its Connectivity row; under an expanded cluster, its workspace tree,
// whose pages are listed only while their section is expanded. Holds the collapse and
// expansion state; the inputs are replaced as a whole.
class SessionListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum class RowKind {
        favoritesHeader,
        groupHeader,
        subgroupHeader,
        session,
        sessionFiles,
        sessionConnectivity,
        cluster,
        clusterConnectivity,
        clusterTree,
        // The 8 points under the header of a group or subgroup that lists nothing: a drop
        // target for the group, passed over by the cursor, clicks and menus.
        spacer
    };
    enum Role {
        KindRole = Qt::UserRole + 1,
        SectionKeyRole, // the collapse key of a header; of the row's section for a session
        GroupRole,
        SubgroupRole,
        ColorRole, // accent hex
        CountRole,
        CollapsedRole,
        BuiltInRole,
        SessionIdRole,
        SessionRole, // the Session
        ActiveRole,  // the row stands for the selected tab
        IndentRole,  // 0 at the top level, 1 in a subgroup
        ClusterIdRole,
        ClusterRole,     // the KubernetesClusterRecord
        ExpandedRole,    // a cluster showing its tree
        TreeRowRole,     // the InlineTreeRow of a clusterTree row
        RunningRole,     // a Connectivity row's running tunnels or forwards; CountRole holds all of them
        OpenTabKindRole, // int of the selected tab's TabKind when it connects where the session does
        GroupColorRole,  // hex of the row's group, whose guide runs beside its subgroups too
    };

    explicit SessionListModel(QObject *parent = nullptr);

    void setInputs(const SessionListInputs &inputs);
    // The states the rows' status dots show: a remote session's (none while nothing is known)
    // and a cluster's. A screen reader hears them as the row's description, "Cluster status: "
    // and the state's label.
    using SessionDotState = std::function<std::optional<ClusterConnectionVisualState>(const QUuid &sessionId)>;
    using ClusterDotState = std::function<ClusterConnectionVisualState(const QUuid &clusterId)>;
    void setDotStates(SessionDotState sessions, ClusterDotState clusters);
    const SessionListInputs &inputs() const { return m_inputs; }
    void setFilterText(const QString &text);
    const QString &filterText() const { return m_filterText; }
    bool isSearching() const;
    bool hasMatches() const { return !isSearching() || !m_rows.isEmpty(); }

    void toggleCollapsed(const QString &key);
    // Collapses every group, or expands everything when something is collapsed.
    void toggleAllGroups();
    const QSet<QString> &collapsedSections() const { return m_collapsed; }
    QList<Session> visibleSessionsInOrder() const { return obre::visibleSessionsInOrder(m_inputs, m_collapsed); }

    // Shows or hides the cluster's tree in every entry of it; true when it is shown now. A
    // hidden tree forgets which of its sections were expanded.
    bool toggleClusterExpanded(const QUuid &clusterId);
    bool isClusterExpanded(const QUuid &clusterId) const { return m_expandedClusters.contains(clusterId); }
    // `entryKey`: the section key of the cluster's entry; each entry's tree opens its own.
    void toggleTreeSection(const QString &entryKey, const QUuid &clusterId, K8sSection section);

    const Session *sessionAt(int row) const;
    const KubernetesClusterRecord *clusterAt(int row) const;
    int rowOfCluster(const QUuid &id) const;         // first row, -1 when not listed
    QList<int> rowsOfCluster(const QUuid &id) const; // a starred cluster stands twice
    int rowOfSession(const QUuid &id) const;         // first row, -1 when not listed

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void collapsedSectionsChanged();

private:
    struct Row {
        RowKind kind = RowKind::session;
        QString key;
        QString group;
        QString subgroup;
        QString colorHex;
        int count = 0;
        int sessionIndex = -1;
        int indent = 0;
        int clusterIndex = -1;
        std::optional<InlineTreeRow> tree{};
    };
    void rebuild();
    void appendGroup(const QString &group, const QHash<QUuid, int> &sessionIndex,
                     const QHash<QUuid, int> &clusterIndex);
    void appendSession(const QString &key, const QString &group, const QString &subgroup, const QString &color,
                       int sessionIndex, int indent);
    int runningTunnels(const QUuid &sessionId) const;
    int runningForwards(const QUuid &clusterId) const;
    void appendCluster(const QString &key, const QString &color, int clusterIndex, int indent);
    void appendSpacerIfEmpty(qsizetype headerRow, const QString &key, const QString &group, const QString &subgroup,
                             const QString &color, int indent);

    SessionListInputs m_inputs;
    SessionDotState m_sessionDotState;
    ClusterDotState m_clusterDotState;
    QString m_filterText;
    QSet<QString> m_collapsed;
    QSet<QUuid> m_expandedClusters;
    QHash<std::pair<QString, QUuid>, QSet<K8sSection>> m_expandedSections; // by entry key and cluster
    QList<Row> m_rows;
};

} // namespace obre
