#include "terminal/SSHReachabilityVerifier.h"

#include "model/Session.h"
#include "security/ArgumentValidator.h"

#include <QTcpSocket>
#include <QTimer>

#include <optional>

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
        m_onStop.emplace(std::move(stop), [this] { finish(std::unexpected(ReachabilityError::cancelled())); });
        if (!m_claimed)
            m_socket.connectToHost(m_host, port);
    }

private:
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

SSHReachabilityVerifier::SSHReachabilityVerifier(const QUuid &targetId, const QString &host, int port)
    : m_targetId(targetId)
    , m_host(host)
    , m_port(port)
{
}

std::shared_ptr<SSHReachabilityVerifier> SSHReachabilityVerifier::forSession(const Session &session)
{
    // A port ssh would refuse is never probed (verify() fails it).
    const int port = ArgumentValidator::sessionPort(session).value_or(0);
    return std::make_shared<SSHReachabilityVerifier>(session.id, session.host.trimmed(), port);
}

void SSHReachabilityVerifier::verify(std::stop_token stop, std::function<void(ProbeOutcome)> done)
{
    if (m_host.isEmpty() || m_port < 1 || m_port > 65535) {
        QTimer::singleShot(
            0, [done = std::move(done), host = m_host] { done(std::unexpected(ReachabilityError::dnsFailure(host))); });
        return;
    }
    auto *probe = new ConnectionProbe(m_host, std::move(done));
    probe->start(std::move(stop), quint16(m_port));
}

} // namespace obre
