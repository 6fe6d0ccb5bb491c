#pragma once

#include "kubernetes/models/Pod.h"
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
// the pods once. UI thread.
class K8sOverviewPods : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { NamespaceRole = Qt::UserRole + 1, IdRole };

    K8sOverviewPods(KubernetesStore &store, const QUuid &clusterId, QObject *parent = nullptr);

    void setFollowing(bool following);
    bool isFollowing() const { return m_following; }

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
    static quint8 flagsOf(const kube::Pod &pod);
    void reread();
    void apply(const K8sRowChanges &changes);
    void place(const QString &id, quint8 before, quint8 after);
    void removeRow(const QString &id);
    void reindexFrom(qsizetype row);

    KubernetesStore &m_store;
    QUuid m_clusterId;
    bool m_following = false;
    QList<std::shared_ptr<const kube::Pod>> m_rows;
    QList<QString> m_ids;
    QHash<QString, qsizetype> m_rowOf;
    QHash<QString, quint8> m_flags; // of every pod with a flag set
    qsizetype m_running = 0;
};

} // namespace obre
