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
};

// kubectl's arguments, one element each (never a shell line). The namespace, pod and container
// are checked first so that none can pass for an option or split into two arguments; the
// command follows "--" and reaches the container as it is.
std::expected<QStringList, ArgumentProblem> kubectlExecArguments(const K8sExecTarget &target);

} // namespace obre
