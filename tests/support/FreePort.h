#pragma once

#include <QTcpSocket>
#include <QtGlobal>

namespace obre::test {

// A TCP port on 127.0.0.1 that was free a moment ago (bound to port 0, then released).
quint16 freeLoopbackPort();

// A TCP port on 127.0.0.1 that refuses every connection for as long as this lives: it is bound
// here without listening, so no other process (another test's server) can take it meanwhile,
// as it can a port that was only free a moment ago.
class RefusingLoopbackPort {
public:
    RefusingLoopbackPort();
    quint16 port() const { return m_socket.localPort(); }

private:
    QTcpSocket m_socket;
};

} // namespace obre::test
