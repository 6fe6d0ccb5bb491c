/*
 * Builds decoded objects, cluster records and status changes for the issue tests to put into a
 * store.
 */
#pragma once

#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "kubernetes/models/KubeList.h"
#include "kubernetes/store/KubernetesStore.h"

#include <QtGlobal>

namespace obre::test {

template<typename T>
T object(const QByteArray &json)
{
    auto decoded = kube::decodeObject<T>(json);
    // qFatal ends the program, so the dereference below is reached only with a decoded value.
    if (!decoded)
        qFatal("fixture does not decode: %s", qPrintable(decoded.error().description()));
    return std::move(*decoded);
}

inline KubernetesClusterRecord cluster(const QString &context, const char *uuid)
{
    KubernetesClusterRecord record;
    // Malformed text would give a null id, so mistyped clusters would share one.
    record.id = QUuid::fromString(QLatin1StringView(uuid));
    record.contextName = context;
    return record;
}

// Leaving out `loading` clears the flag; it does not keep the earlier value.
inline void setStatus(KubernetesStore &store, const QUuid &id, ClusterConnectionStatus status, bool loading = false)
{
    store.updateState(id, [&](KubernetesClusterRuntimeState &state) {
        state.connectionStatus = status;
        state.isLoading = loading;
    });
}

} // namespace obre::test
