#include "globalsearch/GlobalSearchListModel.h"

#include <QHash>

namespace obre {

void GlobalSearchListModel::setResults(const QList<GlobalSearchResult> &ranked)
{
    beginResetModel();
    m_ranked = ranked;
    m_rows.clear();
    // A hit's rank is its first position in the ranked list.
    QHash<QUuid, int> rankOf;
    for (int rank = int(ranked.size()) - 1; rank >= 0; --rank)
        rankOf.insert(ranked[rank].id, rank);
    for (const QString &category : visibleCategories(ranked)) {
        if (!m_rows.isEmpty())
            m_rows.append({RowKind::divider, category});
        m_rows.append({RowKind::header, category});
        for (const GlobalSearchResult &hit : resultsInCategory(ranked, category))
            m_rows.append({RowKind::hit, category, rankOf.value(hit.id)});
    }
    endResetModel();
}

void GlobalSearchListModel::setSelectedRank(int rank)
{
    const int before = rowOfRank(m_selectedRank);
    m_selectedRank = rank;
    const int after = rowOfRank(rank);
    for (int row : {before, after}) {
        if (row >= 0)
            emit dataChanged(index(row), index(row), {SelectedRole});
    }
}

int GlobalSearchListModel::rowOfRank(int rank) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].kind == RowKind::hit && m_rows[row].rank == rank)
            return row;
    }
    return -1;
}

int GlobalSearchListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant GlobalSearchListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    const GlobalSearchResult *hit = row.kind == RowKind::hit ? &m_ranked[row.rank] : nullptr;
    switch (role) {
    case Qt::DisplayRole:
        return hit ? hit->title : row.kind == RowKind::header ? row.category.toUpper() : QString();
    case KindRole:
        return int(row.kind);
    case CategoryRole:
        return row.category;
    case RankRole:
        return row.rank;
    case SubtitleRole:
        return hit ? hit->subtitle : QString();
    case IconRole:
        return hit ? hit->icon : QString();
    case StatusRole:
        return hit && hit->status ? QVariant(int(*hit->status)) : QVariant();
    case SelectedRole:
        return hit && row.rank == m_selectedRank;
    default:
        return {};
    }
}

CategorySymbol categorySymbol(const QString &category)
{
    static const QHash<QString, CategorySymbol> table{
        {QStringLiteral("SSH"), {QStringLiteral("server.rack"), QStringLiteral("#64B5F6")}},
        {QStringLiteral("RDP"), {QStringLiteral("pc"), QStringLiteral("#A78BFA")}},
        {QStringLiteral("Web"), {QStringLiteral("globe"), QStringLiteral("#34C759")}},
        {QStringLiteral("Local"), {QStringLiteral("applelogo"), QStringLiteral("#A0A0A0")}},
        {QStringLiteral("Kubernetes"), {QStringLiteral("KubernetesLogo"), {}}},
        {QStringLiteral("Tunnels"), {QStringLiteral("arrow.left.arrow.right"), QStringLiteral("#22D3EE")}},
        {QStringLiteral("Runbooks"),
         {QStringLiteral("gearshape.arrow.trianglehead.2.clockwise.rotate.90"), QStringLiteral("#FBBF24")}},
        {QStringLiteral("Monitoring"), {QStringLiteral("chart.bar.xaxis"), QStringLiteral("#64B5F6")}},
        {QStringLiteral("Problems"), {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("#F87171")}},
    };
    return table.value(category, {QStringLiteral("folder.fill"), QStringLiteral("#A0A0A0")});
}

} // namespace obre

#include "moc_GlobalSearchListModel.cpp"
