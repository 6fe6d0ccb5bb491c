#pragma once

#include "AppTestSupport.h"

#include "kubernetes/store/KubernetesStore.h"

#include <QString>

namespace obre::apptest {

// A cluster in the test program's store whose pods ("<prefix>000", "<prefix>001", … in "shop", uids
// "uid-000", …) are listed and loaded; gone from the store again with this object.
class ClusterWithPods {
public:
    ClusterWithPods(const QString &podPrefix, int count)
        : store(apptest::root().kubernetesStore())
    {
        cluster.contextName = QStringLiteral("dev-cluster");
        store.setClusters({cluster});
        QList<kube::Pod> pods;
        for (int i = 0; i < count; ++i) {
            kube::Pod pod;
            pod.metadata = kube::ObjectMeta{};
            pod.metadata->uid = QStringLiteral("uid-%1").arg(i, 3, 10, QLatin1Char('0'));
            pod.metadata->name = podPrefix + QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
            pod.metadata->namespaceName = QStringLiteral("shop");
            pods.append(pod);
        }
        store.mergeListing(cluster.id, pods);
        store.setKindLoad(cluster.id, K8sResource::pods, {K8sKindLoad::State::loaded, {}});
    }
    ~ClusterWithPods()
    {
        store.removeState(cluster.id);
        store.setNavSelection(std::nullopt);
        store.setClusters({});
    }
    ClusterWithPods(const ClusterWithPods &) = delete;
    ClusterWithPods &operator=(const ClusterWithPods &) = delete;

    KubernetesStore &store;
    KubernetesClusterRecord cluster;
};

} // namespace obre::apptest
