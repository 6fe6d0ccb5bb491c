/*
 * Puts into words how a web UI is reached, with the ports and service name for a port forward.
 */
#include "kubernetes/webui/KubernetesWebUIContext.h"

namespace obre {

QString WebUIAccessStrategy::label() const
{
    if (kind == Kind::directURL)
        return QStringLiteral("via direct URL");
    // One arg() call fills all three places in a single pass, so a "%" in the service name isn't
    // expanded.
    return QStringLiteral("via kubectl port-forward (127.0.0.1:%1 \u2192 svc/%2:%3)")
        .arg(QString::number(localPort), serviceName, QString::number(servicePort));
}

} // namespace obre
