#include "kubernetes/workspace/K8sApiPaths.h"

namespace obre {

namespace {

struct ApiKind {
    K8sResource resource;
    const char *groupVersion; // "v1" is the core group
    const char *plural;
    const char *kind;
    bool namespaced;
};

constexpr ApiKind apiKinds[] = {
    {K8sResource::pods, "v1", "pods", "Pod", true},
    {K8sResource::services, "v1", "services", "Service", true},
    {K8sResource::configMaps, "v1", "configmaps", "ConfigMap", true},
    {K8sResource::secrets, "v1", "secrets", "Secret", true},
    {K8sResource::serviceAccounts, "v1", "serviceaccounts", "ServiceAccount", true},
    {K8sResource::pvcs, "v1", "persistentvolumeclaims", "PersistentVolumeClaim", true},
    {K8sResource::endpoints, "v1", "endpoints", "Endpoints", true},
    {K8sResource::nodes, "v1", "nodes", "Node", false},
    {K8sResource::namespaces, "v1", "namespaces", "Namespace", false},
    {K8sResource::pvs, "v1", "persistentvolumes", "PersistentVolume", false},
    {K8sResource::deployments, "apps/v1", "deployments", "Deployment", true},
    {K8sResource::statefulSets, "apps/v1", "statefulsets", "StatefulSet", true},
    {K8sResource::daemonSets, "apps/v1", "daemonsets", "DaemonSet", true},
    {K8sResource::replicaSets, "apps/v1", "replicasets", "ReplicaSet", true},
    {K8sResource::jobs, "batch/v1", "jobs", "Job", true},
    {K8sResource::cronJobs, "batch/v1", "cronjobs", "CronJob", true},
    {K8sResource::ingresses, "networking.k8s.io/v1", "ingresses", "Ingress", true},
    {K8sResource::networkPolicies, "networking.k8s.io/v1", "networkpolicies", "NetworkPolicy", true},
};

} // namespace

std::optional<K8sWrite> k8sWriteTarget(K8sResource resource, const QString &namespaceName, const QString &name)
{
    for (const ApiKind &kind : apiKinds) {
        if (kind.resource != resource)
            continue;
        const QString groupVersion = QLatin1StringView(kind.groupVersion);
        QString path = groupVersion == u"v1" ? QStringLiteral("/api/v1") : QStringLiteral("/apis/") + groupVersion;
        if (kind.namespaced)
            path += QStringLiteral("/namespaces/") + namespaceName;
        path += QLatin1Char('/') + QLatin1StringView(kind.plural) + QLatin1Char('/') + name;
        return K8sWrite{path, QLatin1StringView(kind.kind), kind.namespaced ? namespaceName : QString(), name};
    }
    return std::nullopt;
}

} // namespace obre
