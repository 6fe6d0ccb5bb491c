#include "terminal/RemotePathSuggestion.h"

#include <algorithm>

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

QList<RemotePathSuggestion> rankRemotePathCompletions(QList<RemotePathEntry> entries, const QString &folder,
                                                      const QString &prefix)
{
    const QString lowered = prefix.toLower();
    const bool hidden = prefix.startsWith(QLatin1Char('.'));
    entries.removeIf([&](const RemotePathEntry &entry) {
        return entry.name.isEmpty() || (!hidden && entry.name.startsWith(QLatin1Char('.')))
            || !entry.name.toLower().startsWith(lowered);
    });
    std::stable_sort(entries.begin(), entries.end(), [](const RemotePathEntry &a, const RemotePathEntry &b) {
        if (a.isDirectory != b.isDirectory)
            return a.isDirectory;
        return QString::localeAwareCompare(a.name.toLower(), b.name.toLower()) < 0;
    });
    QList<RemotePathSuggestion> suggestions;
    suggestions.reserve(entries.size());
    for (const RemotePathEntry &entry : std::as_const(entries))
        suggestions.append({entry.name, joinRemotePath(folder, entry.name, entry.isDirectory), entry.isDirectory});
    return suggestions;
}

} // namespace obre
