#pragma once

#include "kubernetes/models/ConfigMap.h"
#include "kubernetes/models/DaemonSet.h"
#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/HelmRelease.h"
#include "kubernetes/models/Ingress.h"
#include "kubernetes/models/PersistentVolumeClaim.h"
#include "kubernetes/models/Service.h"
#include "kubernetes/models/ServiceAccount.h"
#include "kubernetes/models/StatefulSet.h"

#include <QList>
#include <QString>

namespace obre {

struct KubernetesClusterRuntimeState;

// One cluster object that belongs to a Helm release, summarised for the release inspector.
struct HelmManagedResource {
    QString kind; // "Deployment", "StatefulSet", "DaemonSet", "Service", "Ingress", "ConfigMap", "ServiceAccount", "PVC"
    QString name;
    QString namespaceName; // the release's
    QString readiness;     // possibly empty
    bool isHealthy = false;
    bool operator==(const HelmManagedResource &) const = default;
};

// A group of one kind, in the order the inspector shows them.
struct HelmManagedGroup {
    QString kind;
    QList<HelmManagedResource> resources;
};

namespace helmManaged {

// Labelled with the release's name under "meta.helm.sh/release-name", or else under
// "app.kubernetes.io/instance". Annotations are never consulted.
bool isManaged(const std::optional<kube::Labels> &labels, const QString &releaseName);

// The release's objects of the eight scanned kinds in its namespace (an object without one is
// in "default"), sorted by kind, then name (code-point order).
QList<HelmManagedResource> managedResources(const kube::HelmRelease &release, const KubernetesClusterRuntimeState &state);

// The sorted list cut into runs of one kind.
QList<HelmManagedGroup> groups(const QList<HelmManagedResource> &resources);

// The symbol name shown before a kind's group.
QString kindIcon(const QString &kind);

} // namespace helmManaged

} // namespace obre
