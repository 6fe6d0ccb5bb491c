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
    static ClusterSummary summarize(const QList<Node> &nodes, const QList<Pod> &pods, qint64 namespaceCount,
                                    qint64 serviceCount, qint64 ingressCount, qint64 pvcCount,
                                    const QString &serverVersion,
                                    const QDateTime &now = QDateTime::currentDateTimeUtc());
};

} // namespace obre::kube
