#pragma once

#include "model/EnvironmentID.h"
#include "model/Session.h"
#include "runbooks/model/RunbookVocabulary.h"

#include <QHashFunctions>
#include <QString>
#include <QUuid>

namespace obre {

// One concrete target of a run: a saved session, a saved cluster's context, or this computer.
struct RunbookResolvedTarget {
    enum class Kind { session, kubernetesCluster, operatorLocal };

    QUuid id;
    QString displayName;
    Kind kind = Kind::operatorLocal;
    Session session;     // session
    QUuid clusterId;     // kubernetesCluster
    QString contextName; // kubernetesCluster
    QString clusterNamespace; // kubernetesCluster: the namespace the run works in; empty: "default"
    EnvironmentID environment = EnvironmentID::dev;
    RunbookCapabilities capabilities;

    static RunbookResolvedTarget ofSession(const Session &session, RunbookCapabilities capabilities);

    // Targets are the same target when their ids are.
    bool operator==(const RunbookResolvedTarget &other) const { return id == other.id; }
};

// By the id alone, as equality.
inline size_t qHash(const RunbookResolvedTarget &target, size_t seed = 0) noexcept
{
    return qHash(target.id, seed);
}

} // namespace obre
