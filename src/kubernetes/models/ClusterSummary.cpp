/*
 * Adds nodes and pods to the running counts of a summary, one object at a time.
 */
#include "kubernetes/models/ClusterSummary.h"

namespace obre::kube {

void ClusterSummary::countNode(const Node &node)
{
    ++nodeCount;
    readyNodes += node.readyState();
    const qint64 gpus = node.gpuCount();
    // A node with 4 GPUs adds 1 here and 4 to the total.
    gpuNodeCount += gpus >= 1;
    totalGPUs += gpus;
}

void ClusterSummary::countPod(const Pod &pod)
{
    ++podCount;
    const QString phase = pod.status ? pod.status->phase.value_or(QString()) : QString();
    runningPods += phase == u"Running";
    pendingPods += phase == u"Pending";
    failedPods += phase == u"Failed";
    crashLoopPods += pod.isCrashLooping();
}

} // namespace obre::kube
