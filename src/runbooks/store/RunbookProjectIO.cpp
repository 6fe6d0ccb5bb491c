/*
 * Carries out the file operations behind the runbook store and turns their failures into
 * RunbookIOError values instead of exceptions. Writing first secures the parent folder, then
 * replaces the file atomically, then checks its mode. Moving clears the destination through
 * removeIfPresent before it renames. The functions share no state, so what they learn about a path
 * holds only until something else changes the disk.
 */
#include "runbooks/store/RunbookProjectIO.h"

#include "console/AppLogger.h"
#include "model/JsonFields.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace obre {

QString RunbookIOError::description() const
{
    // Each case reads only the fields that the matching factory function fills in. A fileSystem
    // error must therefore bring a complete sentence in its reason, because nothing is added to it
    // here.
    switch (kind) {
    case Case::pathExistsButIsNotADirectory:
        return QStringLiteral("Expected a directory at ") + path + QStringLiteral(" but found a file.");
    case Case::projectFolderUnavailable:
        return QStringLiteral("Runbook project folder for ") + json::uuidText(id) + QStringLiteral(" is missing.");
    case Case::malformedProjectDirectory:
        return QStringLiteral("Runbook project at ") + path + QStringLiteral(" is malformed: ") + reason;
    case Case::runbooksRootUnavailable:
        return QStringLiteral("Could not resolve ~/.local/share / OBRE / Runbooks/.");
    case Case::fileSystem:
        return reason;
    case Case::unreadable:
        // Both values go into one arg call, which substitutes them in a single pass; with chained
        // calls a path containing "%2" would itself be replaced.
        return QStringLiteral("%1 could not be read: %2").arg(path, reason);
    }
    return reason;
}

namespace {

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

std::filesystem::path nativePath(const QString &path)
{
    // Uses Qt's own encoding of file names, so the standard library addresses the same file as the
    // QFileInfo checks do.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace

namespace RunbookProjectIO {

std::optional<QString> runbooksRoot()
{
    if (QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).isEmpty())
        return std::nullopt;
    // The outcome of creating the folder is dropped on purpose: the path is returned even when the
    // folder could not be made, and callers meet that error when they use it.
    const QString root = AppPaths::dataDirectory() + QStringLiteral("/Runbooks");
    (void)ensureDirectory(root);
    return root;
}

RunbookIOResult<QString> ensureDirectory(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return path;
    // isDir follows links, so a link to a folder has already been accepted above. A dangling link
    // does not "exist" for Qt, hence the second test, which refuses it along with ordinary files.
    if (info.exists() || info.isSymLink())
        return std::unexpected(RunbookIOError::notADirectory(path));
    std::error_code error;
    std::filesystem::create_directories(nativePath(path), error);
    if (error)
        return std::unexpected(RunbookIOError::fileSystem(QStringLiteral("Could not create the folder %1: %2")
                                                              .arg(path, QString::fromLocal8Bit(error.message()))));
    return path;
}

RunbookIOResult<> writeProtected(const QByteArray &bytes, const QString &path)
{
    const QFileInfo info(path);
    if (auto folder = ensureDirectory(info.absolutePath()); !folder)
        return std::unexpected(folder.error());
    if (auto written = AtomicFile::replace(path, bytes); !written)
        return std::unexpected(RunbookIOError::fileSystem(written.error()));
    // The temporary file was made 0600 before it took the name; the clamp is for a file
    // system that does not keep that mode. A write whose clamp fails still counts as done.
    const QByteArray native = QFile::encodeName(path);
    // Logs the problem without returning it, and names the file without its folder.
    const auto clampFailed = [&info](const QString &why) {
        AppLogger::shared().error(QStringLiteral("RunbookProjectIO: 0600 clamp failed on ") + info.fileName()
                                      + QStringLiteral(": ") + why
                                      + QStringLiteral(" — file may be world/group-readable"),
                                  LogSource::storage);
    };
    struct stat st { };
    // The mode is read back because chmod can succeed on a file system that does not store it. A
    // file still at 0644 is logged as "mode is 644", padded to three octal digits.
    if (::chmod(native.constData(), 0600) != 0)
        clampFailed(systemText(errno));
    else if (::stat(native.constData(), &st) == 0 && (st.st_mode & 0777) != 0600)
        clampFailed(QStringLiteral("mode is %1").arg(st.st_mode & 0777, 3, 8, QLatin1Char('0')));
    return {};
}

RunbookIOResult<> checkReplaceable(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const QString folder = QFileInfo(path).absolutePath();
    // Replacing by rename changes the folder, not the old file, so the folder's write and search
    // permissions count and a read-only file in it is no obstacle.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) {
        // errno is kept at once, since building the message may make calls that overwrite it.
        const int error = errno;
        return std::unexpected(RunbookIOError::fileSystem(
            QStringLiteral("Could not create a file in %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(error)))));
    }
    // The swap renames over what stands there; only a folder refuses it.
    struct stat st { };
    // lstat looks at the entry itself, so a link to a folder passes: a rename replaces the link. A
    // path with nothing there passes too.
    if (::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return std::unexpected(RunbookIOError::fileSystem(
            QStringLiteral("Could not replace %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(EISDIR)))));
    return {};
}

RunbookIOResult<> removeIfPresent(const QString &path)
{
    const QFileInfo info(path);
    // exists follows links and is false for a dangling one, so without the second test such a link
    // would be left behind.
    if (!info.exists() && !info.isSymLink())
        return {};
    // remove_all takes a symbolic link itself, never what it points to.
    std::error_code error;
    std::filesystem::remove_all(nativePath(path), error);
    if (error)
        return std::unexpected(RunbookIOError::fileSystem(
            QStringLiteral("Could not remove %1: %2").arg(path, QString::fromLocal8Bit(error.message()))));
    return {};
}

RunbookIOResult<> moveReplacing(const QString &source, const QString &destination)
{
    (void)removeIfPresent(destination);
    // rename cannot replace a folder that has content, hence the removal first. A failed removal
    // is not reported itself; the rename decides the result. Both paths must lie on one file
    // system, and after a failed rename the source is still in its old place.
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(destination).constData()) != 0)
        return std::unexpected(RunbookIOError::fileSystem(
            QStringLiteral("Could not move %1 to %2: %3").arg(source, destination, systemText(errno))));
    return {};
}

} // namespace RunbookProjectIO
} // namespace obre
