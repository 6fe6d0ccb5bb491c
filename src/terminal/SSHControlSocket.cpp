/*
 * Passes host, port and username on as given, so callers must spell them alike to share a socket.
 */
#include "terminal/SSHControlSocket.h"

#include "platform/AppPaths.h"

namespace obre {

QString sshControlSocketPath(const QString &host, qint64 port, const QString &username)
{
    return AppPaths::controlSocketPath(QStringLiteral("obre-ssh"), {host, QString::number(port), username});
}

} // namespace obre
