#include "SyslogTransport.h"

#include "SIEMKeychain.h"
#include "SIEMSettings.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <cerrno>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace obre {

QString SyslogTransportError::description() const
{
    switch (kind) {
    case Kind::connectionFailed:
        return QStringLiteral("Connection to SIEM failed: ") + detail;
    case Kind::tlsFailed:
        return QStringLiteral("TLS handshake with SIEM failed: ") + detail;
    case Kind::sendFailed:
        return QStringLiteral("Send to SIEM failed: ") + detail;
    case Kind::invalidEndpoint:
        return QStringLiteral("Invalid SIEM host/port.");
    case Kind::connectTimeout:
        return QStringLiteral("Connection to SIEM timed out.");
    case Kind::notConnected:
        return QStringLiteral("SIEM transport not connected.");
    case Kind::cancelled:
        return QStringLiteral("SIEM transport cancelled.");
    }
    return {};
}

namespace {
SyslogTransportError transportError(SyslogTransportError::Kind kind, const QString &detail = {})
{
    return SyslogTransportError{kind, detail};
}
} // namespace

// Resumes one waiting call exactly once, whichever outcome (socket signal, deadline,
// close) comes first; later outcomes are ignored.
class SyslogWaiter : public QObject {
    Q_OBJECT
public:
    bool isFinished() const { return m_finished; }
    SyslogResult result() const { return m_result; }
    void finish(SyslogResult result)
    {
        if (m_finished)
            return;
        m_finished = true;
        m_result = std::move(result);
        emit done();
    }

signals:
    void done();

private:
    bool m_finished = false;
    SyslogResult m_result;
};

// One TCP or TLS connection to the collector, with a connect deadline. It lives in the
// thread that calls it (the exporter's worker, or a test).
class SyslogChannel {
public:
    SyslogChannel(const QString &host, const QString &peerName, quint16 port, std::optional<QSslConfiguration> tls,
                  int timeoutMs)
        : m_host(host)
        , m_peerName(peerName)
        , m_port(port)
        , m_tls(std::move(tls))
        , m_timeoutMs(timeoutMs)
    {
    }

    ~SyslogChannel() { close(); }

    static std::unique_ptr<SyslogChannel> make(const QString &host, qint64 port, std::optional<QSslConfiguration> tls,
                                               double timeoutSeconds)
    {
        const QString trimmed = host.trimmed();
        if (trimmed.isEmpty() || port < 1 || port > 65535)
            return nullptr;
        // The address is looked up by the trimmed name; TLS names and checks the host as given.
        return std::make_unique<SyslogChannel>(trimmed, host, quint16(port), std::move(tls),
                                               int(qBound(0.0, timeoutSeconds, 86400.0) * 1000));
    }

    QCoro::Task<SyslogResult> connect()
    {
        if (m_socket && m_ready && isLive() && !peerHasLeft())
            co_return std::nullopt;

        dropSocket();
        QPointer<QTcpSocket> socket = m_tls ? new QSslSocket : new QTcpSocket;
        m_socket = socket;
        m_ready = false;
        ++m_serial;

        SyslogWaiter waiter;
        m_pending = &waiter;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &waiter,
                         [&] { waiter.finish(transportError(SyslogTransportError::Kind::connectTimeout)); });

        bool tcpUp = false;
        QString tlsProblems;
        QObject::connect(socket, &QAbstractSocket::connected, &waiter, [&] {
            tcpUp = true;
            if (!m_tls)
                waiter.finish(std::nullopt);
        });
        QObject::connect(socket, &QAbstractSocket::errorOccurred, &waiter, [&](QAbstractSocket::SocketError error) {
            const bool tlsError = error == QAbstractSocket::SslHandshakeFailedError
                || error == QAbstractSocket::SslInternalError || error == QAbstractSocket::SslInvalidUserDataError;
            const QString text = !tlsProblems.isEmpty() ? tlsProblems : socket->errorString();
            waiter.finish(transportError(m_tls && (tlsError || tcpUp) ? SyslogTransportError::Kind::tlsFailed
                                                                      : SyslogTransportError::Kind::connectionFailed,
                                         text));
        });

        QTimer settle;
        if (auto *ssl = qobject_cast<QSslSocket *>(socket.data())) {
            ssl->setSslConfiguration(*m_tls);
            QObject::connect(ssl, &QSslSocket::sslErrors, &waiter, [&](const QList<QSslError> &errors) {
                QStringList texts;
                for (const QSslError &e : errors)
                    texts << e.errorString();
                tlsProblems = texts.join(QStringLiteral("; "));
            });
            // Under TLS 1.3 the server checks our certificate only after our side thinks the
            // handshake is done; it either sends session tickets or an alert. Wait briefly for
            // one of them so a refused client certificate is a failed connect, not lost events.
            settle.setSingleShot(true);
            QObject::connect(&settle, &QTimer::timeout, &waiter, [&] { waiter.finish(std::nullopt); });
            QObject::connect(ssl, &QSslSocket::newSessionTicketReceived, &waiter, [&, ssl] {
                if (ssl->isEncrypted())
                    waiter.finish(std::nullopt);
            });
            QObject::connect(ssl, &QSslSocket::encrypted, &waiter, [&, ssl] {
                if (ssl->sessionProtocol() == QSsl::TlsV1_3)
                    settle.start(qMin(1000, qMax(1, deadline.remainingTime())));
                else
                    waiter.finish(std::nullopt);
            });
            QObject::connect(ssl, &QAbstractSocket::disconnected, &waiter, [&] {
                waiter.finish(transportError(SyslogTransportError::Kind::tlsFailed,
                                             tlsProblems.isEmpty() ? QStringLiteral("the server closed the connection")
                                                                   : tlsProblems));
            });
            deadline.start(m_timeoutMs);
            ssl->connectToHostEncrypted(m_host, m_port, m_peerName);
        } else {
            deadline.start(m_timeoutMs);
            socket->connectToHost(m_host, m_port);
        }

        if (!waiter.isFinished())
            co_await qCoro(&waiter, &SyslogWaiter::done);

        if (m_pending == &waiter)
            m_pending = nullptr;
        const SyslogResult result = waiter.result();
        if (socket && m_socket == socket) {
            if (result)
                socket->abort();
            else
                m_ready = true;
        }
        co_return result;
    }

    QCoro::Task<SyslogResult> send(QByteArray bytes)
    {
        QPointer<QTcpSocket> socket = m_socket;
        if (!socket || !m_ready)
            co_return transportError(SyslogTransportError::Kind::notConnected);
        // A connection that was up and has ended since is a failed send, not a missing connection.
        if (!isLive())
            co_return transportError(SyslogTransportError::Kind::sendFailed,
                                     socket->error() == QAbstractSocket::UnknownSocketError
                                         ? QStringLiteral("the collector closed the connection")
                                         : socket->errorString());

        auto *ssl = qobject_cast<QSslSocket *>(socket.data());
        auto pending = [socket, ssl] {
            return socket ? socket->bytesToWrite() + (ssl ? ssl->encryptedBytesToWrite() : 0) : 0;
        };

        SyslogWaiter waiter;
        m_pending = &waiter;
        // The kernel takes nothing more while the collector acknowledges nothing: gone after ten
        // times the connect time (see the exporter's check of its window for why not sooner).
        const int deadlineMs = qMax(m_timeoutMs, 1000);
        QElapsedTimer sinceProgress;
        sinceProgress.start();
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &waiter, [&] {
            const qint64 waited = sinceProgress.elapsed();
            // The kernel's own next try counts in too (see SyslogWireProgress::retryWaitMs).
            const auto progress = wireProgress();
            const qint64 allowed = 10 * qint64(deadlineMs) + (progress ? progress->retryWaitMs : 0);
            if (waited < allowed) {
                deadline.start(int(std::min<qint64>(deadlineMs, allowed - waited)));
                return;
            }
            waiter.finish(transportError(SyslogTransportError::Kind::sendFailed,
                                         QStringLiteral("the collector did not accept the data in time")));
        });
        auto check = [&] {
            if (pending() == 0) {
                waiter.finish(std::nullopt);
                return;
            }
            // It took some: the wait starts again.
            sinceProgress.restart();
            if (deadline.isActive())
                deadline.start(deadlineMs);
        };
        QObject::connect(socket, &QAbstractSocket::bytesWritten, &waiter, check);
        if (ssl)
            QObject::connect(ssl, &QSslSocket::encryptedBytesWritten, &waiter, check);
        QObject::connect(socket, &QAbstractSocket::errorOccurred, &waiter, [&] {
            waiter.finish(transportError(SyslogTransportError::Kind::sendFailed, socket->errorString()));
        });
        QObject::connect(socket, &QAbstractSocket::disconnected, &waiter, [&] {
            waiter.finish(transportError(SyslogTransportError::Kind::sendFailed,
                                         QStringLiteral("the collector closed the connection")));
        });

        if (socket->write(bytes) != bytes.size())
            waiter.finish(transportError(SyslogTransportError::Kind::sendFailed, socket->errorString()));
        deadline.start(deadlineMs);
        if (!waiter.isFinished())
            co_await qCoro(&waiter, &SyslogWaiter::done);
        if (m_pending == &waiter)
            m_pending = nullptr;
        co_return waiter.result();
    }

    void close()
    {
        if (m_pending)
            m_pending->finish(transportError(SyslogTransportError::Kind::cancelled));
        m_pending = nullptr;
        dropSocket();
    }

    quint64 serial() const { return m_serial; }

    // The collector's acknowledgements: bytes it acknowledged (TCP_INFO) plus those still in the
    // send queue (SIOCOUTQ) are all the bytes handed to the kernel (counted from the same start,
    // so that differences are exact). Bytes Qt still buffers count as not yet written.
    std::optional<SyslogWireProgress> wireProgress() const
    {
        if (!m_socket || !m_ready || m_socket->state() != QAbstractSocket::ConnectedState)
            return std::nullopt;
        const int fd = int(m_socket->socketDescriptor());
        tcp_info info{};
        socklen_t length = sizeof info;
        if (fd < 0 || ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0
            || length < offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked)
            return std::nullopt;
        int queued = 0;
        if (::ioctl(fd, SIOCOUTQ, &queued) != 0 || queued < 0)
            return std::nullopt;
        SyslogWireProgress progress{quint64(info.tcpi_bytes_acked) + quint64(queued), quint64(info.tcpi_bytes_acked),
                                    std::nullopt};
        if (length >= offsetof(tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd)
            progress.peerWindow = info.tcpi_snd_wnd;
        if (info.tcpi_backoff > 0 || info.tcpi_retransmits > 0)
            progress.retryWaitMs = qint64(info.tcpi_rto / 1000);
        return progress;
    }
    // The socket's own word (it reads the collector's records, a close_notify among them), or
    // the kernel's when the socket has not looked yet.
    bool ended() const { return m_socket && m_ready && (!isLive() || peerHasLeft()); }

private:
    // Asks the kernel, without waiting for the event loop, whether the collector closed or reset
    // the connection: bytes written after that would be lost without an error. Bytes waiting to
    // be read (under TLS: session tickets, or a close_notify ahead of the end of stream) are left
    // to the socket; a close behind them is seen on a later look.
    bool peerHasLeft() const
    {
        const qintptr fd = m_socket->socketDescriptor();
        if (fd < 0)
            return true;
        char byte;
        const ssize_t n = ::recv(int(fd), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n == 0)
            return true; // end of stream
        return n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
    }

    bool isLive() const
    {
        if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
            return false;
        const auto *ssl = qobject_cast<const QSslSocket *>(m_socket.data());
        return !ssl || ssl->isEncrypted();
    }

    void dropSocket()
    {
        const bool healthy = m_ready && isLive();
        m_ready = false;
        if (m_socket) {
            // Bytes the collector sent that were never read (TLS session tickets, most often)
            // make the kernel answer the close with a reset, and a reset discards whatever the
            // collector has not read yet: read them away first.
            if (const qintptr fd = m_socket->socketDescriptor(); fd >= 0) {
                char unread[4096];
                // Bounded: a collector that keeps sending must not hold the close.
                for (int i = 0; i < 64 && ::recv(int(fd), unread, sizeof unread, MSG_DONTWAIT) > 0; ++i) { }
            }
            // A clean close (TLS close_notify, then FIN) lets the collector read what we sent
            // last; an abort could reset the connection before it did. Flushing a few bytes
            // to the kernel is immediate, the wait only bounds a stuck socket.
            if (healthy) {
                m_socket->disconnectFromHost();
                if (m_socket->state() != QAbstractSocket::UnconnectedState)
                    m_socket->waitForDisconnected(1000);
            }
            m_socket->abort();
            m_socket->deleteLater();
        }
        m_socket = nullptr;
    }

    QString m_host;
    QString m_peerName;
    quint16 m_port;
    std::optional<QSslConfiguration> m_tls;
    int m_timeoutMs;
    QPointer<QTcpSocket> m_socket;
    bool m_ready = false;
    QPointer<SyslogWaiter> m_pending;
    quint64 m_serial = 0;
};

TCPTransport::TCPTransport(const QString &host, qint64 port, double timeoutSeconds)
    : m_channel(SyslogChannel::make(host, port, std::nullopt, timeoutSeconds))
{
}

TCPTransport::~TCPTransport() = default;

QCoro::Task<SyslogResult> TCPTransport::connect()
{
    if (!m_channel)
        co_return transportError(SyslogTransportError::Kind::invalidEndpoint);
    auto awaited = co_await m_channel->connect();
    co_return awaited;
}

QCoro::Task<SyslogResult> TCPTransport::send(QByteArray bytes)
{
    if (!m_channel)
        co_return transportError(SyslogTransportError::Kind::invalidEndpoint);
    auto awaited = co_await m_channel->send(std::move(bytes));
    co_return awaited;
}

void TCPTransport::close()
{
    if (m_channel)
        m_channel->close();
}

quint64 TCPTransport::connectionSerial() const
{
    return m_channel ? m_channel->serial() : 0;
}

std::optional<SyslogWireProgress> TCPTransport::wireProgress() const
{
    return m_channel ? m_channel->wireProgress() : std::nullopt;
}

bool TCPTransport::connectionEnded() const
{
    return m_channel && m_channel->ended();
}

TLSTransport::TLSTransport(const QString &host, qint64 port, bool verify, double timeoutSeconds,
                           const QList<QByteArray> &caCertificates, const std::optional<SIEMClientIdentity> &identity)
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setProtocol(QSsl::TlsV1_2OrLater);
    // Lets the socket report TLS 1.3 session tickets (see the settle wait in connect).
    conf.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    if (verify) {
        conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
        QList<QSslCertificate> anchors;
        for (const QByteArray &der : caCertificates) {
            QSslCertificate certificate(der, QSsl::Der);
            if (!certificate.isNull())
                anchors << certificate;
        }
        conf.addCaCertificates(anchors); // in addition to the system roots
    } else {
        conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    }
    if (identity && !identity->certificate.isNull() && !identity->privateKey.isNull()) {
        conf.setLocalCertificateChain(QList<QSslCertificate>{identity->certificate} + identity->chain);
        conf.setPrivateKey(identity->privateKey);
    }
    m_channel = SyslogChannel::make(host, port, conf, timeoutSeconds);
}

TLSTransport::~TLSTransport() = default;

QCoro::Task<SyslogResult> TLSTransport::connect()
{
    if (!m_channel)
        co_return transportError(SyslogTransportError::Kind::invalidEndpoint);
    auto awaited = co_await m_channel->connect();
    co_return awaited;
}

QCoro::Task<SyslogResult> TLSTransport::send(QByteArray bytes)
{
    if (!m_channel)
        co_return transportError(SyslogTransportError::Kind::invalidEndpoint);
    auto awaited = co_await m_channel->send(std::move(bytes));
    co_return awaited;
}

void TLSTransport::close()
{
    if (m_channel)
        m_channel->close();
}

quint64 TLSTransport::connectionSerial() const
{
    return m_channel ? m_channel->serial() : 0;
}

std::optional<SyslogWireProgress> TLSTransport::wireProgress() const
{
    return m_channel ? m_channel->wireProgress() : std::nullopt;
}

bool TLSTransport::connectionEnded() const
{
    return m_channel && m_channel->ended();
}

std::shared_ptr<SyslogTransport> makeSyslogTransport(const SIEMConfig &config, double timeoutSeconds)
{
    if (config.transport == SIEMTransportKind::tcp)
        return std::make_shared<TCPTransport>(config.host, config.port, timeoutSeconds);
    const QList<QByteArray> anchors = config.caCertPath ? SIEMSettings::customCACertificateData() : QList<QByteArray>{};
    const std::optional<SIEMClientIdentity> identity =
        config.hasClientIdentity ? SIEMKeychain(QStringLiteral("com.obre.siem")).identity() : std::nullopt;
    return std::make_shared<TLSTransport>(config.host, config.port, config.tlsVerify, timeoutSeconds, anchors,
                                          identity);
}

} // namespace obre

#include "SyslogTransport.moc"
