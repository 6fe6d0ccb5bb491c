#include "terminal/RemotePathSuggestion.h"

namespace obre {

RemotePathCompletionQuery splitRemotePathForCompletion(const QString &typed)
{
    if (typed.isEmpty())
        return {typed, QStringLiteral("/"), {}};
    if (typed.endsWith(QLatin1Char('/')))
        return {typed, typed, {}};
    // Trailing slashes aside (handled above), the last component follows the last "/".
    const qsizetype slash = typed.lastIndexOf(QLatin1Char('/'));
    const QString prefix = typed.mid(slash + 1);
    QString parent = slash < 0 ? QString() : typed.left(slash);
    while (parent.size() > 1 && parent.endsWith(QLatin1Char('/')))
        parent.chop(1);
    const QString folder =
        parent.isEmpty() || parent == QLatin1String("/") ? QStringLiteral("/") : parent + QLatin1Char('/');
    return {typed, folder, prefix};
}

QString joinRemotePath(const QString &folder, const QString &name, bool isDirectory)
{
    QString path;
    if (folder == QLatin1String("/")) {
        path = QLatin1Char('/') + name;
    } else {
        path = folder;
        if (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        path += QLatin1Char('/') + name;
    }
    if (isDirectory)
        path += QLatin1Char('/');
    return path;
}

} // namespace obre
