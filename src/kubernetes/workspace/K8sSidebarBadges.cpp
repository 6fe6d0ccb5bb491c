/*
 * Works out the sidebar's badge numbers, badge tones and status colours from the cluster state it
 * is given. sidebarBadgeCount decides whether a resource is counted in the selected namespace, as
 * a whole or not at all, then asks the kind's table for the number; sidebarSectionTotal adds those
 * numbers up. sidebarBadgeTone judges the state's lists without applying the selected namespace,
 * so a tone can reflect an object that the number beside it leaves out.
 */
#include "kubernetes/workspace/K8sSidebarBadges.h"
#include "kubernetes/models/NamespaceChoice.h"

#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/models/PersistentVolumeClaim.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/models/WorkloadHealth.h"
#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/store/K8sKindTable.h"
#include "kubernetes/store/KubernetesClusterRuntimeState.h"
#include "kubernetes/workspace/K8sListTally.h"

#include <algorithm>

namespace obre {

using namespace Qt::StringLiterals;

QString badgeHex(K8sBadgeTone tone)
{
    switch (tone) {
    case K8sBadgeTone::neutral:
        return u"#3E4A5A"_s;
    case K8sBadgeTone::amber:
        return u"#F59E0B"_s;
    case K8sBadgeTone::red:
        return u"#F87171"_s;
    }
    // A value that no case names gets the neutral colour.
    return u"#3E4A5A"_s;
}

QString clusterStatusHex(const std::optional<ClusterConnectionStatus::Kind> &status)
{
    using K = ClusterConnectionStatus::Kind;
    // A cluster with no status yet looks the same as one whose status is unknown.
    if (!status)
        return u"#3A4150"_s;
    switch (*status) {
    case K::connected:
        return u"#34C759"_s;
    case K::unreachable:
    case K::unauthorized:
        return u"#F87171"_s;
    case K::connecting:
        return u"#F59E0B"_s;
    case K::unknown:
    case K::metricsUnavailable:
        return u"#3A4150"_s;
    }
    return u"#3A4150"_s;
}

namespace {

enum class Counted { none, inScope, whole };

Counted counted(K8sResource resource)
{
    using R = K8sResource;
    switch (resource) {
    case R::pods:
    case R::deployments:
    case R::daemonSets:
    case R::statefulSets:
    case R::replicaSets:
    case R::jobs:
    case R::cronJobs:
    case R::configMaps:
    case R::secrets:
    case R::services:
    case R::ingresses:
    case R::pvcs:
    case R::helmReleases:
        return Counted::inScope;
    // Volumes, nodes and namespaces belong to no namespace in Kubernetes, so a selected one cannot
    // narrow them. Events do have one, but are counted whole here too.
    case R::pvs:
    case R::nodes:
    case R::namespaces:
    case R::events:
        return Counted::whole;
    default:
        return Counted::none;
    }
}

K8sBadgeTone podTone(const KubernetesClusterRuntimeState &state)
{
    return rememberedTally<K8sBadgeTone>(state.list<kube::Pod>(), [](const auto &pods) {
        bool pending = false;
        for (const kube::Pod &pod : pods) {
            // Red is the strongest tone, so the first such pod ends the loop. A pending pod only
            // sets a flag, because a later pod may still be red: Pending followed by crash-looping
            // gives red.
            if (pod.isCrashLooping() || pod.wasOOMKilled())
                return K8sBadgeTone::red;
            pending = pending || (pod.status && pod.status->phase == u"Pending");
        }
        return pending ? K8sBadgeTone::amber : K8sBadgeTone::neutral;
    });
}

} // namespace

qsizetype sidebarBadgeCount(K8sResource resource, const K8sSidebarFigures &figures)
{
    // These two numbers arrive ready in the figures, so they are returned before counted, which
    // would class both as not counted.
    if (resource == K8sResource::portForwards)
        return figures.portForwards;
    if (resource == K8sResource::issues)
        return figures.issues;
    const Counted how = counted(resource);
    if (how == Counted::none)
        return 0;
    const K8sKindTable *table = figures.kinds.table(resource);
    // A kind with no table, or whose table cannot count, shows 0.
    if (!table || !table->count)
        return 0;
    // No namespace means no narrowing. The every-namespace choice has to be caught here, or it
    // would be passed on as if it were a namespace's name.
    if (how == Counted::whole || kube::isEveryNamespace(figures.scope))
        return table->count(figures.state, std::nullopt);
    return table->count(figures.state, figures.scope);
}

K8sBadgeTone sidebarBadgeTone(K8sResource resource, const K8sSidebarFigures &figures)
{
    const KubernetesClusterRuntimeState &state = figures.state;
    switch (resource) {
    case K8sResource::pods:
        return podTone(state);
    case K8sResource::deployments: {
        // The tables' row verdict: a deployment that wants no replica (scaled to 0, or no count
        // at all) serves nothing, so the badge flags it with the short ones.
        return rememberedTally<K8sBadgeTone>(state.list<kube::Deployment>(), [](const auto &deployments) {
            return std::all_of(deployments.begin(), deployments.end(),
                               [](const kube::Deployment &d) { return kube::replicaCounts(d).isHealthyRow(false); })
                ? K8sBadgeTone::neutral
                : K8sBadgeTone::amber;
        });
    }
    case K8sResource::pvcs: {
        // all_of holds for an empty list, so no claims at all gives neutral; a single unbound
        // claim gives amber. Deployments and nodes treat an empty list the same way.
        const auto &claims = state.list<kube::PersistentVolumeClaim>();
        return std::ranges::all_of(claims, [](const kube::PersistentVolumeClaim &c) { return c.isBound(); })
            ? K8sBadgeTone::neutral
            : K8sBadgeTone::amber;
    }
    case K8sResource::nodes: {
        // Nodes have no amber step: one that fails the test turns the badge red.
        return rememberedTally<K8sBadgeTone>(state.list<kube::Node>(), [](const auto &nodes) {
            return std::all_of(nodes.begin(), nodes.end(), [](const kube::Node &n) { return n.readyState(); })
                ? K8sBadgeTone::neutral
                : K8sBadgeTone::red;
        });
    }
    case K8sResource::issues:
        return figures.issues > 0 ? K8sBadgeTone::red : K8sBadgeTone::neutral;
    default:
        return K8sBadgeTone::neutral;
    }
}

qsizetype sidebarSectionTotal(K8sSection section, const K8sSidebarFigures &figures)
{
    qsizetype total = 0;
    // Resources without a count add 0. In one section, some numbers may follow the selected
    // namespace while others cover the cluster.
    for (K8sResource resource : resources(section))
        total += sidebarBadgeCount(resource, figures);
    return total;
}

} // namespace obre
