/*
 * Writes whole files through a descriptor that openNew creates, writeAndSync fills and closes, and
 * a sync of the containing folder then makes lasting. The replacing form fills a second name and
 * renames it over the target, while createExclusive writes under the final name. Failures come
 * back as text built from errno, which is saved before any cleanup call can change it.
 */
#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace obre::AtomicFile {

namespace {

QString errnoText(const QString &what, const QString &path, int error)
{
    return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(error)));
}

// Writes every byte and fsyncs; the descriptor is closed in every case.
std::expected<void, QString> writeAndSync(int fd, const QString &path, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            // A signal arrived before any byte was taken, so the same range is tried again.
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            return std::unexpected(errnoText(QStringLiteral("Could not write"), path, error));
        }
        // A write may take fewer bytes than asked: with 10 left and 4 taken, the next round starts
        // 4 bytes further on with 6 left.
        data += n;
        left -= n;
    }
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        return std::unexpected(errnoText(QStringLiteral("Could not flush"), path, error));
    }
    if (::close(fd) != 0)
        return std::unexpected(errnoText(QStringLiteral("Could not close"), path, errno));
    return {};
}

// O_EXCL refuses a name that already exists, a symbolic link included, so the descriptor always
// belongs to a file made here. Returns a negative value with errno set for the caller to report.
int openNew(const QByteArray &nativePath)
{
    int fd;
    do
        fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// A new or renamed entry lives in the folder, which the file's own fsync doesn't cover. Failure
// here isn't reported, because the file is already in place.
void syncFolderOf(const QString &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

// Both paths must be on one filesystem, since rename can't cross from one to another.
std::expected<void, QString> replace(const QString &path, const QString &tempPath, const QByteArray &bytes)
{
    const QByteArray nativeTemp = QFile::encodeName(tempPath);
    const QByteArray nativePath = QFile::encodeName(path);
    ::unlink(nativeTemp.constData());

    const int fd = openNew(nativeTemp);
    if (fd < 0)
        return std::unexpected(errnoText(QStringLiteral("Could not create"), tempPath, errno));
    // Exactly 0600, whatever the umask.
    ::fchmod(fd, 0600);
    if (auto written = writeAndSync(fd, tempPath, bytes); !written) {
        ::unlink(nativeTemp.constData());
        return written;
    }
    if (::rename(nativeTemp.constData(), nativePath.constData()) != 0) {
        const int error = errno;
        ::unlink(nativeTemp.constData());
        return std::unexpected(errnoText(QStringLiteral("Could not replace"), path, error));
    }
    ::chmod(nativePath.constData(), 0600);
    syncFolderOf(path);
    return {};
}

std::expected<void, QString> replace(const QString &path, const QByteArray &bytes)
{
    // For /a/b.json the temporary file is /a/.b.json.tmp, in the same folder and so within reach
    // of rename.
    const QFileInfo info(path);
    return replace(path, info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".tmp"), bytes);
}

std::expected<void, QString> createExclusive(const QString &path, const QByteArray &bytes)
{
    const QByteArray nativePath = QFile::encodeName(path);
    const int fd = openNew(nativePath);
    if (fd < 0)
        return std::unexpected(errnoText(QStringLiteral("Could not create"), path, errno));
    ::fchmod(fd, 0600);
    // The descriptor is already closed on failure. Removing the name lets a later call create the
    // file again.
    if (auto written = writeAndSync(fd, path, bytes); !written) {
        ::unlink(nativePath.constData());
        return written;
    }
    syncFolderOf(path);
    return {};
}

} // namespace obre::AtomicFile
