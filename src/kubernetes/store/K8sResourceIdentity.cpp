#include "kubernetes/store/K8sResourceIdentity.h"

#include <QHash>
#include <QStringList>

namespace obre {

QString k8sKindForPlural(const QString &plural)
{
    static const QHash<QString, QString> kinds{
        {QStringLiteral("pods"), QStringLiteral("Pod")},
        {QStringLiteral("nodes"), QStringLiteral("Node")},
        {QStringLiteral("namespaces"), QStringLiteral("Namespace")},
        {QStringLiteral("services"), QStringLiteral("Service")},
        {QStringLiteral("endpoints"), QStringLiteral("Endpoints")},
        {QStringLiteral("endpointslices"), QStringLiteral("EndpointSlice")},
        {QStringLiteral("deployments"), QStringLiteral("Deployment")},
        {QStringLiteral("statefulsets"), QStringLiteral("StatefulSet")},
        {QStringLiteral("daemonsets"), QStringLiteral("DaemonSet")},
        {QStringLiteral("replicasets"), QStringLiteral("ReplicaSet")},
        {QStringLiteral("replicationcontrollers"), QStringLiteral("ReplicationController")},
        {QStringLiteral("jobs"), QStringLiteral("Job")},
        {QStringLiteral("cronjobs"), QStringLiteral("CronJob")},
        {QStringLiteral("configmaps"), QStringLiteral("ConfigMap")},
        {QStringLiteral("secrets"), QStringLiteral("Secret")},
        {QStringLiteral("persistentvolumes"), QStringLiteral("PersistentVolume")},
        {QStringLiteral("persistentvolumeclaims"), QStringLiteral("PersistentVolumeClaim")},
        {QStringLiteral("storageclasses"), QStringLiteral("StorageClass")},
        {QStringLiteral("ingresses"), QStringLiteral("Ingress")},
        {QStringLiteral("ingressclasses"), QStringLiteral("IngressClass")},
        {QStringLiteral("networkpolicies"), QStringLiteral("NetworkPolicy")},
        {QStringLiteral("serviceaccounts"), QStringLiteral("ServiceAccount")},
        {QStringLiteral("roles"), QStringLiteral("Role")},
        {QStringLiteral("rolebindings"), QStringLiteral("RoleBinding")},
        {QStringLiteral("clusterroles"), QStringLiteral("ClusterRole")},
        {QStringLiteral("clusterrolebindings"), QStringLiteral("ClusterRoleBinding")},
        {QStringLiteral("events"), QStringLiteral("Event")},
        {QStringLiteral("horizontalpodautoscalers"), QStringLiteral("HorizontalPodAutoscaler")},
        {QStringLiteral("poddisruptionbudgets"), QStringLiteral("PodDisruptionBudget")},
        {QStringLiteral("limitranges"), QStringLiteral("LimitRange")},
        {QStringLiteral("resourcequotas"), QStringLiteral("ResourceQuota")},
        {QStringLiteral("priorityclasses"), QStringLiteral("PriorityClass")},
        {QStringLiteral("runtimeclasses"), QStringLiteral("RuntimeClass")},
        {QStringLiteral("leases"), QStringLiteral("Lease")},
        {QStringLiteral("mutatingwebhookconfigurations"), QStringLiteral("MutatingWebhookConfiguration")},
        {QStringLiteral("validatingwebhookconfigurations"), QStringLiteral("ValidatingWebhookConfiguration")},
        {QStringLiteral("customresourcedefinitions"), QStringLiteral("CustomResourceDefinition")},
    };
    QString lower = plural.toLower();
    if (const auto it = kinds.constFind(lower); it != kinds.cend())
        return *it;
    if (lower.endsWith(QLatin1Char('s')))
        lower.chop(1);
    if (!lower.isEmpty())
        lower[0] = lower[0].toUpper();
    return lower;
}

K8sResourceIdentityParts k8sResourceIdentity(const QString &path)
{
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return {QStringLiteral("Resource"), path, {}};
    K8sResourceIdentityParts parts;
    parts.name = pieces.last();
    parts.kind = k8sKindForPlural(pieces.at(pieces.size() - 2));
    const qsizetype at = pieces.indexOf(QStringLiteral("namespaces"));
    if (at >= 0 && at + 1 < pieces.size())
        parts.namespaceName = pieces.at(at + 1);
    return parts;
}

} // namespace obre
