#include "web/OBRETLSProxy.h"

#include "core/Diagnostics.h"
#include "web/ProxySession.h"
#include "web/ProxyShared.h"

#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace obre {

// Accepts on the proxy's thread; over the session limit a connection gets a 503 and is closed.
class ProxyListener : public QTcpServer {
public:
    explicit ProxyListener(std::shared_ptr<ProxyShared> shared)
        : m_shared(std::move(shared))
    {
        // A failed accept leaves the listener as it is: there is no retry.
        connect(this, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
            tellState(QStringLiteral("failed(%1)").arg(errorString()));
        });
    }

    // The listener's state as the platform names it: "ready", "failed(<error>)", "cancelled".
    void tellState(const QString &state, int port = -1) const
    {
        diagnostic(u"proxy", QStringLiteral("listener state=%1 localPort=%2 upstream=%3:%4")
                                 .arg(state, QString::number(port < 0 ? serverPort() : port),
                                      m_shared->upstreamHost, QString::number(m_shared->upstreamPort)));
    }

    void dropSessions()
    {
        for (ProxySession *session : findChildren<ProxySession *>(Qt::FindDirectChildrenOnly))
            session->close();
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        if (m_shared->sessions.load() >= m_shared->limits.maxSessions) {
            diagnostic(u"proxy", QStringLiteral("session limit %1 reached — refusing a connection")
                                     .arg(m_shared->limits.maxSessions));
            auto *socket = new QTcpSocket(this);
            socket->setSocketDescriptor(descriptor);
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        new ProxySession(descriptor, m_shared, this);
    }

private:
    std::shared_ptr<ProxyShared> m_shared;
};

OBRETLSProxy::OBRETLSProxy(const QString &host, int port, const QHostAddress &address, ProxyLimits limits,
                           QObject *parent)
    : QObject(parent)
    , upstreamHost(host)
    , upstreamPort(port)
    , m_shared(std::make_shared<ProxyShared>())
{
    m_shared->upstreamHost = host;
    m_shared->upstreamPort = port;
    m_shared->address = address;
    m_shared->limits = limits;
    QByteArray secret(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(secret.data()),
                                         reinterpret_cast<quint32 *>(secret.data() + secret.size()));
    m_shared->token = secret.toHex();
}

OBRETLSProxy::~OBRETLSProxy()
{
    stop();
}

std::expected<void, QString> OBRETLSProxy::start(int requestedPort)
{
    if (m_running)
        return {};
    auto *thread = new QThread;
    thread->setObjectName(QStringLiteral("obre.tls.proxy"));
    auto *listener = new ProxyListener(m_shared);
    listener->moveToThread(thread);
    thread->start();
    QString error;
    int port = 0;
    QMetaObject::invokeMethod(
        listener,
        [&] {
            if (listener->listen(m_shared->address, quint16(requestedPort))) {
                port = listener->serverPort();
                listener->tellState(QStringLiteral("ready"));
            } else
                error = listener->errorString();
        },
        Qt::BlockingQueuedConnection);
    if (!error.isEmpty() || port == 0) {
        QMetaObject::invokeMethod(listener, [listener] { delete listener; }, Qt::BlockingQueuedConnection);
        thread->quit();
        thread->wait();
        delete thread;
        return std::unexpected(error);
    }
    m_thread = thread;
    m_listener = listener;
    m_localPort = port;
    m_running = true;
    diagnostic(u"proxy", QStringLiteral("started localPort=%1 upstream=%2:%3")
                             .arg(QString::number(port), upstreamHost, QString::number(upstreamPort)));
    return {};
}

void OBRETLSProxy::stop()
{
    if (!m_running)
        return;
    ProxyListener *listener = std::exchange(m_listener, nullptr);
    QMetaObject::invokeMethod(
        listener,
        [listener] {
            const int port = listener->serverPort();
            listener->close();
            listener->tellState(QStringLiteral("cancelled"), port);
            listener->dropSessions();
            delete listener;
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete std::exchange(m_thread, nullptr);
    m_running = false;
    diagnostic(u"proxy", QStringLiteral("stopped localPort=%1 upstream=%2:%3")
                             .arg(QString::number(m_localPort), upstreamHost, QString::number(upstreamPort)));
}

QHostAddress OBRETLSProxy::address() const
{
    return m_shared->address;
}

QByteArray OBRETLSProxy::token() const
{
    return m_shared->token;
}

QUrl OBRETLSProxy::localURL(const QString &path) const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(m_shared->address.toString());
    url.setPort(m_localPort);
    url.setPath(path.startsWith(u'/') ? path : u'/' + path, QUrl::DecodedMode);
    if (!url.isValid())
        return QUrl(QStringLiteral("http://%1:%2/").arg(m_shared->address.toString(), QString::number(m_localPort)));
    return url;
}

void OBRETLSProxy::setPinnedFingerprints(const QSet<QString> &fingerprints)
{
    const QMutexLocker lock(&m_shared->mutex);
    m_shared->pinned = fingerprints;
}

void OBRETLSProxy::setExtraCaCertificates(const QList<QSslCertificate> &certificates)
{
    const QMutexLocker lock(&m_shared->mutex);
    m_shared->extraCas = certificates;
}

int OBRETLSProxy::activeSessions() const
{
    return m_shared->sessions.load();
}

} // namespace obre
