#include "kubernetes/models/K8sResource.h"

namespace obre {

namespace {

constexpr std::array<const char *, k8sResourceCount> titles{"Overview",
                                                            "Applications",
                                                            "Pods",
                                                            "Deployments",
                                                            "DaemonSets",
                                                            "StatefulSets",
                                                            "ReplicaSets",
                                                            "Replication Controllers",
                                                            "Jobs",
                                                            "CronJobs",
                                                            "ConfigMaps",
                                                            "Secrets",
                                                            "Resource Quotas",
                                                            "Limit Ranges",
                                                            "Horizontal Pod Autoscalers",
                                                            "Pod Disruption Budgets",
                                                            "Priority Classes",
                                                            "Runtime Classes",
                                                            "Leases",
                                                            "Mutating Webhook Configurations",
                                                            "Validating Webhook Configurations",
                                                            "Services",
                                                            "Endpoint Slices",
                                                            "Endpoints",
                                                            "Ingresses",
                                                            "Ingress Classes",
                                                            "Network Policies",
                                                            "Port Forwards",
                                                            "Persistent Volume Claims",
                                                            "Persistent Volumes",
                                                            "Storage Classes",
                                                            "Nodes",
                                                            "Namespaces",
                                                            "Events",
                                                            "Charts",
                                                            "Releases",
                                                            "Service Accounts",
                                                            "Cluster Roles",
                                                            "Roles",
                                                            "Cluster Role Bindings",
                                                            "Role Bindings",
                                                            "Definitions",
                                                            "Issues"};

static_assert(int(K8sResource::issues) == k8sResourceCount - 1);

} // namespace

QString title(K8sResource resource)
{
    return QLatin1String(titles[size_t(resource)]);
}

} // namespace obre
