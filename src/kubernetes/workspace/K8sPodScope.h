#pragma once

#include "kubernetes/models/K8sResource.h"
#include "kubernetes/models/ObjectMeta.h"

#include <QSet>
#include <QString>

#include <optional>

namespace obre {

namespace kube {
struct Pod;
}
struct KubernetesClusterRuntimeState;

// The pods a "View Pods" entry lists: those scheduled on a node, or those a workload runs.
// A workload's pods are the ones it owns (directly, or through its replica sets) and the
// ones of its namespace its selector matches; a name that merely begins like the workload's
// ("web" and "web-admin-…") is no reason.
struct K8sPodScope {
    enum class By { node, workload };
    By by = By::node;
    QString kind;          // "Node", "Deployment", …
    QString name;
    QString namespaceName; // the workload's
    QString ownerUid;      // the workload's uid, when it has one
    std::optional<kube::LabelSelector> selector;

    // What the pods table says it shows: "Node node-a", "Deployment shop/web".
    QString title() const;
};

K8sPodScope podsOnNode(const QString &nodeName);
// The scope of a workload row (deployments, stateful sets, daemon sets, replica sets, jobs);
// none for another kind or a missing object.
std::optional<K8sPodScope> podsOfWorkload(K8sResource resource, const void *object);

// Whether a selector with at least one requirement matches the labels. An empty selector
// matches nothing here: it would list every pod of the namespace. An operator the API does
// not define matches nothing.
bool labelSelectorMatches(const kube::LabelSelector &selector, const kube::Labels &labels);

// The ids of the cluster's pods in the scope, in one pass over the pods (and, for a
// deployment, its replica sets).
QSet<QString> podIdsInScope(const KubernetesClusterRuntimeState &state, const K8sPodScope &scope);

} // namespace obre
