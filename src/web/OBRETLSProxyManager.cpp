#include "web/OBRETLSProxyManager.h"

#include "core/Diagnostics.h"
#include "web/TrustedCertificateStore.h"

namespace obre {

namespace {

constexpr quint32 loopbackBase = (127u << 24) | (77u << 16);
constexpr quint32 loopbackAddresses = 65534; // 127.77.0.1 … 127.77.255.254

} // namespace

QString OBRETLSProxyManager::Failure::description() const
{
    switch (error) {
    case ProxyError::listenerStartFailed: return QStringLiteral("Could not bind TLS proxy listener: ") + detail;
    case ProxyError::noLocalPort: return QStringLiteral("No free localhost port available for TLS proxy");
    }
    return {};
}

OBRETLSProxyManager &OBRETLSProxyManager::shared()
{
    static OBRETLSProxyManager manager(TrustedCertificateStore::shared());
    return manager;
}

OBRETLSProxyManager::OBRETLSProxyManager() = default;

OBRETLSProxyManager::OBRETLSProxyManager(TrustedCertificateStore &trust)
    : m_trust(&trust)
{
    QObject::connect(&trust, &TrustedCertificateStore::trustedKeysChanged, &trust, [this] { refreshPins(); });
}

OBRETLSProxyManager::~OBRETLSProxyManager()
{
    if (m_trust)
        QObject::disconnect(m_trust, &TrustedCertificateStore::trustedKeysChanged, m_trust, nullptr);
}

QString OBRETLSProxyManager::key(const QString &host, int port)
{
    return host.toLower() + QLatin1Char(':') + QString::number(port);
}

OBRETLSProxy *OBRETLSProxyManager::proxy(const QString &host, int port) const
{
    return m_proxies.value(key(host, port)).get();
}

std::optional<QHostAddress> OBRETLSProxyManager::freeAddress() const
{
    QSet<quint32> used;
    for (const auto &proxy : m_proxies)
        used.insert(proxy->address().toIPv4Address());
    for (quint32 step = 0; step < loopbackAddresses; ++step) {
        const quint32 candidate = loopbackBase + 1 + (m_nextAddress + step) % loopbackAddresses;
        if (!used.contains(candidate))
            return QHostAddress(candidate);
    }
    return std::nullopt;
}

std::expected<OBRETLSProxy *, OBRETLSProxyManager::Failure> OBRETLSProxyManager::acquire(const QString &host, int port)
{
    const QString k = key(host, port);
    const QString upstream = host + QLatin1Char(':') + QString::number(port);
    diagnostic(u"TLS-CRASH-DIAG-M01", QStringLiteral("mgr.acquire ENTRY host=") + upstream);
    if (const auto found = m_proxies.value(k); found && found->isRunning()) {
        const qint64 count = m_refcounts.value(k) + 1;
        m_refcounts.insert(k, count);
        const QString localPort = QString::number(found->localPort());
        diagnostic(u"TLS-CRASH-DIAG-M02",
                   QStringLiteral("reuse-path localPort=%1 refcount=%2").arg(localPort, QString::number(count)));
        diagnostic(u"proxy.mgr", QStringLiteral("reuse host=%1 localPort=%2 refcount=%3")
                                     .arg(upstream, localPort, QString::number(count)));
        return found.get();
    }
    // Each proxy takes a loopback address of its own besides its reserved port.
    diagnostic(u"TLS-CRASH-DIAG-M03", QStringLiteral("LocalPortAllocator.shared.reserve BEFORE"));
    const auto address = freeAddress();
    const std::optional<int> reserved = address ? ports.allocate() : std::nullopt;
    if (!reserved) {
        diagnostic(u"TLS-CRASH-DIAG-M04", QStringLiteral("no free local port — throwing"));
        return std::unexpected(Failure{ProxyError::noLocalPort, {}});
    }
    diagnostic(u"TLS-CRASH-DIAG-M05", QStringLiteral("reserved localPort=") + QString::number(*reserved));
    auto proxy = std::make_shared<OBRETLSProxy>(host, port, *address, limits);
    proxy->setExtraCaCertificates(extraCaCertificates);
    if (m_trust)
        proxy->setPinnedFingerprints(m_trust->fingerprints(host, port));
    diagnostic(u"TLS-CRASH-DIAG-M06", QStringLiteral("OBRETLSProxy init OK, calling start()"));
    if (const auto started = proxy->start(*reserved); !started) {
        diagnostic(u"TLS-CRASH-DIAG-M08", QStringLiteral("proxy.start() THREW ") + started.error());
        ports.release(*reserved);
        return std::unexpected(Failure{ProxyError::listenerStartFailed, started.error()});
    }
    diagnostic(u"TLS-CRASH-DIAG-M07", QStringLiteral("proxy.start() returned"));
    m_nextAddress = (address->toIPv4Address() - loopbackBase) % loopbackAddresses;
    m_proxies.insert(k, proxy);
    m_refcounts.insert(k, 1);
    const QString localPort = QString::number(proxy->localPort());
    diagnostic(u"TLS-CRASH-DIAG-M09", QStringLiteral("dict updated, returning proxy localPort=") + localPort);
    diagnostic(u"proxy.mgr", QStringLiteral("acquired host=%1 localPort=%2").arg(upstream, localPort));
    return proxy.get();
}

void OBRETLSProxyManager::release(const QString &host, int port)
{
    const QString k = key(host, port);
    if (!m_proxies.contains(k) || !m_refcounts.contains(k))
        return;
    const qint64 count = m_refcounts.value(k) - 1;
    const QString upstream = host + QLatin1Char(':') + QString::number(port);
    if (count > 0) {
        m_refcounts.insert(k, count);
        diagnostic(u"proxy.mgr", QStringLiteral("released host=%1 refcount=%2").arg(upstream, QString::number(count)));
        return;
    }
    const auto proxy = m_proxies.take(k);
    m_refcounts.remove(k);
    proxy->stop();
    ports.release(proxy->localPort());
    diagnostic(u"proxy.mgr",
               QStringLiteral("shut down host=%1 localPort=%2").arg(upstream, QString::number(proxy->localPort())));
}

std::optional<QByteArray> OBRETLSProxyManager::tokenFor(const QString &host, int port) const
{
    const QHostAddress address(host);
    for (const auto &proxy : m_proxies)
        if (proxy->isRunning() && proxy->localPort() == port && proxy->address() == address)
            return proxy->token();
    return std::nullopt;
}

void OBRETLSProxyManager::refreshPins()
{
    if (!m_trust)
        return;
    for (const auto &proxy : m_proxies)
        proxy->setPinnedFingerprints(m_trust->fingerprints(proxy->upstreamHost, proxy->upstreamPort));
}

} // namespace obre
