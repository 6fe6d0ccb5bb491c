/*
 * Turns an approved kubectl launch from the action service into a terminal tab. Both entry points
 * follow one path: check that the service and the tab opener exist, await the service's answer,
 * hand back its error or fill a TerminalProgram from the launch, then open the tab. The program
 * carries callbacks that run long after the coroutine has ended, so they capture their data by
 * value and hold the service through a QPointer.
 */
#include "kubernetes/ui/tabs/K8sTerminalShell.h"

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// A reconnected exec tab runs kubectl again only after the same checks as the first time:
// the connection, the PROD gate and the audit.
QCoro::Task<bool> admitAgain(QPointer<KubernetesActionService> actions, K8sExecRequest request)
{
    if (!actions)
        co_return false;
    QCoro::Task<K8sExecResult> opening = actions->openExec(std::move(request));
    const K8sExecResult launch = co_await opening;
    // Only the verdict is used: the new launch's program and arguments are dropped, and the bool
    // is what the tab gets.
    co_return launch.has_value();
}

// Running `kubectl debug` again adds another container: a reconnect asks as the first run did.
QCoro::Task<bool> admitDebugAgain(QPointer<KubernetesActionService> actions, K8sActionTarget target)
{
    if (!actions)
        co_return false;
    QCoro::Task<K8sExecResult> opening = actions->openDebugShell(std::move(target));
    const K8sExecResult launch = co_await opening;
    co_return launch.has_value();
}

} // namespace

QCoro::Task<std::optional<K8sActionError>> openDebugShellInTerminal(QPointer<KubernetesActionService> actions,
                                                                    K8sOpenTerminal openTerminal, K8sActionTarget target)
{
    // An empty std::function would throw when called, so a missing opener is answered here, before
    // the service is asked for anything.
    if (!actions || !openTerminal)
        co_return std::optional<K8sActionError>(K8sActionError{K8sActionError::Kind::notConnected, {}});
    QCoro::Task<K8sExecResult> opening = actions->openDebugShell(target);
    const K8sExecResult launch = co_await opening;
    if (!launch)
        co_return std::optional<K8sActionError>(launch.error());
    TerminalProgram program;
    program.command = terminalProgramCommand(launch->program, launch->arguments);
    // The target is copied into the lambda and again into the coroutine's parameters, so a pending
    // rerun check does not depend on the lambda staying alive.
    program.admitRerun = [actions, target] { return admitDebugAgain(actions, target); };
    program.environmentLabel = displayName(launch->environment);
    program.kubernetesClusterId = target.clusterId;
    program.kubernetesClusterName = launch->clusterName;
    openTerminal(launch->title, std::move(program));
    co_return std::nullopt;
}

QCoro::Task<std::optional<K8sActionError>> openShellInTerminal(QPointer<KubernetesActionService> actions,
                                                               K8sOpenTerminal openTerminal, K8sExecRequest request)
{
    if (!actions || !openTerminal)
        co_return std::optional<K8sActionError>(K8sActionError{K8sActionError::Kind::notConnected, {}});
    QCoro::Task<K8sExecResult> opening = actions->openExec(request);
    const K8sExecResult launch = co_await opening;
    if (!launch)
        co_return std::optional<K8sActionError>(launch.error());
    TerminalProgram program;
    program.command = terminalProgramCommand(launch->program, launch->arguments);
    // Keeps the original request and a copy of the launch, since `launch` dies with this
    // coroutine. The tab may end after the service is gone, and then nothing is reported.
    program.onExit = [actions, request, started = *launch](std::optional<int> exitCode) {
        if (actions)
            actions->execEnded(request, started, exitCode);
    };
    K8sExecRequest again = request;
    again.command = launch->command; // the shell chosen, not a new choice
    program.admitRerun = [actions, again] { return admitAgain(actions, again); };
    program.environmentLabel = displayName(launch->environment);
    program.kubernetesClusterId = request.clusterId;
    program.kubernetesClusterName = launch->clusterName;
    openTerminal(u"exec: "_s + launch->title, std::move(program));
    co_return std::nullopt;
}

} // namespace obre
