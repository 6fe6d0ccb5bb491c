#pragma once

#include <QString>
#include <QStringList>

namespace obre::localfiles {

// Where the local browser may go and what it never measures: the folder it never leaves
// (the users' folder), the user's personal folders, heavy build and package folders by name,
// and the restricted places (kernel and runtime file systems, FUSE and network mounts). Every
// test compares real paths, symbolic links resolved, component by component.
struct LocalFilePlaces {
    QString home;
    QString root;
    QStringList personalFolders; // real paths
    QStringList restricted;      // real paths; everything below them is restricted too

    // This user's places, read once: home and the XDG user folders, the mounts of the moment.
    static const LocalFilePlaces &system();
    // The places of a given home; mountInfo is the text of /proc/self/mountinfo.
    static LocalFilePlaces make(const QString &home, const QString &root, const QStringList &personalFolders,
                                const QString &mountInfo);
    // The users' folder holding a home: "/home" for "/home/ann", the home itself elsewhere.
    static QString rootForHome(const QString &home);
    // FUSE and network mount points listed in a mountinfo text.
    static QStringList remoteMounts(const QString &mountInfo);
    static bool isHeavyName(const QString &name);

    bool isRestricted(const QString &path) const;
    bool isPersonal(const QString &path) const;
    // Restricted for a path already resolved (the size walk's paths are real).
    bool isRestrictedRealPath(const QString &realPath) const;
    bool isWithinRoot(const QString &path) const;
    // The path when it lies within the root once resolved, else the root.
    QString confine(const QString &path) const;
};

// The path with every symbolic link resolved; for a path that does not exist, its nearest
// existing ancestor resolved and the rest appended.
QString realPath(const QString &path);
// path equals prefix or lies below it ("/run" holds "/run/user", not "/runner").
bool isSameOrBelow(const QString &path, const QString &prefix);

} // namespace obre::localfiles
