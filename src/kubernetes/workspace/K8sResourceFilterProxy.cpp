/*
 * Filters and sorts the rows of a K8sResourceTableModel for a view through two mirrored maps:
 * m_order gives the source row at each shown row, m_position the shown row of each source row.
 * Callers change m_wanted, and reorder() brings m_shown in line with it, at once for a small table
 * or by a pool worker on a copy of the rows. A worker's answer carries a ticket and is dropped
 * when a newer request or a reset has come since. Changes in the source while nothing needs a full
 * pass are patched in by placed() and published by show(), which also carries persistent indexes
 * along.
 */
#include "kubernetes/workspace/K8sResourceTableModel.h"

#include "core/BackgroundPool.h"
#include "core/SidebarPerfTrace.h"
#include "kubernetes/workspace/K8sPerfMonitor.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <numeric>

namespace obre {

K8sResourceFilterProxy::K8sResourceFilterProxy(K8sPerfMonitor *perf, QObject *parent)
    : QAbstractProxyModel(parent)
    , m_perf(perf)
    , m_latest(std::make_shared<std::atomic<quint64>>(0))
{
}

// The counter is held by shared pointer and copied into each worker's closure, so a worker that
// outlives this object can still read it.
K8sResourceFilterProxy::~K8sResourceFilterProxy()
{
    // A worker still ordering gives up at its next look.
    m_latest->fetch_add(1);
}

// The cast is unchecked: the source must be a K8sResourceTableModel, or null, which stays null.
const K8sResourceTableModel *K8sResourceFilterProxy::rows() const
{
    return static_cast<const K8sResourceTableModel *>(sourceModel());
}

void K8sResourceFilterProxy::setSourceModel(QAbstractItemModel *source)
{
    if (QAbstractItemModel *old = sourceModel())
        disconnect(old, nullptr, this, nullptr);
    // This reset is closed in one of two places: below when there is no source, otherwise by the
    // endResetModel() inside sourceReset(). Clearing m_order here also tells sourceReset() that
    // nothing was shown, so it does not try to keep an order from the previous table.
    beginResetModel();
    QAbstractProxyModel::setSourceModel(source);
    m_order.clear();
    m_position.clear();
    dropKeys();
    m_pending = 0;
    m_latest->fetch_add(1);
    if (!source) {
        endResetModel();
        return;
    }
    // The rule belongs to the kind of table and is replaced with it; namespace, search, scope and
    // sort column carry over from the former source.
    m_wanted.rule = rows()->kind().filter;
    m_shown = m_wanted;
    m_shown.column = -1;
    connect(source, &QAbstractItemModel::dataChanged, this, &K8sResourceFilterProxy::sourceDataChanged);
    connect(source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
    connect(source, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { sourceRowsInserted(first, last); });
    connect(source, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) { sourceRowsRemoved(first, last); });
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Taken before the source swaps its rows: sourceReset() needs the old uids to keep rows
        // near where they stood. The reset begun here ends there too.
        m_formerRows = rows()->orderRows();
        beginResetModel();
    });
    const auto *table = static_cast<const K8sResourceTableModel *>(source);
    connect(table, &K8sResourceTableModel::changeBatchStarted, this, [this] { m_inBatch = true; });
    connect(table, &K8sResourceTableModel::changeBatchFinished, this, &K8sResourceFilterProxy::finishBatch);
    connect(source, &QAbstractItemModel::modelReset, this, &K8sResourceFilterProxy::sourceReset);
    connect(source, &QObject::destroyed, this, [this] {
        beginResetModel();
        m_order.clear();
        m_position.clear();
        dropKeys();
        m_pending = 0;
        m_latest->fetch_add(1);
        endResetModel();
    });
    sourceReset();
}

// --- the mapping

QModelIndex K8sResourceFilterProxy::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || !sourceModel() || proxyIndex.row() >= int(m_order.size()))
        return {};
    return rows()->index(m_order[proxyIndex.row()], proxyIndex.column());
}

QModelIndex K8sResourceFilterProxy::mapFromSource(const QModelIndex &sourceIndex) const
{
    // Holds -1 for a source row the filter hides, which therefore maps to an invalid index.
    if (!sourceIndex.isValid() || sourceIndex.row() >= int(m_position.size()))
        return {};
    const int row = m_position[sourceIndex.row()];
    return row < 0 ? QModelIndex() : createIndex(row, sourceIndex.column());
}

QModelIndex K8sResourceFilterProxy::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= int(m_order.size()) || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex K8sResourceFilterProxy::parent(const QModelIndex &) const
{
    return {};
}

int K8sResourceFilterProxy::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_order.size());
}

int K8sResourceFilterProxy::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
}

bool K8sResourceFilterProxy::hasChildren(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_order.empty();
}

QVariant K8sResourceFilterProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!sourceModel())
        return {};
    // Columns pass straight through, so a section needs no mapping, and the header stays when no
    // row passes the filter.
    if (orientation == Qt::Horizontal)
        return sourceModel()->headerData(section, orientation, role);
    return QAbstractProxyModel::headerData(section, orientation, role);
}

// --- what is asked for

void K8sResourceFilterProxy::setNamespace(const QString &selectedNamespace)
{
    if (m_wanted.selectedNamespace == selectedNamespace)
        return;
    m_wanted.selectedNamespace = selectedNamespace;
    reorder();
}

void K8sResourceFilterProxy::setSearch(const QString &search)
{
    if (m_wanted.search.text() == search)
        return;
    m_wanted.search = K8sSearchText(search);
    reorder();
}

void K8sResourceFilterProxy::setScope(std::optional<QSet<QString>> uids)
{
    if (m_wanted.scope == uids)
        return;
    m_wanted.scope = std::move(uids);
    reorder();
}

void K8sResourceFilterProxy::sort(int column, Qt::SortOrder order)
{
    // No check for an unchanged request is needed here, since reorder() makes it and then just
    // reports the order as settled. A negative column means source order.
    m_wanted.column = column;
    m_wanted.order = order;
    reorder();
}

void K8sResourceFilterProxy::reorder()
{
    if (!sourceModel())
        return;
    // Times this call for the trace. When a worker takes over, that covers the copying and the
    // hand-over; finish() opens a scope of its own.
    const PodsTableScope pods(*this);
    // Whatever is being computed answers an older request.
    const quint64 ticket = m_latest->fetch_add(1) + 1;
    // Tickets start at 1, so 0 matches no answer: one already queued for an older request is
    // dropped when it arrives.
    m_pending = 0;
    // Reached, for example, when a letter is typed and deleted again before the worker is done:
    // the old order was kept up to date meanwhile, so nothing has to be computed. m_shownStale
    // marks the case where it was not.
    if (m_wanted == m_shown && !m_shownStale) {
        emit orderSettled();
        return;
    }
    std::shared_ptr<const K8sOrderSnapshot> copy = snapshot(m_wanted.column);
    if (qsizetype(copy->rows.size()) <= m_inPlaceAtMost) {
        // No counter is passed, so this pass cannot be overtaken, and the result is used without a
        // check.
        std::optional<std::vector<int>> order = k8sOrderRows(*copy, m_wanted);
        m_shown = m_wanted;
        m_shownStale = false;
        show(std::move(*order));
        emit orderSettled();
        return;
    }
    // From here on the copy ages. Changes to the source are noted in m_changedSincePending, or
    // flagged in m_pendingSpoilt when patching will not do, and finish() settles them.
    m_pending = ticket;
    m_changedSincePending.clear();
    m_pendingSpoilt = false;
    // The work captures copies and no `this`; the continuation is bound to this object and runs in
    // its thread.
    QtConcurrent::run(backgroundPool(),
                      [copy = std::move(copy), request = m_wanted, latest = m_latest, ticket] {
                          return k8sOrderRows(*copy, request, latest.get(), ticket);
                      })
        .then(this, [this, ticket](std::optional<std::vector<int>> order) {
            // Queued even when the work was done before this was attached: the order never
            // changes under the request that asked for it.
            if (order)
                QMetaObject::invokeMethod(
                    this,
                    [this, ticket, order = std::move(*order)]() mutable {
                        // Compared at delivery, not when queued: a new request or a reset may have
                        // come in between and changed m_pending.
                        if (ticket == m_pending)
                            finish(ticket, std::move(order));
                    },
                    Qt::QueuedConnection);
        });
}

void K8sResourceFilterProxy::finish(quint64 ticket, std::vector<int> order)
{
    Q_UNUSED(ticket);
    // Cleared before anything is shown, so that changes arriving from now on are no longer noted
    // for this order.
    m_pending = 0;
    // Rows left or most rows changed while it was computed: it is taken again.
    if (m_pendingSpoilt) {
        reorder();
        return;
    }
    const PodsTableScope pods(*this);
    // m_wanted is still the request the worker answered, because changing it also changes
    // m_pending and this call would not have been made. It must become m_shown before placed()
    // runs, which filters and sorts by m_shown.
    m_shown = m_wanted;
    m_shownStale = false;
    std::vector<int> changed = std::exchange(m_changedSincePending, {});
    show(changed.empty() ? std::move(order) : placed(std::move(order), std::move(changed)));
    emit orderSettled();
}

// --- the copy a worker orders

std::shared_ptr<const K8sOrderSnapshot> K8sResourceFilterProxy::snapshot(int column)
{
    const K8sResourceTableModel *source = rows();
    auto copy = std::make_shared<K8sOrderSnapshot>();
    // Keys come to the worker in one of three ways: with the rows for an ordinary column, through
    // a reader for a live figure that has one, or as a list gathered below for a live figure
    // without.
    copy->rows = source->orderRows();
    // The rows hold their keys, but a live figure's are read by the one who orders, or taken here.
    if (column >= 0 && column != m_keyColumn && source->kind().columns.at(column).usage != K8sUsageFigure::none) {
        if (K8sResourceTableModel::LiveKey read = source->liveKey(column)) {
            dropKeys();
            copy->keyColumn = column;
            copy->readKey = std::move(read);
            return copy;
        }
        // The list stays cached for the next order by this column. It is indexed by source row, so
        // the handlers for changed, inserted and removed rows must keep it in step or drop it.
        const int count = source->rowCount();
        m_keyColumn = column;
        m_keys.clear();
        for (int row = 0; row < count; ++row)
            m_keys.append(source->sortKey(row, column));
    }
    copy->keyColumn = m_keyColumn;
    copy->keys = m_keys;
    return copy;
}

void K8sResourceFilterProxy::dropKeys()
{
    m_keyColumn = -1;
    m_keys.clear();
}

bool K8sResourceFilterProxy::passes(const K8sOrderRequest &request, int sourceRow) const
{
    const K8sRow &row = rows()->rowAt(sourceRow);
    // No scope lets the row go on to the other tests; an empty set is a scope too and lets none
    // through.
    if (request.scope && !request.scope->contains(row.uid))
        return false;
    return rowPasses(request.rule, row, request.selectedNamespace, request.search);
}

// --- placing rows into the order shown

std::vector<int> K8sResourceFilterProxy::placed(std::vector<int> order, std::vector<int> changed) const
{
    // Takes the changed rows out of the order and puts those that pass back where they now belong,
    // leaving the rest untouched. With ascending keys 10, 30, 20, 40 for rows 0 to 3 the order is
    // 0, 2, 1, 3; when row 0's key becomes 35, the order without it is 2, 1, 3, the search goes
    // past 20 and 30, and the result is 2, 1, 0, 3.
    const K8sResourceTableModel *source = rows();
    const int count = source->rowCount();
    // A row may have been noted more than once, and a duplicate left in would show the same row
    // twice. Without a sort column this ascending order is also what the merge below relies on.
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    // Indexed by the changed rows unchecked, so each must be a row the source has now.
    std::vector<char> isChanged(count, 0);
    for (const int row : changed)
        isChanged[row] = 1;
    std::erase_if(order, [&](int row) { return row >= count || isChanged[row]; });
    std::erase_if(changed, [&](int row) { return !passes(m_shown, row); });
    if (changed.empty())
        return order;
    const int column = m_shown.column;
    const auto key = [&](int row) { return column >= 0 ? source->sortKey(row, column) : QVariant(); };
    // The changed rows' keys are read once and kept; those of the other rows are read just where
    // the search looks.
    std::vector<QVariant> keys;
    keys.reserve(changed.size());
    if (column >= 0) {
        std::vector<std::pair<QVariant, int>> keyed;
        keyed.reserve(changed.size());
        for (const int row : changed)
            keyed.emplace_back(key(row), row);
        std::sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) {
            return k8sOrderBefore(a.first, a.second, b.first, b.second, m_shown.order);
        });
        for (std::size_t i = 0; i < keyed.size(); ++i) {
            changed[i] = keyed[i].second;
            keys.push_back(std::move(keyed[i].first));
        }
    }
    // The changed rows are in order among themselves: each goes where a binary search over
    // the rest places it, after the one before it.
    std::vector<int> result;
    // Since `from` only moves forward, the untouched rows are copied in runs and the merge takes
    // one pass over the order.
    result.reserve(order.size() + changed.size());
    auto from = order.begin();
    for (std::size_t i = 0; i < changed.size(); ++i) {
        const int row = changed[i];
        const auto at = column < 0 ? std::lower_bound(from, order.end(), row)
                                   : std::partition_point(from, order.end(), [&](int other) {
                                         return k8sOrderBefore(key(other), other, keys[i], row, m_shown.order);
                                     });
        result.insert(result.end(), from, at);
        result.push_back(row);
        from = at;
    }
    result.insert(result.end(), from, order.end());
    return result;
}

void K8sResourceFilterProxy::show(std::vector<int> order, const std::function<int(int)> &moved)
{
    // Rows that come or go are published as a layout change as well. The entries of the new order
    // must be below this count, as m_position is written through them unchecked.
    const int count = sourceModel() ? sourceModel()->rowCount() : 0;
    emit layoutAboutToBeChanged();
    // Read after the signal, because views may create persistent indexes in answer to it.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> sources;
    sources.reserve(before.size());
    for (const QModelIndex &index : before) {
        // m_order still holds the old numbering here, so each index is traced to its source row
        // before the order is replaced. `moved` then gives that row's number after an insertion or
        // removal, or -1 when it is gone, which ends as an invalid index.
        const int source = index.row() < int(m_order.size()) ? m_order[index.row()] : -1;
        sources.push_back(source >= 0 && moved ? moved(source) : source);
    }
    m_order = std::move(order);
    // The inverse of m_order: with five source rows and the order 4, 0, 2, it becomes 1, -1, 2,
    // -1, 0.
    m_position.assign(count, -1);
    for (int row = 0; row < int(m_order.size()); ++row)
        m_position[m_order[row]] = row;
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int source = sources[i];
        const int row = source >= 0 && source < count ? m_position[source] : -1;
        after.append(row < 0 ? QModelIndex() : createIndex(row, before.at(i).column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
    if (m_perf && rows() && rows()->kind().resource == K8sResource::pods) {
        ++m_perf->podsTableEvals;
        m_perf->lastRowCount = qint64(m_order.size());
    }
}

// --- the source's changes

void K8sResourceFilterProxy::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                               const QList<int> &roles)
{
    const K8sResourceTableModel *source = rows();
    const int first = topLeft.row();
    const int last = bottomRight.row();
    const int count = source->rowCount();
    // A column of -1, meaning no sort, is never within the change.
    const auto within = [&](int column) { return column >= topLeft.column() && column <= bottomRight.column(); };
    bool rowsChanged = false; // more than the live figures: what the filter reads may differ
    for (int column = topLeft.column(); column <= bottomRight.column(); ++column)
        rowsChanged = rowsChanged || source->kind().columns.at(column).usage == K8sUsageFigure::none;
    // 100 changed rows of 300 count as most, since 400 is above 300; of 500 they do not, and are
    // placed one by one. Up to 64 rows are placed singly whatever the table's size.
    const qsizetype span = last - first + 1;
    // A change of most rows (a refresh of every figure) is ordered again as a whole.
    const bool most = span > 64 && span * 4 > count;
    if (m_keyColumn >= 0 && within(m_keyColumn)) {
        // A live figure's keys are taken again when next sorted by, not at each refresh.
        if (most || (m_keyColumn != m_wanted.column && m_keyColumn != m_shown.column))
            dropKeys();
        else
            for (int row = first; row <= last; ++row)
                m_keys.set(row, source->sortKey(row, m_keyColumn));
    }
    // The worker's copy has the old values, so these rows are placed again when its order arrives.
    if (m_pending && (rowsChanged || within(m_wanted.column))) {
        if (most)
            m_pendingSpoilt = true;
        else
            for (int row = first; row <= last; ++row)
                m_changedSincePending.push_back(row);
    }
    if (rowsChanged || within(m_shown.column)) {
        if (most) {
            // The flag gets reorder() past its test for an unchanged request. With a worker out no
            // second pass starts here, as finish() will replace this order anyway.
            m_shownStale = true;
            if (!m_pending)
                reorder();
        } else if (m_inBatch) {
            for (int row = first; row <= last; ++row)
                m_batchRows.push_back(row);
            return; // placed, and their cells signalled, when the batch ends
        } else {
            // Only rows out of their place move: a change that leaves a row where it was (the
            // usual one) costs no layout change.
            bool inPlace = true;
            for (int row = first; row <= last && inPlace; ++row)
                inPlace = sitsInPlace(row);
            if (!inPlace) {
                std::vector<int> changed(span);
                std::iota(changed.begin(), changed.end(), first);
                show(placed(m_order, std::move(changed)));
            }
        }
    }
    // The cells, at their rows now.
    if (m_order.empty())
        return;
    int low = int(m_order.size());
    int high = -1;
    // A change of the whole source covers the whole proxy, so the positions need no scan.
    if (first == 0 && last + 1 >= count) {
        low = 0;
        high = int(m_order.size()) - 1;
    } else {
        // Neighbours in the source may be far apart here: two rows shown at 5 and 9 are signalled
        // as 5 to 9. If none is shown, high stays -1 and no signal goes out.
        for (int row = first; row <= last; ++row)
            if (const int at = m_position[row]; at >= 0) {
                low = std::min(low, at);
                high = std::max(high, at);
            }
    }
    if (high >= 0)
        emit dataChanged(createIndex(low, topLeft.column()), createIndex(high, bottomRight.column()), roles);
}

void K8sResourceFilterProxy::sourceRowsInserted(int first, int last)
{
    const int added = last - first + 1;
    const int count = rows()->rowCount();
    const bool atEnd = last + 1 == count;
    // Appended rows extend the cached keys; an insertion further up would shift their numbering,
    // so the cache is dropped.
    if (m_keyColumn >= 0 && atEnd && m_keys.size() == first)
        for (int row = first; row <= last; ++row)
            m_keys.append(rows()->sortKey(row, m_keyColumn));
    else
        dropKeys();
    if (m_pending) {
        // Appending leaves the existing row numbers valid, so a pending order can still be used
        // and the new rows placed into it. An insertion in the middle renumbers rows the worker
        // has already copied.
        if (atEnd)
            for (int row = first; row <= last; ++row)
                m_changedSincePending.push_back(row);
        else
            m_pendingSpoilt = true;
    }
    if (atEnd) {
        bool anyPasses = false;
        for (int row = first; row <= last && !anyPasses; ++row)
            anyPasses = passes(m_shown, row);
        if (!anyPasses) {
            // The new rows are hidden, so the view hears nothing, but m_position must still cover
            // them for later lookups.
            m_position.resize(count, -1);
            return;
        }
    }
    std::vector<int> order = m_order;
    if (!atEnd)
        for (int &row : order)
            if (row >= first)
                row += added;
    std::vector<int> fresh(added);
    std::iota(fresh.begin(), fresh.end(), first);
    // With two rows inserted at 2, former row 3 is now row 5. show() needs this for its persistent
    // indexes, as m_order itself is still in the old numbers.
    const auto moved = [first, added](int row) { return row >= first ? row + added : row; };
    show(placed(std::move(order), std::move(fresh)), moved);
}

void K8sResourceFilterProxy::sourceRowsRemoved(int first, int last)
{
    const int gone = last - first + 1;
    if (last + 1 == m_keys.size())
        m_keys.truncate(first);
    else
        dropKeys();
    // Even a removal at the end spoils it: the worker's order may name rows that no longer exist.
    if (m_pending)
        m_pendingSpoilt = true;
    std::vector<int> order;
    order.reserve(m_order.size());
    for (const int row : m_order)
        if (row < first)
            order.push_back(row);
        else if (row > last)
            order.push_back(row - gone);
    // With rows 3 and 4 removed, row 6 becomes 4 and row 4 becomes -1. The remaining rows keep
    // their relative order, so nothing is sorted again.
    const auto moved = [first, last, gone](int row) { return row < first ? row : row > last ? row - gone : -1; };
    show(std::move(order), moved);
}

void K8sResourceFilterProxy::sourceReset()
{
    // The old rows are gone. Until the worker's order is in, the rows that pass show in the
    // order their uids had, the new ones after them.
    K8sSharedColumn<K8sOrderRow> oldRows = std::exchange(m_formerRows, {});
    // Saved before the map is rebuilt, since inFormerOrder() reads the old positions. A reset must
    // already be open when this method is called.
    const std::vector<int> oldPosition = std::exchange(m_position, {});
    const int oldShown = int(m_order.size());
    dropKeys();
    m_latest->fetch_add(1);
    m_pending = 0;
    // Rows noted in a batch carry numbers of the old table and mean nothing in the new one.
    m_inBatch = false;
    m_batchRows.clear();
    const int count = rows()->rowCount();
    m_shown = m_wanted;
    m_shownStale = false;
    const bool onWorker = count > m_inPlaceAtMost;
    if (onWorker && m_shown.column >= 0 && oldShown > 0) {
        m_order = inFormerOrder(oldRows, oldPosition, oldShown);
        m_shownStale = true;
    } else if (onWorker || m_shown.column < 0) {
        // m_shown has to describe what is on display: the first rows of a large table appear in
        // source order, so its column is -1 until the worker's order arrives.
        m_shown.column = onWorker ? -1 : m_shown.column;
        // A large table shows the rows that pass among its first ones at once, the rest when
        // the worker's pass is in.
        const int looked = onWorker ? std::min(count, int(std::max<qsizetype>(m_inPlaceAtMost, firstRowsAtMost))) : count;
        m_order.clear();
        m_order.reserve(looked);
        for (int row = 0; row < looked; ++row)
            if (passes(m_shown, row))
                m_order.push_back(row);
        // Needed when no sort column is wanted: m_shown then equals m_wanted, and without the flag
        // the rows not yet looked at would stay missing.
        m_shownStale = looked < count;
    } else {
        m_order = *k8sOrderRows(*snapshot(m_shown.column), m_shown);
    }
    // Must be complete before endResetModel(), as views query the proxy from that signal.
    m_position.assign(count, -1);
    for (int row = 0; row < int(m_order.size()); ++row)
        m_position[m_order[row]] = row;
    endResetModel();
    // The rows before the reset may be the last to hold what ordering read of them.
    if (oldRows.size() > m_inPlaceAtMost)
        bulkPool()->start([spent = std::move(oldRows)] {});
    // Comes after the reset is closed, because it may publish a layout change. For a small table
    // already in order it just reports that the order is settled.
    reorder();
}

std::vector<int> K8sResourceFilterProxy::inFormerOrder(const K8sSharedColumn<K8sOrderRow> &oldRows,
                                                       const std::vector<int> &oldPosition, int oldShown) const
{
    // Say A, B, C were shown as B, A, C and the new list is A, C, D. A kept its slot and takes
    // position 1; C is found by uid and takes position 2; D is new and goes last. B's position
    // stays -1 and is skipped, which gives A, C, D.
    const int count = rows()->rowCount();
    const int oldCount = int(std::min<qsizetype>(oldRows.size(), qsizetype(oldPosition.size())));
    // A relist mostly brings the same objects in the same order: a row whose uid held its
    // slot before takes that row's place; the others are looked up among the slots that differ.
    std::vector<int> byPosition(oldShown, -1);
    std::vector<int> moved;
    std::vector<char> slotKept(oldCount, 0);
    for (int row = 0; row < count; ++row) {
        if (!passes(m_shown, row))
            continue;
        if (row < oldCount && oldRows[row].uid == rows()->rowAt(row).uid) {
            slotKept[row] = 1;
            // A row that kept its slot but was hidden before has no position to take; it goes
            // through `moved` and ends among the rows at the end.
            if (const int at = oldPosition[row]; at >= 0) {
                byPosition[at] = row;
                continue;
            }
        }
        moved.push_back(row);
    }
    std::vector<int> after;
    if (!moved.empty()) {
        QHash<QString, int> formerPosition;
        for (int old = 0; old < oldCount; ++old)
            if (!slotKept[old] && oldPosition[old] >= 0)
                formerPosition.insert(oldRows[old].uid, oldPosition[old]);
        for (const int row : moved) {
            const int at = formerPosition.value(rows()->rowAt(row).uid, -1);
            if (at >= 0)
                byPosition[at] = row;
            else
                after.push_back(row);
        }
    }
    std::vector<int> order;
    order.reserve(byPosition.size() + after.size());
    for (const int row : byPosition)
        if (row >= 0)
            order.push_back(row);
    order.insert(order.end(), after.begin(), after.end());
    return order;
}

bool K8sResourceFilterProxy::sitsInPlace(int row) const
{
    const K8sResourceTableModel *source = rows();
    const int column = m_shown.column;
    const auto key = [&](int r) { return column >= 0 ? source->sortKey(r, column) : QVariant(); };
    const auto before = [&](int a, int b) {
        return column < 0 ? a < b : k8sOrderBefore(key(a), a, key(b), b, m_shown.order);
    };
    // A row hidden before and still hidden is in place. A shown one must still pass and fit
    // between its two neighbours: among ascending 10, 20, 30 the middle may become 25, but 35
    // fails against the right one. When several rows changed, each has to be tested.
    const int at = m_position[row];
    if ((at >= 0) != passes(m_shown, row))
        return false;
    return at < 0
        || ((at == 0 || before(m_order[at - 1], row)) && (at + 1 == int(m_order.size()) || before(row, m_order[at + 1])));
}

void K8sResourceFilterProxy::finishBatch()
{
    m_inBatch = false;
    if (m_batchRows.empty())
        return;
    std::vector<int> changed = std::exchange(m_batchRows, {});
    // The rows that did not change are still in order among themselves: the order holds when
    // every changed row still passes as it did and sits between its neighbours.
    bool inPlace = true;
    for (std::size_t i = 0; i < changed.size() && inPlace; ++i)
        inPlace = sitsInPlace(changed[i]);
    if (!inPlace)
        show(placed(m_order, changed));
    // One signal per run of neighbouring rows shown: a span from the first changed row to the
    // last would take in every row between them, which a view repaints.
    std::vector<int> shown;
    shown.reserve(changed.size());
    // Positions are read after show(), so the signals name the rows where they stand now; hidden
    // rows are left out.
    for (const int row : changed)
        if (const int at = m_position[row]; at >= 0)
            shown.push_back(at);
    std::sort(shown.begin(), shown.end());
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    const int lastColumn = columnCount() - 1;
    // Shown rows 2, 3, 4 and 9 give two signals, 2 to 4 and 9 alone.
    for (std::size_t first = 0; first < shown.size();) {
        std::size_t last = first;
        while (last + 1 < shown.size() && shown[last + 1] == shown[last] + 1)
            ++last;
        emit dataChanged(createIndex(shown[first], 0), createIndex(shown[last], lastColumn));
        first = last + 1;
    }
}

// --- the trace

K8sResourceFilterProxy::PodsTableScope::PodsTableScope(const K8sResourceFilterProxy &proxy)
    : m_proxy(SidebarPerfTrace::shared().isActive() && proxy.rows() && proxy.rows()->kind().resource == K8sResource::pods
                  ? &proxy
                  : nullptr)
    , m_startMs(m_proxy ? SidebarPerfTrace::nowMs() : 0)
{
}

K8sResourceFilterProxy::PodsTableScope::~PodsTableScope()
{
    SidebarPerfTrace &trace = SidebarPerfTrace::shared();
    // The trace must be active at both ends: without it at the start there is no start time, and
    // m_proxy is null. The row count is read here, at the end of the scope, and so reflects an
    // order shown within it.
    if (!m_proxy || !trace.isActive())
        return;
    trace.counters().podsTableView.add(SidebarPerfTrace::nowMs() - m_startMs);
    trace.counters().lastVisibleRows = m_proxy->rowCount();
}

} // namespace obre
