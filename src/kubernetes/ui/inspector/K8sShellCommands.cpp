#include "kubernetes/ui/inspector/K8sShellCommands.h"

#include "core/ShellQuoting.h"

namespace obre {

QString kubectlPrefix(const K8sKubectlTarget &target)
{
    QString line = QStringLiteral("kubectl");
    if (!target.kubeconfig.isEmpty())
        line += QStringLiteral(" --kubeconfig ") + shellQuoted(target.kubeconfig);
    if (!target.context.isEmpty())
        line += QStringLiteral(" --context ") + shellQuoted(target.context);
    return line;
}

namespace {

QStringList kubectlArguments(const K8sKubectlTarget &target)
{
    QStringList arguments{QStringLiteral("kubectl")};
    if (!target.kubeconfig.isEmpty())
        arguments << QStringLiteral("--kubeconfig") << target.kubeconfig;
    if (!target.context.isEmpty())
        arguments << QStringLiteral("--context") << target.context;
    return arguments;
}

} // namespace

QStringList podDebugArguments(const K8sKubectlTarget &target, const QString &pod, const QString &namespaceName)
{
    return kubectlArguments(target) << QStringLiteral("debug") << QStringLiteral("-it") << pod << QStringLiteral("-n")
                                    << namespaceName << QStringLiteral("--image=busybox");
}

QStringList containerShellArguments(const K8sKubectlTarget &target, const QString &pod, const QString &namespaceName,
                                    const QString &container)
{
    return kubectlArguments(target) << QStringLiteral("exec") << QStringLiteral("-it") << pod << QStringLiteral("-n")
                                    << namespaceName << QStringLiteral("-c") << container << QStringLiteral("--")
                                    << QStringLiteral("sh");
}

QStringList nodeDebugArguments(const K8sKubectlTarget &target, const QString &node)
{
    return kubectlArguments(target) << QStringLiteral("debug") << QStringLiteral("node/") + node
                                    << QStringLiteral("-it") << QStringLiteral("--image=busybox");
}

namespace {

// " <verb> … -n <namespace>" after the prefix.
QString podCommand(const K8sKubectlTarget &target, const QString &verb, const QString &pod,
                   const QString &namespaceName)
{
    return kubectlPrefix(target) + u' ' + verb + u' ' + shellQuoted(pod) + QStringLiteral(" -n ") +
           shellQuoted(namespaceName);
}

} // namespace

QString podDebugCommand(const K8sKubectlTarget &target, const QString &pod, const QString &namespaceName)
{
    return podCommand(target, QStringLiteral("debug -it"), pod, namespaceName) + QStringLiteral(" --image=busybox\n");
}

QString containerShellCommand(const K8sKubectlTarget &target, const QString &pod, const QString &namespaceName,
                              const QString &container)
{
    return podCommand(target, QStringLiteral("exec -it"), pod, namespaceName) + QStringLiteral(" -c ") +
           shellQuoted(container) + QStringLiteral(" -- sh\n");
}

QString podLogsCommand(const K8sKubectlTarget &target, const QString &pod, const QString &namespaceName)
{
    return podCommand(target, QStringLiteral("logs"), pod, namespaceName) + QStringLiteral(" -f");
}

QString podExecCommand(const K8sKubectlTarget &target, const QString &pod, const QString &namespaceName)
{
    return podCommand(target, QStringLiteral("exec -it"), pod, namespaceName) + QStringLiteral(" -- /bin/sh");
}

QString nodeDebugCommand(const K8sKubectlTarget &target, const QString &node)
{
    return kubectlPrefix(target) + QStringLiteral(" debug ") + shellQuoted(QStringLiteral("node/") + node) +
           QStringLiteral(" -it --image=busybox\n");
}

} // namespace obre
