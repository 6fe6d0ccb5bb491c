#pragma once

#include "kubernetes/store/K8sKindTable.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSortFilterProxyModel>

#include <vector>

namespace obre {

// The rows of one kind of one cluster, by uid, in arrival order. Updates arrive as row
// changes: new rows are appended in one insertion, changed rows signal their cells, removed
// rows leave their slot to the last row, so no update resets the model.
class K8sResourceTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { SortKeyRole = Qt::UserRole + 1, UidRole, StatusColorRole };

    explicit K8sResourceTableModel(const K8sKindTable &kind, QObject *parent = nullptr);

    const K8sKindTable &kind() const { return *m_kind; }
    const K8sRow &rowAt(int row) const { return m_rows.at(row); }
    int rowOf(const QString &uid) const { return m_index.value(uid, -1); }

    // The first fill (and the refill after a relist): the one place that resets.
    void setRows(QList<K8sRow> rows);
    // New uids are appended, known ones replaced.
    void upsertRows(const QList<K8sRow> &rows);
    void removeUids(const QStringList &uids);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const K8sKindTable *m_kind;
    QList<K8sRow> m_rows;
    QHash<QString, int> m_index;
};

// The namespace selection, the filter text and the sort over a kind's rows, by the kind's
// filter rule.
class K8sResourceFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit K8sResourceFilterProxy(QObject *parent = nullptr);

    void setNamespace(const QString &selectedNamespace);
    void setSearch(const QString &search);
    const QString &search() const { return m_search; }

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    void refilter();
    const K8sResourceTableModel *rows() const;
    bool keyLess(int column, int left, int right) const;
    // Orders every row by a column once, so the many comparisons of a sort compare integers.
    void rankRows(int column);

    QString m_namespace = QStringLiteral("all");
    QString m_search;
    std::vector<int> m_rank; // source row → position under m_rankColumn
    int m_rankColumn = -1;
    bool m_ranksStale = true; // the rows changed since the ranks were taken
};

// Orders two sort keys: numbers as numbers, texts (folded when the row was built) by code
// unit, empty keys last.
bool k8sSortKeyLess(const QVariant &left, const QVariant &right);

} // namespace obre
