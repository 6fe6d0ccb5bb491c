#pragma once

#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "kubernetes/workspace/K8sExecCommand.h"
#include "logging/AuditEvent.h"
#include "model/EnvironmentID.h"
#include "security/EnvironmentSafeguards.h"
#include "security/ProdForwardGate.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <expected>
#include <functional>
#include <optional>

namespace obre {

class AppLogger;
class AuditLogStore;
class K8sOperations;
class KubernetesStore;

// The object an action is aimed at.
struct K8sActionTarget {
    QUuid clusterId;
    QString kind;          // "Deployment", "Pod", "Node"…
    QString namespaceName; // empty for cluster-wide kinds
    QString name;
};

// Why an action did not do what it was asked to.
struct K8sActionError {
    enum class Kind {
        notConnected,     // the cluster has no live connection
        notConfirmed,     // the user declined the confirmation
        prodDenied,       // the PROD gate refused
        drainRunning,     // this node is being drained already
        evictionsRefused, // a drain could not evict every pod
        request,          // the API server or the transport failed the request
        noShell,          // none of the shells tried starts in the container
    };
    Kind kind = Kind::request;
    QString detail; // the request's error text; for evictions the count and first reason

    QString description() const;
    bool operator==(const K8sActionError &) const = default;
};

using K8sActionResult = std::expected<void, K8sActionError>;

// An edited object's YAML to send: an update replaces the object at `object.path` with a PUT
// through the cluster's client; a create hands the text to `kubectl apply -f -`.
struct K8sYamlApply {
    QUuid clusterId;
    K8sWrite object; // path, kind, namespace and name of the object (of the template on create)
    QString oldText; // the text as loaded, for the change summary
    QString text;
    bool create = false;
};

// The result line kubectl printed on a create, "Applied successfully" on an update.
using K8sYamlApplyResult = std::expected<QString, K8sActionError>;

// A shell to open in one container of a pod, through `kubectl exec -it` on a terminal tab.
struct K8sExecRequest {
    QUuid clusterId;
    QString namespaceName;
    QString pod;
    QString container;   // empty: the pod's default container
    QStringList command; // empty: the first shell of k8sFallbackShells() the container has
};

// What the terminal tab runs: kubectl and its arguments (the cluster's kubeconfig snapshot
// holds the credentials; none is on the command line), the shell chosen, and the tab's title.
struct K8sExecLaunch {
    QString program;
    QStringList arguments;
    QStringList command;
    QString title; // "pod/container"
    EnvironmentID environment = EnvironmentID::dev; // the cluster's, for the tab's badge
    QString clusterName{}; // for the tab's breadcrumb and address
};

using K8sExecResult = std::expected<K8sExecLaunch, K8sActionError>;

// What the last drain did, for its report and the benchmark.
struct K8sDrainStats {
    int selected = 0;  // pods the drain meant to evict
    int skipped = 0;   // DaemonSet, mirror and completed pods left alone
    int evicted = 0;
    int refused = 0;
    int maxInFlight = 0; // most evictions awaiting an answer at once
};

// The one choke point of every change the workspace makes to a cluster object: scale,
// delete, evict, rollout restart, pause, resume, cordon, uncordon and drain. Each action is
// checked (connected cluster; for destructive ones a confirmation naming the object, typed
// with the environment's name on STAGING and PROD; on PROD the PROD gate), tracked in the
// operations list, written to the console and audited with its cluster, environment, kind,
// namespace, name, outcome and error. Requests run on the event loop and never block it.
// UI thread.
class KubernetesActionService : public QObject {
    Q_OBJECT
public:
    struct Environment {
        KubernetesStore *store = nullptr;    // the saved clusters; none known when null
        // The API client of a connected cluster, null otherwise; the store's when none.
        std::function<KubernetesAPIClient *(const QUuid &clusterId)> client;
        K8sOperations *operations = nullptr; // the service's own list when null
        AuditLogStore *audit = nullptr;      // the shared audit log when null
        AppLogger *logger = nullptr;         // the shared console log when null
        // Asks the user; true when confirmed. None: destructive actions are refused.
        std::function<QCoro::Task<bool>(SafeguardConfirmation)> confirm;
        ProdForwardGate prodGate;
        std::function<QDateTime()> clock; // now, when none
        int drainParallelism = 5;         // evictions in flight at once
        // Where kubectl is (none: not installed) and a cluster's kubeconfig file; when unset,
        // the PATH search and the cluster's snapshot.
        std::function<std::optional<QString>()> kubectlPath;
        std::function<QString(const QUuid &clusterId)> kubeconfigPath;
    };

    explicit KubernetesActionService(QObject *parent = nullptr);
    explicit KubernetesActionService(Environment environment, QObject *parent = nullptr);

    void setEnvironment(Environment environment) { m_environment = std::move(environment); }
    K8sOperations &operations() const;
    // Whether the cluster has a live connection that changes could be sent over.
    bool isConnected(const QUuid &clusterId) const { return client(clusterId) != nullptr; }

    QCoro::Task<K8sActionResult> scale(K8sActionTarget target, qint64 replicas);
    QCoro::Task<K8sActionResult> deletePod(QUuid clusterId, QString namespaceName, QString name);
    QCoro::Task<K8sActionResult> evictPod(QUuid clusterId, QString namespaceName, QString name);
    QCoro::Task<K8sActionResult> restart(K8sActionTarget target);
    QCoro::Task<K8sActionResult> pause(K8sActionTarget target);
    QCoro::Task<K8sActionResult> resume(K8sActionTarget target);
    QCoro::Task<K8sActionResult> deleteObject(K8sActionTarget target);
    QCoro::Task<K8sActionResult> cordon(QUuid clusterId, QString node);
    QCoro::Task<K8sActionResult> uncordon(QUuid clusterId, QString node);
    // Cordons the node, lists its pods afresh, and evicts all but DaemonSet, mirror and
    // completed pods, a few at a time. Fails when any eviction is refused. One drain per node
    // at a time.
    QCoro::Task<K8sActionResult> drain(QUuid clusterId, QString node);

    // Sends edited YAML (see K8sYamlApply). On PROD the user types the environment's name and
    // the PROD gate is asked first. Audited as "yaml_applied" with a change summary whose diff
    // never holds a Secret's values; an apply to a disconnected cluster fails and is audited.
    QCoro::Task<K8sYamlApplyResult> applyYAML(K8sYamlApply apply);

    // Removes a saved cluster (its live connection, forwards and kubeconfig copy; nothing on
    // the cluster itself) after a confirmation naming it, typed on STAGING and PROD, and on
    // PROD the PROD gate. A declined or denied deletion is audited; the store audits the
    // deletion itself.
    QCoro::Task<K8sActionResult> deleteCluster(QUuid clusterId);

    // Prepares a shell in a pod's container: the cluster must be connected, and on PROD the
    // PROD gate is asked first, as for a PROD SSH shell. With no command, each shell of
    // k8sFallbackShells() is tried without a terminal until one starts; only a start that
    // kubectl reports as a missing program moves on to the next. Audited: the start
    // ("kubectl_exec_started"), a refused or failed start, and no shell found (a failed "kubectl_exec_started").
    QCoro::Task<K8sExecResult> openExec(K8sExecRequest request);
    // Prepares `kubectl debug -it` with the busybox image on a pod (`target.kind` "Pod": an
    // ephemeral container is added to it for the rest of its life) or a node ("Node": a debug
    // pod is created on it). As a change of the cluster it is confirmed first (the
    // confirmation says what will be added; typed on STAGING and PROD), on PROD the PROD gate
    // is asked, and it is audited ("kubectl_debug_started"; declined, denied or failed ones
    // too).
    QCoro::Task<K8sExecResult> openDebugShell(K8sActionTarget target);
    // The tab's kubectl ended: audited as "kubectl_exec_closed", a failure unless it exited 0.
    void execEnded(const K8sExecRequest &request, const K8sExecLaunch &launch, std::optional<int> exitCode);

    // Whether a shell may be opened in the pod: the cluster must be connected, and on PROD the
    // PROD gate approves, as for a PROD SSH shell. Nothing when it may; a refusal is logged
    // and audited ("kubectl_exec_started", denied or failed).
    QCoro::Task<std::optional<K8sActionError>> admitShell(K8sActionTarget pod);
    // One audit event of a pod shell (`pod.kind` is "Pod"), with the cluster's name and
    // environment; severity info for a success or a start, warning otherwise.
    void auditExec(const QString &action, const K8sActionTarget &pod, AuditResult result, const QString &message,
                   const std::optional<QString> &error, QMap<QString, QString> details);

    const K8sDrainStats &lastDrain() const { return m_lastDrain; }

    // The API path of an object of a kind word (the collection without a name).
    static QString apiPath(const QString &kind, const QString &namespaceName, const QString &name = {});
    // The audit action of a rollout restart, the same for every kind.
    static QString restartAction(const QString &kind);

private:
    enum class Write { mergePatch, strategicPatch, remove, evict };
    struct Request {
        K8sActionTarget target;
        QString title;       // "Delete Deployment web"
        QString verb;        // "Delete", for the confirmation and the gate
        QString message;     // the confirmation's text when the usual one does not fit
        QString buttonTitle; // the confirming button's title when not the verb
        QString auditAction; // "resource_deleted"
        bool destructive = false;
        bool needsClient = true; // refused at once when the cluster has no live connection
        bool placed = false;     // its operation names the object's namespace and cluster
        Write write = Write::mergePatch;
        QString path;
        QJsonObject body;
    };
    struct Context {
        QString clusterName;
        EnvironmentID environment = EnvironmentID::dev;
    };

    // Opening a shell in a pod: its gate and its audit action.
    static Request shellRequest(K8sActionTarget pod);
    QCoro::Task<K8sActionResult> perform(Request request);
    // Nothing when the request may go ahead; else why not (already reported).
    QCoro::Task<std::optional<K8sActionError>> admit(Request request);
    Context context(const QUuid &clusterId) const;
    std::optional<KubernetesClusterRecord> savedCluster(const QUuid &clusterId) const;
    KubernetesAPIClient *client(const QUuid &clusterId) const;
    // Lists a request's operation as running: its title, kind, name, audit action and, for one
    // placed in a namespace, the namespace and the saved cluster's name.
    QUuid beginOperation(const Request &request);
    // Lists a refused action as failed, with its log line and audit record.
    K8sActionResult refuse(const Request &request, K8sActionError error);
    void conclude(const Request &request, const QUuid &operation, const std::optional<K8sActionError> &error);
    void audit(const Request &request, AuditResult result, const std::optional<QString> &error);
    void audit(const Request &request, AuditResult result, const QString &message, const std::optional<QString> &error,
               QMap<QString, QString> details);
    QCoro::Task<std::expected<QString, QString>> runKubectlApply(QUuid clusterId, QString text);
    // kubectl's path, and the cluster's kubeconfig file and context; an error when either is missing.
    std::expected<std::pair<QString, K8sExecTarget>, QString> kubectlTarget(const QUuid &clusterId) const;
    // Runs each fallback shell once without a terminal; the first that starts, or why none.
    QCoro::Task<std::expected<QStringList, K8sActionError>> findShell(QString kubectl, K8sExecTarget target);
    QDateTime now() const;

    Environment m_environment;
    K8sOperations *m_ownOperations;
    QSet<QString> m_draining; // "cluster/node"
    K8sDrainStats m_lastDrain;
};

} // namespace obre
