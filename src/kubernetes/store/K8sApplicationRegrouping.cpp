/*
 * Streams the newly grouped applications past the current list and notes the changed, the new and
 * the vanished; past the limit it drops the notes and groups everything again into a full list.
 */
#include "kubernetes/store/K8sApplicationRegrouping.h"

#include <vector>

namespace obre {

K8sApplicationRegrouping k8sRegroupApplications(const kube::ApplicationGroupingInput &input,
                                                const K8sObjectList<kube::KubernetesApplication> &base,
                                                qsizetype largest)
{
    K8sApplicationRegrouping result;
    K8sListDelta<kube::KubernetesApplication> &delta = result.delta;
    delta.base = base.generation();
    // One flag for each row of the base; a row still unset after the grouping has vanished.
    std::vector<bool> listed(std::size_t(base.size()), false);
    bool tooLarge = false;
    kube::forEachApplication(input, [&](kube::KubernetesApplication &&app) {
        const std::optional<qsizetype> row = base.rowOf(k8sObjectId(app));
        if (row)
            listed[std::size_t(*row)] = true;
        if (tooLarge)
            return;
        // An equal resource version counts as unchanged. An application without a version is
        // always taken as changed.
        const std::optional<QString> version = k8sResourceVersion(app);
        if (row && version && version == k8sResourceVersion(base.at(*row)))
            return;
        if (delta.upserts.size() == largest) {
            // The whole grouping is made again below: what was kept of it is of no use.
            tooLarge = true;
            delta.upserts = {};
            return;
        }
        delta.upserts.append(std::move(app));
    });
    for (qsizetype row = 0; row < base.size() && !tooLarge; ++row)
        if (!listed[std::size_t(row)]) {
            delta.removed.append(base.idAt(row));
            // Changed and removed rows share one limit: with a largest of 3, two upserts and two
            // removals are too many.
            tooLarge = delta.upserts.size() + delta.removed.size() > largest;
        }
    if (tooLarge) {
        delta = {};
        delta.base = base.generation();
        result.applications = kube::groupApplications(input);
    }
    return result;
}

} // namespace obre
