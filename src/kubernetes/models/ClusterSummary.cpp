#include "kubernetes/models/ClusterSummary.h"

namespace obre::kube {

ClusterSummary ClusterSummary::summarize(const QList<Node> &nodes, const QList<Pod> &pods, qint64 namespaceCount,
                                         qint64 serviceCount, qint64 ingressCount, qint64 pvcCount,
                                         const QString &serverVersion, const QDateTime &now)
{
    ClusterSummary summary;
    summary.nodeCount = nodes.size();
    for (const Node &node : nodes) {
        summary.readyNodes += node.readyState();
        const qint64 gpus = node.gpuCount();
        summary.gpuNodeCount += gpus >= 1;
        summary.totalGPUs += gpus;
    }
    summary.podCount = pods.size();
    for (const Pod &pod : pods) {
        const QString phase = pod.status ? pod.status->phase.value_or(QString()) : QString();
        summary.runningPods += phase == u"Running";
        summary.pendingPods += phase == u"Pending";
        summary.failedPods += phase == u"Failed";
        summary.crashLoopPods += pod.isCrashLooping();
    }
    summary.namespaceCount = namespaceCount;
    summary.serviceCount = serviceCount;
    summary.ingressCount = ingressCount;
    summary.pvcCount = pvcCount;
    summary.serverVersion = serverVersion;
    summary.lastUpdated = now;
    return summary;
}

} // namespace obre::kube
