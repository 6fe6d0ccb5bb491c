/*
 * Steps a replica target within its limits and builds the path, patch and title of a scale
 * operation.
 */
#include "kubernetes/workspace/K8sScale.h"

#include "kubernetes/workspace/K8sApiPaths.h"

namespace obre {

void K8sScaleTarget::stepDown()
{
    if (canStepDown())
        --replicas;
}

void K8sScaleTarget::stepUp()
{
    // From a start of 150 this does nothing, while stepDown gives 149.
    if (canStepUp())
        ++replicas;
}

std::optional<K8sWrite> k8sScaleTarget(const PendingScale &scale)
{
    K8sResource resource;
    // The kind must match exactly, case included; any other gives no target.
    if (scale.kind == u"Deployment")
        resource = K8sResource::deployments;
    else if (scale.kind == u"StatefulSet")
        resource = K8sResource::statefulSets;
    else
        return std::nullopt;
    auto target = k8sWriteTarget(resource, scale.namespaceName, scale.name);
    // An absent target is passed on as it is, so callers must check the result.
    if (target)
        target->path += QStringLiteral("/scale");
    return target;
}

QJsonObject k8sScalePatch(qint64 replicas)
{
    return QJsonObject{{QStringLiteral("spec"), QJsonObject{{QStringLiteral("replicas"), replicas}}}};
}

QString k8sScaleOperationTitle(const PendingScale &scale, qint64 replicas)
{
    return QStringLiteral("Scale %1 %2 → %3").arg(scale.kind, scale.name).arg(replicas);
}

} // namespace obre
