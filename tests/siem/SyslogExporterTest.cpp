#include "logging/SyslogExporter.h"
#include "ConsoleLines.h"
#include "FreePort.h"
#include "RsyslogFixture.h"
#include "SiemCertificates.h"
#include "TestRegistry.h"
#include "console/AppLogger.h"
#include "logging/AuditLogStore.h"
#include "logging/SIEMKeychain.h"
#include "logging/SIEMSettings.h"
#include "logging/SyslogFormatter.h"
#include "logging/SyslogTransport.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <functional>
#include <linux/sockios.h>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <sys/ioctl.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <vector>
#include <unistd.h>

using namespace obre;
using obre::test::RsyslogFixture;
using obre::test::SiemCertificates;

// Settings the exporter reads on its own thread while the test changes them.
class SharedSiemConfig {
public:
    SIEMConfig get() const
    {
        QMutexLocker lock(&m_mutex);
        return m_config;
    }
    void set(const SIEMConfig &config)
    {
        QMutexLocker lock(&m_mutex);
        m_config = config;
    }

private:
    mutable QMutex m_mutex;
    SIEMConfig m_config;
};

// The real transport, counting the connections it tries to open.
class CountingTransport final : public SyslogTransport {
public:
    CountingTransport(std::shared_ptr<SyslogTransport> inner, std::shared_ptr<std::atomic<int>> attempts)
        : m_inner(std::move(inner))
        , m_attempts(std::move(attempts))
    {
    }
    QCoro::Task<SyslogResult> connect() override
    {
        const quint64 before = m_inner->connectionSerial();
        const SyslogResult result = co_await m_inner->connect();
        *m_attempts += int(m_inner->connectionSerial() - before);
        co_return result;
    }
    QCoro::Task<SyslogResult> send(QByteArray bytes) override { return m_inner->send(std::move(bytes)); }
    void close() override { m_inner->close(); }
    quint64 connectionSerial() const override { return m_inner->connectionSerial(); }
    bool connectionEnded() const override { return m_inner->connectionEnded(); }
    std::optional<SyslogWireProgress> wireProgress() const override { return m_inner->wireProgress(); }

private:
    std::shared_ptr<SyslogTransport> m_inner;
    std::shared_ptr<std::atomic<int>> m_attempts;
};

// A collector's slow reader: takes connections on 127.0.0.1 and passes what each sends on to
// the real collector at `bytesPerSecond`, on a thread of its own. Stopped and joined with it.
// With `pauseMs`, it reads nothing for that long once the first connection came (a collector
// busy with something else), its buffer kept small so that the sender's fills up.
class ThrottlingRelay {
public:
    ThrottlingRelay(quint16 upstreamPort, int bytesPerSecond, int pauseMs = 0)
        : m_upstream(upstreamPort)
        , m_rate(bytesPerSecond)
        , m_pauseMs(pauseMs)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (pauseMs > 0) {
            const int small = 4096; // connections it takes inherit it
            ::setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        }
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listener, 8) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~ThrottlingRelay()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (const auto &[client, upstream] : m_pairs) {
            ::close(client);
            ::close(upstream);
        }
        ::close(m_listener);
    }
    quint16 port() const { return m_port; }
    int connections() const { return m_connections.load(); }

private:
    static sockaddr_in loopback(quint16 port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        return address;
    }
    void run()
    {
        constexpr int tickMs = 20;
        std::optional<std::chrono::steady_clock::time_point> pauseEnds;
        while (!m_stop) {
            pollfd listening{m_listener, POLLIN, 0};
            if (::poll(&listening, 1, 0) > 0) {
                const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const sockaddr_in address = loopback(m_upstream);
                if (client >= 0 && upstream >= 0
                    && ::connect(upstream, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
                    m_pairs.emplace_back(client, upstream);
                    ++m_connections;
                    if (!pauseEnds)
                        pauseEnds = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_pauseMs);
                } else {
                    ::close(client);
                    ::close(upstream);
                }
            }
            // This tick's share of the rate, over the connections that have data.
            int budget = pauseEnds && std::chrono::steady_clock::now() < *pauseEnds ? 0 : m_rate * tickMs / 1000;
            for (auto it = m_pairs.begin(); it != m_pairs.end() && budget > 0;) {
                char buffer[4096];
                const ssize_t n = ::recv(it->first, buffer, size_t(std::min<int>(budget, sizeof buffer)), MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                    ::close(it->first);
                    ::close(it->second);
                    it = m_pairs.erase(it);
                    continue;
                }
                if (n > 0) {
                    budget -= int(n);
                    for (ssize_t done = 0; done < n;) {
                        const ssize_t w = ::send(it->second, buffer + done, size_t(n - done), MSG_NOSIGNAL);
                        if (w <= 0)
                            break;
                        done += w;
                    }
                }
                if (n < ssize_t(sizeof buffer)) // else more may wait on this one
                    ++it;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(tickMs));
        }
    }

    quint16 m_upstream;
    int m_rate;
    int m_pauseMs;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::vector<std::pair<int, int>> m_pairs; // relay thread only, then the destructor
    std::thread m_thread;
};

class SyslogExporterTest : public QObject {
    Q_OBJECT

    SiemCertificates m_certs;

    static SIEMConfig configFor(SIEMTransportKind kind, const QString &host, qint64 port)
    {
        SIEMConfig config;
        config.enabled = true;
        config.host = host;
        config.port = port;
        config.transport = kind;
        config.enterpriseId = "32473";
        config.organization = "Acme";
        // Through the real snapshot rules: the CA file and the keychain decide these.
        config.caCertPath =
            SIEMSettings::customCAInstalled() ? std::optional(SIEMSettings::customCAURL()) : std::nullopt;
        config.hasClientIdentity = SIEMKeychain().hasStoredIdentity();
        return config;
    }

    static std::unique_ptr<SyslogExporter> makeExporter(const std::shared_ptr<SharedSiemConfig> &settings,
                                                        int maxQueue = 1000, int maxUnconfirmed = 0)
    {
        SyslogExporter::Options options;
        options.maxQueue = maxQueue;
        options.maxUnconfirmed = maxUnconfirmed;
        options.connectTimeout = 3.0;
        options.backoffUnitSeconds = 0.02;
        options.cooldown = std::chrono::milliseconds(200);
        options.configProvider = [settings] { return settings->get(); };
        return std::make_unique<SyslogExporter>(options);
    }

    static AuditEvent event(int n, AuditSeverity severity = AuditSeverity::info)
    {
        AuditEvent e;
        e.id = QUuid::createUuid();
        e.timestamp = QDateTime::currentDateTimeUtc();
        e.macUsername = "alice";
        e.machineName = "ws-01";
        e.category = AuditCategory::tunnel;
        e.action = "tunnel.started";
        e.severity = severity;
        e.result = AuditResult::success;
        e.message = QString::fromUtf8("Tunnel %1 started — café").arg(n);
        e.details = {{"localPort", QString::number(8000 + n)}};
        return e;
    }

    static QByteArray expected(const AuditEvent &e, const SIEMConfig &config)
    {
        return SyslogFormatter::format(e, config.formatterOptions());
    }

    // What the console shows from line `from` on.
    static QString consoleLog(qsizetype from)
    {
        QStringList texts;
        const auto logs = AppLogger::shared().logs();
        for (qsizetype i = std::max<qsizetype>(from, 0); i < qsizetype(logs.size()); ++i)
            texts << logs[i].text;
        return texts.join('\n');
    }

    static bool consoleHas(const QString &needle)
    {
        for (const LogMessage &m : AppLogger::shared().logs())
            if (m.text.contains(needle))
                return true;
        return false;
    }

    // rsyslog 8.2302's TLS reader (ossl, TLS 1.3) can leave records that arrived together with
    // the end of the handshake in its OpenSSL buffer until the connection sees more traffic.
    // Sends small "nudge" events until `count` other messages arrived; returns those, repeats left out.
    static std::optional<QList<QByteArray>> receiveWithNudges(const RsyslogFixture &collector, SyslogExporter &exporter,
                                                              int count)
    {
        // A message sent again after a reconnect is the same line: only its first arrival counts.
        auto real = [&] {
            QList<QByteArray> got;
            QSet<QByteArray> seen;
            for (const QByteArray &line : collector.messages())
                if (!line.contains(" nudge ") && !seen.contains(line)) {
                    seen.insert(line);
                    got << line;
                }
            return got;
        };
        // Generous: a loaded machine may send the exporter through a back-off or two first.
        const QDeadlineTimer deadline(std::chrono::minutes(3));
        while (!deadline.hasExpired()) {
            collector.waitForMessages(collector.messages().size() + 1, 500);
            if (real().size() >= count)
                return real();
            AuditEvent extra = event(999);
            extra.action = "nudge";
            exporter.enqueue(extra);
        }
        return std::nullopt;
    }

    // What the exporter and the collector said, for a failed wait.
    static QString diagnostics(const RsyslogFixture &collector)
    {
        QStringList lines{collector.log()};
        for (const QByteArray &m : collector.messages())
            lines << "received: " + QString::fromUtf8(m);
        for (const LogMessage &m : AppLogger::shared().logs())
            lines << "console: " + m.text;
        return lines.join('\n');
    }

    static QSet<QByteArray> eventIdsIn(const QList<QByteArray> &lines)
    {
        QSet<QByteArray> ids;
        for (const QByteArray &line : lines)
            if (const qsizetype at = line.indexOf("eventId=\""); at >= 0)
                ids.insert(line.mid(at + 9, 36));
        return ids;
    }

    // The ids of the events the collector received, each at its first arrival.
    static QList<QByteArray> firstArrivalsAt(const RsyslogFixture &collector)
    {
        QList<QByteArray> ids;
        QSet<QByteArray> seen;
        for (const QByteArray &line : collector.messages())
            if (const qsizetype at = line.indexOf("eventId=\""); at >= 0) {
                const QByteArray id = line.mid(at + 9, 36);
                if (!seen.contains(id)) {
                    seen.insert(id);
                    ids << id;
                }
            }
        return ids;
    }

    static QByteArray eventIdOf(const AuditEvent &e)
    {
        return e.id.toString(QUuid::WithoutBraces).toUpper().toLatin1();
    }

    // Waits until the exporter holds nothing more and the collector's output has stopped
    // growing; returns the ids of `sent` that arrived, and whether it came to rest in time.
    static std::pair<QSet<QByteArray>, bool>
    settledArrivals(const RsyslogFixture &collector, const SyslogExporter &exporter, const QSet<QByteArray> &sent)
    {
        const QDeadlineTimer deadline(std::chrono::minutes(3));
        qsizetype lines = -1;
        QElapsedTimer quiet;
        quiet.start();
        while (!deadline.hasExpired()) {
            const qsizetype now = collector.messages().size();
            if (now != lines || exporter.pendingEvents() != 0) {
                lines = now;
                quiet.restart();
            } else if (quiet.elapsed() > 1500) {
                return {eventIdsIn(collector.messages()) & sent, true};
            }
            QTest::qWait(100);
        }
        return {eventIdsIn(collector.messages()) & sent, false};
    }

    static SyslogExporter::TestResult runTest(SyslogExporter &exporter, const SIEMConfig &config)
    {
        QFuture<SyslogExporter::TestResult> future = exporter.testConnection(config);
        while (!future.isFinished())
            QTest::qWait(20);
        return future.result();
    }

    RsyslogFixture::TlsFiles tlsFiles() const { return {m_certs.caPem(), m_certs.serverPem(), m_certs.serverKey()}; }

    static void restartRows(bool tls)
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<int>("hangMs");
        QTest::addColumn<int>("replayWindowMs");
        QTest::addColumn<int>("maxQueue");
        QTest::newRow("stopped") << tls << 0 << 2000 << 20000;
        // What was sent while it hung is still unread in the kernel when it dies.
        QTest::newRow("hangs, then dies") << tls << 1000 << 2000 << 20000;
        if (!tls) // ... however long ago it was written.
            QTest::newRow("hangs beyond the replay window, then dies") << tls << 3000 << 500 << 20000;
        // It stops taking data for longer than a connect may take: the exporter gives up on
        // the connection and tries again meanwhile.
        QTest::newRow("hangs 8 s, then dies") << tls << 8000 << 2000 << 20000;
        // With the usual queue and replay window what does not fit is counted, and nothing
        // else is missing.
        QTest::newRow("hangs, then dies, usual queue") << tls << 3000 << 5000 << 1000;
    }

    void collectorRestart()
    {
        QFETCH(bool, tls);
        QFETCH(int, hangMs);
        QFETCH(int, replayWindowMs);
        QFETCH(int, maxQueue);
        const bool hangsFirst = hangMs > 0;
        const SIEMTransportKind transport = tls ? SIEMTransportKind::tls : SIEMTransportKind::tcp;
        const RsyslogFixture::Mode mode = tls ? RsyslogFixture::Tls : RsyslogFixture::Tcp;
        if (tls)
            QVERIFY(SIEMSettings::installCustomCA(m_certs.read(m_certs.caPem())).has_value());
        RsyslogFixture collector;
        QVERIFY2(collector.start(mode, 0, tlsFiles()), qPrintable(collector.log()));
        auto settings = std::make_shared<SharedSiemConfig>();
        settings->set(configFor(transport, tls ? "localhost" : "127.0.0.1", collector.port()));
        SyslogExporter::Options options;
        options.maxQueue = maxQueue;
        options.connectTimeout = 3.0;
        options.backoffUnitSeconds = 0.2;
        options.cooldown = std::chrono::seconds(2);
        options.replayWindow = std::chrono::milliseconds(replayWindowMs);
        options.configProvider = [settings] { return settings->get(); };
        SyslogExporter exporter(options);

        constexpr int total = 10000;
        QSet<QByteArray> sent;
        QElapsedTimer sinceStop;
        for (int next = 0; next < total;) {
            for (int k = 0; k < 20 && next < total; ++k, ++next) {
                const AuditEvent e = event(next);
                sent.insert(eventIdOf(e));
                exporter.enqueue(e);
            }
            QTest::qWait(2);
            if (!sinceStop.isValid() && next % 200 == 0
                && collector.messages().size() >= std::min(3000, maxQueue / 2)) {
                if (hangsFirst)
                    collector.freeze();
                else
                    collector.stop();
                sinceStop.start();
            }
        }
        QVERIFY2(sinceStop.isValid(), "the collector must go away while events still stream to it");
        if (hangsFirst) {
            QTest::qWait(int(std::max<qint64>(0, hangMs - sinceStop.elapsed())));
            collector.crash();
        }
        QTest::qWait(int(std::max<qint64>(0, std::max(3000, hangMs + 500) - sinceStop.elapsed())));
        QVERIFY2(collector.start(mode, collector.port(), tlsFiles()), qPrintable(collector.log()));

        // No event follows: what reaches the collector now, the exporter sends on its own.
        const auto [received, settled] = settledArrivals(collector, exporter, sent);
        const qint64 dropped = exporter.droppedEvents();
        QVERIFY2(settled && received.size() + dropped == total,
                 qPrintable(QString("%1 of %2 events arrived, %3 counted as dropped, %4 pending")
                                .arg(received.size())
                                .arg(total)
                                .arg(dropped)
                                .arg(exporter.pendingEvents())));
        // And so the exporter says.
        QCOMPARE(exporter.deliveredEvents() + dropped, qint64(total));
        if (maxQueue >= total)
            QCOMPARE(dropped, qint64(0));
    }

private slots:
    void initTestCase()
    {
        Keychain::setShared(std::make_unique<MemoryKeychain>());
        auto certs = SiemCertificates::shared();
        QVERIFY2(certs, qPrintable(certs.error()));
        m_certs = *certs;
    }

    void init()
    {
        for (const QString &key : UserDefaults::standard().dictionary().keys())
            if (key.startsWith("siem."))
                UserDefaults::standard().remove(key);
        SIEMSettings::removeCustomCA();
        SIEMKeychain().remove();
    }

    void plainTcpDeliversEachEventAsOneFrameInOrder()
    {
        RsyslogFixture collector;
        QVERIFY2(collector.start(RsyslogFixture::Tcp), qPrintable(collector.log()));
        auto settings = std::make_shared<SharedSiemConfig>();
        settings->set(configFor(SIEMTransportKind::tcp, "127.0.0.1", collector.port()));
        auto exporter = makeExporter(settings);

        const QList<AuditEvent> events{event(1), event(2, AuditSeverity::debug), event(3),
                                       event(4, AuditSeverity::critical)};
        for (const AuditEvent &e : events)
            exporter->enqueue(e);
        if (!collector.waitForMessages(3))
            QFAIL(qPrintable(diagnostics(collector)));
        QTest::qWait(200);
        // The debug event is below the minimum severity and never leaves.
        const QList<QByteArray> got = collector.messages();
        QCOMPARE(got.size(), 3);
        QCOMPARE(got[0], expected(events[0], settings->get()));
        QCOMPARE(got[1], expected(events[2], settings->get()));
        QCOMPARE(got[2], expected(events[3], settings->get()));
        QVERIFY(got[0].startsWith("<134>1 "));
        QVERIFY(got[2].startsWith("<130>1 "));
        QVERIFY(got[0].contains("[obreMeta@32473 org=\"Acme\"]"));
        collector.stop();
    }

    void auditLogForwardsRecordedEventsWhileExportIsOn()
    {
        RsyslogFixture collector;
        QVERIFY2(collector.start(RsyslogFixture::Tcp), qPrintable(collector.log()));
        UserDefaults &defaults = UserDefaults::standard();
        defaults.setValue("siem.host", "127.0.0.1");
        defaults.setValue("siem.port", collector.port());
        defaults.setValue("siem.transport", "tcp");
        defaults.setValue("siem.enterpriseId", "32473");

        AuditLogStore &store = AuditLogStore::shared();
        store.log(AuditCategory::session, "session_deleted", AuditSeverity::info, AuditTargetType::session,
                  std::nullopt, "db-1", "prod", std::nullopt, std::nullopt, "Deleted db-1", {}, AuditResult::success);
        defaults.setValue("siem.enabled", true);
        store.log(AuditCategory::session, "session_duplicated", AuditSeverity::info, AuditTargetType::session,
                  std::nullopt, "db-2", "prod", std::nullopt, std::nullopt, "Duplicated db-2",
                  {{"host", "db-2.internal"}, {"password", "hunter2"}}, AuditResult::success);
        if (!collector.waitForMessages(1))
            QFAIL(qPrintable(diagnostics(collector)));
        QTest::qWait(200);
        for (const QString &key : defaults.dictionary().keys())
            if (key.startsWith("siem."))
                defaults.remove(key);

        // Only the event recorded while export was on leaves, and no secret goes with it.
        const QList<QByteArray> got = collector.messages();
        QCOMPARE(got.size(), 1);
        QVERIFY2(got[0].contains(" session_duplicated [obre@32473 ") && got[0].contains("target=\"db-2\"")
                     && got[0].contains("host=\"db-2.internal\"") && !got[0].contains("hunter2"),
                 got[0].constData());
    }

    void tlsTrustAndHostNameAreChecked_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("verify");
        QTest::addColumn<bool>("customCA");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("custom CA, matching name") << "localhost" << true << true << true;
        QTest::newRow("unknown issuer") << "localhost" << true << false << false;
        QTest::newRow("name mismatch") << "127.0.0.1" << true << true << false;
        QTest::newRow("verification off") << "127.0.0.1" << false << false << true;
        // The address is found by the trimmed name, while the certificate must match the name as typed.
        QTest::newRow("trailing space, verified") << "localhost " << true << true << false;
        QTest::newRow("trailing space, verification off") << "localhost " << false << false << true;
    }

    void tlsTrustAndHostNameAreChecked()
    {
        QFETCH(QString, host);
        QFETCH(bool, verify);
        QFETCH(bool, customCA);
        QFETCH(bool, accepted);
        RsyslogFixture collector;
        QVERIFY2(collector.start(RsyslogFixture::Tls, 0, tlsFiles()), qPrintable(collector.log()));
        if (customCA)
            QVERIFY(SIEMSettings::installCustomCA(m_certs.read(m_certs.caPem())).has_value());
        auto settings = std::make_shared<SharedSiemConfig>();
        SIEMConfig config = configFor(SIEMTransportKind::tls, host, collector.port());
        config.tlsVerify = verify;
        settings->set(config);
        auto exporter = makeExporter(settings);

        const SyslogExporter::TestResult result = runTest(*exporter, config);
        if (!accepted) {
            QVERIFY(!result);
            QCOMPARE(result.error().kind, SyslogTransportError::Kind::tlsFailed);
            QVERIFY2(result.error().description().startsWith("TLS handshake with SIEM failed: "),
                     qPrintable(result.error().description()));
            return;
        }
        QVERIFY2(result, qPrintable(result ? QString() : result.error().description()));
        QCOMPARE(*result,
                 QString("Connected and sent a test event over TLS to %1:%2.").arg(host).arg(collector.port()));
        if (!collector.waitForMessages(1))
            QFAIL(qPrintable(diagnostics(collector)));
        const QByteArray test = collector.messages().constFirst();
        QVERIFY2(test.contains(" siem_test [obre@32473 "), test.constData());
        QVERIFY(test.contains("category=\"settings\"") && test.contains("result=\"success\"")
                && test.contains("redacted=\"false\""));
        QVERIFY(test.endsWith("\xEF\xBB\xBF"
                              "OBRE SIEM connectivity test"));

        // The exporter's own traffic goes over the same kind of connection.
        const AuditEvent e = event(1);
        exporter->enqueue(e);
        const auto got = receiveWithNudges(collector, *exporter, 2);
        if (!got)
            QFAIL(qPrintable(diagnostics(collector)));
        QCOMPARE(got->at(1), expected(e, config));
    }

    void mutualTlsNeedsTheStoredClientIdentityAndLosesNothingMeanwhile()
    {
        RsyslogFixture collector;
        QVERIFY2(collector.start(RsyslogFixture::MutualTls, 0, tlsFiles()), qPrintable(collector.log()));
        QVERIFY(SIEMSettings::installCustomCA(m_certs.read(m_certs.caPem())).has_value());
        auto settings = std::make_shared<SharedSiemConfig>();
        settings->set(configFor(SIEMTransportKind::tls, "localhost", collector.port()));
        auto exporter = makeExporter(settings);

        // Without a client certificate the collector refuses us, and the test says so.
        const SyslogExporter::TestResult refused = runTest(*exporter, settings->get());
        QVERIFY2(!refused, "a refused client certificate must not report success");
        QCOMPARE(refused.error().kind, SyslogTransportError::Kind::tlsFailed);

        const QList<AuditEvent> events{event(1), event(2)};
        for (const AuditEvent &e : events)
            exporter->enqueue(e);
        QTRY_VERIFY_WITH_TIMEOUT(
            consoleHas(QString("SIEM export connect failed for localhost:%1 — TLS handshake with SIEM failed: ")
                           .arg(collector.port())),
            10000);
        QCOMPARE(collector.messages().size(), 0);
        QCOMPARE(exporter->pendingEvents(), 2);

        // Importing the identity (as the settings page does) lets the queued events through.
        QVERIFY(SIEMKeychain().save(m_certs.read(m_certs.clientP12()), m_certs.p12Passphrase()).has_value());
        settings->set(configFor(SIEMTransportKind::tls, "localhost", collector.port()));
        QVERIFY(settings->get().hasClientIdentity);
        exporter->resetTransport();
        const SyslogExporter::TestResult accepted = runTest(*exporter, settings->get());
        QVERIFY2(accepted, qPrintable(accepted ? QString() : accepted.error().description()));

        const AuditEvent third = event(3);
        exporter->enqueue(third);
        const auto received = receiveWithNudges(collector, *exporter, 4);
        if (!received)
            QFAIL(qPrintable(diagnostics(collector)));
        // The test message may overtake the waiting events or follow them; the events keep their order.
        QList<QByteArray> got = *received;
        QCOMPARE(got.removeIf([](const QByteArray &line) { return line.contains(" siem_test "); }), qsizetype(1));
        QCOMPARE(got,
                 (QList<QByteArray>{expected(events[0], settings->get()), expected(events[1], settings->get()),
                                    expected(third, settings->get())}));
    }

    void eventsQueuedWhileTheCollectorIsDownArriveInOrder()
    {
        const quint16 port = test::freeLoopbackPort();
        auto settings = std::make_shared<SharedSiemConfig>();
        settings->set(configFor(SIEMTransportKind::tcp, "127.0.0.1", port));
        auto exporter = makeExporter(settings);

        QList<AuditEvent> events;
        for (int i = 0; i < 20; ++i) {
            events << event(i);
            exporter->enqueue(events.last());
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            consoleHas(QString("SIEM export connect failed for 127.0.0.1:%1 — Connection to SIEM failed: ").arg(port)),
            10000);
        QTest::qWait(600); // through a cooldown or two
        QCOMPARE(exporter->pendingEvents(), 20);

        RsyslogFixture collector;
        QVERIFY2(collector.start(RsyslogFixture::Tcp, port), qPrintable(collector.log()));
        if (!collector.waitForMessages(20))
            QFAIL(qPrintable(diagnostics(collector)));
        const QList<QByteArray> got = collector.messages();
        QCOMPARE(got.size(), 20);
        for (int i = 0; i < 20; ++i)
            QCOMPARE(got[i], expected(events[i], settings->get()));
        // Confirmed once the collector has kept up for the replay time.
        QTRY_COMPARE_WITH_TIMEOUT(exporter->pendingEvents(), 0, 15000);
    }

    // Five refused connects in a row, 1, 2, 4 and 8 backoff units apart, then quiet until the
    // cooldown ends; the waiting events stay queued.
    // A collector that takes the connection and closes it before reading anything has taken
    // nothing: it fails like one that refuses, on the same back-off.
    // Without cooldown retries the back-off still tries again; only the cooldown's end does not.
    void fiveFailedConnectsStartTheCooldown_data()
    {
        QTest::addColumn<bool>("acceptsAndCloses");
        QTest::addColumn<bool>("retryEnabled");
        QTest::newRow("refused") << false << true;
        QTest::newRow("accepted and closed at once") << true << true;
        QTest::newRow("refused, no cooldown retry") << false << false;
    }

    void fiveFailedConnectsStartTheCooldown()
    {
        QFETCH(bool, acceptsAndCloses);
        QFETCH(bool, retryEnabled);
        const quint16 port = test::freeLoopbackPort();
        QTcpServer closer;
        if (acceptsAndCloses) {
            QVERIFY(closer.listen(QHostAddress::LocalHost, port));
            QObject::connect(&closer, &QTcpServer::newConnection, &closer, [&closer] {
                while (QTcpSocket *socket = closer.nextPendingConnection()) {
                    socket->abort();
                    socket->deleteLater();
                }
            });
        }
        auto settings = std::make_shared<SharedSiemConfig>();
        settings->set(configFor(SIEMTransportKind::tcp, "127.0.0.1", port));
        auto attempts = std::make_shared<std::atomic<int>>(0);
        SyslogExporter::Options options;
        options.backoffUnitSeconds = 0.02;
        // Without retries a short cooldown shows that its end starts nothing.
        options.cooldown = retryEnabled ? std::chrono::milliseconds(std::chrono::minutes(10))
                                        : std::chrono::milliseconds(100);
        options.retryEnabled = retryEnabled;
        options.configProvider = [settings] { return settings->get(); };
        options.makeTransport = [attempts](const SIEMConfig &config, double timeout) {
            return std::make_shared<CountingTransport>(makeSyslogTransport(config, timeout), attempts);
        };
        SyslogExporter exporter(options);

        exporter.enqueue(event(1));
        exporter.enqueue(event(2));
        QTRY_COMPARE_WITH_TIMEOUT(int(*attempts), 5, 20000);
        // The next attempt, were there one, would follow 16 units (0.32 s) later.
        QTest::qWait(1500);
        QCOMPARE(int(*attempts), 5);
        QCOMPARE(exporter.pendingEvents(), 2);
    }

    void fullQueueDropsTheOldestAndSaysSo()
    {
        const quint16 port = test::freeLoopbackPort();
        auto settings = std::make_shared<SharedSiemConfig>();
        settings->set(configFor(SIEMTransportKind::tcp, "127.0.0.1", port));
        auto exporter = makeExporter(settings, 3);
        SIEMSettings status(UserDefaults::standard(), *exporter);

        QList<AuditEvent> events;
        for (int i = 0; i < 5; ++i) {
            events << event(i);
            exporter->enqueue(events.last());
        }
        QTRY_COMPARE(exporter->droppedEvents(), qint64(2));
        QTRY_COMPARE(status.droppedEvents(), qint64(2));
        QTRY_VERIFY(consoleHas("SIEM export queue is full (3 events)"));

        RsyslogFixture collector;
        QVERIFY2(collector.start(RsyslogFixture::Tcp, port), qPrintable(collector.log()));
        if (!collector.waitForMessages(3))
            QFAIL(qPrintable(diagnostics(collector)));
        const QList<QByteArray> got = collector.messages();
        QCOMPARE(got,
                 (QList<QByteArray>{expected(events[2], settings->get()), expected(events[3], settings->get()),
                                    expected(events[4], settings->get())}));
        // They were dropped while the collector was away: its return says how many, once it
        // has kept up for the replay time.
        QTRY_VERIFY_WITH_TIMEOUT(
            consoleHas(
                QString("SIEM export reconnected to 127.0.0.1:%1 — 2 audit events were dropped during the outage.")
                    .arg(port)),
            15000);
    }

    // A collector whose program never reads (it never even accepts): its TCP soon stops
    // acknowledging, and the window it offers closes on what it took. Sending stops once the
    // replay window is full; what the queue cannot keep then is counted and warned of; the rest
    // arrives once a collector that reads takes the port. Every event either arrives or is
    // counted as dropped.
    void eventsAnUnreadingCollectorHeldArriveOrAreCounted()
    {
        const int deaf = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(deaf >= 0);
        auto closeDeaf = qScopeGuard([&] { ::close(deaf); });
        const int one = 1;
        const int small = 1024; // connections it queues inherit it
        ::setsockopt(deaf, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        ::setsockopt(deaf, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QCOMPARE(::bind(deaf, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        QCOMPARE(::listen(deaf, 4), 0);
        QCOMPARE(::getsockname(deaf, reinterpret_cast<sockaddr *>(&address), &length), 0);
        const quint16 port = ntohs(address.sin_port);

        // On a loaded machine the waits below add up: they share one budget, well inside the
        // time a test function may take, so that a hang fails here and says where.
        const QDeadlineTimer budget(std::chrono::seconds(180));
        const auto waitWithin = [&budget](const std::function<bool()> &done) {
            return QTest::qWaitFor(done, int(std::max<qint64>(budget.remainingTime(), 1)));
        };

        auto settings = std::make_shared<SharedSiemConfig>();
        settings->set(configFor(SIEMTransportKind::tcp, "127.0.0.1", port));
        constexpr int window = 20;
        auto exporter = makeExporter(settings, window, window);
        // More than the window and the queue hold together, so that some are dropped however the
        // hand-over and the sending interleave. What the collector's kernel took stays in the
        // window while nothing reads it, neither delivered nor dropped: the exporter does not
        // empty here, it only accounts for every event it was handed.
        constexpr int total = 3 * window;
        for (int i = 0; i < total; ++i)
            exporter->enqueue(event(i));
        const auto accounted = [&] {
            return exporter->pendingEvents() + exporter->droppedEvents() + exporter->deliveredEvents();
        };
        QVERIFY2(waitWithin([&] { return accounted() >= total; }),
                 qPrintable(QString("%1 of %2 events taken in when the time ran out").arg(accounted()).arg(total)));
        QVERIFY2(waitWithin([&] { return exporter->droppedEvents() > 0; }),
                 "no event counted as dropped when the time ran out");

        closeDeaf.dismiss();
        ::close(deaf); // its queued connection is reset
        RsyslogFixture collector;
        QVERIFY2(collector.start(RsyslogFixture::Tcp, port), qPrintable(collector.log()));
        QSet<QByteArray> received;
        const auto arrived = [&] {
            for (const QByteArray &line : collector.messages())
                if (const qsizetype at = line.indexOf("eventId=\""); at >= 0)
                    received.insert(line.mid(at + 9, 36));
            return received.size() + exporter->droppedEvents() >= total;
        };
        QVERIFY2(waitWithin(arrived),
                 qPrintable(QString("%1 arrived, %2 counted as dropped of %3 when the time ran out\n%4")
                                .arg(received.size())
                                .arg(exporter->droppedEvents())
                                .arg(total)
                                .arg(diagnostics(collector))));
        QVERIFY(received.size() <= total && received.size() >= window / 2);
        // The drops are told once: as a full queue, or, when the connection had already failed,
        // with the outage's end once the collector keeps up.
        const qint64 dropped = exporter->droppedEvents();
        QVERIFY2(waitWithin([&] {
                     return consoleHas(QString("SIEM export queue is full (%1 events)").arg(window))
                         || consoleHas(QString("— %1 audit events were dropped during the outage.").arg(dropped));
                 }),
                 qPrintable(diagnostics(collector)));
    }

    void reusedConnectionSurvivesACollectorRestart()
    {
        RsyslogFixture collector;
        QVERIFY2(collector.start(RsyslogFixture::Tcp), qPrintable(collector.log()));
        auto settings = std::make_shared<SharedSiemConfig>();
        settings->set(configFor(SIEMTransportKind::tcp, "127.0.0.1", collector.port()));
        auto exporter = makeExporter(settings);

        const AuditEvent first = event(1);
        exporter->enqueue(first);
        if (!collector.waitForMessages(1))
            QFAIL(qPrintable(diagnostics(collector)));
        collector.stop();
        QVERIFY2(collector.start(RsyslogFixture::Tcp, collector.port()), qPrintable(collector.log()));
        QTest::qWait(200);

        // The first event may not have been read before the restart: it is sent again, ahead.
        const AuditEvent second = event(2);
        exporter->enqueue(second);
        if (!collector.waitForMessages(3))
            QFAIL(qPrintable(diagnostics(collector)));
        QCOMPARE(collector.messages().mid(1),
                 (QList<QByteArray>{expected(first, settings->get()), expected(second, settings->get())}));
    }

    // A collector that goes away while events stream to it (stopped, or hanging with its buffers
    // filling, then killed) and comes back gets every event that the exporter does not count as
    // dropped, without a further event to carry them; repeats carry the same id. With room for
    // them all nothing is dropped.
    void everyEventArrivesAcrossACollectorRestart_data() { restartRows(false); }
    void everyEventArrivesAcrossACollectorRestart() { collectorRestart(); }
    void everyEventArrivesOverTlsAcrossACollectorRestart_data() { restartRows(true); }
    void everyEventArrivesOverTlsAcrossACollectorRestart() { collectorRestart(); }

    // A collector that goes away while events keep coming: reconnects follow one back-off that
    // rises to the cooldown, whatever starts them; the console says once that the export
    // failed and once, when the collector is back, how many events it dropped meanwhile; and
    // every event not counted as dropped arrives.
    void aLostCollectorIsRetriedOnOneBackOffAndItsOutageToldOnce()
    {
        RsyslogFixture collector;
        QVERIFY2(collector.start(RsyslogFixture::Tcp), qPrintable(collector.log()));
        const quint16 port = collector.port();
        auto settings = std::make_shared<SharedSiemConfig>();
        settings->set(configFor(SIEMTransportKind::tcp, "127.0.0.1", port));
        auto attempts = std::make_shared<std::atomic<int>>(0);
        SyslogExporter::Options options;
        options.maxQueue = 150;
        options.connectTimeout = 3.0;
        options.backoffUnitSeconds = 0.05;
        options.cooldown = std::chrono::milliseconds(500);
        options.configProvider = [settings] { return settings->get(); };
        options.makeTransport = [attempts](const SIEMConfig &config, double timeout) {
            return std::make_shared<CountingTransport>(makeSyslogTransport(config, timeout), attempts);
        };
        SyslogExporter exporter(options);

        QSet<QByteArray> sent;
        int next = 0;
        const auto sendSome = [&](int count) {
            for (int k = 0; k < count; ++k) {
                const AuditEvent e = event(next++);
                sent.insert(eventIdOf(e));
                exporter.enqueue(e);
            }
        };
        sendSome(100);
        if (!collector.waitForMessages(100))
            QFAIL(qPrintable(diagnostics(collector)));

        collector.stop();
        const int before = *attempts;
        QElapsedTimer outage;
        outage.start();
        while (outage.elapsed() < 3000) {
            sendSome(20);
            QTest::qWait(5);
        }
        const int during = *attempts - before;
        // Steps of 0.05, 0.1, 0.2 and 0.4 s, then one every 0.5 s.
        const qint64 allowed = 5 + outage.elapsed() / 500 + 2;
        QVERIFY2(during <= allowed,
                 qPrintable(QString("%1 connection attempts in %2 ms, at most %3 expected")
                                .arg(during)
                                .arg(outage.elapsed())
                                .arg(allowed)));
        const auto linesWith = [](const QString &needle) { return test::consoleTexts().filter(needle).size(); };
        const QString target = QString("127.0.0.1:%1").arg(port);
        QCOMPARE(linesWith(" failed for " + target + " — "), qsizetype(1));
        QCOMPARE(linesWith("SIEM export queue is full (150 events)"), qsizetype(0));

        QVERIFY2(collector.start(RsyslogFixture::Tcp, port), qPrintable(collector.log()));
        const auto [received, settled] = settledArrivals(collector, exporter, sent);
        const qint64 dropped = exporter.droppedEvents();
        QVERIFY2(settled && received.size() + dropped == next,
                 qPrintable(QString("%1 of %2 events arrived, %3 counted as dropped, %4 pending")
                                .arg(received.size())
                                .arg(next)
                                .arg(dropped)
                                .arg(exporter.pendingEvents())));
        QVERIFY(dropped > 0);
        QCOMPARE(exporter.deliveredEvents() + dropped, qint64(next));
        QTRY_COMPARE(linesWith(QString("SIEM export reconnected to %1 — %2 audit events were dropped during the "
                                       "outage.")
                                   .arg(target)
                                   .arg(dropped)),
                     qsizetype(1));
        QCOMPARE(linesWith("SIEM export reconnected to " + target), qsizetype(1));
        QCOMPARE(linesWith(" failed for " + target + " — "), qsizetype(1));
    }

    void switchingExportOffDiscardsTheWaitingEvents()
    {
        const quint16 port = test::freeLoopbackPort();
        auto settings = std::make_shared<SharedSiemConfig>();
        settings->set(configFor(SIEMTransportKind::tcp, "127.0.0.1", port));
        auto exporter = makeExporter(settings);
        exporter->enqueue(event(1));
        exporter->enqueue(event(2));
        QTRY_COMPARE(exporter->pendingEvents(), 2);

        SIEMConfig off = settings->get();
        off.enabled = false;
        settings->set(off);
        exporter->resetTransport();
        QTRY_COMPARE_WITH_TIMEOUT(exporter->pendingEvents(), 0, 5000);
        QTRY_VERIFY(consoleHas("2 waiting audit events were not sent"));

        // Events that arrive while export is off are not even queued.
        exporter->enqueue(event(3));
        QTest::qWait(100);
        QCOMPARE(exporter->pendingEvents(), 0);
    }

    // A run killed while its events wait for a collector that is down leaves them to the next
    // start, which sends them in order once the collector is up; those the audit log no longer
    // holds are counted as dropped, and both are said.
    void eventsWaitingWhenTheProgramIsKilledGoAtTheNextStart_data()
    {
        QTest::addColumn<bool>("auditLogKept");
        QTest::newRow("audit log kept") << true;
        QTest::newRow("audit log cleared meanwhile") << false;
    }

    void eventsWaitingWhenTheProgramIsKilledGoAtTheNextStart()
    {
        QFETCH(bool, auditLogKept);
        QTemporaryDir dir;
        const QString journal = dir.path() + "/siem-delivery.journal";
        const QString auditLog = dir.path() + "/audit.log.jsonl";
        constexpr int total = 500;
        std::optional<test::RefusingLoopbackPort> down{std::in_place};
        const quint16 port = down->port();

        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("OBRE_SIEM_KILLED_RUN_DIR", dir.path());
        env.insert("OBRE_SIEM_KILLED_RUN_PORT", QString::number(port));
        env.insert("OBRE_SIEM_KILLED_RUN_EVENTS", QString::number(total));
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.start(QCoreApplication::applicationFilePath(), {"SyslogExporterKilledRun"});
        QVERIFY(run.waitForStarted());
        auto stopRun = qScopeGuard([&] {
            if (run.state() != QProcess::NotRunning) {
                ::kill(pid_t(run.processId()), SIGKILL);
                run.waitForFinished();
            }
        });
        QVERIFY2(run.waitForFinished(120000), "the run to be killed did not end");
        QCOMPARE(run.exitStatus(), QProcess::CrashExit);
        QCOMPARE(run.exitCode(), int(SIGKILL));

        // What the killed run recorded, in order.
        QList<QByteArray> recorded;
        {
            QFile file(auditLog);
            QVERIFY(file.open(QIODevice::ReadOnly));
            for (const QByteArray &line : file.readAll().split('\n'))
                if (const auto e = AuditEvent::fromJsonLine(line))
                    recorded << eventIdOf(*e);
        }
        QCOMPARE(recorded.size(), total);
        if (!auditLogKept)
            QVERIFY(QFile::remove(auditLog));

        down.reset();
        RsyslogFixture collector;
        QVERIFY2(collector.start(RsyslogFixture::Tcp, port), qPrintable(collector.log()));
        auto settings = std::make_shared<SharedSiemConfig>();
        settings->set(configFor(SIEMTransportKind::tcp, "127.0.0.1", port));
        SyslogExporter::Options options;
        options.connectTimeout = 3.0;
        options.backoffUnitSeconds = 0.02;
        options.cooldown = std::chrono::milliseconds(200);
        options.replayWindow = std::chrono::milliseconds(500);
        options.configProvider = [settings] { return settings->get(); };
        options.deliveryJournalPath = journal;
        options.auditLogPath = auditLog;
        auto next = std::make_unique<SyslogExporter>(options);
        const AuditEvent own = event(1);
        next->enqueue(own);

        const auto firstArrivals = [&] { return firstArrivalsAt(collector); };
        const QList<QByteArray> want = (auditLogKept ? recorded : QList<QByteArray>{}) << eventIdOf(own);
        // They go ahead of this run's own event.
        QVERIFY2(QTest::qWaitFor([&] { return firstArrivals().contains(eventIdOf(own)); }, 120000),
                 qPrintable(diagnostics(collector)));
        QCOMPARE(firstArrivals(), want);
        QVERIFY2(QTest::qWaitFor([&] { return next->pendingEvents() == 0; }, 60000),
                 qPrintable(QString("%1 pending").arg(next->pendingEvents())));
        QCOMPARE(next->deliveredEvents(), qint64(want.size()));
        QCOMPARE(next->droppedEvents(), qint64(auditLogKept ? 0 : total));
        QVERIFY(consoleHas(auditLogKept ? QString("SIEM export is sending again %1 audit events recorded before "
                                                  "OBRE last ended")
                                              .arg(total)
                                        : QString("SIEM export: %1 audit events recorded before OBRE last ended "
                                                  "never reached the collector")
                                              .arg(total)));

        // Settled now: a third start has nothing of theirs to send or count.
        next.reset();
        SyslogExporter third(options);
        QTest::qWait(300);
        QCOMPARE(third.pendingEvents(), 0);
        QCOMPARE(third.droppedEvents(), qint64(0));
    }

    // A collector that reads slower than events come is slow, not lost: what it was sent is not
    // sent again, and once it has read everything the exporter says so.
    void aSlowCollectorGetsEveryEventOnceAndNothingStaysPending()
    {
        const qsizetype consoleFrom = AppLogger::shared().logs().size();
        RsyslogFixture collector;
        QVERIFY2(collector.start(RsyslogFixture::Tcp), qPrintable(collector.log()));
        ThrottlingRelay slow(collector.port(), 10 * 1024);
        QVERIFY(slow.port() != 0);
        auto settings = std::make_shared<SharedSiemConfig>();
        settings->set(configFor(SIEMTransportKind::tcp, "127.0.0.1", slow.port()));
        SyslogExporter::Options options;
        options.configProvider = [settings] { return settings->get(); };
        SyslogExporter exporter(options); // the program's own timings

        // About 300 events a second, several times what the collector reads: it takes about
        // half a minute to read them all, several times the program's connect timeout and
        // replay window.
        constexpr int total = 750;
        QList<QByteArray> sent;
        for (int i = 0; i < total; ++i) {
            const AuditEvent e = event(i);
            sent << eventIdOf(e);
            exporter.enqueue(e);
            if (i % 30 == 29)
                QTest::qWait(100);
        }
        const auto firstArrivals = [&] { return firstArrivalsAt(collector); };
        QVERIFY2(QTest::qWaitFor([&] { return firstArrivals().size() + exporter.droppedEvents() >= total; }, 240000),
                 qPrintable(QString("%1 of %2 arrived, %3 dropped, %4 pending")
                                .arg(firstArrivals().size())
                                .arg(total)
                                .arg(exporter.droppedEvents())
                                .arg(exporter.pendingEvents())));
        QVERIFY2(QTest::qWaitFor([&] { return exporter.pendingEvents() == 0; }, 60000),
                 qPrintable(QString("%1 still pending after all arrived, %2 lines over %3 connections\n%4")
                                .arg(exporter.pendingEvents())
                                .arg(collector.messages().size())
                                .arg(slow.connections())
                                .arg(diagnostics(collector).right(3000))));
        const qsizetype lines = collector.messages().size();
        QCOMPARE(exporter.droppedEvents(), qint64(0));
        QCOMPARE(firstArrivals(), sent);
        QCOMPARE(exporter.deliveredEvents(), qint64(total));
        // One connection, and each event once.
        QVERIFY2(slow.connections() == 1,
                 qPrintable(QString("%1 connections\n%2").arg(slow.connections()).arg(consoleLog(consoleFrom))));
        QCOMPARE(lines, qsizetype(total));
    }

    // A collector that stops reading for a while (busy, swapping) and then catches up is there:
    // its kernel answers, only its buffer is full. The connection and every event on it are kept,
    // however long that takes beyond the time a connect may take.
    void aCollectorThatPausesKeepsItsConnection()
    {
        const qsizetype consoleFrom = AppLogger::shared().logs().size();
        RsyslogFixture collector;
        QVERIFY2(collector.start(RsyslogFixture::Tcp), qPrintable(collector.log()));
        constexpr int pauseMs = 5000;
        ThrottlingRelay busy(collector.port(), 8 * 1024 * 1024, pauseMs);
        QVERIFY(busy.port() != 0);
        auto settings = std::make_shared<SharedSiemConfig>();
        settings->set(configFor(SIEMTransportKind::tcp, "127.0.0.1", busy.port()));
        auto exporter = makeExporter(settings, 40000);
        QElapsedTimer sinceFirst;
        sinceFirst.start();

        // Far more than the kernels on both sides hold while nothing reads.
        constexpr int total = 16000;
        QList<QByteArray> sent;
        for (int i = 0; i < total; ++i) {
            const AuditEvent e = event(i);
            sent << eventIdOf(e);
            exporter->enqueue(e);
        }
        QVERIFY2(QTest::qWaitFor([&] { return exporter->pendingEvents() == 0; }, 120000),
                 qPrintable(QString("%1 pending, %2 lines over %3 connections\n%4")
                                .arg(exporter->pendingEvents())
                                .arg(collector.messages().size())
                                .arg(busy.connections())
                                .arg(diagnostics(collector).right(3000))));
        // The pause held the sender back longer than a connect may take.
        QVERIFY(sinceFirst.elapsed() > pauseMs);
        QVERIFY2(busy.connections() == 1,
                 qPrintable(QString("%1 connections\n%2").arg(busy.connections()).arg(consoleLog(consoleFrom))));
        QCOMPARE(exporter->droppedEvents(), qint64(0));
        QCOMPARE(exporter->deliveredEvents(), qint64(total));
        QVERIFY(QTest::qWaitFor([&] { return collector.messages().size() >= total; }, 30000));
        QCOMPARE(firstArrivalsAt(collector), sent);
        QCOMPARE(collector.messages().size(), qsizetype(total));
    }

    // Bytes the collector sent that we never read (TLS session tickets, most often) make the
    // kernel answer a close with a reset, and a reset throws away what the collector has not
    // read yet. Our close reads them away first: the frame stays for the collector.
    void closingLeavesUnreadFramesToTheCollector()
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(listener >= 0);
        const auto closeListener = qScopeGuard([&] { ::close(listener); });
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
        QVERIFY(::listen(listener, 1) == 0);
        QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) == 0);

        // The transport lives in this thread: while the test does not turn the event loop,
        // nothing reads what the collector sends.
        TCPTransport transport("127.0.0.1", ntohs(address.sin_port), 10.0);
        QVERIFY(!QCoro::waitFor(transport.connect()));
        const int collector = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        QVERIFY(collector >= 0);
        const auto closeCollector = qScopeGuard([&] { ::close(collector); });
        const QByteArray frame = SyslogFormatter::frame("<134>1 - ws-01 OBRE - tunnel.started - last words");
        QVERIFY(!QCoro::waitFor(transport.send(frame)));

        QVERIFY(::send(collector, "ticket", 6, MSG_NOSIGNAL) == 6);
        // Until our kernel has taken it (acknowledged): then it waits unread on our side.
        const QDeadlineTimer deadline(std::chrono::seconds(30));
        int unacknowledged = 1;
        while (::ioctl(collector, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0 && !deadline.hasExpired())
            QThread::yieldCurrentThread();
        QCOMPARE(unacknowledged, 0);
        transport.close();

        QByteArray received;
        char buffer[4096];
        while (true) {
            const ssize_t n = ::recv(collector, buffer, sizeof buffer, 0);
            if (n < 0)
                QFAIL(qPrintable(QString("the collector lost the unread frame: %1").arg(qt_error_string(errno))));
            if (n == 0)
                break;
            received.append(buffer, n);
        }
        QCOMPARE(received, frame);
    }

    // A transport sends only over a connection it opened; a connect while that connection is
    // up reuses it, one after close opens a new one. Port 65535 is a port like any other.
    void transportReusesItsConnectionUntilClosed()
    {
        QTcpServer collector;
        QVERIFY(collector.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> peers;
        connect(&collector, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *peer = collector.nextPendingConnection())
                peers << peer;
        });
        const auto accepted = [&] { return peers.size(); };
        const QString notConnected = "SIEM transport not connected.";
        const QByteArray frame = SyslogFormatter::frame("<134>1 - ws-01 OBRE - test - hello");

        TCPTransport transport("127.0.0.1", collector.serverPort(), 5.0);
        SyslogResult sent = QCoro::waitFor(transport.send(frame));
        QVERIFY(sent);
        QCOMPARE(sent->description(), notConnected);

        QVERIFY(!QCoro::waitFor(transport.connect()));
        QVERIFY(!QCoro::waitFor(transport.connect()));
        QCOMPARE(transport.connectionSerial(), quint64(1));
        QVERIFY(!QCoro::waitFor(transport.send(frame)));
        QTRY_COMPARE(accepted(), 1);

        transport.close();
        transport.close(); // harmless
        sent = QCoro::waitFor(transport.send(frame));
        QVERIFY(sent);
        QCOMPARE(sent->description(), notConnected);
        QVERIFY(!QCoro::waitFor(transport.connect()));
        QCOMPARE(transport.connectionSerial(), quint64(2));
        QTRY_COMPARE(accepted(), 2);

        // The collector goes away while the connection is up: the next send fails as a send.
        QVERIFY(transport.wireProgress()); // the socket counts as up
        peers.last()->disconnectFromHost();
        // Until the socket itself has seen the end, not only the kernel.
        QTRY_VERIFY(transport.connectionEnded() && !transport.wireProgress());
        sent = QCoro::waitFor(transport.send(frame));
        QVERIFY(sent);
        QVERIFY2(sent->description().startsWith("Send to SIEM failed: "), qPrintable(sent->description()));

        TCPTransport highest("127.0.0.1", 65535, 2.0);
        const SyslogResult reached = QCoro::waitFor(highest.connect());
        QVERIFY(!reached || reached->kind != SyslogTransportError::Kind::invalidEndpoint);
        TCPTransport unusable("   ", 514, 2.0);
        unusable.close(); // nothing to close
        const SyslogResult refused = QCoro::waitFor(unusable.send(frame));
        QVERIFY(refused);
        QCOMPARE(refused->description(), QString("Invalid SIEM host/port."));
    }

    void testConnectionRefusesBadEndpointsAndTimesOut_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("description");
        QTest::newRow("empty host") << "" << 6514 << "Invalid SIEM host/port.";
        QTest::newRow("blank host") << "   " << 6514 << "Invalid SIEM host/port.";
        QTest::newRow("port 0") << "localhost" << 0 << "Invalid SIEM host/port.";
        QTest::newRow("port 65536") << "localhost" << 65536 << "Invalid SIEM host/port.";
        QTest::newRow("silent TLS peer") << "127.0.0.1" << -1 << "Connection to SIEM timed out.";
    }

    void testConnectionRefusesBadEndpointsAndTimesOut()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, description);
        // A peer that accepts TCP and never answers the TLS handshake.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        SIEMConfig config = configFor(SIEMTransportKind::tls, host, port < 0 ? silent.serverPort() : port);
        SyslogExporter::Options options;
        options.connectTimeout = 0.5;
        SyslogExporter exporter(options);
        const SyslogExporter::TestResult result = runTest(exporter, config);
        QVERIFY(!result);
        QCOMPARE(result.error().description(), description);
    }

    // An exporter destroyed while it connects (at exit, the collector not answering) or while
    // it waits out its back-off stops its timers and sockets on its own thread: Qt has nothing
    // to warn of, and nothing of the connection attempt outlives it.
    void teardownDuringAConnectIsClean_data()
    {
        QTest::addColumn<bool>("silentPeer");
        QTest::newRow("TLS handshake with a silent peer") << true;
        QTest::newRow("back-off after a refused connect") << false;
    }
    void teardownDuringAConnectIsClean()
    {
        QFETCH(bool, silentPeer);
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        auto settings = std::make_shared<SharedSiemConfig>();
        settings->set(silentPeer ? configFor(SIEMTransportKind::tls, "127.0.0.1", silent.serverPort())
                                 : configFor(SIEMTransportKind::tcp, "127.0.0.1", test::freeLoopbackPort()));
        auto attempts = std::make_shared<std::atomic<int>>(0);
        // Filled on the exporter's thread, read once that thread has ended.
        auto made = std::make_shared<QList<std::weak_ptr<SyslogTransport>>>();
        SyslogExporter::Options options;
        options.connectTimeout = 60.0;
        options.backoffUnitSeconds = 60.0;
        options.configProvider = [settings] { return settings->get(); };
        options.makeTransport = [attempts, made](const SIEMConfig &config, double timeout) {
            auto transport = std::make_shared<CountingTransport>(makeSyslogTransport(config, timeout), attempts);
            made->append(transport);
            return transport;
        };
        auto exporter = std::make_unique<SyslogExporter>(options);
        exporter->enqueue(event(1));
        if (silentPeer)
            QVERIFY(silent.waitForNewConnection(10000)); // the handshake waits for an answer
        else
            QTRY_COMPARE_WITH_TIMEOUT(int(*attempts), 1, 10000); // the retry waits a minute

        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
                if (type != QtDebugMsg && type != QtInfoMsg)
                    warnings << message;
            });
        exporter.reset();
        QCoreApplication::processEvents();
        qInstallMessageHandler(previous);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
        QCOMPARE(made->size(), 1);
        QVERIFY(made->first().expired());
    }
};

OBRE_TEST(SyslogExporterTest)

// The run the test above kills: records events through an audit log whose exporter cannot reach
// its collector, and kills itself once they all wait in the exporter. Only with the test's
// environment; otherwise it has nothing to do.
class SyslogExporterKilledRun : public QObject {
    Q_OBJECT
private slots:
    void recordThenDie()
    {
        const QString dir = qEnvironmentVariable("OBRE_SIEM_KILLED_RUN_DIR");
        if (dir.isEmpty())
            QSKIP("started by eventsWaitingWhenTheProgramIsKilledGoAtTheNextStart only");
        const int total = qEnvironmentVariableIntValue("OBRE_SIEM_KILLED_RUN_EVENTS");
        SIEMConfig config;
        config.enabled = true;
        config.host = "127.0.0.1";
        config.port = qEnvironmentVariableIntValue("OBRE_SIEM_KILLED_RUN_PORT");
        config.transport = SIEMTransportKind::tcp;
        config.enterpriseId = "32473";
        SyslogExporter::Options options;
        options.connectTimeout = 3.0;
        options.backoffUnitSeconds = 0.02;
        options.cooldown = std::chrono::milliseconds(200);
        options.configProvider = [config] { return config; };
        options.deliveryJournalPath = dir + "/siem-delivery.journal";
        options.auditLogPath = dir + "/audit.log.jsonl";
        SyslogExporter exporter(options);
        AuditLogStore store(*options.auditLogPath, UserDefaults::standard(), AuditIdentity{"alice", {}, "ws-01"});
        store.setSiemHandOff({[] { return true; }, [&exporter](const AuditEvent &e) { exporter.enqueue(e); }});
        for (int i = 0; i < total; ++i)
            store.log(AuditCategory::session, "session_duplicated", AuditSeverity::info, AuditTargetType::session,
                      std::nullopt, QString("db-%1").arg(i), "prod", std::nullopt, std::nullopt,
                      QString("Duplicated db-%1").arg(i), {}, AuditResult::success);
        store.waitForWrites();
        QVERIFY(QTest::qWaitFor([&] { return exporter.pendingEvents() == total; }, 60000));
        ::kill(::getpid(), SIGKILL);
    }
};

OBRE_TEST(SyslogExporterKilledRun)
#include "SyslogExporterTest.moc"
