#include "web/OBRETLSProxyManager.h"

#include "logging/AppLogger.h"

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
        AppLogger::shared().info(
            QStringLiteral("[proxy.mgr] shut down host=%1 localPort=%2").arg(upstream, QString::number(localPort)),
            LogSource::system);
    } else {
        refcounts.insert(k, count - 1);
        AppLogger::shared().info(
            QStringLiteral("[proxy.mgr] released host=%1 refcount=%2").arg(upstream, QString::number(count - 1)),
            LogSource::system);
    }
}

} // namespace obre
