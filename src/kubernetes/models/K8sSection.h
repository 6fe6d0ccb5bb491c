#pragma once

#include "kubernetes/models/K8sResource.h"

namespace obre {

// The groups in which the sidebars present the workspace's pages, in the order shown.
enum class K8sSection {
    overview,
    applications,
    nodes,
    workloads,
    config,
    network,
    storage,
    namespaces,
    events,
    helm,
    access,
    crds,
    issues
};

QString title(K8sSection section);
QString toRaw(K8sSection section);
std::optional<K8sSection> k8sSectionFromRaw(QStringView raw);
QString icon(K8sSection section);
QList<K8sSection> allK8sSections();

// A section opens either one page by itself or shows a header over its pages; never both.
std::optional<K8sResource> directResource(K8sSection section);
QList<K8sResource> resources(K8sSection section);

} // namespace obre
