#include "SyslogExporter.h"

#include "console/AppLogger.h"
#include "AuditLogStore.h"
#include "SIEMSettings.h"
#include "SyslogFormatter.h"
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
        auto *made = new SyslogExporter(Options{});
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

    m_clock.start();
    m_thread.setObjectName(QStringLiteral("obre.siem.syslog"));
    moveToThread(&m_thread);
    m_thread.start();
}

SyslogExporter::~SyslogExporter()
{
    if (m_thread.isRunning()) {
        QMetaObject::invokeMethod(this, [this] {
            closeTransport();
            m_thread.quit();
        });
        m_thread.wait();
    }
}

void SyslogExporter::enqueue(const AuditEvent &event)
{
    QMetaObject::invokeMethod(this, [this, event] { enqueueOnWorker(event); });
}

void SyslogExporter::resetTransport()
{
    QMetaObject::invokeMethod(this, [this] {
        // Our own clean close lets the collector read everything sent: nothing to replay.
        closeTransport();
        m_window.clear();
        m_connectionWorked = false;
        m_workingSinceMs.reset();
        m_lostAtMs.reset();
        m_consecutiveFailures = 0;
        m_config.reset();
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
    if (!m_draining)
        startDrain();
}

void SyslogExporter::appendBounded(const AuditEvent &event)
{
    trimQueue(m_options.maxQueue - 1);
    m_queue.push_back(event);
    updatePendingCount();
}

void SyslogExporter::trimQueue(qsizetype limit)
{
    qint64 dropped = 0;
    while (qsizetype(m_queue.size()) > std::max<qsizetype>(limit, 0)) {
        // The head may be on the wire right now; it leaves the queue only when its send ends.
        const bool canDropHead = !m_headInFlight;
        if (!canDropHead && m_queue.size() < 2)
            break;
        m_queue.erase(m_queue.begin() + (canDropHead ? 0 : 1));
        ++dropped;
    }
    countDropped(dropped);
}

void SyslogExporter::countDropped(qint64 count)
{
    if (count <= 0)
        return;
    const qint64 total = m_dropped += count;
    if (m_droppedSinceReport == 0)
        warn(QStringLiteral("SIEM export queue is full (%1 events) — the oldest waiting events are being "
                            "dropped until the collector accepts events again.")
                 .arg(m_options.maxQueue));
    m_droppedSinceReport += count;
    emit droppedEventsChanged(total);
}

void SyslogExporter::rememberSent(const AuditEvent &event, std::optional<quint64> wireEnd)
{
    m_window.push_back({event, m_clock.elapsed(), wireEnd, std::nullopt});
    pruneWindow();
}

void SyslogExporter::pruneWindow()
{
    const qint64 now = m_clock.elapsed();
    const bool sameConnection = m_transport && m_windowGeneration == m_transportGeneration
        && m_windowConnection == m_transport->connectionSerial();
    if (const auto progress = sameConnection ? m_transport->wireProgress() : std::nullopt) {
        // What the collector acknowledged but its window says it has not read yet is not taken:
        // the window it offers shrinks by what waits unread in its buffer.
        quint64 unread = 0;
        if (progress->peerWindow) {
            m_peerWindowMax = std::max(m_peerWindowMax, *progress->peerWindow);
            unread = m_peerWindowMax - *progress->peerWindow;
        }
        const quint64 taken = progress->acknowledged > unread ? progress->acknowledged - unread : 0;
        // Acknowledgements are cumulative: the events taken are the oldest ones.
        auto it = std::partition_point(m_window.begin(), m_window.end(),
                                       [](const Sent &sent) { return sent.takenAtMs.has_value(); });
        for (; it != m_window.end() && it->wireEnd && *it->wireEnd <= taken; ++it)
            it->takenAtMs = now;
    }
    // A collector that stops taking data (it hangs) may not have handled what it took last
    // either: while something sent has waited a quarter window without being taken, nothing
    // expires.
    const auto untaken = std::partition_point(m_window.begin(), m_window.end(),
                                              [](const Sent &sent) { return sent.takenAtMs.has_value(); });
    const bool stalled = untaken != m_window.end() && untaken->wireEnd
        && now - untaken->atMs > std::max<qint64>(m_options.replayWindow.count() / 4, 1);
    const auto expired = [&](const Sent &sent) {
        // Without the kernel's word, the time since it was written is all there is.
        const qint64 since = sent.takenAtMs ? (stalled ? -1 : *sent.takenAtMs) : sent.wireEnd ? -1 : sent.atMs;
        return since >= 0 && now - since > m_options.replayWindow.count();
    };
    qint64 dropped = 0;
    while (!m_window.empty() && (expired(m_window.front()) || qsizetype(m_window.size()) > m_options.maxQueue)) {
        // Past the limit an event the collector may not have read is lost for good should the
        // connection fail: say so.
        const Sent &front = m_window.front();
        if (front.wireEnd && !front.takenAtMs)
            ++dropped;
        m_window.pop_front();
    }
    countDropped(dropped);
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
    pruneWindow();
    if (m_draining || !m_transport || m_window.empty())
        return;
    if (m_transport->connectionEnded()) {
        replayWindow(); // the drain reconnects, with its warnings and back-off
        startDrain();
        return;
    }
    scheduleWindowCheck();
}

void SyslogExporter::replayWindow()
{
    // Newest first to the front, so the window keeps its order ahead of the waiting events.
    for (auto it = m_window.rbegin(); it != m_window.rend(); ++it)
        m_queue.push_front(std::move(it->event));
    m_window.clear();
    trimQueue(m_options.maxQueue);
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
    m_pending.store(int(m_queue.size()));
}

void SyslogExporter::startDrain()
{
    (void)drain(); // runs on this thread; the task keeps itself alive until it ends
}

QCoro::Task<> SyslogExporter::drain()
{
    if (m_draining)
        co_return;
    m_draining = true;
    while (true) {
        if (m_queue.empty()) {
            m_draining = false;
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
        if (!m_transport || m_transportKey != key) {
            if (m_transport && m_transportKey != key)
                m_window.clear(); // another collector: what the old one got is not ours to repeat
            closeTransport();
            m_transport = m_options.makeTransport(config, m_options.connectTimeout);
            ++m_transportGeneration;
            m_transportKey = key;
        }
        const std::shared_ptr<SyslogTransport> transport = m_transport;

        if (const SyslogResult failed = co_await transport->connect()) {
            if (!co_await recordFailure(QStringLiteral("connect"), config, *failed))
                co_return;
            continue;
        }
        if (m_windowGeneration != m_transportGeneration || m_windowConnection != transport->connectionSerial()) {
            // A new connection: the one the window went over ended without our close.
            replayWindow();
            m_windowGeneration = m_transportGeneration;
            m_windowConnection = transport->connectionSerial();
            // The window a fresh connection offers before anything was sent is the one to measure
            // unread data against: a first sample taken after the collector took (and did not
            // read) an event would make that event look read.
            const auto fresh = transport->wireProgress();
            m_peerWindowMax = fresh && fresh->peerWindow ? *fresh->peerWindow : 0;
            if (m_queue.empty())
                continue;
        }

        // The event stays at the head of the queue until the socket took all its bytes.
        m_headInFlight = true;
        const QUuid sending = m_queue.front().id;
        const QByteArray frame =
            SyslogFormatter::frame(SyslogFormatter::format(m_queue.front(), config.formatterOptions()));
        const SyslogResult failed = co_await transport->send(frame);
        m_headInFlight = false;
        if (!failed) {
            if (!m_queue.empty() && m_queue.front().id == sending) {
                const auto progress = transport->wireProgress();
                rememberSent(m_queue.front(), progress ? std::optional(progress->written) : std::nullopt);
                m_queue.pop_front();
            }
            m_consecutiveFailures = 0;
            // A connection that carried events for a whole grace period earns the next grace;
            // one that keeps failing soon after it came up does not.
            const qint64 now = m_clock.elapsed();
            m_connectionWorked = true;
            if (!m_workingSinceMs)
                m_workingSinceMs = now;
            if (now - *m_workingSinceMs >= m_options.reconnectGrace.count())
                m_lostAtMs.reset();
            updatePendingCount();
            continue;
        }
        if (!co_await recordFailure(QStringLiteral("send"), config, *failed))
            co_return;
    }
}

QCoro::Task<bool> SyslogExporter::recordFailure(const QString &operation, const SIEMConfig &config,
                                                const SyslogTransportError &error)
{
    warn(QStringLiteral("SIEM export %1 failed for %2:%3 — %4")
             .arg(operation, config.host, QString::number(config.port), error.description()));
    closeTransport();
    replayWindow();

    const qint64 now = m_clock.elapsed();
    if (m_connectionWorked && !m_lostAtMs)
        m_lostAtMs = now;
    m_connectionWorked = false;
    m_workingSinceMs.reset();
    if (m_lostAtMs && now - *m_lostAtMs < m_options.reconnectGrace.count()) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(qint64(std::max(0.0, m_options.backoffUnitSeconds) * 1000)));
        co_return true;
    }

    ++m_consecutiveFailures;
    if (m_consecutiveFailures >= m_options.maxConnectAttempts) {
        if (m_options.retryEnabled && !m_retryScheduled) {
            m_retryScheduled = true;
            QTimer::singleShot(m_options.cooldown, this, [this] {
                m_retryScheduled = false;
                m_consecutiveFailures = 0;
                if (!m_queue.empty())
                    startDrain();
            });
        }
        m_draining = false;
        co_return false;
    }

    const double factor = std::min(std::pow(2.0, m_consecutiveFailures - 1), 16.0);
    const double seconds = std::max(0.0, factor * m_options.backoffUnitSeconds);
    co_await QCoro::sleepFor(std::chrono::milliseconds(qint64(seconds * 1000)));
    co_return true;
}

void SyslogExporter::stop()
{
    closeTransport();
    m_window.clear();
    m_connectionWorked = false;
    m_workingSinceMs.reset();
    m_lostAtMs.reset();
    m_consecutiveFailures = 0;
    if (!m_queue.empty())
        warn(QStringLiteral("SIEM export is off or has no collector — %1 waiting audit events were not sent.")
                 .arg(m_queue.size()));
    m_queue.clear();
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
