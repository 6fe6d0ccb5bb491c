/*
 * Flattens the grouped sessions into rows and serves them to views. Inputs, filter text and
 * collapsed keys are the only sources; a change to one of them rebuilds all rows inside a model
 * reset. Session rows hold a position in the input list instead of a copy, so data(), flags() and
 * the lookups read through both, and new inputs need new rows at once.
 */
#include "workspace/SessionListModel.h"

#include "workspace/SessionSearch.h"

namespace obre {

SessionListModel::SessionListModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

void SessionListModel::setInputs(const SessionListInputs &inputs)
{
    // Equal inputs must not reach rebuild(): a model reset makes views drop their selection and
    // current item.
    if (inputs == m_inputs)
        return;
    m_inputs = inputs;
    rebuild();
}

void SessionListModel::setFilterText(const QString &text)
{
    if (text == m_filterText)
        return;
    m_filterText = text;
    rebuild();
}

// Text that normalizes to nothing counts as no filter, so the grouped list stays in place.
bool SessionListModel::isSearching() const
{
    return !normalizedSearchQuery(m_filterText).isEmpty();
}

void SessionListModel::toggleCollapsed(const QString &key)
{
    // remove() returns false when the key was not there, which makes this a toggle in one lookup.
    // The rows are rebuilt before the signal, so listeners already see the new layout.
    if (!m_collapsed.remove(key))
        m_collapsed.insert(key);
    rebuild();
    emit collapsedSectionsChanged();
}

void SessionListModel::toggleAllGroups()
{
    // Expanding also clears the keys of favorites and subgroups, while collapsing sets group names
    // only. Subgroup keys are not needed for that, as a collapsed group lists no subgroups. With
    // one of three groups collapsed, the first call opens everything and the second closes all
    // three.
    if (!m_collapsed.isEmpty())
        m_collapsed.clear();
    else
        m_collapsed = QSet<QString>(m_inputs.groupNames.begin(), m_inputs.groupNames.end());
    rebuild();
    emit collapsedSectionsChanged();
}

// Null for headers, whose sessionIndex is -1, and for rows out of range. The pointer leads into
// m_inputs, so do not keep it across setInputs().
const Session *SessionListModel::sessionAt(int row) const
{
    if (row < 0 || row >= m_rows.size() || m_rows[row].sessionIndex < 0)
        return nullptr;
    return &m_inputs.sessions[m_rows[row].sessionIndex];
}

// A favorite can be listed twice, in the favorites section and in its group; the search from the
// top then gives the favorites row.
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
    if (isSearching()) {
        const QString query = normalizedSearchQuery(m_filterText);
        // Matches carry a session and a score but no position, so the map built from the ids leads
        // back to the input list. Collapsed sections and headers play no part in a search.
        QList<ScoredSession> matches = sessionSearchMatches(m_inputs.sessions, query);
        QHash<QUuid, int> indexOf;
        indexOf.reserve(m_inputs.sessions.size());
        for (int i = 0; i < m_inputs.sessions.size(); ++i)
            indexOf.insert(m_inputs.sessions[i].id, i);
        // Stable, so matches with equal scores keep the order in which the search returned them.
        std::stable_sort(matches.begin(), matches.end(),
                         [](const auto &a, const auto &b) { return a.score > b.score; });
        m_rows.reserve(matches.size());
        for (const auto &match : std::as_const(matches)) {
            const QString &group = match.session.group;
            m_rows.append({RowKind::session, group, group, match.session.subgroup, groupColorHex(m_inputs, group), 0,
                           indexOf.value(match.session.id), -1});
        }
        endResetModel();
        return;
    }
    // Group name to subgroup name to positions in the input list. Positions are appended in
    // ascending order, so sessions keep their input order within a section.
    QHash<QString, QHash<QString, QList<int>>> byGroup;
    QList<int> favorites;
    for (int i = 0; i < m_inputs.sessions.size(); ++i) {
        const Session &session = m_inputs.sessions[i];
        byGroup[session.group][session.subgroup].append(i);
        if (session.isFavorite)
            favorites.append(i);
    }
    // The section exists only while there is a favorite. Its sessions are listed here in addition
    // to their own group, with group and subgroup left empty.
    if (!favorites.isEmpty()) {
        static const QString favoriteHex = QStringLiteral("#93C5FD");
        m_rows.append(
            {RowKind::favoritesHeader, favoritesSectionKey, {}, {}, favoriteHex, int(favorites.size()), -1, 0});
        if (!m_collapsed.contains(favoritesSectionKey)) {
            for (int i : std::as_const(favorites))
                m_rows.append({RowKind::session, favoritesSectionKey, {}, {}, favoriteHex, 0, i, 0});
        }
    }
    for (const QString &group : std::as_const(m_inputs.groupNames))
        appendGroup(group, byGroup);
    endResetModel();
}

// Appends a group's header, its direct sessions, then its subgroups. A group without sessions
// still gets a header, with count 0.
void SessionListModel::appendGroup(const QString &group, const QHash<QString, QHash<QString, QList<int>>> &byGroup)
{
    const auto members = byGroup.value(group);
    // Counts across all subgroups: 2 direct sessions and 3 in a subgroup give 5, also while the
    // group is collapsed.
    int count = 0;
    for (const auto &list : members)
        count += int(list.size());
    const QString color = groupColorHex(m_inputs, group);
    m_rows.append({RowKind::groupHeader, group, group, {}, color, count, -1, 0});
    if (m_collapsed.contains(group))
        return;
    for (int i : members.value(QString()))
        m_rows.append({RowKind::session, group, group, {}, color, 0, i, 0});
    for (const QString &subgroup : m_inputs.subgroups.value(group)) {
        // Sessions without a subgroup were appended above; an empty name here would list them
        // twice.
        if (subgroup.isEmpty())
            continue;
        const QString key = subgroupSectionKey(group, subgroup);
        const QString subColor = subgroupColorHex(m_inputs, group, subgroup, color);
        const QList<int> sessions = members.value(subgroup);
        m_rows.append({RowKind::subgroupHeader, key, group, subgroup, subColor, int(sessions.size()), -1, 1});
        if (m_collapsed.contains(key))
            continue;
        for (int i : sessions)
            m_rows.append({RowKind::session, key, group, subgroup, subColor, 0, i, 1});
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
    // Zero rows below any valid index keeps the model flat, in agreement with parent() and
    // index().
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SessionListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant SessionListModel::data(const QModelIndex &index, int role) const
{
    // An index kept from before a reset may point past the end of the present rows.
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
            // Session rows are built with a valid position, so the pointer is not null here; the
            // other roles must check it because headers reach them too.
            return session->name;
        }
        return {};
    case Qt::ToolTipRole:
        return session ? QVariant(session->connectionLabel()) : QVariant();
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
        // Session rows carry the key of their section, so without the test of the kind a match
        // from a collapsed group would report itself as collapsed.
        return row.kind != RowKind::session && m_collapsed.contains(row.key);
    case BuiltInRole:
        return row.kind == RowKind::groupHeader && isBuiltInGroup(row.group);
    case SessionIdRole:
        return session ? QVariant(session->id) : QVariant();
    case SessionRole:
        return session ? QVariant::fromValue(*session) : QVariant();
    case ActiveRole:
        return session && isRowActive(m_inputs, *session);
    case IndentRole:
        return row.indent;
    default:
        return {};
    }
}

Qt::ItemFlags SessionListModel::flags(const QModelIndex &index) const
{
    // The invalid index stands for the area outside the rows, where a drop is accepted as well.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
    const Row &row = m_rows[index.row()];
    if (row.kind == RowKind::session) {
        flags |= Qt::ItemIsSelectable;
        // Local sessions stay where they are; planSidebarDrop() turns them down too.
        if (sessionAt(index.row())->type != SessionType::local)
            flags |= Qt::ItemIsDragEnabled;
    } else if (row.kind == RowKind::groupHeader) {
        flags |= Qt::ItemIsDragEnabled;
    }
    return flags;
}

} // namespace obre
