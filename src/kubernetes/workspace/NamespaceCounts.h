#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace obre {

struct KubernetesClusterRuntimeState;

// What the namespaces table shows of each namespace's objects, counted from the cluster's
// other lists.
struct NamespaceOperationalCounts {
    qint64 pods = 0;
    qint64 deployments = 0;
    // Deployments, stateful sets and daemon sets that fail the workload health verdict, and
    // crash-looping or out-of-memory-killed pods.
    qint64 unhealthyWorkloads = 0;
    qint64 networkPolicies = 0;
    qint64 limitRanges = 0;
    qint64 hpas = 0;
    qint64 pdbs = 0;
    // The highest quota use as a fraction (1.0 is a limit reached); none without a quota, 0
    // when its quotas limit no tracked dimension.
    std::optional<double> quotaPressurePercent;

    friend bool operator==(const NamespaceOperationalCounts &, const NamespaceOperationalCounts &) = default;
};

// One run over the cluster's lists, keyed by namespace ("default" for an object without one).
QHash<QString, NamespaceOperationalCounts> namespaceOperationalCounts(const KubernetesClusterRuntimeState &state);

// How many binding subjects name each service account, keyed "namespace/name": subjects of
// kind "ServiceAccount" of role bindings (their namespace, else the binding's) and of cluster
// role bindings that give both a namespace and a name. A subject listed twice counts twice.
QHash<QString, qint64> serviceAccountBindingCounts(const KubernetesClusterRuntimeState &state);

} // namespace obre
