#pragma once

#include "app/SessionToolbarValues.h"
#include "terminal/RemotePathSuggestion.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace obre {

// One name of a directory listing.
struct ListingEntry {
    QString name;
    bool isDir = false;
    bool operator==(const ListingEntry &) const = default;
};

// By name, ascending, case-insensitive in the user's locale; equal names keep their order.
void sortByName(QList<RemotePathSuggestion> &suggestions);
void sortByName(QList<ListingEntry> &entries);

// "<base>/<name>/" for each entry ("/<name>/" under the root), in the entries' order.
QStringList directoryPaths(const QString &base, const QList<ListingEntry> &entries);

// The directories of a listing whose lines mark directories with a trailing "/", narrowed
// to names that begin with the typed text (ignoring case).
QList<ListingEntry> directoryEntries(const QStringList &listingLines, const QString &typed);

// The suggestions whose names begin with the typed text, ignoring case.
QList<RemotePathSuggestion> filterSuggestions(const QList<RemotePathSuggestion> &suggestions, const QString &typed);

// Remembered texts that extend the typed text exactly (case-sensitive), without the typed
// text itself.
QStringList filterRemembered(const QStringList &remembered, const QString &typed);

// Whether the typed text holds any of the forbidden characters.
bool containsForbiddenCharacter(const QString &typed, const QSet<QChar> &forbidden);

// Whether the toolbar shows the same for both values; the web address alone never redraws it.
bool toolbarShowsSame(const SessionToolbarValues &a, const SessionToolbarValues &b);

inline constexpr const char *toolbarFill = "#353535";
inline constexpr const char *addressCapsuleRest = "#202124";
inline constexpr const char *addressCapsuleActive = "#2A2D31";

} // namespace obre
