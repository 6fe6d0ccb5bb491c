#pragma once

#include "model/Session.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <chrono>
#include <functional>
#include <optional>

namespace obre {

class HostMetricsService;
class MainQueue;

// Keeps the metrics of SSH hosts fresh while a monitoring view is on screen: a cycle at
// once and then 30 seconds after each cycle, the focused host first and then the hosts
// whose reading is oldest, while fewer than four metrics probes run system-wide. UI thread.
class MonitoringRefreshCoordinator : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)
public:
    static constexpr std::chrono::seconds interval{30};
    static constexpr int maxInFlight = 4;

    // What a cycle needs of the metrics service.
    struct Probes {
        std::function<QSet<QUuid>()> inFlight;
        // When the host's latest reading was collected; nothing without an available reading.
        std::function<std::optional<QDateTime>(const QUuid &)> collectedAt;
        // Starts a background probe; true when it started one.
        std::function<bool(const Session &)> launch;
    };
    struct Environment {
        Probes probes;
        MainQueue *queue = nullptr; // the event loop's timers when null
        std::function<QDateTime()> now;
    };

    // The probes of the program's metrics service.
    static Probes probesOf(HostMetricsService &metrics);

    explicit MonitoringRefreshCoordinator(Environment environment, QObject *parent = nullptr);

    bool isActive() const { return m_loopGeneration != 0; }
    std::optional<QDateTime> lastCycleAt() const { return m_lastCycleAt; }
    qint64 visibility() const { return m_visibility; }

    void setHostsProvider(std::function<QList<Session>()> provider) { m_hostsProvider = std::move(provider); }
    void setFocusedHostId(std::optional<QUuid> id) { m_focusedHostId = id; }
    std::optional<QUuid> focusedHostId() const { return m_focusedHostId; }

    // A view came on screen: the first one starts the loop, whose first cycle runs at once.
    void beginVisibility();
    // A view left the screen: the last one stops the loop. Probes already started go on.
    void endVisibility();
    // One cycle now, whatever the visibility; the loop's rhythm is unchanged.
    void refreshNow();

signals:
    void isActiveChanged();
    void lastCycleAtChanged();

private:
    void runCycle();
    void scheduleCycle(std::chrono::milliseconds delay);

    Environment m_environment;
    qint64 m_visibility = 0;
    quint64 m_loopGeneration = 0; // 0: no loop
    quint64 m_nextGeneration = 1;
    std::optional<QDateTime> m_lastCycleAt;
    std::function<QList<Session>()> m_hostsProvider = [] { return QList<Session>{}; };
    std::optional<QUuid> m_focusedHostId;
};

} // namespace obre
