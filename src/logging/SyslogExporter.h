#pragma once

#include "AuditEvent.h"
#include "SIEMConfig.h"
#include "SyslogTransport.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QThread>

#include <atomic>
#include <chrono>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace obre {

// Forwards audit events to the SIEM collector. One worker thread of its own does all the
// work in order: filtering, the bounded queue, connecting with backoff and cooldown, and
// sending one RFC 5424 message per event over a reused connection. Callers on any thread
// hand work over and never wait for the network.
//
// Delivery is at least once while the queue has room: an event leaves the queue once the
// socket took it, but stays in a replay window until the collector's TCP acknowledged its bytes,
// however long that takes, and a few seconds more. While the collector holds back
// acknowledgements (it hangs) nothing leaves the window, since what it acknowledged last may
// still be unread in its buffers. When that connection ends other than by our own clean close
// (the collector restarted, say), the events of the window go back to the front of the queue
// and are sent again. Each message carries the event's id ("eventId") for the collector to drop
// repeats. With a window full of unacknowledged events nothing more is sent until the collector
// acknowledges; an event that has to leave the window or the queue unsent is counted and warned of.
class SyslogExporter : public QObject {
    Q_OBJECT
public:
    using ConfigProvider = std::function<SIEMConfig()>;
    using TransportFactory = std::function<std::shared_ptr<SyslogTransport>(const SIEMConfig &, double)>;
    using TestResult = std::expected<QString, SyslogTransportError>;

    struct Options {
        int maxQueue = 1000;
        int maxConnectAttempts = 5;
        double connectTimeout = 8.0;               // seconds
        std::chrono::milliseconds cooldown{30000}; // pause after maxConnectAttempts failures
        double backoffUnitSeconds = 1.0;
        bool retryEnabled = true;
        std::chrono::milliseconds replayWindow{5000}; // how long an acknowledged event may still be sent again
        // After a working connection is lost, reconnect attempts come every backoff unit for this
        // long before the backoff grows and counts towards the cooldown: a restarting collector is
        // picked up within a unit of being back.
        std::chrono::milliseconds reconnectGrace{15000};
        ConfigProvider configProvider;  // default: SIEMSettings::loadConfig()
        TransportFactory makeTransport; // default: makeSyslogTransport()
    };

    static SyslogExporter &shared();
    explicit SyslogExporter(Options options);
    ~SyslogExporter() override;

    // Queues a copy of the event unless the settings filter it out; starts sending.
    void enqueue(const AuditEvent &event);
    // Drops the connection and re-reads the settings for the next event; the queue stays.
    void resetTransport();
    // Connects with the given settings, sends one test event and closes; touches nothing else.
    QFuture<TestResult> testConnection(const SIEMConfig &config);

    // Events waiting or in flight.
    int pendingEvents() const { return m_pending.load(); }
    // Events pushed out of the full queue since this exporter was made.
    qint64 droppedEvents() const { return m_dropped.load(); }

signals:
    void droppedEventsChanged(qint64 total);

private:
    // Everything below runs on the worker thread only.
    void enqueueOnWorker(const AuditEvent &event);
    void appendBounded(const AuditEvent &event);
    // Drops the oldest waiting events (never a head in flight) until the queue fits.
    void trimQueue(qsizetype limit);
    void rememberSent(const AuditEvent &event, std::optional<quint64> wireEnd);
    // Marks what the collector acknowledged and lets go of what is safe to forget.
    void pruneWindow();
    bool windowFull();
    // The connection the window went over has ended: its events wait to be sent again.
    void replayWindow();
    void countDropped(qint64 count);
    // While the queue is empty the window is still at risk: the connection is looked at now
    // and then until the window is empty, and a loss replays it.
    void scheduleWindowCheck();
    void checkWindow();
    void startDrain();
    QCoro::Task<> drain();
    // A connect or send failed: count, warn, back off. False when the loop must end.
    QCoro::Task<bool> recordFailure(const QString &operation, const SIEMConfig &config,
                                    const SyslogTransportError &error);
    void stop();
    void closeTransport();
    const SIEMConfig &currentConfig();
    void reportDrops();
    void updatePendingCount();
    QCoro::Task<> runTest(SIEMConfig config, std::shared_ptr<QPromise<TestResult>> promise);
    static QCoro::Task<TestResult> testSteps(SIEMConfig config, Options options);

    Options m_options;
    QThread m_thread;

    std::deque<AuditEvent> m_queue;
    bool m_headInFlight = false;
    bool m_draining = false;
    std::shared_ptr<SyslogTransport> m_transport;
    quint64 m_transportGeneration = 0; // counts the transports made
    QString m_transportKey;
    int m_consecutiveFailures = 0;

    struct Sent {
        AuditEvent event;
        qint64 atMs;
        std::optional<quint64> wireEnd;  // the connection's byte count once it was written
        std::optional<qint64> takenAtMs; // when its bytes were seen acknowledged and not held unread
    };
    std::deque<Sent> m_window;      // sent and possibly not yet read, oldest first
    quint64 m_windowGeneration = 0; // the transport and connection they went over
    quint64 m_windowConnection = 0;
    quint64 m_peerWindowMax = 0; // the largest receive window the collector offered on it
    bool m_connectionWorked = false; // the last connection took an event
    bool m_windowCheckScheduled = false;
    std::optional<qint64> m_workingSinceMs; // since when sends have gone through without a failure
    std::optional<qint64> m_lostAtMs;       // when a working connection was lost
    QElapsedTimer m_clock;
    bool m_retryScheduled = false;
    std::optional<SIEMConfig> m_config; // read again after the settings change
    qint64 m_droppedSinceReport = 0;

    std::atomic<int> m_pending{0};
    std::atomic<qint64> m_dropped{0};
};

// The event the connectivity test sends.
AuditEvent makeSIEMTestEvent();

struct SiemHandOff;
// How the audit log hands its events to the shared exporter.
SiemHandOff syslogExportHandOff();

} // namespace obre
