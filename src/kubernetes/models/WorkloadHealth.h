#pragma once

#include "kubernetes/models/DaemonSet.h"
#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/ReplicaSet.h"
#include "kubernetes/models/StatefulSet.h"

#include <type_traits>

namespace obre::kube {

// The replicas a workload asks for and has ready; a missing figure counts as 0.
struct ReplicaCounts {
    qint64 desired = 0;
    qint64 ready = 0;
    // The one health verdict of a workload, which tables, the sidebar and the namespace counts
    // share: every desired replica is ready. A workload scaled to 0 asks for nothing and so is
    // healthy, and more ready than desired (a rollout's surge) is healthy too.
    bool isHealthy() const { return ready >= desired; }
    // The resource tables' stricter verdict: at least one replica wanted and the ready count
    // reaching it; `exact` (stateful and daemon sets) also takes a surge above it as unsettled.
    bool isHealthyRow(bool exact) const { return desired > 0 && (exact ? ready == desired : ready >= desired); }
};

// Whether a table row of the kind wants exactly its desired count ready.
template<class Workload>
inline constexpr bool wantsExactlyReady = std::is_same_v<Workload, StatefulSet> || std::is_same_v<Workload, DaemonSet>;

template<class Workload>
ReplicaCounts replicaCounts(const Workload &workload)
{
    return {workload.spec ? workload.spec->replicas.value_or(0) : 0,
            workload.status ? workload.status->readyReplicas.value_or(0) : 0};
}

inline ReplicaCounts replicaCounts(const DaemonSet &daemonSet)
{
    if (!daemonSet.status)
        return {};
    return {daemonSet.status->desiredNumberScheduled.value_or(0), daemonSet.status->numberReady.value_or(0)};
}

template<class Workload>
bool isHealthy(const Workload &workload)
{
    return replicaCounts(workload).isHealthy();
}

// The daemon and replica set inspectors' stricter verdict: the set says how many it wants,
// wants at least one, and has that many ready. A set scaled to 0, or one whose wanted count is
// missing, is not shown healthy there, though the tables count it so.
inline bool isFullyReady(std::optional<qint64> desired, std::optional<qint64> ready)
{
    return desired && *desired > 0 && ready.value_or(0) >= *desired;
}
inline bool isFullyReady(const DaemonSet &daemonSet)
{
    return daemonSet.status
        && isFullyReady(daemonSet.status->desiredNumberScheduled, daemonSet.status->numberReady);
}
inline bool isFullyReady(const ReplicaSet &replicaSet)
{
    return replicaSet.spec
        && isFullyReady(replicaSet.spec->replicas, replicaSet.status ? replicaSet.status->readyReplicas : std::nullopt);
}

} // namespace obre::kube
