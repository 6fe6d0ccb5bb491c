#pragma once

#include <QByteArray>
#include <QString>

#include <expected>
#include <optional>

namespace obre {

// Reading and saving one local text file for the text-file tab. Both block: run them off the
// UI thread.
namespace LocalTextFile {

// Larger files open read-only, showing their beginning.
inline constexpr qint64 editableSizeLimit = 20 * 1024 * 1024;

struct Content {
    QString text;
    bool isWritable = true;
    // Why the editor shows the file read-only although it may be writable (too large); none
    // when it is shown whole.
    std::optional<QString> readOnlyReason;
};

// The error text is what the tab shows ("Could not read file: …", "File is not valid UTF-8
// text.").
std::expected<Content, QString> read(const QString &path, qint64 sizeLimit = editableSizeLimit);

// Replaces the file's content atomically, keeping its mode, owner and group; a symbolic link
// stays a link and its target is written. Where no file can be made beside the target (a
// folder the user may not write) or the owner cannot be kept, the file is rewritten in place.
std::expected<void, QString> write(const QString &path, const QByteArray &bytes);

// Posted on the window's notification centre after a tab saved a file, with the file's
// path under "path": the local-files tabs showing its folder update its row.
inline const QString savedNotification = QStringLiteral("obre.files.localTextFileSaved");

// The key of the tab's editor host and the address of its document on the page.
QString editorKey(const QString &path);
QString editorModelUri(const QString &path);

} // namespace LocalTextFile
} // namespace obre
