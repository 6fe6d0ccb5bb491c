#pragma once

#include "AuditEvent.h"
#include "SIEMConfig.h"
#include "SyslogTransport.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace obre {

class SiemDeliveryJournal;

// Forwards audit events to the SIEM collector. One worker thread of its own does all the
// work in order: filtering, the bounded queue, connecting with backoff and cooldown, and
// sending one RFC 5424 message per event over a reused connection. Callers on any thread
// hand work over and never wait for the network.
//
// Delivery is at least once. Syslog over a stream has no acknowledgement of its own, and an
// event the kernel took (or, under TLS, the socket encrypted) is not yet the collector's: it
// may wait unread in the collector's buffers, or in its own memory, when the collector dies.
// So a sent event stays in a replay window, as the bytes sent, until the collector's TCP
// acknowledged them, the window the collector offers showed them read, and the connection
// then stayed healthy for the replay time (a full window lets go sooner of what the collector
// was seen to keep up with); only then is it counted delivered. While the collector holds data
// unread (it hangs) nothing leaves the window, and once the window holds `maxUnconfirmed`
// events nothing more is sent. When a connection ends other than by our own clean close, or
// stops taking data altogether, its window is sent again ahead of the queue, repeats included:
// each message carries the event's id ("eventId") for the collector to drop them. Only events
// that were never sent are dropped, when the queue is full, so that every event accepted is in
// the end delivered or dropped, and counted as one of them.
//
// What was accepted and not yet settled is noted, by id, in a journal next to the audit log. A
// run that ends before its events were settled (killed, say) leaves them there: the next start
// takes them from the audit log and sends them again ahead of its own, and says so; those the
// audit log no longer holds are counted as dropped, and that is said too.
//
// Every reconnect after a failure waits its turn on one back-off that rises to the cooldown,
// whatever asks for it. An outage is told once in the console when it starts and once when
// the collector keeps up again, with the number of events dropped meanwhile.
class SyslogExporter : public QObject {
    Q_OBJECT
public:
    using ConfigProvider = std::function<SIEMConfig()>;
    using TransportFactory = std::function<std::shared_ptr<SyslogTransport>(const SIEMConfig &, double)>;
    using TestResult = std::expected<QString, SyslogTransportError>;

    struct Options {
        int maxQueue = 1000; // events waiting that were never sent
        // Events sent and not yet confirmed (kept as the bytes sent); 0: ten times maxQueue.
        // Sending stops while that many wait for the collector.
        int maxUnconfirmed = 0;
        int maxConnectAttempts = 5;
        double connectTimeout = 8.0;               // seconds; also how long a connection may take nothing
        std::chrono::milliseconds cooldown{30000}; // the back-off's cap, from maxConnectAttempts failures on
        double backoffUnitSeconds = 1.0;
        bool retryEnabled = true; // whether the end of a cooldown tries again by itself
        std::chrono::milliseconds replayWindow{5000}; // how long a read event may still be sent again
        ConfigProvider configProvider;                // default: SIEMSettings::loadConfig()
        TransportFactory makeTransport;               // default: makeSyslogTransport()
        // Where the events accepted and not yet settled are kept across runs, and the audit log
        // that holds them; without both a run's waiting events end with it.
        std::optional<QString> deliveryJournalPath;
        std::optional<QString> auditLogPath;
    };

    static SyslogExporter &shared();
    explicit SyslogExporter(Options options);
    ~SyslogExporter() override;

    // Queues a copy of the event unless the settings filter it out; starts sending.
    void enqueue(const AuditEvent &event);
    // Drops the connection and re-reads the settings; what waits goes one back-off unit later.
    void resetTransport();
    // Connects with the given settings, sends one test event and closes; touches nothing else.
    QFuture<TestResult> testConnection(const SIEMConfig &config);

    // Events accepted and neither delivered nor dropped yet: waiting, or sent and not confirmed.
    int pendingEvents() const { return m_pending.load(); }
    // Events that were never sent: pushed out of the full queue, or discarded when export stopped.
    qint64 droppedEvents() const { return m_dropped.load(); }
    // Events confirmed: the collector took them and kept up after them, or our own clean close
    // of a healthy connection left them to it.
    qint64 deliveredEvents() const { return m_delivered.load(); }

signals:
    void droppedEventsChanged(qint64 total);

private:
    struct Sent {
        QUuid id;
        QByteArray frame;                // as it went out, and goes again
        qint64 atMs = 0;                 // when it was written
        std::optional<quint64> wireEnd {};  // the connection's byte count once it was written
        std::optional<qint64> ackedAtMs {}; // when its bytes were first seen acknowledged
        std::optional<qint64> takenAtMs {}; // when they were first seen acknowledged and read
    };
    enum class Health { healthy, stalled, dead };

    // Everything below runs on the worker thread only.
    void enqueueOnWorker(const AuditEvent &event);
    // At start: what an earlier run left unsettled goes first, or is counted as dropped.
    void recoverEarlierRun();
    // The event left the exporter: delivered, or dropped and counted.
    void settled(const QUuid &id);
    void appendBounded(const AuditEvent &event);
    // Drops the oldest events that were never sent (never a head in flight) until at most
    // `limit` of them wait.
    void trimQueue(qsizetype limit);
    void countDropped(qint64 count);
    void countDelivered(qint64 count);
    // Reads the collector's progress on the connection the window went over: marks what it
    // took, lets go of what is confirmed, and says how the connection is doing.
    Health observeWindow();
    // The connection the window went over has ended: its events wait to be sent again, first.
    void replayWindow();
    qsizetype windowLimit() const;
    // Our own clean close lets a healthy collector read all it was sent.
    void closeCleanly();
    // While the queue is empty the window is still at risk: the connection is looked at now
    // and then until the window is empty, and a loss replays it.
    void scheduleWindowCheck();
    void checkWindow();
    void startDrain();
    QCoro::Task<> drain();
    void beginConnection(const SyslogTransport &transport);
    // The connection ended or stopped taking data. True when the drain may reconnect at once
    // (a connection that carried events ended), false when a back-off began.
    bool connectionLost(const SIEMConfig &config, const SyslogTransportError &error, bool stalled);
    // A connect or a connection failed: count it, tell of the outage once, back off.
    void recordFailure(const QString &operation, const SIEMConfig &config, const SyslogTransportError &error);
    bool backingOff() const;
    void retryAfter(std::chrono::milliseconds delay, bool cooldown = false);
    void endOutage();
    void stop();
    void closeTransport();
    const SIEMConfig &currentConfig();
    void reportDrops();
    void updatePendingCount();
    QCoro::Task<> runTest(SIEMConfig config, std::shared_ptr<QPromise<TestResult>> promise);
    static QCoro::Task<TestResult> testSteps(SIEMConfig config, Options options);

    Options m_options;
    QThread m_thread;
    QTimer *m_retryTimer = nullptr;
    std::unique_ptr<SiemDeliveryJournal> m_journal;

    std::deque<AuditEvent> m_queue; // never sent, oldest first
    std::deque<Sent> m_resend;      // sent on a connection since lost; they go first
    bool m_headInFlight = false;    // m_queue's head is being sent
    bool m_draining = false;
    bool m_closing = false; // the exporter is being destroyed: nothing new starts
    std::shared_ptr<SyslogTransport> m_transport;
    quint64 m_transportGeneration = 0; // counts the transports made
    QString m_transportKey;
    int m_consecutiveFailures = 0;
    std::optional<qint64> m_nextAttemptAtMs; // no reconnect before then

    std::deque<Sent> m_window;      // sent on the current connection and not yet confirmed, oldest first
    quint64 m_windowGeneration = 0; // the transport and connection they went over
    quint64 m_windowConnection = 0;
    quint64 m_peerWindowMax = 0;    // the largest receive window the collector offered on it
    quint64 m_lastAcknowledged = 0; // and how far it acknowledged, since when
    qint64 m_acknowledgedAtMs = 0;
    std::optional<qint64> m_outstandingSinceMs; // since when it has acknowledged nothing of what waits
    std::optional<qint64> m_stalledSinceMs;
    qint64 m_lastTakenAtMs = 0;          // when the collector was last seen reading more
    bool m_connectionTookEvents = false; // something sent on this connection was confirmed
    bool m_windowCheckScheduled = false;
    QElapsedTimer m_clock;
    std::optional<SIEMConfig> m_config; // read again after the settings change
    qint64 m_droppedSinceReport = 0;
    std::optional<qint64> m_outageDroppedBefore; // set while an outage lasts

    std::atomic<int> m_pending{0};
    std::atomic<qint64> m_dropped{0};
    std::atomic<qint64> m_delivered{0};
};

// The event the connectivity test sends.
AuditEvent makeSIEMTestEvent();

struct SiemHandOff;
// How the audit log hands its events to the shared exporter.
SiemHandOff syslogExportHandOff();

} // namespace obre
