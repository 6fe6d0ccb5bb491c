#pragma once

#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "kubernetes/models/K8sResource.h"
#include "kubernetes/store/K8sRowChanges.h"
#include "kubernetes/store/KubernetesClusterRuntimeState.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <optional>

namespace obre {

// The resource selected in a cluster workspace's navigation.
struct KubernetesNavigationSelection {
    QUuid clusterId;
    K8sResource resource = K8sResource::overview;

    bool operator==(const KubernetesNavigationSelection &) const = default;
};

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
    static KubernetesStore &shared();

    explicit KubernetesStore(QObject *parent = nullptr);
    ~KubernetesStore() override;

    // ---- Live state ----
    const KubernetesClusterRuntimeState &state(const QUuid &clusterId) const;
    bool hasState(const QUuid &clusterId) const { return m_states.contains(clusterId); }

    // Changes the fields other than the lists in one step; tells `clusterStateChanged` once.
    // Creates the cluster's state when it has none.
    void updateState(const QUuid &clusterId, const std::function<void(KubernetesClusterRuntimeState &)> &change);
    void setKindLoad(const QUuid &clusterId, K8sKind kind, const K8sKindLoad &load);

    // Replaces a kind's list with a fresh listing, keeping the rows of objects that stayed and
    // telling only what differs (objects whose resource version is unchanged are not told).
    // Objects in `keep` are left as they are: a newer watch event decided them.
    template<typename T>
    void mergeListing(const QUuid &clusterId, QList<T> items, const QSet<QString> &keep = {});

    // Queues one object change; applied and told with the next batch.
    template<typename T>
    void queueUpsert(const QUuid &clusterId, T object);
    void queueRemoval(const QUuid &clusterId, K8sKind kind, const QString &objectId);
    // Applies and tells every queued change now.
    void flushQueuedChanges();
    // The shortest time between two batches (100 ms; tests and benchmarks may change it).
    void setBatchInterval(int milliseconds) { m_batchTimer.setInterval(milliseconds); }

    void removeState(const QUuid &clusterId);

    const QList<KubernetesClusterRecord> &clusters() const { return m_clusters; }
    void setClusters(const QList<KubernetesClusterRecord> &clusters);

    const std::optional<KubernetesNavigationSelection> &navSelection() const { return m_navSelection; }
    void setNavSelection(const std::optional<KubernetesNavigationSelection> &selection);

    const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);

    const std::optional<K8sYAMLTabRequest> &pendingYAMLTabRequest() const { return m_pendingYAMLTabRequest; }
    void setPendingYAMLTabRequest(const std::optional<K8sYAMLTabRequest> &request);

    // The cluster workspace's bottom drawer, and the kubeconfig import sheet over the window.
    bool isDrawerOpen() const { return m_isDrawerOpen; }
    void setDrawerOpen(bool open);
    bool showImportSheet() const { return m_showImportSheet; }
    void setShowImportSheet(bool show);

signals:
    void clusterStateChanged(const QUuid &clusterId);
    void kindRowsChanged(const QUuid &clusterId, obre::K8sKind kind, const obre::K8sRowChanges &changes);
    void clusterStateRemoved(const QUuid &clusterId);
    void clustersChanged();
    void navSelectionChanged();
    void searchTextChanged();
    void pendingYAMLTabRequestChanged();
    void isDrawerOpenChanged();
    void showImportSheetChanged();

private:
    struct QueuedChange;
    KubernetesClusterRuntimeState &mutableState(const QUuid &clusterId);
    void enqueue(QueuedChange change);

    QHash<QUuid, KubernetesClusterRuntimeState> m_states;
    struct QueuedChange {
        QUuid clusterId;
        K8sKind kind;
        QString objectId;                                                              // removals
        std::function<void(KubernetesClusterRuntimeState &, K8sRowChangeSet &)> apply; // upserts
    };
    QList<QueuedChange> m_queue;
    QTimer m_batchTimer;

    QList<KubernetesClusterRecord> m_clusters;
    std::optional<KubernetesNavigationSelection> m_navSelection;
    QString m_searchText;
    std::optional<K8sYAMLTabRequest> m_pendingYAMLTabRequest;
    bool m_isDrawerOpen = false;
    bool m_showImportSheet = false;
};

template<typename T>
void KubernetesStore::mergeListing(const QUuid &clusterId, QList<T> items, const QSet<QString> &keep)
{
    constexpr K8sKind kind = k8sKindOf<T>;
    auto &list = mutableState(clusterId).template mutableList<T>();
    K8sRowChangeSet changes;
    QSet<QString> listed;
    listed.reserve(items.size());
    for (T &item : items) {
        QString id = k8sObjectId(item);
        if (keep.contains(id))
            continue;
        listed.insert(id);
        const T *old = list.find(id);
        if (!old) {
            list.upsert(std::move(item));
            changes.inserted(id);
        } else {
            const auto version = k8sResourceVersion(item);
            const bool same = version && version == k8sResourceVersion(*old);
            list.upsert(std::move(item));
            if (!same)
                changes.changed(id);
        }
    }
    QStringList gone;
    for (qsizetype row = 0; row < list.size(); ++row) {
        const QString id = list.idAt(row);
        if (!listed.contains(id) && !keep.contains(id))
            gone.append(id);
    }
    for (const QString &id : std::as_const(gone)) {
        list.remove(id);
        changes.removed(id);
    }
    if (!changes.isEmpty())
        emit kindRowsChanged(clusterId, kind, changes.take());
}

template<typename T>
void KubernetesStore::queueUpsert(const QUuid &clusterId, T object)
{
    QueuedChange change{clusterId, k8sKindOf<T>, {}, {}};
    change.apply = [object = std::move(object)](KubernetesClusterRuntimeState &state,
                                                K8sRowChangeSet &changes) mutable {
        auto &list = state.template mutableList<T>();
        const QString id = k8sObjectId(object);
        if (list.upsert(std::move(object)) == K8sObjectList<T>::Upsert::inserted)
            changes.inserted(id);
        else
            changes.changed(id);
    };
    enqueue(std::move(change));
}

} // namespace obre
