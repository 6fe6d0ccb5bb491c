#pragma once

#include "kubernetes/models/NamespaceChoice.h"
#include "kubernetes/store/K8sKindTable.h"
#include "kubernetes/store/K8sSharedColumn.h"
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

// Two texts by Unicode scalar value (not UTF-16 code unit): <0, 0 or >0.
int k8sCodePointCompare(const QString &a, const QString &b);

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

// Whether row `a` (key `ka`) goes before row `b` (key `kb`): descending is the same comparison
// with the keys swapped, so empty keys (the least) come first ascending and last descending;
// equal keys in row order in either direction.
bool k8sOrderBefore(const QVariant &ka, int a, const QVariant &kb, int b, Qt::SortOrder order);

// The rows that pass, in order. Gives up (none) once `latest` no longer holds `ticket`: a
// newer request made the work stale.
std::optional<std::vector<int>> k8sOrderRows(const K8sOrderSnapshot &snapshot, const K8sOrderRequest &request,
                                             const std::atomic<quint64> *latest = nullptr, quint64 ticket = 0);

// `rows` (none with an empty key) in the order k8sOrderBefore gives, by the keys `keyOf` reads.
void k8sSortRows(std::vector<int> &rows, const std::function<const QVariant &(int)> &keyOf, Qt::SortOrder order);

} // namespace obre
