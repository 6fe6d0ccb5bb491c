#include "platform/LocalPortAllocator.h"

#include <QRandomGenerator>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace obre {

namespace {

sockaddr_in loopback(int port, const char *address = "127.0.0.1")
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    ::inet_pton(AF_INET, address, &a.sin_addr);
    return a;
}

} // namespace

std::optional<int> LocalPortAllocator::allocate()
{
    if (m_reserved.size() >= portCount)
        return std::nullopt;
    const int start = m_startOffset ? m_startOffset()
                                    : uniformOffset([] { return QRandomGenerator::system()->generate(); });
    for (int i = 0; i < portCount; ++i) {
        const int candidate = firstPort + (start + i) % portCount;
        // A bare bind: a port that still holds a closing connection is passed over too.
        if (m_reserved.contains(candidate) || !canBind(candidate, QStringLiteral("127.0.0.1"), false))
            continue;
        m_reserved.insert(candidate);
        return candidate;
    }
    return std::nullopt;
}

int LocalPortAllocator::uniformOffset(const std::function<quint32()> &draw)
{
    // The largest multiple of portCount that 32 bits hold: below it every offset has as many
    // draws as any other.
    constexpr quint64 span = quint64(1) << 32;
    constexpr quint64 limit = span - span % portCount;
    for (;;) {
        const quint64 value = draw();
        if (value < limit)
            return int(value % portCount);
    }
}

void LocalPortAllocator::reserveAllForTest()
{
    for (int i = 0; i < portCount; ++i)
        m_reserved.insert(firstPort + i);
}

void LocalPortAllocator::release(int port)
{
    m_reserved.remove(port);
}

bool LocalPortAllocator::canBind(int port, const QString &address, bool reuseAddress)
{
    if (port < 0 || port > 65535)
        return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    const bool parsed = ::inet_pton(AF_INET, address.toLatin1().constData(), &a.sin_addr) == 1;
    // As the listeners that take the port do (ssh, kubectl, Qt's servers): a connection of a
    // forward stopped a moment ago still waits out its close on the port, and only a listener
    // already on it makes the bind fail.
    const int reuse = 1;
    if (reuseAddress)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    const bool bound = parsed && ::bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0;
    ::close(fd);
    return bound;
}

bool LocalPortAllocator::isPortOpen(int port, int timeoutMs)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const sockaddr_in a = loopback(port);
    bool open = false;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0) {
        open = true;
    } else if (errno == EINPROGRESS) {
        // poll() has no descriptor-number limit, unlike select().
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, timeoutMs) == 1) {
            int error = 0;
            socklen_t length = sizeof error;
            open = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
    }
    ::close(fd);
    return open;
}

} // namespace obre
