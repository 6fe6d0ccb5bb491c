#pragma once

#include "security/ArgumentValidator.h"

#include <QStringList>

#include <expected>

namespace obre {

// A shell in one container of a pod, as `kubectl exec -it` runs it on a terminal tab.
struct K8sExecTarget {
    QString kubeconfigPath; // the cluster's snapshot
    QString context;
    QString namespaceName;
    QString pod;
    QString container;   // empty: the pod's default container
    QStringList command; // empty: "/bin/sh"
    bool interactive = true; // -it: a terminal and the standard input
};

// kubectl's arguments, one element each (never a shell line). The namespace, pod and container
// are checked first so that none can pass for an option or split into two arguments; the
// command follows "--" and reaches the container as it is.
std::expected<QStringList, ArgumentProblem> kubectlExecArguments(const K8sExecTarget &target);

// `kubectl debug -it` with the busybox image: for a pod (`target.pod`) an ephemeral container
// added to it, for a node (`node`, the pod left empty) a debug pod on that node. Names are
// checked as for exec.
std::expected<QStringList, ArgumentProblem> kubectlDebugArguments(const K8sExecTarget &target,
                                                                  const QString &node = {});

// The shells tried, in order, when the user leaves the command empty.
QList<QStringList> k8sFallbackShells();

// The command typed in the Exec tab as arguments: split at each space, empty pieces dropped.
// There is no quoting.
QStringList execCommandArguments(const QString &line);

// Whether kubectl's error text says that the program to run is not in the container (the
// container runtime's "no such file or directory" or "executable file not found"). Other
// failures (no such pod, refused, unreachable) are not a missing shell.
bool looksLikeMissingShell(const QString &kubectlError);

// Whether the error that kept a shell of the Exec tab's automatic choice from starting sends
// it on to the next shell: a missing program, or any refusal of the container runtime to
// exec it ("exec: \"/bin/bash\": permission denied").
bool execStartNeedsAnotherShell(const QString &startError);

} // namespace obre
