#include "kubernetes/workspace/K8sRowMenu.h"

#include "kubernetes/models/ClusterRole.h"
#include "kubernetes/models/ClusterRoleBinding.h"
#include "kubernetes/models/ConfigMap.h"
#include "kubernetes/models/CronJob.h"
#include "kubernetes/models/DaemonSet.h"
#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/EndpointSlice.h"
#include "kubernetes/models/Endpoints.h"
#include "kubernetes/models/Ingress.h"
#include "kubernetes/models/IngressClass.h"
#include "kubernetes/models/HorizontalPodAutoscaler.h"
#include "kubernetes/models/Job.h"
#include "kubernetes/models/KubeEvent.h"
#include "kubernetes/models/Lease.h"
#include "kubernetes/models/LimitRange.h"
#include "kubernetes/models/MutatingWebhookConfiguration.h"
#include "kubernetes/models/KubeNamespace.h"
#include "kubernetes/models/NetworkPolicy.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/models/PersistentVolume.h"
#include "kubernetes/models/PersistentVolumeClaim.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/models/PodDisruptionBudget.h"
#include "kubernetes/models/PriorityClass.h"
#include "kubernetes/models/ReplicaSet.h"
#include "kubernetes/models/ReplicationController.h"
#include "kubernetes/models/ResourceQuota.h"
#include "kubernetes/models/Role.h"
#include "kubernetes/models/RoleBinding.h"
#include "kubernetes/models/RuntimeClass.h"
#include "kubernetes/models/Secret.h"
#include "kubernetes/models/Service.h"
#include "kubernetes/models/ServiceAccount.h"
#include "kubernetes/models/StatefulSet.h"
#include "kubernetes/models/StorageClass.h"
#include "kubernetes/models/ValidatingWebhookConfiguration.h"
#include "kubernetes/store/KubernetesClusterRuntimeState.h"
#include "kubernetes/workspace/K8sApiPaths.h"
#include "kubernetes/workspace/K8sRowMenuParts.h"

#include <QHash>

namespace obre {

using namespace Qt::StringLiterals;
using namespace rowmenu;

QList<K8sMenuDef> podRowMenu(const kube::Pod &pod, const K8sRowHooks &hooks)
{
    const QString name = nameOf(pod.metadata);
    const QString ns = namespaceOf(pod.metadata);
    const QUuid cluster = hooks.clusterId;
    const auto deletePod = clusterTask(hooks, [cluster, ns, name](KubernetesActionService &service) {
        return service.deletePod(cluster, ns, name);
    });
    return {
        K8sMenuDef::action(u"Show Details"_s, run(hooks.showDetails)),
        K8sMenuDef::action(u"Logs"_s, run(hooks.showDetails)),
        K8sMenuDef::action(u"Shell / Exec"_s, run(hooks.openShell ? hooks.openShell : hooks.showDetails)),
        K8sMenuDef::separator(),
        K8sMenuDef::action(u"Copy Name"_s, copy(hooks, name)),
        K8sMenuDef::action(u"Copy kubectl describe"_s, copy(hooks, u"kubectl describe pod "_s + name + u" -n "_s + ns)),
        K8sMenuDef::action(u"Copy kubectl logs"_s, copy(hooks, u"kubectl logs "_s + name + u" -n "_s + ns + u" -f"_s)),
        K8sMenuDef::action(u"Copy kubectl exec"_s,
                           copy(hooks, u"kubectl exec -it "_s + name + u" -n "_s + ns + u" -- /bin/sh"_s)),
        K8sMenuDef::separator(),
        K8sMenuDef::action(u"Port Forward…"_s, run(hooks.portForward)),
        K8sMenuDef::separator(),
        // A restart deletes the pod so that its controller makes a new one.
        K8sMenuDef::action(u"Restart Pod"_s, deletePod),
        K8sMenuDef::action(u"Evict Pod"_s, clusterTask(hooks,
                                                       [cluster, ns, name](KubernetesActionService &service) {
                                                           return service.evictPod(cluster, ns, name);
                                                       })),
        K8sMenuDef::separator(),
        K8sMenuDef::destructive(u"Delete Pod"_s, deletePod),
    };
}

namespace {

// A rollout operation of a workload kind.
K8sMenuDef rolloutEntry(const K8sRowHooks &hooks, const QString &title, const K8sActionTarget &target,
                        QCoro::Task<K8sActionResult> (KubernetesActionService::*operation)(K8sActionTarget))
{
    return K8sMenuDef::action(title, clusterTask(hooks, [target, operation](KubernetesActionService &service) {
                                  return (service.*operation)(target);
                              }));
}

} // namespace

QList<K8sMenuDef> deploymentRowMenu(const kube::Deployment &deployment, const K8sRowHooks &hooks)
{
    const QString name = nameOf(deployment.metadata);
    const QString ns = namespaceOf(deployment.metadata);
    const K8sActionTarget target{hooks.clusterId, u"Deployment"_s, ns, name};
    return {
        K8sMenuDef::action(u"Show Details"_s, run(hooks.showDetails)),
        K8sMenuDef::action(u"View Pods"_s, run(hooks.viewPods)),
        K8sMenuDef::separator(),
        K8sMenuDef::action(u"Copy Name"_s, copy(hooks, name)),
        K8sMenuDef::action(u"Copy kubectl describe"_s,
                           copy(hooks, u"kubectl describe deployment "_s + name + u" -n "_s + ns)),
        K8sMenuDef::action(u"Copy kubectl logs"_s,
                           copy(hooks, u"kubectl logs -l app="_s + name + u" -n "_s + ns + u" -f"_s)),
        K8sMenuDef::separator(),
        K8sMenuDef::action(u"Scale…"_s, run(hooks.scale)),
        rolloutEntry(hooks, u"Restart Rollout"_s, target, &KubernetesActionService::restart),
        rolloutEntry(hooks, u"Pause Rollout"_s, target, &KubernetesActionService::pause),
        rolloutEntry(hooks, u"Resume Rollout"_s, target, &KubernetesActionService::resume),
        K8sMenuDef::separator(),
        deleteEntry(hooks, u"Deployment"_s, ns, name),
    };
}

QList<K8sMenuDef> statefulSetRowMenu(const kube::StatefulSet &set, const K8sRowHooks &hooks)
{
    const QString name = nameOf(set.metadata);
    const QString ns = namespaceOf(set.metadata);
    const K8sActionTarget target{hooks.clusterId, u"StatefulSet"_s, ns, name};
    return {
        K8sMenuDef::action(u"Show Details"_s, run(hooks.showDetails)),
        K8sMenuDef::separator(),
        K8sMenuDef::action(u"Copy Name"_s, copy(hooks, name)),
        K8sMenuDef::action(u"Copy kubectl describe"_s,
                           copy(hooks, u"kubectl describe statefulset "_s + name + u" -n "_s + ns)),
        K8sMenuDef::separator(),
        K8sMenuDef::action(u"Scale…"_s, run(hooks.scale)),
        rolloutEntry(hooks, u"Restart Rollout"_s, target, &KubernetesActionService::restart),
        K8sMenuDef::separator(),
        deleteEntry(hooks, u"StatefulSet"_s, ns, name),
    };
}

QList<K8sMenuDef> daemonSetRowMenu(const kube::DaemonSet &set, const K8sRowHooks &hooks)
{
    const QString name = nameOf(set.metadata);
    const QString ns = namespaceOf(set.metadata);
    const K8sActionTarget target{hooks.clusterId, u"DaemonSet"_s, ns, name};
    return {
        K8sMenuDef::action(u"Show Details"_s, run(hooks.showDetails)),
        K8sMenuDef::separator(),
        K8sMenuDef::action(u"Copy Name"_s, copy(hooks, name)),
        K8sMenuDef::action(u"Copy kubectl describe"_s,
                           copy(hooks, u"kubectl describe daemonset "_s + name + u" -n "_s + ns)),
        K8sMenuDef::separator(),
        rolloutEntry(hooks, u"Restart Rollout"_s, target, &KubernetesActionService::restart),
        K8sMenuDef::separator(),
        deleteEntry(hooks, u"DaemonSet"_s, ns, name),
    };
}

QList<K8sMenuDef> configMapRowMenu(const kube::ConfigMap &map, const K8sRowHooks &hooks)
{
    const QString name = nameOf(map.metadata);
    const QString ns = namespaceOf(map.metadata);
    return {
        K8sMenuDef::action(u"Copy Name"_s, copy(hooks, name)),
        K8sMenuDef::action(u"Copy kubectl get"_s,
                           copy(hooks, u"kubectl get configmap "_s + name + u" -n "_s + ns + u" -o yaml"_s)),
        K8sMenuDef::separator(),
        deleteEntry(hooks, u"ConfigMap"_s, ns, name),
    };
}

namespace {

using Builder = std::function<QList<K8sMenuDef>(const void *, const K8sRowHooks &)>;

template<class T>
std::pair<K8sResource, Builder> builder(QList<K8sMenuDef> (*build)(const T &, const K8sRowHooks &))
{
    return {k8sKindOf<T>(),
            [build](const void *object, const K8sRowHooks &hooks) { return build(*static_cast<const T *>(object), hooks); }};
}

const QHash<K8sResource, Builder> &builders()
{
    static const QHash<K8sResource, Builder> table = [] {
        QHash<K8sResource, Builder> made;
        for (auto &&[resource, build] : {
                 builder(&podRowMenu),
                 builder(&deploymentRowMenu),
                 builder(&statefulSetRowMenu),
                 builder(&daemonSetRowMenu),
                 builder(&configMapRowMenu),
                 builder(&jobRowMenu),
                 builder(&cronJobRowMenu),
                 builder(&replicaSetRowMenu),
                 builder(&nodeRowMenu),
                 builder(&namespaceRowMenu),
                 builder(&serviceRowMenu),
                 builder(&ingressRowMenu),
                 builder(&ingressClassRowMenu),
                 builder(&endpointsRowMenu),
                 builder(&endpointSliceRowMenu),
                 builder(&networkPolicyRowMenu),
                 builder(&serviceAccountRowMenu),
                 builder(&roleRowMenu),
                 builder(&clusterRoleRowMenu),
                 builder(&roleBindingRowMenu),
                 builder(&clusterRoleBindingRowMenu),
                 builder(&priorityClassRowMenu),
                 builder(&runtimeClassRowMenu),
                 builder(&storageClassRowMenu),
                 builder(&mutatingWebhookConfigurationRowMenu),
                 builder(&validatingWebhookConfigurationRowMenu),
                 builder(&leaseRowMenu),
                 builder(&horizontalPodAutoscalerRowMenu),
                 builder(&podDisruptionBudgetRowMenu),
                 builder(&resourceQuotaRowMenu),
                 builder(&limitRangeRowMenu),
                 builder(&replicationControllerRowMenu),
                 builder(&persistentVolumeClaimRowMenu),
                 builder(&persistentVolumeRowMenu),
                 builder(&secretRowMenu),
                 builder(&eventRowMenu),
             })
            made.insert(resource, build);
        return made;
    }();
    return table;
}

// Kinds without a menu of their own: details, YAML, the name and, where writable, Delete.
QList<K8sMenuDef> genericRowMenu(K8sResource resource, const QString &namespaceName, const QString &name,
                                 const K8sRowHooks &hooks)
{
    const auto target = k8sWriteTarget(resource, namespaceName, name);
    QList<K8sMenuDef> entries{K8sMenuDef::action(u"Show Details"_s, run(hooks.showDetails))};
    // A kind the cluster cannot write (an application) has its two entries only.
    if (target) {
        entries.append(K8sMenuDef::action(u"Edit YAML"_s, run(hooks.editYaml)));
        entries.append(K8sMenuDef::separator());
    }
    entries.append(K8sMenuDef::action(u"Copy Name"_s, copy(hooks, name)));
    if (target) {
        entries.append(K8sMenuDef::separator());
        entries.append(deleteEntry(hooks, target->kind, target->namespaceName, target->name));
    }
    return entries;
}

} // namespace

QList<K8sMenuDef> k8sRowMenu(K8sResource resource, const void *object, const QString &namespaceName,
                             const QString &name, const K8sRowHooks &hooks)
{
    if (!object)
        return {};
    const auto found = builders().constFind(resource);
    if (found != builders().cend())
        return (*found)(object, hooks);
    return genericRowMenu(resource, namespaceName, name, hooks);
}

} // namespace obre
