#include "kubernetes/models/ApplicationGrouping.h"

#include <QCryptographicHash>
#include <QHash>

#include <algorithm>
#include <vector>

namespace obre::kube {

namespace {

const QString helmLabel = QStringLiteral("meta.helm.sh/release-name");
const QString instanceLabel = QStringLiteral("app.kubernetes.io/instance");
const QString nameLabel = QStringLiteral("app.kubernetes.io/name");
const QString appLabel = QStringLiteral("app");

const QStringList &matchKeys()
{
    static const QStringList keys{appLabel, instanceLabel, nameLabel, helmLabel};
    return keys;
}

// An application while the grouping runs. A bucket whose name is empty has not been claimed.
struct AppBucket {
    QString key;
    KubernetesApplication app;

    Labels groupingLabels() const
    {
        const QList<Labels> maps = app.workloadLabels();
        Labels result;
        for (const QString &key : matchKeys())
            for (const Labels &map : maps)
                if (const auto value = map.constFind(key); value != map.constEnd()) {
                    result.insert(key, *value);
                    break;
                }
        if (app.helmRelease)
            result.insert(helmLabel, app.helmRelease->name);
        return result;
    }

    // Whether the pod, of this bucket's namespace, belongs to it.
    bool ownsPod(const Labels &podLabels) const
    {
        const auto selects = [&](const std::optional<LabelSelector> &selector) {
            if (!selector || !selector->matchLabels || selector->matchLabels->isEmpty())
                return false;
            for (auto it = selector->matchLabels->constBegin(); it != selector->matchLabels->constEnd(); ++it)
                if (podLabels.constFind(it.key()) == podLabels.constEnd() || podLabels.value(it.key()) != it.value())
                    return false;
            return true;
        };
        for (const auto &d : app.parts().deployments)
            if (selects(d.spec ? d.spec->selector : std::nullopt))
                return true;
        for (const auto &d : app.parts().daemonSets)
            if (selects(d.spec ? d.spec->selector : std::nullopt))
                return true;
        for (const auto &s : app.parts().statefulSets) {
            const Labels own = labelsOf(s.metadata);
            for (const QString &key : {appLabel, instanceLabel, nameLabel}) {
                const QString value = own.value(key);
                if (!value.isEmpty() && podLabels.constFind(key) != podLabels.constEnd()
                    && podLabels.value(key) == value)
                    return true;
            }
        }
        if (const auto *helm = std::get_if<HelmSource>(&app.source))
            if (const auto release = podLabels.constFind(helmLabel);
                release != podLabels.constEnd() && *release == helm->releaseName)
                return true;
        return false;
    }

    static bool matchesLabels(const Labels &grouping, const Labels &labels)
    {
        for (const QString &key : matchKeys()) {
            const auto mine = grouping.constFind(key);
            const auto theirs = labels.constFind(key);
            if (mine != grouping.constEnd() && theirs != labels.constEnd() && *mine == *theirs)
                return true;
        }
        return false;
    }
};

// The buckets in the order they were made, found by key.
class Buckets {
public:
    AppBucket &at(const QString &key)
    {
        if (const auto found = m_index.constFind(key); found != m_index.constEnd())
            return m_buckets[*found];
        m_index.insert(key, m_buckets.size());
        m_buckets.append(AppBucket{key, fresh()});
        return m_buckets.last();
    }
    bool contains(const QString &key) const { return m_index.contains(key); }
    QList<AppBucket> &all() { return m_buckets; }
    AppBucket &operator[](qsizetype index) { return m_buckets[index]; }

    // The positions of each namespace's buckets that `keep` accepts, in the order they were made.
    template<typename Keep>
    QHash<QString, QList<qsizetype>> byNamespace(Keep keep) const
    {
        QHash<QString, QList<qsizetype>> index;
        for (qsizetype i = 0; i < m_buckets.size(); ++i)
            if (keep(i))
                index[m_buckets.at(i).app.namespaceName].append(i);
        return index;
    }

private:
    static KubernetesApplication fresh()
    {
        KubernetesApplication app;
        app.source = WorkloadSource{QStringLiteral("Unknown"), QString()};
        return app;
    }
    QList<AppBucket> m_buckets;
    QHash<QString, qsizetype> m_index;
};

std::optional<QString> label(const std::optional<Labels> &labels, const QString &key)
{
    if (!labels)
        return std::nullopt;
    const auto found = labels->constFind(key);
    return found != labels->constEnd() ? std::optional(*found) : std::nullopt;
}

template<typename Workload>
void addWorkloads(Buckets &buckets, const QList<Workload> &workloads, const QString &kind,
                  QList<Workload> ApplicationParts::*list)
{
    for (const Workload &workload : workloads) {
        const std::optional<Labels> labels = workload.metadata ? workload.metadata->labels : std::nullopt;
        const QString namespaceName = namespaceOrDefault(workload.metadata);
        const QString name = nameOrEmpty(workload.metadata);
        AppBucket &bucket = buckets.at(applicationKey(labels, namespaceName, name));
        if (bucket.app.name.isEmpty()) {
            bucket.app.name = applicationName(labels, name);
            bucket.app.namespaceName = namespaceName;
            bucket.app.source = applicationSource(labels, kind, name);
        }
        (bucket.app.editParts().*list).append(workload);
    }
}

// The buckets that objects may attach to, by namespace, with the labels they match on.
// Attaching changes neither, so they are worked out once.
struct AttachTargets {
    QHash<QString, QList<qsizetype>> byNamespace;
    QHash<qsizetype, Labels> grouping;
};

AttachTargets attachTargets(Buckets &buckets)
{
    AttachTargets targets;
    for (qsizetype i = 0; i < buckets.all().size(); ++i)
        if (Labels labels = buckets[i].groupingLabels(); !labels.isEmpty())
            targets.grouping.insert(i, std::move(labels));
    targets.byNamespace = buckets.byNamespace([&](qsizetype i) { return targets.grouping.contains(i); });
    return targets;
}

template<typename Object>
void attach(Buckets &buckets, const AttachTargets &targets, const QList<Object> &objects,
            QList<Object> ApplicationParts::*list, bool skipKubernetesService = false)
{
    for (const Object &object : objects) {
        if (skipKubernetesService && nameOrEmpty(object.metadata) == u"kubernetes")
            continue;
        const Labels labels = labelsOf(object.metadata);
        for (const qsizetype index : targets.byNamespace.value(namespaceOrDefault(object.metadata)))
            if (AppBucket::matchesLabels(targets.grouping.value(index), labels)) {
                (buckets[index].app.editParts().*list).append(object);
                break;
            }
    }
}

template<typename Object>
bool addVersions(QString &text, char16_t kind, const QList<Object> &objects)
{
    for (const Object &object : objects) {
        const auto &meta = object.metadata;
        if (!meta || !meta->uid || !meta->resourceVersion)
            return false;
        text += kind + *meta->uid + u'|' + *meta->resourceVersion + u'\n';
    }
    return true;
}

QString contentVersionOf(const KubernetesApplication &app)
{
    QString text;
    if (app.helmRelease) {
        // The release record is rebuilt (with a new id) on every listing: its Secret's version
        // tells whether it changed.
        if (app.helmRelease->contentVersion.isEmpty())
            return {};
        text += u'h' + app.helmRelease->contentVersion + u'\n';
    }
    const ApplicationParts &parts = app.parts();
    const bool versioned = addVersions(text, u'd', parts.deployments) && addVersions(text, u's', parts.statefulSets)
        && addVersions(text, u'a', parts.daemonSets) && addVersions(text, u'v', parts.services)
        && addVersions(text, u'i', parts.ingresses) && addVersions(text, u'c', parts.pvcs)
        && addVersions(text, u'n', parts.serviceAccounts);
    if (!versioned)
        return {};
    for (const SharedPod &pod : app.pods) {
        if (!pod->metadata || !pod->metadata->uid || !pod->metadata->resourceVersion)
            return {};
        text += u'p' + *pod->metadata->uid + u'|' + *pod->metadata->resourceVersion + u'\n';
    }
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

} // namespace

QString applicationKey(const std::optional<Labels> &labels, const QString &namespaceName, const QString &name)
{
    static const QList<std::pair<QString, QString>> prefixes{
        {helmLabel, QStringLiteral("helm|")},
        {instanceLabel, QStringLiteral("instance|")},
        {nameLabel, QStringLiteral("kname|")},
        {appLabel, QStringLiteral("app|")},
    };
    for (const auto &[key, prefix] : prefixes)
        if (const auto value = label(labels, key))
            return prefix + namespaceName + u'|' + *value;
    return QStringLiteral("solo|") + namespaceName + u'|' + name;
}

ApplicationSource applicationSource(const std::optional<Labels> &labels, const QString &kind, const QString &name)
{
    if (const auto release = label(labels, helmLabel))
        return HelmSource{*release};
    if (const auto instance = label(labels, instanceLabel))
        return LabelInstanceSource{*instance};
    if (const auto appName = label(labels, nameLabel))
        return LabelNameSource{*appName};
    return WorkloadSource{kind, name};
}

QString applicationName(const std::optional<Labels> &labels, const QString &fallback)
{
    for (const QString &key : {nameLabel, instanceLabel, appLabel})
        if (const auto value = label(labels, key))
            return *value;
    return fallback;
}

QString chartNameWithoutVersion(const QString &chart)
{
    const QStringList parts = chart.split(u'-');
    if (parts.size() >= 2 && !parts.last().isEmpty() && QChar::isNumber(parts.last().toUcs4().front()))
        return parts.mid(0, parts.size() - 1).join(u'-');
    return chart;
}

namespace {

// A fixed namespace for the application ids.
const QUuid applicationIds(QStringLiteral("{0d6f1b8e-5a3c-4e27-b9d4-7c1e2f80a6b3}"));

bool namedBefore(const QString &leftNamespace, const QString &leftName, const QString &rightNamespace,
                 const QString &rightName)
{
    if (leftNamespace != rightNamespace)
        return leftNamespace < rightNamespace;
    return leftName < rightName;
}

// Hands over the applications in order of namespace, then name (the order they were formed
// where those are equal), after telling `reserve` how many there are. The buckets hold only
// what workloads and releases form: a lone pod's application is made as it is handed over,
// since a large cluster's lone pods are most of its applications.
template<typename Reserve, typename Take>
void formApplications(const ApplicationGroupingInput &input, Reserve reserve, Take take)
{
    Buckets buckets;

    // One release per revision may be listed: the highest revision stands for the release.
    for (const HelmRelease &release : input.helmReleases) {
        AppBucket &bucket = buckets.at(QStringLiteral("helm|") + release.namespaceName + u'|' + release.name);
        if (bucket.app.helmRelease && bucket.app.helmRelease->revision > release.revision)
            continue;
        bucket.app.name = release.name;
        bucket.app.namespaceName = release.namespaceName;
        bucket.app.source = HelmSource{release.name};
        bucket.app.helmRelease = release;
        bucket.app.editParts().chartName = chartNameWithoutVersion(release.chart);
        bucket.app.editParts().chartVersion = release.chartVersion;
        bucket.app.editParts().appVersion = release.appVersion;
    }

    addWorkloads(buckets, input.deployments, QStringLiteral("Deployment"), &ApplicationParts::deployments);
    addWorkloads(buckets, input.statefulSets, QStringLiteral("StatefulSet"), &ApplicationParts::statefulSets);
    addWorkloads(buckets, input.daemonSets, QStringLiteral("DaemonSet"), &ApplicationParts::daemonSets);

    // Only the buckets of workloads and releases can own pods, and only those of the pod's
    // namespace. A pod none owns forms an application of its own, unless its key is taken.
    const QHash<QString, QList<qsizetype>> owners = buckets.byNamespace([](qsizetype) { return true; });
    std::vector<qsizetype> lonePods;
    for (qsizetype i = 0; i < input.pods.size(); ++i) {
        const SharedPod &pod = input.pods.at(i);
        const Labels labels = labelsOf(pod->metadata);
        const QList<qsizetype> candidates = owners.value(namespaceOrDefault(pod->metadata));
        const auto owner = std::ranges::find_if(candidates, [&](qsizetype b) { return buckets[b].ownsPod(labels); });
        if (owner != candidates.end())
            buckets[*owner].app.pods.append(pod);
        else
            lonePods.push_back(i);
    }

    const AttachTargets targets = attachTargets(buckets);
    attach(buckets, targets, input.services, &ApplicationParts::services, true);
    attach(buckets, targets, input.ingresses, &ApplicationParts::ingresses);
    attach(buckets, targets, input.pvcs, &ApplicationParts::pvcs);
    attach(buckets, targets, input.serviceAccounts, &ApplicationParts::serviceAccounts);

    // The buckets' positions are sorted, not the applications: sorting those would hold
    // another copy of them all.
    QList<AppBucket> &all = buckets.all();
    QList<qsizetype> order;
    order.reserve(all.size());
    for (qsizetype i = 0; i < all.size(); ++i)
        if (!all.at(i).app.name.isEmpty())
            order.append(i);
    std::ranges::stable_sort(order, [&all](qsizetype left, qsizetype right) {
        const KubernetesApplication &a = all.at(left).app;
        const KubernetesApplication &b = all.at(right).app;
        return namedBefore(a.namespaceName, a.name, b.namespaceName, b.name);
    });

    // Of the lone pods with the same namespace and name the first listed stands; one named
    // like a workload's key finds it taken.
    const auto podNamespace = [&](qsizetype i) { return namespaceOrDefault(input.pods.at(i)->metadata); };
    const auto podName = [&](qsizetype i) { return nameOrEmpty(input.pods.at(i)->metadata); };
    std::ranges::stable_sort(lonePods, [&](qsizetype left, qsizetype right) {
        return namedBefore(podNamespace(left), podName(left), podNamespace(right), podName(right));
    });
    std::vector<qsizetype> standing;
    {
        qsizetype last = -1;
        standing.reserve(lonePods.size());
        for (const qsizetype i : lonePods) {
            const bool duplicate = last >= 0 && podNamespace(last) == podNamespace(i) && podName(last) == podName(i);
            // A pod without a name would name its application with nothing: it stays out.
            if (!duplicate && !podName(i).isEmpty()
                && !buckets.contains(QStringLiteral("solo|") + podNamespace(i) + u'|' + podName(i)))
                standing.push_back(i);
            if (!duplicate)
                last = i;
        }
    }
    std::vector<qsizetype>().swap(lonePods);

    reserve(order.size() + qsizetype(standing.size()));
    const auto takeBucket = [&](qsizetype i) {
        AppBucket &bucket = all[i];
        bucket.app.id = QUuid::createUuidV5(applicationIds, bucket.key);
        bucket.app.contentVersion = contentVersionOf(bucket.app);
        take(std::move(bucket.app));
    };
    const auto takeLonePod = [&](qsizetype i) {
        const SharedPod &pod = input.pods.at(i);
        KubernetesApplication app;
        app.name = nameOrEmpty(pod->metadata);
        app.namespaceName = namespaceOrDefault(pod->metadata);
        app.source = WorkloadSource{QStringLiteral("Pod"), app.name};
        app.pods = {pod}; // room for the one pod only: appended, it got room for three
        app.id = QUuid::createUuidV5(applicationIds, QStringLiteral("solo|") + app.namespaceName + u'|' + app.name);
        // All a lone pod's application holds comes from its pod, so the pod's own version
        // tells when it changed: shared with the pod rather than a digest of its own (a large
        // cluster's lone pods are most of its applications).
        if (pod->metadata && pod->metadata->uid && pod->metadata->resourceVersion)
            app.contentVersion = *pod->metadata->resourceVersion;
        take(std::move(app));
    };
    // The two sorted runs merged; where namespace and name are equal, the bucket was formed first.
    auto bucket = order.cbegin();
    auto lone = standing.cbegin();
    while (bucket != order.cend() || lone != standing.cend()) {
        const bool loneFirst = lone != standing.cend()
            && (bucket == order.cend()
                || namedBefore(podNamespace(*lone), podName(*lone), all.at(*bucket).app.namespaceName,
                               all.at(*bucket).app.name));
        if (loneFirst)
            takeLonePod(*lone++);
        else
            takeBucket(*bucket++);
    }
}

} // namespace

QList<KubernetesApplication> groupApplications(const ApplicationGroupingInput &input)
{
    QList<KubernetesApplication> applications;
    formApplications(
        input, [&](qsizetype count) { applications.reserve(count); },
        [&](KubernetesApplication &&app) { applications.append(std::move(app)); });
    return applications;
}

void forEachApplication(const ApplicationGroupingInput &input,
                        const std::function<void(KubernetesApplication &&)> &take)
{
    formApplications(input, [](qsizetype) {}, take);
}

} // namespace obre::kube
