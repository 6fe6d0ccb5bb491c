#include "sessionlist/SessionListInputs.h"

#include "model/SubgroupColorKey.h"

namespace obre {

QString subgroupSectionKey(const QString &group, const QString &subgroup)
{
    return subgroupColorKey(group, subgroup);
}

std::optional<EnvironmentID> environmentOfGroup(const QString &group)
{
    for (EnvironmentID environment : allEnvironments) {
        if (group == displayName(environment))
            return environment;
    }
    return std::nullopt;
}

int environmentWeight(EnvironmentID environment)
{
    switch (environment) {
    case EnvironmentID::dev:
        return 0;
    case EnvironmentID::staging:
        return 1;
    case EnvironmentID::prod:
        return 3;
    }
    return 0;
}

QString groupColorHex(const SessionListInputs &inputs, const QString &group)
{
    if (group == QStringLiteral("LOCAL"))
        return QStringLiteral("#8E8E93");
    if (const auto environment = environmentOfGroup(group))
        return environmentColorHex(*environment);
    return inputs.groupColors.value(group, QStringLiteral("#93C5FD"));
}

QString subgroupColorHex(const SessionListInputs &inputs, const QString &group, const QString &subgroup,
                         const QString &fallbackHex)
{
    return storedSubgroupColor(inputs.subgroupColors, group, subgroup).value_or(fallbackHex);
}

QString connectionKey(const Session &session)
{
    switch (session.type) {
    case SessionType::local:
        return QStringLiteral("local");
    case SessionType::web:
        return QStringLiteral("Web|") + session.id.toString(QUuid::WithoutBraces).toUpper();
    case SessionType::ssh:
    case SessionType::telnet:
    case SessionType::rdp:
        break;
    }
    return toRaw(session.type) + u'|' + session.host.toLower() + u'|' + QString::number(session.port) + u'|'
        + session.username.toLower();
}

bool isRowActive(const SessionListInputs &inputs, const Session &session)
{
    if (!inputs.selectedTab)
        return false;
    const WorkspaceTab &tab = *inputs.selectedTab;
    if (tab.kind() != sessionTabKind(session.type))
        return false;
    switch (session.type) {
    case SessionType::web:
    case SessionType::rdp:
        return tab.session.id == session.id;
    case SessionType::ssh:
    case SessionType::local:
    case SessionType::telnet:
        break;
    }
    return connectionKey(tab.session) == connectionKey(session);
}

std::optional<QString> probeFailureTooltip(const InventoryProbeState &probe)
{
    if (const auto message = probe.failure(); message && !message->isEmpty())
        return QStringLiteral("Connection failed: ") + *message;
    return std::nullopt;
}

bool hasListContent(const QList<Session> &sessions, qsizetype clusterCount)
{
    return std::any_of(sessions.begin(), sessions.end(), [](const Session &s) { return s.type != SessionType::local; })
        || clusterCount > 0;
}

std::optional<QUuid> selectedClusterId(const SessionListInputs &inputs)
{
    if (inputs.selectedTab && inputs.selectedTab->kubernetes())
        return inputs.selectedTab->id;
    return std::nullopt;
}

QList<Session> visibleSessionsInOrder(const SessionListInputs &inputs, const QSet<QString> &collapsed)
{
    QHash<QString, QHash<QString, QList<const Session *>>> byGroup;
    for (const Session &session : inputs.sessions)
        byGroup[session.group][session.subgroup].append(&session);
    QList<Session> order;
    for (const QString &group : inputs.groupNames) {
        if (collapsed.contains(group))
            continue;
        const auto &members = byGroup.value(group);
        for (const Session *session : members.value(QString()))
            order.append(*session);
        for (const QString &subgroup : inputs.subgroups.value(group)) {
            if (subgroup.isEmpty() || collapsed.contains(subgroupSectionKey(group, subgroup)))
                continue;
            for (const Session *session : members.value(subgroup))
                order.append(*session);
        }
    }
    return order;
}

} // namespace obre
