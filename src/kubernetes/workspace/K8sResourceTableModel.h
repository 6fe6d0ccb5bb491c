#pragma once

#include "kubernetes/store/K8sKindTable.h"
#include "kubernetes/models/NamespaceChoice.h"
#include "kubernetes/workspace/WorkspaceRules.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QSortFilterProxyModel>

#include <functional>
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
        // Marks after a cell's own text (a column's `marks`), and what they mean, one a line.
        QList<K8sCellRun> runs{};
        QString tooltip{};
    };
    using LiveFigures = std::function<std::optional<LiveFigure>(const K8sRow &, K8sUsageFigure)>;

    // `perf`, when given, counts the rows changed, inserted and removed.
    explicit K8sResourceTableModel(const K8sKindTable &kind, K8sPerfMonitor *perf = nullptr, QObject *parent = nullptr);

    // Where the usage columns read their figures; the rows themselves never hold them.
    void setLiveFigures(LiveFigures figures);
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

    const K8sKindTable &kind() const { return *m_kind; }
    const K8sRow &rowAt(int row) const { return m_rows.at(row); }
    int rowOf(const QString &uid) const { return m_index.value(uid, -1); }

    // The first fill (and the refill after a relist): the one place that resets. Answers the
    // rows it replaced, for the caller to free where it costs the UI nothing.
    QList<K8sRow> setRows(QList<K8sRow> rows);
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

private:
    QVariant accessibleText(const K8sRow &row, int column) const;
    QString toolTip(const K8sRow &row, int column) const;

    const K8sKindTable *m_kind;
    LiveFigures m_liveFigures;
    K8sPerfMonitor *m_perf;
    QList<K8sRow> m_rows;
    QHash<QString, int> m_index;
};

// The namespace selection, the filter text and the sort over a kind's rows, by the kind's
// filter rule.
class K8sResourceFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    // `perf`, when given, counts and times the filter and sort passes.
    explicit K8sResourceFilterProxy(K8sPerfMonitor *perf = nullptr, QObject *parent = nullptr);

    void setNamespace(const QString &selectedNamespace);
    void setSearch(const QString &search);
    const QString &search() const { return m_search.text(); }
    // Only the rows of these uids pass (the pods a "View Pods" entry chose); none: every row.
    void setScope(std::optional<QSet<QString>> uids);
    const std::optional<QSet<QString>> &scope() const { return m_scope; }

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    void setSourceModel(QAbstractItemModel *source) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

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

    void refilter();
    const K8sResourceTableModel *rows() const;
    // Orders every row by a column once, so the many comparisons of a sort compare integers.
    void rankRows(int column);
    // Two ranks: an empty key (-1) goes last in either direction.
    bool rankLess(int a, int b) const;

    K8sPerfMonitor *m_perf;
    QString m_namespace = kube::everyNamespace;
    K8sSearchText m_search;
    std::optional<QSet<QString>> m_scope;
    // Source row → rank of its key under m_rankColumn: equal keys share a rank, an empty key
    // has -1.
    std::vector<int> m_rank;
    int m_rankColumn = -1;
    bool m_ranksStale = true; // the rows changed since the ranks were taken
    // The rows were refilled: the first comparison of the sort that follows ranks them.
    mutable bool m_rankBeforeSorting = false;
};

// Orders two sort keys: numbers as numbers, texts (composed when the row was built) by code
// point, empty keys last.
bool k8sSortKeyLess(const QVariant &left, const QVariant &right);
// A key that sorts after every other in either direction: none, or the empty text.
bool k8sSortKeyIsEmpty(const QVariant &key);

} // namespace obre
