/*
 * Gives a store a single cluster record and an environment whose params callback answers with the
 * server address and bearer token, and returns the record to the caller.
 */
#pragma once

#include "kubernetes/store/KubernetesStore.h"

#include <QUrl>

namespace obre::bench {

// One saved cluster named "bench" at the test server, reached with a bearer token.
inline KubernetesClusterRecord addBenchCluster(KubernetesStore &store, const QUrl &base, const QString &token)
{
    KubernetesClusterRecord record;
    record.contextName = QStringLiteral("bench");
    record.clusterName = QStringLiteral("bench");
    record.serverURL = base.toString();
    store.setClusters({record});
    KubernetesStore::Environment environment;
    // Captures copies, so the callback can outlive the caller's arguments; the id comes from
    // whichever record is asked about.
    environment.params = [base, token](const KubernetesClusterRecord &r) {
        KubernetesConnectionParams params;
        params.recordId = r.id;
        params.serverURL = base;
        params.auth = {KubernetesAuth::BearerToken{token}};
        return std::optional(params);
    };
    store.setEnvironment(environment);
    return record;
}

} // namespace obre::bench
