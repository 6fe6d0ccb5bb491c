#pragma once

#include "kubernetes/store/K8sKindTable.h"

#include <QObject>
#include <QUuid>

namespace obre {

class KubernetesStore;
class K8sResourceTableModel;
struct K8sRowChanges;

// Keeps one kind's table model in step with a cluster's live list: filled once, then only
// the rows the store's change notices name are inserted, changed or removed.
class K8sKindFeed : public QObject {
    Q_OBJECT
public:
    K8sKindFeed(KubernetesStore &store, const QUuid &clusterId, K8sResourceTableModel &model,
                QObject *parent = nullptr);

    // Rebuilds every row (after the cluster's state was removed or replaced).
    void reload();

private:
    void apply(const QUuid &clusterId, int kind, const K8sRowChanges &changes);

    KubernetesStore &m_store;
    QUuid m_clusterId;
    K8sResourceTableModel &m_model;
    int m_kind = -1;
};

} // namespace obre
