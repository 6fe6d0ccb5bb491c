#include "automation/ClusterHealthChecks.h"

#include "kubernetes/issues/KubernetesIssueRules.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/store/KubernetesClusterRuntimeState.h"

namespace obre {

using namespace Qt::StringLiterals;

namespace {

using Rule = std::function<QList<K8sIssueFinding>(const KubernetesClusterRecord &, const KubernetesClusterRuntimeState &,
                                                  const QDateTime &)>;

struct CheckEntry {
    ClusterHealthCheck check;
    Rule rule;
    QString targetPrefix; // what a finding's object is called: "Pod/" and the like
};

template<auto F>
Rule stateRule()
{
    return [](const KubernetesClusterRecord &c, const KubernetesClusterRuntimeState &s, const QDateTime &) {
        return F(c, s);
    };
}

const QList<CheckEntry> &entries()
{
    static const QList<CheckEntry> list{
        {{u"API server"_s, {}, u"responding"_s}, stateRule<&connectivityFindings>(), {}},
        {{u"CrashLoopBackOff"_s, {K8sResource::pods}, u"no pod crash-looping"_s}, stateRule<&crashLoopFindings>(),
         u"Pod/"_s},
        {{u"Pending pods"_s, {K8sResource::pods}, u"no pod pending over 5 minutes"_s}, &pendingPodFindings, u"Pod/"_s},
        {{u"OOMKilled containers"_s, {K8sResource::pods}, u"no container killed for memory"_s},
         stateRule<&oomKilledFindings>(), u"Pod/"_s},
        {{u"Image pulls"_s, {K8sResource::pods}, u"every image pulled"_s}, stateRule<&imagePullFindings>(), u"Pod/"_s},
        {{u"Failed jobs"_s, {K8sResource::jobs}, u"no failed job"_s}, stateRule<&failedJobFindings>(), u"Job/"_s},
        {{u"Node readiness"_s, {K8sResource::nodes}, u"every node Ready"_s}, stateRule<&notReadyNodeFindings>(),
         u"Node/"_s},
        {{u"Persistent volume claims"_s, {K8sResource::pvcs}, u"every claim bound"_s}, stateRule<&pvcFindings>(),
         u"PVC/"_s},
    };
    return list;
}

QString kindName(K8sResource kind)
{
    switch (kind) {
    case K8sResource::pods:
        return u"pods"_s;
    case K8sResource::jobs:
        return u"jobs"_s;
    case K8sResource::nodes:
        return u"nodes"_s;
    case K8sResource::pvcs:
        return u"persistent volume claims"_s;
    default:
        return u"objects"_s;
    }
}

OperationFinding::Severity severityOf(K8sIssueSeverity severity)
{
    return severity == K8sIssueSeverity::critical ? OperationFinding::Severity::critical
                                                  : OperationFinding::Severity::warning;
}

QString objectOf(const CheckEntry &entry, const K8sIssueFinding &finding)
{
    if (entry.targetPrefix.isEmpty())
        return entry.check.name;
    if (finding.podName)
        return entry.targetPrefix + *finding.podName;
    if (const auto node = finding.details.constFind(u"Node"_s); node != finding.details.cend())
        return entry.targetPrefix + *node;
    return entry.targetPrefix + finding.title.section(u": "_s, 1);
}

} // namespace

const QList<ClusterHealthCheck> &clusterHealthChecks()
{
    static const QList<ClusterHealthCheck> checks = [] {
        QList<ClusterHealthCheck> list;
        for (const CheckEntry &entry : entries())
            list.append(entry.check);
        return list;
    }();
    return checks;
}

ClusterHealthResult runClusterHealthChecks(const KubernetesClusterRecord &cluster,
                                           const KubernetesClusterRuntimeState &state, const QDateTime &now)
{
    ClusterHealthResult result;
    QList<OperationFinding> healthy;
    for (const CheckEntry &entry : entries()) {
        OperationCheck check{entry.check.name, OperationCheck::State::notRun, {}};
        QStringList unlisted;
        qsizetype examined = 0;
        for (K8sResource kind : entry.check.kinds) {
            const K8sKindLoad &load = state.load(kind);
            if (load.state != K8sKindLoad::State::loaded)
                unlisted << kindName(kind) + u": "_s
                        + (load.state == K8sKindLoad::State::notLoaded ? u"not listed"_s : load.displayText());
            else
                examined = std::max(examined, state.rows(kind).size());
        }
        if (!unlisted.isEmpty()) {
            check.detail = unlisted.join(u"; "_s);
            result.checks.append(check);
            continue;
        }
        const QList<K8sIssueFinding> found = entry.rule(cluster, state, now);
        if (found.isEmpty()) {
            check.state = OperationCheck::State::passed;
            OperationFinding ok;
            ok.id = QUuid::createUuid();
            ok.severity = OperationFinding::Severity::healthy;
            ok.target = entry.check.name;
            ok.check = entry.check.name;
            ok.discoveredAt = now;
            if (entry.check.kinds.isEmpty()) {
                ok.message = entry.check.healthyMessage + u" · "_s + state.connectionStatus.text;
            } else {
                ok.message = entry.check.healthyMessage + u" · "_s + QString::number(examined) + u' '
                    + kindName(entry.check.kinds.first()) + u" checked"_s;
                ok.evidence.insert(u"Checked"_s, QString::number(examined));
            }
            healthy.append(ok);
        } else {
            check.state = OperationCheck::State::found;
            check.detail = QString::number(found.size()) + (found.size() == 1 ? u" finding"_s : u" findings"_s);
            for (const K8sIssueFinding &issue : found) {
                OperationFinding finding;
                finding.id = QUuid::createUuid();
                finding.severity = severityOf(issue.severity);
                finding.target = objectOf(entry, issue);
                if (const auto ns = issue.details.constFind(u"Namespace"_s); ns != issue.details.cend())
                    finding.namespace_ = *ns;
                finding.message = issue.message;
                finding.discoveredAt = now;
                finding.check = entry.check.name;
                finding.evidence = issue.details;
                result.findings.append(finding);
            }
        }
        result.checks.append(check);
    }
    result.findings.append(healthy);
    return result;
}

QList<PreflightItem> evaluatePreflight(const KubernetesClusterRuntimeState &state)
{
    using R = PreflightItem::Result;
    using K = ClusterConnectionStatus::Kind;
    QList<PreflightItem> items;

    PreflightItem reachable{u"Cluster reachable"_s, R::unknown, u"not connected yet"_s};
    switch (state.connectionStatus.kind) {
    case K::connected:
    case K::metricsUnavailable:
        reachable = {u"Cluster reachable"_s, R::passed, state.connectionStatus.displayText()};
        break;
    case K::unreachable:
    case K::unauthorized:
        reachable = {u"Cluster reachable"_s, R::failed, state.connectionStatus.displayText()};
        break;
    case K::unknown:
    case K::connecting:
        break;
    }
    items.append(reachable);

    PreflightItem rbac{u"RBAC allows the checks"_s, R::unknown, u"not listed yet"_s};
    QStringList denied, listed;
    for (K8sResource kind : {K8sResource::pods, K8sResource::jobs, K8sResource::nodes, K8sResource::pvcs}) {
        const K8sKindLoad &load = state.load(kind);
        if (load.state == K8sKindLoad::State::noAccess)
            denied << kindName(kind);
        else if (load.state == K8sKindLoad::State::loaded)
            listed << kindName(kind);
    }
    if (!denied.isEmpty())
        rbac = {rbac.title, R::failed, u"no access to "_s + denied.join(u", "_s)};
    else if (listed.size() == 4)
        rbac = {rbac.title, R::passed, u"pods, jobs, nodes and claims listed"_s};
    items.append(rbac);

    PreflightItem fresh{u"Kubeconfig fresh"_s, R::unknown, u"not connected yet"_s};
    if (state.kubeconfigDrift)
        fresh = {fresh.title, R::failed, u"the live kubeconfig names another server"_s};
    else if (reachable.result != R::unknown)
        fresh = {fresh.title, R::passed, u"the saved context matches the live kubeconfig"_s};
    items.append(fresh);
    return items;
}

ClusterFigures clusterFigures(const KubernetesClusterRecord &cluster, const KubernetesClusterRuntimeState &state,
                              const QDateTime &now)
{
    ClusterFigures figures;
    figures.known = state.lastRefreshed.has_value();
    for (const kube::Node &node : state.list<kube::Node>()) {
        ++figures.nodesTotal;
        if (node.status && node.status->conditions)
            for (const kube::NodeCondition &condition : *node.status->conditions)
                if (condition.type == u"Ready" && condition.status == u"True")
                    ++figures.nodesReady;
    }
    for (const kube::Pod &pod : state.list<kube::Pod>()) {
        ++figures.pods;
        if (pod.status && pod.status->phase == u"Running")
            ++figures.podsRunning;
    }
    for (const OperationFinding &finding : runClusterHealthChecks(cluster, state, now).findings) {
        if (finding.severity == OperationFinding::Severity::critical)
            ++figures.criticalIssues;
        else if (finding.severity == OperationFinding::Severity::warning)
            ++figures.warningIssues;
    }
    figures.openIssues = figures.criticalIssues + figures.warningIssues;
    return figures;
}

} // namespace obre
