#pragma once

#include "kubernetes/models/K8sResource.h"
#include "kubernetes/models/KubeNamespace.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

class KubernetesStore;
struct K8sRowChanges;

// The object the inspector shows, named by cluster, kind and id rather than copied: readers
// take the object from the store's live list each time, so refreshes and watch events show
// in the inspector as they arrive.
struct K8sInspectedObject {
    QUuid clusterId;
    K8sResource resource = K8sResource::pods;
    QString id;

    bool operator==(const K8sInspectedObject &) const = default;
};

// The inspected object and the highlighted row of one window, shared by its workspaces (the
// window owns it: another window inspects on its own). UI thread.
class K8sInspectorStore : public QObject {
    Q_OBJECT
public:
    explicit K8sInspectorStore(KubernetesStore &store, QObject *parent = nullptr);

    const std::optional<K8sInspectedObject> &inspected() const { return m_inspected; }
    const QString &selectedId() const { return m_selectedId; }

    // The live object, or null when nothing is inspected or the object is gone.
    template<class T>
    const T *object() const;
    // Type-erased, for views that read the object through its kind's table.
    const void *objectPointer() const;

    // Clears the inspected object (observers see it go), then inspects the given one and
    // highlights its row, unless told to leave the highlighted row as it is.
    void inspect(const K8sInspectedObject &object, bool highlightRow = true);
    // Inspects a namespace the cluster's state does not list, shown by its name alone; its
    // id is fresh, so no table row is highlighted.
    void inspectUnlistedNamespace(const QUuid &clusterId, const QString &name);
    void clear();

signals:
    void inspectedChanged();
    // The inspected object changed in the store, or was removed from it.
    void objectChanged();
    void selectedIdChanged();

private:
    void follow(const QUuid &clusterId, K8sResource kind, const K8sRowChanges &changes);

    KubernetesStore &m_store;
    std::optional<K8sInspectedObject> m_inspected;
    std::optional<kube::KubeNamespace> m_unlistedNamespace;
    QString m_selectedId;
};

} // namespace obre

#include "kubernetes/store/KubernetesStore.h"

template<class T>
const T *obre::K8sInspectorStore::object() const
{
    if (!m_inspected || m_inspected->resource != k8sKindOf<T>())
        return nullptr;
    if constexpr (std::is_same_v<T, kube::KubeNamespace>)
        if (m_unlistedNamespace)
            return &*m_unlistedNamespace;
    return m_store.state(m_inspected->clusterId).template list<T>().find(m_inspected->id);
}
