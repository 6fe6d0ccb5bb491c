#pragma once

#include <QString>

namespace obre {

// One entry of a remote folder.
struct SFTPItem {
    QString path; // full remote path, built here from the listed folder and the name
    QString name;
    qint64 size = 0;
    bool isDirectory = false; // a link to a folder is a link
    bool isSymlink = false;
    QString permissions; // "drwxr-xr-x"
    QString modified;    // "Jan 5"
    QString linkTarget;  // a link's target as stored; empty otherwise

    // "Folder", "Symbolic Link", "Python Script", "JPG File", "File", …
    QString kindLabel() const;
    // The name as the table shows it: a link with where it points, "data -> /srv/data".
    QString shownName() const;
    // The symbol of its icon: "link", "folder.fill", "photo.fill", …
    QString iconName() const;

    bool operator==(const SFTPItem &) const = default;
};

size_t qHash(const SFTPItem &item, size_t seed = 0);

// The size of one folder as measured.
struct FolderSizeState {
    enum class Case { calculated, calculating, failed, notApplicable };
    Case state = Case::notApplicable;
    qint64 bytes = 0; // calculated only

    static FolderSizeState calculated(qint64 bytes) { return {Case::calculated, bytes}; }
    bool operator==(const FolderSizeState &) const = default;
};

// One crumb of a remote path: ("/", "/"), ("var", "/var"), ("log", "/var/log").
struct Breadcrumb {
    QString title;
    QString path;
    bool operator==(const Breadcrumb &) const = default;
};

QList<Breadcrumb> breadcrumbTrail(const QString &path);

} // namespace obre
