#include "runbooks/workbench/RunbookSessionTargets.h"

namespace obre {

QList<Session> chosenSessions(const QSet<TargetIdent> &selected, const QList<Session> &sessions,
                              std::initializer_list<SessionType> types)
{
    QList<Session> out;
    QSet<QUuid> seen;
    for (const Session &session : sessions) {
        if (seen.contains(session.id) || !selected.contains(TargetIdent::session(session.id)))
            continue;
        seen.insert(session.id); // the first saved record of an id counts
        if (std::ranges::find(types, session.type) != types.end())
            out << session;
    }
    return out;
}

QString environmentBadge(EnvironmentID environment)
{
    switch (environment) {
    case EnvironmentID::dev:
        return QStringLiteral("DEV");
    case EnvironmentID::staging:
        return QStringLiteral("STAGING");
    case EnvironmentID::prod:
        return QStringLiteral("PROD");
    }
    return {};
}

QString environmentBadgeColor(EnvironmentID environment)
{
    switch (environment) {
    case EnvironmentID::dev:
        return QStringLiteral("#48BB78");
    case EnvironmentID::staging:
        return QStringLiteral("#4A90D9");
    case EnvironmentID::prod:
        return QStringLiteral("#E74C3C");
    }
    return {};
}

} // namespace obre
