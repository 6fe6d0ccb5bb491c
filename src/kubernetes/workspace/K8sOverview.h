#pragma once

#include "kubernetes/models/K8sResource.h"

#include <QList>
#include <QString>

#include <optional>

namespace obre {

struct KubernetesClusterRuntimeState;

// One card of the overview: a count, a line under it, and the page it opens.
struct K8sSummaryCard {
    QString label;
    qsizetype value = 0;
    QString icon;
    QString sub;
    QString color;
    K8sResource navigate = K8sResource::overview;

    bool operator==(const K8sSummaryCard &) const = default;
};

// The eight cards, in two rows of four: nodes, pods, namespaces, deployments, services,
// crash-looping pods, GPU nodes, Helm releases.
QList<K8sSummaryCard> summaryCards(const KubernetesClusterRuntimeState &state);
// The same with the running and crash-looping pods counted by the caller (who follows them
// pod by pod rather than passing over every pod).
QList<K8sSummaryCard> summaryCards(const KubernetesClusterRuntimeState &state, qsizetype runningPods,
                                   qsizetype crashLoopingPods);

// Why the overview has nothing to count: shown in place of the cards while the cluster has no
// objects and no kind of it has been listed, so that a cluster out of reach never reads as an
// empty healthy one.
struct K8sOverviewNotice {
    QString title;
    QString detail;
    bool isError = false;

    bool operator==(const K8sOverviewNotice &) const = default;
};
std::optional<K8sOverviewNotice> overviewNotice(const KubernetesClusterRuntimeState &state);

} // namespace obre
