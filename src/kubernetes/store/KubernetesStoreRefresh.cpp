#include "kubernetes/store/KubernetesStore.h"

#include "console/AppLogger.h"
#include "core/BackgroundPool.h"
#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/client/KubernetesWatchEngine.h"
#include "kubernetes/models/ApplicationGrouping.h"
#include "kubernetes/models/DaemonSet.h"
#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/HelmRelease.h"
#include "kubernetes/models/Ingress.h"
#include "kubernetes/models/KubeNamespace.h"
#include "kubernetes/models/KubernetesApplication.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/models/PersistentVolumeClaim.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/models/Service.h"
#include "kubernetes/models/ServiceAccount.h"
#include "kubernetes/models/StatefulSet.h"
#include "kubernetes/runtime/ClusterRuntime.h"
#include "kubernetes/store/K8sApplicationRegrouping.h"
#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/store/K8sStoreLog.h"

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <ctime>
#include <malloc.h>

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

using Client = std::shared_ptr<KubernetesAPIClient>;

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

// What one refresh listed, published at its end.
struct Listing {
    const K8sKindDescriptor *kind;
    std::shared_ptr<void> items; // kube::ListItems<T>
    QList<K8sRow> rows;          // their table rows, when made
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

// The lists applications are grouped from, as the state holds them once published. Copies of
// the store's lists share their objects, so taking them costs the UI thread nothing; the pods,
// most of a large cluster, stay shared in the applications too.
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
    // The applications as they were, to tell what a grouping changes.
    K8sObjectList<kube::KubernetesApplication> applications;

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
        , applications(s.list<kube::KubernetesApplication>())
    {
    }

    // Differs from one grouping to the next exactly when one of the lists changed.
    std::vector<quint64> generations() const
    {
        return {helmReleases.generation(), deployments.generation(), statefulSets.generation(),
                daemonSets.generation(),   pods.generation(),        services.generation(),
                ingresses.generation(),    pvcs.generation(),        serviceAccounts.generation()};
    }

    kube::ApplicationGroupingInput input() const
    {
        return {helmReleases.items(), deployments.items(), statefulSets.items(), daemonSets.items(), pods.shared(),
                services.items(),     ingresses.items(),   pvcs.items(),         serviceAccounts.items()};
    }
};

// A grouping and what it changes in the applications as they were. Only the changes reach the
// UI thread, unless they are many or the applications changed meanwhile: a large cluster has
// thousands of applications, and a periodic refresh changes a few of them.
// The changes are applied a slice a turn; only a change of a good part of them all (a cluster's
// first grouping) comes as a whole grouping, merged as a listing is.
K8sApplicationRegrouping groupAndCompare(const GroupingLists &lists)
{
    return k8sRegroupApplications(lists.input(), lists.applications,
                                  std::max(KubernetesStore::largestListDelta, lists.applications.size() / 4));
}

// `work` over the lists as `state` holds them now, on a worker. The copies are let go there
// before the result is told: a task's captures live until the task is deleted, after the UI
// thread may have the result, and the store's changes to a list a copy shares copy it.
template<typename Work>
auto onWorker(const KubernetesClusterRuntimeState &state, Work work)
{
    return QtConcurrent::run(bulkPool(), [lists = std::make_shared<const GroupingLists>(state), work]() mutable {
        const std::shared_ptr<const GroupingLists> held = std::move(lists);
        return work(*held);
    });
}

// The whole grouping of the lists as `state` holds them now, for when a delta came too late.
QFuture<QList<kube::KubernetesApplication>> groupWhole(const KubernetesClusterRuntimeState &state)
{
    return onWorker(state, [](const GroupingLists &lists) { return kube::groupApplications(lists.input()); });
}

// A regrouping's changes, a slice of a turn at a time: while a copy of the applications lives
// (an issue scan's, a grouping's), the first changes to each part of the list copy that part,
// and at 100,000 applications a few hundred changes copy all of it. False once the
// applications changed otherwise meanwhile (or the cluster or the store went): what was
// applied stays, and the caller merges a whole grouping instead.
QCoro::Task<bool> applyInSlices(QPointer<KubernetesStore> store, QUuid clusterId,
                                K8sListDelta<kube::KubernetesApplication> delta)
{
    while (true) {
        if (!store->applyListDeltaSlice(clusterId, delta))
            co_return false;
        if (delta.isEmpty())
            co_return true;
        co_await store->nextTurn();
        if (!store)
            co_return false;
    }
}

} // namespace

bool KubernetesStore::groupsApplications(K8sResource kind)
{
    using enum K8sResource;
    switch (kind) {
    case helmReleases:
    case deployments:
    case statefulSets:
    case daemonSets:
    case pods:
    case services:
    case ingresses:
    case pvcs:
    case serviceAccounts:
        return true;
    default:
        return false;
    }
}

QCoro::Task<> KubernetesStore::regroupApplications(QUuid clusterId)
{
    if (m_regroupings.contains(clusterId)) {
        m_regroupings[clusterId] = true;
        co_return;
    }
    QPointer<KubernetesStore> self(this);
    const quint64 epoch = m_connectionEpoch.value(clusterId);
    const auto superseded = [&] {
        return !self || !m_states.contains(clusterId) || m_connectionEpoch.value(clusterId) != epoch;
    };
    m_regroupings.insert(clusterId, false);
    bool grouped = false;
    do {
        m_regroupings[clusterId] = false;
        std::vector<quint64> generations = GroupingLists(state(clusterId)).generations();
        // Not grouped yet: the refresh under way groups them.
        if (state(clusterId).m_groupedGenerations.empty() || generations == state(clusterId).m_groupedGenerations)
            break;
        QFuture<K8sApplicationRegrouping> grouping = onWorker(state(clusterId), groupAndCompare);
        co_await grouping;
        if (superseded())
            break;
        K8sApplicationRegrouping result = grouping.takeResult();
        grouped = true;
        // Published as a watch's listing is: a refresh running meanwhile gives way to it.
        noteWatchedChange(clusterId, K8sResource::applications, {});
        if (!result.applications) {
            QCoro::Task<bool> applying = applyInSlices(self, clusterId, std::move(result.delta));
            const bool applied = co_await applying;
            if (superseded())
                break;
            if (applied) {
                mutableState(clusterId).m_groupedGenerations = std::move(generations);
                continue;
            }
            generations = GroupingLists(state(clusterId)).generations();
            QFuture<QList<kube::KubernetesApplication>> whole = groupWhole(state(clusterId));
            co_await whole;
            if (superseded())
                break;
            result.applications = whole.takeResult();
        }
        mergeRelisted<kube::KubernetesApplication>(clusterId, std::move(*result.applications));
        mutableState(clusterId).m_groupedGenerations = std::move(generations);
        const auto relisting = m_relistings.value({clusterId, int(K8sResource::applications)});
        if (relisting) {
            QFuture<void> landed = relisting->landed.future();
            co_await landed;
            if (superseded())
                break;
        }
    } while (m_regroupings.value(clusterId));
    if (!self)
        co_return;
    m_regroupings.remove(clusterId);
    // The replaced objects were freed on workers, whose heaps keep freed memory until told.
    if (grouped)
        trimHeapInBackground();
}

QCoro::Task<> KubernetesStore::refresh(QUuid clusterId, K8sRefreshScope scope)
{
    const auto running = m_refreshes.value(clusterId);
    if (running && running->epoch == m_connectionEpoch.value(clusterId)) {
        // One refresh per cluster at a time; a second caller waits for the running one. What
        // watch events change while a refresh runs is noted on that one refresh, so that its
        // older listing leaves it alone; a second listing running beside it would undo them.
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

void KubernetesStore::trimHeapInBackground()
{
    bulkPool()->start([] { malloc_trim(0); });
}

void KubernetesStore::releaseInBackground(std::shared_ptr<void> garbage, bool thenTrim)
{
    if (garbage.use_count() == 1)
        bulkPool()->start([garbage = std::move(garbage), thenTrim]() mutable {
            garbage.reset();
            if (thenTrim)
                malloc_trim(0);
        });
}

qint64 KubernetesStore::threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

QCoro::Task<> KubernetesStore::nextTurn()
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    m_waitingForTurn.append(std::move(promise));
    if (!m_sliceTurns.isActive())
        m_sliceTurns.start();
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
    auto leftToWatch = [everything, engine](const K8sKindDescriptor &kind) {
        return !everything && kind.watched && engine
            && engine->isFollowing(KubernetesWatchEngine::watchKey(kind.api.listPath(), {}, {}));
    };

    // What a kind's list holds in the version listed is taken from the store, not made anew.
    // Asked between the lists' awaits, when the store may be gone.
    auto heldOf = [self, clusterId](const K8sKindDescriptor &kind) -> std::shared_ptr<void> {
        return self && kind.heldObjects ? kind.heldObjects(*self, clusterId) : nullptr;
    };
    // A kind's rows are made with its decode only while a table of it is open.
    auto withRows = [self, clusterId](const K8sKindDescriptor &kind) {
        return self && kind.resource && self->m_rowReaders.isRead(clusterId, *kind.resource);
    };
    // The core kinds, requested at once.
    std::vector<std::pair<const K8sKindDescriptor *, QCoro::Task<K8sFetchedList>>> core;
    for (const K8sKindDescriptor *kind : kindsIn(K8sRefreshTier::core)) {
        if (!leftToWatch(*kind))
            core.emplace_back(kind, kind->fetch(client, heldOf(*kind), withRows(*kind)));
    }

    // A disconnect, reconnect or deletion since the refresh began: what it listed is stale.
    auto superseded = [&] {
        return !self || !m_states.contains(clusterId) || m_connectionEpoch.value(clusterId) != refresh->epoch;
    };
    QList<Listing> listings;
    QList<std::pair<K8sResource, K8sKindLoad>> loads;
    std::optional<KubernetesError> firstFailure;
    int listed = 0;
    QStringList coreWords;
    auto keepCached = [&](const K8sKindDescriptor &kind, const KubernetesError &error) {
        debugLog(QStringLiteral("[K8sFetch] WARN %1 failed (%2) — keeping cached %3")
                     .arg(kind.logName, error.description(),
                          QString::number(self ? state(clusterId).rows(*kind.resource).size() : 0)),
                 K8sDebugLog::Level::warn);
        loads.append({*kind.resource, failedLoad(error)});
    };
    // Each kind stands alone: a list that failed marks its kind and keeps its last good list;
    // one that was read is published and, for a watched kind, starts its watch from its version.
    auto take = [&](const K8sKindDescriptor &kind, K8sFetchedList fetched) {
        if (fetched.error) {
            if (!firstFailure)
                firstFailure = fetched.error;
            keepCached(kind, *fetched.error);
            return;
        }
        ++listed;
        coreWords.append(QStringLiteral("%1=%2").arg(kind.logName).arg(fetched.size));
        loads.append({*kind.resource, {K8sKindLoad::State::loaded, {}}});
        if (kind.watched && engine && !superseded())
            engine->startFrom(KubernetesWatchEngine::watchKey(kind.api.listPath(), {}, {}), fetched.resourceVersion);
        listings.append({&kind, std::move(fetched.items), std::move(fetched.rows)});
    };
    for (auto &[kind, fetching] : core)
        take(*kind, co_await std::move(fetching));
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
            mutableState(clusterId).m_loads.insert(kind, load);
        updateState(clusterId, [&](KubernetesClusterRuntimeState &s) {
            s.isLoading = false;
            s.lastError = description;
        });
        co_return;
    }
    debugLog(QStringLiteral("[K8sFetch] core OK %1").arg(coreWords.join(QLatin1Char(' '))));

    // The further kinds, one after another; each keeps its list when it fails.
    auto row = [&](const K8sKindDescriptor &kind, K8sFetchedList fetched) {
        if (fetched.error) {
            keepCached(kind, *fetched.error);
            return;
        }
        debugLog(QStringLiteral("[K8sFetch] OK  %1=%2").arg(kind.logName).arg(fetched.size));
        loads.append({*kind.resource, {K8sKindLoad::State::loaded, {}}});
        listings.append({&kind, std::move(fetched.items), std::move(fetched.rows)});
    };
    for (const K8sKindDescriptor *kind : kindsIn(K8sRefreshTier::further)) {
        if (!leftToWatch(*kind))
            row(*kind, co_await kind->fetch(client, heldOf(*kind), withRows(*kind)));
    }
    const QDateTime finished = QDateTime::currentDateTimeUtc();
    for (const K8sKindDescriptor *kind : kindsIn(K8sRefreshTier::metrics))
        row(*kind, co_await kind->fetch(client, heldOf(*kind), withRows(*kind)));
    if (superseded())
        co_return;

    const qint64 listedAtMs = elapsed.elapsed();
    const qint64 listedAtCpuNs = threadCpuNs();
    // Publication: each kind's list merged by id, a slice per event-loop turn so that a large
    // cluster never holds the window, leaving alone what watch events decided while the
    // refresh ran; a kind a watch listed whole meanwhile keeps the watch's newer listing.
    auto publish = [&](Listing &listing) -> QCoro::Task<bool> {
        const int kind = int(*listing.kind->resource);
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
        QCoro::Task<bool> publishing =
            listing.kind->publish(*this, clusterId, std::move(listing.items), std::move(listing.rows), std::move(keep),
                                  std::move(stale));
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
    // is real work. Lists unchanged since the last grouping give the same applications.
    // Copies of the lists live only as long as the grouping: while one is held, the next change
    // of the store's own list copies its storage.
    std::vector<quint64> generations = GroupingLists(state(clusterId)).generations();
    if (generations != state(clusterId).m_groupedGenerations) {
        QFuture<K8sApplicationRegrouping> grouping = onWorker(state(clusterId), groupAndCompare);
        co_await grouping;
        if (superseded())
            co_return;
        K8sApplicationRegrouping result = grouping.takeResult();
        const int applicationsKind = int(K8sResource::applications);
        bool applied = false;
        if (!refresh->relisted.contains(applicationsKind) && !result.applications) {
            QCoro::Task<bool> applying = applyInSlices(self, clusterId, std::move(result.delta));
            applied = co_await applying;
            if (superseded())
                co_return;
        }
        if (applied) {
            m_relistings.remove({clusterId, applicationsKind}); // this grouping is the newer one
        } else if (!refresh->relisted.contains(applicationsKind)) {
            if (!result.applications) {
                generations = GroupingLists(state(clusterId)).generations();
                QFuture<QList<kube::KubernetesApplication>> whole = groupWhole(state(clusterId));
                co_await whole;
                if (superseded())
                    co_return;
                result.applications = whole.takeResult();
            }
            Listing applications{K8sKindRegistry::shared().of<kube::KubernetesApplication>(),
                                 std::make_shared<kube::ListItems<kube::KubernetesApplication>>(std::move(*result.applications)),
                                 {}};
            QCoro::Task<bool> publishingApplications = publish(applications);
            const bool published = co_await publishingApplications;
            if (!published)
                co_return;
        }
        mutableState(clusterId).m_groupedGenerations = std::move(generations);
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
    // The counts look at every pod, so they are made off the UI thread, on the lists as they
    // are now (copies share the objects).
    const KubernetesClusterRuntimeState &counted = state(clusterId);
    QFuture<kube::ClusterSummary> summarizing = QtConcurrent::run(
        bulkPool(),
        [nodes = counted.list<kube::Node>(), pods = counted.list<kube::Pod>(),
         namespaces = counted.list<kube::KubeNamespace>().size(), services = counted.list<kube::Service>().size(),
         ingresses = counted.list<kube::Ingress>().size(), pvcs = counted.list<kube::PersistentVolumeClaim>().size(),
         finished] {
            return kube::ClusterSummary::summarize(nodes, pods, namespaces, services, ingresses, pvcs, {}, finished);
        });
    co_await summarizing;
    if (superseded())
        co_return;
    kube::ClusterSummary summary = summarizing.takeResult();
    for (const auto &[kind, load] : std::as_const(loads))
        mutableState(clusterId).m_loads.insert(kind, load);
    updateState(clusterId, [&](KubernetesClusterRuntimeState &s) {
        summary.serverVersion = s.summary.serverVersion;
        s.summary = std::move(summary);
        s.isLoading = false;
        s.lastRefreshed = finished;
        s.lastError.reset();
    });
    const qint64 doneAtMs = elapsed.elapsed();
    debugLog(QStringLiteral("[K8sFetch] publication %1ms, UI thread busy %2ms of it")
                 .arg(doneAtMs - listedAtMs)
                 .arg((threadCpuNs() - listedAtCpuNs) / 1'000'000));
    debugLog(QStringLiteral("[K8sFetch] REFRESH done in %1ms").arg(doneAtMs));
    // What the replaced lists and the spent listings held is free now, much of it in the
    // worker threads' heaps, which keep freed memory until told to give it back.
    trimHeapInBackground();
}

} // namespace obre
