#include "kubernetes/workspace/K8sKindFeed.h"

#include "core/BackgroundPool.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/K8sResourceTableModel.h"

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace obre {

K8sKindFeed::K8sKindFeed(KubernetesStore &store, const QUuid &clusterId, K8sResourceTableModel &model, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_clusterId(clusterId)
    , m_model(model)
{
    m_kind = int(model.kind().resource);
    m_rowsRead = store.rowReaders().read(clusterId, model.kind().resource);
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
    const quint64 number = ++m_readings;
    m_noticedWhileReading.clear();
    const K8sKindTable &kind = m_model.kind();
    const KubernetesClusterRuntimeState &state = m_store.state(m_clusterId);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!kind.snapshot || !kind.count || kind.count(state, std::nullopt) <= readInPlaceAtMost) {
        install({kind.allRows(state, now), {}, {}});
        return;
    }
    if (!std::exchange(m_reading, true))
        emit readingChanged(true);
    QtConcurrent::run(backgroundPool(),
                      [visit = kind.snapshot(state), row = kind.row, now] {
                          Made made;
                          visit([&](const void *object) { made.rows.append(row(object, now)); });
                          made.orderRows = k8sOrderColumn(made.rows);
                          made.rowsByUid = k8sRowsByUid(made.rows);
                          return made;
                      })
        // The rows are taken out of the future: a copy would share them with the future's own,
        // and the first change to a row would then copy the whole table here, in the window's
        // turn, and free the future's when it goes.
        .then(this, [this, number](QFuture<Made> future) {
            Made made = future.takeResult();
            if (number != m_readings)
                return;
            install(std::move(made));
            for (const K8sRowChanges &changes : std::exchange(m_noticedWhileReading, {}))
                applyChanges(changes);
        });
}

void K8sKindFeed::install(Made made)
{
    QList<K8sRow> spent = m_model.setRows(std::move(made.rows), std::move(made.orderRows), std::move(made.rowsByUid));
    // A large table's old rows take a while to free.
    if (spent.size() > readInPlaceAtMost)
        backgroundPool()->start([spent = std::move(spent)] {});
    if (std::exchange(m_reading, false))
        emit readingChanged(false);
}

void K8sKindFeed::apply(const QUuid &clusterId, int kind, const K8sRowChanges &changes)
{
    if (clusterId != m_clusterId || kind != m_kind)
        return;
    if (changes.reset) {
        reload();
        return;
    }
    // Changes told while the rows are built are newer than the copy they are built from: they
    // go over the rows once these are in.
    if (m_reading) {
        m_noticedWhileReading.append(changes);
        return;
    }
    applyChanges(changes);
}

void K8sKindFeed::applyChanges(const K8sRowChanges &changes)
{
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
