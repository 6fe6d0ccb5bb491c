#pragma once

#include "kubernetes/models/Pod.h"
#include "kubernetes/store/K8sObjectList.h"
#include "kubernetes/store/K8sRowChanges.h"

#include <QAbstractListModel>
#include <QHash>
#include <QUuid>

#include <memory>

namespace obre {

class KubernetesStore;

// The pods side of a cluster's overview: the crash-looping pods as a list model (in the order
// they were found) and the running count of the Pods card. Kept up to date from the store's
// change notices one pod at a time, so a change costs what it changed, never a pass over every
// pod. While it does not follow (its page is not shown) it does nothing; following again reads
// the pods once, on a worker over a copy sharing the store's objects when there are more than
// `readInPlaceAtMost` (the notices that come meanwhile are applied after). UI thread.
class K8sOverviewPods : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { NamespaceRole = Qt::UserRole + 1, IdRole };
    // Reading more pods than these takes longer than a turn of the window may.
    static constexpr qsizetype readInPlaceAtMost = 8000;

    K8sOverviewPods(KubernetesStore &store, const QUuid &clusterId, QObject *parent = nullptr);

    void setFollowing(bool following);
    bool isFollowing() const { return m_following; }
    // The pods are being read on a worker; the rows and counts are the last ones read.
    bool isReading() const { return m_reading; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    const kube::Pod &podAt(int row) const { return *m_rows.at(row); }

    qsizetype running() const { return m_running; }
    qsizetype crashLooping() const { return m_rows.size(); }

signals:
    // The running or crash-looping count changed.
    void countsChanged();

private:
    enum Flag : quint8 { runningFlag = 1, crashLoopingFlag = 2 };
    // What a read of every pod finds.
    struct Reading {
        QList<std::shared_ptr<const kube::Pod>> rows;
        QList<QString> ids;
        QHash<QString, qsizetype> rowOf;
        QHash<QString, quint8> flags;
        qsizetype running = 0;
    };
    static quint8 flagsOf(const kube::Pod &pod);
    static Reading read(const K8sObjectList<kube::Pod> &pods);
    void reread();
    void install(Reading reading);
    void apply(const K8sRowChanges &changes);
    void place(const QString &id, quint8 before, quint8 after, QList<qsizetype> &leaving);
    void removeRows(QList<qsizetype> rows);
    void reindexFrom(qsizetype row);

    KubernetesStore &m_store;
    QUuid m_clusterId;
    bool m_following = false;
    bool m_reading = false;
    quint64 m_readings = 0; // the newest read's number: an older one's result is dropped
    QList<K8sRowChanges> m_noticedWhileReading;
    QList<std::shared_ptr<const kube::Pod>> m_rows;
    QList<QString> m_ids;
    QHash<QString, qsizetype> m_rowOf;
    QHash<QString, quint8> m_flags; // of every pod with a flag set
    qsizetype m_running = 0;
};

} // namespace obre
