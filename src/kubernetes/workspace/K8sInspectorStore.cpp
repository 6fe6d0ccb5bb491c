/*
 * Remembers which object is inspected and tells observers when to read it again. The object itself
 * is looked up in the store at each read, except for an unlisted namespace, which is made and held
 * here. Store signals are narrowed to the inspected object before they are passed on.
 */
#include "kubernetes/workspace/K8sInspectorStore.h"

#include "kubernetes/store/K8sKindRegistry.h"

namespace obre {

K8sInspectorStore::K8sInspectorStore(KubernetesStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    connect(&store, &KubernetesStore::kindRowsChanged, this, &K8sInspectorStore::follow);
    connect(&store, &KubernetesStore::clusterStateRemoved, this, [this](const QUuid &clusterId) {
        // The inspected object stays set; readers that look it up again learn whether it is still
        // there.
        if (m_inspected && m_inspected->clusterId == clusterId)
            emit objectChanged();
    });
}

const void *K8sInspectorStore::objectPointer() const
{
    if (!m_inspected)
        return nullptr;
    // Comes before the table: the made-up id is in no list of the store.
    if (m_unlistedNamespace)
        return &*m_unlistedNamespace;
    const K8sKindTable *table = K8sKindRegistry::shared().table(m_inspected->resource);
    return table ? table->find(m_store.state(m_inspected->clusterId), m_inspected->id) : nullptr;
}

void K8sInspectorStore::inspect(const K8sInspectedObject &object, bool highlightRow)
{
    // Also drops a held unlisted namespace, which would otherwise be returned in place of the new
    // object.
    clear();
    m_inspected = object;
    emit inspectedChanged();
    if (!highlightRow)
        return;
    m_selectedId = object.id;
    emit selectedIdChanged();
}

void K8sInspectorStore::inspectUnlistedNamespace(const QUuid &clusterId, const QString &name)
{
    clear();
    kube::KubeNamespace made;
    made.metadata.emplace().name = name;
    made.status.emplace().phase = QStringLiteral("Active");
    m_unlistedNamespace = std::move(made);
    m_inspected = K8sInspectedObject{clusterId, K8sResource::namespaces, QUuid::createUuid().toString(QUuid::WithoutBraces)};
    emit inspectedChanged();
    m_selectedId = m_inspected->id;
    emit selectedIdChanged();
}

// Leaves the selected id alone, so closing the inspector does not move the row highlight.
void K8sInspectorStore::clear()
{
    if (!m_inspected)
        return;
    m_inspected.reset();
    m_unlistedNamespace.reset();
    emit inspectedChanged();
}

void K8sInspectorStore::follow(const QUuid &clusterId, K8sResource kind, const K8sRowChanges &changes)
{
    if (!m_inspected || m_inspected->clusterId != clusterId || m_inspected->resource != kind)
        return;
    const QString &id = m_inspected->id;
    // An inserted id counts too, as an object that had gone can come back under it.
    if (changes.reset || changes.changed.contains(id) || changes.removed.contains(id) || changes.inserted.contains(id))
        emit objectChanged();
}

} // namespace obre

#include "moc_K8sInspectorStore.cpp"
