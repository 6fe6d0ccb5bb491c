#pragma once

#include "kubernetes/models/ApplicationGrouping.h"
#include "kubernetes/store/K8sListDelta.h"

#include <optional>

namespace obre {

// What grouping a cluster's lists anew changes in its applications as they are.
struct K8sApplicationRegrouping {
    K8sListDelta<kube::KubernetesApplication> delta;
    // The whole grouping, given instead of the delta when that would change more than
    // `largest` applications (the delta is then empty).
    std::optional<QList<kube::KubernetesApplication>> applications;
};

// The applications are compared with `base` as the grouping hands them over and only those
// that differ are kept, so that a large cluster's applications are never held twice. Gives
// what `k8sListDelta(base, groupApplications(input))` gives.
K8sApplicationRegrouping k8sRegroupApplications(const kube::ApplicationGroupingInput &input,
                                                const K8sObjectList<kube::KubernetesApplication> &base,
                                                qsizetype largest);

} // namespace obre
