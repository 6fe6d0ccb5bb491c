#include "terminal/SSHReachabilityVerifier.h"

#include "model/Session.h"

#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

#include <optional>

#include <poll.h>
#include <sys/socket.h>

namespace obre {

namespace {

ReachabilityError probeErrorFor(QAbstractSocket::SocketError error, const QString &host, const QString &text)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return ReachabilityError::connectionRefused();
    case QAbstractSocket::HostNotFoundError:
        return ReachabilityError::dnsFailure(host);
    case QAbstractSocket::SocketTimeoutError:
        return ReachabilityError::timeout();
    case QAbstractSocket::NetworkError: // no route to the network or the host
        return ReachabilityError::hostUnreachable();
    default:
        return ReachabilityError::posix(0, text);
    }
}

// One connection attempt; reports its first outcome and ignores everything after it.
class ConnectionProbe final : public QObject {
public:
    ConnectionProbe(QString host, std::function<void(ProbeOutcome)> done)
        : m_host(std::move(host))
        , m_done(std::move(done))
    {
        connect(&m_socket, &QTcpSocket::connected, this, [this] { finish(ProbeOutcome{}); });
        connect(&m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            finish(std::unexpected(probeErrorFor(error, m_host, m_socket.errorString())));
        });
    }

    void start(std::stop_token stop, quint16 port)
    {
        m_onStop.emplace(std::move(stop), [this] {
            finish(connectedAlready() ? ProbeOutcome{} : std::unexpected(ReachabilityError::cancelled()));
        });
        if (!m_claimed)
            m_socket.connectToHost(m_host, port);
    }

private:
    // Whether the kernel finished the handshake though the event loop has not yet seen it:
    // a busy or stalled loop must not turn a reached host into a timed-out one.
    bool connectedAlready() const
    {
        if (m_claimed || m_socket.state() != QAbstractSocket::ConnectingState)
            return false;
        // While connecting, the socket shows its descriptor only through the notifier that
        // waits for the connection to become writable.
        for (const QSocketNotifier *notifier : m_socket.findChildren<QSocketNotifier *>()) {
            if (notifier->type() != QSocketNotifier::Write)
                continue;
            const int descriptor = int(notifier->socket());
            pollfd polled{descriptor, POLLOUT, 0};
            if (::poll(&polled, 1, 0) != 1 || (polled.revents & (POLLERR | POLLHUP | POLLNVAL)))
                return false;
            int error = 0;
            socklen_t length = sizeof error;
            return (polled.revents & POLLOUT)
                && ::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
        return false;
    }

    void finish(ProbeOutcome outcome)
    {
        if (m_claimed)
            return;
        m_claimed = true;
        m_socket.disconnect(this);
        m_socket.abort();
        QTimer::singleShot(0, [done = std::move(m_done), outcome] { done(outcome); });
        deleteLater();
    }

    QTcpSocket m_socket;
    QString m_host;
    std::function<void(ProbeOutcome)> m_done;
    bool m_claimed = false;
    std::optional<std::stop_callback<std::function<void()>>> m_onStop;
};

} // namespace

SSHReachabilityVerifier::SSHReachabilityVerifier(const QUuid &targetId, const HostName &host, const PortNumber &port)
    : SSHReachabilityVerifier(targetId, host.text(), Endpoint{host, port})
{
}

SSHReachabilityVerifier::SSHReachabilityVerifier(const QUuid &targetId, QString shownHost,
                                                 std::optional<Endpoint> endpoint)
    : m_targetId(targetId)
    , m_shownHost(std::move(shownHost))
    , m_endpoint(std::move(endpoint))
{
}

std::shared_ptr<SSHReachabilityVerifier> SSHReachabilityVerifier::forSession(const Session &session)
{
    Session trimmed = session;
    trimmed.host = session.host.trimmed();
    const auto target = SshTarget::of(trimmed);
    std::optional<Endpoint> endpoint;
    if (target)
        endpoint = Endpoint{target->host, target->port()};
    return std::shared_ptr<SSHReachabilityVerifier>(
        new SSHReachabilityVerifier(session.id, trimmed.host, std::move(endpoint)));
}

std::optional<int> SSHReachabilityVerifier::port() const
{
    if (!m_endpoint)
        return std::nullopt;
    return m_endpoint->port.value();
}

void SSHReachabilityVerifier::verify(std::stop_token stop, std::function<void(ProbeOutcome)> done)
{
    if (!m_endpoint) {
        QTimer::singleShot(0, [done = std::move(done), host = m_shownHost] {
            done(std::unexpected(ReachabilityError::dnsFailure(host)));
        });
        return;
    }
    auto *probe = new ConnectionProbe(m_endpoint->host.text(), std::move(done));
    probe->start(std::move(stop), quint16(m_endpoint->port.value()));
}

} // namespace obre
