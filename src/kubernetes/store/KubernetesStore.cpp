/*
 * Keeps each cluster's live Kubernetes state in a hash and tells views through signals what
 * changed, next to the navigation, drawer and YAML session state the workspace shows. Single
 * object changes are not applied on arrival: they gather in a queue that a single-shot timer
 * drains in time-limited slices, and a slice tells each touched cluster and kind at most once,
 * after its changes are in the lists. A second timer hands out event-loop turns to listings merged
 * in slices. In the setters a field is stored before its signal goes out, so listeners read the
 * new value.
 */
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/store/K8sResourceIdentity.h"

#include "kubernetes/runtime/K8sConnectionDiagnostics.h"
#include "kubernetes/store/K8sKindRegistry.h"

#include <QElapsedTimer>

namespace obre {

KubernetesStore::KubernetesStore(QObject *parent)
    : QObject(parent)
    , m_ownDiagnostics(new K8sConnectionDiagnostics(this))
{
    m_batchTimer.setObjectName(QStringLiteral("KubernetesStore queued changes"));
    m_batchTimer.setSingleShot(true);
    m_batchTimer.setInterval(m_batchInterval);
    QObject::connect(&m_batchTimer, &QTimer::timeout, this, &KubernetesStore::applyQueuedSlice);
    m_sliceTurns.setObjectName(QStringLiteral("KubernetesStore listing slices"));
    m_sliceTurns.setSingleShot(true);
    m_sliceTurns.setInterval(0);
    // A waiter leaves the list before its promise is finished, so it is never woken twice. The
    // timer fires once per start and is started again while others wait, which leaves the event
    // loop a pass between two slices.
    QObject::connect(&m_sliceTurns, &QTimer::timeout, this, [this] {
        if (m_waitingForTurn.isEmpty())
            return;
        m_waitingForTurn.takeFirst()->finish();
        if (!m_waitingForTurn.isEmpty())
            m_sliceTurns.start();
    });
}

KubernetesStore::~KubernetesStore() = default;

const K8sKindRegistry &KubernetesStore::kinds() const
{
    return K8sKindRegistry::shared();
}

const KubernetesClusterRuntimeState &KubernetesStore::state(const QUuid &clusterId) const
{
    // Reading must not create state: one shared empty object answers for unknown clusters, so
    // hasState stays false for them.
    static const KubernetesClusterRuntimeState empty;
    const auto it = m_states.constFind(clusterId);
    // The reference points into the hash, where adding or removing a cluster may move the entries.
    // Callers should read it at once, not keep it across such a change.
    return it == m_states.cend() ? empty : *it;
}

KubernetesClusterRuntimeState &KubernetesStore::mutableState(const QUuid &clusterId)
{
    // Inserts a default state when the cluster has none, so calling this for a deleted cluster
    // brings its entry back.
    return m_states[clusterId];
}

void KubernetesStore::updateState(const QUuid &clusterId,
                                  const std::function<void(KubernetesClusterRuntimeState &)> &change)
{
    change(mutableState(clusterId));
    emit clusterStateChanged(clusterId);
}

void KubernetesStore::setKindLoad(const QUuid &clusterId, K8sResource kind, const K8sKindLoad &load)
{
    mutableState(clusterId).m_loads.insert(kind, load);
    emit clusterStateChanged(clusterId);
}

void KubernetesStore::queueRemoval(const QUuid &clusterId, K8sResource kind, const QString &objectId)
{
    // The empty apply function marks the change as a removal; applyQueued then goes by the object
    // id.
    enqueue({clusterId, kind, objectId, {}});
}

namespace {
// A few minutes of a busy cluster's events.
constexpr qsizetype changesPerTrim = 1'000;
} // namespace

void KubernetesStore::enqueue(QueuedChange change)
{
    m_queue.append(std::move(change));
    // A running timer is left alone. Restarting it on each change would let a steady stream of
    // events put the batch off forever; with the 100 ms interval, changes at 0 and 60 ms are both
    // applied at about 100 ms.
    if (!m_batchTimer.isActive())
        m_batchTimer.start();
}

void KubernetesStore::flushQueuedChanges()
{
    m_batchTimer.stop();
    m_batchTimer.setInterval(m_batchInterval);
    // No time limit here, but the count is fixed at the start: a change queued while these are
    // applied or told stays for the next batch, whose timer enqueue has started.
    applyQueued(m_queue.size());
}

void KubernetesStore::applyQueuedSlice()
{
    // The start(0) below also sets the timer's interval to 0. Without this reset, later batches
    // would no longer be spaced by the batch interval.
    m_batchTimer.setInterval(m_batchInterval);
    const std::chrono::nanoseconds budget = m_sliceBudget.begin();
    QElapsedTimer slice;
    slice.start();
    const double listeners = m_listenersPerChange;
    // Stops when the time spent plus the time the listeners are expected to take reaches the
    // budget. At 50,000 ns a change and a budget of 9 ms, 160 applied changes reserve 8 ms for
    // listeners, so the slice ends there if applying them took 1 ms or more.
    applyQueued(m_queue.size(), [&](qsizetype applied) {
        return std::chrono::nanoseconds(slice.nsecsElapsed() + qint64(listeners * double(applied))) < budget;
    });
    m_sliceBudget.end();
    // A flood of events (streams resuming after an outage) goes on in the next turn, not this one.
    if (!m_queue.isEmpty())
        m_batchTimer.start(0);
}

qsizetype KubernetesStore::applyQueued(qsizetype count, const std::function<bool(qsizetype applied)> &goOn)
{
    if (m_queue.isEmpty())
        return 0;
    // Each (cluster, kind) is told once, in the order its first change arrived.
    QList<std::pair<QUuid, K8sResource>> order;
    QHash<std::pair<QUuid, int>, K8sRowChangeSet> sets;
    qsizetype applied = 0;
    // Limited to what is queued now, so changes added by the loop's own work cannot prolong it.
    count = std::min(count, m_queue.size());
    while (applied < count) {
        // The clock is read every few changes.
        if (goOn && applied > 0 && applied % 16 == 0 && !goOn(applied))
            break;
        // Taken out one by one: what a change's apply reaches may queue another.
        const QueuedChange change = m_queue.takeFirst();
        // Counted before the state check: changes dropped for a deleted cluster also count in the
        // result, the listener average and the trim total.
        ++applied;
        // Asked with contains, as the indexing below would create a state for the deleted cluster.
        if (!m_states.contains(change.clusterId))
            continue; // deleted since the event arrived
        KubernetesClusterRuntimeState &state = m_states[change.clusterId];
        const std::pair key{change.clusterId, int(change.kind)};
        auto it = sets.find(key);
        if (it == sets.end()) {
            it = sets.insert(key, {});
            order.append({change.clusterId, change.kind});
        }
        if (change.apply)
            change.apply(state, *it);
        else if (state.removeObject(change.kind, change.objectId))
            it->removed(change.objectId);
        // Runs even when a removal found no object to take out.
        noteWatchedChange(change.clusterId, change.kind, change.objectId);
    }
    QElapsedTimer telling;
    telling.start();
    for (const auto &[clusterId, kind] : std::as_const(order)) {
        K8sRowChangeSet &set = sets[{clusterId, int(kind)}];
        // A set can be empty, for instance when its only change removed an object the list did not
        // hold; nothing is told then.
        if (!set.isEmpty())
            emit kindRowsChanged(clusterId, kind, set.take());
    }
    // Averaged over this batch alone and used by the next slice: 2 ms of telling for 40 changes
    // gives 50,000 ns each. The check avoids dividing by zero.
    if (applied > 0)
        m_listenersPerChange = double(telling.nsecsElapsed()) / double(applied);
    // An object a change replaces was mostly made on the workers that listed it, and is freed
    // into their heaps, while its replacement is made here: the heaps keep the freed memory
    // until told, and under steady churn resident memory would climb until every object was
    // replaced once.
    m_appliedSinceTrim += applied;
    // The total runs across batches and restarts from 0: three batches of 400 trim once, at 1,200.
    if (m_appliedSinceTrim >= changesPerTrim) {
        m_appliedSinceTrim = 0;
        trimHeapInBackground();
    }
    return applied;
}

void KubernetesStore::removeState(const QUuid &clusterId)
{
    if (!m_states.remove(clusterId))
        return;
    // Left in the queue, these changes would be applied to a new state if the cluster got one
    // before the next batch.
    m_queue.removeIf([&](const QueuedChange &change) { return change.clusterId == clusterId; });
    emit clusterStateRemoved(clusterId);
}

void KubernetesStore::setClusters(const QList<KubernetesClusterRecord> &clusters)
{
    m_clusters = clusters;
    emit clustersChanged();
}

void KubernetesStore::setNavSelection(const std::optional<KubernetesNavigationSelection> &selection)
{
    m_navSelection = selection;
    // The page is remembered before the signal, so listeners asking pageOf get the new one.
    // Clearing the selection leaves the remembered pages as they are.
    if (selection)
        m_pages.insert(selection->clusterId, selection->resource);
    emit navSelectionChanged();
}

K8sResource KubernetesStore::pageOf(const QUuid &clusterId) const
{
    return m_pages.value(clusterId, K8sResource::overview);
}

bool isSelected(const std::optional<KubernetesNavigationSelection> &selection, const QUuid &clusterId,
                K8sResource resource)
{
    return selection && selection->clusterId == clusterId && selection->resource == resource;
}

bool isSectionActive(const std::optional<KubernetesNavigationSelection> &selection, const QUuid &clusterId,
                     const QList<K8sResource> &resources)
{
    return selection && selection->clusterId == clusterId && resources.contains(selection->resource);
}

void KubernetesStore::showCluster(const QUuid &clusterId)
{
    // setNavSelection emits even for an equal selection, so a cluster already shown is left out
    // here.
    if (m_navSelection && m_navSelection->clusterId == clusterId)
        return;
    setNavSelection(KubernetesNavigationSelection{clusterId, pageOf(clusterId)});
}

void KubernetesStore::setDrawerOpen(bool open)
{
    if (m_isDrawerOpen == open)
        return;
    m_isDrawerOpen = open;
    emit isDrawerOpenChanged();
}

void KubernetesStore::openYAMLSession(const QUuid &clusterId, const QString &path, const QString &kind,
                                      const QString &name, const std::optional<QString> &namespaceName)
{
    const K8sResourceIdentityParts identity = k8sResourceIdentity(path);
    const auto record = cluster(clusterId);
    // The new id makes a session differ from the one before even when the same object is opened
    // again. It is stored before the drawer opens, so listeners of the drawer's signal already
    // find it.
    m_activeYAMLSession = K8sYAMLSession{QUuid::createUuid(),
                                         clusterId,
                                         record ? record->contextName : QString(),
                                         kind.isEmpty() ? identity.kind : kind,
                                         name.isEmpty() ? identity.name : name,
                                         namespaceName.value_or(identity.namespaceName),
                                         path,
                                         false,
                                         std::nullopt};
    // The drawer is there to take the session to its YAML tab.
    setDrawerOpen(true);
    emit activeYAMLSessionChanged();
}

void KubernetesStore::openYAMLCreateSession(const QUuid &clusterId, K8sResource resource, const QString &templateText)
{
    const auto record = cluster(clusterId);
    const QString kind = kinds().kindName(resource);
    // The path and namespace stay empty, as the object does not exist yet; isCreate tells the
    // session apart from one showing an existing object.
    m_activeYAMLSession = K8sYAMLSession{QUuid::createUuid(),
                                         clusterId,
                                         record ? record->contextName : QString(),
                                         kind.isEmpty() ? QStringLiteral("Resource") : kind,
                                         QStringLiteral("(new)"),
                                         QString(),
                                         QString(),
                                         true,
                                         templateText};
    // The drawer is there to take the session to its YAML tab.
    setDrawerOpen(true);
    emit activeYAMLSessionChanged();
}

void KubernetesStore::closeYAMLSession()
{
    if (!m_activeYAMLSession)
        return;
    m_activeYAMLSession.reset();
    emit activeYAMLSessionChanged();
}

void KubernetesStore::moveYAMLSessionToTab(const std::optional<QString> &text)
{
    if (!m_activeYAMLSession)
        return;
    const K8sYAMLSession &session = *m_activeYAMLSession;
    // The request copies the session's fields, so it outlives the session closed below. A given
    // text is used even when empty; only an absent one falls back to the template, which the
    // request carries in either case.
    setPendingYAMLTabRequest(K8sYAMLTabRequest{session.clusterId, session.clusterName, session.path,
                                               session.resourceKind, session.resourceName, session.namespace_,
                                               session.isCreate, session.templateText,
                                               text ? text : session.templateText});
    closeYAMLSession();
}

void KubernetesStore::setShowImportSheet(bool show)
{
    if (m_showImportSheet == show)
        return;
    m_showImportSheet = show;
    emit showImportSheetChanged();
}

void KubernetesStore::setPendingYAMLTabRequest(const std::optional<K8sYAMLTabRequest> &request)
{
    // Not compared with the request before, so asking for the same tab twice is told twice;
    // clearing it is told as well.
    m_pendingYAMLTabRequest = request;
    emit pendingYAMLTabRequestChanged();
}

} // namespace obre

#include "moc_KubernetesStore.cpp"
