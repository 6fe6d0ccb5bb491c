#pragma once

#include "kubernetes/client/K8sDebugLog.h"

#include <QUuid>

namespace obre::k8sstore {

// The first 8 characters of the id's upper-case text, as the store's log lines name a cluster.
inline QString shortId(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper().left(8);
}

inline void debugLog(const QString &line, K8sDebugLog::Level level = K8sDebugLog::Level::info)
{
    K8sDebugLog::shared().log(line, level);
}

} // namespace obre::k8sstore
