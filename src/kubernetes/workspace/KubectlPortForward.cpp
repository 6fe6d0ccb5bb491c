/*
 * Checks a saved port forward and turns it into kubectl's arguments. The factory returns the
 * problem of the first value that fails, and fills the struct when every check has passed, so
 * building the arguments repeats none of them.
 */
#include "kubernetes/workspace/KubectlPortForward.h"

#include "kubernetes/connection/KubectlPortForwardArguments.h"

namespace obre {

std::expected<KubectlPortForward, ArgumentProblem> KubectlPortForward::of(const kube::KubernetesPortForward &forward,
                                                                          const QString &contextName)
{
    // Kind "Service" and name "web" give "service/web". Joining them before the check means the
    // check covers the very text that kubectl receives.
    const QString target = forward.targetKind.toLower() + QLatin1Char('/') + forward.targetName;
    if (const auto checked = ArgumentValidator::value(target, QStringLiteral("target")); !checked)
        return std::unexpected(checked.error());
    if (const auto checked = ArgumentValidator::value(forward.namespaceName, QStringLiteral("namespace")); !checked)
        return std::unexpected(checked.error());
    if (const auto checked = ArgumentValidator::optionValue(contextName, QStringLiteral("context")); !checked)
        return std::unexpected(checked.error());
    // The ports come after the names, so a forward with several bad values reports the name first.
    const auto local = PortNumber::of(forward.localPort, QStringLiteral("local port"));
    if (!local)
        return std::unexpected(local.error());
    const auto remote = PortNumber::of(forward.remotePort, QStringLiteral("remote port"));
    if (!remote)
        return std::unexpected(remote.error());
    return KubectlPortForward{contextName, forward.namespaceName, target, *local, *remote};
}

QStringList KubectlPortForward::arguments(const QString &kubeconfigPath) const
{
    return kubectlPortForwardArguments(kubeconfigPath, contextName, namespaceName, target, local.text(), remote);
}

} // namespace obre
