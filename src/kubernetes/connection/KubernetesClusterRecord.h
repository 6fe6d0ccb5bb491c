#pragma once

#include "model/EnvironmentID.h"

#include <QString>
#include <QUuid>

namespace obre {

// A saved Kubernetes cluster.
struct KubernetesClusterRecord {
    QUuid id = QUuid::createUuid();
    QString contextName;
    EnvironmentID environmentId = EnvironmentID::dev;

    bool operator==(const KubernetesClusterRecord &) const = default;
};

} // namespace obre
