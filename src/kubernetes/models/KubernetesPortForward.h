#pragma once

#include "core/JsonReader.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUuid>

namespace obre::kube {

// A saved forward from a local port to a port of a cluster object, kept in "kubernetes.json".
// Whether it runs now is known to the port-forward manager; `isRunning` is only stored.
struct KubernetesPortForward {
    QUuid id;
    QUuid clusterId;
    QString clusterName;
    QString namespaceName; // "namespace"
    QString targetKind;    // as kubectl names it: "service", "pod", "deploy", ...
    QString targetName;
    qint64 localPort = 0;
    qint64 remotePort = 0;
    QString label;
    QDateTime createdAt;
    bool isRunning = false;

    // A new forward: a fresh id, now, not running.
    static KubernetesPortForward make(const QUuid &clusterId, const QString &clusterName, const QString &namespaceName,
                                      const QString &targetKind, const QString &targetName, qint64 localPort,
                                      qint64 remotePort, const QString &label);

    // "web :8080 → frontend:80".
    QString summaryText() const;

    // Every key is required; ids are UUID texts, the date is seconds since 2001-01-01 UTC.
    static KubernetesPortForward read(json::ObjectReader &reader);
    QJsonObject toJson() const;
    // The members of `toJson()` in the order a file lists them (a JSON object sorts its keys).
    static const QStringList &jsonMemberOrder();

    // Equal when the ids are.
    bool operator==(const KubernetesPortForward &other) const { return id == other.id; }
};

// The saved forwards of a stored list. A forward that does not read is left out and reported
// on the "[K8sState]" diagnostic line, so one damaged entry does not cost the others; only a
// value that is no list at all fails.
struct PortForwardList {
    QList<KubernetesPortForward> forwards;
    qsizetype skipped = 0;
};
std::expected<PortForwardList, json::DecodeError> readPortForwards(const json::Value &list);

} // namespace obre::kube
