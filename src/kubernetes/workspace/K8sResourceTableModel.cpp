#include "kubernetes/workspace/K8sResourceTableModel.h"

#include "kubernetes/workspace/K8sPerfMonitor.h"
#include "kubernetes/workspace/WorkspaceRules.h"

namespace obre {

K8sResourceTableModel::K8sResourceTableModel(const K8sKindTable &kind, QObject *parent)
    : QAbstractTableModel(parent)
    , m_kind(&kind)
{
}

void K8sResourceTableModel::setRows(QList<K8sRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_index.clear();
    m_index.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        m_index.insert(m_rows.at(i).uid, i);
    endResetModel();
}

void K8sResourceTableModel::upsertRows(const QList<K8sRow> &rows)
{
    QList<const K8sRow *> fresh;
    auto &monitor = K8sPerfMonitor::shared();
    for (const K8sRow &row : rows) {
        const int at = m_index.value(row.uid, -1);
        if (at < 0) {
            fresh.append(&row);
            continue;
        }
        m_rows[at] = row;
        ++monitor.modelChanges;
        emit dataChanged(index(at, 0), index(at, columnCount() - 1));
    }
    if (fresh.isEmpty())
        return;
    const int first = m_rows.size();
    beginInsertRows({}, first, first + int(fresh.size()) - 1);
    for (const K8sRow *row : fresh) {
        m_index.insert(row->uid, int(m_rows.size()));
        m_rows.append(*row);
    }
    monitor.modelInserts += fresh.size();
    endInsertRows();
}

void K8sResourceTableModel::removeUids(const QStringList &uids)
{
    for (const QString &uid : uids) {
        const int at = m_index.value(uid, -1);
        if (at < 0)
            continue;
        const int last = int(m_rows.size()) - 1;
        if (at != last) {
            // The last row takes the removed row's slot; the view sorts, so slots carry no order.
            m_rows[at] = m_rows.at(last);
            m_index.insert(m_rows.at(at).uid, at);
            emit dataChanged(index(at, 0), index(at, columnCount() - 1));
        }
        beginRemoveRows({}, last, last);
        m_index.remove(uid);
        m_rows.removeLast();
        endRemoveRows();
        ++K8sPerfMonitor::shared().modelRemovals;
    }
}

int K8sResourceTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int K8sResourceTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_kind->columns.size());
}

QVariant K8sResourceTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const K8sRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return row.texts.value(index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_kind->columns.value(index.column()).alignment);
    case SortKeyRole:
        return row.sortKeys.value(index.column());
    case UidRole:
        return row.uid;
    case StatusColorRole:
        return row.statusColor;
    default:
        return {};
    }
}

QVariant K8sResourceTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_kind->columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_kind->columns.at(section).title.toUpper();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_kind->columns.at(section).alignment);
    return {};
}

namespace {

const QString *textOf(const QVariant &key)
{
    return key.metaType() == QMetaType::fromType<QString>() ? static_cast<const QString *>(key.constData()) : nullptr;
}

bool isEmptyKey(const QVariant &key)
{
    const QString *text = textOf(key);
    return !key.isValid() || (text && text->isEmpty());
}

} // namespace

bool k8sSortKeyLess(const QVariant &left, const QVariant &right)
{
    const bool leftEmpty = isEmptyKey(left);
    const bool rightEmpty = isEmptyKey(right);
    if (leftEmpty || rightEmpty)
        return !leftEmpty && rightEmpty;
    const QString *a = textOf(left);
    const QString *b = textOf(right);
    if (a && b)
        return *a < *b;
    return left.toDouble() < right.toDouble();
}

K8sResourceFilterProxy::K8sResourceFilterProxy(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
    connect(this, &QAbstractProxyModel::sourceModelChanged, this, [this] {
        m_ranksStale = true;
        QAbstractItemModel *source = sourceModel();
        if (!source)
            return;
        const auto stale = [this] { m_ranksStale = true; };
        connect(source, &QAbstractItemModel::dataChanged, this, stale);
        connect(source, &QAbstractItemModel::rowsInserted, this, stale);
        connect(source, &QAbstractItemModel::rowsRemoved, this, stale);
        connect(source, &QAbstractItemModel::modelReset, this, stale);
    });
}

void K8sResourceFilterProxy::rankRows(int column)
{
    if (column < 0 || (!m_ranksStale && column == m_rankColumn))
        return;
    const int count = rows()->rowCount();
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) { return keyLess(column, a, b); });
    m_rank.assign(count, 0);
    for (int position = 0; position < count; ++position)
        m_rank[order[position]] = position;
    m_rankColumn = column;
    m_ranksStale = false;
}

const K8sResourceTableModel *K8sResourceFilterProxy::rows() const
{
    return static_cast<const K8sResourceTableModel *>(sourceModel());
}

void K8sResourceFilterProxy::setNamespace(const QString &selectedNamespace)
{
    if (m_namespace == selectedNamespace)
        return;
    m_namespace = selectedNamespace;
    refilter();
}

void K8sResourceFilterProxy::setSearch(const QString &search)
{
    if (m_search == search)
        return;
    m_search = search;
    refilter();
}

void K8sResourceFilterProxy::refilter()
{
    auto &monitor = K8sPerfMonitor::shared();
    ++monitor.filterPasses;
    qint64 total = 0;
    K8sPerfTimer timer(total, &monitor.lastFilterMicros);
    rankRows(sortColumn());
    // One layout change for the whole pass: refiltering row by row signals every removed or
    // returning range, which costs more than rebuilding the mapping.
    invalidate();
}

void K8sResourceFilterProxy::sort(int column, Qt::SortOrder order)
{
    auto &monitor = K8sPerfMonitor::shared();
    ++monitor.sortPasses;
    qint64 total = 0;
    K8sPerfTimer timer(total, &monitor.lastSortMicros);
    rankRows(column);
    QSortFilterProxyModel::sort(column, order);
}

bool K8sResourceFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    const K8sResourceTableModel *source = rows();
    return rowPasses(source->kind().filter, source->rowAt(sourceRow), m_namespace, m_search);
}

bool K8sResourceFilterProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const int column = left.column();
    // Rows changed since the ranks were taken (a dynamic re-sort of changed rows) compare
    // their keys; every other comparison is by rank.
    if (!m_ranksStale && column == m_rankColumn)
        return m_rank[left.row()] < m_rank[right.row()];
    return keyLess(column, left.row(), right.row());
}

bool K8sResourceFilterProxy::keyLess(int column, int left, int right) const
{
    const K8sResourceTableModel *source = rows();
    const K8sRow &a = source->rowAt(left);
    const K8sRow &b = source->rowAt(right);
    static const QVariant empty;
    const QVariant &keyA = column < a.sortKeys.size() ? a.sortKeys.at(column) : empty;
    const QVariant &keyB = column < b.sortKeys.size() ? b.sortKeys.at(column) : empty;
    if (k8sSortKeyLess(keyA, keyB))
        return true;
    if (k8sSortKeyLess(keyB, keyA))
        return false;
    return a.name < b.name; // a stable order among equal keys
}

} // namespace obre

#include "moc_K8sResourceTableModel.cpp"
