/*
 * Works out which session groups the bookmarks show, the order of sessions in a group, and what a
 * group's name implies for deletion and environment. Groups are plain names compared with each
 * session's group text.
 */
#include "app/SessionBookmarks.h"

#include <QCollator>

#include <algorithm>

namespace obre::SessionBookmarks {

// Keeps the given order and drops names without a session. A group missing from the given names is
// not added, even if sessions belong to it.
QStringList visibleGroups(const QStringList &orderedGroupNames, const QList<Session> &sessions)
{
    QStringList shown;
    for (const QString &name : orderedGroupNames)
        if (std::any_of(sessions.cbegin(), sessions.cend(), [&](const Session &s) { return s.group == name; }))
            shown.append(name);
    return shown;
}

QList<Session> groupSessions(const QString &group, const QList<Session> &sessions)
{
    QList<Session> members;
    for (const Session &s : sessions)
        if (s.group == group)
            members.append(s);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The stable sort leaves sessions with equal names, such as "Web" and "web", in their incoming
    // order.
    std::stable_sort(members.begin(), members.end(), [&](const Session &a, const Session &b) {
        return collator.compare(a.displayName(), b.displayName()) < 0;
    });
    return members;
}

bool canDeleteGroup(const QString &group)
{
    if (group == u"LOCAL")
        return false;
    // Upper-cased so that the spelling's case does not matter when compared with the environment
    // names.
    const QString upper = group.toUpper();
    for (EnvironmentID environment : {EnvironmentID::dev, EnvironmentID::staging, EnvironmentID::prod})
        if (upper == displayName(environment))
            return false;
    return true;
}

EnvironmentID environmentForGroup(const QString &group)
{
    for (EnvironmentID environment : {EnvironmentID::dev, EnvironmentID::staging, EnvironmentID::prod})
        if (group == displayName(environment))
            return environment;
    // A group that matches no environment name, such as one the user made, counts as dev.
    return EnvironmentID::dev;
}

} // namespace obre::SessionBookmarks
