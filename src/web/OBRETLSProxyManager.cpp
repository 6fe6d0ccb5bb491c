#include "web/OBRETLSProxyManager.h"

#include "core/Diagnostics.h"

namespace obre {

OBRETLSProxyManager &OBRETLSProxyManager::shared()
{
    static OBRETLSProxyManager manager;
    return manager;
}

QString OBRETLSProxyManager::key(const QString &host, int port)
{
    return host.toLower() + QLatin1Char(':') + QString::number(port);
}

void OBRETLSProxyManager::release(const QString &host, int port)
{
    const QString k = key(host, port);
    if (!proxies.contains(k) || !refcounts.contains(k))
        return;
    const int count = refcounts.value(k);
    const QString upstream = host + QLatin1Char(':') + QString::number(port);
    if (count <= 1) {
        const int localPort = proxies.take(k);
        refcounts.remove(k);
        diagnostic(u"proxy.mgr",
                   QStringLiteral("shut down host=%1 localPort=%2").arg(upstream, QString::number(localPort)));
    } else {
        refcounts.insert(k, count - 1);
        diagnostic(u"proxy.mgr",
                   QStringLiteral("released host=%1 refcount=%2").arg(upstream, QString::number(count - 1)));
    }
}

} // namespace obre
