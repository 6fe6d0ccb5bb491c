/*
 * Maps the editor page's URLs to files in the asset folder. locateRoot() finds that folder,
 * pageUrl() gives the address to load, and resolve() answers a request with a file and its MIME
 * type or with a denial that says why. resolve() checks the URL's scheme and host first, then the
 * root, then the path text, and consults the disk last.
 */
#include "files/editor/EditorAssetResolver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace obre::EditorAssets {

using namespace Qt::StringLiterals;

QUrl pageUrl()
{
    QUrl url;
    url.setScheme(QLatin1StringView(scheme));
    url.setHost(QLatin1StringView(host));
    url.setPath(u"/obre/index.html"_s);
    return url;
}

QString mimeType(const QString &extension)
{
    static const QHash<QString, QString> types{
        {u"html"_s, u"text/html"_s},
        {u"htm"_s, u"text/html"_s},
        {u"css"_s, u"text/css"_s},
        {u"js"_s, u"application/javascript"_s},
        {u"mjs"_s, u"application/javascript"_s},
        {u"json"_s, u"application/json"_s},
        {u"map"_s, u"application/json"_s},
        {u"xml"_s, u"application/xml"_s},
        {u"txt"_s, u"text/plain"_s},
        {u"svg"_s, u"image/svg+xml"_s},
        {u"png"_s, u"image/png"_s},
        {u"jpg"_s, u"image/jpeg"_s},
        {u"jpeg"_s, u"image/jpeg"_s},
        {u"gif"_s, u"image/gif"_s},
        {u"webp"_s, u"image/webp"_s},
        {u"ico"_s, u"image/vnd.microsoft.icon"_s},
        {u"ttf"_s, u"font/ttf"_s},
        {u"otf"_s, u"font/otf"_s},
        {u"woff"_s, u"font/woff"_s},
        {u"woff2"_s, u"font/woff2"_s},
        {u"wasm"_s, u"application/wasm"_s},
    };
    // Extensions match in any case, and unknown ones are served as plain bytes.
    return types.value(extension.toLower(), u"application/octet-stream"_s);
}

Resolution resolve(const QUrl &url, const std::optional<QString> &assetsRoot)
{
    const QString expectedScheme = QLatin1StringView(scheme);
    const QString expectedHost = QLatin1StringView(host);
    const QString urlScheme = url.scheme().toLower();
    if (urlScheme != expectedScheme)
        return Deny{u"scheme '%1' != '%2'"_s.arg(url.scheme().isEmpty() ? u"nil"_s : url.scheme(), expectedScheme)};
    if (url.host().toLower() != expectedHost)
        return Deny{u"host '%1' != '%2'"_s.arg(url.host().isEmpty() ? u"nil"_s : url.host(), expectedHost)};
    if (!assetsRoot)
        return Deny{u"EditorAssets bundle resource missing \u2014 the asset folder may not be installed"_s};

    // Decoded before the checks below, so that they see the characters the file name will have:
    // %0A is tested as a line feed.
    QString path = url.path(QUrl::FullyDecoded);
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    if (path.isEmpty())
        return Deny{u"empty path"_s};
    for (const QChar c : std::as_const(path))
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return Deny{u"control character in path"_s};
    // Matches two dots anywhere, so a name such as a..b.js is denied too.
    if (path.contains(u".."))
        return Deny{u"'..' segment in path"_s};

    // Both sides are cleaned so that the comparison is between normalized paths. The prefix ends
    // in a slash, otherwise the root /x/assets would also admit /x/assets2/a.js; a root of /
    // already has one.
    const QString root = QDir::cleanPath(*assetsRoot);
    const QString candidate = QDir::cleanPath(root + u'/' + path);
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    if (candidate != root && !candidate.startsWith(prefix))
        return Deny{u"path escapes EditorAssets: "_s + candidate};
    // The root itself passes the prefix test but is a directory, so it is denied here. The type
    // follows the last suffix: a.min.js counts as js.
    const QFileInfo info(candidate);
    if (info.exists() && !info.isDir())
        return Allow{candidate, mimeType(info.suffix())};
    return Deny{u"not a regular file: "_s + info.fileName()};
}

// The first folder that holds obre/index.html wins, in the order environment, program folder,
// shared folder, build folder. An environment folder without that page is passed over, not
// reported.
std::optional<QString> locateRoot()
{
    QStringList candidates;
    if (const QString fromEnvironment = qEnvironmentVariable("OBRE_EDITOR_ASSETS"); !fromEnvironment.isEmpty())
        candidates << fromEnvironment;
    // applicationDirPath() needs an application object, so without one these two places are left
    // out.
    if (QCoreApplication::instance()) {
        const QString programFolder = QCoreApplication::applicationDirPath();
        candidates << programFolder + u"/EditorAssets"_s << programFolder + u"/../share/obre/EditorAssets"_s;
    }
#ifdef OBRE_BUILD_EDITOR_ASSETS
    candidates << QStringLiteral(OBRE_BUILD_EDITOR_ASSETS);
#endif
    for (const QString &candidate : std::as_const(candidates))
        if (QFileInfo::exists(candidate + u"/obre/index.html"_s))
            return QDir::cleanPath(candidate);
    return std::nullopt;
}

} // namespace obre::EditorAssets
