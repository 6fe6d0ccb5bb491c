#include "kubernetes/workspace/K8sOverview.h"

#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/HelmRelease.h"
#include "kubernetes/models/KubeNamespace.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/models/Service.h"
#include "kubernetes/models/WorkloadHealth.h"
#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/store/KubernetesClusterRuntimeState.h"
#include "kubernetes/workspace/K8sListTally.h"

#include <algorithm>

namespace obre {

namespace {

// The first "Ready" condition decides; a later one is never looked at.
bool nodeReady(const kube::Node &node)
{
    if (!node.status || !node.status->conditions)
        return false;
    for (const auto &condition : *node.status->conditions)
        if (condition.type == u"Ready")
            return condition.status == u"True";
    return false;
}

struct NodeTally {
    qsizetype ready = 0, gpuNodes = 0, gpus = 0;
};

} // namespace

QList<K8sSummaryCard> summaryCards(const KubernetesClusterRuntimeState &state)
{
    qsizetype running = 0, crashLooping = 0;
    for (const kube::Pod &pod : state.list<kube::Pod>()) {
        running += pod.status && pod.status->phase == u"Running" ? 1 : 0;
        crashLooping += pod.isCrashLooping() ? 1 : 0;
    }
    return summaryCards(state, running, crashLooping);
}

QList<K8sSummaryCard> summaryCards(const KubernetesClusterRuntimeState &state, qsizetype running,
                                   qsizetype crashLooping)
{
    const auto &nodes = state.list<kube::Node>();
    const auto &pods = state.list<kube::Pod>();
    const auto &deployments = state.list<kube::Deployment>();
    const auto &services = state.list<kube::Service>();
    const auto &releases = state.list<kube::HelmRelease>();
    const auto [ready, gpuNodes, gpus] = rememberedTally<NodeTally>(nodes, [](const auto &list) {
        NodeTally tally;
        for (const kube::Node &node : list) {
            tally.ready += nodeReady(node) ? 1 : 0;
            const qint64 count = node.gpuCount();
            if (count >= 1) {
                ++tally.gpuNodes;
                tally.gpus += count;
            }
        }
        return tally;
    });
    const qsizetype healthy = rememberedTally<qsizetype>(deployments, [](const auto &list) {
        // At least one replica wanted, and that many ready: a deployment scaled to 0 is not healthy.
        return qsizetype(std::count_if(list.begin(), list.end(), [](const kube::Deployment &d) {
            return kube::replicaCounts(d).isHealthyRow(false);
        }));
    });
    const qsizetype balancers = rememberedTally<qsizetype>(services, [](const auto &list) {
        return qsizetype(std::count_if(
            list.begin(), list.end(), [](const kube::Service &service) { return service.effectiveType() == u"LoadBalancer"; }));
    });
    const qsizetype deployed = rememberedTally<qsizetype>(releases, [](const auto &list) {
        return qsizetype(
            std::count_if(list.begin(), list.end(), [](const kube::HelmRelease &release) { return release.status == u"deployed"; }));
    });
    const auto number = [](qsizetype n, const char *suffix) { return QString::number(n) + QLatin1StringView(suffix); };
    QList<K8sSummaryCard> cards{
        {QStringLiteral("Nodes"), nodes.size(), QStringLiteral("server.rack"), number(ready, " ready"),
         QStringLiteral("#3B82F6"), K8sResource::nodes},
        {QStringLiteral("Pods"), pods.size(), QStringLiteral("square.stack.3d.up"), number(running, " running"),
         QStringLiteral("#34C759"), K8sResource::pods},
        {QStringLiteral("Namespaces"), state.list<kube::KubeNamespace>().size(), QStringLiteral("cube"),
         QStringLiteral("active"), QStringLiteral("#F59E0B"), K8sResource::namespaces},
        {QStringLiteral("Deployments"), deployments.size(), QStringLiteral("arrow.triangle.2.circlepath"),
         number(healthy, " healthy"), QStringLiteral("#A855F7"), K8sResource::deployments},
        {QStringLiteral("Services"), services.size(), QStringLiteral("network"), number(balancers, " LB"),
         QStringLiteral("#06B6D4"), K8sResource::services},
        {QStringLiteral("CrashLoop"), crashLooping, QStringLiteral("exclamationmark.triangle.fill"),
         QStringLiteral("need attention"), crashLooping > 0 ? QStringLiteral("#F87171") : QStringLiteral("#6E6E6E"),
         K8sResource::pods},
        {QStringLiteral("GPU Nodes"), gpuNodes, QStringLiteral("cpu"), number(gpus, " GPUs"), QStringLiteral("#A855F7"),
         K8sResource::nodes},
        {QStringLiteral("Helm"), releases.size(), QStringLiteral("shippingbox.fill"),
         // A count of zero that is only a refusal says so.
         releases.isEmpty() && !state.load(K8sResource::helmReleases).displayText().isEmpty()
             ? state.load(K8sResource::helmReleases).displayText()
             : number(deployed, " deployed"),
         QStringLiteral("#F59E0B"), K8sResource::helmReleases},
    };
    // While a connection lists the cluster, a kind not listed in full yet reads as loading:
    // neither as an empty one nor, with its first pages in, as a final count.
    using Kind = ClusterConnectionStatus::Kind;
    const Kind status = state.connectionStatus.kind;
    const bool listing = state.isLoading || status == Kind::connecting || status == Kind::connected
        || status == Kind::metricsUnavailable;
    for (K8sSummaryCard &card : cards) {
        const K8sResource kind = card.label == u"GPU Nodes" ? K8sResource::nodes : card.navigate;
        if (listing && state.load(kind).state == K8sKindLoad::State::notLoaded)
            card.sub = QStringLiteral("loading…");
    }
    return cards;
}

std::optional<K8sOverviewNotice> overviewNotice(const KubernetesClusterRuntimeState &state)
{
    for (const K8sKindDescriptor *kind : K8sKindRegistry::shared().kinds()) {
        const K8sResource resource = *kind->resource;
        if (state.load(resource).state == K8sKindLoad::State::loaded || state.rows(resource).size() > 0)
            return std::nullopt;
    }
    using Kind = ClusterConnectionStatus::Kind;
    const ClusterConnectionStatus &status = state.connectionStatus;
    switch (status.kind) {
    case Kind::unreachable:
        return K8sOverviewNotice{QStringLiteral("Cannot reach this cluster"), status.text, true};
    case Kind::unauthorized:
        return K8sOverviewNotice{QStringLiteral("The cluster refused the credentials"),
                                 state.lastError.value_or(QStringLiteral("The API server answered 401 Unauthorized.")),
                                 true};
    case Kind::connected:
    case Kind::metricsUnavailable:
    case Kind::connecting:
    case Kind::unknown:
        break;
    }
    if (state.lastError)
        return K8sOverviewNotice{QStringLiteral("Could not load this cluster"), *state.lastError, true};
    if (status.kind == Kind::connecting || state.isLoading || status.kind == Kind::connected
        || status.kind == Kind::metricsUnavailable)
        return K8sOverviewNotice{QStringLiteral("Loading…"), QStringLiteral("Listing the cluster's resources."), false};
    return K8sOverviewNotice{QStringLiteral("Not connected"),
                             QStringLiteral("Connect to the cluster to see its resources."), false};
}

} // namespace obre
