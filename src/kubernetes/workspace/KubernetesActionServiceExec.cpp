/*
 * Prepares the kubectl command lines for pod shells and debug containers, and audits how they
 * start, fail and end. Both opening methods take the same path: admission first, then locating
 * kubectl and the cluster's kubeconfig, then building the arguments, and finally a launch
 * description for the terminal tab to run. The only processes run here are the short probes that
 * look for a usable shell. Admission reports its own refusals, so the local failure lambdas cover
 * just the steps after it, logging and auditing each error before returning it.
 */
#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/connection/KubeconfigSnapshot.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/KubernetesActionService.h"
#include "console/AppLogger.h"
#include "platform/ProcessRunner.h"

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// Bounds each probe on its own, not the whole search. The timeout message in findShell spells out
// the 30 seconds, so the two have to change together.
constexpr auto shellProbeTimeout = std::chrono::seconds(30);

// Prefers what kubectl wrote to stderr. When that is blank after trimming, the exit code stands
// in: a silent exit with 1 reads "kubectl exit 1".
QString kubectlError(const ProcessResult &process)
{
    const QString error = QString::fromUtf8(process.standardError).trimmed();
    return error.isEmpty() ? u"kubectl exit %1"_s.arg(process.exitCode) : error;
}

} // namespace

// The hooks in the environment take precedence over the PATH search and the snapshot path. Only
// the kubeconfig path and context are filled in; namespace, pod, container and command are left to
// the caller.
std::expected<std::pair<QString, K8sExecTarget>, QString>
KubernetesActionService::kubectlTarget(const QUuid &clusterId) const
{
    using Outcome = std::expected<std::pair<QString, K8sExecTarget>, QString>;
    const std::optional<QString> kubectl =
        m_environment.kubectlPath ? m_environment.kubectlPath() : K8sDebugLog::kubectlPath();
    if (!kubectl)
        return Outcome(std::unexpect, u"kubectl not found in PATH"_s);
    const std::optional<KubernetesClusterRecord> record = savedCluster(clusterId);
    if (!record)
        return Outcome(std::unexpect, u"kubeconfig missing for this cluster"_s);
    K8sExecTarget target;
    target.kubeconfigPath =
        m_environment.kubeconfigPath ? m_environment.kubeconfigPath(clusterId) : KubeconfigSnapshot::filePath(clusterId);
    target.context = record->contextName;
    return Outcome(std::pair{*kubectl, target});
}

// Probes the candidates one after another, in the order k8sFallbackShells() lists them, and
// returns the first that exits cleanly. Only a missing program leads to the next candidate; other
// failures end the search with their own error, so that a kubectl or cluster problem is not
// reported as a container without a shell.
QCoro::Task<std::expected<QStringList, K8sActionError>> KubernetesActionService::findShell(QString kubectl,
                                                                                         K8sExecTarget target)
{
    using Outcome = std::expected<QStringList, K8sActionError>;
    target.interactive = false;
    for (const QStringList &shell : k8sFallbackShells()) {
        // A candidate holding just "sh" is probed as sh -c "exit 0": the shell has to start, does
        // nothing and ends at once, so success shows that it exists in the container.
        target.command = shell + QStringList{u"-c"_s, u"exit 0"_s};
        const auto arguments = kubectlExecArguments(target);
        if (!arguments)
            co_return Outcome(std::unexpect, K8sActionError{K8sActionError::Kind::request, arguments.error().description()});
        ProcessSpec spec;
        spec.program = kubectl;
        spec.arguments = *arguments;
        spec.timeout = shellProbeTimeout;
        QCoro::Task<ProcessResult> running = ProcessRunner::run(std::move(spec));
        const ProcessResult process = co_await running;
        if (process.succeeded())
            co_return Outcome(shell);
        // When kubectl itself cannot be launched, trying another shell would not help.
        if (process.exit == ProcessExit::failedToStart)
            co_return Outcome(std::unexpect, K8sActionError{K8sActionError::Kind::request, process.errorText});
        if (process.exit == ProcessExit::timedOut)
            co_return Outcome(std::unexpect,
                              K8sActionError{K8sActionError::Kind::request, u"kubectl did not answer within 30 seconds"_s});
        // A shell that started and failed is still a shell; only a missing program moves on.
        if (!process.standardOutput.isEmpty() || !looksLikeMissingShell(QString::fromUtf8(process.standardError)))
            co_return Outcome(std::unexpect, K8sActionError{K8sActionError::Kind::request, kubectlError(process)});
    }
    // Reached when each candidate was reported as a missing program. The detail stays empty
    // because the kind alone tells openExec which audit message to write.
    co_return Outcome(std::unexpect, K8sActionError{K8sActionError::Kind::noShell, {}});
}

// Keeps the defaults destructive = false and needsClient = true: a shell needs a live connection
// but is not handled as a destructive action.
KubernetesActionService::Request KubernetesActionService::shellRequest(K8sActionTarget pod)
{
    KubernetesActionService::Request request;
    request.title = u"Exec into Pod %1"_s.arg(pod.name);
    // Moved only after the title has read the pod's name; the other way round, the title would be
    // built from a moved-from string.
    request.target = std::move(pod);
    request.verb = u"Open a shell in"_s;
    request.auditAction = u"kubectl_exec_started"_s;
    return request;
}

// Applies the same admission as openExec and stops there. kubectl is not looked up and no start is
// audited, which leaves that record to the caller, for example through auditExec.
QCoro::Task<std::optional<K8sActionError>> KubernetesActionService::admitShell(K8sActionTarget pod)
{
    QCoro::Task<std::optional<K8sActionError>> admitting = admit(shellRequest(std::move(pod)));
    const std::optional<K8sActionError> refused = co_await admitting;
    co_return refused;
}

// Wraps the pod in an otherwise bare request, so that these events pass through the same audit
// function as the service's other actions.
void KubernetesActionService::auditExec(const QString &action, const K8sActionTarget &pod, AuditResult result,
                                        const QString &message, const std::optional<QString> &error,
                                        QMap<QString, QString> details)
{
    Request request;
    request.target = pod;
    request.auditAction = action;
    audit(request, result, message, error, std::move(details));
}

QCoro::Task<K8sExecResult> KubernetesActionService::openExec(K8sExecRequest exec)
{
    Request request = shellRequest({exec.clusterId, u"Pod"_s, exec.namespaceName, exec.pod});
    QCoro::Task<std::optional<K8sActionError>> admitting = admit(request);
    if (const std::optional<K8sActionError> refused = co_await admitting)
        co_return K8sExecResult(std::unexpect, *refused);

    const QString where = exec.namespaceName + u'/' + exec.pod;
    QMap<QString, QString> details{{u"container"_s, exec.container}};
    AppLogger &logger = m_environment.logger ? *m_environment.logger : AppLogger::shared();
    const QString logLine = u"K8s Pod '%1' — %2"_s.arg(exec.pod, request.title);
    // Captures by reference, so each failure is audited with the details as they stand at that
    // moment. A missing shell gets its own message and no error text; the other kinds carry their
    // description.
    auto fail = [&](K8sActionError error) {
        logger.warning(logLine + u" failed: "_s + error.description(), LogSource::kubernetes);
        if (error.kind == K8sActionError::Kind::noShell) {
            request.auditAction = u"kubectl_exec_started"_s;
            audit(request, AuditResult::failure, u"Exec failed — no interactive shell found in "_s + where, std::nullopt,
                  details);
        } else {
            audit(request, AuditResult::failure, u"Exec failed in "_s + where, error.description(), details);
        }
        return K8sExecResult(std::unexpect, std::move(error));
    };

    const auto found = kubectlTarget(exec.clusterId);
    if (!found)
        co_return fail({K8sActionError::Kind::request, found.error()});
    auto [kubectl, target] = *found;
    target.namespaceName = exec.namespaceName;
    target.pod = exec.pod;
    target.container = exec.container;
    // May still be empty here; a shell found by probing replaces it further down.
    target.command = exec.command;
    // Names are checked before anything runs, also before the shells are tried.
    if (const auto checked = kubectlExecArguments(target); !checked)
        co_return fail({K8sActionError::Kind::request, checked.error().description()});
    if (target.command.isEmpty()) {
        // The target is passed by value, so the probe's non-interactive flag and its "exit 0"
        // command stay in the copy and do not leak into the launch arguments built below.
        QCoro::Task<std::expected<QStringList, K8sActionError>> finding = findShell(kubectl, target);
        const std::expected<QStringList, K8sActionError> shell = co_await finding;
        if (!shell)
            co_return fail(shell.error());
        target.command = *shell;
    }

    K8sExecLaunch launch;
    launch.program = kubectl;
    // This target has already passed the check above. Since then only the command can have
    // changed, to a shell whose probe arguments were accepted too.
    launch.arguments = *kubectlExecArguments(target);
    launch.command = target.command;
    // Pod "web-0" with container "app" gives "web-0/app"; without a container the title is just
    // "web-0".
    launch.title = exec.container.isEmpty() ? exec.pod : exec.pod + u'/' + exec.container;
    const Context cluster = context(exec.clusterId);
    launch.environment = cluster.environment;
    launch.clusterName = cluster.clusterName;
    // Added only after the last failure path, so failure records name the container but no
    // command.
    details.insert(u"command"_s, target.command.join(u' '));
    logger.activity(logLine, LogSource::kubernetes);
    audit(request, AuditResult::started,
          u"Exec shell started in %1 [%2]"_s.arg(where, exec.container.isEmpty() ? u"default"_s : exec.container),
          std::nullopt, details);
    co_return K8sExecResult(std::move(launch));
}

QCoro::Task<K8sExecResult> KubernetesActionService::openDebugShell(K8sActionTarget target)
{
    const bool node = target.kind == u"Node";
    // Read once before the confirmation, so the launch carries the same cluster name and
    // environment that the user was shown.
    const Context where = context(target.clusterId);
    Request request;
    request.title = u"Debug %1 %2"_s.arg(target.kind, target.name);
    request.verb = u"Debug"_s;
    request.buttonTitle = node ? u"Create Debug Pod"_s : u"Add Debug Container"_s;
    request.auditAction = u"kubectl_debug_started"_s;
    request.destructive = true; // it changes the cluster, and what it adds stays
    // Built before the target is moved into the request: "node-1" for a node, "default/web-0" for
    // a pod. Code after the move has to read request.target instead.
    const QString object = node ? target.name : target.namespaceName + u'/' + target.name;
    request.message = node
        ? u"A debug pod (image busybox) will be created on node \"%1\" of cluster \"%2\" (%3). It stays on the "
          u"node until it is deleted."_s.arg(object, where.clusterName, displayName(where.environment))
        : u"A debug container (image busybox) will be added to pod \"%1\" on cluster \"%2\" (%3). It stays in "
          u"the pod until the pod is deleted."_s.arg(object, where.clusterName, displayName(where.environment));
    request.target = std::move(target);
    QCoro::Task<std::optional<K8sActionError>> admitting = admit(request);
    if (const std::optional<K8sActionError> refused = co_await admitting)
        co_return K8sExecResult(std::unexpect, *refused);

    AppLogger &logger = m_environment.logger ? *m_environment.logger : AppLogger::shared();
    const QString logLine = u"K8s %1 '%2' — %3"_s.arg(request.target.kind, request.target.name, request.title);
    const QMap<QString, QString> details{{u"image"_s, u"busybox"_s}};
    const auto fail = [&](const QString &error) {
        logger.warning(logLine + u" failed: "_s + error, LogSource::kubernetes);
        audit(request, AuditResult::failure, u"Debug shell failed on "_s + object, error, details);
        return K8sExecResult(std::unexpect, K8sActionError{K8sActionError::Kind::request, error});
    };
    const auto found = kubectlTarget(request.target.clusterId);
    if (!found)
        co_return fail(found.error());
    auto [kubectl, exec] = *found;
    // A node target leaves pod and namespace unset and is passed by name as the second argument
    // below; for a pod that argument is empty.
    if (!node) {
        exec.namespaceName = request.target.namespaceName;
        exec.pod = request.target.name;
    }
    const auto arguments = kubectlDebugArguments(exec, node ? request.target.name : QString());
    if (!arguments)
        co_return fail(arguments.error().description());
    K8sExecLaunch launch;
    launch.program = kubectl;
    launch.arguments = *arguments;
    launch.title = (node ? u"node: "_s : u"exec: "_s) + request.target.name;
    launch.environment = where.environment;
    launch.clusterName = where.clusterName;
    logger.activity(logLine, LogSource::kubernetes);
    audit(request, AuditResult::started,
          node ? u"Debug pod (busybox) created on node "_s + object : u"Debug container (busybox) added to "_s + object,
          std::nullopt, details);
    co_return K8sExecResult(std::move(launch));
}

void KubernetesActionService::execEnded(const K8sExecRequest &exec, const K8sExecLaunch &launch,
                                        std::optional<int> exitCode)
{
    Request request;
    request.target = {exec.clusterId, u"Pod"_s, exec.namespaceName, exec.pod};
    request.auditAction = u"kubectl_exec_closed"_s;
    // A missing exit code never equals 0, so an end by signal counts as a failure. 0 gives
    // success, 130 gives "kubectl exit 130", and no value gives the signal text.
    const bool clean = exitCode == 0;
    std::optional<QString> error;
    if (!clean)
        error = exitCode ? u"kubectl exit %1"_s.arg(*exitCode) : u"kubectl was ended by a signal"_s;
    // The command comes from the launch, not the request, because the request's command is empty
    // when the shell was found by probing.
    audit(request, clean ? AuditResult::success : AuditResult::failure,
          u"Closed exec shell in "_s + exec.namespaceName + u'/' + exec.pod, error,
          {{u"container"_s, exec.container}, {u"command"_s, launch.command.join(u' ')}});
}

} // namespace obre
