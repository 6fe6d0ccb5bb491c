#include "kubernetes/webui/access/WebUIPortForward.h"

#include "kubernetes/connection/KubectlPortForwardArguments.h"

namespace obre {

QUrl localURL(WebUIScheme scheme, int port, const QString &path)
{
    QUrl url;
    url.setScheme(webUISchemes.toRaw(scheme));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port);
    url.setPath(path.startsWith(u'/') ? path : u'/' + path);
    if (url.isValid())
        return url;
    return QUrl(webUISchemes.toRaw(scheme) + QStringLiteral("://127.0.0.1:") + QString::number(port) + u'/');
}

std::optional<QString> classifyStderr(const QString &text)
{
    const QString lower = text.toLower();
    if (lower.contains(u"unable to forward"))
        return QStringLiteral("kubectl: unable to forward \u2014 ") + text;
    if (lower.contains(u"connection refused"))
        return QStringLiteral("Target service refused connection");
    if (lower.contains(u"error from server"))
        return text;
    if (lower.contains(u"forbidden"))
        return QStringLiteral("Forbidden: ") + text;
    if (lower.contains(u"unauthorized"))
        return QStringLiteral("Unauthorized: ") + text;
    if (lower.contains(u"no such host"))
        return QStringLiteral("kubectl: ") + text;
    return std::nullopt;
}

QStringList webUIPortForwardArguments(const QString &kubeconfigPath, const QString &contextName,
                                      const QString &namespaceName, const QString &serviceName, int localPort,
                                      PortNumber servicePort)
{
    return kubectlPortForwardArguments(kubeconfigPath, contextName, namespaceName, QStringLiteral("svc/") + serviceName,
                                       QString::number(localPort), servicePort, QStringLiteral("127.0.0.1"));
}

} // namespace obre
