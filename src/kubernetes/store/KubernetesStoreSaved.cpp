/*
 * Keeps the saved clusters and port forwards in memory and writes both back to one file after a
 * change. load takes the file, its lists and whether saving is allowed, so it comes before any
 * save. The methods that change a list emit its signal first and then return the result of save,
 * so a false answer means the change is in memory but not on disk. The selected cluster is not
 * part of what save writes, and the pod and namespace lookups read the runtime state of a cluster
 * instead.
 */
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/models/NamespaceChoice.h"

#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/models/KubeNamespace.h"
#include "kubernetes/models/Pod.h"
#include "console/AppLogger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include <algorithm>

namespace obre {

void KubernetesStore::load(const KubernetesStoreFile &file)
{
    // Kept because save writes back through this same object.
    m_file = file;
    KubernetesStoreLoad loaded = file.load();
    m_saveAllowed = loaded.saveAllowed;
    m_clusters = std::move(loaded.data.clusters);
    emit clustersChanged();
    m_portForwards = std::move(loaded.data.portForwards);
    emit portForwardsChanged();
    // A problem does not undo the load: the lists above are already in place, and the text is
    // logged and kept beside them.
    if (loaded.problem) {
        AppLogger::shared().error(*loaded.problem, LogSource::kubernetes);
        m_storeFileProblem = loaded.problem;
        emit storeFileProblemChanged();
    }
}

// Both false results leave the lists in memory as they are. A blocked save stays silent, while a
// failed write is logged and signalled.
bool KubernetesStore::save()
{
    if (!m_saveAllowed) {
        // The unreadable file could not be kept aside; writing now would lose what it held.
        return false;
    }
    const auto saved = m_file.save({m_clusters, m_portForwards});
    if (saved)
        return true;
    const QString problem =
        QStringLiteral("The saved clusters could not be written to \"kubernetes.json\": %1").arg(saved.error());
    AppLogger::shared().error(problem, LogSource::kubernetes);
    m_storeFileProblem = problem;
    emit storeFileProblemChanged();
    return false;
}

// The id decides what is replaced, so an updated entry moves to the end: with A, B, C saved,
// updating B signals A, C and then A, C, B.
bool KubernetesStore::upsertPortForward(const kube::KubernetesPortForward &forward)
{
    // Two changes, two notifications: the old entries go, then the new one comes last.
    m_portForwards.removeIf([&](const kube::KubernetesPortForward &f) { return f.id == forward.id; });
    emit portForwardsChanged();
    m_portForwards.append(forward);
    emit portForwardsChanged();
    return save();
}

// An unknown id still signals and saves.
bool KubernetesStore::removePortForward(const QUuid &forwardId)
{
    m_portForwards.removeIf([&](const kube::KubernetesPortForward &f) { return f.id == forwardId; });
    emit portForwardsChanged();
    return save();
}

// Never adds a cluster: an unknown id changes nothing and returns true, as there is nothing to
// write. A known one keeps its place in the list.
bool KubernetesStore::updateCluster(const KubernetesClusterRecord &record)
{
    const auto it = std::ranges::find_if(m_clusters, [&](const auto &c) { return c.id == record.id; });
    if (it == m_clusters.end())
        return true;
    *it = record;
    emit clustersChanged();
    return save();
}

// Hands out a copy, so the caller may keep it after the list changes.
std::optional<KubernetesClusterRecord> KubernetesStore::cluster(const QUuid &clusterId) const
{
    const auto it = std::ranges::find_if(m_clusters, [&](const auto &c) { return c.id == clusterId; });
    return it == m_clusters.end() ? std::nullopt : std::optional(*it);
}

void KubernetesStore::setSelectedClusterId(const std::optional<QUuid> &clusterId)
{
    // The new id is stored before the signal, so a slot that reads the selection sees the new
    // value; the old one is left for the log line.
    const std::optional<QUuid> previous = std::exchange(m_selectedClusterId, clusterId);
    // Emitted even when the same id is set again; only the log entry below needs a real change.
    emit selectedClusterIdChanged();
    if (previous == clusterId)
        return;
    // No selection and an id that is no longer saved both read as "nil".
    auto nameOf = [&](const std::optional<QUuid> &id) {
        const auto record = id ? cluster(*id) : std::nullopt;
        return record ? record->contextName : QStringLiteral("nil");
    };
    const QString thread = (QThread::currentThread() == QCoreApplication::instance()->thread()) ? QStringLiteral("main")
        : !QThread::currentThread()->objectName().isEmpty() ? QThread::currentThread()->objectName()
                                                            : QStringLiteral("bg");
    // Milliseconds become seconds with three decimals, 1700000000123 giving 1700000000.123. One
    // arg call fills all four places in a single pass, so a context name holding "%1" is not
    // replaced in turn.
    K8sDebugLog::shared().log(QStringLiteral("[UIState] t=%1 thread=%2 selectedCluster: '%3' → '%4'")
                                  .arg(QString::number(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0, 'f', 3),
                                       thread, nameOf(previous), nameOf(clusterId)));
}

// The result keeps the order of the stored list; a name that matches no pod gives an empty list.
QList<kube::Pod> KubernetesStore::pods(const QUuid &clusterId, const QString &namespaceName) const
{
    const auto &all = state(clusterId).list<kube::Pod>().items();
    if (kube::isEveryNamespace(namespaceName))
        return all;
    QList<kube::Pod> found;
    for (const kube::Pod &pod : all) {
        if (kube::namespaceOrDefault(pod.metadata) == namespaceName)
            found.append(pod);
    }
    return found;
}

QStringList KubernetesStore::namespaceNames(const QUuid &clusterId) const
{
    QStringList names;
    for (const kube::KubeNamespace &ns : state(clusterId).list<kube::KubeNamespace>())
        names.append(kube::nameOrEmpty(ns.metadata));
    // A namespace without a name would read as the choice of every namespace.
    names.removeAll(QString());
    // Sorted before the entry for every namespace is put in front, so that entry stays first:
    // "web" and "default" come back as that entry, "default", "web".
    names.sort();
    names.prepend(kube::everyNamespace);
    return names;
}

} // namespace obre
