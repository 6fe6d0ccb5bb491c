#pragma once

#include "kubernetes/store/K8sKindTable.h"
#include "kubernetes/store/K8sRowChanges.h"
#include "kubernetes/store/K8sRowReaders.h"
#include "kubernetes/workspace/K8sRowOrder.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>

namespace obre {

class KubernetesStore;
class K8sResourceTableModel;

// Keeps one kind's table model in step with a cluster's live list: filled once, then only
// the rows the store's change notices name are inserted, changed or removed. A large list's
// rows are built on a worker from a copy of the list; the changes noticed meanwhile are
// applied once they are in.
class K8sKindFeed : public QObject {
    Q_OBJECT
public:
    // Lists up to this size are read in place: a worker's round trip costs more than their rows.
    static constexpr qsizetype readInPlaceAtMost = 2000;

    K8sKindFeed(KubernetesStore &store, const QUuid &clusterId, K8sResourceTableModel &model,
                QObject *parent = nullptr);

    // Rebuilds every row (after the cluster's state was removed or replaced).
    void reload();
    // The rows are being built on a worker: the model holds none of the list yet.
    bool isReading() const { return m_reading; }

signals:
    void readingChanged(bool reading);

private:
    void apply(const QUuid &clusterId, int kind, const K8sRowChanges &changes);
    void applyChanges(const K8sRowChanges &changes);
    // What a worker made of a large list: the rows, what ordering reads of them, and their slots.
    struct Made {
        QList<K8sRow> rows;
        K8sSharedColumn<K8sOrderRow> orderRows;
        QHash<QString, int> rowsByUid;
    };
    void install(Made made);

    KubernetesStore &m_store;
    QUuid m_clusterId;
    K8sResourceTableModel &m_model;
    int m_kind = -1;
    quint64 m_readings = 0;
    bool m_reading = false;
    QList<K8sRowChanges> m_noticedWhileReading;
    // The store makes this kind's rows with its listings while the feed is there.
    K8sRowReaders::Reading m_rowsRead;
};

} // namespace obre
