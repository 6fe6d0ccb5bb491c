#pragma once

#include <QString>
#include <QStringList>

// The kubectl command lines the pod and node inspectors type into a terminal or copy. Each
// names the cluster's kubeconfig snapshot and context, so it reaches the inspected cluster
// whatever the user's current context is, and every name from the cluster is shell-quoted.
namespace obre {

struct K8sKubectlTarget {
    QString kubeconfig; // the cluster's snapshot file
    QString context;
};

// The program and arguments of the shells the inspectors open in a terminal tab of their own:
// "kubectl", "--kubeconfig", the snapshot, "--context", the context (a part left empty is left
// out), then the verb's arguments. Each name is one argument, so nothing of it reaches a shell.
QStringList podDebugArguments(const K8sKubectlTarget &target, const QString &pod, const QString &namespaceName);
QStringList containerShellArguments(const K8sKubectlTarget &target, const QString &pod, const QString &namespaceName,
                                    const QString &container);
QStringList nodeDebugArguments(const K8sKubectlTarget &target, const QString &node);

// "kubectl --kubeconfig '…' --context '…'"; a part left empty is left out.
QString kubectlPrefix(const K8sKubectlTarget &target);

// A busybox debug container in the pod; ends with a line feed.
QString podDebugCommand(const K8sKubectlTarget &target, const QString &pod, const QString &namespaceName);
// A shell (sh) in one container of the pod; ends with a line feed.
QString containerShellCommand(const K8sKubectlTarget &target, const QString &pod, const QString &namespaceName,
                              const QString &container);
// The texts "Copy kubectl logs" and "Copy kubectl exec" put on the clipboard (no line feed).
QString podLogsCommand(const K8sKubectlTarget &target, const QString &pod, const QString &namespaceName);
QString podExecCommand(const K8sKubectlTarget &target, const QString &pod, const QString &namespaceName);
// A busybox debug pod on the node; ends with a line feed.
QString nodeDebugCommand(const K8sKubectlTarget &target, const QString &node);

} // namespace obre
