#pragma once

#include "kubernetes/models/NamespaceChoice.h"
#include "kubernetes/store/K8sKindTable.h"
#include "kubernetes/workspace/WorkspaceRules.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace obre {

// What decides which of a table's rows show and in what order: the kind's filter rule under
// the namespace selection and the filter text, the uids chosen, and the sort.
struct K8sOrderRequest {
    K8sFilterRule rule = K8sFilterRule::searchOnly;
    QString selectedNamespace = kube::everyNamespace;
    K8sSearchText search;
    std::optional<QSet<QString>> scope; // only these uids pass; none: every row
    int column = -1;                    // none: the rows' own order
    Qt::SortOrder order = Qt::AscendingOrder;

    bool operator==(const K8sOrderRequest &other) const;
};

// The fields of a row the filter reads, and the row's own sort keys by column.
struct K8sOrderRow {
    QString uid;
    QString namespaceName;
    QString name;
    QString searchAlias;
    QList<QVariant> sortKeys;
};

// Values by row, held in shared blocks: a copy shares every block, and a change to a block a
// copy shares copies that block alone. A copy handed to another thread is only read there.
template <typename T>
class K8sSharedColumn {
public:
    static constexpr qsizetype blockRows = 1024;

    qsizetype size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const T &operator[](qsizetype row) const { return (*m_blocks[row / blockRows])[row % blockRows]; }

    void set(qsizetype row, T value) { mutableBlock(row / blockRows)[row % blockRows] = std::move(value); }
    void append(T value)
    {
        if (m_size % blockRows == 0) {
            m_blocks.push_back(std::make_shared<std::vector<T>>());
            m_blocks.back()->reserve(blockRows);
        }
        mutableBlock(m_size / blockRows).push_back(std::move(value));
        ++m_size;
    }
    // Keeps the first `rows` rows.
    void truncate(qsizetype rows)
    {
        if (rows >= m_size)
            return;
        m_blocks.resize((rows + blockRows - 1) / blockRows);
        if (rows % blockRows != 0)
            mutableBlock(rows / blockRows).resize(rows % blockRows);
        m_size = rows;
    }
    void clear()
    {
        m_blocks.clear();
        m_size = 0;
    }

private:
    std::vector<T> &mutableBlock(qsizetype block)
    {
        std::shared_ptr<std::vector<T>> &held = m_blocks[block];
        if (held.use_count() > 1)
            held = std::make_shared<std::vector<T>>(*held);
        else
            // A copy that read this block on another thread let go of it: its reads come first.
            std::atomic_thread_fence(std::memory_order_acquire);
        return *held;
    }

    std::vector<std::shared_ptr<std::vector<T>>> m_blocks;
    qsizetype m_size = 0;
};

// What ordering reads of every row, which a worker orders while the table goes on changing:
// the filter fields and own keys of each row, and the keys of one column whose keys the rows
// do not hold (a live figure's).
struct K8sOrderSnapshot {
    K8sSharedColumn<K8sOrderRow> rows;
    int keyColumn = -1;
    K8sSharedColumn<QVariant> keys; // empty while keyColumn < 0
    // When given, the keys of keyColumn are read by it where the rows are ordered, from the
    // figures as they were when the copy was taken.
    std::function<double(const K8sOrderRow &)> readKey;

    const QVariant &key(int row, int column) const;
};

K8sOrderRow k8sOrderRow(const K8sRow &row);
// What ordering reads of these rows, by row: made where the rows are made.
K8sSharedColumn<K8sOrderRow> k8sOrderColumn(const QList<K8sRow> &rows);

bool k8sOrderPasses(const K8sOrderRequest &request, const K8sOrderRow &row);

// Whether row `a` (key `ka`) goes before row `b` (key `kb`): empty keys last in either
// direction, equal keys in row order in either direction.
bool k8sOrderBefore(const QVariant &ka, int a, const QVariant &kb, int b, Qt::SortOrder order);

// The rows that pass, in order. Gives up (none) once `latest` no longer holds `ticket`: a
// newer request made the work stale.
std::optional<std::vector<int>> k8sOrderRows(const K8sOrderSnapshot &snapshot, const K8sOrderRequest &request,
                                             const std::atomic<quint64> *latest = nullptr, quint64 ticket = 0);

// `rows` (none with an empty key) in the order k8sOrderBefore gives, by the keys `keyOf` reads.
void k8sSortRows(std::vector<int> &rows, const std::function<const QVariant &(int)> &keyOf, Qt::SortOrder order);

} // namespace obre
