#pragma once

#include "model/EnvironmentID.h"
#include "model/Session.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace obre {

// The folders of the bookmarks bar and what each folder's menu offers.
namespace SessionBookmarks {

// The ordered group names that at least one session uses (exact, case-sensitive).
QStringList visibleGroups(const QStringList &orderedGroupNames, const QList<Session> &sessions);
// The folder's sessions, subgroups included, by display name ignoring case.
QList<Session> groupSessions(const QString &group, const QList<Session> &sessions);
// "LOCAL" and the environment folders (in any case) stay.
bool canDeleteGroup(const QString &group);
// The environment whose display name is the folder's name exactly; DEV otherwise.
EnvironmentID environmentForGroup(const QString &group);

} // namespace SessionBookmarks
} // namespace obre
