#include "kubernetes/issues/KubernetesIssueRules.h"

#include "core/OBRETime.h"
#include "kubernetes/models/Job.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/models/PersistentVolumeClaim.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/store/KubernetesClusterRuntimeState.h"

#include <algorithm>

namespace obre {

using namespace Qt::StringLiterals;

QString toRaw(K8sIssueSeverity severity)
{
    switch (severity) {
    case K8sIssueSeverity::critical:
        return u"critical"_s;
    case K8sIssueSeverity::warning:
        return u"warning"_s;
    case K8sIssueSeverity::info:
        break;
    }
    return u"info"_s;
}

namespace {

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString escapedPart(QString part)
{
    return part.replace(u'%', u"%25"_s).replace(u'-', u"%2D"_s);
}

template<typename T>
QString namespaceOf(const T &object)
{
    if (object.metadata && object.metadata->namespaceName)
        return *object.metadata->namespaceName;
    return u"default"_s;
}

template<typename T>
QString nameOf(const T &object)
{
    return object.metadata ? object.metadata->name.value_or(QString()) : QString();
}

QString containerOf(const kube::ContainerStatus &status)
{
    return status.name.value_or(u"unknown"_s);
}

const QList<kube::ContainerStatus> &statusesOf(const kube::Pod &pod)
{
    static const QList<kube::ContainerStatus> none;
    return pod.status && pod.status->containerStatuses ? *pod.status->containerStatuses : none;
}

// A finding with the fields every rule fills the same way.
K8sIssueFinding baseFinding(const KubernetesClusterRecord &cluster, K8sIssueSeverity severity)
{
    K8sIssueFinding finding;
    finding.severity = severity;
    finding.source = u"kubernetes/"_s + cluster.contextName;
    finding.clusterId = cluster.id;
    finding.details.insert(u"Cluster"_s, cluster.contextName);
    return finding;
}

template<typename T>
K8sIssueFinding objectFinding(const KubernetesClusterRecord &cluster, const T &object, K8sIssueSeverity severity)
{
    K8sIssueFinding finding = baseFinding(cluster, severity);
    finding.details.insert(u"Namespace"_s, namespaceOf(object));
    return finding;
}

void pointAtPod(K8sIssueFinding &finding, const kube::Pod &pod)
{
    finding.podNamespace = namespaceOf(pod);
    finding.podName = nameOf(pod);
}

QString waitingReason(const kube::SharedRecord<kube::ContainerState> &state)
{
    return state && state->waiting ? state->waiting->reason.value_or(QString()) : QString();
}

// Where a container rule fired.
struct ContainerSite {
    const kube::ContainerStatus &status;
    QString ns, name, container;
};

// One critical finding, pointing at the pod, per container status that `fires`.
template<typename Fires, typename Fill>
QList<K8sIssueFinding> containerFindings(const KubernetesClusterRecord &cluster,
                                         const KubernetesClusterRuntimeState &state, const QString &rule, Fires fires,
                                         Fill fill)
{
    QList<K8sIssueFinding> findings;
    for (const kube::Pod &pod : state.list<kube::Pod>()) {
        for (const kube::ContainerStatus &s : statusesOf(pod)) {
            if (!fires(s))
                continue;
            const ContainerSite at{s, namespaceOf(pod), nameOf(pod), containerOf(s)};
            K8sIssueFinding finding = objectFinding(cluster, pod, K8sIssueSeverity::critical);
            finding.issueId = k8sIssueId(rule, cluster.id, {at.ns, at.name, at.container});
            finding.details.insert(u"Pod"_s, at.name);
            fill(finding, at);
            pointAtPod(finding, pod);
            findings.append(finding);
        }
    }
    return findings;
}

} // namespace

QString k8sIssueId(const QString &rule, const QUuid &clusterId, const QStringList &objectParts)
{
    QString id = u"k8s-"_s + rule + u'-' + uuidText(clusterId);
    for (const QString &part : objectParts)
        id += u'-' + escapedPart(part);
    return id;
}

QList<K8sIssueFinding> connectivityFindings(const KubernetesClusterRecord &cluster,
                                            const KubernetesClusterRuntimeState &state)
{
    using K = ClusterConnectionStatus::Kind;
    const QString &context = cluster.contextName;
    const auto finding = [&](K8sIssueSeverity severity, const QString &status, const QString &title,
                             const QString &message, const QString &detail, const QString &value) {
        K8sIssueFinding f = baseFinding(cluster, severity);
        f.issueId = k8sIssueId(u"connectivity"_s, cluster.id, {}) + u'-' + status;
        f.title = title + context;
        f.message = message;
        f.details.insert(detail, value);
        return QList<K8sIssueFinding>{f};
    };
    const QString &reason = state.connectionStatus.text;
    switch (state.connectionStatus.kind) {
    case K::connected:
    case K::unknown:
    case K::connecting:
        break;
    case K::unreachable:
        return finding(K8sIssueSeverity::critical, u"unreachable"_s, u"Kubernetes cluster unreachable: "_s,
                       u"OBRE can't reach cluster '"_s + context + u"'. "_s + reason, u"Reason"_s, reason);
    case K::unauthorized:
        return finding(
            K8sIssueSeverity::critical, u"unauthorized"_s, u"Kubernetes cluster unauthorized: "_s,
            u"Cluster '"_s + context
                + u"' rejected OBRE's credentials. Check the kubeconfig user / token / exec-credential helper."_s,
            u"Status"_s, u"Unauthorized"_s);
    case K::metricsUnavailable:
        return finding(
            K8sIssueSeverity::warning, u"metricsUnavailable"_s, u"Kubernetes metrics unavailable: "_s,
            u"Cluster '"_s + context
                + u"' is connected, but metrics-server is not responding. CPU/memory usage will not be shown."_s,
            u"Status"_s, u"Metrics unavailable"_s);
    }
    return {};
}

QList<K8sIssueFinding> crashLoopFindings(const KubernetesClusterRecord &cluster,
                                         const KubernetesClusterRuntimeState &state)
{
    QList<K8sIssueFinding> findings;
    for (const kube::Pod &pod : state.list<kube::Pod>()) {
        const QList<kube::ContainerStatus> &statuses = statusesOf(pod);
        const bool looping = std::any_of(statuses.begin(), statuses.end(), [](const kube::ContainerStatus &s) {
            return waitingReason(s.state) == u"CrashLoopBackOff";
        });
        if (!looping)
            continue;
        qint64 restarts = 0;
        for (const kube::ContainerStatus &s : statuses)
            restarts = std::max(restarts, s.restartCount.value_or(0));
        const QString ns = namespaceOf(pod), name = nameOf(pod), count = QString::number(restarts);
        K8sIssueFinding finding = objectFinding(cluster, pod, K8sIssueSeverity::critical);
        finding.issueId = k8sIssueId(u"crashloop"_s, cluster.id, {ns, name});
        finding.title = u"CrashLoopBackOff: "_s + name;
        finding.message = u"Pod '"_s + name + u"' in "_s + cluster.contextName + u'/' + ns + u" is crash-looping ("_s
            + count + u" restarts)."_s;
        finding.details.insert(u"Restarts"_s, count);
        pointAtPod(finding, pod);
        findings.append(finding);
    }
    return findings;
}

namespace {

constexpr qint64 pendingPodGraceSeconds = 300;

std::optional<QDateTime> pendingSince(const kube::Pod &pod)
{
    if (!pod.status || pod.status->phase != u"Pending" || !pod.metadata || !pod.metadata->creationTimestamp)
        return std::nullopt;
    return OBRETime::parseISO(*pod.metadata->creationTimestamp);
}

} // namespace

std::optional<QDateTime> nextPendingPodDue(const KubernetesClusterRuntimeState &state, const QDateTime &now)
{
    std::optional<QDateTime> next;
    for (const kube::Pod &pod : state.list<kube::Pod>()) {
        const std::optional<QDateTime> created = pendingSince(pod);
        if (!created || created->secsTo(now) > pendingPodGraceSeconds)
            continue;
        const QDateTime due = created->addSecs(pendingPodGraceSeconds + 1);
        if (!next || due < *next)
            next = due;
    }
    return next;
}

QList<K8sIssueFinding> pendingPodFindings(const KubernetesClusterRecord &cluster,
                                          const KubernetesClusterRuntimeState &state, const QDateTime &now)
{
    QList<K8sIssueFinding> findings;
    for (const kube::Pod &pod : state.list<kube::Pod>()) {
        const std::optional<QDateTime> created = pendingSince(pod);
        if (!created || created->secsTo(now) <= pendingPodGraceSeconds)
            continue;
        QString reason = u"Pod cannot be scheduled"_s;
        if (pod.status->conditions) {
            for (const kube::PodCondition &condition : *pod.status->conditions) {
                if (condition.status == u"False") {
                    if (condition.message)
                        reason = *condition.message;
                    break;
                }
            }
        }
        const QString ns = namespaceOf(pod), name = nameOf(pod);
        K8sIssueFinding finding = objectFinding(cluster, pod, K8sIssueSeverity::warning);
        finding.issueId = k8sIssueId(u"pending"_s, cluster.id, {ns, name});
        finding.title = u"Pending Pod: "_s + name;
        finding.message =
            u"Pod '"_s + name + u"' in "_s + cluster.contextName + u'/' + ns + u" has been pending. "_s + reason;
        finding.details.insert(u"Reason"_s, reason);
        pointAtPod(finding, pod);
        findings.append(finding);
    }
    return findings;
}

QList<K8sIssueFinding> oomKilledFindings(const KubernetesClusterRecord &cluster,
                                         const KubernetesClusterRuntimeState &state)
{
    const auto fires = [](const kube::ContainerStatus &s) {
        const QString current = s.state && s.state->terminated && s.state->terminated->reason
            ? *s.state->terminated->reason
            : waitingReason(s.state);
        const QString last =
            s.lastState && s.lastState->terminated ? s.lastState->terminated->reason.value_or(QString()) : QString();
        return current == u"OOMKilled" || last == u"OOMKilled";
    };
    return containerFindings(cluster, state, u"oom"_s, fires, [&](K8sIssueFinding &finding, const ContainerSite &at) {
        finding.title = u"OOMKilled: "_s + at.name + u'/' + at.container;
        finding.message = u"Container '"_s + at.container + u"' in pod '"_s + at.name + u"' ("_s + cluster.contextName
            + u'/' + at.ns + u") was killed due to out-of-memory."_s;
        finding.details.insert(u"Container"_s, at.container);
    });
}

QList<K8sIssueFinding> failedJobFindings(const KubernetesClusterRecord &cluster,
                                         const KubernetesClusterRuntimeState &state)
{
    QList<K8sIssueFinding> findings;
    for (const kube::Job &job : state.list<kube::Job>()) {
        const qint64 failed = job.status ? job.status->failed.value_or(0) : 0;
        if (failed <= 0)
            continue;
        const QString ns = namespaceOf(job), name = nameOf(job), count = QString::number(failed);
        K8sIssueFinding finding = objectFinding(cluster, job, K8sIssueSeverity::warning);
        finding.issueId = k8sIssueId(u"failedjob"_s, cluster.id, {ns, name});
        finding.title = u"Failed Job: "_s + name;
        finding.message = u"Job '"_s + name + u"' in "_s + cluster.contextName + u'/' + ns + u" has "_s + count
            + u" failed attempt"_s + (failed == 1 ? QString() : u"s"_s) + u'.';
        finding.details.insert(u"Failed"_s, count);
        findings.append(finding);
    }
    return findings;
}

QList<K8sIssueFinding> notReadyNodeFindings(const KubernetesClusterRecord &cluster,
                                            const KubernetesClusterRuntimeState &state)
{
    QList<K8sIssueFinding> findings;
    for (const kube::Node &node : state.list<kube::Node>()) {
        bool ready = false;
        if (node.status && node.status->conditions) {
            for (const kube::NodeCondition &condition : *node.status->conditions) {
                if (condition.type == u"Ready") {
                    ready = condition.status == u"True";
                    break;
                }
            }
        }
        if (ready)
            continue;
        const QString name = nameOf(node);
        K8sIssueFinding finding = baseFinding(cluster, K8sIssueSeverity::critical);
        finding.issueId = k8sIssueId(u"nodenotready"_s, cluster.id, {name});
        finding.title = u"Node Not Ready: "_s + name;
        finding.message = u"Node '"_s + name + u"' in cluster '"_s + cluster.contextName
            + u"' is not in Ready state. Workloads on this node may be affected."_s;
        finding.details.insert(u"Node"_s, name);
        finding.details.insert(u"Roles"_s, node.roles().join(u", "_s));
        findings.append(finding);
    }
    return findings;
}

QList<K8sIssueFinding> pvcFindings(const KubernetesClusterRecord &cluster, const KubernetesClusterRuntimeState &state)
{
    QList<K8sIssueFinding> findings;
    for (const kube::PersistentVolumeClaim &claim : state.list<kube::PersistentVolumeClaim>()) {
        const QString phase = claim.status ? claim.status->phase.value_or(QString()) : QString();
        if (phase != u"Pending" && phase != u"Lost")
            continue;
        const QString ns = namespaceOf(claim), name = nameOf(claim);
        K8sIssueFinding finding =
            objectFinding(cluster, claim, phase == u"Lost" ? K8sIssueSeverity::critical : K8sIssueSeverity::warning);
        finding.issueId = k8sIssueId(u"pvc"_s, cluster.id, {ns, name});
        finding.title = u"PVC "_s + phase + u": "_s + name;
        finding.message = u"PersistentVolumeClaim '"_s + name + u"' in "_s + cluster.contextName + u'/' + ns + u" is "_s
            + phase.toLower() + u". Dependent pods may fail to start."_s;
        finding.details.insert(u"Phase"_s, phase);
        findings.append(finding);
    }
    return findings;
}

QList<K8sIssueFinding> imagePullFindings(const KubernetesClusterRecord &cluster,
                                         const KubernetesClusterRuntimeState &state)
{
    const auto fires = [](const kube::ContainerStatus &s) {
        const QString reason = waitingReason(s.state);
        return reason == u"ImagePullBackOff" || reason == u"ErrImagePull";
    };
    return containerFindings(
        cluster, state, u"imagepull"_s, fires, [&](K8sIssueFinding &finding, const ContainerSite &at) {
            const QString image = at.status.image.value_or(QString());
            finding.title = u"Image Pull Error: "_s + at.name;
            finding.message = u"Container '"_s + at.container + u"' in '"_s + at.name + u"' ("_s + cluster.contextName
                + u'/' + at.ns + u") cannot pull image '"_s + image + u"'."_s;
            finding.details.insert(u"Image"_s, image);
        });
}

} // namespace obre
