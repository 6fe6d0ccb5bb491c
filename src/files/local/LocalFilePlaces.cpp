/*
 * Works out which folders the browser may show, and answers questions about paths against that
 * set. The set is built from the home, the user folders and the mount table, with the home, root
 * and personal folders resolved as they are stored. The path tests then resolve their argument as
 * well and compare by prefix or equality, so a symbolic link cannot make a path look as if it lay
 * elsewhere.
 */
#include "files/local/LocalFilePlaces.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace obre::localfiles {

using namespace Qt::StringLiterals;

namespace {

// mountinfo writes space, tab, newline and backslash as three octal digits.
QString unescapeMountPath(const QString &field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Three characters must follow the backslash. "/mnt/my\040disk" becomes "/mnt/my disk";
        // anything that is not octal is copied as it stands.
        if (field[i] == u'\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += QChar(code);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool isRemoteFileSystem(const QString &type)
{
    static const QStringList network{u"nfs"_s,  u"nfs4"_s,      u"cifs"_s, u"smb3"_s,      u"smbfs"_s, u"sshfs"_s,
                                     u"9p"_s,   u"afs"_s,       u"ceph"_s, u"glusterfs"_s, u"davfs"_s, u"ncpfs"_s,
                                     u"coda"_s, u"lustre"_s,    u"gfs2"_s, u"ocfs2"_s};
    // The prefix test covers FUSE types with a suffix, such as "fuse.sshfs" and "fuseblk".
    return type.startsWith(u"fuse"_s) || network.contains(type);
}

} // namespace

QString realPath(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    QString existing = clean;
    QString rest;
    // Cuts one component per round until the remainder exists. If "/home/ann/new/a.txt" has only
    // "/home/ann" on disk, rest grows from "a.txt" to "new/a.txt" and is then joined to the
    // resolved "/home/ann".
    while (true) {
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        if (!canonical.isEmpty())
            return rest.isEmpty() ? canonical : QDir::cleanPath(canonical + u'/' + rest);
        const qsizetype slash = existing.lastIndexOf(u'/');
        // No parent but the root is left, so the cleaned path is returned without resolving.
        if (slash <= 0)
            return clean;
        rest = rest.isEmpty() ? existing.mid(slash + 1) : existing.mid(slash + 1) + u'/' + rest;
        existing = existing.left(slash);
    }
}

bool isSameOrBelow(const QString &path, const QString &prefix)
{
    // The root needs its own case: the general test below would look for a second slash right
    // after the first.
    if (prefix == u"/")
        return path.startsWith(u'/');
    // The length is checked before the character after the prefix is read, which keeps the index
    // in range.
    return path == prefix || (path.startsWith(prefix) && path.size() > prefix.size() && path[prefix.size()] == u'/');
}

QString LocalFilePlaces::rootForHome(const QString &home)
{
    // "/home" itself is excluded from the first case but gives the same result through the second.
    // "/root" stays "/root".
    return isSameOrBelow(home, u"/home"_s) && home != u"/home" ? u"/home"_s : home;
}

QStringList LocalFilePlaces::remoteMounts(const QString &mountInfo)
{
    QStringList mounts;
    for (const QString &line : mountInfo.split(u'\n', Qt::SkipEmptyParts)) {
        // The number of optional fields before the separator varies, so the file system type can
        // only be found by looking for " - ". In "36 35 0:45 / /mnt/share rw shared:1 - nfs4
        // srv:/x rw" the fifth field is the mount point and the first one after the dash is the
        // type.
        const qsizetype dash = line.indexOf(u" - "_s);
        if (dash < 0)
            continue;
        const QStringList head = line.left(dash).split(u' ', Qt::SkipEmptyParts);
        const QStringList tail = line.mid(dash + 3).split(u' ', Qt::SkipEmptyParts);
        if (head.size() < 5 || tail.isEmpty())
            continue;
        if (isRemoteFileSystem(tail.first()))
            mounts << unescapeMountPath(head[4]);
    }
    return mounts;
}

LocalFilePlaces LocalFilePlaces::make(const QString &home, const QString &root, const QStringList &personalFolders,
                                      const QString &mountInfo)
{
    LocalFilePlaces places;
    places.home = realPath(home);
    places.root = realPath(root);
    // Two locations that resolve to the same folder leave one entry.
    for (const QString &folder : personalFolders) {
        const QString real = realPath(folder);
        // An unset XDG folder is the home itself; the home is not a personal folder.
        if (!real.isEmpty() && real != places.home && !places.personalFolders.contains(real))
            places.personalFolders << real;
    }
    for (const QString &system : {u"/proc"_s, u"/sys"_s, u"/dev"_s, u"/run"_s})
        places.restricted << system;
    // Mount points are stored as the table gives them, without calling realPath, which would have
    // to query the mounted file system.
    for (const QString &mount : remoteMounts(mountInfo))
        if (!places.restricted.contains(mount))
            places.restricted << mount;
    return places;
}

const LocalFilePlaces &LocalFilePlaces::system()
{
    // Built on the first call and kept for the life of the process, so a share mounted later is
    // not in the list.
    static const LocalFilePlaces places = [] {
        const QString home = QDir::homePath();
        QStringList personal;
        for (auto location : {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation,
                              QStandardPaths::PicturesLocation, QStandardPaths::MoviesLocation,
                              QStandardPaths::MusicLocation, QStandardPaths::PublicShareLocation})
            personal << QStandardPaths::writableLocation(location);
        QFile mountInfo(u"/proc/self/mountinfo"_s);
        QString mounts;
        // Without a readable mount table only the four fixed system folders are restricted.
        if (mountInfo.open(QIODevice::ReadOnly))
            mounts = QString::fromUtf8(mountInfo.readAll());
        return make(home, rootForHome(realPath(home)), personal, mounts);
    }();
    return places;
}

bool LocalFilePlaces::isHeavyName(const QString &name)
{
    static const QStringList heavy{u"node_modules"_s, u".build"_s, u"DerivedData"_s, u"Pods"_s,        u".git"_s,
                                   u"build"_s,        u"dist"_s,   u".cache"_s,      u".npm"_s,        u".yarn"_s,
                                   u"vendor"_s,       u"__pycache__"_s, u".venv"_s,  u"venv"_s,        u".tox"_s};
    // The whole name must match, case included: "build" is heavy, "Build" and "build2" are not.
    return heavy.contains(name);
}

bool LocalFilePlaces::isRestrictedRealPath(const QString &real) const
{
    return std::any_of(restricted.cbegin(), restricted.cend(),
                       [&](const QString &prefix) { return isSameOrBelow(real, prefix); });
}

bool LocalFilePlaces::isRestricted(const QString &path) const
{
    return isRestrictedRealPath(realPath(path));
}

bool LocalFilePlaces::isPersonal(const QString &path) const
{
    return personalFolders.contains(realPath(path));
}

bool LocalFilePlaces::isWithinRoot(const QString &path) const
{
    return isSameOrBelow(realPath(path), root);
}

QString LocalFilePlaces::confine(const QString &path) const
{
    // A relative path is refused, not resolved against the working directory.
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return root;
    const QString clean = QDir::cleanPath(path);
    // Symbolic links are resolved for the test only; the caller gets the cleaned path with its
    // links still in it.
    return isWithinRoot(clean) ? clean : root;
}

} // namespace obre::localfiles
