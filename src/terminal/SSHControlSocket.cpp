#include "terminal/SSHControlSocket.h"

#include "platform/AppPaths.h"

namespace obre {

QString sshControlSocketPath(const QString &host, qint64 port, const QString &username)
{
    // Each value with its length in front: no two different triples give the same bytes.
    QByteArray identity;
    for (const QString &value : {host, QString::number(port), username}) {
        identity += QByteArray::number(value.size()) + ':';
        identity += QByteArrayView(reinterpret_cast<const char *>(value.utf16()), value.size() * 2);
    }
    return AppPaths::controlSocketPath(QStringLiteral("obre-ssh-%1-%2-%3").arg(host, QString::number(port), username),
                                       identity);
}

} // namespace obre
