#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

// The local side of the file browser's transfers: where bytes land before they are put in
// place, and what the kernel says of a child's progress.
namespace obre::localfiles {

// The app's private staging folder (made when missing).
QString stagingFolder();
// Writes bytes that are about to be uploaded; on failure nothing is left and the answer says
// why. Runs on a worker: an edited file has no size limit.
std::optional<QString> writeStagedFile(const QString &path, const QByteArray &bytes);
// The first eight hex digits of the id, for names.
QString shortId(const QUuid &id);
// Downloaded bytes land beside the destination, hidden, and replace it only once they are all there.
QString partialPathFor(const QString &localPath, const QUuid &id);
// Makes the partial file (only this user may read it); why not, in the user's words.
std::optional<QString> createPartial(const QString &partial, const QString &localPath);
// A downloaded file keeps the remote file's read, write and execute bits, never setuid,
// setgid or sticky, and never more than this user's umask lets a new file have.
void applyRemoteMode(const QString &partial, int remoteBits);
// The size of a local file from its attributes; -1 when they or the size can't be read.
qint64 localFileSize(const QString &path);
// How far a child has read its standard input (a file), from the kernel's view of the fd;
// -1 when unknown.
qint64 inputPosition(qint64 pid);
// How many bytes a child has read so far, from any source (for a reader of a pipe, what came
// through it); -1 when unknown.
qint64 bytesRead(qint64 pid);

} // namespace obre::localfiles
