#include "kubernetes/models/KubernetesApplication.h"

#include "core/OBRETime.h"

#include <algorithm>

namespace obre::kube {

namespace {

QString phaseOf(const Pod &pod)
{
    return pod.status && pod.status->phase ? *pod.status->phase : QStringLiteral("Unknown");
}

bool isShort(const Deployment &d)
{
    const qint64 desired = d.spec ? d.spec->replicas.value_or(0) : 0;
    return desired > 0 && (d.status ? d.status->readyReplicas.value_or(0) : 0) < desired;
}

bool isShort(const StatefulSet &s)
{
    const qint64 desired = s.spec ? s.spec->replicas.value_or(0) : 0;
    return desired > 0 && (s.status ? s.status->readyReplicas.value_or(0) : 0) < desired;
}

bool isShort(const DaemonSet &d)
{
    const qint64 desired = d.status ? d.status->desiredNumberScheduled.value_or(0) : 0;
    return desired > 0 && d.status->numberReady.value_or(0) < desired;
}

} // namespace

qint64 KubernetesApplication::runningPodCount() const
{
    return std::ranges::count_if(pods, [](const SharedPod &pod) { return phaseOf(*pod) == u"Running"; });
}

qint64 KubernetesApplication::failedPodCount() const
{
    return std::ranges::count_if(pods, [](const SharedPod &pod) { return phaseOf(*pod) == u"Failed"; });
}

bool KubernetesApplication::hasCrashLoopingPod() const
{
    return std::ranges::any_of(pods, [](const SharedPod &pod) { return pod->isCrashLooping(); });
}

const ApplicationParts &KubernetesApplication::parts() const
{
    static const ApplicationParts none;
    return heldParts ? *heldParts : none;
}

ApplicationParts &KubernetesApplication::editParts()
{
    if (!heldParts)
        heldParts.emplace();
    return *heldParts;
}

ApplicationStatus KubernetesApplication::health() const
{
    if (hasCrashLoopingPod() || failedPodCount() != 0)
        return ApplicationStatus::failed;
    const ApplicationParts &own = parts();
    const bool hasWorkloads = !own.deployments.isEmpty() || !own.statefulSets.isEmpty() || !own.daemonSets.isEmpty();
    if (pods.isEmpty() && !hasWorkloads)
        return ApplicationStatus::unknown;
    const bool someShort = std::ranges::any_of(own.deployments, [](const auto &w) { return isShort(w); })
        || std::ranges::any_of(own.statefulSets, [](const auto &w) { return isShort(w); })
        || std::ranges::any_of(own.daemonSets, [](const auto &w) { return isShort(w); });
    if (someShort) {
        if (pods.isEmpty())
            return ApplicationStatus::degraded;
        const bool pending = std::ranges::any_of(pods, [](const SharedPod &pod) { return phaseOf(*pod) == u"Pending"; });
        return pending ? ApplicationStatus::progressing : ApplicationStatus::degraded;
    }
    if (!pods.isEmpty() && runningPodCount() == pods.size())
        return ApplicationStatus::healthy;
    return hasWorkloads ? ApplicationStatus::healthy : ApplicationStatus::unknown;
}

QString KubernetesApplication::ageText(const QDateTime &now) const
{
    if (helmRelease)
        return OBRETime::format(helmRelease->updatedAt, OBRETime::Style::relativeShort, now);
    return OBRETime::text(oldestCreationTimestamp().value_or(QString()), OBRETime::Style::relativeShort, now);
}

QString KubernetesApplication::sourceText() const
{
    if (helmRelease)
        return QStringLiteral("Helm / ") + helmRelease->name;
    return sourceWord();
}

QString KubernetesApplication::sourceWord() const
{
    struct Texts {
        QString operator()(const HelmSource &) const { return QStringLiteral("Helm"); }
        QString operator()(const LabelInstanceSource &) const { return QStringLiteral("Instance"); }
        QString operator()(const LabelNameSource &) const { return QStringLiteral("Label"); }
        QString operator()(const WorkloadSource &) const { return QStringLiteral("Workload"); }
    };
    return std::visit(Texts(), source);
}

QList<Labels> KubernetesApplication::workloadLabels() const
{
    QList<Labels> labels;
    for (const auto &w : parts().deployments)
        labels.append(labelsOf(w.metadata));
    for (const auto &w : parts().statefulSets)
        labels.append(labelsOf(w.metadata));
    for (const auto &w : parts().daemonSets)
        labels.append(labelsOf(w.metadata));
    return labels;
}

QString KubernetesApplication::versionText() const
{
    if (!parts().appVersion.isEmpty())
        return parts().appVersion;
    if (!parts().chartVersion.isEmpty())
        return parts().chartVersion;
    for (const Labels &labels : workloadLabels())
        if (const QString version = labels.value(QStringLiteral("app.kubernetes.io/version")); !version.isEmpty())
            return version;
    if (pods.isEmpty() || !pods.first()->spec || !pods.first()->spec->containers
        || pods.first()->spec->containers->isEmpty())
        return {};
    return imageTag(pods.first()->spec->containers->first().image.value_or(QString()));
}

std::optional<QString> KubernetesApplication::oldestCreationTimestamp() const
{
    std::optional<QString> oldest;
    const auto consider = [&](const std::optional<ObjectMeta> &metadata) {
        if (metadata && metadata->creationTimestamp && (!oldest || *metadata->creationTimestamp < *oldest))
            oldest = *metadata->creationTimestamp;
    };
    for (const auto &w : parts().deployments)
        consider(w.metadata);
    for (const auto &w : parts().statefulSets)
        consider(w.metadata);
    for (const auto &w : parts().daemonSets)
        consider(w.metadata);
    return oldest;
}

QString KubernetesApplication::partOf() const
{
    for (const Labels &labels : workloadLabels())
        if (const QString value = labels.value(QStringLiteral("app.kubernetes.io/part-of")); !value.isEmpty())
            return value;
    return {};
}

QStringList KubernetesApplication::serviceEndpoints() const
{
    QStringList endpoints;
    for (const Service &service : parts().services) {
        if (!service.spec || !service.spec->clusterIP || service.spec->clusterIP->isEmpty()
            || *service.spec->clusterIP == u"None")
            continue;
        const QString &address = *service.spec->clusterIP;
        const QList<ServicePort> ports = service.spec->ports.value_or(QList<ServicePort>());
        if (ports.isEmpty()) {
            endpoints.append(address);
            continue;
        }
        for (const ServicePort &port : ports.mid(0, 4))
            endpoints.append(address + u':' + QString::number(port.port.value_or(0)) + u'/'
                             + port.protocol.value_or(QStringLiteral("TCP")));
    }
    return endpoints;
}

QStringList KubernetesApplication::externalHosts() const
{
    QStringList hosts;
    for (const Ingress &ingress : parts().ingresses)
        hosts += ingress.hosts();
    for (const Service &service : parts().services)
        if (const QString address = service.externalAddress(); !address.isEmpty())
            hosts.append(address);
    return hosts;
}

QString imageTag(const QString &image)
{
    if (image.isEmpty())
        return {};
    const QString last = image.mid(image.lastIndexOf(u'/') + 1);
    const qsizetype colon = last.lastIndexOf(u':');
    return colon < 0 ? QString() : last.mid(colon + 1);
}

} // namespace obre::kube
