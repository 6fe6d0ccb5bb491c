#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

namespace obre {

// The errors of the runbook file code.
struct RunbookIOError {
    enum class Case {
        pathExistsButIsNotADirectory, // path
        projectFolderUnavailable,     // id
        malformedProjectDirectory,    // path, reason
        runbooksRootUnavailable,
        fileSystem, // reason: the system's own text
        unreadable, // path, reason: a file that did not read as its record
    };

    Case kind = Case::fileSystem;
    QString path;
    QUuid id;
    QString reason;

    static RunbookIOError notADirectory(QString path) { return {Case::pathExistsButIsNotADirectory, std::move(path), {}, {}}; }
    static RunbookIOError folderUnavailable(QUuid id) { return {Case::projectFolderUnavailable, {}, id, {}}; }
    static RunbookIOError malformed(QString path, QString reason)
    {
        return {Case::malformedProjectDirectory, std::move(path), {}, std::move(reason)};
    }
    static RunbookIOError rootUnavailable() { return {Case::runbooksRootUnavailable, {}, {}, {}}; }
    static RunbookIOError fileSystem(QString reason) { return {Case::fileSystem, {}, {}, std::move(reason)}; }
    static RunbookIOError unreadable(QString path, QString reason)
    {
        return {Case::unreadable, std::move(path), {}, std::move(reason)};
    }

    // "Expected a directory at <path> but found a file.", …
    QString description() const;
    bool operator==(const RunbookIOError &) const = default;
};

template<typename T = void>
using RunbookIOResult = std::expected<T, RunbookIOError>;

// Every runbook file goes through here: the root folder, folder checks, and the protected
// write (atomic, the file private to its owner before it appears under its name).
namespace RunbookProjectIO {

// "Runbooks" in the OBRE folder, created when missing; nothing when the system names no
// data folder.
std::optional<QString> runbooksRoot();

// The folder with its missing parents; a file in its place is refused.
RunbookIOResult<QString> ensureDirectory(const QString &path);
// Replaces the file whole through a temporary file of mode 0600; on failure the old file
// stays as it was.
RunbookIOResult<> writeProtected(const QByteArray &bytes, const QString &path);
// What a protected write of `path` can be told to fail on without writing: a folder it may not
// write in, or a folder standing at the path.
RunbookIOResult<> checkReplaceable(const QString &path);
// Removes a file or a folder with its content; nothing there is no error. A symbolic link
// is removed itself, never what it points to.
RunbookIOResult<> removeIfPresent(const QString &path);
// Removes whatever is at the destination, then moves the source there.
RunbookIOResult<> moveReplacing(const QString &source, const QString &destination);

} // namespace RunbookProjectIO
} // namespace obre
