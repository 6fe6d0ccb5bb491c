#include "kubernetes/workspace/K8sKindFeed.h"

#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/K8sResourceTableModel.h"

namespace obre {

K8sKindFeed::K8sKindFeed(KubernetesStore &store, const QUuid &clusterId, K8sResourceTableModel &model, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_clusterId(clusterId)
    , m_model(model)
{
    m_kind = int(model.kind().resource);
    connect(&store, &KubernetesStore::kindRowsChanged, this,
            [this](const QUuid &clusterId, K8sResource kind, const K8sRowChanges &changes) {
                apply(clusterId, int(kind), changes);
            });
    connect(&store, &KubernetesStore::clusterStateRemoved, this, [this](const QUuid &clusterId) {
        if (clusterId == m_clusterId)
            reload();
    });
    reload();
}

void K8sKindFeed::reload()
{
    m_model.setRows(m_model.kind().allRows(m_store.state(m_clusterId), QDateTime::currentDateTimeUtc()));
}

void K8sKindFeed::apply(const QUuid &clusterId, int kind, const K8sRowChanges &changes)
{
    if (clusterId != m_clusterId || kind != m_kind)
        return;
    if (changes.reset) {
        reload();
        return;
    }
    if (changes.listingSize > 0)
        m_model.reserve(changes.listingSize);
    const KubernetesClusterRuntimeState &state = m_store.state(m_clusterId);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<K8sRow> rows;
    rows.reserve(changes.inserted.size() + changes.changed.size());
    for (const QStringList *ids : {&changes.inserted, &changes.changed})
        for (const QString &id : *ids) {
            if (const auto ready = changes.rows.constFind(id); ready != changes.rows.cend())
                rows.append(*ready);
            else if (auto row = m_model.kind().rowOf(state, id, now))
                rows.append(std::move(*row));
        }
    if (!changes.removed.isEmpty())
        m_model.removeUids(changes.removed);
    if (!rows.isEmpty())
        m_model.upsertRows(std::move(rows));
}

} // namespace obre

#include "moc_K8sKindFeed.cpp"
