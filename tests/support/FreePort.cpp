#include "FreePort.h"

#include <QHostAddress>
#include <QTcpServer>

namespace obre::test {

quint16 freeLoopbackPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

RefusingLoopbackPort::RefusingLoopbackPort()
{
    // Not shared: a server of another process cannot bind the port while it is held.
    m_socket.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress);
}

} // namespace obre::test
