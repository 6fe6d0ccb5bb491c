#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <expected>
#include <memory>

class QThread;

namespace obre {

class ProxyListener;
struct ProxyShared;

// How long a session may take at each stage and how many may be open at once.
struct ProxyLimits {
    int maxSessions = 256;
    int headTimeoutMs = 30'000;    // the first request head, from the connection's start
    int connectTimeoutMs = 30'000; // the upstream's TCP and TLS handshake
    int idleTimeoutMs = 300'000;   // no byte in either direction while relaying
};

// A loopback listener that carries plain HTTP from the web view to one HTTPS upstream. It
// listens on one loopback address of its own (so cookies of two upstreams never mix: browsers
// key cookies by host, not port) and serves only requests carrying its secret token in the
// X-OBRE-Proxy-Token header, so another local user cannot use it. The upstream's certificate
// passes ordinary verification or must be one the operator pinned for that host and port.
// Network work runs on a thread of its own; start, stop and the accessors: UI thread.
class OBRETLSProxy : public QObject {
    Q_OBJECT
public:
    OBRETLSProxy(const QString &upstreamHost, int upstreamPort, const QHostAddress &address, ProxyLimits limits = {},
                 QObject *parent = nullptr);
    ~OBRETLSProxy() override;

    const QString upstreamHost;
    const int upstreamPort;

    // Listens on the address at the port (the system picks one for 0); a second start changes
    // nothing.
    std::expected<void, QString> start(int port = 0);
    // Stops listening and drops every session; the thread ends.
    void stop();
    bool isRunning() const { return m_running; }

    QHostAddress address() const;
    int localPort() const { return m_localPort; }
    QByteArray token() const;
    // "http://<address>:<port>/<path>"; the whole text is the path.
    QUrl localURL(const QString &path) const;

    // The SHA-256 fingerprints (upper-case pairs) the operator trusted on the upstream; any thread.
    void setPinnedFingerprints(const QSet<QString> &fingerprints);
    // Extra CA certificates the upstream may chain to (tests' private CAs).
    void setExtraCaCertificates(const QList<QSslCertificate> &certificates);

    int activeSessions() const;

private:
    std::shared_ptr<ProxyShared> m_shared;
    QThread *m_thread = nullptr;
    ProxyListener *m_listener = nullptr;
    int m_localPort = 0;
    bool m_running = false;
};

} // namespace obre
