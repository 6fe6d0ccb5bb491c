#pragma once

#include "kubernetes/models/DaemonSet.h"
#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/ReplicaSet.h"
#include "kubernetes/models/StatefulSet.h"

namespace obre::kube {

// The replicas a workload asks for and has ready; a missing figure counts as 0.
struct ReplicaCounts {
    qint64 desired = 0;
    qint64 ready = 0;
    // The one health verdict of a workload, which tables, the sidebar and the namespace counts
    // share: every desired replica is ready. A workload scaled to 0 asks for nothing and so is
    // healthy, and more ready than desired (a rollout's surge) is healthy too.
    bool isHealthy() const { return ready >= desired; }
};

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

} // namespace obre::kube
