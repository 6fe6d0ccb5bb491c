#include "kubernetes/workspace/K8sOverviewPods.h"

#include "core/BackgroundPool.h"
#include "kubernetes/store/KubernetesStore.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <functional>
#include <utility>

namespace obre {

K8sOverviewPods::K8sOverviewPods(KubernetesStore &store, const QUuid &clusterId, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
    , m_clusterId(clusterId)
{
    connect(&store, &KubernetesStore::kindRowsChanged, this,
            [this](const QUuid &id, K8sResource kind, const K8sRowChanges &changes) {
                if (m_following && id == m_clusterId && kind == K8sResource::pods)
                    apply(changes);
            });
    connect(&store, &KubernetesStore::clusterStateRemoved, this, [this](const QUuid &id) {
        if (m_following && id == m_clusterId)
            reread();
    });
}

void K8sOverviewPods::setFollowing(bool following)
{
    if (following == m_following)
        return;
    m_following = following;
    if (following) {
        reread();
    } else {
        ++m_readings;
        m_reading = false;
        m_noticedWhileReading.clear();
    }
}

int K8sOverviewPods::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant K8sOverviewPods::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const kube::Pod &pod = *m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return kube::nameOrEmpty(pod.metadata);
    case NamespaceRole:
        return kube::namespaceOrDefault(pod.metadata);
    case IdRole:
        return m_ids.at(index.row());
    default:
        return {};
    }
}

quint8 K8sOverviewPods::flagsOf(const kube::Pod &pod)
{
    quint8 flags = 0;
    if (pod.status && pod.status->phase == u"Running")
        flags |= runningFlag;
    if (pod.isCrashLooping())
        flags |= crashLoopingFlag;
    return flags;
}

K8sOverviewPods::Reading K8sOverviewPods::read(const K8sObjectList<kube::Pod> &pods)
{
    Reading reading;
    reading.flags.reserve(pods.size());
    for (qsizetype row = 0; row < pods.size(); ++row) {
        const quint8 flags = flagsOf(pods.at(row));
        if (!flags)
            continue;
        const QString id = pods.idAt(row);
        reading.flags.insert(id, flags);
        if (flags & runningFlag)
            ++reading.running;
        if (flags & crashLoopingFlag) {
            reading.rowOf.insert(id, reading.rows.size());
            reading.rows.append(pods.findShared(id));
            reading.ids.append(id);
        }
    }
    return reading;
}

void K8sOverviewPods::reread()
{
    const quint64 number = ++m_readings;
    m_noticedWhileReading.clear();
    const auto &pods = m_store.state(m_clusterId).list<kube::Pod>();
    if (pods.size() <= readInPlaceAtMost) {
        m_reading = false;
        install(read(pods));
        return;
    }
    m_reading = true;
    QtConcurrent::run(backgroundPool(), [pods] { return read(pods); }).then(this, [this, number](Reading reading) {
        if (number != m_readings)
            return;
        m_reading = false;
        install(std::move(reading));
        for (const K8sRowChanges &changes : std::exchange(m_noticedWhileReading, {}))
            apply(changes);
    });
}

void K8sOverviewPods::install(Reading reading)
{
    beginResetModel();
    std::swap(m_rows, reading.rows);
    std::swap(m_ids, reading.ids);
    std::swap(m_rowOf, reading.rowOf);
    std::swap(m_flags, reading.flags);
    m_running = reading.running;
    endResetModel();
    // What the last read held goes on a worker: a large cluster's takes a while to free.
    if (!reading.flags.isEmpty())
        backgroundPool()->start([spent = std::move(reading)] {});
    emit countsChanged();
}

void K8sOverviewPods::apply(const K8sRowChanges &changes)
{
    if (changes.reset) {
        reread();
        return;
    }
    if (m_reading) {
        m_noticedWhileReading.append(changes);
        return;
    }
    const qsizetype running = m_running;
    const qsizetype crashLooping = m_rows.size();
    const auto &pods = m_store.state(m_clusterId).list<kube::Pod>();
    // Rows that stop crash-looping go together once the notice is read: a relist can take
    // thousands of them at once, and each removal on its own renumbers every row after it.
    QList<qsizetype> leaving;
    for (const QStringList *ids : {&changes.inserted, &changes.changed})
        for (const QString &id : *ids) {
            const std::shared_ptr<const kube::Pod> pod = pods.findShared(id);
            const quint8 before = m_flags.value(id);
            const quint8 after = pod ? flagsOf(*pod) : 0;
            place(id, before, after, leaving);
            // A crash-looping pod that stays so shows its new state in its row.
            if (before & after & crashLoopingFlag) {
                const qsizetype row = m_rowOf.value(id, -1);
                if (row >= 0) {
                    m_rows[row] = pod;
                    emit dataChanged(index(int(row)), index(int(row)));
                }
            }
        }
    for (const QString &id : changes.removed)
        place(id, m_flags.value(id), 0, leaving);
    removeRows(std::move(leaving));
    if (running != m_running || crashLooping != m_rows.size())
        emit countsChanged();
}

void K8sOverviewPods::place(const QString &id, quint8 before, quint8 after, QList<qsizetype> &leaving)
{
    if (before == after)
        return;
    if (after)
        m_flags.insert(id, after);
    else
        m_flags.remove(id);
    m_running += ((after & runningFlag) ? 1 : 0) - ((before & runningFlag) ? 1 : 0);
    if ((after & crashLoopingFlag) && !(before & crashLoopingFlag)) {
        const int row = int(m_rows.size());
        beginInsertRows({}, row, row);
        m_rowOf.insert(id, row);
        m_rows.append(m_store.state(m_clusterId).list<kube::Pod>().findShared(id));
        m_ids.append(id);
        endInsertRows();
    } else if (!(after & crashLoopingFlag) && (before & crashLoopingFlag)) {
        if (const qsizetype row = m_rowOf.value(id, -1); row >= 0)
            leaving.append(row);
    }
}

void K8sOverviewPods::removeRows(QList<qsizetype> rows)
{
    if (rows.isEmpty())
        return;
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // From the bottom up, a run of neighbouring rows at a time, so that the rows still to go
    // keep their numbers; the rows after the first one removed are renumbered once.
    for (qsizetype at = 0; at < rows.size();) {
        const qsizetype last = rows.at(at);
        qsizetype first = last;
        while (++at < rows.size() && rows.at(at) == first - 1)
            first = rows.at(at);
        beginRemoveRows({}, int(first), int(last));
        for (qsizetype row = first; row <= last; ++row) {
            // A pod that left and came back in the same notice has a row of its own further on.
            const auto found = m_rowOf.constFind(m_ids.at(row));
            if (found != m_rowOf.cend() && *found == row)
                m_rowOf.erase(found);
        }
        m_rows.remove(first, last - first + 1);
        m_ids.remove(first, last - first + 1);
        endRemoveRows();
    }
    reindexFrom(rows.last());
}

void K8sOverviewPods::reindexFrom(qsizetype row)
{
    for (; row < m_ids.size(); ++row)
        m_rowOf[m_ids.at(row)] = row;
}

} // namespace obre

#include "moc_K8sOverviewPods.cpp"
