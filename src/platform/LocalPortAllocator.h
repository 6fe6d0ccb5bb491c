#pragma once

#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace obre {

// Free loopback ports (40000…49999) for the forwards and proxies the program opens for
// itself, kept apart by an in-memory reservation. Hand-out and release: UI thread only.
class LocalPortAllocator {
public:
    static constexpr int firstPort = 40000;
    static constexpr int portCount = 10000;

    // A free port of the range, now reserved; nothing when none is free.
    std::optional<int> allocate();
    void release(int port);
    bool isReserved(int port) const { return m_reserved.contains(port); }

    // An offset of 0…portCount-1 from 32-bit draws, each offset equally likely: draws in the
    // uneven remainder at the top of the 32-bit range are thrown away and drawn again.
    static int uniformOffset(const std::function<quint32()> &draw);

    // Whether a TCP connection to 127.0.0.1:port completes within the time; any thread.
    static bool isPortOpen(int port, int timeoutMs);
    // Whether a stream socket could be bound to address:port at this moment. By default the
    // bind reuses the address as listeners do (a connection still waiting out its close does
    // not hold the port); `reuseAddress` false binds with no option set, as the hand-out does.
    static bool canBind(int port, const QString &address = QStringLiteral("127.0.0.1"), bool reuseAddress = true);

    // Tests replace the random start offset (0…9999), or hand out the whole range at once: the
    // ports another process holds at that moment would otherwise stay free for later.
    void reserveAllForTest();
    void setStartOffset(std::function<int()> offset) { m_startOffset = std::move(offset); }

private:
    QSet<int> m_reserved;
    std::function<int()> m_startOffset;
};

} // namespace obre
