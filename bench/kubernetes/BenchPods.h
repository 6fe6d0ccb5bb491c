#pragma once

// The pods of the benches' made-up clusters, without a server: names, namespaces, ages and
// phases spread as a large cluster's are.

#include "kubernetes/models/Pod.h"
#include "kubernetes/store/KubernetesStore.h"

#include <QDateTime>

namespace obre::bench {

// Pod `i`: its identity, its creation `i * 37` s before `now`, and its phase (one in 17 pending).
inline kube::Pod benchPod(int i, const QDateTime &now)
{
    kube::Pod pod;
    pod.metadata = kube::ObjectMeta{};
    pod.metadata->uid = QStringLiteral("uid-%1").arg(i);
    pod.metadata->name =
        QStringLiteral("service-%1-%2-7d4b9c6f5-%3").arg(i % 97).arg(i % 13).arg(i, 5, 10, QChar(u'0'));
    pod.metadata->namespaceName = QStringLiteral("team-%1").arg(i % 20);
    pod.metadata->creationTimestamp = now.addSecs(-i * 37).toString(Qt::ISODate);
    pod.status = kube::PodStatus{};
    pod.status->phase = i % 17 == 0 ? QStringLiteral("Pending") : QStringLiteral("Running");
    return pod;
}

// The `count` pods `make(i)` makes.
template<typename Make>
QList<kube::Pod> benchPods(int count, Make &&make)
{
    QList<kube::Pod> pods;
    pods.reserve(count);
    for (int i = 0; i < count; ++i)
        pods.append(make(i));
    return pods;
}

// A cluster named "bench" in `store`, holding `pods`.
inline KubernetesClusterRecord addBenchCluster(KubernetesStore &store, const QList<kube::Pod> &pods)
{
    KubernetesClusterRecord record;
    record.contextName = QStringLiteral("bench");
    store.setClusters({record});
    store.mergeListing(record.id, pods);
    return record;
}

} // namespace obre::bench
