#include "sessionlist/SessionListFilters.h"

#include "sessionlist/SessionListInputs.h"

#include <algorithm>

namespace obre {

namespace {

template<typename T, typename Keep>
QList<T> keep(const QList<T> &items, Keep keepIt)
{
    QList<T> kept;
    std::copy_if(items.begin(), items.end(), std::back_inserter(kept), keepIt);
    return kept;
}

} // namespace

QList<Session> groupSessionsWithoutSubgroup(const QList<Session> &sessions, const QString &group)
{
    return keep(sessions, [&](const Session &s) { return s.group == group && s.subgroup.isEmpty(); });
}

QList<Session> groupSessions(const QList<Session> &sessions, const QString &group)
{
    return keep(sessions, [&](const Session &s) { return s.group == group; });
}

QList<Session> subgroupSessions(const QList<Session> &sessions, const QString &subgroup)
{
    return keep(sessions, [&](const Session &s) { return s.subgroup == subgroup; });
}

QList<Session> subgroupSessions(const QList<Session> &sessions, const QString &group, const QString &subgroup)
{
    return keep(sessions, [&](const Session &s) { return s.group == group && s.subgroup == subgroup; });
}

QList<KubernetesClusterRecord> environmentClusters(const QList<KubernetesClusterRecord> &clusters, const QString &label)
{
    return keep(clusters, [&](const auto &c) { return displayName(c.environmentId) == label; });
}

QList<KubernetesClusterRecord> environmentClustersWithoutSubgroup(const QList<KubernetesClusterRecord> &clusters,
                                                                  const QString &label)
{
    return keep(clusters, [&](const auto &c) { return displayName(c.environmentId) == label && c.subgroup.isEmpty(); });
}

QList<KubernetesClusterRecord> environmentClusters(const QList<KubernetesClusterRecord> &clusters, const QString &label,
                                                   const QString &subgroup)
{
    return keep(clusters,
                [&](const auto &c) { return displayName(c.environmentId) == label && c.subgroup == subgroup; });
}

QList<std::pair<EnvironmentID, int>> environmentSessionCounts(const QList<Session> &sessions)
{
    QList<std::pair<EnvironmentID, int>> counts;
    for (EnvironmentID environment : {EnvironmentID::dev, EnvironmentID::staging, EnvironmentID::prod}) {
        const auto n = std::count_if(sessions.begin(), sessions.end(),
                                     [&](const Session &s) { return s.environment == environment; });
        if (n > 0)
            counts.append({environment, int(n)});
    }
    return counts;
}

void sortByEnvironmentWeight(QList<std::pair<EnvironmentID, int>> &pairs)
{
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto &a, const auto &b) { return environmentWeight(a.first) > environmentWeight(b.first); });
}

QList<QUuid> sessionIds(const QList<Session> &sessions, qsizetype from, qsizetype to)
{
    QList<QUuid> ids;
    for (qsizetype i = std::max<qsizetype>(from, 0); i < std::min(to, sessions.size()); ++i)
        ids.append(sessions[i].id);
    return ids;
}

QStringList sessionNames(const QList<Session> &sessions, qsizetype from, qsizetype to)
{
    QStringList names;
    for (qsizetype i = std::max<qsizetype>(from, 0); i < std::min(to, sessions.size()); ++i)
        names.append(sessions[i].name);
    return names;
}

} // namespace obre
