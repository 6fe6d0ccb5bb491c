#include "sessionlist/SessionListModel.h"

#include "sessionlist/SessionListFilters.h"
#include "sessionlist/SessionSearch.h"

namespace obre {

SessionListModel::SessionListModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

void SessionListModel::setInputs(const SessionListInputs &inputs)
{
    if (inputs == m_inputs)
        return;
    m_inputs = inputs;
    rebuild();
}

void SessionListModel::setDotStates(SessionDotState sessions, ClusterDotState clusters)
{
    m_sessionDotState = std::move(sessions);
    m_clusterDotState = std::move(clusters);
}

void SessionListModel::setFilterText(const QString &text)
{
    if (text == m_filterText)
        return;
    m_filterText = text;
    rebuild();
}

bool SessionListModel::isSearching() const
{
    return !normalizedSearchQuery(m_filterText).isEmpty();
}

void SessionListModel::toggleCollapsed(const QString &key)
{
    if (!m_collapsed.remove(key))
        m_collapsed.insert(key);
    rebuild();
    emit collapsedSectionsChanged();
}

void SessionListModel::toggleAllGroups()
{
    if (!m_collapsed.isEmpty())
        m_collapsed.clear();
    else
        m_collapsed = QSet<QString>(m_inputs.groupNames.begin(), m_inputs.groupNames.end());
    rebuild();
    emit collapsedSectionsChanged();
}

bool SessionListModel::toggleClusterExpanded(const QUuid &clusterId)
{
    const bool expand = !m_expandedClusters.remove(clusterId);
    if (expand)
        m_expandedClusters.insert(clusterId);
    else
        m_expandedSections.removeIf([&](const auto &entry) { return entry.key().second == clusterId; });
    rebuild();
    return expand;
}

void SessionListModel::toggleTreeSection(const QString &entryKey, const QUuid &clusterId, K8sSection section)
{
    QSet<K8sSection> &sections = m_expandedSections[{entryKey, clusterId}];
    if (!sections.remove(section))
        sections.insert(section);
    rebuild();
}

int SessionListModel::runningTunnels(const QUuid &sessionId) const
{
    const QList<HostTunnel> tunnels = m_inputs.hostTunnels.value(sessionId);
    return int(std::count_if(tunnels.begin(), tunnels.end(), [](const HostTunnel &t) { return t.running; }));
}

int SessionListModel::runningForwards(const QUuid &clusterId) const
{
    const QList<ClusterForward> forwards = m_inputs.clusterForwards.value(clusterId);
    return int(std::count_if(forwards.begin(), forwards.end(), [](const ClusterForward &f) { return f.running; }));
}

const KubernetesClusterRecord *SessionListModel::clusterAt(int row) const
{
    if (row < 0 || row >= m_rows.size() || m_rows[row].clusterIndex < 0)
        return nullptr;
    return &m_inputs.clusters[m_rows[row].clusterIndex];
}

int SessionListModel::rowOfCluster(const QUuid &id) const
{
    return rowsOfCluster(id).value(0, -1);
}

QList<int> SessionListModel::rowsOfCluster(const QUuid &id) const
{
    QList<int> rows;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].kind == RowKind::cluster && m_inputs.clusters[m_rows[row].clusterIndex].id == id)
            rows.append(row);
    }
    return rows;
}

const Session *SessionListModel::sessionAt(int row) const
{
    if (row < 0 || row >= m_rows.size() || m_rows[row].sessionIndex < 0)
        return nullptr;
    return &m_inputs.sessions[m_rows[row].sessionIndex];
}

int SessionListModel::rowOfSession(const QUuid &id) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (const Session *session = sessionAt(row); session && session->id == id)
            return row;
    }
    return -1;
}

void SessionListModel::rebuild()
{
    beginResetModel();
    m_rows.clear();
    QHash<QUuid, int> sessionIndex;
    sessionIndex.reserve(m_inputs.sessions.size());
    for (int i = 0; i < m_inputs.sessions.size(); ++i)
        sessionIndex.insert(m_inputs.sessions[i].id, i);
    if (isSearching()) {
        const QList<Session> matches = matchingSessions(m_inputs.sessions, m_filterText);
        m_rows.reserve(matches.size());
        for (const Session &match : matches)
            appendSession(match.group, match.group, match.subgroup, groupColorHex(m_inputs, match.group),
                          sessionIndex.value(match.id), -1);
        endResetModel();
        return;
    }
    QList<int> favorites;
    for (int i = 0; i < m_inputs.sessions.size(); ++i) {
        if (m_inputs.sessions[i].isFavorite)
            favorites.append(i);
    }
    QList<int> starred;
    QHash<QUuid, int> clusterIndex;
    clusterIndex.reserve(m_inputs.clusters.size());
    for (int i = 0; i < m_inputs.clusters.size(); ++i) {
        clusterIndex.insert(m_inputs.clusters[i].id, i);
        if (m_inputs.clusters[i].isStarred)
            starred.append(i);
    }
    if (!favorites.isEmpty() || !starred.isEmpty()) {
        static const QString favoriteHex = QStringLiteral("#93C5FD");
        m_rows.append({RowKind::favoritesHeader,
                       favoritesSectionKey,
                       {},
                       {},
                       favoriteHex,
                       int(favorites.size() + starred.size()),
                       -1,
                       0});
        if (!m_collapsed.contains(favoritesSectionKey)) {
            for (int i : std::as_const(favorites))
                appendSession(favoritesSectionKey, {}, {}, favoriteHex, i, 0);
            for (int i : std::as_const(starred))
                appendCluster(favoritesSectionKey, favoriteHex, i, 0);
        }
    }
    for (const QString &group : std::as_const(m_inputs.groupNames))
        appendGroup(group, sessionIndex, clusterIndex);
    endResetModel();
}

void SessionListModel::appendGroup(const QString &group, const QHash<QUuid, int> &sessionIndex,
                                   const QHash<QUuid, int> &clusterIndex)
{
    const QList<Session> members = groupSessions(m_inputs.sessions, group);
    // Clusters stand in the group named after their environment, and there in their subgroup.
    const QList<KubernetesClusterRecord> clusters = environmentClusters(m_inputs.clusters, group);
    const QString color = groupColorHex(m_inputs, group);
    const qsizetype header = m_rows.size();
    m_rows.append({RowKind::groupHeader, group, group, {}, color, int(members.size() + clusters.size()), -1, 0});
    if (m_collapsed.contains(group))
        return;
    for (const Session &session : groupSessionsWithoutSubgroup(members, group))
        appendSession(group, group, {}, color, sessionIndex.value(session.id), 0);
    for (const QString &subgroup : m_inputs.subgroups.value(group)) {
        if (subgroup.isEmpty())
            continue;
        const QString key = subgroupSectionKey(group, subgroup);
        const QString subColor = subgroupColorHex(m_inputs, group, subgroup, color);
        const QList<Session> sessions = subgroupSessions(members, group, subgroup);
        const QList<KubernetesClusterRecord> subgroupClusters = environmentClusters(clusters, group, subgroup);
        const qsizetype subgroupHeader = m_rows.size();
        m_rows.append({RowKind::subgroupHeader, key, group, subgroup, subColor,
                       int(sessions.size() + subgroupClusters.size()), -1, 1});
        if (m_collapsed.contains(key))
            continue;
        for (const Session &session : sessions)
            appendSession(key, group, subgroup, subColor, sessionIndex.value(session.id), 1);
        for (const KubernetesClusterRecord &cluster : subgroupClusters)
            appendCluster(key, subColor, clusterIndex.value(cluster.id), 1);
        appendSpacerIfEmpty(subgroupHeader, key, group, subgroup, subColor, 1);
    }
    for (const KubernetesClusterRecord &cluster : environmentClustersWithoutSubgroup(clusters, group))
        appendCluster(group, color, clusterIndex.value(cluster.id), 0);
    appendSpacerIfEmpty(header, group, group, {}, color, 0);
}

// An empty content keeps its place under the header, so that there is somewhere to drop into it.
void SessionListModel::appendSpacerIfEmpty(qsizetype headerRow, const QString &key, const QString &group,
                                           const QString &subgroup, const QString &color, int indent)
{
    if (m_rows.size() == headerRow + 1)
        m_rows.append({RowKind::spacer, key, group, subgroup, color, 0, -1, indent});
}

void SessionListModel::appendSession(const QString &key, const QString &group, const QString &subgroup,
                                     const QString &color, int sessionIndex, int indent)
{
    m_rows.append({RowKind::session, key, group, subgroup, color, 0, sessionIndex, indent});
    const Session &session = m_inputs.sessions[sessionIndex];
    if (m_inputs.sessionFilesOpen.contains(session.id)
        && (session.type == SessionType::ssh || session.type == SessionType::local))
        m_rows.append({RowKind::sessionFiles, key, group, subgroup, color, 0, sessionIndex, indent});
    if (const QList<HostTunnel> tunnels = m_inputs.hostTunnels.value(session.id); !tunnels.isEmpty())
        m_rows.append(
            {RowKind::sessionConnectivity, key, group, subgroup, color, int(tunnels.size()), sessionIndex, indent});
}

void SessionListModel::appendCluster(const QString &key, const QString &color, int clusterIndex, int indent)
{
    const KubernetesClusterRecord &cluster = m_inputs.clusters[clusterIndex];
    const QString group = displayName(cluster.environmentId);
    Row row{RowKind::cluster, key, group, cluster.subgroup, color, 0, -1, indent, clusterIndex};
    m_rows.append(row);
    if (const qsizetype forwards = m_inputs.clusterForwards.value(cluster.id).size(); forwards > 0) {
        Row connectivity = row;
        connectivity.kind = RowKind::clusterConnectivity;
        connectivity.count = int(forwards);
        m_rows.append(connectivity);
    }
    if (!m_expandedClusters.contains(cluster.id))
        return;
    row.kind = RowKind::clusterTree;
    for (const InlineTreeRow &tree :
         inlineTreeRows(cluster.id, m_expandedSections.value({key, cluster.id}), m_inputs.navSelection)) {
        row.tree = tree;
        m_rows.append(row);
    }
}

QModelIndex SessionListModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || column != 0 || row < 0 || row >= m_rows.size())
        return {};
    return createIndex(row, column);
}

QModelIndex SessionListModel::parent(const QModelIndex &) const
{
    return {};
}

int SessionListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SessionListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant SessionListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    const Session *session = sessionAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (row.kind) {
        case RowKind::favoritesHeader:
            return QStringLiteral("FAVORITES");
        case RowKind::groupHeader:
            return row.group.toUpper();
        case RowKind::subgroupHeader:
            return row.subgroup;
        case RowKind::session:
            return session->name;
        case RowKind::sessionFiles:
            return QStringLiteral("Files");
        case RowKind::sessionConnectivity:
        case RowKind::clusterConnectivity:
            return QStringLiteral("Connectivity");
        case RowKind::cluster:
            return clusterAt(index.row())->contextName;
        case RowKind::clusterTree:
            return row.tree->kind == InlineTreeRow::Kind::expander ? title(row.tree->section)
                : row.tree->kind == InlineTreeRow::Kind::flat      ? title(row.tree->section)
                                                                   : title(row.tree->resource);
        case RowKind::spacer:
            break;
        }
        return {};
    case Qt::AccessibleDescriptionRole:
        // What the row's status dot shows; the local shell's row has none.
        if (row.kind == RowKind::session && session->type != SessionType::local)
            return clusterConnectionAccessibilityText(
                (m_sessionDotState ? m_sessionDotState(session->id) : std::nullopt)
                    .value_or(ClusterConnectionVisualState::unknown));
        if (row.kind == RowKind::cluster)
            return clusterConnectionAccessibilityText(m_clusterDotState ? m_clusterDotState(clusterAt(index.row())->id)
                                                                        : ClusterConnectionVisualState::unknown);
        return {};
    case Qt::ToolTipRole:
        if (row.kind == RowKind::session && session->type != SessionType::local)
            return session->connectionLabel();
        if (row.kind == RowKind::sessionConnectivity)
            return sessionConnectivityTooltip(runningTunnels(session->id), row.count);
        if (row.kind == RowKind::clusterConnectivity)
            return clusterConnectivityTooltip(runningForwards(clusterAt(index.row())->id), row.count);
        return {};
    case KindRole:
        return int(row.kind);
    case SectionKeyRole:
        return row.key;
    case GroupRole:
        return row.group;
    case SubgroupRole:
        return row.subgroup;
    case ColorRole:
        return row.colorHex;
    case CountRole:
        return row.count;
    case CollapsedRole:
        return (row.kind == RowKind::favoritesHeader || row.kind == RowKind::groupHeader
                || row.kind == RowKind::subgroupHeader)
            && m_collapsed.contains(row.key);
    case BuiltInRole:
        return row.kind == RowKind::groupHeader && isBuiltInGroup(row.group);
    case SessionIdRole:
        return session ? QVariant(session->id) : QVariant();
    case SessionRole:
        return session ? QVariant::fromValue(*session) : QVariant();
    case ActiveRole:
        switch (row.kind) {
        case RowKind::session:
            return isRowActive(m_inputs, *session);
        case RowKind::sessionFiles:
            return m_inputs.selectedTab && m_inputs.selectedTab->isFileTab(session->id);
        case RowKind::sessionConnectivity: {
            const QList<HostTunnel> tunnels = m_inputs.hostTunnels.value(session->id);
            return m_inputs.selectedTunnelId && std::any_of(tunnels.begin(), tunnels.end(), [&](const HostTunnel &t) {
                       return t.id == *m_inputs.selectedTunnelId;
                   });
        }
        case RowKind::cluster:
            return selectedClusterId(m_inputs) == clusterAt(index.row())->id;
        case RowKind::clusterConnectivity: {
            // One of its forwards selected in the tunnels section, or its workspace on its
            // port forwards.
            const QUuid id = clusterAt(index.row())->id;
            const QList<ClusterForward> forwards = m_inputs.clusterForwards.value(id);
            if (m_inputs.selectedPortForwardId
                && std::any_of(forwards.begin(), forwards.end(),
                               [&](const ClusterForward &f) { return f.id == *m_inputs.selectedPortForwardId; }))
                return true;
            return m_inputs.navSelection && m_inputs.navSelection->clusterId == id
                && m_inputs.navSelection->resource == K8sResource::portForwards;
        }
        case RowKind::clusterTree:
            return row.tree->isActive;
        case RowKind::favoritesHeader:
        case RowKind::groupHeader:
        case RowKind::subgroupHeader:
        case RowKind::spacer:
            break;
        }
        return false;
    case IndentRole:
        return row.indent;
    case GroupColorRole:
        return row.group.isEmpty() ? QString() : groupColorHex(m_inputs, row.group);
    case ClusterIdRole:
        return row.clusterIndex >= 0 ? QVariant(m_inputs.clusters[row.clusterIndex].id) : QVariant();
    case ClusterRole:
        return row.clusterIndex >= 0 ? QVariant::fromValue(m_inputs.clusters[row.clusterIndex]) : QVariant();
    case ExpandedRole:
        return row.clusterIndex >= 0 && m_expandedClusters.contains(m_inputs.clusters[row.clusterIndex].id);
    case OpenTabKindRole:
        if (row.kind == RowKind::session && m_inputs.selectedTab
            && connectionKey(m_inputs.selectedTab->session) == connectionKey(*session))
            return int(m_inputs.selectedTab->kind());
        return {};
    case RunningRole:
        if (row.kind == RowKind::clusterConnectivity)
            return runningForwards(clusterAt(index.row())->id);
        return row.kind == RowKind::sessionConnectivity ? runningTunnels(session->id) : 0;
    case TreeRowRole:
        return row.tree ? QVariant::fromValue(*row.tree) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags SessionListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    const Row &row = m_rows[index.row()];
    // Not enabled: the arrow keys pass over a spacer.
    if (row.kind == RowKind::spacer)
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
    if (row.kind == RowKind::session) {
        flags |= Qt::ItemIsSelectable;
        if (sessionAt(index.row())->type != SessionType::local)
            flags |= Qt::ItemIsDragEnabled;
    } else if (row.kind == RowKind::groupHeader || row.kind == RowKind::cluster) {
        flags |= Qt::ItemIsDragEnabled;
    }
    return flags;
}

} // namespace obre

#include "moc_SessionListModel.cpp"
