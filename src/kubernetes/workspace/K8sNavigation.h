#pragma once

#include "kubernetes/workspace/K8sInspectorStore.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

class NotificationCenter;
struct KubernetesClusterRuntimeState;

// Where a reference by name leads in a cluster's live state: the first object of the kind
// whose name (and, for namespaced kinds, namespace; "default" when an object has none)
// matches exactly. Nothing when the name is empty, the kind is not one the reference may
// name, or no object matches.
namespace k8sref {
std::optional<K8sInspectedObject> namespaceNamed(const KubernetesClusterRuntimeState &state, const QUuid &clusterId,
                                                 const QString &name);
std::optional<K8sInspectedObject> nodeNamed(const KubernetesClusterRuntimeState &state, const QUuid &clusterId,
                                            const QString &name);
// A workload or pod: "Deployment", "StatefulSet", "DaemonSet", "ReplicaSet", "Pod", "Job",
// "CronJob", "ReplicationController", written exactly so.
bool isOwnerKind(const QString &kind);
std::optional<K8sInspectedObject> owner(const KubernetesClusterRuntimeState &state, const QUuid &clusterId,
                                        const QString &kind, const QString &name, const QString &namespaceName);
// "Role" (in its namespace) or "ClusterRole" (the namespace is ignored).
std::optional<K8sInspectedObject> role(const KubernetesClusterRuntimeState &state, const QUuid &clusterId,
                                       const QString &kind, const QString &name, const QString &namespaceName);
std::optional<K8sInspectedObject> serviceAccount(const KubernetesClusterRuntimeState &state, const QUuid &clusterId,
                                                 const QString &name, const QString &namespaceName);
std::optional<K8sInspectedObject> service(const KubernetesClusterRuntimeState &state, const QUuid &clusterId,
                                          const QString &name, const QString &namespaceName);
std::optional<K8sInspectedObject> endpointSlice(const KubernetesClusterRuntimeState &state, const QUuid &clusterId,
                                                const QString &name, const QString &namespaceName);
} // namespace k8sref

// Opens what a link names in the inspector of its window and asks the workspace to show the
// inspector, by posting `revealInspectorNotification` (no user information). A reference that
// does not resolve changes nothing and posts nothing, except a namespace, which opens by its
// name even when the state does not list it. UI thread.
class K8sNavigator : public QObject {
    Q_OBJECT
public:
    static inline const QString revealInspectorNotification = QStringLiteral("OBRE.k8sRevealInspector");

    K8sNavigator(KubernetesStore &store, K8sInspectorStore &inspector, NotificationCenter &notifications,
                 QObject *parent = nullptr);

    bool openNamespaceReference(const QString &namespaceName, const QUuid &clusterId);
    bool openNodeReference(const QString &nodeName, const QUuid &clusterId);
    bool openOwnerReference(const QString &kind, const QString &name, const QString &namespaceName,
                            const QUuid &clusterId);
    bool openRoleReference(const QString &kind, const QString &name, const QString &namespaceName,
                           const QUuid &clusterId);
    bool openServiceAccountReference(const QString &name, const QString &namespaceName, const QUuid &clusterId);
    bool openServiceReference(const QString &name, const QString &namespaceName, const QUuid &clusterId);
    bool openEndpointSliceReference(const QString &name, const QString &namespaceName, const QUuid &clusterId);

private:
    // The inspector holds the object a link named: the workspace shows its inspector panel.
    void revealInspector();
    // Namespaces and nodes also highlight their table row; the other references leave the
    // highlighted row as it is.
    bool open(const std::optional<K8sInspectedObject> &found, bool highlightRow = false);

    KubernetesStore &m_store;
    K8sInspectorStore &m_inspector;
    NotificationCenter &m_notifications;
};

} // namespace obre
