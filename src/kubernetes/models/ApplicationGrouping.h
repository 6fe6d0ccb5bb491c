#pragma once

#include "kubernetes/models/KubernetesApplication.h"

#include <functional>

namespace obre::kube {

// The lists of one cluster that applications are formed from.
struct ApplicationGroupingInput {
    QList<HelmRelease> helmReleases;
    QList<Deployment> deployments;
    QList<StatefulSet> statefulSets;
    QList<DaemonSet> daemonSets;
    QList<SharedPod> pods;
    QList<Service> services;
    QList<Ingress> ingresses;
    QList<PersistentVolumeClaim> pvcs;
    QList<ServiceAccount> serviceAccounts;
};

// Groups workloads by Helm release, then by the "app.kubernetes.io/instance",
// "app.kubernetes.io/name" and "app" labels, else alone; attaches pods by selector and the
// other objects by label. Candidates are tried in the order their applications were formed,
// so the same lists always give the same result. Sorted by namespace, then name.
QList<KubernetesApplication> groupApplications(const ApplicationGroupingInput &input);
// The same applications in the same order, handed to `take` one at a time and never all held
// at once: for a caller that keeps a few of them.
void forEachApplication(const ApplicationGroupingInput &input,
                        const std::function<void(KubernetesApplication &&)> &take);

// The grouping key: "helm|", "instance|", "kname|", "app|" or "solo|", the namespace, "|", a value.
QString applicationKey(const std::optional<Labels> &labels, const QString &namespaceName, const QString &name);
ApplicationSource applicationSource(const std::optional<Labels> &labels, const QString &kind, const QString &name);
QString applicationName(const std::optional<Labels> &labels, const QString &fallback);
// "nginx-ingress-4.7.1" -> "nginx-ingress".
QString chartNameWithoutVersion(const QString &chart);

} // namespace obre::kube
