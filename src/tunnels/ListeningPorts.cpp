#include "tunnels/ListeningPorts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace obre {

namespace {

// "socket:[12345]" links of the process's descriptors.
QSet<QString> socketInodes(qint64 pid)
{
    QSet<QString> inodes;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = fd.symLinkTarget().section(QLatin1Char('/'), -1);
        if (target.startsWith(QLatin1StringView("socket:[")))
            inodes.insert(target.mid(8).chopped(1));
    }
    return inodes;
}

void readListeners(const QString &table, const QSet<QString> &inodes, QSet<int> &ports)
{
    QFile file(table);
    if (!file.open(QIODevice::ReadOnly))
        return;
    file.readLine(); // header
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().simplified().split(' ');
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
        if (fields.size() < 10 || fields[3] != "0A") // 0A: LISTEN
            continue;
        if (!inodes.contains(QString::fromLatin1(fields[9])))
            continue;
        bool ok = false;
        const QByteArray &local = fields[1];
        const int port = local.mid(local.lastIndexOf(':') + 1).toInt(&ok, 16);
        if (ok)
            ports.insert(port);
    }
}

} // namespace

QSet<int> listeningPorts(qint64 pid)
{
    QSet<int> ports;
    if (pid <= 0)
        return ports;
    const QSet<QString> inodes = socketInodes(pid);
    if (inodes.isEmpty())
        return ports;
    readListeners(QStringLiteral("/proc/net/tcp"), inodes, ports);
    readListeners(QStringLiteral("/proc/net/tcp6"), inodes, ports);
    return ports;
}

} // namespace obre
