#pragma once

#include "terminal/TerminalTheme.h"

#include <QList>
#include <QString>

#include <optional>

namespace obre {

// One importable iTerm2 profile and the theme made from its colours. Identified by id (the
// profile's "Guid").
struct ITermProfileSummary {
    QString id;
    QString name;
    TerminalTheme theme;

    bool operator==(const ITermProfileSummary &) const = default;
};

// "~/Library/Preferences/com.googlecode.iterm2.plist" under the user's home folder.
QString defaultITermPreferencesPath();
// The path as the messages show it, "~/" in place of the home folder.
QString abbreviatedHomePath(const QString &path);

// The usable profiles of an iTerm2 preferences file (XML or binary property list), in file
// order, never de-duplicated; none when the file is missing, unreadable, not a property list,
// or its "New Bookmarks" is not a list of profiles. Reads only.
QList<ITermProfileSummary> loadITermProfiles(const QString &path = defaultITermPreferencesPath());
QList<ITermProfileSummary> parseITermPreferences(const QByteArray &data);

// "iTerm2 plist not found or unreadable at …".
QString iTermProfilesUnreadableMessage(const QString &path = defaultITermPreferencesPath());

} // namespace obre
