#include "sftp/SFTPLocalFiles.h"

#include "console/AppLogger.h"
#include "platform/AppPaths.h"
#include "sftp/RemoteCommands.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace obre::localfiles {

namespace {

// The file creation mask, read without setting it (umask() reads it only by changing it,
// for every thread at once). Unknown: the most private.
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const int mask = line.mid(6).trimmed().toInt(&ok, 8);
            if (ok && mask >= 0 && mask <= 0777)
                return mode_t(mask);
        }
    }
    return 077;
}

} // namespace

qint64 localFileSize(const QString &path)
{
    struct stat attributes {};
    if (::stat(QFile::encodeName(path).constData(), &attributes) != 0)
        return -1;
    return qint64(attributes.st_size);
}

qint64 inputPosition(qint64 pid)
{
    if (pid <= 0)
        return -1;
    QFile info(QStringLiteral("/proc/%1/fdinfo/0").arg(pid));
    if (!info.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : info.readAll().split('\n'))
        if (line.startsWith("pos:"))
            return line.mid(4).trimmed().toLongLong();
    return -1;
}

qint64 bytesRead(qint64 pid)
{
    if (pid <= 0)
        return -1;
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

QString stagingFolder()
{
    const QString folder = AppPaths::runtimeDirectory() + QStringLiteral("/staging");
    AppPaths::ensurePrivateDirectory(folder);
    return folder;
}

std::optional<QString> writeStagedFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush())
        return std::nullopt;
    const QString reason = file.errorString();
    file.close();
    QFile::remove(path);
    return reason;
}

QString shortId(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).left(8);
}

QString partialPathFor(const QString &localPath, const QUuid &id)
{
    const QFileInfo destination(localPath);
    return destination.absolutePath() + QLatin1Char('/') + remote::hiddenPartName(destination.fileName(), shortId(id));
}

std::optional<QString> createPartial(const QString &partial, const QString &localPath)
{
    const int fd = ::open(QFile::encodeName(partial).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return std::nullopt;
    }
    return QStringLiteral("Could not write the local file '") + localPath + QStringLiteral("': ")
        + QString::fromLocal8Bit(std::strerror(errno));
}

void applyRemoteMode(const QString &partial, int remoteBits)
{
    const mode_t mode = mode_t(remoteBits) & 0777 & ~currentUmask();
    if (::chmod(QFile::encodeName(partial).constData(), mode) != 0)
        AppLogger::shared().warning(QStringLiteral("The downloaded file keeps mode 600: ")
                                        + QString::fromLocal8Bit(std::strerror(errno)),
                                    LogSource::files);
}

} // namespace obre::localfiles
