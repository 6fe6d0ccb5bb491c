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

} // namespace obre::test
