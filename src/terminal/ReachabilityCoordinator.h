#pragma once

#include "core/ClusterConnectionVisualState.h"
#include "terminal/ReachabilityError.h"
#include "terminal/ReachabilityVerifier.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace obre {

class MainQueue;
class NetworkPathMonitor;
class SleepWakeMonitor;

// Keeps one reachability record per registered target, probes each on its own schedule
// with a short TCP check, backs off after failures, pauses while the network is down or the
// computer sleeps, and answers "may this session connect now?" with a fresh verdict.
// UI thread only.
class ReachabilityCoordinator : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds T_GREEN{45};
    static constexpr std::chrono::seconds T_RED{30};
    static constexpr std::chrono::seconds T_INTERVAL{30};
    static constexpr std::chrono::seconds T_TIMEOUT{3};
    static constexpr std::chrono::seconds tickPeriod{1};
    static constexpr std::array<int, 6> backoffSeconds{5, 10, 30, 60, 120, 300};
    static constexpr std::chrono::milliseconds verdictPollPause{50};

    // What the coordinator runs on; tests bring their own clock, queue and monitors.
    struct Environment {
        std::function<QDateTime()> now;
        MainQueue *queue = nullptr;
        SleepWakeMonitor *sleepMonitor = nullptr;             // none: sleep is never seen
        NetworkPathMonitor *pathMonitor = nullptr;            // none: the network counts as up
        std::function<void(const QString &line)> consoleNote; // once-only notes for the console log
    };

    // A coordinator on the system clock, timers, logind and the platform's network information.
    static std::unique_ptr<ReachabilityCoordinator> makeForSystem();

    explicit ReachabilityCoordinator(Environment environment, QObject *parent = nullptr);
    ~ReachabilityCoordinator() override;

    // Keeps the verifier under its target id (replacing an earlier one) on behalf of owner,
    // gives a new target a fresh record and starts a probe. The target stays registered
    // while any owner holds a registration; an owner's registrations end when it is destroyed.
    void registerVerifier(std::shared_ptr<ReachabilityVerifier> verifier, QObject *owner);
    // Ends one registration of owner; the last one forgets the target (probe, record, due date).
    void unregister(const QUuid &targetId, QObject *owner);

    // Nothing when a probe result applied after this call says the target was reached;
    // otherwise the reason it must not connect now.
    QCoro::Task<std::optional<QString>> verdict(QUuid targetId, double timeoutSeconds);

    // Makes every target due now, resets failure counts, and probes at once.
    void forceReprobeAll(const QString &reason);
    // Starts a probe for every due target (called every second).
    void tick();

    QHash<QUuid, Reachability> states() const { return m_states; }
    std::optional<Reachability> state(const QUuid &targetId) const;
    bool networkUp() const { return m_networkUp; }
    bool isRegistered(const QUuid &targetId) const { return m_verifiers.contains(targetId); }
    int registeredCount() const { return int(m_verifiers.size()); }
    std::optional<QDateTime> nextDueAt(const QUuid &targetId) const;

    // The sidebar's dot and tooltip for an SSH session row.
    ClusterConnectionVisualState visualState(const QUuid &targetId) const { return presentation(targetId).state; }
    QString statusText(const QUuid &targetId) const { return presentation(targetId).text; }
    static QString ageText(double seconds);

    struct Presentation {
        ClusterConnectionVisualState state;
        QString text;
    };
    // The dot and tooltip of a record (none: not registered) at a moment.
    static Presentation describe(bool networkUp, const std::optional<Reachability> &record, const QDateTime &now);

    void handlePathUpdate(bool isUp, const QString &interfaceType);
    void handleWillSleep();
    void handleDidWake();

signals:
    void statesChanged();
    void networkUpChanged(bool up);
    // The network came back or changed its interface, or the computer woke: what waits out a
    // back-off for a server may try at once. `reason`: "path-restored", "path-changed", "wake".
    void connectivityRestored(const QString &reason);

private:
    Presentation presentation(const QUuid &targetId) const { return describe(m_networkUp, state(targetId), now()); }

    struct Inflight {
        quint64 serial = 0;
        std::stop_source stop;
        bool timedOut = false;
    };

    void startProbe(const QUuid &targetId);
    void probeEnded(const QUuid &targetId, quint64 serial, const QDateTime &startedAt, ProbeOutcome outcome);
    void handleProbeResult(const QUuid &targetId, const QDateTime &startedAt, const ProbeOutcome &outcome);
    void handleProbeCancelled(const QUuid &targetId);
    void cancelAllProbes();
    void forget(const QUuid &targetId);
    void ownerDestroyed(QObject *owner);
    void scheduleTick();
    void setState(const QUuid &targetId, const Reachability &state);
    static void diagnostic(const QString &text); // a "[Reach]" line
    QDateTime now() const { return m_environment.now(); }
    static QString id8(const QUuid &targetId);

    Environment m_environment;
    QHash<QUuid, Reachability> m_states;
    bool m_networkUp = true;
    QString m_interfaceType; // of the last path update; empty before the first
    QHash<QUuid, std::shared_ptr<ReachabilityVerifier>> m_verifiers;
    QHash<QUuid, Inflight> m_inflight;
    QHash<QUuid, QDateTime> m_nextDueAt;
    struct OwnerWatch {
        QSet<QUuid> targets;
        QMetaObject::Connection destroyed;
    };
    QHash<QUuid, QHash<QObject *, int>> m_owners; // registrations per target and owner
    QHash<QObject *, OwnerWatch> m_ownerWatches;
    quint64 m_nextSerial = 1;
};

} // namespace obre
