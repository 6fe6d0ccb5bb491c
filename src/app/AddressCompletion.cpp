#include "app/AddressCompletion.h"

#include <QCollator>

#include <algorithm>
#include <tuple>

namespace obre {

namespace {

template<typename T>
void stableSortByName(QList<T> &items)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(items.begin(), items.end(),
                     [&](const T &a, const T &b) { return collator.compare(a.name, b.name) < 0; });
}

bool startsWithIgnoringCase(const QString &name, const QString &typed)
{
    return name.toLower().startsWith(typed.toLower());
}

} // namespace

void sortByName(QList<RemotePathSuggestion> &suggestions)
{
    stableSortByName(suggestions);
}

void sortByName(QList<ListingEntry> &entries)
{
    stableSortByName(entries);
}

QStringList directoryPaths(const QString &base, const QList<ListingEntry> &entries)
{
    QStringList paths;
    for (const ListingEntry &entry : entries)
        paths << (base == QLatin1String("/") ? QString() : base) + u'/' + entry.name + u'/';
    return paths;
}

QList<ListingEntry> directoryEntries(const QStringList &listingLines, const QString &typed)
{
    QList<ListingEntry> entries;
    for (const QString &line : listingLines) {
        if (!line.endsWith(u'/'))
            continue;
        const QString name = line.chopped(1);
        if (name.isEmpty() || (!typed.isEmpty() && !startsWithIgnoringCase(name, typed)))
            continue;
        entries.append({name, true});
    }
    return entries;
}

QList<RemotePathSuggestion> filterSuggestions(const QList<RemotePathSuggestion> &suggestions, const QString &typed)
{
    QList<RemotePathSuggestion> kept;
    for (const RemotePathSuggestion &suggestion : suggestions)
        if (startsWithIgnoringCase(suggestion.name, typed))
            kept.append(suggestion);
    return kept;
}

QStringList filterRemembered(const QStringList &remembered, const QString &typed)
{
    QStringList kept;
    for (const QString &text : remembered)
        if (text.startsWith(typed) && text != typed)
            kept << text;
    return kept;
}

bool containsForbiddenCharacter(const QString &typed, const QSet<QChar> &forbidden)
{
    return std::any_of(typed.cbegin(), typed.cend(), [&](QChar c) { return forbidden.contains(c); });
}

bool toolbarShowsSame(const SessionToolbarValues &a, const SessionToolbarValues &b)
{
    const auto shown = [](const SessionToolbarValues &v) {
        return std::tie(v.selectedTabKind, v.selectedTabSessionId, v.canGoBack, v.canGoForward, v.backTip, v.forwardTip,
                        v.hasSplit, v.sidebarSection, v.activeWebIsLoading, v.addressBarSession, v.addressBarPath,
                        v.isFavorite, v.webDisplayURL, v.localFilePath, v.webSecurityState);
    };
    return shown(a) == shown(b);
}

} // namespace obre
