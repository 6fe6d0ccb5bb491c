/*
 * Builds the argument lists for kubectl's exec and debug commands and decides from an error text
 * whether another shell is worth a try. Both builders refuse an empty kubeconfig path or context,
 * pass names through the validator and return the first problem they meet instead of a partial
 * list. The typed command line is split apart here too, and the fallback shells have the same form
 * as a target's command.
 */
#include "kubernetes/workspace/K8sExecCommand.h"

namespace obre {

std::expected<QStringList, ArgumentProblem> kubectlExecArguments(const K8sExecTarget &target)
{
    // Both travel joined to their option, so a leading dash or a space cannot escape it;
    // a context name may hold spaces.
    if (target.kubeconfigPath.isEmpty())
        return std::unexpected(ArgumentProblem{ArgumentError::Empty, QStringLiteral("kubeconfig")});
    if (target.context.isEmpty())
        return std::unexpected(ArgumentProblem{ArgumentError::Empty, QStringLiteral("context")});
    const auto namespaceName = ArgumentValidator::value(target.namespaceName, QStringLiteral("namespace"));
    if (!namespaceName)
        return std::unexpected(namespaceName.error());
    const auto pod = ArgumentValidator::value(target.pod, QStringLiteral("pod"));
    if (!pod)
        return std::unexpected(pod.error());
    QStringList arguments{QStringLiteral("exec")};
    if (target.interactive)
        arguments << QStringLiteral("-it");
    arguments << QStringLiteral("--kubeconfig=") + target.kubeconfigPath << QStringLiteral("--context=") + target.context
              << QStringLiteral("--namespace=") + *namespaceName;
    if (!target.container.isEmpty()) {
        const auto container = ArgumentValidator::value(target.container, QStringLiteral("container"));
        if (!container)
            return std::unexpected(container.error());
        arguments << QStringLiteral("--container=") + *container;
    }
    // The pod is a bare argument, with no option name in front of it, so it depends on the check
    // above. After "--" kubectl reads no more options: a "-c" in the command goes to the shell.
    arguments << *pod << QStringLiteral("--");
    if (target.command.isEmpty())
        arguments << QStringLiteral("/bin/sh");
    else
        arguments << target.command;
    return arguments;
}

// The target's container, command and interactive flag are not read here: a debug session has
// "-it" in every case.
std::expected<QStringList, ArgumentProblem> kubectlDebugArguments(const K8sExecTarget &target, const QString &node)
{
    if (target.kubeconfigPath.isEmpty())
        return std::unexpected(ArgumentProblem{ArgumentError::Empty, QStringLiteral("kubeconfig")});
    if (target.context.isEmpty())
        return std::unexpected(ArgumentProblem{ArgumentError::Empty, QStringLiteral("context")});
    QStringList arguments{QStringLiteral("debug"), QStringLiteral("-it"),
                          QStringLiteral("--kubeconfig=") + target.kubeconfigPath,
                          QStringLiteral("--context=") + target.context};
    // An empty pod selects the node form, which leaves the target's namespace out. With both names
    // empty, the node check decides.
    if (target.pod.isEmpty()) {
        const auto checked = ArgumentValidator::value(node, QStringLiteral("node"));
        if (!checked)
            return std::unexpected(checked.error());
        arguments << QStringLiteral("node/") + *checked;
    } else {
        const auto namespaceName = ArgumentValidator::value(target.namespaceName, QStringLiteral("namespace"));
        if (!namespaceName)
            return std::unexpected(namespaceName.error());
        const auto pod = ArgumentValidator::value(target.pod, QStringLiteral("pod"));
        if (!pod)
            return std::unexpected(pod.error());
        arguments << QStringLiteral("--namespace=") + *namespaceName << *pod;
    }
    arguments << QStringLiteral("--image=busybox");
    return arguments;
}

// Each entry is a whole command, not just a program: the last one runs busybox with "sh" as its
// argument.
QList<QStringList> k8sFallbackShells()
{
    return {{QStringLiteral("/bin/bash")},
            {QStringLiteral("/bin/sh")},
            {QStringLiteral("/bin/ash")},
            {QStringLiteral("busybox"), QStringLiteral("sh")}};
}

// Quotes stay in the pieces: sh -c "echo hi" gives four, the last two being "echo and hi". A line
// of spaces gives an empty list, which kubectlExecArguments turns into /bin/sh.
QStringList execCommandArguments(const QString &line)
{
    return line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool looksLikeMissingShell(const QString &kubectlError)
{
    return kubectlError.contains(QLatin1String("no such file or directory"), Qt::CaseInsensitive)
        || kubectlError.contains(QLatin1String("executable file not found"), Qt::CaseInsensitive);
}

// Wider than looksLikeMissingShell, and its extra "exec:" is matched with case. An error with none
// of these texts ends the search for a shell.
bool execStartNeedsAnotherShell(const QString &startError)
{
    return looksLikeMissingShell(startError) || startError.contains(QLatin1String("exec:"));
}

} // namespace obre
