#include "kubernetes/store/KubernetesStore.h"

#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/client/KubernetesWatchEngine.h"
#include "kubernetes/models/ApplicationGrouping.h"
#include "kubernetes/models/KubeList.h"
#include "kubernetes/runtime/ClusterRuntime.h"
#include "kubernetes/store/K8sStoreLog.h"
#include "logging/AppLogger.h"

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace obre {

using k8sstore::debugLog;
using k8sstore::shortId;

// One running refresh of one cluster: who waits for it, and what watch events decided while
// it ran (its older listing must not undo them).
struct KubernetesStore::Refresh {
    quint64 epoch = 0;
    K8sRefreshScope scope = K8sRefreshScope::everything;
    QHash<int, QSet<QString>> touched; // by kind
    QSet<int> relisted;                // kinds a watch listed whole meanwhile
    QList<std::shared_ptr<QPromise<void>>> waiters;
};

namespace {

// One kind's list as a refresh read it: its objects and version, or why it could not be read;
// neither when the kind was left to its watch.
template<typename T>
struct Fetched {
    QString path;
    std::optional<QList<T>> items;
    QString resourceVersion;
    std::optional<KubernetesError> error;
    bool skipped = false;
};

using Client = std::shared_ptr<KubernetesAPIClient>;

bool isExpired(const KubernetesError &error)
{
    return error.kind == KubernetesError::Kind::httpError && error.status == 410;
}

// One cluster-wide list, read in pages as kubectl reads it (a continue token that expired
// meanwhile starts it again in one piece), each page decoded off the UI thread.
// Whether a kind, by its list's path, is left to its watch.
using LeftToWatch = std::function<bool(const QString &path)>;

template<typename T>
QCoro::Task<Fetched<T>> fetchList(Client client, QString path, LeftToWatch leftToWatch = {})
{
    const bool skip = leftToWatch && leftToWatch(path);
    Fetched<T> fetched{path, std::nullopt, {}, std::nullopt, skip};
    if (skip)
        co_return fetched;
    if (!client) {
        fetched.error = KubernetesError::noConnection();
        co_return fetched;
    }
    QList<T> items;
    QString next;
    bool paged = true;
    for (;;) {
        K8sQuery query;
        if (paged)
            query.append({QStringLiteral("limit"), QString::number(KubernetesStore::listPageSize)});
        if (!next.isEmpty())
            query.append({QStringLiteral("continue"), next});
        K8sResult<K8sBody> body = co_await client->getJson(path, query);
        if (!body && !next.isEmpty() && isExpired(body.error())) {
            paged = false;
            next.clear();
            items.clear();
            continue;
        }
        if (!body) {
            fetched.error = body.error();
            co_return fetched;
        }
        QFuture<std::expected<kube::KubeList<T>, json::DecodeError>> decoding =
            QtConcurrent::run([data = std::move(body->data)]() mutable { return kube::decodeList<T>(std::move(data)); });
        co_await decoding;
        auto list = decoding.takeResult();
        if (!list) {
            fetched.error = KubernetesError::decodingFailed(list.error().description());
            co_return fetched;
        }
        if (items.isEmpty())
            items = std::move(list->items);
        else
            items.append(std::move(list->items));
        const auto &meta = list->metadata;
        fetched.resourceVersion = meta && meta->resourceVersion ? *meta->resourceVersion : QString();
        next = paged && meta && meta->continueToken ? *meta->continueToken : QString();
        if (next.isEmpty())
            break;
    }
    fetched.items = std::move(items);
    co_return fetched;
}

QCoro::Task<Fetched<kube::HelmRelease>> fetchHelm(Client client)
{
    Fetched<kube::HelmRelease> fetched;
    if (!client) {
        fetched.error = KubernetesError::noConnection();
        co_return fetched;
    }
    auto releases = co_await client->listHelmReleases(std::nullopt);
    if (!releases)
        fetched.error = releases.error();
    else
        fetched.items = std::move(*releases);
    co_return fetched;
}

bool isForbidden(const KubernetesError &error)
{
    return error.kind == KubernetesError::Kind::forbidden
        || (error.kind == KubernetesError::Kind::httpError && error.status == 403);
}

// What a failed list says of its kind: the credentials may not list it, the server does not
// offer it, or it failed for a reason of its own.
K8sKindLoad failedLoad(const KubernetesError &error)
{
    if (isForbidden(error))
        return {K8sKindLoad::State::noAccess, error.description()};
    if (error.kind == KubernetesError::Kind::notFound)
        return {K8sKindLoad::State::notServed, error.description()};
    return {K8sKindLoad::State::failed, error.description()};
}

// What one refresh listed, published at its end; false when it went stale meanwhile.
struct Listing {
    std::function<QCoro::Task<bool>(KubernetesStore &, const QUuid &, KubernetesStore::K8sKeep, std::function<bool()>)>
        publish;
    K8sKind kind;
};

template<typename T>
Listing listingOf(QList<T> items)
{
    return {[items = std::move(items)](KubernetesStore &store, const QUuid &id, KubernetesStore::K8sKeep keep,
                                       std::function<bool()> stale) mutable {
                return store.mergeListingInSlices<T>(id, std::move(items), std::move(keep), std::move(stale));
            },
            k8sKindOf<T>};
}

// The lists applications are grouped from, as the state holds them once published. Copies of
// the store's lists share their objects, so taking them costs the UI thread nothing.
struct GroupingLists {
    K8sObjectList<kube::HelmRelease> helmReleases;
    K8sObjectList<kube::Deployment> deployments;
    K8sObjectList<kube::StatefulSet> statefulSets;
    K8sObjectList<kube::DaemonSet> daemonSets;
    K8sObjectList<kube::Pod> pods;
    K8sObjectList<kube::Service> services;
    K8sObjectList<kube::Ingress> ingresses;
    K8sObjectList<kube::PersistentVolumeClaim> pvcs;
    K8sObjectList<kube::ServiceAccount> serviceAccounts;

    explicit GroupingLists(const KubernetesClusterRuntimeState &s)
        : helmReleases(s.list<kube::HelmRelease>())
        , deployments(s.list<kube::Deployment>())
        , statefulSets(s.list<kube::StatefulSet>())
        , daemonSets(s.list<kube::DaemonSet>())
        , pods(s.list<kube::Pod>())
        , services(s.list<kube::Service>())
        , ingresses(s.list<kube::Ingress>())
        , pvcs(s.list<kube::PersistentVolumeClaim>())
        , serviceAccounts(s.list<kube::ServiceAccount>())
    {
    }

    QList<kube::KubernetesApplication> group() const
    {
        return kube::groupApplications({helmReleases.items(), deployments.items(), statefulSets.items(),
                                        daemonSets.items(), pods.items(), services.items(), ingresses.items(),
                                        pvcs.items(), serviceAccounts.items()});
    }
};

} // namespace

QCoro::Task<> KubernetesStore::refresh(QUuid clusterId, K8sRefreshScope scope)
{
    const auto running = m_refreshes.value(clusterId);
    if (running && running->epoch == m_connectionEpoch.value(clusterId)) {
        // One refresh per cluster at a time; a second caller waits for the running one.
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        running->waiters.append(promise);
        QFuture<void> done = promise->future();
        co_await done;
        co_return;
    }
    ClusterRuntime *runtime = m_runtimes.value(clusterId);
    if (!runtime || !runtime->apiClient()) {
        debugLog(QStringLiteral("[K8sRefresh] skip — no client for %1").arg(shortId(clusterId)),
                 K8sDebugLog::Level::warn);
        co_return;
    }
    auto refresh = std::make_shared<Refresh>();
    refresh->epoch = m_connectionEpoch.value(clusterId);
    refresh->scope = scope;
    m_refreshes.insert(clusterId, refresh);
    QPointer<KubernetesStore> self(this);
    co_await runRefresh(clusterId, refresh);
    if (!self)
        co_return;
    if (m_refreshes.value(clusterId) == refresh)
        m_refreshes.remove(clusterId);
    for (const auto &waiter : std::as_const(refresh->waiters))
        waiter->finish();
}

QCoro::Task<> KubernetesStore::nextTurn()
{
    QPromise<void> promise;
    QFuture<void> done = promise.future();
    promise.start();
    QTimer::singleShot(0, [p = std::make_shared<QPromise<void>>(std::move(promise))] { p->finish(); });
    co_await done;
}

void KubernetesStore::noteWatchedChange(const QUuid &clusterId, K8sKind kind, const QString &objectId)
{
    // A listing being merged leaves alone what events changed meanwhile; a newer one stops it.
    if (objectId.isEmpty())
        m_relistings.remove({clusterId, int(kind)});
    else if (const auto relisting = m_relistings.value({clusterId, int(kind)}))
        relisting->touched.insert(objectId);
    const auto running = m_refreshes.value(clusterId);
    if (!running)
        return;
    if (objectId.isEmpty())
        running->relisted.insert(int(kind));
    else
        running->touched[int(kind)].insert(objectId);
}

QCoro::Task<> KubernetesStore::runRefresh(QUuid clusterId, std::shared_ptr<Refresh> refresh)
{
    QPointer<KubernetesStore> self(this);
    // The one client of this refresh, kept until its last request has ended.
    ClusterRuntime *runtime = m_runtimes.value(clusterId);
    const Client client = runtime->sharedApiClient();
    QPointer<KubernetesWatchEngine> engine = runtime->watchEngine();
    updateState(clusterId, [](KubernetesClusterRuntimeState &s) {
        s.isLoading = true;
        s.lastError.reset();
    });
    QElapsedTimer elapsed;
    elapsed.start();
    debugLog(QStringLiteral("[K8sFetch] REFRESH start cluster=%1").arg(shortId(clusterId)));

    // A kind whose watch keeps it current is left to the watch, unless the refresh lists all.
    const bool everything = refresh->scope == K8sRefreshScope::everything;
    const LeftToWatch kept = [everything, engine](const QString &path) {
        return !everything && engine && engine->isFollowing(KubernetesWatchEngine::watchKey(path, {}, {}));
    };

    // The core kinds, requested at once.
    auto pods = fetchList<kube::Pod>(client, QStringLiteral("/api/v1/pods"), kept);
    auto deployments = fetchList<kube::Deployment>(client, QStringLiteral("/apis/apps/v1/deployments"), kept);
    auto statefulSets = fetchList<kube::StatefulSet>(client, QStringLiteral("/apis/apps/v1/statefulsets"), kept);
    auto daemonSets = fetchList<kube::DaemonSet>(client, QStringLiteral("/apis/apps/v1/daemonsets"), kept);
    auto replicaSets = fetchList<kube::ReplicaSet>(client, QStringLiteral("/apis/apps/v1/replicasets"), kept);
    auto jobs = fetchList<kube::Job>(client, QStringLiteral("/apis/batch/v1/jobs"), kept);
    auto cronJobs = fetchList<kube::CronJob>(client, QStringLiteral("/apis/batch/v1/cronjobs"), kept);
    auto nodes = fetchList<kube::Node>(client, QStringLiteral("/api/v1/nodes"), kept);
    auto namespaces = fetchList<kube::KubeNamespace>(client, QStringLiteral("/api/v1/namespaces"), kept);
    auto services = fetchList<kube::Service>(client, QStringLiteral("/api/v1/services"), kept);
    auto events = fetchList<kube::KubeEvent>(client, QStringLiteral("/api/v1/events"), kept);
    auto configMaps = fetchList<kube::ConfigMap>(client, QStringLiteral("/api/v1/configmaps"), kept);
    auto secrets = fetchList<kube::Secret>(client, QStringLiteral("/api/v1/secrets"), kept);
    auto pvs = fetchList<kube::PersistentVolume>(client, QStringLiteral("/api/v1/persistentvolumes"), kept);

    // A disconnect, reconnect or deletion since the refresh began: what it listed is stale.
    auto superseded = [&] {
        return !self || !m_states.contains(clusterId) || m_connectionEpoch.value(clusterId) != refresh->epoch;
    };
    QList<Listing> listings;
    QList<std::pair<K8sKind, K8sKindLoad>> loads;
    std::optional<KubernetesError> firstFailure;
    int listed = 0;
    QStringList coreWords;
    // Each kind stands alone: a list that failed marks its kind and keeps its last good list;
    // one that was read is published and, for a watched kind, starts its watch from its version.
    auto take = [&]<typename T>(Fetched<T> fetched, const QString &word) {
        constexpr K8sKind kind = k8sKindOf<T>;
        if (fetched.skipped)
            return;
        if (fetched.items) {
            ++listed;
            coreWords.append(QStringLiteral("%1=%2").arg(word).arg(fetched.items->size()));
            loads.append({kind, {K8sKindLoad::State::loaded, {}}});
            if (isWatched(kind) && engine && !superseded())
                engine->startFrom(KubernetesWatchEngine::watchKey(fetched.path, {}, {}), fetched.resourceVersion);
            listings.append(listingOf<T>(std::move(*fetched.items)));
            return;
        }
        debugLog(QStringLiteral("[K8sFetch] WARN %1 failed (%2) — keeping cached %3")
                     .arg(word, fetched.error->description())
                     .arg(self ? state(clusterId).rows(kind).size() : 0),
                 K8sDebugLog::Level::warn);
        if (!firstFailure)
            firstFailure = fetched.error;
        loads.append({kind, failedLoad(*fetched.error)});
    };
    take(co_await pods, QStringLiteral("pods"));
    take(co_await deployments, QStringLiteral("deps"));
    take(co_await statefulSets, QStringLiteral("sts"));
    take(co_await daemonSets, QStringLiteral("ds"));
    take(co_await replicaSets, QStringLiteral("rs"));
    take(co_await jobs, QStringLiteral("jobs"));
    take(co_await cronJobs, QStringLiteral("cj"));
    take(co_await nodes, QStringLiteral("nodes"));
    take(co_await namespaces, QStringLiteral("ns"));
    take(co_await services, QStringLiteral("svcs"));
    take(co_await events, QStringLiteral("events"));
    take(co_await configMaps, QStringLiteral("configmaps"));
    take(co_await secrets, QStringLiteral("secrets"));
    take(co_await pvs, QStringLiteral("pvs"));
    if (superseded())
        co_return;

    if (listed == 0 && firstFailure) {
        // Not one core kind could be read: the cluster itself is out of reach.
        const QString description = firstFailure->description();
        AppLogger::shared().warning(QStringLiteral("K8s refresh error (cluster %1): %2")
                                        .arg(clusterId.toString(QUuid::WithoutBraces).toUpper(), description),
                                    LogSource::kubernetes);
        debugLog(QStringLiteral("[K8sFetch] REFRESH FAILED: %1").arg(description), K8sDebugLog::Level::error);
        for (const auto &[kind, load] : std::as_const(loads))
            mutableState(clusterId).m_loads[std::size_t(kind)] = load;
        updateState(clusterId, [&](KubernetesClusterRuntimeState &s) {
            s.isLoading = false;
            s.lastError = description;
        });
        co_return;
    }
    debugLog(QStringLiteral("[K8sFetch] core OK %1").arg(coreWords.join(QLatin1Char(' '))));

    // The further kinds, one after another; each keeps its list when it fails.
    auto row = [&]<typename T>(Fetched<T> fetched) {
        constexpr K8sKind kind = k8sKindOf<T>;
        const QString label = toRaw(kind);
        if (fetched.skipped)
            return;
        if (fetched.items) {
            debugLog(QStringLiteral("[K8sFetch] OK  %1=%2").arg(label).arg(fetched.items->size()));
            loads.append({kind, {K8sKindLoad::State::loaded, {}}});
            listings.append(listingOf<T>(std::move(*fetched.items)));
            return;
        }
        debugLog(QStringLiteral("[K8sFetch] WARN %1 failed (%2) — keeping cached %3")
                     .arg(label, fetched.error->description())
                     .arg(self ? state(clusterId).rows(kind).size() : 0),
                 K8sDebugLog::Level::warn);
        loads.append({kind, failedLoad(*fetched.error)});
    };
    row(co_await fetchList<kube::Ingress>(client, QStringLiteral("/apis/networking.k8s.io/v1/ingresses")));
    row(co_await fetchList<kube::IngressClass>(client, QStringLiteral("/apis/networking.k8s.io/v1/ingressclasses")));
    row(co_await fetchList<kube::Endpoints>(client, QStringLiteral("/api/v1/endpoints")));
    row(co_await fetchList<kube::EndpointSlice>(client, QStringLiteral("/apis/discovery.k8s.io/v1/endpointslices")));
    row(co_await fetchList<kube::NetworkPolicy>(client, QStringLiteral("/apis/networking.k8s.io/v1/networkpolicies")));
    row(co_await fetchList<kube::PersistentVolumeClaim>(client, QStringLiteral("/api/v1/persistentvolumeclaims")));
    row(co_await fetchHelm(client));
    row(co_await fetchList<kube::ServiceAccount>(client, QStringLiteral("/api/v1/serviceaccounts")));
    row(co_await fetchList<kube::Role>(client, QStringLiteral("/apis/rbac.authorization.k8s.io/v1/roles")));
    row(co_await fetchList<kube::ClusterRole>(client,
                                              QStringLiteral("/apis/rbac.authorization.k8s.io/v1/clusterroles")));
    row(co_await fetchList<kube::RoleBinding>(client,
                                              QStringLiteral("/apis/rbac.authorization.k8s.io/v1/rolebindings")));
    row(co_await fetchList<kube::ClusterRoleBinding>(
        client, QStringLiteral("/apis/rbac.authorization.k8s.io/v1/clusterrolebindings")));
    row(co_await fetchList<kube::Lease>(client, QStringLiteral("/apis/coordination.k8s.io/v1/leases")));
    row(co_await fetchList<kube::PriorityClass>(client, QStringLiteral("/apis/scheduling.k8s.io/v1/priorityclasses")));
    row(co_await fetchList<kube::RuntimeClass>(client, QStringLiteral("/apis/node.k8s.io/v1/runtimeclasses")));
    row(co_await fetchList<kube::StorageClass>(client, QStringLiteral("/apis/storage.k8s.io/v1/storageclasses")));
    row(co_await fetchList<kube::MutatingWebhookConfiguration>(
        client, QStringLiteral("/apis/admissionregistration.k8s.io/v1/mutatingwebhookconfigurations")));
    row(co_await fetchList<kube::ValidatingWebhookConfiguration>(
        client, QStringLiteral("/apis/admissionregistration.k8s.io/v1/validatingwebhookconfigurations")));
    row(co_await fetchList<kube::HorizontalPodAutoscaler>(
        client, QStringLiteral("/apis/autoscaling/v2/horizontalpodautoscalers")));
    row(co_await fetchList<kube::PodDisruptionBudget>(client, QStringLiteral("/apis/policy/v1/poddisruptionbudgets")));
    row(co_await fetchList<kube::ResourceQuota>(client, QStringLiteral("/api/v1/resourcequotas")));
    row(co_await fetchList<kube::LimitRange>(client, QStringLiteral("/api/v1/limitranges")));
    row(co_await fetchList<kube::ReplicationController>(client, QStringLiteral("/api/v1/replicationcontrollers")));
    const QDateTime finished = QDateTime::currentDateTimeUtc();
    row(co_await fetchList<kube::NodeMetrics>(client, QStringLiteral("/apis/metrics.k8s.io/v1beta1/nodes")));
    row(co_await fetchList<kube::PodMetrics>(client, QStringLiteral("/apis/metrics.k8s.io/v1beta1/pods")));
    if (superseded())
        co_return;

    // Publication: each kind's list merged by id, a slice per event-loop turn so that a large
    // cluster never holds the window, leaving alone what watch events decided while the
    // refresh ran; a kind a watch listed whole meanwhile keeps the watch's newer listing.
    auto publish = [&](Listing &listing) -> QCoro::Task<bool> {
        const int kind = int(listing.kind);
        if (refresh->relisted.contains(kind))
            co_return true;
        m_relistings.remove({clusterId, kind}); // this listing is the newer one
        K8sKeep keep = [refresh, kind](const QString &id) {
            const auto touched = refresh->touched.constFind(kind);
            return touched != refresh->touched.cend() && touched->contains(id);
        };
        std::function<bool()> stale = [refresh, kind, superseded] {
            return superseded() || refresh->relisted.contains(kind);
        };
        QCoro::Task<bool> publishing = listing.publish(*this, clusterId, std::move(keep), std::move(stale));
        co_await publishing;
        co_return !superseded();
    };
    for (Listing &listing : listings) {
        QCoro::Task<bool> publishing = publish(listing);
        const bool published = co_await publishing;
        if (!published)
            co_return;
    }
    listings.clear();

    // Applications are grouped from the published lists, off the UI thread: with many pods it
    // is real work.
    QFuture<QList<kube::KubernetesApplication>> grouping =
        QtConcurrent::run([lists = GroupingLists(state(clusterId))] { return lists.group(); });
    co_await grouping;
    if (superseded())
        co_return;
    Listing applications = listingOf<kube::KubernetesApplication>(grouping.takeResult());
    QCoro::Task<bool> publishingApplications = publish(applications);
    const bool published = co_await publishingApplications;
    if (!published)
        co_return;

    // The refresh is published once the watches' listings it gave way to have landed too.
    const QSet<int> relisted = refresh->relisted;
    for (const int kind : relisted) {
        while (const auto relisting = m_relistings.value({clusterId, kind})) {
            QFuture<void> landed = relisting->landed.future();
            co_await landed;
            if (superseded())
                co_return;
        }
    }
    for (const auto &[kind, load] : std::as_const(loads))
        mutableState(clusterId).m_loads[std::size_t(kind)] = load;
    updateState(clusterId, [&](KubernetesClusterRuntimeState &s) {
        s.summary = kube::ClusterSummary::summarize(
            s.list<kube::Node>(), s.list<kube::Pod>(), s.list<kube::KubeNamespace>().size(),
            s.list<kube::Service>().size(), s.list<kube::Ingress>().size(),
            s.list<kube::PersistentVolumeClaim>().size(), s.summary.serverVersion, finished);
        s.isLoading = false;
        s.lastRefreshed = finished;
        s.lastError.reset();
    });
    debugLog(QStringLiteral("[K8sFetch] REFRESH done in %1ms").arg(elapsed.elapsed()));
}

} // namespace obre
