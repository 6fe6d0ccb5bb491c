#pragma once

#include "kubernetes/models/Node.h"
#include "kubernetes/models/Pod.h"

namespace obre::kube {

// The headline counts of one connected cluster, rebuilt by the store on every full refresh.
struct ClusterSummary {
    qint64 nodeCount = 0;
    qint64 readyNodes = 0;
    qint64 podCount = 0;
    qint64 runningPods = 0;
    qint64 pendingPods = 0;
    qint64 failedPods = 0;
    qint64 namespaceCount = 0;
    qint64 serviceCount = 0;
    qint64 ingressCount = 0;
    qint64 pvcCount = 0;
    qint64 gpuNodeCount = 0;
    qint64 totalGPUs = 0;
    qint64 helmReleaseCount = 0;
    qint64 crashLoopPods = 0;
    qint64 evictedPods = 0;
    QString serverVersion; // kept across rebuilds
    std::optional<QDateTime> lastUpdated;

    // The counts of one refresh's lists; Helm releases and evicted pods are not counted.
    // Any ranges of nodes and pods (lists, the store's object lists), read in place.
    template<typename Nodes, typename Pods>
    static ClusterSummary summarize(const Nodes &nodes, const Pods &pods, qint64 namespaceCount, qint64 serviceCount,
                                    qint64 ingressCount, qint64 pvcCount, const QString &serverVersion,
                                    const QDateTime &now = QDateTime::currentDateTimeUtc());

private:
    void countNode(const Node &node);
    void countPod(const Pod &pod);
};

template<typename Nodes, typename Pods>
ClusterSummary ClusterSummary::summarize(const Nodes &nodes, const Pods &pods, qint64 namespaceCount,
                                         qint64 serviceCount, qint64 ingressCount, qint64 pvcCount,
                                         const QString &serverVersion, const QDateTime &now)
{
    ClusterSummary summary;
    for (const Node &node : nodes)
        summary.countNode(node);
    for (const Pod &pod : pods)
        summary.countPod(pod);
    summary.namespaceCount = namespaceCount;
    summary.serviceCount = serviceCount;
    summary.ingressCount = ingressCount;
    summary.pvcCount = pvcCount;
    summary.serverVersion = serverVersion;
    summary.lastUpdated = now;
    return summary;
}

} // namespace obre::kube
