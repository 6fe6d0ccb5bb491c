#pragma once

#include "RealServerChild.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/store/K8sObjectList.h"

namespace obre::bench {

// The sum of podDigest over a cluster's pods, as the server sums its own: equal when the store
// holds each pod at the server's version. Over a copy sharing the store's objects, so it can run
// on a worker.
inline quint64 storeDigest(const K8sObjectList<kube::Pod> &pods)
{
    static const QString none;
    quint64 digest = 0;
    for (const kube::Pod &pod : pods)
        if (pod.metadata)
            digest += podDigest(pod.metadata->uid ? *pod.metadata->uid : none,
                                pod.metadata->resourceVersion ? *pod.metadata->resourceVersion : none);
    return digest;
}

} // namespace obre::bench
