#pragma once

#include "kubernetes/models/DaemonSet.h"
#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/HelmRelease.h"
#include "kubernetes/models/Ingress.h"
#include "kubernetes/models/PersistentVolumeClaim.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/models/Service.h"
#include "kubernetes/models/ServiceAccount.h"
#include "kubernetes/models/StatefulSet.h"

#include <QUuid>

#include <memory>
#include <variant>

namespace obre::kube {

// How an application was formed.
struct HelmSource {
    QString releaseName;
    bool operator==(const HelmSource &) const = default;
};
struct LabelInstanceSource {
    QString instance;
    bool operator==(const LabelInstanceSource &) const = default;
};
struct LabelNameSource {
    QString appName;
    bool operator==(const LabelNameSource &) const = default;
};
// Grouped by the "app" label or by no label, and lone pods: the kind and name of the first member.
struct WorkloadSource {
    QString kind;
    QString name;
    bool operator==(const WorkloadSource &) const = default;
};
using ApplicationSource = std::variant<HelmSource, LabelInstanceSource, LabelNameSource, WorkloadSource>;

enum class ApplicationStatus { healthy, degraded, progressing, failed, unknown };

// A pod as the cluster's list holds it: applications share their pods with that list rather
// than copy them (a large cluster's pods are most of its memory, and they are regrouped often).
using SharedPod = std::shared_ptr<const Pod>;

// What workloads and releases bring to an application, and what attaches to them; a lone
// pod's application has none of it.
struct ApplicationParts {
    QString chartName;
    QString chartVersion;
    QString appVersion;
    QList<Deployment> deployments;
    QList<StatefulSet> statefulSets;
    QList<DaemonSet> daemonSets;
    QList<Service> services;
    QList<Ingress> ingresses;
    QList<PersistentVolumeClaim> pvcs;
    QList<ServiceAccount> serviceAccounts;
};

// One application of a cluster: workloads that belong together and what is attached to them.
struct KubernetesApplication {
    // Derived from what grouped the application, so the same application keeps its id from
    // one refresh to the next.
    QUuid id;
    QString name;
    QString namespaceName;
    ApplicationSource source;
    // Held apart: most applications have no release, and a large cluster has tens of thousands
    // of applications.
    SharedRecord<HelmRelease> helmRelease;
    QList<SharedPod> pods;
    // Held apart too, made by the first change (most of a large cluster's applications are
    // lone pods): read through parts(), changed through editParts().
    SharedRecord<ApplicationParts> heldParts;
    // Differs whenever the members differ or one of them changed (their uids and resource
    // versions, in order; a lone pod's application takes its pod's version); empty when a
    // member carries no version, so that it never reads as unchanged.
    QString contentVersion;

    // Empty ones when the application has none.
    const ApplicationParts &parts() const;
    ApplicationParts &editParts();

    ApplicationStatus health() const;
    qint64 runningPodCount() const;
    qint64 failedPodCount() const;
    bool hasCrashLoopingPod() const;
    QString ageText(const QDateTime &now = QDateTime::currentDateTimeUtc()) const;
    // "Helm / web", "Helm", "Instance", "Label", "Workload".
    QString sourceText() const;
    // The word of what grouped it alone: "Helm", "Instance", "Label", "Workload".
    QString sourceWord() const;
    // The app version, chart version, version label or first pod's image tag.
    QString versionText() const;
    std::optional<QString> oldestCreationTimestamp() const;
    QString partOf() const;
    // "10.0.0.5:80/TCP" for the first four ports of each service with a cluster address.
    QStringList serviceEndpoints() const;
    // Ingress hosts, then one outside address per service.
    QStringList externalHosts() const;
    // The labels of the deployments, then the stateful sets, then the daemon sets.
    QList<Labels> workloadLabels() const;
};

// "nginx:1.25" -> "1.25"; the registry's port is no tag.
QString imageTag(const QString &image);

} // namespace obre::kube
