#include "sftp/SFTPItem.h"

#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QStringList>

namespace obre {

namespace {

QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1).toLower();
}

bool among(const QString &ext, std::initializer_list<const char *> list)
{
    for (const char *entry : list)
        if (ext == QLatin1StringView(entry))
            return true;
    return false;
}

} // namespace

QString SFTPItem::shownName() const
{
    return isSymlink && !linkTarget.isEmpty() ? name + QStringLiteral(" -> ") + linkTarget : name;
}

QString SFTPItem::kindLabel() const
{
    if (isDirectory)
        return QStringLiteral("Folder");
    if (isSymlink)
        return QStringLiteral("Symbolic Link");
    const QString ext = extensionOf(name);
    if (ext == QLatin1StringView("py"))
        return QStringLiteral("Python Script");
    if (among(ext, {"sh", "bash"}))
        return QStringLiteral("Shell Script");
    if (ext == QLatin1StringView("swift"))
        return QStringLiteral("Swift Source");
    if (ext == QLatin1StringView("json"))
        return QStringLiteral("JSON File");
    if (ext == QLatin1StringView("txt"))
        return QStringLiteral("Text Document");
    if (ext == QLatin1StringView("md"))
        return QStringLiteral("Markdown");
    if (among(ext, {"zip", "gz", "tar"}))
        return QStringLiteral("Archive");
    if (!ext.isEmpty())
        return ext.toUpper() + QStringLiteral(" File");
    return QStringLiteral("File");
}

QString SFTPItem::iconName() const
{
    if (isSymlink)
        return QStringLiteral("link");
    if (isDirectory)
        return QStringLiteral("folder.fill");
    const QString ext = extensionOf(name);
    if (among(ext, {"jpg", "jpeg", "png", "gif", "svg"}))
        return QStringLiteral("photo.fill");
    if (among(ext, {"mp4", "mov", "avi"}))
        return QStringLiteral("film.fill");
    if (among(ext, {"zip", "tar", "gz", "7z"}))
        return QStringLiteral("archivebox.fill");
    if (among(ext, {"swift", "py", "js", "ts", "c", "cpp", "go", "rs", "sh"}))
        return QStringLiteral("doc.text.fill");
    return QStringLiteral("doc.fill");
}

size_t qHash(const SFTPItem &item, size_t seed)
{
    return qHashMulti(seed, item.path, item.name, item.size, item.isDirectory, item.isSymlink, item.permissions,
                      item.modified, item.linkTarget);
}

QList<Breadcrumb> breadcrumbTrail(const QString &path)
{
    QList<Breadcrumb> trail{{QStringLiteral("/"), QStringLiteral("/")}};
    QString running;
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        running += QLatin1Char('/') + part;
        trail.append({part, running});
    }
    return trail;
}

} // namespace obre
