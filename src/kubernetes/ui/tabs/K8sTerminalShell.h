#pragma once

#include "kubernetes/workspace/KubernetesActionService.h"
#include "model/TerminalProgram.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace obre {

using K8sOpenTerminal = std::function<void(const QString &title, TerminalProgram program)>;

// Opens a pod's shell as `kubectl exec -it` on a terminal tab of its own, after the action
// service's checks; a reconnect of the tab passes them again, and the tab's end is audited.
// The error when the shell was refused or could not be prepared.
QCoro::Task<std::optional<K8sActionError>> openShellInTerminal(QPointer<KubernetesActionService> actions,
                                                               K8sOpenTerminal openTerminal, K8sExecRequest request);

// Opens `kubectl debug -it` with the busybox image on a pod or node (see
// KubernetesActionService::openDebugShell) on a terminal tab badged with the cluster's
// environment, after the action service's confirmation, gate and audit; a reconnect of the
// tab asks again. The error when it was refused or could not be prepared.
QCoro::Task<std::optional<K8sActionError>> openDebugShellInTerminal(QPointer<KubernetesActionService> actions,
                                                                    K8sOpenTerminal openTerminal, K8sActionTarget target);

} // namespace obre
