/*
 * Lifts saved data from older schema versions to newer ones. The version 1 layout is converted to
 * version 2, the step to 3 files sessions under environment names, and the step to 7 gathers local
 * sessions under "LOCAL". Each step takes the data by value, returns the changed copy and stamps
 * its version. None checks the version it receives, so the caller must pick the steps and their
 * order.
 */
#include "model/StorageManager.h"

#include <QHash>

namespace obre {

static QSet<QString> environmentNames()
{
    QSet<QString> names;
    for (EnvironmentID environment : allEnvironments)
        names.insert(displayName(environment));
    return names;
}

// The old group name survives as the subgroup when that is free: group "Billing" in the prod
// environment becomes group PROD, subgroup "Billing". An existing subgroup wins, and "General" is
// not carried over.
Session StorageManager::regroupSessionForV3(Session session, const QSet<QString> &environmentNames)
{
    // A group that already is an environment name is kept, even for local sessions or when it
    // differs from the session's own environment.
    if (environmentNames.contains(session.group))
        return session;
    if (session.type == SessionType::local) {
        session.group = QStringLiteral("LOCAL");
        return session;
    }
    if (session.subgroup.isEmpty() && !session.group.isEmpty() && session.group != u"General")
        session.subgroup = session.group;
    session.group = displayName(session.environment);
    return session;
}

// "a/b/c" -> {"a", "b/c"}; leading "/" skipped, an empty remainder dropped.
static QStringList splitOnce(const QString &key)
{
    // "/a/b" gives {"a", "b"}, "a/" gives {"a"} and "//" gives an empty list.
    qsizetype start = 0;
    while (start < key.size() && key.at(start) == u'/')
        ++start;
    if (start == key.size())
        return {};
    const qsizetype slash = key.indexOf(u'/', start);
    if (slash < 0)
        return {key.mid(start)};
    const QString rest = key.mid(slash + 1);
    if (rest.isEmpty())
        return {key.mid(start, slash - start)};
    return {key.mid(start, slash - start), rest};
}

AppSavedData StorageManager::migrateToV3(AppSavedData data)
{
    const QSet<QString> names = environmentNames();

    // The environment of the first session filed under each old group name.
    QHash<QString, QString> targetByGroup;
    // Must run before the sessions are regrouped, since that overwrites the old group names. The
    // first session decides: if "Billing" holds a prod session and then a dev one, it maps to
    // PROD.
    for (const Session &session : std::as_const(data.sessions))
        if (!targetByGroup.contains(session.group))
            targetByGroup.insert(session.group, displayName(session.environment));
    const auto target = [&targetByGroup](const QString &group) {
        // A group that held no sessions has no environment to follow and goes to DEV.
        return targetByGroup.value(group, QStringLiteral("DEV"));
    };

    for (Session &session : data.sessions)
        session = regroupSessionForV3(std::move(session), names);

    // Every environment gets an entry, even an empty one. Subgroups of old groups are then merged
    // into their target, skipping names already there.
    QMap<QString, QStringList> subgroups;
    for (EnvironmentID environment : allEnvironments) {
        const QString name = displayName(environment);
        subgroups.insert(name, data.customSubgroups.value(name));
    }
    for (auto it = data.customSubgroups.constBegin(); it != data.customSubgroups.constEnd(); ++it) {
        if (names.contains(it.key()))
            continue;
        QStringList &list = subgroups[target(it.key())];
        for (const QString &subgroup : it.value())
            if (!list.contains(subgroup))
                list << subgroup;
    }
    data.customSubgroups = subgroups;

    QMap<QString, QString> subgroupColors;
    for (auto it = data.subgroupColors.constBegin(); it != data.subgroupColors.constEnd(); ++it) {
        const QStringList parts = splitOnce(it.key());
        // Only "group/subgroup" keys are kept. With "Billing" mapped to PROD, "Billing/api"
        // becomes "PROD/api"; if two old keys end up equal, the later one in key order wins.
        if (parts.size() != 2)
            continue;
        if (names.contains(parts[0]))
            subgroupColors.insert(it.key(), it.value());
        else
            subgroupColors.insert(target(parts[0]) + u'/' + parts[1], it.value());
    }
    data.subgroupColors = subgroupColors;

    // Group colours are not remapped: those of old groups are dropped. erase() returns the next
    // iterator, so the loop header has no increment.
    for (auto it = data.groupColors.begin(); it != data.groupColors.end();)
        it = names.contains(it.key()) ? std::next(it) : data.groupColors.erase(it);

    data.customLabels.clear();
    data.schemaVersion = 3;
    return data;
}

// Catches local sessions that regroupSessionForV3 leaves in place, such as one filed under DEV.
AppSavedData StorageManager::migrateToV7(AppSavedData data)
{
    for (Session &session : data.sessions)
        if (session.type == SessionType::local && session.group != u"LOCAL")
            session.group = QStringLiteral("LOCAL");
    data.schemaVersion = 7;
    return data;
}

AppSavedData StorageManager::convertLegacyV1(const LegacyAppSavedDataV1 &legacy)
{
    AppSavedData data;
    // Version 2 still has the old grouping; the fields below are copied without remapping, which
    // is left to migrateToV3.
    data.schemaVersion = 2;
    data.sessions.reserve(legacy.sessions.size());
    for (const LegacySessionV1 &session : legacy.sessions)
        data.sessions << Session::fromLegacy(session);
    data.customLabels = legacy.customLabels;
    data.customSubgroups = legacy.customSubgroups;
    data.groupColors = legacy.groupColors;
    data.subgroupColors = legacy.subgroupColors;
    return data;
}

} // namespace obre
