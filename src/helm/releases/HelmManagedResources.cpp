/*
 * Picks out of a cluster's runtime state the objects that belong to one Helm release and turns
 * them into rows with a readiness text and a health flag. Each kind's list is scanned for matching
 * namespace and labels, an overload of summarise() judges each match, and the rows are sorted by
 * kind and name. Grouping relies on that order.
 */
#include "helm/releases/HelmManagedResources.h"

#include "kubernetes/store/KubernetesClusterRuntimeState.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace obre::helmManaged {

namespace {

// The defaults, no text and healthy, serve the kinds that have no readiness to report, such as
// ConfigMap.
struct Summary {
    QString readiness;
    bool isHealthy = true;
};

// 2 ready of 3 gives "2/3" and unhealthy, 3 of 3 healthy. Missing counts are read as 0, and "0/0"
// is unhealthy because of d > 0.
Summary replicas(std::optional<qint64> ready, std::optional<qint64> desired)
{
    const qint64 r = ready.value_or(0);
    const qint64 d = desired.value_or(0);
    return {QString::number(r) + u'/' + QString::number(d), d > 0 && r >= d};
}

Summary summarise(const kube::Deployment &o)
{
    return replicas(o.status ? o.status->readyReplicas : std::nullopt, o.spec ? o.spec->replicas : std::nullopt);
}
Summary summarise(const kube::StatefulSet &o)
{
    return replicas(o.status ? o.status->readyReplicas : std::nullopt, o.spec ? o.spec->replicas : std::nullopt);
}
Summary summarise(const kube::DaemonSet &o)
{
    // A DaemonSet's spec has no replica count; the desired number follows from the nodes and
    // stands in the status.
    return replicas(o.status ? o.status->numberReady : std::nullopt,
                    o.status ? o.status->desiredNumberScheduled : std::nullopt);
}
Summary summarise(const kube::Service &o)
{
    const std::optional<QString> type = o.spec ? o.spec->type : std::nullopt;
    // ClusterIP is the type Kubernetes assumes when none is given.
    return {type.value_or(u"ClusterIP"_s), true};
}
Summary summarise(const kube::Ingress &) { return {}; }
Summary summarise(const kube::ConfigMap &) { return {}; }
Summary summarise(const kube::ServiceAccount &) { return {}; }
Summary summarise(const kube::PersistentVolumeClaim &o)
{
    const QString phase = o.status ? o.status->phase.value_or(QString()) : QString();
    return {phase, o.isBound()};
}

// The object's type selects the summarise() overload at compile time, so scanning another kind
// needs an overload for it.
template<class Range>
void scan(const kube::HelmRelease &release, const Range &objects, const QString &kind, QList<HelmManagedResource> &out)
{
    for (const auto &object : objects) {
        const auto &meta = object.metadata;
        // An object without a namespace is taken to be in "default", so it can match only a
        // release there.
        const QString ns = meta ? meta->namespaceName.value_or(u"default"_s) : u"default"_s;
        if (ns != release.namespaceName || !isManaged(meta ? meta->labels : std::nullopt, release.name))
            continue;
        const Summary summary = summarise(object);
        // meta needs no test here: without metadata isManaged() got no labels and returned false,
        // so the loop has moved on.
        out.append({kind, meta->name.value_or(QString()), release.namespaceName, summary.readiness, summary.isHealthy});
    }
}

QList<HelmManagedResource> collect(const kube::HelmRelease &release, const KubernetesClusterRuntimeState &state)
{
    QList<HelmManagedResource> out;
    scan(release, state.list<kube::Deployment>(), u"Deployment"_s, out);
    scan(release, state.list<kube::StatefulSet>(), u"StatefulSet"_s, out);
    scan(release, state.list<kube::DaemonSet>(), u"DaemonSet"_s, out);
    scan(release, state.list<kube::Service>(), u"Service"_s, out);
    scan(release, state.list<kube::Ingress>(), u"Ingress"_s, out);
    scan(release, state.list<kube::ConfigMap>(), u"ConfigMap"_s, out);
    scan(release, state.list<kube::ServiceAccount>(), u"ServiceAccount"_s, out);
    scan(release, state.list<kube::PersistentVolumeClaim>(), u"PVC"_s, out);
    // QString's operator< compares UTF-16 code units: the kinds and most names are ASCII.
    std::ranges::stable_sort(out, [](const HelmManagedResource &a, const HelmManagedResource &b) {
        // Comparing the kind first puts equal kinds side by side, which groups() needs; ConfigMap
        // rows thus come before Deployment rows, whatever the scan order.
        return std::tie(a.kind, a.name) < std::tie(b.kind, b.name);
    });
    return out;
}

} // namespace

bool isManaged(const std::optional<kube::Labels> &labels, const QString &releaseName)
{
    if (!labels || labels->isEmpty())
        return false;
    // Either label is enough. A release-name label that names another release does not rule the
    // object out: the instance label is still tried.
    const auto byHelm = labels->constFind(u"meta.helm.sh/release-name"_s);
    if (byHelm != labels->constEnd() && *byHelm == releaseName)
        return true;
    const auto byInstance = labels->constFind(u"app.kubernetes.io/instance"_s);
    return byInstance != labels->constEnd() && *byInstance == releaseName;
}

QList<HelmManagedResource> managedResources(const kube::HelmRelease &release, const KubernetesClusterRuntimeState &state)
{
    return collect(release, state);
}

// Only neighbours are joined: Deployment, Deployment, Service gives two groups, but Deployment,
// Service, Deployment would give three. Rows keep their order inside a group.
QList<HelmManagedGroup> groups(const QList<HelmManagedResource> &resources)
{
    QList<HelmManagedGroup> out;
    for (const HelmManagedResource &resource : resources) {
        if (out.isEmpty() || out.last().kind != resource.kind)
            out.append({resource.kind, {}});
        out.last().resources.append(resource);
    }
    return out;
}

QString kindIcon(const QString &kind)
{
    // The keys must match the kind strings that collect() passes, hence "PVC"; a kind not listed
    // gets the plain box.
    static const QHash<QString, QString> icons{
        {u"Deployment"_s, u"square.3.layers.3d"_s},    {u"StatefulSet"_s, u"cylinder.split.1x2"_s},
        {u"DaemonSet"_s, u"circle.grid.3x3"_s},        {u"ReplicaSet"_s, u"square.stack"_s},
        {u"Pod"_s, u"cube"_s},                         {u"Service"_s, u"network"_s},
        {u"Ingress"_s, u"arrow.triangle.branch"_s},    {u"ConfigMap"_s, u"doc.plaintext"_s},
        {u"Secret"_s, u"lock.doc"_s},                  {u"PVC"_s, u"externaldrive"_s},
        {u"ServiceAccount"_s, u"person.crop.circle"_s}, {u"Job"_s, u"checkmark.circle"_s},
        {u"CronJob"_s, u"clock.arrow.circlepath"_s},
    };
    return icons.value(kind, u"cube.box"_s);
}

} // namespace obre::helmManaged
