#pragma once

#include "kubernetes/client/K8sSecretSource.h"
#include "kubernetes/client/KubernetesConnectionParams.h"
#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "kubernetes/models/K8sResource.h"
#include "kubernetes/models/KubeList.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/runtime/K8sProviders.h"
#include "kubernetes/store/K8sListDelta.h"
#include "kubernetes/store/K8sRowChanges.h"
#include "kubernetes/store/K8sRowReaders.h"
#include "kubernetes/store/K8sSliceBudget.h"
#include "kubernetes/store/KubernetesClusterRuntimeState.h"
#include "kubernetes/store/KubernetesStoreFile.h"

#include <QCoroTask>

#include <QElapsedTimer>
#include <QPointer>
#include <QPromise>

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace obre {

// An address whose host is an IPv4 or IPv6 literal.
bool isRawIPHost(const QString &address);

class AuditLogStore;
class ClusterRuntime;
class K8sKindRegistry;
class K8sWatchHandle;
class KubernetesAPIClient;
class KubernetesWatchEngine;
class K8sConnectionDiagnostics;
class MainQueue;

// What a refresh lists: every kind, or only those no running watch keeps current.
enum class K8sRefreshScope { everything, unwatchedKinds };

// The resource selected in a cluster workspace's navigation.
struct KubernetesNavigationSelection {
    QUuid clusterId;
    K8sResource resource = K8sResource::overview;

    bool operator==(const KubernetesNavigationSelection &) const = default;
};

// Whether the navigation shows this page of the cluster, or one of these pages of it (the
// pages listed under one sidebar section).
bool isSelected(const std::optional<KubernetesNavigationSelection> &selection, const QUuid &clusterId,
                K8sResource resource);
bool isSectionActive(const std::optional<KubernetesNavigationSelection> &selection, const QUuid &clusterId,
                     const QList<K8sResource> &resources);

// A Kubernetes view's request for a YAML editor tab.
struct K8sYAMLTabRequest {
    QUuid clusterId;
    QString clusterName;
    QString path;
    QString resourceKind;
    QString resourceName;
    QString namespace_;
    bool isCreate = false;
    std::optional<QString> templateText;
    std::optional<QString> initialText;

    bool operator==(const K8sYAMLTabRequest &) const = default;
};

// What the bottom drawer's YAML tab shows: an object's YAML, or a new object's text to create.
struct K8sYAMLSession {
    QUuid id;
    QUuid clusterId;
    QString clusterName;
    QString resourceKind;
    QString resourceName;
    QString namespace_;
    QString path;
    bool isCreate = false;
    std::optional<QString> templateText;

    bool operator==(const K8sYAMLSession &) const = default;
};

// The saved clusters and the live state of the connected ones. UI thread only.
//
// How views follow the live state:
//  - Read `state(clusterId)`: a cluster without state reads as a default-constructed one.
//    Lists by type, `state(id).list<kube::Pod>()`, or kind-blind, `state(id).rows(kind)`;
//    both find an object by id in constant time (`find`, `rowOf`).
//  - `kindRowsChanged(clusterId, kind, changes)`: that one list changed as `changes` names
//    (ids inserted, changed, removed), told after the list holds the new state. Watch events
//    are gathered and applied in batches, at most ten a second; a full refresh tells each kind
//    once. A table model keeps its own row order and maps ids to its rows.
//  - `clusterStateChanged(clusterId)`: a field other than the lists changed (status, summary,
//    loading, errors, a kind's load state, the provider report).
//  - `clusterStateRemoved(clusterId)`: the cluster was deleted; its state reads empty now.
// Nothing republishes every cluster's state on a change.
class KubernetesStore : public QObject {
    Q_OBJECT
public:
    explicit KubernetesStore(QObject *parent = nullptr);
    ~KubernetesStore() override;

    // The kinds this store lists, refreshes and watches.
    const K8sKindRegistry &kinds() const;

    // ---- Live state ----
    const KubernetesClusterRuntimeState &state(const QUuid &clusterId) const;
    bool hasState(const QUuid &clusterId) const { return m_states.contains(clusterId); }

    // Changes the fields other than the lists in one step; tells `clusterStateChanged` once.
    // Creates the cluster's state when it has none.
    void updateState(const QUuid &clusterId, const std::function<void(KubernetesClusterRuntimeState &)> &change);
    void setKindLoad(const QUuid &clusterId, K8sResource kind, const K8sKindLoad &load);

    // Replaces a kind's list with a fresh listing, keeping the rows of objects that stayed and
    // telling only what differs (objects whose resource version is unchanged are not told).
    // Objects in `keep` are left as they are: a newer watch event decided them.
    template<typename T>
    void mergeListing(const QUuid &clusterId, QList<T> items, const QSet<QString> &keep = {});

    // The same merge spread over event-loop turns, a few milliseconds of work each, so that a
    // large list never holds the window; each slice is told as it lands, the removals last.
    // `keep` is asked anew in every slice, so objects that events change meanwhile stay as
    // those left them. Stops where it is, returning false, once `stale` says a newer listing
    // or a disconnect made this one obsolete. `rows`, when given, are the table rows of the items
    // decoded (`items.decoded()`) in their order, told with the changes; an item that is an object
    // the store held has none (the store has its row).
    using K8sKeep = std::function<bool(const QString &id)>;
    template<typename T>
    QCoro::Task<bool> mergeListingInSlices(QUuid clusterId, kube::ListItems<T> items, K8sKeep keep,
                                           std::function<bool()> stale, QList<K8sRow> rows = {});
    // A whole listing a watch made (its start, or a recovery), merged in slices; `rows` as for
    // `mergeListingInSlices`.
    template<typename T>
    void mergeRelisted(const QUuid &clusterId, kube::ListItems<T> items, QList<K8sRow> rows = {});
    // Applies what a listing changes, made off the UI thread against the list as it was;
    // tells the changes at once. False, changing nothing, when the list changed since, the
    // cluster has no state or the change is larger than one turn should take
    // (`largestListDelta`): the caller merges the whole listing instead.
    template<typename T>
    bool applyListDelta(const QUuid &clusterId, K8sListDelta<T> delta);
    static constexpr qsizetype largestListDelta = 256;
    // The same over turns, for a delta of any size: applies the oldest of its changes, as many
    // as a slice of a turn holds with what their listeners took for each change before (one at
    // least, `largestListDelta` at most), tells them, and takes them out of `delta`, whose base becomes the list's new
    // generation; the caller applies the rest in its next turns (`nextTurn`). A change to a
    // part of the list a copy still shares (a worker reading the cluster) copies that part, so
    // a few hundred changes to a large list can take longer than a turn may. False, changing
    // nothing, when the list changed since the delta's base or the cluster has no state.
    template<typename T>
    bool applyListDeltaSlice(const QUuid &clusterId, K8sListDelta<T> &delta);
    // Lets the event loop run once before going on. The slices of every listing and delta being
    // applied (two clusters relisting after a wake, several kinds of one) take turns: one slice
    // a turn, in the order they asked, so that their times do not add up in one turn.
    QCoro::Task<> nextTurn();
    // How long the UI thread may work on one slice of a listing, what the slice leads to (the
    // tables painting its rows) counted in (9 ms; tests may make slices as small as can be).
    void setListingSliceTime(std::chrono::nanoseconds time) { m_sliceBudget.setSliceTime(time); }
    // The open tables of each kind: a listing makes its rows with its decode only for them.
    K8sRowReaders &rowReaders() { return m_rowReaders; }

    // Queues one object change; applied and told with the next batch.
    template<typename T>
    void queueUpsert(const QUuid &clusterId, T object);
    void queueRemoval(const QUuid &clusterId, K8sResource kind, const QString &objectId);
    // Applies and tells every queued change now.
    void flushQueuedChanges();
    // The shortest time between two batches (100 ms; tests and benchmarks may change it).
    void setBatchInterval(int milliseconds)
    {
        m_batchInterval = milliseconds;
        m_batchTimer.setInterval(milliseconds);
    }

    void removeState(const QUuid &clusterId);

    // ---- Saved clusters and port forwards ("kubernetes.json") ----
    // Reads the file once; the problem it met, if any, is kept in `storeFileProblem`.
    void load(const KubernetesStoreFile &file);
    // Writes both lists; false (and `storeFileProblem` set) when the file kept its old content.
    bool save();
    const std::optional<QString> &storeFileProblem() const { return m_storeFileProblem; }
    const QList<kube::KubernetesPortForward> &portForwards() const { return m_portForwards; }
    bool upsertPortForward(const kube::KubernetesPortForward &forward);
    bool removePortForward(const QUuid &forwardId);
    bool updateCluster(const KubernetesClusterRecord &record);
    std::optional<KubernetesClusterRecord> cluster(const QUuid &clusterId) const;

    const std::optional<QUuid> &selectedClusterId() const { return m_selectedClusterId; }
    void setSelectedClusterId(const std::optional<QUuid> &clusterId);

    // The cluster's pods in `namespaceName` (empty: every pod; no namespace counts as "default").
    QList<kube::Pod> pods(const QUuid &clusterId, const QString &namespaceName) const;
    // Every namespace (empty), then the names of the cluster's namespaces sorted, unnamed ones left out: the
    // namespace picker's choices.
    QStringList namespaceNames(const QUuid &clusterId) const;

    // ---- Connections ----
    struct Environment {
        MainQueue *queue = nullptr; // the runtimes' waits; the system queue when null
        K8sConnectionDiagnostics *diagnostics = nullptr; // the store's own when null
        // The kubeconfig text of a record; KubeconfigSnapshot::reload when null.
        std::function<std::optional<QString>(const KubernetesClusterRecord &)> kubeconfig;
        // Connection parameters without a kubeconfig (tests); used first when set.
        std::function<std::optional<KubernetesConnectionParams>(const KubernetesClusterRecord &)> params;
        // Where the prerequisite checks of managed clusters look for their tools; called on a
        // worker thread (the first look-up of the login shell's PATH may take seconds).
        std::function<K8sToolSearch()> toolSearch;
        // The bearer token of a cluster whose record names a secret reference; without it such
        // a cluster fails to authenticate.
        std::shared_ptr<K8sSecretSource> secrets;
        // The PATH exec credential plug-ins run with (the login shell's); none: the program's.
        std::function<std::optional<QString>()> loginShellPath;
        AuditLogStore *audit = nullptr; // the shared audit log when null
        // Shows an exec credential plug-in to the user; true when they allow it to run.
        std::function<QCoro::Task<bool>(QString command, QStringList args)> confirmExecPlugin;
        // Stops the running port forwards named (the forward runner). A forward's kubectl has read its
        // kubeconfig at start, so it need not have exited before the snapshot is removed.
        std::function<void(const QList<QUuid> &forwardIds)> stopPortForwards;
    };
    void setEnvironment(Environment environment) { m_environment = std::move(environment); }

    QCoro::Task<> connectCluster(QUuid clusterId, bool userInitiated);
    void disconnectCluster(const QUuid &clusterId);
    QCoro::Task<> connectSavedClusters();
    // The network changed or the computer woke: every cluster waiting to ask its server again
    // asks at once, and its watches waiting to retry try again.
    void retryNow(const QString &reason);
    KubernetesAPIClient *apiClient(const QUuid &clusterId) const;
    ClusterRuntime *runtime(const QUuid &clusterId) const;

    // Relists the kinds of a connected cluster, each on its own: a kind that fails is marked
    // (no access, not served, or its reason) and keeps its last good list while the others are
    // published. `unwatchedKinds` leaves out the kinds whose watches keep them current (the
    // periodic refresh). A refresh asked for while one of the same cluster runs waits for that
    // one instead of starting a second.
    QCoro::Task<> refresh(QUuid clusterId, K8sRefreshScope scope = K8sRefreshScope::everything);
    // Lists are read in pages of this many objects: few enough round trips that a 20,000-pod
    // list is not bound by them, small enough (a few MB a page) that memory stays bounded.
    static constexpr int listPageSize = 2000;
    bool isRefreshing(const QUuid &clusterId) const { return m_refreshes.contains(clusterId); }

    // Adds a saved cluster for each context of a kubeconfig text (the current context when none
    // is named) and connects it. An exec plug-in the contexts use is shown and confirmed once,
    // before anything runs it; refused, nothing is imported. Fails as a whole, saving nothing,
    // when a context cannot be imported or the file cannot be written. Relative certificate, key
    // and token paths are read from `folder`, the folder of the file the text came from.
    struct ImportResult {
        QList<QUuid> imported;
        std::optional<QString> error;
    };
    QCoro::Task<ImportResult> importClusters(QString kubeconfig, QStringList contexts, EnvironmentID environment,
                                             QString folder = {});

    // The state's `kubeconfigDrift`: the live kubeconfig's context names another server. Takes
    // the live context into the snapshot and the record, audits the change and connects again.
    // The error says why not (the live file changed again, the snapshot could not be written).
    std::expected<void, QString> acceptKubeconfigServer(const QUuid &clusterId);

    // Removes a saved cluster with everything live it has: its runtime, its port forwards
    // (stopped first), its state and its kubeconfig snapshot. Audited.
    void deleteCluster(const QUuid &clusterId);

    // Checks a managed cluster's command-line tools in the background and keeps the report.
    void validateProviderDependencies(const QUuid &clusterId, KubernetesClusterRecord::CloudProvider provider);
    // Checks again and reconnects when nothing required is missing.
    QCoro::Task<> recheckProvider(QUuid clusterId);
    KubernetesClusterRecord::CloudProvider providerName(const QUuid &clusterId) const;

    // The watch streams of the watched kinds, cluster-wide.
    std::vector<std::unique_ptr<K8sWatchHandle>> startWatches(const QUuid &clusterId, KubernetesWatchEngine *engine);
    // The connection events of every cluster: the environment's, else the store's own.
    K8sConnectionDiagnostics &diagnostics() const;

    const QList<KubernetesClusterRecord> &clusters() const { return m_clusters; }
    void setClusters(const QList<KubernetesClusterRecord> &clusters);

    const std::optional<KubernetesNavigationSelection> &navSelection() const { return m_navSelection; }
    void setNavSelection(const std::optional<KubernetesNavigationSelection> &selection);
    bool isSelected(const QUuid &clusterId, K8sResource resource) const
    {
        return obre::isSelected(m_navSelection, clusterId, resource);
    }
    bool isSectionActive(const QUuid &clusterId, const QList<K8sResource> &resources) const
    {
        return obre::isSectionActive(m_navSelection, clusterId, resources);
    }
    // The page last selected on a cluster: its workspace keeps it while another cluster's is
    // shown. Overview for a cluster never navigated.
    K8sResource pageOf(const QUuid &clusterId) const;
    // Points the navigation at the cluster, on the page it kept (its tab is shown again).
    void showCluster(const QUuid &clusterId);

    const std::optional<K8sYAMLTabRequest> &pendingYAMLTabRequest() const { return m_pendingYAMLTabRequest; }
    void setPendingYAMLTabRequest(const std::optional<K8sYAMLTabRequest> &request);

    // The YAML the drawer shows. Opening one (an object's, or a create form from a kind's
    // template) replaces the one before and opens the drawer; the workspace's drawer of that
    // cluster turns to its YAML tab. An object's kind and name, when left empty, and its
    // namespace, when left out, are read from its path; the empty namespace given is kept, as
    // a cluster-wide object's (a namespace's own path names it as a namespace).
    const std::optional<K8sYAMLSession> &activeYAMLSession() const { return m_activeYAMLSession; }
    void openYAMLSession(const QUuid &clusterId, const QString &path, const QString &kind = {},
                         const QString &name = {}, const std::optional<QString> &namespaceName = std::nullopt);
    void openYAMLCreateSession(const QUuid &clusterId, K8sResource resource, const QString &templateText);
    void closeYAMLSession();
    // Hands the drawer's session to the window as a tab request and ends it: the tab starts
    // from `text`, or from the session's template when no text is given.
    void moveYAMLSessionToTab(const std::optional<QString> &text = std::nullopt);

    // The cluster workspace's bottom drawer, and the kubeconfig import sheet over the window.
    bool isDrawerOpen() const { return m_isDrawerOpen; }
    void setDrawerOpen(bool open);
    bool showImportSheet() const { return m_showImportSheet; }
    void setShowImportSheet(bool show);

signals:
    void portForwardsChanged();
    void selectedClusterIdChanged();
    void storeFileProblemChanged();
    void clusterStateChanged(const QUuid &clusterId);
    void kindRowsChanged(const QUuid &clusterId, obre::K8sResource kind, const obre::K8sRowChanges &changes);
    void clusterStateRemoved(const QUuid &clusterId);
    // A connect of the cluster succeeded (also one that follows an automatic reconnect).
    void clusterConnected(const QUuid &clusterId);
    // The user disconnected the cluster, or it was deleted: its runtime is gone. The reason is
    // what the cluster's web UI tabs are told: "user-initiated disconnect" or "cluster deleted".
    void clusterStopped(const QUuid &clusterId, const QString &reason);
    void clustersChanged();
    void navSelectionChanged();
    void pendingYAMLTabRequestChanged();
    void activeYAMLSessionChanged();
    void isDrawerOpenChanged();
    void showImportSheetChanged();

private:
    struct QueuedChange;
    struct Refresh;
    // A watch's listing being merged in slices: what events changed meanwhile, and whether it
    // has landed (or stopped).
    struct Relisting {
        QSet<QString> touched;
        QPromise<void> landed;
    };
    // Destroys `garbage` on a worker thread: freeing a large spent listing takes longer than a
    // turn of the window may. `thenTrim`: the heaps give what is free back to the system after
    // (worker threads' heaps keep freed memory until told to).
    static void releaseInBackground(std::shared_ptr<void> garbage, bool thenTrim = false);
    // Gives the heaps' free pages back to the system, on a worker.
    static void trimHeapInBackground();
    // The CPU time the calling thread has used so far.
    static qint64 threadCpuNs();
    // The objects a merge replaced or removed, freed on a worker thread: freeing thousands of
    // them takes longer than a turn of the window may.
    template<typename T>
    using K8sSpent = QList<std::shared_ptr<const T>>;
    template<typename T>
    void mergeItems(KubernetesClusterRuntimeState &state, kube::ListItems<T> &items, qsizetype from, qsizetype to,
                    QSet<QString> &listed, const K8sKeep &keep, K8sRowChangeSet &changes,
                    QList<K8sRow> *rows = nullptr, K8sSpent<T> *spent = nullptr);
    template<typename T>
    void removeUnlisted(KubernetesClusterRuntimeState &state, const QSet<QString> &listed, const K8sKeep &keep,
                        K8sRowChangeSet &changes, K8sSpent<T> *spent = nullptr);
    // Applies the oldest changes of `delta` while `goOn(applied)` says so (one at least) and
    // takes them out of it; false, changing nothing, as for applyListDelta.
    template<typename T>
    bool applyDeltaChanges(const QUuid &clusterId, K8sListDelta<T> &delta,
                           const std::function<bool(qsizetype applied)> &goOn);
    ClusterRuntime &makeRuntime(const KubernetesClusterRecord &record);
    void handleStateChange(const QUuid &clusterId, const ClusterConnectionStatus &status);
    void noteWatchedChange(const QUuid &clusterId, K8sResource kind, const QString &objectId);
    QCoro::Task<> runRefresh(QUuid clusterId, std::shared_ptr<Refresh> refresh);
    // Whether the applications are grouped from the kind's list.
    static bool groupsApplications(K8sResource kind);
    // Groups the applications anew from the lists as they are now, off the UI thread, once a
    // watch's whole listing of a kind they are grouped from has landed: they share that kind's
    // objects, so until then they would keep alive everything the listing replaced or removed.
    // One at a time per cluster; lists changed while one runs are grouped again after it.
    QCoro::Task<> regroupApplications(QUuid clusterId);
    QCoro::Task<> checkProvider(QUuid clusterId, KubernetesClusterRecord::CloudProvider provider);
    // The environment's tool search, or the process PATH's.
    std::function<K8sToolSearch()> toolSearch() const;

    std::optional<QString> m_storeFileProblem;
    KubernetesStoreFile m_file;
    bool m_saveAllowed = true;
    QList<kube::KubernetesPortForward> m_portForwards;
    std::optional<QUuid> m_selectedClusterId;
    Environment m_environment;
    K8sConnectionDiagnostics *m_ownDiagnostics; // a child, when the environment names none
    QHash<QUuid, ClusterRuntime *> m_runtimes;
    QSet<QUuid> m_execApproved; // clusters whose exec plug-in the user allowed at import
    // Bumped by connect, disconnect and deletion: a refresh begun before publishes nothing.
    QHash<QUuid, quint64> m_connectionEpoch;
    QHash<QUuid, std::shared_ptr<Refresh>> m_refreshes;
    QHash<std::pair<QUuid, int>, std::shared_ptr<Relisting>> m_relistings; // by cluster and kind
    // Clusters whose applications are being grouped anew: whether another listing landed meanwhile.
    QHash<QUuid, bool> m_regroupings;
    KubernetesClusterRuntimeState &mutableState(const QUuid &clusterId);
    void enqueue(QueuedChange change);
    // The batch as the timer applies it: the oldest changes, as many as the slice time allows
    // with what their listeners took for each change of the batch before; the rest in the next
    // turns, in their order.
    void applyQueuedSlice();
    // Applies and tells the oldest `count` changes at most; how many it applied.
    qsizetype applyQueued(qsizetype count, const std::function<bool(qsizetype applied)> &goOn = {});

    QHash<QUuid, KubernetesClusterRuntimeState> m_states;
    struct QueuedChange {
        QUuid clusterId;
        K8sResource kind;
        QString objectId;                                                              // removals
        std::function<void(KubernetesClusterRuntimeState &, K8sRowChangeSet &)> apply; // upserts
    };
    QList<QueuedChange> m_queue;
    QTimer m_batchTimer;
    QTimer m_sliceTurns;
    QList<std::shared_ptr<QPromise<void>>> m_waitingForTurn;
    int m_batchInterval = 100;
    // What telling one applied change cost its listeners in the last batch, in ns.
    double m_listenersPerChange = 0;
    // The same for the last slice of a list delta.
    double m_deltaListenersPerChange = 0;
    // Changes applied since the heap was last trimmed (see applyQueued).
    qsizetype m_appliedSinceTrim = 0;
    // Every slice's time: what follows one slice (the paint of what it changed) comes out of the next.
    K8sSliceBudget m_sliceBudget;
    K8sRowReaders m_rowReaders;

    QList<KubernetesClusterRecord> m_clusters;
    std::optional<KubernetesNavigationSelection> m_navSelection;
    QHash<QUuid, K8sResource> m_pages;
    std::optional<K8sYAMLTabRequest> m_pendingYAMLTabRequest;
    bool m_isDrawerOpen = false;
    std::optional<K8sYAMLSession> m_activeYAMLSession;
    bool m_showImportSheet = false;
};

template<typename T>
void KubernetesStore::mergeItems(KubernetesClusterRuntimeState &state, kube::ListItems<T> &items, qsizetype from,
                                 qsizetype to,
                                 QSet<QString> &listed, const K8sKeep &keep, K8sRowChangeSet &changes,
                                 QList<K8sRow> *rows, K8sSpent<T> *spent)
{
    std::shared_ptr<const T> replaced;
    auto &list = state.template mutableList<T>();
    // Items the caller still shares (with a grouping, a finished task) are copied one by one
    // rather than all at once.
    const bool own = items.decoded().isDetached();
    for (qsizetype i = from; i < to; ++i) {
        const T &item = items.at(i);
        QString id = k8sObjectId(item);
        if (keep && keep(id))
            continue;
        const T *old = list.find(id);
        const bool same = old && k8sResourceVersion(item) && k8sResourceVersion(item) == k8sResourceVersion(*old);
        if (same) {
            // The list holds this version already: it stays, and so does the list's generation.
            listed.insert(std::move(id));
            continue;
        }
        const qsizetype decoded = items.decodedIndexAt(i);
        if (decoded < 0)
            // The listing took this object from what the store held, which has changed since:
            // the store holds that object again, and the row's reader makes its row.
            list.upsert(items.heldAt(i), spent ? &replaced : nullptr);
        else if (own)
            list.upsert(std::move(items.decoded()[decoded]), spent ? &replaced : nullptr);
        else
            list.upsert(item, spent ? &replaced : nullptr);
        if (spent && replaced)
            spent->append(std::move(replaced));
        if (!old)
            changes.inserted(id);
        else
            changes.changed(id);
        if (rows && decoded >= 0 && !(*rows)[decoded].uid.isEmpty())
            changes.ready(id, std::move((*rows)[decoded]));
        listed.insert(std::move(id));
    }
}

template<typename T>
void KubernetesStore::removeUnlisted(KubernetesClusterRuntimeState &state, const QSet<QString> &listed,
                                     const K8sKeep &keep, K8sRowChangeSet &changes, K8sSpent<T> *spent)
{
    auto &list = state.template mutableList<T>();
    QStringList gone;
    for (qsizetype row = 0; row < list.size(); ++row) {
        QString id = list.idAt(row);
        if (!listed.contains(id) && !(keep && keep(id)))
            gone.append(std::move(id));
    }
    for (const QString &id : std::as_const(gone)) {
        std::shared_ptr<const T> taken = list.take(id);
        if (spent && taken)
            spent->append(std::move(taken));
        changes.removed(id);
    }
}

template<typename T>
void KubernetesStore::mergeListing(const QUuid &clusterId, QList<T> items, const QSet<QString> &keep)
{
    const K8sResource kind = k8sKindOf<T>();
    if (k8sKindIsWatched(kind))
        noteWatchedChange(clusterId, kind, {});
    const K8sKeep kept = [&keep](const QString &id) { return keep.contains(id); };
    KubernetesClusterRuntimeState &state = mutableState(clusterId);
    K8sRowChangeSet changes;
    QSet<QString> listed;
    listed.reserve(items.size());
    kube::ListItems<T> listing(std::move(items));
    mergeItems<T>(state, listing, 0, listing.size(), listed, kept, changes);
    removeUnlisted<T>(state, listed, kept, changes);
    if (!changes.isEmpty())
        emit kindRowsChanged(clusterId, kind, changes.take());
}

template<typename T>
QCoro::Task<bool> KubernetesStore::mergeListingInSlices(QUuid clusterId, kube::ListItems<T> items, K8sKeep keep,
                                                        std::function<bool()> stale, QList<K8sRow> rows)
{
    if (rows.size() != items.decoded().size())
        rows.clear();
    const K8sResource kind = k8sKindOf<T>();
    QSet<QString> listed;
    listed.reserve(items.size());
    qsizetype next = 0;
    // What the listeners (tables, feeds) spend on each merged object, learnt from the slice
    // before: a slice's turn is its merge and their work together. The first slice is one chunk.
    std::optional<double> listenersPerItem;
    // What the listing no longer holds is looked for with the last slice when the listing is
    // one slice; after several, in a turn of its own, as looking through a large list costs
    // about as much as a slice.
    bool removed = false;
    while (true) {
        if (stale())
            co_return false;
        KubernetesClusterRuntimeState &state = mutableState(clusterId);
        K8sRowChangeSet changes;
        if (next == 0) {
            state.template mutableList<T>().reserve(items.size());
            changes.listingOf(items.size());
        }
        const std::chrono::nanoseconds budget = m_sliceBudget.begin();
        QElapsedTimer slice;
        slice.start();
        const qsizetype from = next;
        const auto expected = [&] {
            return std::chrono::nanoseconds(
                slice.nsecsElapsed() + qint64(listenersPerItem.value_or(0) * double(next - from)));
        };
        K8sSpent<T> spent;
        do {
            const qsizetype to = std::min(items.size(), next + 32);
            mergeItems<T>(state, items, next, to, listed, keep, changes, rows.isEmpty() ? nullptr : &rows, &spent);
            next = to;
        } while (next < items.size() && listenersPerItem && expected() < budget);
        const bool last = next == items.size();
        if (last && from == 0) {
            removeUnlisted<T>(state, listed, keep, changes, &spent);
            removed = true;
        }
        if (!spent.isEmpty())
            releaseInBackground(std::make_shared<K8sSpent<T>>(std::move(spent)));
        const qint64 merged = slice.nsecsElapsed();
        if (!changes.isEmpty())
            emit kindRowsChanged(clusterId, kind, changes.take());
        if (next > from)
            listenersPerItem = double(slice.nsecsElapsed() - merged) / double(next - from);
        m_sliceBudget.end();
        if (removed)
            break;
        co_await nextTurn();
        if (last)
            break;
    }
    if (!removed) {
        // Looked for in slices too, from the last row down. A removal meanwhile moves the last
        // row into the freed slot, so a row not looked at yet never moves above the walk (one
        // looked at may come below it and be looked at again); rows added meanwhile come from
        // events after the listing, which must stay. What is gone is taken out in a turn after
        // the walk's last slice: the tables' work on the removals is about a slice's again.
        QSet<QString> gone;
        qsizetype row = -1;
        for (;;) {
            if (stale())
                co_return false;
            const auto &list = state(clusterId).template list<T>();
            row = row < 0 ? list.size() : std::min(row, list.size());
            const std::chrono::nanoseconds budget = m_sliceBudget.begin();
            QElapsedTimer slice;
            slice.start();
            do {
                for (const qsizetype end = std::max<qsizetype>(0, row - 256); row > end;) {
                    QString id = list.idAt(--row);
                    if (!listed.contains(id) && !(keep && keep(id)))
                        gone.insert(std::move(id));
                }
            } while (row > 0 && std::chrono::nanoseconds(slice.nsecsElapsed()) < budget);
            m_sliceBudget.end();
            co_await nextTurn();
            if (row == 0)
                break;
        }
        // Taken out in slices too: a take whose block the list still shares with a copy (a
        // scan's, a worker's) copies that block, and a few hundred of them outlast a turn.
        const QList<QString> goneIds(gone.cbegin(), gone.cend());
        for (qsizetype at = 0; at < goneIds.size();) {
            if (stale())
                co_return false;
            K8sRowChangeSet changes;
            K8sSpent<T> spent;
            auto &list = mutableState(clusterId).template mutableList<T>();
            const std::chrono::nanoseconds budget = m_sliceBudget.begin();
            QElapsedTimer slice;
            slice.start();
            do {
                const QString &id = goneIds.at(at++);
                if (keep && keep(id))
                    continue;
                if (std::shared_ptr<const T> taken = list.take(id)) {
                    spent.append(std::move(taken));
                    changes.removed(id);
                }
            } while (at < goneIds.size() && std::chrono::nanoseconds(slice.nsecsElapsed()) < budget);
            // What events took out or changed meanwhile needs no turn of its own.
            while (at < goneIds.size() && ((keep && keep(goneIds.at(at))) || !list.find(goneIds.at(at))))
                ++at;
            if (!changes.isEmpty())
                emit kindRowsChanged(clusterId, kind, changes.take());
            if (!spent.isEmpty())
                releaseInBackground(std::make_shared<K8sSpent<T>>(std::move(spent)));
            m_sliceBudget.end();
            if (at < goneIds.size())
                co_await nextTurn();
        }
    }
    releaseInBackground(std::make_shared<std::tuple<kube::ListItems<T>, QList<K8sRow>, QSet<QString>>>(
                            std::move(items), std::move(rows), std::move(listed)),
                        true);
    co_return true;
}

template<typename T>
bool KubernetesStore::applyListDelta(const QUuid &clusterId, K8sListDelta<T> delta)
{
    // Applied in one turn; a large change (a cluster's first grouping: thousands of
    // applications) goes through the merge that spreads itself over turns.
    if (delta.upserts.size() + delta.removed.size() > largestListDelta)
        return false;
    return applyDeltaChanges(clusterId, delta, {});
}

template<typename T>
bool KubernetesStore::applyListDeltaSlice(const QUuid &clusterId, K8sListDelta<T> &delta)
{
    const std::chrono::nanoseconds budget = m_sliceBudget.begin();
    QElapsedTimer slice;
    slice.start();
    const double listeners = m_deltaListenersPerChange;
    // The clock is read every few changes.
    const bool applied = applyDeltaChanges(clusterId, delta, [&](qsizetype applied) {
        return applied < largestListDelta
            && (applied % 4 != 0
                || std::chrono::nanoseconds(slice.nsecsElapsed() + qint64(listeners * double(applied))) < budget);
    });
    m_sliceBudget.end();
    return applied;
}

template<typename T>
bool KubernetesStore::applyDeltaChanges(const QUuid &clusterId, K8sListDelta<T> &delta,
                                        const std::function<bool(qsizetype applied)> &goOn)
{
    if (!hasState(clusterId))
        return false;
    auto &list = mutableState(clusterId).template mutableList<T>();
    if (list.generation() != delta.base)
        return false;
    if (delta.isEmpty())
        return true;
    K8sRowChangeSet changes;
    K8sSpent<T> spent;
    const qsizetype total = delta.upserts.size() + delta.removed.size();
    qsizetype applied = 0;
    do {
        std::shared_ptr<const T> replaced;
        if (applied < delta.upserts.size()) {
            T &item = delta.upserts[applied];
            const QString id = k8sObjectId(item);
            if (list.upsert(std::move(item), &replaced) == K8sObjectList<T>::Upsert::inserted)
                changes.inserted(id);
            else
                changes.changed(id);
        } else if (const QString &id = delta.removed.at(applied - delta.upserts.size()); (replaced = list.take(id))) {
            changes.removed(id);
        }
        if (replaced)
            spent.append(std::move(replaced));
        ++applied;
    } while (applied < total && (!goOn || goOn(applied)));
    const qsizetype upserted = std::min(applied, delta.upserts.size());
    delta.removed.remove(0, applied - upserted);
    delta.upserts.remove(0, upserted);
    delta.base = list.generation();
    if (!spent.isEmpty())
        releaseInBackground(std::make_shared<K8sSpent<T>>(std::move(spent)));
    QElapsedTimer telling;
    telling.start();
    if (!changes.isEmpty())
        emit kindRowsChanged(clusterId, k8sKindOf<T>(), changes.take());
    m_deltaListenersPerChange = double(telling.nsecsElapsed()) / double(applied);
    return true;
}

template<typename T>
void KubernetesStore::mergeRelisted(const QUuid &clusterId, kube::ListItems<T> items, QList<K8sRow> rows)
{
    const K8sResource kind = k8sKindOf<T>();
    noteWatchedChange(clusterId, kind, {}); // before this one is known: it stops older ones
    const std::pair key{clusterId, int(kind)};
    auto relisting = std::make_shared<Relisting>();
    relisting->landed.start();
    m_relistings.insert(key, relisting);
    mutableState(clusterId); // from here on, a state gone means the cluster went
    QPointer<KubernetesStore> self(this);
    auto merging = [](QPointer<KubernetesStore> self, QUuid clusterId, kube::ListItems<T> items, QList<K8sRow> rows,
                      std::shared_ptr<Relisting> relisting, K8sResource kind) -> QCoro::Task<> {
        const std::pair key{clusterId, int(kind)};
        // Made outside the co_await: g++ 12 frees the captures of a lambda made inside one twice.
        K8sKeep keep = [relisting](const QString &id) { return relisting->touched.contains(id); };
        std::function<bool()> stale = [self, clusterId, key, relisting] {
            return !self || !self->hasState(clusterId) || self->m_relistings.value(key) != relisting;
        };
        QCoro::Task<bool> slices =
            self->mergeListingInSlices<T>(clusterId, std::move(items), std::move(keep), std::move(stale),
                                          std::move(rows));
        const bool landed = co_await slices;
        if (self && self->m_relistings.value(key) == relisting)
            self->m_relistings.remove(key);
        relisting->landed.finish();
        if (landed && self && groupsApplications(kind))
            self->regroupApplications(clusterId);
    };
    merging(self, clusterId, std::move(items), std::move(rows), std::move(relisting), kind);
}

template<typename T>
void KubernetesStore::queueUpsert(const QUuid &clusterId, T object)
{
    QueuedChange change{clusterId, k8sKindOf<T>(), k8sObjectId(object), {}};
    change.apply = [object = std::move(object)](KubernetesClusterRuntimeState &state,
                                                K8sRowChangeSet &changes) mutable {
        auto &list = state.template mutableList<T>();
        const QString id = k8sObjectId(object);
        if (list.upsertBesideSiblings(std::move(object)) == K8sObjectList<T>::Upsert::inserted)
            changes.inserted(id);
        else
            changes.changed(id);
    };
    enqueue(std::move(change));
}

} // namespace obre
