#include "kubernetes/store/KubernetesStore.h"

#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/client/KubernetesAPIClient.h"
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
    QHash<int, QSet<QString>> touched; // by kind
    QSet<int> relisted;                // kinds a watch listed whole meanwhile
    QList<std::shared_ptr<QPromise<void>>> waiters;
};

namespace {

template<typename T>
struct Fetched {
    std::optional<QList<T>> items;
    std::optional<KubernetesError> error;
};

// One cluster-wide list, decoded off the UI thread.
using Client = std::shared_ptr<KubernetesAPIClient>;

template<typename T>
QCoro::Task<Fetched<T>> fetchList(Client client, QString path)
{
    if (!client)
        co_return Fetched<T>{std::nullopt, KubernetesError::noConnection()};
    const K8sResult<K8sBody> body = co_await client->getJson(path);
    if (!body)
        co_return Fetched<T>{std::nullopt, body.error()};
    QFuture<std::expected<kube::KubeList<T>, json::DecodeError>> decoding =
        QtConcurrent::run([data = body->data]() mutable { return kube::decodeList<T>(std::move(data)); });
    auto list = co_await decoding;
    if (!list)
        co_return Fetched<T>{std::nullopt, KubernetesError::decodingFailed(list.error().description())};
    co_return Fetched<T>{std::move(list->items), std::nullopt};
}

QCoro::Task<Fetched<kube::HelmRelease>> fetchHelm(Client client)
{
    if (!client)
        co_return Fetched<kube::HelmRelease>{std::nullopt, KubernetesError::noConnection()};
    auto releases = co_await client->listHelmReleases(std::nullopt);
    if (!releases)
        co_return Fetched<kube::HelmRelease>{std::nullopt, releases.error()};
    co_return Fetched<kube::HelmRelease>{std::move(*releases), std::nullopt};
}

bool isForbidden(const KubernetesError &error)
{
    return error.kind == KubernetesError::Kind::forbidden
        || (error.kind == KubernetesError::Kind::httpError && error.status == 403);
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

} // namespace

QCoro::Task<> KubernetesStore::refresh(QUuid clusterId)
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
    const Client client = m_runtimes.value(clusterId)->sharedApiClient();
    updateState(clusterId, [](KubernetesClusterRuntimeState &s) {
        s.isLoading = true;
        s.lastError.reset();
    });
    QElapsedTimer elapsed;
    elapsed.start();
    debugLog(QStringLiteral("[K8sFetch] REFRESH start cluster=%1").arg(shortId(clusterId)));

    // The core kinds, requested at once.
    auto pods = fetchList<kube::Pod>(client, QStringLiteral("/api/v1/pods"));
    auto deployments = fetchList<kube::Deployment>(client, QStringLiteral("/apis/apps/v1/deployments"));
    auto statefulSets = fetchList<kube::StatefulSet>(client, QStringLiteral("/apis/apps/v1/statefulsets"));
    auto daemonSets = fetchList<kube::DaemonSet>(client, QStringLiteral("/apis/apps/v1/daemonsets"));
    auto replicaSets = fetchList<kube::ReplicaSet>(client, QStringLiteral("/apis/apps/v1/replicasets"));
    auto jobs = fetchList<kube::Job>(client, QStringLiteral("/apis/batch/v1/jobs"));
    auto cronJobs = fetchList<kube::CronJob>(client, QStringLiteral("/apis/batch/v1/cronjobs"));
    auto nodes = fetchList<kube::Node>(client, QStringLiteral("/api/v1/nodes"));
    auto namespaces = fetchList<kube::KubeNamespace>(client, QStringLiteral("/api/v1/namespaces"));
    auto services = fetchList<kube::Service>(client, QStringLiteral("/api/v1/services"));
    auto events = fetchList<kube::KubeEvent>(client, QStringLiteral("/api/v1/events"));
    auto configMaps = fetchList<kube::ConfigMap>(client, QStringLiteral("/api/v1/configmaps"));
    auto secrets = fetchList<kube::Secret>(client, QStringLiteral("/api/v1/secrets"));
    auto pvs = fetchList<kube::PersistentVolume>(client, QStringLiteral("/api/v1/persistentvolumes"));

    QList<Listing> listings;
    QList<std::pair<K8sKind, K8sKindLoad>> loads;
    std::optional<KubernetesError> coreFailure;
    QStringList coreWords;
    // A kind the credentials may not list is marked "no access"; the others still load.
    auto take = [&]<typename T>(Fetched<T> fetched, const QString &word) -> QList<T> {
        constexpr K8sKind kind = k8sKindOf<T>;
        if (fetched.items) {
            coreWords.append(QStringLiteral("%1=%2").arg(word).arg(fetched.items->size()));
            loads.append({kind, {K8sKindLoad::State::loaded, {}}});
            QList<T> copy = *fetched.items;
            listings.append(listingOf<T>(std::move(*fetched.items)));
            return copy;
        }
        if (isForbidden(*fetched.error))
            loads.append({kind, {K8sKindLoad::State::noAccess, fetched.error->description()}});
        else if (!coreFailure)
            coreFailure = fetched.error;
        return {};
    };
    const QList<kube::Pod> podList = take(co_await pods, QStringLiteral("pods"));
    const QList<kube::Deployment> deploymentList = take(co_await deployments, QStringLiteral("deps"));
    const QList<kube::StatefulSet> statefulSetList = take(co_await statefulSets, QStringLiteral("sts"));
    const QList<kube::DaemonSet> daemonSetList = take(co_await daemonSets, QStringLiteral("ds"));
    take(co_await replicaSets, QStringLiteral("rs"));
    take(co_await jobs, QStringLiteral("jobs"));
    take(co_await cronJobs, QStringLiteral("cj"));
    const QList<kube::Node> nodeList = take(co_await nodes, QStringLiteral("nodes"));
    const QList<kube::KubeNamespace> namespaceList = take(co_await namespaces, QStringLiteral("ns"));
    const QList<kube::Service> serviceList = take(co_await services, QStringLiteral("svcs"));
    take(co_await events, QStringLiteral("events"));
    take(co_await configMaps, QStringLiteral("configmaps"));
    take(co_await secrets, QStringLiteral("secrets"));
    take(co_await pvs, QStringLiteral("pvs"));
    if (!self)
        co_return;
    // A disconnect, reconnect or deletion since the refresh began: what it listed is stale.
    auto superseded = [&] {
        return !self || !m_states.contains(clusterId) || m_connectionEpoch.value(clusterId) != refresh->epoch;
    };
    if (superseded())
        co_return;

    if (coreFailure) {
        const QString description = coreFailure->description();
        AppLogger::shared().warning(QStringLiteral("K8s refresh error (cluster %1): %2")
                                        .arg(clusterId.toString(QUuid::WithoutBraces).toUpper(), description),
                                    LogSource::kubernetes);
        debugLog(QStringLiteral("[K8sFetch] REFRESH FAILED: %1").arg(description), K8sDebugLog::Level::error);
        updateState(clusterId, [&](KubernetesClusterRuntimeState &s) {
            s.isLoading = false;
            s.lastError = description;
        });
        co_return;
    }
    debugLog(QStringLiteral("[K8sFetch] core OK %1").arg(coreWords.join(QLatin1Char(' '))));

    // The further kinds, one after another; each keeps its list when it fails.
    QList<kube::Ingress> ingressList = state(clusterId).list<kube::Ingress>().items();
    QList<kube::PersistentVolumeClaim> pvcList = state(clusterId).list<kube::PersistentVolumeClaim>().items();
    QList<kube::HelmRelease> helmList = state(clusterId).list<kube::HelmRelease>().items();
    QList<kube::ServiceAccount> serviceAccountList = state(clusterId).list<kube::ServiceAccount>().items();
    auto row = [&]<typename T>(Fetched<T> fetched, QList<T> *keepCopy = nullptr) {
        constexpr K8sKind kind = k8sKindOf<T>;
        const QString label = toRaw(kind);
        if (fetched.items) {
            debugLog(QStringLiteral("[K8sFetch] OK  %1=%2").arg(label).arg(fetched.items->size()));
            if (keepCopy)
                *keepCopy = *fetched.items;
            loads.append({kind, {K8sKindLoad::State::loaded, {}}});
            listings.append(listingOf<T>(std::move(*fetched.items)));
            return;
        }
        debugLog(QStringLiteral("[K8sFetch] WARN %1 failed (%2) — keeping cached %3")
                     .arg(label, fetched.error->description())
                     .arg(state(clusterId).rows(kind).size()),
                 K8sDebugLog::Level::warn);
        loads.append({kind,
                      {isForbidden(*fetched.error) ? K8sKindLoad::State::noAccess : K8sKindLoad::State::failed,
                       fetched.error->description()}});
    };
    row(co_await fetchList<kube::Ingress>(client, QStringLiteral("/apis/networking.k8s.io/v1/ingresses")),
        &ingressList);
    row(co_await fetchList<kube::IngressClass>(client, QStringLiteral("/apis/networking.k8s.io/v1/ingressclasses")));
    row(co_await fetchList<kube::Endpoints>(client, QStringLiteral("/api/v1/endpoints")));
    row(co_await fetchList<kube::EndpointSlice>(client, QStringLiteral("/apis/discovery.k8s.io/v1/endpointslices")));
    row(co_await fetchList<kube::NetworkPolicy>(client, QStringLiteral("/apis/networking.k8s.io/v1/networkpolicies")));
    row(co_await fetchList<kube::PersistentVolumeClaim>(client, QStringLiteral("/api/v1/persistentvolumeclaims")),
        &pvcList);
    row(co_await fetchHelm(client), &helmList);
    row(co_await fetchList<kube::ServiceAccount>(client, QStringLiteral("/api/v1/serviceaccounts")),
        &serviceAccountList);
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
    if (superseded())
        co_return;

    // Applications are grouped off the UI thread: with many pods it is real work.
    kube::ApplicationGroupingInput input{helmList,    deploymentList, statefulSetList, daemonSetList,     podList,
                                         serviceList, ingressList,    pvcList,         serviceAccountList};
    QFuture<QList<kube::KubernetesApplication>> grouping =
        QtConcurrent::run([input = std::move(input)] { return kube::groupApplications(input); });
    QList<kube::KubernetesApplication> applications = co_await grouping;
    const QDateTime finished = QDateTime::currentDateTimeUtc();

    row(co_await fetchList<kube::NodeMetrics>(client, QStringLiteral("/apis/metrics.k8s.io/v1beta1/nodes")));
    row(co_await fetchList<kube::PodMetrics>(client, QStringLiteral("/apis/metrics.k8s.io/v1beta1/pods")));
    if (superseded())
        co_return;

    // Publication: each kind's list merged by id, a slice per event-loop turn so that a large
    // cluster never holds the window, leaving alone what watch events decided while the
    // refresh ran; a kind a watch listed whole meanwhile keeps the watch's newer listing.
    listings.append(listingOf<kube::KubernetesApplication>(std::move(applications)));
    for (Listing &listing : listings) {
        const int kind = int(listing.kind);
        if (refresh->relisted.contains(kind))
            continue;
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
        if (superseded())
            co_return;
    }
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
