#include "SyslogExporter.h"

#include "AuditLogStore.h"
#include "SIEMSettings.h"
#include "SiemDeliveryJournal.h"
#include "SyslogFormatter.h"
#include "console/AppLogger.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <cmath>

namespace obre {

namespace {
void warn(const QString &text)
{
    AppLogger::shared().warning(text, LogSource::system);
}
} // namespace

AuditEvent makeSIEMTestEvent()
{
    AuditEvent event;
    event.id = QUuid::createUuid();
    event.timestamp = QDateTime::currentDateTimeUtc();
    const AuditIdentity identity = AuditIdentity::current();
    event.macUsername = identity.userName;
    event.machineName = identity.machineName;
    event.category = AuditCategory::settings;
    event.action = QStringLiteral("siem_test");
    event.severity = AuditSeverity::info;
    event.message = QStringLiteral("OBRE SIEM connectivity test");
    event.result = AuditResult::success;
    event.redacted = false;
    return event;
}

SiemHandOff syslogExportHandOff()
{
    return SiemHandOff{[] { return SIEMSettings::isExportEnabled(); },
                       [](const AuditEvent &event) { SyslogExporter::shared().enqueue(event); }};
}

SyslogExporter &SyslogExporter::shared()
{
    // Made on first use and kept for the life of the process; its thread ends with the application.
    static SyslogExporter *exporter = [] {
        Options options;
        options.deliveryJournalPath = AppPaths::dataFile(QStringLiteral("siem-delivery.journal"));
        options.auditLogPath = AuditLogStore::shared().logFileURL();
        auto *made = new SyslogExporter(std::move(options));
        if (auto *app = QCoreApplication::instance()) {
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [made] {
                made->m_thread.quit();
                made->m_thread.wait();
            });
        }
        return made;
    }();
    return *exporter;
}

SyslogExporter::SyslogExporter(Options options)
    : m_options(std::move(options))
{
    if (!m_options.configProvider)
        m_options.configProvider = [] { return SIEMSettings::loadConfig(); };
    if (!m_options.makeTransport)
        m_options.makeTransport = makeSyslogTransport;

    // Settings are read once and again only after they change, never per message (the
    // snapshot includes a keychain lookup).
    connect(&UserDefaults::standard(), &UserDefaults::changed, this, [this](const QString &key) {
        if (key.startsWith(QLatin1String("siem.")))
            m_config.reset();
    });

    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, [this] {
        m_nextAttemptAtMs.reset();
        if (!m_queue.empty() || !m_resend.empty())
            startDrain();
    });

    m_clock.start();
    m_thread.setObjectName(QStringLiteral("obre.siem.syslog"));
    moveToThread(&m_thread);
    m_thread.start();
    // Ahead of anything handed over from now on.
    if (m_options.deliveryJournalPath && m_options.auditLogPath)
        QMetaObject::invokeMethod(this, [this] { recoverEarlierRun(); });
}

SyslogExporter::~SyslogExporter()
{
    if (!m_thread.isRunning())
        return;
    // Torn down on its own thread: the timers and sockets there are stopped where they run.
    // A drain waiting on a connect or a send resumes once the transport closes (its wake-up is
    // queued): let it end here, with the timers and socket of its wait, before the thread stops.
    QMetaObject::invokeMethod(this, [this] {
        m_closing = true;
        m_retryTimer->stop();
        closeTransport();
        QTimer limit;
        limit.setSingleShot(true);
        limit.start(5000);
        while (m_draining && limit.isActive())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        delete m_retryTimer;
        m_retryTimer = nullptr;
        m_thread.quit();
    });
    m_thread.wait();
}

void SyslogExporter::enqueue(const AuditEvent &event)
{
    QMetaObject::invokeMethod(this, [this, event] { enqueueOnWorker(event); });
}

void SyslogExporter::resetTransport()
{
    QMetaObject::invokeMethod(this, [this] {
        closeCleanly();
        m_consecutiveFailures = 0;
        m_config.reset();
        // The new settings get their try soon, not at the end of a long back-off; a burst of
        // changes (typing a host) makes one attempt once it is over.
        m_retryTimer->stop();
        m_nextAttemptAtMs.reset();
        if ((!m_queue.empty() || !m_resend.empty()) && !m_draining)
            retryAfter(std::chrono::milliseconds(qint64(std::max(0.0, m_options.backoffUnitSeconds) * 1000)));
    });
}

QFuture<SyslogExporter::TestResult> SyslogExporter::testConnection(const SIEMConfig &config)
{
    auto promise = std::make_shared<QPromise<TestResult>>();
    QFuture<TestResult> future = promise->future();
    promise->start();
    QMetaObject::invokeMethod(this, [this, config, promise] { runTest(config, promise); });
    return future;
}

const SIEMConfig &SyslogExporter::currentConfig()
{
    if (!m_config)
        m_config = m_options.configProvider();
    return *m_config;
}

void SyslogExporter::enqueueOnWorker(const AuditEvent &event)
{
    const SIEMConfig &config = currentConfig();
    if (!config.isAddressed())
        return;
    if (event.severity < config.minSeverity)
        return;
    appendBounded(event);
    if (!m_draining && !backingOff())
        startDrain();
}

void SyslogExporter::appendBounded(const AuditEvent &event)
{
    trimQueue(m_options.maxQueue - 1);
    m_queue.push_back(event);
    if (m_journal)
        m_journal->accepted(event.id);
    updatePendingCount();
}

void SyslogExporter::settled(const QUuid &id)
{
    if (m_journal)
        m_journal->settled(id);
}

void SyslogExporter::recoverEarlierRun()
{
    m_journal = std::make_unique<SiemDeliveryJournal>(*m_options.deliveryJournalPath);
    const QList<QUuid> left = m_journal->open();
    if (left.isEmpty())
        return;
    const QList<AuditEvent> found = findAuditEvents(*m_options.auditLogPath, left);
    QSet<QUuid> kept;
    for (const AuditEvent &event : found)
        kept.insert(event.id);
    qint64 lost = 0;
    for (const QUuid &id : left)
        if (!kept.contains(id)) {
            settled(id);
            ++lost;
        }
    if (lost > 0) {
        warn(lost == 1 ? QStringLiteral("SIEM export: 1 audit event recorded before OBRE last ended never reached the "
                                        "collector and is no longer in the audit log — counted as dropped.")
                       : QStringLiteral("SIEM export: %1 audit events recorded before OBRE last ended never reached "
                                        "the collector and are no longer in the audit log — counted as dropped.")
                             .arg(lost));
        m_dropped += lost;
        emit droppedEventsChanged(m_dropped.load());
    }
    if (found.isEmpty())
        return;
    AppLogger::shared().info(
        QStringLiteral("SIEM export is sending again %1 audit events recorded before OBRE last ended that the "
                       "collector may not have received.")
            .arg(found.size()),
        LogSource::system);
    // They were accepted before: they go first, as they were then, within the queue's bound.
    m_queue.insert(m_queue.begin(), found.begin(), found.end());
    trimQueue(m_options.maxQueue);
    updatePendingCount();
    if (!m_draining && !backingOff())
        startDrain();
}

void SyslogExporter::trimQueue(qsizetype limit)
{
    // Events sent before may have reached the collector: dropping one would count it lost
    // when it may not be. Only those never sent go (oldest first), and only they are bounded here.
    qint64 dropped = 0;
    while (qsizetype(m_queue.size()) > std::max<qsizetype>(limit, 0)) {
        // The head may be on the wire right now; it leaves the queue only when its send ends.
        const qsizetype at = m_headInFlight ? 1 : 0;
        if (at >= qsizetype(m_queue.size()))
            break;
        settled(m_queue[size_t(at)].id);
        m_queue.erase(m_queue.begin() + at);
        ++dropped;
    }
    countDropped(dropped);
}

void SyslogExporter::countDropped(qint64 count)
{
    if (count <= 0)
        return;
    const qint64 total = m_dropped += count;
    // During an outage its end tells of them.
    if (!m_outageDroppedBefore) {
        if (m_droppedSinceReport == 0)
            warn(QStringLiteral("SIEM export queue is full (%1 events) — the oldest waiting events are being "
                                "dropped until the collector accepts events again.")
                     .arg(m_options.maxQueue));
        m_droppedSinceReport += count;
    }
    emit droppedEventsChanged(total);
}

void SyslogExporter::countDelivered(qint64 count)
{
    if (count > 0)
        m_delivered += count;
}

SyslogExporter::Health SyslogExporter::observeWindow()
{
    const qint64 now = m_clock.elapsed();
    const qint64 replayMs = std::max<qint64>(m_options.replayWindow.count(), 1);
    // A collector that keeps up reads what it is sent within a tenth of a second; one that has
    // held data unread for longer may be hanging.
    const qint64 stallAfterMs = std::clamp<qint64>(replayMs / 50, 10, 100);
    // What it read just before it hung need not have been handled yet: an event leaves a full
    // window early only once the collector has been seen reading for a while after it.
    const qint64 handledAfterMs = std::max<qint64>(replayMs / 20, 1);
    const qint64 deadAfterMs = qint64(std::max(m_options.connectTimeout, 0.1) * 1000);

    Health health = Health::healthy;
    const bool sameConnection = m_transport && m_windowGeneration == m_transportGeneration
        && m_windowConnection == m_transport->connectionSerial();
    const auto progress = sameConnection ? m_transport->wireProgress() : std::nullopt;
    if (progress) {
        const quint64 acknowledged = progress->acknowledged;
        if (acknowledged > m_lastAcknowledged) {
            m_lastAcknowledged = acknowledged;
            m_acknowledgedAtMs = now;
        }
        if (progress->written <= acknowledged)
            m_outstandingSinceMs.reset();
        else if (!m_outstandingSinceMs || m_acknowledgedAtMs == now)
            m_outstandingSinceMs = now;
        // The window it offers shrinks by what waits unread in its buffer. Once the stream is
        // quiet the window may stay short of a read: an update waits until enough was read.
        // So a quiet stream's window closed by less than half tells nothing.
        quint64 unread = 0;
        if (progress->peerWindow) {
            m_peerWindowMax = std::max(m_peerWindowMax, *progress->peerWindow);
            const quint64 closed = m_peerWindowMax - *progress->peerWindow;
            const bool quiet = !m_outstandingSinceMs && now - m_acknowledgedAtMs >= stallAfterMs;
            if (!quiet || closed > m_peerWindowMax / 2)
                unread = closed;
        }
        const quint64 taken = acknowledged > unread ? acknowledged - unread : 0;
        // Acknowledgements are cumulative: what they cover is the oldest part of the window, and
        // what was read the oldest part of that.
        const auto stamp = [&](std::optional<qint64> Sent::*mark, quint64 upTo) {
            auto it = std::partition_point(m_window.begin(), m_window.end(),
                                           [mark](const Sent &sent) { return (sent.*mark).has_value(); });
            bool stamped = false;
            for (; it != m_window.end() && it->wireEnd && *it->wireEnd <= upTo; ++it) {
                (*it).*mark = now;
                stamped = true;
            }
            return stamped;
        };
        stamp(&Sent::ackedAtMs, acknowledged);
        const bool tookSome = stamp(&Sent::takenAtMs, taken);
        const auto untaken = std::partition_point(m_window.begin(), m_window.end(),
                                                  [](const Sent &sent) { return sent.takenAtMs.has_value(); });
        const bool holdsUnread =
            untaken != m_window.end() && untaken->ackedAtMs && now - *untaken->ackedAtMs > stallAfterMs;
        if (tookSome)
            m_lastTakenAtMs = now;
        if (holdsUnread) {
            // Since when it has read nothing while holding data: a slow reader is no hang.
            health = Health::stalled;
            if (tookSome || !m_stalledSinceMs)
                m_stalledSinceMs = now;
        } else {
            m_stalledSinceMs.reset();
        }
        // Acknowledged nothing for ten times the connect time while data waits: the way to it is
        // gone. Shorter silences come from collectors that are there and behind: one that holds
        // data unread or whose buffer is full opens its window seconds apart, and one short of
        // buffer memory drops what comes while its window still reads open, taking it on a later
        // try of the kernel's. Its kernel keeps what it took, and should it go away the
        // connection ends; sending it all again on a new connection would only repeat it.
        const bool stuck =
            m_outstandingSinceMs && now - *m_outstandingSinceMs > 10 * deadAfterMs + progress->retryWaitMs;
        if (stuck || (m_stalledSinceMs && now - *m_stalledSinceMs > 10 * deadAfterMs))
            health = Health::dead;
    }

    // Without a look now, a hang seen last still holds.
    if (!progress && m_stalledSinceMs)
        health = Health::stalled;

    qint64 confirmed = 0;
    // What went out with the kernel's count waits for its word: a connection that ended, or a
    // look that failed, confirms nothing.
    while (!m_window.empty() && health == Health::healthy) {
        const Sent &front = m_window.front();
        if (!front.takenAtMs || (front.wireEnd && !progress))
            break;
        const qint64 age = now - *front.takenAtMs;
        // A full window lets go of what was read a while ago, so that sending goes on.
        const bool makeRoom = qsizetype(m_window.size()) >= windowLimit()
            && (*front.takenAtMs + handledAfterMs <= m_lastTakenAtMs || age >= 4 * handledAfterMs);
        if (age < replayMs && !makeRoom)
            break;
        settled(m_window.front().id);
        m_window.pop_front();
        ++confirmed;
    }
    if (confirmed > 0) {
        // The collector kept up with what this connection carried: whatever failed before is
        // over. (That it took data tells less: a hung collector's kernel takes a new
        // connection, and a little data on it, by itself.)
        countDelivered(confirmed);
        m_connectionTookEvents = true;
        m_consecutiveFailures = 0;
        if (m_outageDroppedBefore)
            endOutage();
    }
    updatePendingCount();
    return health;
}

void SyslogExporter::scheduleWindowCheck()
{
    if (m_windowCheckScheduled || m_window.empty())
        return;
    m_windowCheckScheduled = true;
    const auto interval =
        std::clamp(m_options.replayWindow / 4, std::chrono::milliseconds(1), std::chrono::milliseconds(250));
    QTimer::singleShot(interval, this, [this] { checkWindow(); });
}

void SyslogExporter::checkWindow()
{
    m_windowCheckScheduled = false;
    if (m_draining)
        return; // the drain looks after it
    const Health health = observeWindow();
    if (!m_transport || m_window.empty())
        return;
    const bool ended = m_transport->connectionEnded();
    if (health == Health::dead || ended) {
        const SIEMConfig config = currentConfig();
        const SyslogTransportError error{SyslogTransportError::Kind::sendFailed,
                                         ended ? QStringLiteral("the collector closed the connection")
                                               : QStringLiteral("the collector did not accept the data in time")};
        if (connectionLost(config, error, !ended))
            startDrain();
        return;
    }
    scheduleWindowCheck();
}

void SyslogExporter::replayWindow()
{
    // Newest first to the front: the window went out before what still waits to go again.
    for (auto it = m_window.rbegin(); it != m_window.rend(); ++it)
        m_resend.push_front(Sent{.id = it->id, .frame = std::move(it->frame)});
    m_window.clear();
    updatePendingCount();
}

qsizetype SyslogExporter::windowLimit() const
{
    return m_options.maxUnconfirmed > 0 ? m_options.maxUnconfirmed : 10 * qsizetype(std::max(m_options.maxQueue, 1));
}

void SyslogExporter::closeCleanly()
{
    // A connection that ended, or whose collector holds data unread, may still lose what it
    // carried: that is sent again. Otherwise our close lets the collector read it all.
    const bool atRisk =
        m_transport && !m_window.empty() && (m_transport->connectionEnded() || observeWindow() != Health::healthy);
    if (atRisk) {
        replayWindow();
    } else {
        countDelivered(qint64(m_window.size()));
        for (const Sent &sent : m_window)
            settled(sent.id);
        m_window.clear();
    }
    closeTransport();
    updatePendingCount();
}

void SyslogExporter::reportDrops()
{
    if (m_droppedSinceReport == 0)
        return;
    warn(QStringLiteral("SIEM export dropped %1 audit events because its queue was full.").arg(m_droppedSinceReport));
    m_droppedSinceReport = 0;
}

void SyslogExporter::updatePendingCount()
{
    m_pending.store(int(m_queue.size() + m_resend.size() + m_window.size()));
}

void SyslogExporter::startDrain()
{
    (void)drain(); // runs on this thread; the task keeps itself alive until it ends
}

void SyslogExporter::beginConnection(const SyslogTransport &transport)
{
    m_windowGeneration = m_transportGeneration;
    m_windowConnection = transport.connectionSerial();
    m_connectionTookEvents = false;
    m_stalledSinceMs.reset();
    m_lastTakenAtMs = 0;
    // The window a fresh connection offers before anything was sent is the one to measure
    // unread data against: a first sample taken after the collector took (and did not
    // read) an event would make that event look read.
    const auto fresh = transport.wireProgress();
    m_peerWindowMax = fresh && fresh->peerWindow ? *fresh->peerWindow : 0;
    m_lastAcknowledged = fresh ? fresh->acknowledged : 0;
    m_acknowledgedAtMs = m_clock.elapsed();
    m_outstandingSinceMs.reset();
}

QCoro::Task<> SyslogExporter::drain()
{
    if (m_draining)
        co_return;
    m_draining = true;
    const auto pollInterval = std::chrono::milliseconds(25);
    while (true) {
        if (m_closing) {
            m_draining = false;
            co_return;
        }
        const Health health = observeWindow();
        if (m_queue.empty() && m_resend.empty()) {
            m_draining = false;
            if (!m_outageDroppedBefore)
                reportDrops();
            scheduleWindowCheck();
            co_return;
        }
        const SIEMConfig config = currentConfig();
        if (!config.isAddressed()) {
            stop();
            co_return;
        }
        const QString key = config.transportKey();
        if (m_transport && m_transportKey != key) {
            // Another collector: what the old one surely got is not repeated to it; what it may
            // have lost goes to the new one.
            closeCleanly();
        }
        if (!m_transport) {
            m_transport = m_options.makeTransport(config, m_options.connectTimeout);
            ++m_transportGeneration;
            m_transportKey = key;
        }
        const std::shared_ptr<SyslogTransport> transport = m_transport;
        const bool onWindowConnection =
            m_windowGeneration == m_transportGeneration && m_windowConnection == transport->connectionSerial();
        if (onWindowConnection && (health == Health::dead || transport->connectionEnded())) {
            const bool ended = transport->connectionEnded();
            const SyslogTransportError error{SyslogTransportError::Kind::sendFailed,
                                             ended ? QStringLiteral("the collector closed the connection")
                                                   : QStringLiteral("the collector did not accept the data in time")};
            if (!connectionLost(config, error, !ended))
                co_return;
            continue;
        }

        if (const SyslogResult failed = co_await transport->connect()) {
            if (m_closing || transport != m_transport)
                continue; // reset meanwhile: the new settings get their own try
            recordFailure(QStringLiteral("connect"), config, *failed);
            co_return;
        }
        if (transport != m_transport)
            continue;
        if (m_windowGeneration != m_transportGeneration || m_windowConnection != transport->connectionSerial()) {
            // A new connection: the one the window went over ended without our close.
            replayWindow();
            beginConnection(*transport);
        }
        if (qsizetype(m_window.size()) >= windowLimit()) {
            // Nothing more goes out until the collector confirms some of what it holds.
            co_await QCoro::sleepFor(pollInterval);
            continue;
        }

        // What goes out stays at the head of its queue until the socket took all its bytes.
        const bool resending = !m_resend.empty();
        Sent sent;
        if (resending) {
            sent.id = m_resend.front().id;
            sent.frame = m_resend.front().frame;
        } else {
            sent.id = m_queue.front().id;
            sent.frame = SyslogFormatter::frame(SyslogFormatter::format(m_queue.front(), config.formatterOptions()));
        }
        m_headInFlight = !resending;
        const SyslogResult failed = co_await transport->send(sent.frame);
        m_headInFlight = false;
        if (m_closing || transport != m_transport)
            continue; // reset meanwhile; what was sent, still queued, goes again
        if (!failed) {
            const bool stillHead = resending ? !m_resend.empty() && m_resend.front().id == sent.id
                                             : !m_queue.empty() && m_queue.front().id == sent.id;
            if (stillHead) {
                sent.atMs = m_clock.elapsed();
                if (const auto progress = transport->wireProgress()) {
                    sent.wireEnd = progress->written;
                } else if (m_window.empty() || m_window.back().takenAtMs) {
                    // Without the kernel's word, the time since it was written is all there is.
                    sent.ackedAtMs = sent.takenAtMs = sent.atMs;
                }
                m_window.push_back(std::move(sent));
                if (resending)
                    m_resend.pop_front();
                else
                    m_queue.pop_front();
            }
            updatePendingCount();
            continue;
        }
        if (!connectionLost(config, *failed, false))
            co_return;
    }
}

bool SyslogExporter::connectionLost(const SIEMConfig &config, const SyslogTransportError &error, bool stalled)
{
    const bool tookEvents = m_connectionTookEvents;
    closeTransport();
    replayWindow();
    m_connectionTookEvents = false;
    // A connection the collector read from and then closed (it restarted, say): reconnect now,
    // and the back-off takes over should that fail. One that took nothing, or stopped taking
    // data, failed.
    if (tookEvents && !stalled)
        return true;
    recordFailure(QStringLiteral("send"), config, error);
    return false;
}

void SyslogExporter::recordFailure(const QString &operation, const SIEMConfig &config,
                                   const SyslogTransportError &error)
{
    if (!m_outageDroppedBefore) {
        warn(QStringLiteral("SIEM export %1 failed for %2:%3 — %4")
                 .arg(operation, config.host, QString::number(config.port), error.description()));
        // Drops already told of as a full queue are the outage's too; its end gives the total.
        m_outageDroppedBefore = m_dropped.load() - m_droppedSinceReport;
        m_droppedSinceReport = 0;
    }
    closeTransport();
    replayWindow();

    ++m_consecutiveFailures;
    std::chrono::milliseconds delay = m_options.cooldown;
    if (m_consecutiveFailures < m_options.maxConnectAttempts) {
        const double factor = std::min(std::pow(2.0, m_consecutiveFailures - 1), 16.0);
        delay = std::chrono::milliseconds(qint64(std::max(0.0, factor * m_options.backoffUnitSeconds) * 1000));
    }
    m_draining = false;
    retryAfter(delay, m_consecutiveFailures >= m_options.maxConnectAttempts);
}

bool SyslogExporter::backingOff() const
{
    return m_nextAttemptAtMs && m_clock.elapsed() < *m_nextAttemptAtMs;
}

void SyslogExporter::retryAfter(std::chrono::milliseconds delay, bool cooldown)
{
    m_nextAttemptAtMs = m_clock.elapsed() + delay.count();
    // The back-off below the cooldown always tries again; without cooldown retries the next
    // event after the cooldown does.
    if (!cooldown || m_options.retryEnabled)
        m_retryTimer->start(delay);
}

void SyslogExporter::endOutage()
{
    const qint64 dropped = m_dropped.load() - *m_outageDroppedBefore;
    m_outageDroppedBefore.reset();
    const SIEMConfig &config = currentConfig();
    const QString target = config.host + u':' + QString::number(config.port);
    if (dropped == 0) {
        AppLogger::shared().info(
            QStringLiteral("SIEM export reconnected to %1 — no audit events were dropped.").arg(target),
            LogSource::system);
        return;
    }
    warn(
        dropped == 1
            ? QStringLiteral("SIEM export reconnected to %1 — 1 audit event was dropped during the outage.").arg(target)
            : QStringLiteral("SIEM export reconnected to %1 — %2 audit events were dropped during the outage.")
                  .arg(target, QString::number(dropped)));
}

void SyslogExporter::stop()
{
    closeCleanly();
    m_retryTimer->stop();
    m_nextAttemptAtMs.reset();
    m_consecutiveFailures = 0;
    // What the outage or a full queue dropped before is told first, then what waited.
    if (m_outageDroppedBefore) {
        m_droppedSinceReport += m_dropped.load() - *m_outageDroppedBefore;
        m_outageDroppedBefore.reset();
    }
    reportDrops();
    const qint64 discarded = qint64(m_queue.size() + m_resend.size());
    if (discarded > 0) {
        warn(QStringLiteral("SIEM export is off or has no collector — %1 waiting audit events were not sent.")
                 .arg(discarded));
        m_dropped += discarded;
        emit droppedEventsChanged(m_dropped.load());
    }
    for (const AuditEvent &event : m_queue)
        settled(event.id);
    for (const Sent &sent : m_resend)
        settled(sent.id);
    m_queue.clear();
    m_resend.clear();
    m_droppedSinceReport = 0;
    updatePendingCount();
    m_draining = false;
}

void SyslogExporter::closeTransport()
{
    if (m_transport)
        m_transport->close();
    m_transport.reset();
    m_transportKey.clear();
}

QCoro::Task<> SyslogExporter::runTest(SIEMConfig config, std::shared_ptr<QPromise<TestResult>> promise)
{
    promise->addResult(co_await testSteps(std::move(config), m_options));
    promise->finish();
}

QCoro::Task<SyslogExporter::TestResult> SyslogExporter::testSteps(SIEMConfig config, Options options)
{
    if (config.host.isEmpty() || config.port < 1)
        co_return std::unexpected(SyslogTransportError{SyslogTransportError::Kind::invalidEndpoint, {}});
    const std::shared_ptr<SyslogTransport> transport = options.makeTransport(config, options.connectTimeout);
    if (const SyslogResult failed = co_await transport->connect()) {
        transport->close();
        co_return std::unexpected(*failed);
    }
    const QByteArray frame =
        SyslogFormatter::frame(SyslogFormatter::format(makeSIEMTestEvent(), config.formatterOptions()));
    if (const SyslogResult failed = co_await transport->send(frame)) {
        transport->close();
        co_return std::unexpected(*failed);
    }
    transport->close();
    co_return QStringLiteral("Connected and sent a test event over %1 to %2:%3.")
        .arg(displayName(config.transport), config.host, QString::number(config.port));
}

} // namespace obre

#include "moc_SyslogExporter.cpp"
