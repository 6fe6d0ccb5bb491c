#pragma once

#include "kubernetes/store/K8sObjectList.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace obre {

// What a fresh listing changes in a list as it was (`base`, its generation): the objects that
// are new or of another version, and the ids no longer listed. Made on a worker, so that the
// UI thread applies only what changed instead of walking a large listing; applied to a list
// that changed since, it would be wrong, so the store applies it only to the same generation.
template<typename T>
struct K8sListDelta {
    quint64 base = 0;
    QList<T> upserts;
    QStringList removed;

    bool isEmpty() const { return upserts.isEmpty() && removed.isEmpty(); }
};

// An object of the same id and version as the list holds stays as it is, as a merge of the
// whole listing leaves it; one without a version is always taken anew.
template<typename T>
K8sListDelta<T> k8sListDelta(const K8sObjectList<T> &base, const QList<T> &fresh)
{
    K8sListDelta<T> delta;
    delta.base = base.generation();
    QSet<QString> listed;
    listed.reserve(fresh.size());
    // Read only: the caller keeps the listing (to merge it whole should the delta not apply),
    // and walking a shared list for writing would copy all of it to take the few that changed.
    for (const T &item : fresh) {
        QString id = k8sObjectId(item);
        const T *old = base.find(id);
        const std::optional<QString> version = k8sResourceVersion(item);
        if (!old || !version || version != k8sResourceVersion(*old))
            delta.upserts.append(item);
        listed.insert(std::move(id));
    }
    for (qsizetype row = 0; row < base.size(); ++row)
        if (QString id = base.idAt(row); !listed.contains(id))
            delta.removed.append(std::move(id));
    return delta;
}

} // namespace obre
