#include "files/LocalTextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace obre::LocalTextFile {

using namespace Qt::StringLiterals;

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

// Drops an incomplete character at the end of a cut-off UTF-8 text.
QByteArray cutAtCharacter(QByteArray bytes)
{
    qsizetype end = bytes.size();
    qsizetype back = 0;
    while (end > 0 && back < 4 && (uchar(bytes.at(end - 1)) & 0xC0) == 0x80) {
        --end;
        ++back;
    }
    if (end > 0 && uchar(bytes.at(end - 1)) >= 0xC0) {
        const uchar lead = uchar(bytes.at(end - 1));
        const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (back + 1 < length)
            bytes.truncate(end - 1);
    }
    return bytes;
}

// Also makes a file that is missing, with the mode the user's umask leaves of 0666.
std::expected<void, QString> writeInPlace(const QString &target, const QByteArray &bytes)
{
    const QByteArray native = QFile::encodeName(target);
    const int fd = ::open(native.constData(), O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return std::unexpected(systemError(errno));
    const bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!ok)
        return std::unexpected(systemError(error));
    return {};
}

} // namespace

std::expected<Content, QString> read(const QString &path, qint64 sizeLimit)
{
    QFile file(path);
    if (QFileInfo(path).isDir())
        return std::unexpected(u"Could not read file: "_s + systemError(EISDIR));
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(u"Could not read file: "_s + file.errorString());
    const qint64 size = file.size();
    QByteArray bytes = file.read(std::min(size, sizeLimit) + 1);
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(u"Could not read file: "_s + file.errorString());

    Content content;
    content.isWritable = QFileInfo(path).isWritable();
    if (bytes.size() > sizeLimit) {
        bytes = cutAtCharacter(bytes.left(sizeLimit));
        content.readOnlyReason = u"This file is larger than %1 MB: its beginning is shown, read-only."_s.arg(
            sizeLimit / (1024 * 1024));
    }
    // A byte-order mark is kept as a character, so that saving writes it back.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    content.text = decoder.decode(bytes);
    // Invalid sequences decode to U+FFFD, which does not encode back to them. Such a file is
    // not opened at all: shown with replacement characters, a save would destroy its bytes.
    if (bytes.contains('\0') || content.text.toUtf8() != bytes)
        return std::unexpected(u"File is not valid UTF-8 text."_s);
    if (content.readOnlyReason)
        content.isWritable = false;
    return content;
}

std::expected<void, QString> write(const QString &path, const QByteArray &bytes)
{
    // A link is followed to the file it names, so that the link itself stays.
    const QFileInfo info(path);
    QString target = info.isSymLink() ? info.canonicalFilePath() : info.absoluteFilePath();
    if (target.isEmpty())
        target = info.symLinkTarget();
    const QByteArray native = QFile::encodeName(target);

    struct stat original {};
    const bool exists = ::stat(native.constData(), &original) == 0;
    if (!exists)
        return errno == ENOENT ? writeInPlace(target, bytes) : std::unexpected(systemError(errno));

    const QFileInfo targetInfo(target);
    QByteArray temporary = QFile::encodeName(targetInfo.absolutePath() + u"/."_s + targetInfo.fileName()
                                             + u".obre-XXXXXX"_s);
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM || errno == EROFS)
            return writeInPlace(target, bytes);
        return std::unexpected(systemError(errno));
    }
    auto fail = [&](int error) -> std::expected<void, QString> {
        ::close(fd);
        ::unlink(temporary.constData());
        return std::unexpected(systemError(error));
    };
    const mode_t mode = original.st_mode & 07777;
    if ((original.st_uid != ::geteuid() || original.st_gid != ::getegid())
        && ::fchown(fd, original.st_uid, original.st_gid) != 0) {
        // Another owner cannot be given to a new file: keep the file and rewrite it instead.
        ::close(fd);
        ::unlink(temporary.constData());
        return writeInPlace(target, bytes);
    }
    if (::fchmod(fd, mode) != 0)
        return fail(errno);
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return std::unexpected(systemError(error));
    }
    if (::rename(temporary.constData(), native.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return std::unexpected(systemError(error));
    }
    const int folder = ::open(QFile::encodeName(targetInfo.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
}

QString editorKey(const QString &path)
{
    // By the path itself, not a hash of it: two files whose hashes met would share one page,
    // and one file's text would be shown (and saved) as the other's.
    return u"local-text-"_s + path;
}

QString editorModelUri(const QString &path)
{
    return u"obre-monaco://local-text"_s + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
}

} // namespace obre::LocalTextFile
