#pragma once

#include "platform/LocalPortAllocator.h"
#include "web/OBRETLSProxy.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <expected>
#include <memory>
#include <optional>

namespace obre {

class TrustedCertificateStore;

// The reference-counted loopback TLS proxies, one per upstream (keyed by lower-case host ":"
// port), shared by the web tabs that point at it. Each proxy gets a loopback address of its own
// (127.77.x.y), so the cookies of two upstreams never meet in the browser. UI thread only.
class OBRETLSProxyManager {
public:
    enum class ProxyError { listenerStartFailed, noLocalPort };
    struct Failure {
        ProxyError error;
        QString detail;
        // "Could not bind TLS proxy listener: …" / "No free localhost port available for TLS proxy"
        QString description() const;
    };

    static OBRETLSProxyManager &shared();
    OBRETLSProxyManager();
    explicit OBRETLSProxyManager(TrustedCertificateStore &trust);
    virtual ~OBRETLSProxyManager();

    static QString key(const QString &host, int port);

    // The running proxy for the upstream, with the caller counted as one more holder. Each
    // success is matched by exactly one release with the same host (any case) and port.
    std::expected<OBRETLSProxy *, Failure> acquire(const QString &host, int port);
    // Drops one holder of the proxy; the last one shuts it down. Unknown keys do nothing.
    virtual void release(const QString &host, int port);

    // The secret of the running proxy listening at that loopback address and port: the web view
    // sends it with every request to the proxy.
    std::optional<QByteArray> tokenFor(const QString &host, int port) const;

    qint64 refcount(const QString &host, int port) const { return m_refcounts.value(key(host, port)); }
    OBRETLSProxy *proxy(const QString &host, int port) const;
    int proxyCount() const { return int(m_proxies.size()); }

    // Time-outs and the session limit of the proxies made from now on.
    ProxyLimits limits;
    // CA certificates the upstreams may chain to besides the system's (tests' private CAs).
    QList<QSslCertificate> extraCaCertificates;
    // The local ports the proxies listen on; the program hands its other listeners ports from
    // this same range (`ProgramServices::localPorts`), so no two of them get one. A port goes
    // back when its proxy shuts down or fails to start.
    LocalPortAllocator ports;

private:
    void refreshPins();
    std::optional<QHostAddress> freeAddress() const;

    TrustedCertificateStore *m_trust = nullptr;
    QHash<QString, std::shared_ptr<OBRETLSProxy>> m_proxies;
    QHash<QString, qint64> m_refcounts;
    quint32 m_nextAddress = 0;
};

} // namespace obre
