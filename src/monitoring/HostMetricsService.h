#pragma once

#include "model/Session.h"
#include "monitoring/HostMetricHistory.h"
#include "monitoring/HostProbeRun.h"
#include "monitoring/HostRuntimeMetrics.h"
#include "monitoring/ProbeTasks.h"
#include "terminal/ConnectivityFailureCause.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>

namespace obre {

// The latest metrics reading of every SSH host, the cause of its last failure and its
// recent history, by session id. At most one probe per session runs; a refreshed session's
// running probe is stopped and its result never lands. UI thread only.
class HostMetricsService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 freshSeconds = 30;

    explicit HostMetricsService(HostProbeEnvironment environment, QObject *parent = nullptr);
    explicit HostMetricsService(QObject *parent = nullptr);

    const QSet<QUuid> &inFlight() const { return m_inFlight; }
    const QHash<QUuid, MetricsProbeState> &metricsStates() const { return m_states; }
    const QHash<QUuid, ConnectivityFailureCause> &failureCauses() const { return m_failureCauses; }
    const QHash<QUuid, HostMetricHistory> &histories() const { return m_histories; }

    MetricsProbeState state(const QUuid &id) const { return m_states.value(id); }
    std::optional<ConnectivityFailureCause> failureCause(const QUuid &id) const;
    const HostRuntimeMetrics *metrics(const QUuid &id) const;

    // Starts a probe unless one runs; true when it started one. A quiet probe keeps an
    // available reading on show while it runs. A session that is not SSH becomes unavailable.
    bool beginProbe(const Session &session, bool quiet);
    // Probes unless a probe runs or the reading is younger than 30 seconds.
    void startProbe(const Session &session);
    // Drops the reading and probes again (nothing while a probe runs).
    void refresh(const Session &session);
    // Stops the session's probe and drops its state, cause and history.
    void forget(const QUuid &id);
    void copyState(const QUuid &from, const QUuid &to);
    // A state learned elsewhere (another window's service, tests), with its failure cause.
    void seed(const QUuid &id, MetricsProbeState state, std::optional<ConnectivityFailureCause> cause);

    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

signals:
    void metricsChanged();
    void inFlightChanged();

private:
    void setState(const QUuid &id, MetricsProbeState state);
    void applyOutcome(const Session &session, HostProbeOutcome outcome);

    HostProbeEnvironment m_environment;
    QSet<QUuid> m_inFlight;
    QHash<QUuid, MetricsProbeState> m_states;
    QHash<QUuid, ConnectivityFailureCause> m_failureCauses;
    QHash<QUuid, HostMetricHistory> m_histories;
    ProbeTasks<QUuid> m_tasks;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTimeUtc(); };
};

} // namespace obre
