#pragma once

#include "kubernetes/models/NamespaceChoice.h"
#include "kubernetes/store/K8sKindTable.h"
#include "kubernetes/workspace/WorkspaceRules.h"

#include <QSet>
#include <QString>
#include <QVariant>

#include <atomic>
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

// The fields of a row the filter reads.
struct K8sOrderRow {
    QString uid;
    QString namespaceName;
    QString name;
    QString searchAlias;
};

// A copy of what ordering reads of every row, which a worker orders while the table goes on
// changing: the filter fields and the keys of one column, by row.
struct K8sOrderSnapshot {
    std::vector<K8sOrderRow> rows;
    int keyColumn = -1;
    std::vector<QVariant> keys; // empty while keyColumn < 0
};

bool k8sOrderPasses(const K8sOrderRequest &request, const K8sOrderRow &row);

// Whether row `a` (key `ka`) goes before row `b` (key `kb`): empty keys last in either
// direction, equal keys in row order in either direction.
bool k8sOrderBefore(const QVariant &ka, int a, const QVariant &kb, int b, Qt::SortOrder order);

// The rows that pass, in order. Gives up (none) once `latest` no longer holds `ticket`: a
// newer request made the work stale.
std::optional<std::vector<int>> k8sOrderRows(const K8sOrderSnapshot &snapshot, const K8sOrderRequest &request,
                                             const std::atomic<quint64> *latest = nullptr, quint64 ticket = 0);

} // namespace obre
