/*
 * Works out the path of the known-hosts file and creates what is missing on the way: the folder,
 * then the file from an older copy, then an empty file. Each step first checks that nothing is
 * there, and createFile() has the system check again as it creates.
 */
#include "model/KnownHosts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace obre {

namespace {

bool existsAt(const QString &path)
{
    struct stat st;
    // lstat() does not follow links, so a symbolic link counts as existing even when its target is
    // gone.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Creates the file only while nothing is there, so a file that already holds keys is
// never replaced, even when two threads race.
void createFile(const QString &path, const QByteArray &content)
{
    const QByteArray native = QFile::encodeName(path);
    // The process's umask can take bits away from the mode given here; fchmod() then sets exactly
    // 0600.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    ::fchmod(fd, 0600);
    const char *data = content.constData();
    qsizetype left = content.size();
    // write() may take only part of the data, so the loop goes on from what is left.
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data += n;
        left -= n;
    }
    ::close(fd);
}

} // namespace

QString appKnownHostsPath()
{
    const QString folder = QDir::homePath() + QStringLiteral("/.ssh");
    const QString path = folder + QStringLiteral("/obre_known_hosts");

    if (!existsAt(folder) && QDir().mkpath(QFileInfo(folder).absolutePath()))
        ::mkdir(QFile::encodeName(folder).constData(), 0700);

    const QString support = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!existsAt(path) && !support.isEmpty()) {
        QFile older(support + QStringLiteral("/OBRE/known_hosts"));
        if (older.open(QIODevice::ReadOnly)) {
            const QByteArray content = older.readAll();
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString text = utf8(content);
            // The decoded text serves only this check; the original bytes are what gets copied.
            if (!utf8.hasError() && !text.trimmed().isEmpty())
                createFile(path, content);
        }
    }
    if (!existsAt(path))
        createFile(path, {});
    return path;
}

} // namespace obre
