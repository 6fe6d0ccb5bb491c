#include "kubernetes/store/KubernetesStore.h"

#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/models/ApplicationGrouping.h"
#include "kubernetes/models/DaemonSet.h"
#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/HelmRelease.h"
#include "kubernetes/models/Ingress.h"
#include "kubernetes/models/KubeList.h"
#include "kubernetes/models/KubeNamespace.h"
#include "kubernetes/models/KubernetesApplication.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/models/PersistentVolumeClaim.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/models/Service.h"
#include "kubernetes/models/ServiceAccount.h"
#include "kubernetes/models/StatefulSet.h"
#include "kubernetes/runtime/ClusterRuntime.h"
#include "kubernetes/store/K8sKindRegistry.h"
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

using Client = std::shared_ptr<KubernetesAPIClient>;

bool isForbidden(const KubernetesError &error)
{
    return error.kind == KubernetesError::Kind::forbidden
        || (error.kind == KubernetesError::Kind::httpError && error.status == 403);
}

// What one refresh listed, published at its end.
struct Listing {
    const K8sKindDescriptor *kind;
    std::shared_ptr<void> items; // QList<T>
};

QList<const K8sKindDescriptor *> kindsIn(K8sRefreshTier tier)
{
    QList<const K8sKindDescriptor *> kinds;
    for (const K8sKindDescriptor *kind : K8sKindRegistry::shared().kinds()) {
        if (kind->tier == tier && kind->fetch)
            kinds.append(kind);
    }
    return kinds;
}

// A kind's list as this refresh found it: what it listed, else a core kind's nothing or a
// further kind's cached list.
template<typename T>
QList<T> listedOrKept(const QHash<K8sResource, std::shared_ptr<void>> &listed,
                      const KubernetesClusterRuntimeState &state)
{
    const K8sKindDescriptor *kind = K8sKindRegistry::shared().of<T>();
    if (const auto it = listed.constFind(*kind->resource); it != listed.cend())
        return *std::static_pointer_cast<QList<T>>(*it);
    return kind->tier == K8sRefreshTier::core ? QList<T>() : state.list<T>().items();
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

void KubernetesStore::noteWatchedChange(const QUuid &clusterId, K8sResource kind, const QString &objectId)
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
    std::vector<std::pair<const K8sKindDescriptor *, QCoro::Task<K8sFetchedList>>> core;
    for (const K8sKindDescriptor *kind : kindsIn(K8sRefreshTier::core))
        core.emplace_back(kind, kind->fetch(client));

    QList<Listing> listings;
    QHash<K8sResource, std::shared_ptr<void>> listed; // by kind, for the grouping
    QList<std::pair<K8sResource, K8sKindLoad>> loads;
    std::optional<KubernetesError> coreFailure;
    QStringList coreWords;
    // A kind the credentials may not list is marked "no access"; the others still load.
    auto take = [&](const K8sKindDescriptor &kind, K8sFetchedList fetched) {
        if (!fetched.error) {
            coreWords.append(QStringLiteral("%1=%2").arg(kind.logName).arg(fetched.size));
            loads.append({*kind.resource, {K8sKindLoad::State::loaded, {}}});
            listed.insert(*kind.resource, fetched.items);
            listings.append({&kind, std::move(fetched.items)});
            return;
        }
        if (isForbidden(*fetched.error))
            loads.append({*kind.resource, {K8sKindLoad::State::noAccess, fetched.error->description()}});
        else if (!coreFailure)
            coreFailure = fetched.error;
    };
    for (auto &[kind, fetching] : core)
        take(*kind, co_await std::move(fetching));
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
    auto row = [&](const K8sKindDescriptor &kind, K8sFetchedList fetched) {
        const K8sResource resource = *kind.resource;
        const QString &label = kind.logName;
        if (!fetched.error) {
            debugLog(QStringLiteral("[K8sFetch] OK  %1=%2").arg(label).arg(fetched.size));
            loads.append({resource, {K8sKindLoad::State::loaded, {}}});
            listed.insert(resource, fetched.items);
            listings.append({&kind, std::move(fetched.items)});
            return;
        }
        debugLog(QStringLiteral("[K8sFetch] WARN %1 failed (%2) — keeping cached %3")
                     .arg(label, fetched.error->description())
                     .arg(state(clusterId).rows(resource).size()),
                 K8sDebugLog::Level::warn);
        loads.append({resource,
                      {isForbidden(*fetched.error) ? K8sKindLoad::State::noAccess : K8sKindLoad::State::failed,
                       fetched.error->description()}});
    };
    for (const K8sKindDescriptor *kind : kindsIn(K8sRefreshTier::further))
        row(*kind, co_await kind->fetch(client));
    if (superseded())
        co_return;

    // Applications are grouped off the UI thread: with many pods it is real work.
    const KubernetesClusterRuntimeState &now = state(clusterId);
    kube::ApplicationGroupingInput input{
        listedOrKept<kube::HelmRelease>(listed, now),   listedOrKept<kube::Deployment>(listed, now),
        listedOrKept<kube::StatefulSet>(listed, now),   listedOrKept<kube::DaemonSet>(listed, now),
        listedOrKept<kube::Pod>(listed, now),           listedOrKept<kube::Service>(listed, now),
        listedOrKept<kube::Ingress>(listed, now),       listedOrKept<kube::PersistentVolumeClaim>(listed, now),
        listedOrKept<kube::ServiceAccount>(listed, now)};
    QFuture<QList<kube::KubernetesApplication>> grouping =
        QtConcurrent::run([input = std::move(input)] { return kube::groupApplications(input); });
    QList<kube::KubernetesApplication> applications = co_await grouping;
    const QDateTime finished = QDateTime::currentDateTimeUtc();

    for (const K8sKindDescriptor *kind : kindsIn(K8sRefreshTier::metrics))
        row(*kind, co_await kind->fetch(client));
    if (superseded())
        co_return;

    // Publication: each kind's list merged by id, a slice per event-loop turn so that a large
    // cluster never holds the window, leaving alone what watch events decided while the
    // refresh ran; a kind a watch listed whole meanwhile keeps the watch's newer listing.
    listings.append({K8sKindRegistry::shared().of<kube::KubernetesApplication>(),
                     std::make_shared<QList<kube::KubernetesApplication>>(std::move(applications))});
    for (Listing &listing : listings) {
        const int kind = int(*listing.kind->resource);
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
        QCoro::Task<bool> publishing =
            listing.kind->publish(*this, clusterId, std::move(listing.items), std::move(keep), std::move(stale));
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
        mutableState(clusterId).m_loads.insert(kind, load);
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
