#pragma once

#include "kubernetes/models/K8sResource.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>

namespace obre {

class KubernetesActionService;

namespace kube {
struct ClusterRole;
struct ConfigMap;
struct CronJob;
struct DaemonSet;
struct Deployment;
struct EndpointSlice;
struct Endpoints;
struct Ingress;
struct IngressClass;
struct HorizontalPodAutoscaler;
struct Job;
struct KubeEvent;
struct KubeNamespace;
struct Lease;
struct LimitRange;
struct NetworkPolicy;
struct Node;
struct PersistentVolume;
struct PersistentVolumeClaim;
struct Pod;
struct PodDisruptionBudget;
struct PolicyRule;
struct PriorityClass;
struct ReplicaSet;
struct ReplicationController;
struct ResourceQuota;
struct Role;
struct RoleRef;
struct RuntimeClass;
struct Secret;
struct Service;
struct ServiceAccount;
struct StatefulSet;
struct StorageClass;
template<K8sResource Resource>
struct BindingOf;
template<K8sResource Resource>
struct WebhookConfigurationOf;
using RoleBinding = BindingOf<K8sResource::roleBindings>;
using ClusterRoleBinding = BindingOf<K8sResource::clusterRoleBindings>;
using MutatingWebhookConfiguration = WebhookConfigurationOf<K8sResource::mutatingWebhooks>;
using ValidatingWebhookConfiguration = WebhookConfigurationOf<K8sResource::validatingWebhooks>;
} // namespace kube

// One entry of a row's menu: the same list fills the "…" button's menu and the right-click
// menu. A destructive entry is drawn as one; the action service asks before it changes
// anything.
struct K8sMenuDef {
    enum class Kind { action, destructive, separator };
    Kind kind = Kind::action;
    QString title;
    std::function<void()> handler;

    static K8sMenuDef action(QString title, std::function<void()> handler)
    {
        return {Kind::action, std::move(title), std::move(handler)};
    }
    static K8sMenuDef destructive(QString title, std::function<void()> handler)
    {
        return {Kind::destructive, std::move(title), std::move(handler)};
    }
    static K8sMenuDef separator() { return {Kind::separator, {}, {}}; }
};

// What a row hands its menu: its cluster, the action service, the clipboard and the row's
// own actions (each may be empty; its entry then does nothing).
struct K8sRowHooks {
    QUuid clusterId;
    KubernetesActionService *actions = nullptr; // none: the cluster actions do nothing
    std::function<void(const QString &)> copy;  // replaces the clipboard with one plain text
    std::function<void()> showDetails;          // inspect the object, as a click on the row
    std::function<void()> openShell;            // the pod in the drawer's Exec tab; else showDetails
    std::function<void()> editYaml;             // the object's YAML in the drawer
    std::function<void()> viewPods;             // the pods of a node or deployment
    std::function<void()> portForward;          // the port-forward form, prefilled
    std::function<void()> scale;                // the scale sheet
    std::function<void()> openWebUI;            // an ingress's address in a web tab
    std::function<void()> filterNamespace;      // the namespace filter set to a namespace
};

// The menu builders, one per kind; each captures its own copy of the object.
QList<K8sMenuDef> podRowMenu(const kube::Pod &pod, const K8sRowHooks &hooks);
QList<K8sMenuDef> deploymentRowMenu(const kube::Deployment &deployment, const K8sRowHooks &hooks);
QList<K8sMenuDef> statefulSetRowMenu(const kube::StatefulSet &set, const K8sRowHooks &hooks);
QList<K8sMenuDef> daemonSetRowMenu(const kube::DaemonSet &set, const K8sRowHooks &hooks);
QList<K8sMenuDef> configMapRowMenu(const kube::ConfigMap &map, const K8sRowHooks &hooks);
QList<K8sMenuDef> jobRowMenu(const kube::Job &job, const K8sRowHooks &hooks);
QList<K8sMenuDef> cronJobRowMenu(const kube::CronJob &job, const K8sRowHooks &hooks);
QList<K8sMenuDef> replicaSetRowMenu(const kube::ReplicaSet &set, const K8sRowHooks &hooks);
QList<K8sMenuDef> nodeRowMenu(const kube::Node &node, const K8sRowHooks &hooks);
QList<K8sMenuDef> namespaceRowMenu(const kube::KubeNamespace &ns, const K8sRowHooks &hooks);
QList<K8sMenuDef> serviceRowMenu(const kube::Service &service, const K8sRowHooks &hooks);
QList<K8sMenuDef> ingressRowMenu(const kube::Ingress &ingress, const K8sRowHooks &hooks);
QList<K8sMenuDef> ingressClassRowMenu(const kube::IngressClass &ingressClass, const K8sRowHooks &hooks);
QList<K8sMenuDef> endpointsRowMenu(const kube::Endpoints &endpoints, const K8sRowHooks &hooks);
QList<K8sMenuDef> endpointSliceRowMenu(const kube::EndpointSlice &slice, const K8sRowHooks &hooks);
QList<K8sMenuDef> networkPolicyRowMenu(const kube::NetworkPolicy &policy, const K8sRowHooks &hooks);
QList<K8sMenuDef> serviceAccountRowMenu(const kube::ServiceAccount &account, const K8sRowHooks &hooks);
QList<K8sMenuDef> roleRowMenu(const kube::Role &role, const K8sRowHooks &hooks);
QList<K8sMenuDef> clusterRoleRowMenu(const kube::ClusterRole &role, const K8sRowHooks &hooks);
QList<K8sMenuDef> roleBindingRowMenu(const kube::RoleBinding &binding, const K8sRowHooks &hooks);
QList<K8sMenuDef> clusterRoleBindingRowMenu(const kube::ClusterRoleBinding &binding, const K8sRowHooks &hooks);
QList<K8sMenuDef> priorityClassRowMenu(const kube::PriorityClass &priorityClass, const K8sRowHooks &hooks);
QList<K8sMenuDef> runtimeClassRowMenu(const kube::RuntimeClass &runtimeClass, const K8sRowHooks &hooks);
QList<K8sMenuDef> storageClassRowMenu(const kube::StorageClass &storageClass, const K8sRowHooks &hooks);
QList<K8sMenuDef> mutatingWebhookConfigurationRowMenu(const kube::MutatingWebhookConfiguration &config,
                                                      const K8sRowHooks &hooks);
QList<K8sMenuDef> validatingWebhookConfigurationRowMenu(const kube::ValidatingWebhookConfiguration &config,
                                                        const K8sRowHooks &hooks);
QList<K8sMenuDef> leaseRowMenu(const kube::Lease &lease, const K8sRowHooks &hooks);
QList<K8sMenuDef> horizontalPodAutoscalerRowMenu(const kube::HorizontalPodAutoscaler &hpa, const K8sRowHooks &hooks);
QList<K8sMenuDef> podDisruptionBudgetRowMenu(const kube::PodDisruptionBudget &budget, const K8sRowHooks &hooks);
QList<K8sMenuDef> resourceQuotaRowMenu(const kube::ResourceQuota &quota, const K8sRowHooks &hooks);
QList<K8sMenuDef> limitRangeRowMenu(const kube::LimitRange &range, const K8sRowHooks &hooks);
QList<K8sMenuDef> replicationControllerRowMenu(const kube::ReplicationController &controller,
                                               const K8sRowHooks &hooks);
QList<K8sMenuDef> persistentVolumeClaimRowMenu(const kube::PersistentVolumeClaim &claim, const K8sRowHooks &hooks);
QList<K8sMenuDef> persistentVolumeRowMenu(const kube::PersistentVolume &volume, const K8sRowHooks &hooks);
QList<K8sMenuDef> secretRowMenu(const kube::Secret &secret, const K8sRowHooks &hooks);
QList<K8sMenuDef> eventRowMenu(const kube::KubeEvent &event, const K8sRowHooks &hooks);

// The verbs of every rule, each once, in code-point order, ", "-joined.
QString verbsSummary(const std::optional<QList<kube::PolicyRule>> &rules);
// The bound role as "Kind/name"; "/" for a binding without one.
QString roleReferenceText(const std::optional<kube::RoleRef> &reference);
// A command that lists a Secret's keys and none of its values.
QString redactedSecretCommand(const QString &name, const QString &namespaceName);

// "Show Details", "Edit", "Delete" and a separator, with which several menus begin.
QList<K8sMenuDef> detailEditDeleteEntries(const QString &kind, const QString &name, const QString &namespaceName,
                                          const K8sRowHooks &hooks);

// The menu of a row of a page: its kind's builder, else "Show Details", "Edit YAML", "Copy
// Name" and, for kinds the workspace can write, "Delete". `object` is the page's live object,
// named by its row's namespace and name.
QList<K8sMenuDef> k8sRowMenu(K8sResource resource, const void *object, const QString &namespaceName,
                             const QString &name, const K8sRowHooks &hooks);

} // namespace obre
