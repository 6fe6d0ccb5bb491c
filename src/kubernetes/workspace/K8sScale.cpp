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
    if (canStepUp())
        ++replicas;
}

K8sReplicaParse parseReplicas(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {std::nullopt, QStringLiteral("Enter a replica count.")};
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    const bool digitsOnly = std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isDigit(); });
    if (!ok || !digitsOnly)
        return {std::nullopt, QStringLiteral("The replica count must be a whole number.")};
    if (value < K8sScaleTarget::minimum || value > K8sScaleTarget::maximum)
        return {std::nullopt,
                QStringLiteral("The replica count must be between %1 and %2.")
                    .arg(K8sScaleTarget::minimum)
                    .arg(K8sScaleTarget::maximum)};
    return {value, {}};
}

std::optional<K8sWrite> k8sScaleTarget(const PendingScale &scale)
{
    K8sResource resource;
    if (scale.kind == u"Deployment")
        resource = K8sResource::deployments;
    else if (scale.kind == u"StatefulSet")
        resource = K8sResource::statefulSets;
    else
        return std::nullopt;
    auto target = k8sWriteTarget(resource, scale.namespaceName, scale.name);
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
