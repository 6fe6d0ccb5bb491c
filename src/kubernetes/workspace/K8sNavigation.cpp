/*
 * Resolves names found in Kubernetes objects to inspectable objects and opens them in the
 * inspector. The k8sref functions search one cluster's loaded lists through firstNamed() and
 * return the cluster, kind and id of the match. K8sNavigator passes that result to open(), which
 * hands it to the inspector and then posts the notification that reveals it. Its open functions
 * answer false when there is nothing to show, and an unlisted namespace is the one case that is
 * still shown by name.
 */
#include "kubernetes/workspace/K8sNavigation.h"

#include "kubernetes/models/ClusterRole.h"
#include "kubernetes/models/CronJob.h"
#include "kubernetes/models/DaemonSet.h"
#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/EndpointSlice.h"
#include "kubernetes/models/Job.h"
#include "kubernetes/models/KubeNamespace.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/models/ReplicaSet.h"
#include "kubernetes/models/ReplicationController.h"
#include "kubernetes/models/Role.h"
#include "kubernetes/models/Service.h"
#include "kubernetes/models/ServiceAccount.h"
#include "kubernetes/models/StatefulSet.h"
#include "kubernetes/store/KubernetesStore.h"
#include "platform/NotificationCenter.h"

namespace obre {

namespace k8sref {

namespace {

// The first object of type `T` named `name`, in `namespaceName` unless that is not given.
template<class T>
std::optional<K8sInspectedObject> firstNamed(const KubernetesClusterRuntimeState &state, const QUuid &clusterId,
                                             const QString &name, const std::optional<QString> &namespaceName)
{
    // Without this check an empty name would match an object that has no name, since nameOrEmpty()
    // gives an empty text for it.
    if (name.isEmpty())
        return std::nullopt;
    // A linear walk over what the state holds, so an object whose list is not loaded is not found.
    for (const T &object : state.list<T>()) {
        if (kube::nameOrEmpty(object.metadata) != name)
            continue;
        // An object of the right name in another namespace does not end the search; the walk goes
        // on to the next one.
        if (namespaceName && kube::namespaceOrDefault(object.metadata) != *namespaceName)
            continue;
        // Only the cluster, kind and id are handed out, not a pointer into the list.
        return K8sInspectedObject{clusterId, k8sKindOf<T>(), object.id()};
    }
    return std::nullopt;
}

} // namespace

std::optional<K8sInspectedObject> namespaceNamed(const KubernetesClusterRuntimeState &state, const QUuid &clusterId,
                                                 const QString &name)
{
    // Namespaces are cluster-wide, so no namespace is passed and the name alone decides.
    return firstNamed<kube::KubeNamespace>(state, clusterId, name, std::nullopt);
}

std::optional<K8sInspectedObject> nodeNamed(const KubernetesClusterRuntimeState &state, const QUuid &clusterId,
                                            const QString &name)
{
    // Nodes belong to no namespace either.
    return firstNamed<kube::Node>(state, clusterId, name, std::nullopt);
}

namespace {

using FindOwner = std::optional<K8sInspectedObject> (*)(const KubernetesClusterRuntimeState &, const QUuid &,
                                                        const QString &, const std::optional<QString> &);

// Maps an owner's kind to the search for its type. The template instances share one signature, so
// a plain function pointer can stand for each. The comparison is case-sensitive: "Pod" is found,
// "pod" gives null.
FindOwner ownerFinder(const QString &kind)
{
    // isOwnerKind() and owner() both read this table, so a kind added here becomes known to both.
    static const std::pair<QLatin1StringView, FindOwner> kinds[] = {
        {QLatin1StringView("Deployment"), &firstNamed<kube::Deployment>},
        {QLatin1StringView("StatefulSet"), &firstNamed<kube::StatefulSet>},
        {QLatin1StringView("DaemonSet"), &firstNamed<kube::DaemonSet>},
        {QLatin1StringView("ReplicaSet"), &firstNamed<kube::ReplicaSet>},
        {QLatin1StringView("Pod"), &firstNamed<kube::Pod>},
        {QLatin1StringView("Job"), &firstNamed<kube::Job>},
        {QLatin1StringView("CronJob"), &firstNamed<kube::CronJob>},
        {QLatin1StringView("ReplicationController"), &firstNamed<kube::ReplicationController>},
    };
    for (const auto &[known, find] : kinds)
        if (kind == known)
            return find;
    return nullptr;
}

} // namespace

bool isOwnerKind(const QString &kind)
{
    // Tells whether the kind can be looked up, not whether such an owner exists in a cluster.
    return ownerFinder(kind) != nullptr;
}

std::optional<K8sInspectedObject> owner(const KubernetesClusterRuntimeState &state, const QUuid &clusterId,
                                        const QString &kind, const QString &name, const QString &namespaceName)
{
    const FindOwner find = ownerFinder(kind);
    // An unknown kind and an owner that is not in the list both give an empty result. The
    // namespace is always compared here, as the kinds in the table are namespaced.
    return find ? find(state, clusterId, name, namespaceName) : std::nullopt;
}

std::optional<K8sInspectedObject> role(const KubernetesClusterRuntimeState &state, const QUuid &clusterId,
                                       const QString &kind, const QString &name, const QString &namespaceName)
{
    // A Role must be in the given namespace: "reader" in "dev" does not match "reader" in "test".
    if (kind == u"Role")
        return firstNamed<kube::Role>(state, clusterId, name, namespaceName);
    // A ClusterRole is cluster-wide, so the namespace that came with the reference is ignored.
    if (kind == u"ClusterRole")
        return firstNamed<kube::ClusterRole>(state, clusterId, name, std::nullopt);
    return std::nullopt;
}

std::optional<K8sInspectedObject> serviceAccount(const KubernetesClusterRuntimeState &state, const QUuid &clusterId,
                                                 const QString &name, const QString &namespaceName)
{
    return firstNamed<kube::ServiceAccount>(state, clusterId, name, namespaceName);
}

std::optional<K8sInspectedObject> service(const KubernetesClusterRuntimeState &state, const QUuid &clusterId,
                                          const QString &name, const QString &namespaceName)
{
    return firstNamed<kube::Service>(state, clusterId, name, namespaceName);
}

std::optional<K8sInspectedObject> endpointSlice(const KubernetesClusterRuntimeState &state, const QUuid &clusterId,
                                                const QString &name, const QString &namespaceName)
{
    return firstNamed<kube::EndpointSlice>(state, clusterId, name, namespaceName);
}

} // namespace k8sref

// The store, the inspector and the notification center are kept by reference and must outlive the
// navigator.
K8sNavigator::K8sNavigator(KubernetesStore &store, K8sInspectorStore &inspector, NotificationCenter &notifications,
                           QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_inspector(inspector)
    , m_notifications(notifications)
{
}

void K8sNavigator::revealInspector()
{
    m_notifications.post(revealInspectorNotification);
}

// The common last step of the open functions. An empty result changes nothing and posts nothing,
// so the caller can act on false.
bool K8sNavigator::open(const std::optional<K8sInspectedObject> &found, bool highlightRow)
{
    if (!found)
        return false;
    // The object is set before the reveal is posted, so whoever reacts to the notification finds
    // the new object in the inspector.
    m_inspector.inspect(*found, highlightRow);
    revealInspector();
    return true;
}

// False only for an empty name; otherwise something is shown, be it the listed namespace or just
// its name.
bool K8sNavigator::openNamespaceReference(const QString &namespaceName, const QUuid &clusterId)
{
    if (namespaceName.isEmpty())
        return false;
    if (open(k8sref::namespaceNamed(m_store.state(clusterId), clusterId, namespaceName), true))
        return true;
    // The namespace list may not be loaded yet: the inspector still shows the namespace by name.
    m_inspector.inspectUnlistedNamespace(clusterId, namespaceName);
    // Needed here because this path does not go through open(), which would post it.
    revealInspector();
    return true;
}

bool K8sNavigator::openNodeReference(const QString &nodeName, const QUuid &clusterId)
{
    // Unlike a namespace, a node that is not listed is not shown by name: the result is false and
    // the inspector stays as it was. As for a listed namespace, the row is to be highlighted.
    return open(k8sref::nodeNamed(m_store.state(clusterId), clusterId, nodeName), true);
}

bool K8sNavigator::openOwnerReference(const QString &kind, const QString &name, const QString &namespaceName,
                                      const QUuid &clusterId)
{
    // highlightRow is not passed here or in the functions below, so the declaration's default
    // applies. False covers both a kind without a finder and an owner that is not listed.
    return open(k8sref::owner(m_store.state(clusterId), clusterId, kind, name, namespaceName));
}

bool K8sNavigator::openRoleReference(const QString &kind, const QString &name, const QString &namespaceName,
                                     const QUuid &clusterId)
{
    // Kinds other than "Role" and "ClusterRole" find nothing and give false.
    return open(k8sref::role(m_store.state(clusterId), clusterId, kind, name, namespaceName));
}

bool K8sNavigator::openServiceAccountReference(const QString &name, const QString &namespaceName,
                                               const QUuid &clusterId)
{
    // Searched in the given namespace only, as for services and endpoint slices below; a namesake
    // in another one is not opened.
    return open(k8sref::serviceAccount(m_store.state(clusterId), clusterId, name, namespaceName));
}

bool K8sNavigator::openServiceReference(const QString &name, const QString &namespaceName, const QUuid &clusterId)
{
    return open(k8sref::service(m_store.state(clusterId), clusterId, name, namespaceName));
}

bool K8sNavigator::openEndpointSliceReference(const QString &name, const QString &namespaceName,
                                              const QUuid &clusterId)
{
    // The name is that of the slice itself, not of the service it belongs to.
    return open(k8sref::endpointSlice(m_store.state(clusterId), clusterId, name, namespaceName));
}

} // namespace obre

#include "moc_K8sNavigation.cpp"
