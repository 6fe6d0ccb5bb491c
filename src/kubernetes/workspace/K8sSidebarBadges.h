#pragma once

#include "kubernetes/models/K8sResource.h"
#include "kubernetes/models/NamespaceChoice.h"
#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "kubernetes/models/K8sSection.h"

#include <QString>

namespace obre {

class K8sKindRegistry;
struct KubernetesClusterRuntimeState;

// How a sidebar badge is tinted: nothing to flag, something pending or degraded, something
// failing.
enum class K8sBadgeTone { neutral, amber, red };

// "#3E4A5A", "#F59E0B", "#F87171".
QString badgeHex(K8sBadgeTone tone);

// The status dot of a cluster row; none: the cluster has no live state yet.
QString clusterStatusHex(const std::optional<ClusterConnectionStatus::Kind> &status);

// What one cluster's sidebar badges are read from.
struct K8sSidebarFigures {
    const KubernetesClusterRuntimeState &state;
    const K8sKindRegistry &kinds;
    QString scope = kube::everyNamespace; // the namespace the counts are limited to
    qsizetype portForwards = 0;            // the cluster's saved forwards
    qsizetype issues = 0;                  // the issues detected on this cluster (by its id)
};

// The badge of a resource row: namespaced kinds counted in the scope, cluster-wide kinds,
// events, forwards and issues counted whole; kinds without a badge count 0.
qsizetype sidebarBadgeCount(K8sResource resource, const K8sSidebarFigures &figures);
// The tint looks at the whole cluster whatever the scope: crash-looping or OOM-killed pods and
// unready nodes are red, pending pods, unhealthy deployments and unbound claims amber, any
// issue red.
K8sBadgeTone sidebarBadgeTone(K8sResource resource, const K8sSidebarFigures &figures);
// The sum over a section's kinds, shown on its header.
qsizetype sidebarSectionTotal(K8sSection section, const K8sSidebarFigures &figures);

} // namespace obre
