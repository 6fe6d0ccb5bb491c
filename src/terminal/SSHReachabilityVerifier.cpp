/*
 * Probes a host by opening a TCP connection and turns the result into a ReachabilityError or
 * success. The verifier holds only the checked endpoint; each verify() call creates a probe that
 * resolves the name, tries the addresses in order and deletes itself after its first outcome.
 * Success, failure and cancellation all pass through finish(), which lets one of them win and
 * posts the callback to the event loop. The calling thread therefore needs a running event loop.
 */
#include "terminal/SSHReachabilityVerifier.h"

#include "model/Session.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <optional>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace obre {

namespace {

// The socket address of one resolved address; false for an address family TCP cannot use.
bool socketAddressOf(const QHostAddress &address, quint16 port, sockaddr_storage &storage, socklen_t &length)
{
    // Zeroing first leaves the fields not set below, such as the IPv6 flow information and an
    // absent scope, at 0.
    std::memset(&storage, 0, sizeof storage);
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto *v4 = reinterpret_cast<sockaddr_in *>(&storage);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        // toIPv4Address() returns host byte order, so it must be swapped; the IPv6 bytes below are
        // already in network order and are copied as they are.
        v4->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof(sockaddr_in);
        return true;
    }
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto *v6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&v6->sin6_addr, &bytes, sizeof bytes);
        // A link-local address such as fe80::1%eth0 is only reachable through a named interface,
        // and the kernel wants that interface as an index.
        if (!address.scopeId().isEmpty())
            v6->sin6_scope_id = quint32(QNetworkInterface::interfaceIndexFromName(address.scopeId()));
        length = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

// One connection attempt: the host's addresses in turn, each with a non-blocking connect of
// our own, so that a failure reads as the system's error code and not as Qt's coarser kinds.
// Reports its first outcome and ignores everything after it.
class ConnectionProbe final : public QObject {
public:
    ConnectionProbe(QString host, quint16 port, std::function<void(ProbeOutcome)> done)
        : m_host(std::move(host))
        , m_port(port)
        , m_done(std::move(done))
    {
    }

    // Covers a probe destroyed before it finished; after finish() the socket and the lookup id are
    // already -1 and nothing is left to release.
    ~ConnectionProbe() override
    {
        closeSocket();
        if (m_lookupId >= 0)
            QHostInfo::abortHostLookup(m_lookupId);
    }

    void start(std::stop_token stop)
    {
        // If the stop was requested beforehand, emplace() runs the callback right here, so
        // finish() may have claimed the probe before the next line. That is why m_claimed is
        // tested before any lookup or connection begins.
        m_onStop.emplace(std::move(stop), [this] {
            finish(connectedAlready() ? ProbeOutcome{} : std::unexpected(ReachabilityError::cancelled()));
        });
        if (m_claimed)
            return;
        // An address literal needs no lookup and becomes a list of one, tried at once.
        if (QHostAddress literal; literal.setAddress(m_host)) {
            m_addresses = {literal};
            connectNext();
            return;
        }
        m_lookupId = QHostInfo::lookupHost(m_host, this, [this](const QHostInfo &info) {
            // The lookup is over, so its id must not be aborted later by finish() or the
            // destructor.
            m_lookupId = -1;
            if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
                finish(std::unexpected(ReachabilityError::dnsFailure(m_host)));
                return;
            }
            m_addresses = info.addresses();
            connectNext();
        });
    }

private:
    // Tries addresses until one connects, one is pending or none is left. A pending attempt leaves
    // the loop and comes back through connectionSettled(); m_next has already moved on, so no
    // address is tried twice. With two addresses, the first refusing and the second timing out,
    // the reported error is the timeout, as m_lastError keeps the latest failure.
    void connectNext()
    {
        while (!m_claimed && m_next < m_addresses.size()) {
            sockaddr_storage address;
            socklen_t length = 0;
            if (!socketAddressOf(m_addresses.at(m_next++), m_port, address, length)) {
                m_lastError = EAFNOSUPPORT;
                continue;
            }
            const int descriptor = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (descriptor < 0) {
                m_lastError = errno;
                continue;
            }
            m_socket = descriptor;
            if (::connect(descriptor, reinterpret_cast<const sockaddr *>(&address), length) == 0) {
                finish(ProbeOutcome{});
                return;
            }
            // An interrupted connect() carries on in the kernel just like one in progress, so both
            // wait for the socket to become writable instead of calling connect() again.
            if (errno == EINPROGRESS || errno == EINTR) {
                m_notifier = new QSocketNotifier(qintptr(descriptor), QSocketNotifier::Write, this);
                connect(m_notifier, &QSocketNotifier::activated, this, &ConnectionProbe::connectionSettled);
                return;
            }
            // Saved before closeSocket(), whose close() may overwrite errno.
            m_lastError = errno;
            closeSocket();
        }
        if (!m_claimed)
            finish(std::unexpected(SSHReachabilityVerifier::errorForConnectFailure(m_lastError)));
    }

    // Writable means only that the attempt has ended, well or badly; SO_ERROR tells which, with 0
    // for a connection.
    void connectionSettled()
    {
        const int error = socketError();
        if (error == 0) {
            finish(ProbeOutcome{});
            return;
        }
        m_lastError = error;
        closeSocket();
        connectNext();
    }

    int socketError() const
    {
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            return errno;
        return error;
    }

    // Whether the kernel finished the handshake though the event loop has not yet seen it:
    // a busy or stalled loop must not turn a reached host into a timed-out one.
    bool connectedAlready() const
    {
        if (m_claimed || m_socket < 0)
            return false;
        // A zero timeout makes poll() a snapshot that never blocks the stop callback. A handshake
        // still under way gives 0 ready descriptors, and the probe then counts as cancelled.
        pollfd polled{m_socket, POLLOUT, 0};
        if (::poll(&polled, 1, 0) != 1 || (polled.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return false;
        return (polled.revents & POLLOUT) && socketError() == 0;
    }

    void closeSocket()
    {
        // The notifier goes before the descriptor is closed, or it would go on watching a number
        // the system may already have given to another file.
        delete m_notifier;
        m_notifier = nullptr;
        if (m_socket >= 0)
            ::close(m_socket);
        m_socket = -1;
    }

    void finish(ProbeOutcome outcome)
    {
        if (m_claimed)
            return;
        // Claimed before the cleanup, so any later outcome returns at the check above.
        m_claimed = true;
        closeSocket();
        if (m_lookupId >= 0) {
            QHostInfo::abortHostLookup(m_lookupId);
            m_lookupId = -1;
        }
        // Posted and not called, so the callback never runs inside verify(). The lambda owns the
        // callback and the outcome and needs nothing from the probe, which is deleted separately.
        QTimer::singleShot(0, [done = std::move(m_done), outcome] { done(outcome); });
        deleteLater();
    }

    QString m_host;
    quint16 m_port;
    std::function<void(ProbeOutcome)> m_done;
    QList<QHostAddress> m_addresses;
    qsizetype m_next = 0;
    int m_lastError = EHOSTUNREACH;
    int m_socket = -1;
    QSocketNotifier *m_notifier = nullptr;
    int m_lookupId = -1;
    bool m_claimed = false;
    // Declared last and so destroyed first among the members: the stop callback is deregistered
    // while the fields it uses still exist.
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

// Works on a copy with the host trimmed, so the check and the shown host use the same text. A
// target that fails the check leaves the endpoint empty, which verify() answers without opening a
// socket.
std::shared_ptr<SSHReachabilityVerifier> SSHReachabilityVerifier::forSession(const Session &session)
{
    Session trimmed = session;
    trimmed.host = session.host.trimmed();
    const auto target = SshTarget::of(trimmed);
    std::optional<Endpoint> endpoint;
    if (target)
        endpoint = Endpoint{target->host, target->port()};
    // The constructor is private, which rules out std::make_shared.
    return std::shared_ptr<SSHReachabilityVerifier>(
        new SSHReachabilityVerifier(session.id, trimmed.host, std::move(endpoint)));
}

// Codes without a kind of their own, such as EAFNOSUPPORT from an unusable address family, keep
// their number and the system's text.
ReachabilityError SSHReachabilityVerifier::errorForConnectFailure(int code)
{
    switch (code) {
    case ENETUNREACH:
    case EHOSTUNREACH:
        return ReachabilityError::hostUnreachable();
    case ETIMEDOUT:
        return ReachabilityError::timeout();
    case ECONNREFUSED:
        return ReachabilityError::connectionRefused();
    default:
        return ReachabilityError::posix(code, QString::fromLocal8Bit(::strerror(code)));
    }
}

std::optional<int> SSHReachabilityVerifier::port() const
{
    if (!m_endpoint)
        return std::nullopt;
    return m_endpoint->port.value();
}

void SSHReachabilityVerifier::verify(std::stop_token stop, std::function<void(ProbeOutcome)> done)
{
    // Posted as well, so callers see the same asynchronous order with or without an endpoint. The
    // stop token plays no part here.
    if (!m_endpoint) {
        QTimer::singleShot(0, [done = std::move(done), host = m_shownHost] {
            done(std::unexpected(ReachabilityError::dnsFailure(host)));
        });
        return;
    }
    // The probe has no parent and no other owner; finish() schedules its deletion.
    auto *probe = new ConnectionProbe(m_endpoint->host.text(), quint16(m_endpoint->port.value()), std::move(done));
    probe->start(std::move(stop));
}

} // namespace obre
