#include "kubernetes/workspace/K8sResourceTableModel.h"

#include "core/BackgroundPool.h"
#include "kubernetes/store/K8sUsageBar.h"
#include "kubernetes/workspace/WorkspaceRules.h"

#include <QSet>
#include <QThreadPool>

#include <algorithm>

namespace obre {

K8sResourceTableModel::K8sResourceTableModel(const K8sKindTable &kind, QObject *parent)
    : QAbstractTableModel(parent)
    , m_kind(&kind)
{
}

void K8sResourceTableModel::setLiveFigures(LiveFigures figures)
{
    m_liveFigures = std::move(figures);
    liveFiguresChanged({});
}

void K8sResourceTableModel::liveFiguresChanged(const QStringList &objects)
{
    QList<int> columns;
    for (int i = 0; i < m_kind->columns.size(); ++i)
        if (m_kind->columns.at(i).usage != K8sUsageFigure::none)
            columns.append(i);
    if (columns.isEmpty() || m_rows.isEmpty())
        return;
    // Only the figure columns, and one signal per run of neighbouring rows.
    const auto changed = [&](int first, int last) {
        emit dataChanged(index(first, columns.first()), index(last, columns.last()));
    };
    // A refresh that names most objects (the usual one names every pod) signals every row:
    // more rows than changed only repaint what is in sight, and finding the few unnamed ones
    // costs more than that.
    if (objects.isEmpty() || objects.size() >= m_rows.size() / 2) {
        changed(0, int(m_rows.size()) - 1);
        return;
    }
    const QSet<QString> named(objects.begin(), objects.end());
    // One text reused for every row's "namespace/name", so the pass allocates nothing per row.
    QString qualified;
    int runStart = -1;
    for (int i = 0; i < m_rows.size(); ++i) {
        const K8sRow &row = m_rows.at(i);
        qualified.resize(0);
        qualified.append(row.namespaceName).append(u'/').append(row.name);
        const bool isNamed = named.contains(qualified) || named.contains(row.name);
        if (isNamed && runStart < 0)
            runStart = i;
        if (!isNamed && runStart >= 0) {
            changed(runStart, i - 1);
            runStart = -1;
        }
    }
    if (runStart >= 0)
        changed(runStart, int(m_rows.size()) - 1);
}

std::optional<K8sResourceTableModel::LiveFigure> K8sResourceTableModel::liveFigure(const K8sRow &row, int column) const
{
    const K8sUsageFigure usage = m_kind->columns.at(column).usage;
    if (usage == K8sUsageFigure::none || !m_liveFigures)
        return std::nullopt;
    return m_liveFigures(row, usage);
}

std::optional<K8sResourceTableModel::LiveFigure> K8sResourceTableModel::liveMarks(const K8sRow &row, int column) const
{
    const K8sUsageFigure marks = m_kind->columns.at(column).marks;
    if (marks == K8sUsageFigure::none || !m_liveFigures)
        return std::nullopt;
    std::optional<LiveFigure> figure = m_liveFigures(row, marks);
    if (figure && figure->runs.isEmpty())
        return std::nullopt;
    return figure;
}

K8sResourceTableModel::LiveKey K8sResourceTableModel::liveKey(int column) const
{
    if (!m_liveKeys || column < 0 || column >= m_kind->columns.size())
        return {};
    const K8sUsageFigure usage = m_kind->columns.at(column).usage;
    return usage == K8sUsageFigure::none ? LiveKey() : m_liveKeys(usage);
}

QVariant K8sResourceTableModel::sortKey(int row, int column) const
{
    const K8sRow &shown = m_rows.at(row);
    if (column < 0 || column >= m_kind->columns.size())
        return {};
    if (m_kind->columns.at(column).usage != K8sUsageFigure::none) {
        // An object without a figure counts as using nothing.
        const auto figure = liveFigure(shown, column);
        return figure ? figure->key : 0.0;
    }
    return shown.sortKeys.value(column);
}

int K8sResourceTableModel::ageColumn() const
{
    for (int i = 0; i < m_kind->columns.size(); ++i)
        if (m_kind->columns.at(i).id == u"age")
            return i;
    return -1;
}

QHash<QString, int> k8sRowsByUid(const QList<K8sRow> &rows)
{
    QHash<QString, int> index;
    index.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i)
        index.insert(rows.at(i).uid, i);
    return index;
}

QList<K8sRow> K8sResourceTableModel::setRows(QList<K8sRow> rows, K8sSharedColumn<K8sOrderRow> orderRows,
                                             QHash<QString, int> rowsByUid)
{
    beginResetModel();
    m_orderRows = orderRows.size() == rows.size() ? std::move(orderRows) : k8sOrderColumn(rows);
    QHash<QString, int> spentIndex =
        std::exchange(m_index, rowsByUid.size() == rows.size() ? std::move(rowsByUid) : k8sRowsByUid(rows));
    QList<K8sRow> spent = m_rows.replace(std::move(rows));
    endResetModel();
    if (spentIndex.size() > K8sResourceFilterProxy::orderInPlaceAtMost)
        bulkPool()->start([spent = std::move(spentIndex)] {});
    return spent;
}

void K8sResourceTableModel::reserve(qsizetype rows)
{
    m_rows.reserve(rows);
    if (rows > m_index.capacity())
        m_index.reserve(rows);
}

void K8sResourceTableModel::upsertRows(QList<K8sRow> rows)
{
    QList<K8sRow *> fresh;
    bool started = false;
    for (K8sRow &row : rows) {
        const int at = m_index.value(row.uid, -1);
        if (at < 0) {
            fresh.append(&row);
            continue;
        }
        if (!std::exchange(started, true))
            emit changeBatchStarted();
        // The ordering's copy lets go of the row's keys first, so that those change in place.
        m_orderRows.edit(at).sortKeys = {};
        k8sUpdateRowInPlace(m_rows.edit(at), std::move(row));
        m_orderRows.set(at, k8sOrderRow(m_rows.at(at)));
        emit dataChanged(index(at, 0), index(at, columnCount() - 1));
    }
    if (started)
        emit changeBatchFinished();
    if (fresh.isEmpty())
        return;
    const int first = m_rows.size();
    beginInsertRows({}, first, first + int(fresh.size()) - 1);
    for (K8sRow *row : fresh) {
        m_index.insert(row->uid, int(m_rows.size()));
        m_rows.append(std::move(*row));
        m_orderRows.append(k8sOrderRow(m_rows.at(m_rows.size() - 1)));
    }
    endInsertRows();
}

void K8sResourceTableModel::removeUids(const QStringList &uids)
{
    QList<int> gone;
    gone.reserve(uids.size());
    for (const QString &uid : uids)
        if (const auto at = m_index.constFind(uid); at != m_index.cend()) {
            gone.append(*at);
            m_index.erase(at);
        }
    if (gone.isEmpty())
        return;
    std::sort(gone.begin(), gone.end());
    // The rows kept beyond the new end take the slots of the rows gone before it (the view
    // sorts, so slots carry no order), and the end goes in one removal: a sorted proxy and the
    // view rebuild their mapping once, not once a row.
    const int size = int(m_rows.size());
    const int kept = size - int(gone.size());
    // The highest slot below or at `from` whose row stays, walking down past the gone ones.
    int from = size - 1;
    qsizetype goneAbove = gone.size() - 1;
    const auto nextKeptFromTheEnd = [&] {
        for (;; --from) {
            while (goneAbove >= 0 && gone.at(goneAbove) > from)
                --goneAbove;
            if (goneAbove < 0 || gone.at(goneAbove) != from)
                return from--;
        }
    };
    int firstMoved = -1;
    int lastMoved = -1;
    for (const int slot : std::as_const(gone)) {
        if (slot >= kept)
            break;
        const int source = nextKeptFromTheEnd();
        m_rows.edit(slot) = std::move(m_rows.edit(source)); // the source's slot goes below
        m_orderRows.set(slot, m_orderRows[source]);
        m_index.insert(m_rows.at(slot).uid, slot);
        if (firstMoved < 0)
            firstMoved = slot;
        lastMoved = slot;
    }
    if (firstMoved >= 0)
        emit dataChanged(index(firstMoved, 0), index(lastMoved, columnCount() - 1));
    beginRemoveRows({}, kept, size - 1);
    m_rows.truncate(kept);
    m_orderRows.truncate(kept);
    endRemoveRows();
}

QModelIndex K8sResourceTableModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= m_rows.size() || column >= m_kind->columns.size())
        return {};
    return createIndex(row, column);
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
        if (m_kind->columns.value(index.column()).usage != K8sUsageFigure::none) {
            const auto figure = liveFigure(row, index.column());
            return figure ? figure->text : QStringLiteral("\u2014");
        }
        return cellText(row, index.column());
    case Qt::ToolTipRole:
        return toolTip(row, index.column());
    case Qt::AccessibleTextRole:
        return accessibleText(row, index.column());
    case UsageFractionRole: {
        const auto figure = liveFigure(row, index.column());
        return figure && figure->isFraction ? QVariant(figure->key) : QVariant();
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_kind->columns.value(index.column()).alignment);
    case SortKeyRole:
        return sortKey(index.row(), index.column());
    case UidRole:
        return row.uid;
    case StatusColorRole:
        return row.statusColor;
    default:
        return {};
    }
}

// A screen reader hears a namespace cell as the link it is, or that it is empty.
QVariant K8sResourceTableModel::accessibleText(const K8sRow &row, int column) const
{
    if (m_kind->columns.value(column).id != u"namespace")
        return {};
    if (row.namespaceName.isEmpty())
        return QStringLiteral("Namespace empty");
    if (column < row.styles.size() && row.styles.at(column).isLink)
        return QStringLiteral("Namespace %1, open inspector").arg(row.namespaceName);
    return QStringLiteral("Namespace %1").arg(row.namespaceName);
}

QString K8sResourceTableModel::toolTip(const K8sRow &row, int column) const
{
    const K8sUsageFigure usage = m_kind->columns.value(column).usage;
    if (usage == K8sUsageFigure::none) {
        if (column < row.styles.size() && row.styles.at(column).isLink && !row.namespaceName.isEmpty())
            return QStringLiteral("Open namespace '%1'").arg(row.namespaceName);
        const K8sCellExtra *extra = row.extraAt(column);
        if (extra && !extra->tooltip.isEmpty())
            return extra->tooltip;
        // A cell's own text is there for a text cut short. A chip, a badge or the dash is
        // always shown whole, so without a help text of its own it has none.
        const bool onlyMarks = extra && !extra->runs.isEmpty()
            && std::ranges::all_of(extra->runs, [](const K8sCellRun &run) {
                   return run.form == K8sCellRun::chip || run.form == K8sCellRun::badge;
               });
        const QString text = cellText(row, column);
        if (onlyMarks || text == u"\u2014")
            return {};
        return text;
    }
    const auto figure = liveFigure(row, column);
    if (figure && figure->isFraction)
        return QStringLiteral("%1 (%2%)").arg(figure->text).arg(usageBar::percent(figure->key));
    // A node cell without a bar names the source that failed, whatever stands in the cell.
    if (usage == K8sUsageFigure::nodeDisk)
        return QStringLiteral("kubelet /stats/summary unavailable (nodes/proxy RBAC may be denied)");
    if (usage == K8sUsageFigure::nodeCpu || usage == K8sUsageFigure::nodeMemory)
        return QStringLiteral("metrics-server not available");
    if (figure)
        return figure->text;
    return QStringLiteral("\u2014");
}

QVariant K8sResourceTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_kind->columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_kind->columns.at(section).label;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_kind->columns.at(section).alignment);
    return {};
}

} // namespace obre

#include "moc_K8sResourceTableModel.cpp"
