#pragma once

#include "kubernetes/store/K8sKindTable.h"
#include "kubernetes/models/NamespaceChoice.h"
#include "kubernetes/workspace/K8sRowOrder.h"
#include "kubernetes/workspace/K8sTableRows.h"
#include "kubernetes/workspace/WorkspaceRules.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QAbstractProxyModel>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace obre {

class K8sPerfMonitor;

// The rows of one kind of one cluster, by uid, in arrival order. Updates arrive as row
// changes: new rows are appended in one insertion, changed rows signal their cells, removed
// rows leave their slot to the last row, so no update resets the model.
class K8sResourceTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        SortKeyRole = Qt::UserRole + 1,
        UidRole,
        StatusColorRole,
        UsageFractionRole, // a usage bar's fraction of capacity, or nothing
    };

    // A live figure of a row's object (a usage column): its text and its key.
    struct LiveFigure {
        QString text;
        double key = 0;
        // The key is a fraction of capacity that the cell draws as a bar.
        bool isFraction = false;
        // How the text is drawn; the cell's own style when not given.
        std::optional<K8sCellStyle> style;
        // Marks after a cell's own text (a column's `marks`), and what each one means, shown
        // while the pointer rests on it.
        QList<K8sCellRun> runs{};
        QStringList runTooltips{};
    };
    using LiveFigures = std::function<std::optional<LiveFigure>(const K8sRow &, K8sUsageFigure)>;
    // A usage figure's sort key of a row, read from the figures as they were when it was made,
    // on any thread; none: the figure's keys are read through LiveFigures.
    using LiveKey = std::function<double(const K8sOrderRow &)>;
    using LiveKeys = std::function<LiveKey(K8sUsageFigure)>;

    // `perf`, when given, counts the rows changed, inserted and removed.
    explicit K8sResourceTableModel(const K8sKindTable &kind, QObject *parent = nullptr);

    // Where the usage columns read their figures; the rows themselves never hold them.
    void setLiveFigures(LiveFigures figures);
    // Where a sort by a usage column reads its keys off the UI thread.
    void setLiveKeys(LiveKeys keys) { m_liveKeys = std::move(keys); }
    LiveKey liveKey(int column) const;
    // The figures of these objects changed (the row's name, or namespace "/" name); an empty
    // list: all of them. A list naming at least half the rows signals every row.
    void liveFiguresChanged(const QStringList &objects);
    // The key a row sorts by in a column, the live figure's for a usage column.
    QVariant sortKey(int row, int column) const;
    // The live figure of a row's cell; none for a column without one.
    std::optional<LiveFigure> liveFigure(const K8sRow &row, int column) const;
    // The marks the table lays after a row's cell; none for a column without them or a row
    // that has none.
    std::optional<LiveFigure> liveMarks(const K8sRow &row, int column) const;

    // The text a cell shows now: an age is counted against the clock at each read, so that it
    // stays true while the row's object does not change.
    QString cellText(const K8sRow &row, int column) const { return k8sCellText(row, column, m_clock()); }
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    QDateTime now() const { return m_clock(); }
    // The age column of the kind, -1 for a kind without one.
    int ageColumn() const;

    const K8sKindTable &kind() const { return *m_kind; }
    const K8sRow &rowAt(int row) const { return m_rows.at(row); }
    int rowOf(const QString &uid) const { return m_index.value(uid, -1); }
    // What ordering reads of every row, kept as the rows change.
    const K8sSharedColumn<K8sOrderRow> &orderRows() const { return m_orderRows; }

    // The first fill (and the refill after a relist): the one place that resets. Answers the
    // rows it replaced, for the caller to free where it costs the UI nothing. `orderRows` and
    // `rowsByUid`, when made with the rows (k8sOrderColumn, k8sRowsByUid), spare making them here.
    QList<K8sRow> setRows(QList<K8sRow> rows, K8sSharedColumn<K8sOrderRow> orderRows = {},
                          QHash<QString, int> rowsByUid = {});
    // New uids are appended, known ones replaced.
    void upsertRows(QList<K8sRow> rows);
    // Room for `rows` rows, made at once (growing by doubling copies a large table's rows).
    void reserve(qsizetype rows);
    void removeUids(const QStringList &uids);

    // Without the base's checks through the virtual counts: a sort asks for two indexes per
    // comparison.
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // Around the cell changes of one batch of changed rows, so that a sorted view places the
    // rows that moved in one pass.
    void changeBatchStarted();
    void changeBatchFinished();

private:
    QVariant accessibleText(const K8sRow &row, int column) const;
    QString toolTip(const K8sRow &row, int column) const;

    const K8sKindTable *m_kind;
    LiveFigures m_liveFigures;
    LiveKeys m_liveKeys;
    std::function<QDateTime()> m_clock = &QDateTime::currentDateTimeUtc;
    K8sTableRows m_rows;
    K8sSharedColumn<K8sOrderRow> m_orderRows;
    QHash<QString, int> m_index;
};

// Each row's slot by its uid.
QHash<QString, int> k8sRowsByUid(const QList<K8sRow> &rows);

// The namespace selection, the filter text and the sort over a kind's rows, by the kind's
// filter rule. A large table's order is computed on a worker from a copy of the rows' filter
// fields and sort keys; the view goes on showing the order it has until the new one is in,
// which then replaces it in one layout change that keeps the selection. A newer request makes
// the one being computed stale. Rows that change, arrive or leave are placed into the shown
// order where they belong, without ordering every row again.
class K8sResourceFilterProxy : public QAbstractProxyModel {
    Q_OBJECT
public:
    // Tables up to this many rows are ordered on the spot: a worker's round trip costs more.
    static constexpr qsizetype orderInPlaceAtMost = 2000;
    // A large table's first fill shows at once the rows that pass among this many first rows.
    static constexpr qsizetype firstRowsAtMost = 4096;

    // `perf`, when given, counts and times the filter and sort passes.
    explicit K8sResourceFilterProxy(K8sPerfMonitor *perf = nullptr, QObject *parent = nullptr);
    ~K8sResourceFilterProxy() override;

    void setNamespace(const QString &selectedNamespace);
    void setSearch(const QString &search);
    const QString &search() const { return m_wanted.search.text(); }
    // Only the rows of these uids pass (the pods a "View Pods" entry chose); none: every row.
    void setScope(std::optional<QSet<QString>> uids);
    const std::optional<QSet<QString>> &scope() const { return m_wanted.scope; }
    // Tables of more rows than this are ordered on a worker.
    void setOrderInPlaceAtMost(qsizetype rows) { m_inPlaceAtMost = rows; }

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_wanted.column; }
    Qt::SortOrder sortOrder() const { return m_wanted.order; }
    // A newer order is being computed; the rows shown are in the previous one.
    bool isOrdering() const { return m_pending != 0; }

    void setSourceModel(QAbstractItemModel *source) override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // The rows shown are in the order last asked for.
    void orderSettled();

private:
    // Times a filter or sort pass of the pods table into the sidebar trace, with the rows it
    // shows after it.
    class PodsTableScope {
    public:
        explicit PodsTableScope(const K8sResourceFilterProxy &proxy);
        ~PodsTableScope();
        PodsTableScope(const PodsTableScope &) = delete;
        PodsTableScope &operator=(const PodsTableScope &) = delete;

    private:
        const K8sResourceFilterProxy *m_proxy;
        double m_startMs;
    };

    const K8sResourceTableModel *rows() const;
    // Orders the rows by m_wanted: on the spot for a small table, else on a worker.
    void reorder();
    void finish(quint64 ticket, std::vector<int> order);
    // The copy a worker orders, with the keys of `column`: the columns' blocks, shared.
    // A live figure's keys are read by the worker where the model can read them off the thread.
    std::shared_ptr<const K8sOrderSnapshot> snapshot(int column);
    void dropKeys();
    // The relisted rows that pass, in the order the rows of the same uids were shown in before
    // the reset, the rest after them in row order. `oldUids` and `oldPosition` are by old row.
    std::vector<int> inFormerOrder(const K8sSharedColumn<K8sOrderRow> &oldUids,
                                   const std::vector<int> &oldPosition, int oldShown) const;
    // The rows changed in a batch that sit out of their place: placed in one pass.
    void finishBatch();
    // Whether a changed row still passes as it did and sits between its neighbours in the order shown.
    bool sitsInPlace(int row) const;
    bool passes(const K8sOrderRequest &request, int sourceRow) const;
    // `order` with `changed` taken out and put back where m_shown places them now.
    std::vector<int> placed(std::vector<int> order, std::vector<int> changed) const;
    // Shows `order`; `moved` tells where a source row of before went (-1: gone), when rows left.
    void show(std::vector<int> order, const std::function<int(int)> &moved = {});
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    void sourceRowsInserted(int first, int last);
    void sourceRowsRemoved(int first, int last);
    void sourceReset();

    K8sPerfMonitor *m_perf;
    K8sOrderRequest m_wanted; // the last asked for
    K8sOrderRequest m_shown;  // what the rows shown are ordered by
    std::vector<int> m_order;    // proxy row → source row
    std::vector<int> m_position; // source row → proxy row, -1 for a row that does not pass
    qsizetype m_inPlaceAtMost = orderInPlaceAtMost;
    // The keys of a live figure's column by source row, kept as the rows change while sorted
    // by it; -1: none.
    int m_keyColumn = -1;
    K8sSharedColumn<QVariant> m_keys;
    // The rows before a reset, until the reset is done.
    K8sSharedColumn<K8sOrderRow> m_formerRows;
    // Rows changed within a batch, placed when it ends.
    bool m_inBatch = false;
    std::vector<int> m_batchRows;
    std::shared_ptr<std::atomic<quint64>> m_latest;
    quint64 m_pending = 0; // the ticket of the order being computed, 0: none
    // Source rows changed or added since the pending order's copy was taken, which it has to
    // place again; the copy's rows moved (rows left), so that the order must be taken again.
    std::vector<int> m_changedSincePending;
    bool m_pendingSpoilt = false;
    // Most rows' keys changed since the order shown was taken: it is taken again.
    bool m_shownStale = false;
};

// Orders two sort keys: numbers as numbers, texts (composed when the row was built) by code
// point, empty keys before all others.
bool k8sSortKeyLess(const QVariant &left, const QVariant &right);
// A missing value, less than every other key: none, or the empty text.
bool k8sSortKeyIsEmpty(const QVariant &key);

} // namespace obre
