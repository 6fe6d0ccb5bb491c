#pragma once

#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "model/Session.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <utility>

namespace obre {

// Membership filters of the list's groups; every one keeps the input order and compares
// names exactly.
QList<Session> groupSessionsWithoutSubgroup(const QList<Session> &sessions, const QString &group);
QList<Session> groupSessions(const QList<Session> &sessions, const QString &group);
// The sessions of the subgroup in every group.
QList<Session> subgroupSessions(const QList<Session> &sessions, const QString &subgroup);
QList<Session> subgroupSessions(const QList<Session> &sessions, const QString &group, const QString &subgroup);
// Clusters by the display name of their environment ("DEV", "STAGING", "PROD").
QList<KubernetesClusterRecord> environmentClusters(const QList<KubernetesClusterRecord> &clusters,
                                                   const QString &label);
QList<KubernetesClusterRecord> environmentClustersWithoutSubgroup(const QList<KubernetesClusterRecord> &clusters,
                                                                  const QString &label);
QList<KubernetesClusterRecord> environmentClusters(const QList<KubernetesClusterRecord> &clusters, const QString &label,
                                                   const QString &subgroup);

// Per environment with sessions, the number of them: DEV, STAGING, PROD, in this order.
QList<std::pair<EnvironmentID, int>> environmentSessionCounts(const QList<Session> &sessions);
// A stable sort of the pairs by the environment's weight, highest first: PROD, STAGING, DEV.
void sortByEnvironmentWeight(QList<std::pair<EnvironmentID, int>> &pairs);

// The ids of the sessions at positions [from, to) of the list.
QList<QUuid> sessionIds(const QList<Session> &sessions, qsizetype from, qsizetype to);
QStringList sessionNames(const QList<Session> &sessions, qsizetype from, qsizetype to);

} // namespace obre
