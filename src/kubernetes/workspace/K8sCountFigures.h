#pragma once

#include "kubernetes/workspace/K8sResourceTableModel.h"
#include "kubernetes/workspace/NamespaceCounts.h"

namespace obre {

// The red marks beside a namespace's name, in order, with what they mean one a line: its
// unhealthy workloads, and a quota at 95 % or more of a hard limit; none without either.
std::optional<K8sResourceTableModel::LiveFigure> namespaceMarks(const NamespaceOperationalCounts &counts);

// The figures a namespaces or service accounts table shows from the cluster's other lists,
// taken in one run when those lists change.
class K8sCountFigures {
public:
    // Whether a table has columns these figures fill.
    static bool serves(const K8sKindTable &kind);

    void recount(const KubernetesClusterRuntimeState &state);
    std::optional<K8sResourceTableModel::LiveFigure> figure(const K8sRow &row, K8sUsageFigure figure) const;

private:
    QHash<QString, NamespaceOperationalCounts> m_namespaces;
    QHash<QString, qint64> m_accountBindings;
};

} // namespace obre
