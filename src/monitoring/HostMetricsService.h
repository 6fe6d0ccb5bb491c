#pragma once

#include "monitoring/HostProbeState.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

namespace obre {

// One reading of a host's figures.
struct HostMetricSample {
    QDateTime takenAt;
    double cpuPercent = 0;
    double memoryPercent = 0;
    double diskPercent = 0;

    bool operator==(const HostMetricSample &) const = default;
};

// The latest readings of every SSH host, by session id. UI thread only.
class HostMetricsService : public QObject {
    Q_OBJECT
public:
    static HostMetricsService &shared();

    explicit HostMetricsService(QObject *parent = nullptr);

    QHash<QUuid, HostProbeState> probeStates;
    QHash<QUuid, QString> lastFailureCauses;
    QHash<QUuid, QList<HostMetricSample>> history;

    // Gives `to` a copy of what is held for `from` (probe state, last failure cause, metric
    // history, each only when present); `from` keeps them.
    void copyMetrics(const QUuid &from, const QUuid &to);

signals:
    void metricsChanged();
};

} // namespace obre
