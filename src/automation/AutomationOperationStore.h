#pragma once

#include "automation/ClusterHealthChecks.h"
#include "automation/AutomationWorkspaceRecords.h"
#include "automation/OperationRecords.h"
#include "kubernetes/connection/KubernetesClusterRecord.h"

#include <QCoroTask>

#include <QFuture>

#include <QList>
#include <QObject>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <optional>

namespace obre {

class AuditLogStore;
class KubernetesStore;

// An operation that would change something (restart, drain, upgrade): never performed by a
// run, it is planned and handed to the change review, which carries it out once approved.
struct PlannedOperation {
    Operation operation;
    QString actor;
    QDateTime plannedAt;
    bool operator==(const PlannedOperation &) const = default;
};

// The automation operations: a catalog of one inspection per saved cluster and the
// remediations its live state calls for, the run in progress or last settled, its findings and
// the history of real runs (kept in a file, newest first). A cluster inspection runs the issue
// rules over a fresh refresh of the cluster; other targets have no checks and end "not
// checked". UI thread only.
class AutomationOperationStore : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::optional<QString> runsFile;          // where the history lives; none: memory only
        std::function<QString()> actor;           // the signed-in identity
        AuditLogStore *audit = nullptr;           // none: no audit events
        // Where planned changes go; answers why the change could not be opened, or nothing.
        std::function<std::optional<QString>(const PlannedOperation &)> changeReview;
        std::function<QDateTime()> clock;         // now, in UTC
    };

    AutomationOperationStore(KubernetesStore &kubernetes, Options options, QObject *parent = nullptr);
    ~AutomationOperationStore() override;

    const QList<Operation> &operations() const { return m_operations; }
    // One workspace, "Saved clusters": the environments the catalog's operations target (one
    // per saved cluster, with its risk tier), the selected operation's environment selected.
    const AutomationWorkspaceStore &workspaces() const { return m_workspaces; }
    static QUuid savedClustersWorkspaceID();
    QList<Operation> operations(OperationDomain domain) const;
    const std::optional<QUuid> &selectedOperationID() const { return m_selectedOperationID; }
    std::optional<Operation> selectedOperation() const;
    std::optional<Operation> operation(const QUuid &id) const;
    const OperationRunStatus &runStatus() const { return m_runStatus; }
    const QList<OperationFinding> &liveFindings() const { return m_liveFindings; }
    const QList<OperationCheck> &liveChecks() const { return m_liveChecks; }
    const QList<OperationRun> &recentRuns() const { return m_recentRuns; }
    const QList<QUuid> &pinnedOperationIDs() const { return m_pinned; }
    const QList<PlannedOperation> &plannedOperations() const { return m_planned; }
    // Why the last planned change did not reach the review; cleared by the next one that does.
    const std::optional<QString> &planningProblem() const { return m_planningProblem; }
    // Why the history file could not be read; while set, the file is left alone.
    const std::optional<QString> &runsFileProblem() const { return m_runsFileProblem; }

    QList<OperationRun> runs(const QUuid &operationID) const;
    OperationSummary summary(const QUuid &operationID) const;
    std::optional<Operation> recommendedOperation() const;

    // The target cluster's saved record and what its live state says now.
    std::optional<KubernetesClusterRecord> clusterOf(const Operation &operation) const;
    QList<PreflightItem> preflight(const Operation &operation) const;
    ClusterFigures figures(const Operation &operation) const;
    // How many checks an inspection of the operation's target makes.
    int plannedCheckCount(const Operation &operation) const;

    // Who starts runs: the signed-in identity.
    QString actor() const;

    void selectOperation(const std::optional<QUuid> &operationID);
    // Starts a run unless one is in progress. A verb that changes something is planned instead.
    void startRun(const Operation &operation);
    // Stops the run in progress (the surface's Stop): it settles at once as cancelled with
    // what it had found so far.
    void stop();
    // Leaves the run view: the status returns to idle and the findings are emptied; a run
    // still in progress is recorded as cancelled.
    void resetRun();

signals:
    void operationsChanged();
    void selectionChanged();
    void runStatusChanged();
    void liveFindingsChanged();
    void recentRunsChanged();
    void plannedOperationsChanged();
    // The live state of a catalog target changed (figures, preflight).
    void targetStateChanged();

private:
    void rebuildCatalog();
    void syncWorkspace();
    // Finishes once the cluster's connection has succeeded or failed (or the wait ran out).
    QFuture<void> connectionSettled(const QUuid &clusterId);
    QCoro::Task<> perform(Operation operation, quint64 generation);
    OperationRun settle(const Operation &operation, OperationRun::Result result, std::optional<QString> error);
    void record(const Operation &operation, const OperationRun &run);
    void loadRuns();
    void saveRuns();
    QDateTime now() const;

    KubernetesStore &m_kubernetes;
    Options m_options;
    QList<Operation> m_operations;
    // Deployment churn is gathered: the catalog is made again at most a few times a second.
    QTimer m_rebuildSoon;
    // The targets' live state is told at once, then at most once a quarter second while the
    // clusters keep changing (a large cluster's churn changes it many times a second).
    void tellTargetState();
    QTimer m_targetStateQuiet;
    bool m_targetStatePending = false;
    std::optional<QUuid> m_selectedOperationID;
    AutomationWorkspaceStore m_workspaces;
    OperationRunStatus m_runStatus;
    QList<OperationFinding> m_liveFindings;
    QList<OperationCheck> m_liveChecks;
    QList<OperationRun> m_recentRuns;
    QList<QUuid> m_pinned;
    QList<PlannedOperation> m_planned;
    std::optional<QString> m_runsFileProblem;
    std::optional<QString> m_planningProblem;
    // Bumped by every start and stop: a run whose generation is older publishes nothing.
    quint64 m_generation = 0;
    std::optional<Operation> m_running;
};

// The catalog entry inspecting one saved cluster; its id follows from the cluster's.
Operation clusterInspection(const KubernetesClusterRecord &cluster);
// The catalog's remediations of a cluster: a rollout restart of each Deployment with fewer
// ready replicas than it asks for. Ids follow from the cluster's and the object's.
QList<Operation> clusterRemediations(const KubernetesClusterRecord &cluster, const KubernetesClusterRuntimeState &state);

// The verdict texts of a settled run.
QString verdictHeadline(const OperationRun &run, int plannedChecks);
QString verdictDetail(const OperationRun &run);

} // namespace obre
