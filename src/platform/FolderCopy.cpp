/*
 * Walks a folder tree and recreates each entry under the target, choosing by kind: link, folder or
 * file. One failure marks the result but doesn't stop the walk.
 */
#include "platform/FolderCopy.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace obre {

namespace {

bool copyLink(const QString &source, const QString &target)
{
    char link[4096];
    // readlink adds no terminator, so one byte of the buffer is kept for it.
    const ssize_t length = ::readlink(QFile::encodeName(source).constData(), link, sizeof link - 1);
    if (length < 0)
        return false;
    link[length] = '\0';
    return ::symlink(link, QFile::encodeName(target).constData()) == 0;
}

} // namespace

bool copyFolderTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    bool whole = true;
    const QDir root(from);
    // Links to folders aren't entered, because FollowSymlinks isn't given. The System filter
    // brings in broken links too.
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QFileInfo info = it.fileInfo();
        const QString target = to + u'/' + root.relativeFilePath(source);
        bool copied = false;
        // Links are tested first, since isDir also answers true for a link to a folder.
        if (info.isSymLink())
            copied = copyLink(source, target);
        else if (info.isDir())
            copied = QDir().mkpath(target);
        else
            copied = QFile::copy(source, target);
        whole = whole && copied;
    }
    return whole;
}

} // namespace obre
