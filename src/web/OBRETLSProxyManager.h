#pragma once

#include <QHash>
#include <QString>

namespace obre {

// The reference-counted loopback TLS proxies, keyed by lower-case host ":" port.
class OBRETLSProxyManager {
public:
    static OBRETLSProxyManager &shared();
    virtual ~OBRETLSProxyManager() = default;

    static QString key(const QString &host, int port);

    QHash<QString, int> proxies; // the local port of each running proxy
    QHash<QString, int> refcounts;

    // Drops one holder of the proxy; the last one shuts it down. Unknown keys do nothing.
    virtual void release(const QString &host, int port);
};

} // namespace obre
