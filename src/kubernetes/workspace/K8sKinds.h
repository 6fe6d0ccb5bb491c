/*
 * Declares the functions that describe the resource kinds and builds the table shared by replica
 * workloads. replicaKind() hands K8sKindTable::of() four columns and a lambda that turns one
 * object into a row. The two function pointers supply the ready and desired counts, so such kinds
 * differ only in their type, those counts and the empty text.
 */
#pragma once

#include "kubernetes/workspace/K8sKindTable.h"

namespace obre {

// One function per kind file.
K8sKindTable applicationsKind();
K8sKindTable podsKind();
K8sKindTable deploymentsKind();
K8sKindTable statefulSetsKind();
K8sKindTable daemonSetsKind();
K8sKindTable replicaSetsKind();
K8sKindTable jobsKind();
K8sKindTable cronJobsKind();
K8sKindTable servicesKind();
K8sKindTable nodesKind();
K8sKindTable eventsKind();
// The kinds shown by name, namespace and age.
QList<K8sKindTable> basicKinds();

// A workload kind shown by name, namespace, ready replicas out of the desired ones, and age.
template<class T>
K8sKindTable replicaKind(QString emptyText, qint64 (*ready)(const T &), qint64 (*total)(const T &))
{
    return K8sKindTable::of<T>(std::move(emptyText), K8sFilterRule::namespaceAndSearch,
                               {{QStringLiteral("Name"), 320},
                                {QStringLiteral("Namespace"), 160},
                                {QStringLiteral("Ready"), 80, Qt::AlignRight | Qt::AlignVCenter},
                                {QStringLiteral("Age"), 60, Qt::AlignRight | Qt::AlignVCenter}},
                               [ready, total](const T &object, const QDateTime &now) {
                                   // The function pointers are captured by value, since the lambda
                                   // is used after replicaKind() has returned.
                                   const auto &meta = object.metadata;
                                   K8sRow row = kinds::baseRow(object.id(), meta ? meta->name : std::nullopt,
                                                               meta ? meta->namespaceName : std::nullopt);
                                   const qint64 readyCount = ready(object);
                                   const qint64 totalCount = total(object);
                                   // With 3 of 3 ready the row is healthy, with 1 of 3 a warning,
                                   // with 0 of 3 an error; 0 of 0 is healthy too.
                                   row.statusColor = readyCount >= totalCount
                                       ? kinds::healthy
                                       : (readyCount > 0 ? kinds::warning : kinds::error);
                                   // The cells must follow the order of the columns above.
                                   kinds::add(row, row.name);
                                   kinds::add(row, row.namespaceName);
                                   // Sorted by the ready share, not by the text: 9/10 gives 0.9
                                   // and 10/20 gives 0.5. With no desired replicas the key is 1.0,
                                   // which avoids dividing by zero.
                                   kinds::add(row, kinds::ready(readyCount, totalCount),
                                              totalCount > 0 ? double(readyCount) / double(totalCount) : 1.0);
                                   kinds::addAge(row, object.age(now), meta ? meta->creationTimestamp : std::nullopt);
                                   return row;
                               });
}

} // namespace obre
