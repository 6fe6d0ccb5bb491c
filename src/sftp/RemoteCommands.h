#pragma once

#include "sftp/SFTPItem.h"
#include "terminal/RemotePathSuggestion.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace obre::remote {

// The remote shell command texts of the file browser. Every path and name stands in one
// shell word of its own (single quotes, ' as '\''), "--" ends the options before it, and
// whatever is parsed is printed with LC_ALL=C in NUL-separated records, so no file name can
// split or forge a record.

// A path the commands accept: absolute and without NUL. Relative paths could be read as
// options by tools that take no "--" (find).
bool isRemotePath(const QString &path);

// "/" + name in the root, else folder + "/" + name.
QString childPath(const QString &folder, const QString &name);
// The folder part of an absolute path ("/" for "/x").
QString parentPath(const QString &path);
// The last component ("x" for "/a/x").
QString lastComponent(const QString &path);

// One folder level: type, size, mode, modification time, link target and name per entry.
QString listCommand(const QString &folder);
// Nothing when the output is not a whole number of records.
std::optional<QList<SFTPItem>> parseListing(const QByteArray &output, const QString &folder);

// The sizes of folders in KiB, one NUL-ended "size<TAB>path" record each; errors dropped.
QString folderSizeCommand(const QStringList &paths);
QHash<QString, qint64> parseFolderSizes(const QByteArray &output);
// Names never measured: the pseudo file systems.
bool skipsFolderSize(const QString &name);

// Entries below `root` whose names contain `text` (any case); never into /proc, /sys, /dev, /run.
QString searchCommand(const QString &root, const QString &text);
// Only records that lie below `root` become items (with their name; size 0, as files).
QList<SFTPItem> parseSearchResults(const QByteArray &output, const QString &root);

// The entries of one folder, for path completion: a link counts as what it leads to.
QString completionEntriesCommand(const QString &folder);
QList<RemotePathEntry> parseCompletionEntries(const QByteArray &output);

QString deleteCommand(const SFTPItem &item);
QString renameCommand(const QString &from, const QString &to);
QString createFileCommand(const QString &path);
QString createFolderCommand(const QString &path);
QString readCommand(const QString &path);

// The permission bits (0 to 07777) a listing's mode text names: "-rwsr-xr-x" is 04755.
// Nothing for a text that is not ten characters of a mode.
std::optional<int> permissionBits(const QString &permissions);
// The permission bits of what a path leads to (through links), one octal number.
QString modeCommand(const QString &path);
std::optional<int> parseMode(const QByteArray &output);

// Standard input becomes `target` only when exactly `bytes` arrived: written to a hidden
// name in the same folder, given the mode of the file it replaces, then renamed over it. A
// link, a file with other names or another user's file is written through in place instead,
// from a private staging copy. A short or broken stream leaves the target as it was and fails.
QString atomicWriteCommand(const QString &target, qint64 bytes, const QString &stagingSuffix);
// The hidden name used above for `target`.
QString stagingPath(const QString &target, const QString &stagingSuffix);
// "." + name + ".obre-" + suffix + ".part", the name cut to at most 120 bytes of UTF-8 (at a
// character's boundary), so that the hidden name stays within a file system's 255 bytes
// whatever the name is.
QString hiddenPartName(const QString &name, const QString &suffix);

// Standard input is a tar archive of plain files (names without "/") that becomes those
// files in `folder` only when exactly `bytes` arrived: unpacked into a hidden folder beside
// them, then moved over their targets (a file replaced keeps its target's mode). Prints a NUL
// record "no", name, reason for each file that could not be put in place, then "done"; a
// short stream changes nothing.
QString batchUploadCommand(const QString &folder, qint64 bytes, const QString &stagingSuffix);
struct BatchUploadResult {
    bool complete = false;           // the script reached its end: every file not refused is there
    QHash<QString, QString> refused; // name → reason
};
BatchUploadResult parseBatchUploadResult(const QByteArray &output);

// Sudo mode. sudo reads the password from standard input (-S) and prints no prompt; the
// password never stands in a command.
QString sudoReadCommand(const QString &path);
QString sudoCopyCommand(const QString &from, const QString &to);
QString sudoChownCommand(const QString &owner, const QString &group, const QString &path);
QString sudoChmodCommand(const QString &mode, const QString &path);
// Mode (octal), owner and group of a file, one line.
QString ownershipCommand(const QString &path);
struct FileOwnership {
    QString mode;
    QString owner;
    QString group;
};
// Nothing unless the line holds exactly the three values.
std::optional<FileOwnership> parseOwnership(const QByteArray &output);
// "/tmp/obre-sudo-<UUID>.tmp" on the remote host.
QString sudoStagingPath(const QString &uuid);
// Standard input becomes a new file only its owner may read, which must not exist yet, and
// only when exactly `bytes` arrived; otherwise nothing is left and the command fails.
QString privateStagingWriteCommand(const QString &staging, qint64 bytes);
QString removeFileCommand(const QString &path);

} // namespace obre::remote
