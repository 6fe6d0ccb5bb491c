/*
 * Builds a catalog of operations from the saved Kubernetes clusters, runs the read-only ones as
 * health checks and hands the others to the change review. Store signals drive rebuildCatalog and
 * the target-state notice. startRun launches the perform coroutine, which connects, refreshes and
 * checks the cluster, then goes through settle and record into history, file and audit log. One
 * run is active at a time; m_generation marks it, and stop or resetRun raises the number so that a
 * coroutine still waiting gives up when it resumes.
 */
#include "automation/AutomationOperationStore.h"

#include "core/Diagnostics.h"
#include "kubernetes/connection/KubeconfigSnapshot.h"
#include "kubernetes/models/Deployment.h"
#include "kubernetes/store/KubernetesStore.h"
#include "logging/AuditLogStore.h"
#include "platform/AtomicFile.h"

#include <QCoroFuture>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <utility>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

EnvironmentRiskTier riskTierOf(EnvironmentID environment)
{
    switch (environment) {
    case EnvironmentID::prod:
        return EnvironmentRiskTier::production;
    case EnvironmentID::staging:
        return EnvironmentRiskTier::staging;
    case EnvironmentID::dev:
        break;
    }
    return EnvironmentRiskTier::development;
}

bool isConnected(const ClusterConnectionStatus &status)
{
    using K = ClusterConnectionStatus::Kind;
    // Missing metrics don't count as a lost connection: such a cluster is checked without
    // connecting again.
    return status.kind == K::connected || status.kind == K::metricsUnavailable;
}

// How long a run waits for a connection to succeed or fail; the client's own time-outs end
// it sooner, this only catches a connection that never says.
constexpr int connectionWaitMs = 120'000;

QString plural(int count, const QString &word)
{
    return QString::number(count) + u' ' + word + (count == 1 ? QString() : u"s"_s);
}

} // namespace

Operation clusterInspection(const KubernetesClusterRecord &cluster)
{
    Operation operation;
    // A version 5 UUID depends on just its two inputs, so the cluster's inspection keeps its id
    // over rebuilds and restarts, and saved runs still match it. Altering the text would cut the
    // inspection off from its history.
    operation.id = QUuid::createUuidV5(cluster.id, u"inspect-cluster-health"_s);
    operation.title = u"Inspect Cluster Health"_s;
    operation.summary = u"Run a comprehensive health check across nodes, workloads, and cluster components. Surface "
                        u"findings for pods in CrashLoopBackOff, nodes under pressure, pending PVCs, and "
                        u"unresponsive control-plane components."_s;
    operation.kind = OperationKind::kubernetes;
    operation.verb = OperationVerb::inspect;
    operation.domain = OperationDomain::kubernetes;
    operation.iconName = u"stethoscope"_s;
    const QString name = cluster.nickname.value_or(cluster.contextName);
    operation.target = OperationTarget::cluster(cluster.id, name);
    operation.environment = {cluster.id, name, riskTierOf(cluster.environmentId)};
    return operation;
}

QList<Operation> clusterRemediations(const KubernetesClusterRecord &cluster, const KubernetesClusterRuntimeState &state)
{
    QList<Operation> operations;
    const QString clusterName = cluster.nickname.value_or(cluster.contextName);
    for (const kube::Deployment &deployment : state.list<kube::Deployment>()) {
        if (!deployment.metadata || !deployment.metadata->name)
            continue;
        // An unset replica count means 1 in Kubernetes, and an unset ready count is taken as 0.
        // With 3 wanted and 2 ready the Deployment is listed; with 0 wanted it is skipped, as is
        // one with 3 of 3 ready.
        const qint64 wanted = deployment.spec && deployment.spec->replicas ? *deployment.spec->replicas : 1;
        const qint64 ready = deployment.status && deployment.status->readyReplicas ? *deployment.status->readyReplicas : 0;
        if (wanted <= 0 || ready >= wanted)
            continue;
        const QString name = *deployment.metadata->name;
        const QString ns = deployment.metadata->namespaceName.value_or(u"default"_s);
        Operation operation;
        // The namespace is part of the hashed text, so Deployments of the same name in two
        // namespaces get different ids, while the ready counts stay out of it and don't change the
        // id.
        operation.id = QUuid::createUuidV5(cluster.id, u"restart-deployment/"_s + ns + u'/' + name);
        operation.title = u"Restart "_s + name;
        operation.summary = u"Roll the pods of Deployment "_s + name + u" in "_s + ns + u": "_s + QString::number(ready)
                            + u" of "_s + QString::number(wanted)
                            + u" replicas are ready. The restart runs only once its change is approved."_s;
        operation.kind = OperationKind::kubernetes;
        operation.verb = OperationVerb::restart;
        operation.domain = OperationDomain::operationsIncident;
        operation.iconName = u"arrow.clockwise"_s;
        operation.target = OperationTarget::workload(cluster.id, clusterName, ns, name, u"Deployment"_s);
        operation.environment = {cluster.id, clusterName, riskTierOf(cluster.environmentId)};
        operations.append(operation);
    }
    std::ranges::sort(operations, {}, &Operation::title);
    return operations;
}

QString verdictHeadline(const OperationRun &run, int plannedChecks)
{
    const auto duration = run.duration();
    const QString time = duration ? formatStopwatch(*duration) : u"\u2014"_s;
    switch (run.result) {
    case OperationRun::Result::succeeded:
        return u"Inspection complete \u00b7 "_s + QString::number(run.checksRun()) + u" checks in "_s + time;
    case OperationRun::Result::partial: {
        // Healthy findings aren't counted here. One critical and two warnings read 3 findings; a
        // run that is partial because checks were not run, with no problem found, reads 0
        // findings.
        const int found = run.criticalFindings + run.warningFindings;
        return u"Inspection complete \u00b7 "_s + QString::number(found) + (found == 1 ? u" finding"_s : u" findings"_s)
            + u" in "_s + time;
    }
    case OperationRun::Result::failed:
        return u"Inspection halted \u00b7 "_s + time;
    // plannedChecks is needed for this case alone: 2 checks run of 6 planned reads stopped at 2 of
    // 6 checks.
    case OperationRun::Result::cancelled:
        return u"Inspection stopped at "_s + QString::number(run.checksRun()) + u" of "_s
            + QString::number(plannedChecks) + u" checks \u00b7 "_s + time;
    case OperationRun::Result::notChecked:
        break;
    }
    return u"Not checked \u00b7 "_s + time;
}

QString verdictDetail(const OperationRun &run)
{
    if (run.result == OperationRun::Result::notChecked)
        return u"No checks for this target; nothing was looked at."_s;
    QStringList phrases;
    if (run.criticalFindings > 0)
        phrases << QString::number(run.criticalFindings) + u" critical"_s;
    if (run.warningFindings > 0)
        phrases << plural(run.warningFindings, u"warning"_s);
    // The healthy count is added even at 0, so the text has at least one phrase. 1 critical, 2
    // warnings and 5 healthy read 1 critical · 2 warnings · 5 healthy, and checks that were not
    // run follow with their reasons in brackets.
    phrases << QString::number(run.healthyFindings) + u" healthy"_s;
    QStringList notRun;
    for (const OperationCheck &check : run.checks)
        if (check.state == OperationCheck::State::notRun)
            notRun << check.name + u" ("_s + check.detail + u')';
    if (!notRun.isEmpty())
        phrases << plural(int(notRun.size()), u"check"_s) + u" not run: "_s + notRun.join(u", "_s);
    QString text = phrases.join(u" \u00b7 "_s);
    switch (run.result) {
    case OperationRun::Result::succeeded:
        return text + u". No remediation suggested."_s;
    case OperationRun::Result::partial:
        return text + u". Review findings above; remediation operations live in the catalog."_s;
    case OperationRun::Result::failed:
        return text + u". Inspection failed before completion."_s + (run.error ? u' ' + *run.error : QString());
    case OperationRun::Result::cancelled:
        return text + u". The inspection was stopped before all probes ran; results above are partial."_s;
    case OperationRun::Result::notChecked:
        break;
    }
    return text;
}

AutomationOperationStore::AutomationOperationStore(KubernetesStore &kubernetes, Options options, QObject *parent)
    : QObject(parent)
    , m_kubernetes(kubernetes)
    , m_options(std::move(options))
{
    loadRuns();
    rebuildCatalog();
    // rebuildCatalog returns early when the new list equals the current one, as it does with no
    // saved clusters, so the workspace is set up here too.
    syncWorkspace();
    m_rebuildSoon.setObjectName(QStringLiteral("AutomationOperationStore catalog"));
    m_rebuildSoon.setSingleShot(true);
    m_rebuildSoon.setInterval(250);
    connect(&m_rebuildSoon, &QTimer::timeout, this, &AutomationOperationStore::rebuildCatalog);
    connect(&m_kubernetes, &KubernetesStore::clustersChanged, this, &AutomationOperationStore::rebuildCatalog);
    m_targetStateQuiet.setObjectName(QStringLiteral("AutomationOperationStore target state"));
    m_targetStateQuiet.setSingleShot(true);
    m_targetStateQuiet.setInterval(250);
    // The first change is told at once and those in the quiet time that follows are folded into
    // one. Changes at 0, 100 and 200 ms give signals at 0 and 250 ms, and the second signal starts
    // a new quiet time.
    connect(&m_targetStateQuiet, &QTimer::timeout, this, [this] {
        if (std::exchange(m_targetStatePending, false))
            tellTargetState();
    });
    const auto targetChanged = [this](const QUuid &clusterId) {
        // A cluster that no operation targets is ignored. The return after the first match gives
        // one signal per change, however many operations the cluster has.
        for (const Operation &operation : std::as_const(m_operations))
            if (operation.target.id == clusterId) {
                if (m_targetStateQuiet.isActive())
                    m_targetStatePending = true;
                else
                    tellTargetState();
                return;
            }
    };
    // The catalog is made of the saved clusters and their Deployments: a cluster's other
    // fields and other kinds change only how its targets read.
    connect(&m_kubernetes, &KubernetesStore::clusterStateChanged, this, targetChanged);
    connect(&m_kubernetes, &KubernetesStore::clusterStateRemoved, this, [this, targetChanged](const QUuid &clusterId) {
        // Not deferred like a Deployment change, so targetChanged looks through a catalog that has
        // already been rebuilt without the removed state.
        rebuildCatalog();
        targetChanged(clusterId);
    });
    connect(&m_kubernetes, &KubernetesStore::kindRowsChanged, this,
            [this, targetChanged](const QUuid &clusterId, K8sResource kind, const K8sRowChanges &) {
                // A running timer isn't started again, as that would let a steady stream of
                // changes put the rebuild off without end.
                if (kind == K8sResource::deployments && !m_rebuildSoon.isActive())
                    m_rebuildSoon.start();
                targetChanged(clusterId);
            });
}

AutomationOperationStore::~AutomationOperationStore() = default;

void AutomationOperationStore::tellTargetState()
{
    // Started before the signal, so a change caused by a listener finds the timer active and is
    // held back instead of signalling from within the signal.
    m_targetStateQuiet.start();
    emit targetStateChanged();
}

QDateTime AutomationOperationStore::now() const
{
    return m_options.clock ? m_options.clock() : QDateTime::currentDateTimeUtc();
}

QString AutomationOperationStore::actor() const
{
    const QString name = m_options.actor ? m_options.actor() : QString();
    return name.isEmpty() ? u"unknown"_s : name;
}

void AutomationOperationStore::rebuildCatalog()
{
    m_rebuildSoon.stop();
    QList<Operation> operations;
    // Inspections go in before the restarts, so the first operation is an inspection whenever a
    // cluster is saved; pinning and recommendedOperation depend on this order.
    for (const KubernetesClusterRecord &cluster : m_kubernetes.clusters())
        operations.append(clusterInspection(cluster));
    for (const KubernetesClusterRecord &cluster : m_kubernetes.clusters())
        operations.append(clusterRemediations(cluster, m_kubernetes.state(cluster.id)));
    // An unchanged catalog keeps its pins and workspace and sends no signal, which spares
    // listeners a reload for store changes that don't matter to it.
    if (operations == m_operations)
        return;
    m_operations = operations;
    // The first cluster's health inspection is kept at hand on the landing page; nothing else
    // pins or unpins.
    m_pinned.clear();
    if (!m_operations.isEmpty())
        m_pinned.append(m_operations.first().id);
    syncWorkspace();
    emit operationsChanged();
}

QUuid AutomationOperationStore::savedClustersWorkspaceID()
{
    static const QUuid id = QUuid::createUuidV5(QUuid(u"6f1c2f1e-9a57-4c3e-8f2e-4a7e3c1b9d20"_s), u"saved-clusters"_s);
    return id;
}

void AutomationOperationStore::syncWorkspace()
{
    AutomationWorkspace workspace;
    workspace.id = savedClustersWorkspaceID();
    workspace.name = u"Saved clusters"_s;
    workspace.rootPath = KubeconfigSnapshot::folder();
    // The environment's id is the cluster's, so a cluster with one inspection and two restarts
    // adds one environment, not three.
    for (const Operation &operation : std::as_const(m_operations))
        if (std::ranges::none_of(workspace.environments,
                                 [&](const WorkspaceEnvironment &e) { return e.id == operation.environment.id; }))
            workspace.environments << operation.environment;
    m_workspaces.setWorkspaces({workspace});
    m_workspaces.setSelectedWorkspaceID(workspace.id);
    const std::optional<Operation> selected = selectedOperation();
    // A selected operation that has left the catalog isn't found, which clears the environment
    // while the selected id itself stays.
    m_workspaces.setSelectedEnvironmentID(selected ? std::optional(selected->environment.id) : std::nullopt);
}

QList<Operation> AutomationOperationStore::operations(OperationDomain domain) const
{
    QList<Operation> list;
    for (const Operation &operation : m_operations)
        if (operation.domain == domain)
            list.append(operation);
    return list;
}

std::optional<Operation> AutomationOperationStore::operation(const QUuid &id) const
{
    for (const Operation &operation : m_operations)
        if (operation.id == id)
            return operation;
    return std::nullopt;
}

std::optional<Operation> AutomationOperationStore::selectedOperation() const
{
    return m_selectedOperationID ? operation(*m_selectedOperationID) : std::nullopt;
}

QList<OperationRun> AutomationOperationStore::runs(const QUuid &operationID) const
{
    QList<OperationRun> list;
    for (const OperationRun &run : m_recentRuns)
        if (run.operationID == operationID)
            list.append(run);
    return list;
}

OperationSummary AutomationOperationStore::summary(const QUuid &operationID) const
{
    OperationSummary summary;
    const QList<OperationRun> list = runs(operationID);
    summary.totalRuns = int(list.size());
    summary.succeededRuns = int(std::ranges::count_if(
        list, [](const OperationRun &run) { return run.result == OperationRun::Result::succeeded; }));
    // record puts new runs at the front, so the first entry is the latest.
    if (!list.isEmpty())
        summary.lastRun = list.first();
    return summary;
}

std::optional<Operation> AutomationOperationStore::recommendedOperation() const
{
    if (m_operations.isEmpty())
        return std::nullopt;
    // Just the latest run counts: findings in an older run don't bring the suggestion back once a
    // newer run has none.
    const QList<OperationRun> list = runs(m_operations.first().id);
    if (list.isEmpty() || (list.first().criticalFindings <= 0 && list.first().warningFindings <= 0))
        return std::nullopt;
    return m_operations.first();
}

std::optional<KubernetesClusterRecord> AutomationOperationStore::clusterOf(const Operation &operation) const
{
    // A workload's target carries its cluster's id as well, but is turned away here, so figures
    // come back empty for a restart operation.
    if (operation.target.kind != OperationTarget::Kind::cluster)
        return std::nullopt;
    return m_kubernetes.cluster(operation.target.id);
}

QList<PreflightItem> AutomationOperationStore::preflight(const Operation &operation) const
{
    if (operation.target.kind != OperationTarget::Kind::cluster)
        return {};
    return evaluatePreflight(m_kubernetes.state(operation.target.id));
}

ClusterFigures AutomationOperationStore::figures(const Operation &operation) const
{
    const auto cluster = clusterOf(operation);
    if (!cluster)
        return {};
    return clusterFigures(*cluster, m_kubernetes.state(cluster->id), now());
}

int AutomationOperationStore::plannedCheckCount(const Operation &operation) const
{
    return operation.target.kind == OperationTarget::Kind::cluster ? int(clusterHealthChecks().size()) : 0;
}

void AutomationOperationStore::selectOperation(const std::optional<QUuid> &operationID)
{
    m_selectedOperationID = operationID;
    syncWorkspace();
    emit selectionChanged();
    // A finished result leaves with its selection, while a run in progress goes on whichever
    // operation is selected. Selecting the same operation again keeps the result.
    if (m_runStatus.kind == OperationRunStatus::Kind::settled
        && (!operationID || *operationID != m_runStatus.operationID)) {
        m_runStatus = OperationRunStatus::idle();
        m_liveFindings.clear();
        m_liveChecks.clear();
        emit runStatusChanged();
        emit liveFindingsChanged();
    }
}

void AutomationOperationStore::startRun(const Operation &operation)
{
    if (m_runStatus.kind == OperationRunStatus::Kind::running)
        return;
    // A changing verb is noted and, with an audit log, audited as started before the review is
    // asked, so the plan is on record even if no change can be opened. It doesn't touch the run
    // status or the live lists.
    if (!isReadOnlyVerb(operation.verb)) {
        const PlannedOperation planned{operation, actor(), now()};
        m_planned.append(planned);
        diagnostic(u"Automation"_s, u"planned "_s + operationVerbs.toRaw(operation.verb) + u" of "_s
                                       + operation.target.label() + u" for the change review"_s);
        if (m_options.audit)
            m_options.audit->log(AuditCategory::kubernetes, u"automation_operation_planned"_s, AuditSeverity::info,
                                 AuditTargetType::system, operation.target.id, operation.target.label(),
                                 environmentRiskTiers.toRaw(operation.environment.riskTier), std::nullopt,
                                 u"runbooks"_s, operation.title + u" planned for review"_s,
                                 {{u"verb"_s, operationVerbs.toRaw(operation.verb)}, {u"actor"_s, planned.actor}},
                                 AuditResult::started);
        // Set before the signal, so listeners read the outcome of this plan; no value means the
        // change was opened.
        m_planningProblem = m_options.changeReview ? m_options.changeReview(planned)
                                                   : std::optional(u"There is no change review to take the change."_s);
        if (m_planningProblem)
            diagnostic(u"Automation"_s, u"the change was not opened: "_s + *m_planningProblem);
        emit plannedOperationsChanged();
        return;
    }
    const quint64 generation = ++m_generation;
    m_liveFindings.clear();
    m_liveChecks.clear();
    m_running = operation;
    m_runStatus = OperationRunStatus::running(operation.id, now());
    // Both signals go out before perform, which runs at once up to its first wait and can settle
    // the run before it returns, as it does for a target that is not a cluster.
    emit liveFindingsChanged();
    emit runStatusChanged();
    perform(operation, generation);
}

void AutomationOperationStore::stop()
{
    if (m_runStatus.kind != OperationRunStatus::Kind::running || !m_running)
        return;
    // The coroutine isn't interrupted; the new number makes it leave quietly at its next check,
    // since the run is settled here.
    ++m_generation;
    const Operation operation = *m_running;
    const OperationRun run = settle(operation, OperationRun::Result::cancelled, std::nullopt);
    m_runStatus = OperationRunStatus::settled(operation.id, run);
    emit runStatusChanged();
}

void AutomationOperationStore::resetRun()
{
    const bool wasRunning = m_runStatus.kind == OperationRunStatus::Kind::running && m_running;
    ++m_generation;
    if (wasRunning)
        settle(*m_running, OperationRun::Result::cancelled, std::nullopt);
    m_runStatus = OperationRunStatus::idle();
    // Unlike stop, which leaves the findings gathered so far in place, a reset empties both lists.
    m_liveFindings.clear();
    m_liveChecks.clear();
    emit runStatusChanged();
    emit liveFindingsChanged();
}

OperationRun AutomationOperationStore::settle(const Operation &operation, OperationRun::Result result,
                                              std::optional<QString> error)
{
    OperationRun run;
    run.id = QUuid::createUuid();
    run.operationID = operation.id;
    // The start time lives in the running status, so callers settle the run first and replace the
    // status afterwards. In the other order a run would seem to begin as it ends.
    run.startedAt = m_runStatus.kind == OperationRunStatus::Kind::running ? m_runStatus.startedAt : now();
    run.finishedAt = now();
    run.result = result;
    run.actor = actor();
    for (const OperationFinding &finding : std::as_const(m_liveFindings)) {
        ++run.findingsCount;
        switch (finding.severity) {
        case OperationFinding::Severity::critical:
            ++run.criticalFindings;
            break;
        case OperationFinding::Severity::warning:
            ++run.warningFindings;
            break;
        case OperationFinding::Severity::healthy:
            ++run.healthyFindings;
            break;
        }
    }
    run.checks = m_liveChecks;
    run.error = std::move(error);
    m_running.reset();
    record(operation, run);
    return run;
}

void AutomationOperationStore::record(const Operation &operation, const OperationRun &run)
{
    // Newest first is the order summary and recommendedOperation rely on, and the file keeps it.
    m_recentRuns.prepend(run);
    saveRuns();
    emit recentRunsChanged();
    const QString result = operationRunResults.toRaw(run.result);
    diagnostic(u"Automation"_s, operation.title + u" of "_s + operation.target.label() + u": "_s + result + u" ("_s
                                   + QString::number(run.checksRun()) + u" checks run, "_s
                                   + QString::number(run.checksNotRun()) + u" not run)"_s);
    if (!m_options.audit)
        return;
    AuditResult auditResult = AuditResult::success;
    AuditSeverity severity = AuditSeverity::info;
    // A partial run is an audit success, raised to a warning when it holds a critical finding. A
    // run that checked nothing is logged as cancelled, so it doesn't pass for a success.
    switch (run.result) {
    case OperationRun::Result::failed:
        auditResult = AuditResult::failure;
        severity = AuditSeverity::warning;
        break;
    case OperationRun::Result::cancelled:
    case OperationRun::Result::notChecked:
        auditResult = AuditResult::cancelled;
        break;
    case OperationRun::Result::partial:
        severity = run.criticalFindings > 0 ? AuditSeverity::warning : AuditSeverity::info;
        break;
    case OperationRun::Result::succeeded:
        break;
    }
    m_options.audit->log(AuditCategory::kubernetes, u"automation_operation_run"_s, severity, AuditTargetType::system,
                         operation.target.id, operation.target.label(),
                         environmentRiskTiers.toRaw(operation.environment.riskTier), std::nullopt, u"runbooks"_s,
                         operation.title + u": "_s + result,
                         {{u"actor"_s, run.actor},
                          {u"result"_s, result},
                          {u"checksRun"_s, QString::number(run.checksRun())},
                          {u"checksNotRun"_s, QString::number(run.checksNotRun())},
                          {u"critical"_s, QString::number(run.criticalFindings)},
                          {u"warning"_s, QString::number(run.warningFindings)}},
                         auditResult, run.error);
}

QFuture<void> AutomationOperationStore::connectionSettled(const QUuid &clusterId)
{
    using K = ClusterConnectionStatus::Kind;
    // Completes once the cluster's connection is decided either way, its state is removed, the
    // wait runs out or this store goes away. The handlers share the promise, so it outlives this
    // call for as long as one of them may still finish it.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    auto *context = new QObject(this);
    const auto done = [promise, context] {
        // More than one handler can get here before the deferred delete, and the promise is to be
        // finished once.
        if (!promise->future().isFinished())
            promise->finish();
        context->deleteLater();
    };
    // If this store is destroyed first, its child goes with it and the future still completes, so
    // the waiting coroutine can resume and find its QPointer empty.
    connect(context, &QObject::destroyed, [promise] {
        if (!promise->future().isFinished())
            promise->finish();
    });
    const auto check = [this, clusterId, done](const QUuid &id) {
        // The state is read afresh since the signal brings just an id. Two kinds mean undecided; a
        // failed connection ends the wait like a good one, and perform tells them apart.
        const K kind = m_kubernetes.state(clusterId).connectionStatus.kind;
        if (id == clusterId && kind != K::connecting && kind != K::unknown)
            done();
    };
    connect(&m_kubernetes, &KubernetesStore::clusterStateChanged, context, check);
    connect(&m_kubernetes, &KubernetesStore::clusterStateRemoved, context, [done, clusterId](const QUuid &id) {
        if (id == clusterId)
            done();
    });
    QTimer::singleShot(connectionWaitMs, context, done);
    // Looked at after the handlers are in place: a connection decided earlier may send no further
    // signal, and the run would sit until the time-out.
    if (!m_kubernetes.runtime(clusterId))
        done(); // the connect gave up before starting (no kubeconfig)
    else
        check(clusterId);
    return future;
}

// The operation is taken by value because the coroutine can outlive the caller's reference.
QCoro::Task<> AutomationOperationStore::perform(Operation operation, quint64 generation)
{
    QPointer<AutomationOperationStore> self(this);
    // To be asked after each wait: false when this store is gone or the run was stopped, reset or
    // followed by another. Going on would then touch a destroyed object or settle a run that has
    // already been recorded.
    const auto current = [&self, generation] { return self && self->m_generation == generation; };
    const auto finish = [this, &operation](OperationRun::Result result, std::optional<QString> error) {
        const OperationRun run = settle(operation, result, std::move(error));
        m_runStatus = OperationRunStatus::settled(operation.id, run);
        emit runStatusChanged();
    };

    if (operation.target.kind != OperationTarget::Kind::cluster) {
        finish(OperationRun::Result::notChecked, std::nullopt);
        co_return;
    }
    const std::optional<KubernetesClusterRecord> cluster = m_kubernetes.cluster(operation.target.id);
    if (!cluster) {
        finish(OperationRun::Result::failed, u"The cluster is no longer saved."_s);
        co_return;
    }
    const QUuid clusterId = cluster->id;
    QPointer<KubernetesStore> kubernetes(&m_kubernetes);
    if (!isConnected(m_kubernetes.state(clusterId).connectionStatus)) {
        QCoro::Task<> connecting = m_kubernetes.connectCluster(clusterId, false);
        co_await std::move(connecting);
        if (!current() || !kubernetes)
            co_return;
        // The end of connectCluster isn't taken as the outcome; the status is awaited separately.
        QFuture<void> settled = connectionSettled(clusterId);
        co_await settled;
        if (!current() || !kubernetes)
            co_return;
    }
    // Read again, as the waits may have changed it; reaching this point proves nothing about the
    // connection, which may have failed or timed out.
    const ClusterConnectionStatus status = m_kubernetes.state(clusterId).connectionStatus;
    if (!isConnected(status)) {
        // The checks still run against the state at hand, but just the first one's result and
        // findings are kept. With six checks the other five are listed as not run, each with the
        // reason, so rows left from an earlier connection don't pass for fresh results.
        const ClusterHealthResult partial = runClusterHealthChecks(*cluster, m_kubernetes.state(clusterId), now());
        for (const OperationCheck &check : partial.checks)
            m_liveChecks.append(check.name == clusterHealthChecks().first().name
                                    ? check
                                    : OperationCheck{check.name, OperationCheck::State::notRun,
                                                     u"cluster unreachable"_s});
        for (const OperationFinding &finding : partial.findings)
            if (finding.check == clusterHealthChecks().first().name)
                m_liveFindings.append(finding);
        emit liveFindingsChanged();
        finish(OperationRun::Result::failed, u"Cluster unreachable: "_s + status.displayText()
                                                  + (status.text.isEmpty() ? QString() : u" ("_s + status.text + u')'));
        co_return;
    }
    QCoro::Task<> refreshing = m_kubernetes.refresh(clusterId);
    co_await std::move(refreshing);
    if (!current() || !kubernetes)
        co_return;

    const ClusterHealthResult result = runClusterHealthChecks(*cluster, m_kubernetes.state(clusterId), now());
    m_liveChecks = result.checks;
    m_liveFindings = result.findings;
    emit liveFindingsChanged();
    int ran = 0, notRun = 0, problems = 0;
    for (const OperationCheck &check : result.checks)
        (check.state == OperationCheck::State::notRun ? notRun : ran) += 1;
    for (const OperationFinding &finding : result.findings)
        if (finding.severity != OperationFinding::Severity::healthy)
            ++problems;
    // Of six checks, one run and five not is a failure; two run and four not is partial, even
    // without a problem; six run with no problem is a success, and one warning makes that partial.
    if (ran <= 1 && notRun > 0)
        finish(OperationRun::Result::failed, u"No check of the cluster's objects could run."_s);
    else if (problems > 0 || notRun > 0)
        finish(OperationRun::Result::partial, std::nullopt);
    else
        finish(OperationRun::Result::succeeded, std::nullopt);
}

void AutomationOperationStore::loadRuns()
{
    if (!m_options.runsFile)
        return;
    QFile file(*m_options.runsFile);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        // Setting the problem also turns saving off, so a file that can't be read or understood
        // isn't overwritten with the new runs.
        m_runsFileProblem = file.errorString();
        return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()
        || !document.object().value(u"runs"_s).isArray()) {
        m_runsFileProblem = u"The run history could not be read; it is left as it is."_s;
        return;
    }
    // Collected aside and taken over at the end, so one unreadable entry leaves the history empty
    // rather than half loaded.
    QList<OperationRun> runs;
    for (const QJsonValue &value : document.object().value(u"runs"_s).toArray()) {
        auto run = OperationRun::fromJson(value.toObject());
        if (!run) {
            m_runsFileProblem = u"The run history could not be read; it is left as it is."_s;
            return;
        }
        runs.append(*run);
    }
    m_recentRuns = runs;
}

void AutomationOperationStore::saveRuns()
{
    if (!m_options.runsFile || m_runsFileProblem)
        return;
    QJsonArray runs;
    for (const OperationRun &run : std::as_const(m_recentRuns))
        runs.append(run.toJson());
    const QByteArray bytes = QJsonDocument(QJsonObject{{u"runs"_s, runs}}).toJson(QJsonDocument::Compact);
    // A failed write is just logged. The run stays in memory, and the next record writes the whole
    // list again.
    if (auto written = AtomicFile::replace(*m_options.runsFile, bytes); !written)
        diagnostic(u"Automation"_s, u"the run history was not saved: "_s + written.error());
}

} // namespace obre

#include "moc_AutomationOperationStore.cpp"
