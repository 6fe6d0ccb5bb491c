#include "../kubernetes_client/KubernetesClientFixture.h"
#include "DiagnosticsSettle.h"
#include "ManualMainQueue.h"
#include "TestRegistry.h"
#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/runtime/ClusterRuntime.h"
#include "kubernetes/runtime/K8sConnectionDiagnostics.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int hang = 120'000;

// A runtime named "ctx", its hook calls and its log lines.
// A server that takes each connection and never answers, so each version request is held;
// once `hangUp` is set it closes every new connection at once.
struct SilentServer {
    SilentServer()
    {
        listening = server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                if (hangUp)
                    socket->abort();
                held.emplace_back(socket);
            }
        });
    }
    KubernetesConnectionParams params() const
    {
        KubernetesConnectionParams p;
        p.recordId = QUuid::createUuid();
        p.serverURL = QUrl(u"http://127.0.0.1:%1"_s.arg(server.serverPort()));
        p.requestTimeoutMs = 300;
        return p;
    }
    QTcpServer server;
    std::vector<std::unique_ptr<QTcpSocket>> held; // after the server: the sockets go first
    bool hangUp = false;
    bool listening = false;
};

struct RuntimeFixture {
    ManualMainQueue queue;
    K8sConnectionDiagnostics diagnostics;
    QList<ClusterConnectionStatus> changes;
    int postConnects = 0;
    int reconnects = 0;
    std::unique_ptr<ClusterRuntime> runtime;

    explicit RuntimeFixture(KubernetesClientServices services = {})
    {
        K8sDebugLog::shared().clear();
        ClusterRuntime::Hooks hooks;
        hooks.onStateChange = [this](const ClusterConnectionStatus &status) { changes << status; };
        hooks.onPostConnect = [this] { ++postConnects; };
        hooks.onAutoReconnect = [this] { ++reconnects; };
        ClusterRuntime::Timing timing;
        timing.queue = &queue;
        runtime = std::make_unique<ClusterRuntime>(QUuid::createUuid(), u"ctx"_s, std::move(hooks),
                                                   std::move(services), timing, &diagnostics);
    }

    QString prefix() const { return runtime->clusterId().toString(QUuid::WithoutBraces).toUpper().left(8); }

    // The "[K8sState]" lines' endings: "source=<src> <old> → <new>".
    static QStringList stateLines()
    {
        static const QRegularExpression line(
            u"^\\[K8sState\\] t=\\d+\\.\\d{3} thread=main cluster='ctx' (source=.*)$"_s);
        QStringList found;
        for (const K8sDebugLog::Entry &entry : K8sDebugLog::shared().entries())
            if (const auto match = line.match(entry.message); match.hasMatch())
                found << match.captured(1);
        return found;
    }

    static bool logged(const QString &message)
    {
        const auto &entries = K8sDebugLog::shared().entries();
        return std::ranges::any_of(entries, [&](const K8sDebugLog::Entry &e) { return e.message == message; });
    }

    bool eventSays(const QString &start) const
    {
        const auto events = test::settle(diagnostics).events(runtime->clusterId());
        return std::ranges::any_of(events, [&](const K8sConnectionEvent &e) { return e.message.startsWith(start); });
    }
};

QString transition(const QString &source, const ClusterConnectionStatus &from, const ClusterConnectionStatus &to)
{
    return u"source="_s + source + u' ' + from.displayText() + u" \u2192 "_s + to.displayText();
}

} // namespace

// The live connection of one cluster: each status change told once, the probe of a connected
// cluster asking for one reconnect when its server stops answering, and attempts that a newer
// one or a disconnect replaced ending without a word.
class ClusterRuntimeTest : public QObject {
    Q_OBJECT

private slots:
    void statusChangesAreToldOnce()
    {
        RuntimeFixture f;
        using Kind = ClusterConnectionStatus::Kind;
        const auto unknown = ClusterConnectionStatus::of(Kind::unknown);
        const auto connecting = ClusterConnectionStatus::of(Kind::connecting);
        const auto away = ClusterConnectionStatus::unreachable(u"TCP connect failed to a:1"_s);
        const auto elsewhere = ClusterConnectionStatus::unreachable(u"DNS lookup failed for a"_s);
        f.runtime->setState(connecting, u"one"_s);
        f.runtime->setState(connecting, u"two"_s);
        f.runtime->setState(away, u"three"_s);
        f.runtime->setState(away, u"four"_s);
        f.runtime->setState(elsewhere, u"five"_s);
        QCOMPARE(f.changes, (QList{connecting, away, elsewhere}));
        QCOMPARE(RuntimeFixture::stateLines(),
                 (QStringList{transition(u"one"_s, unknown, connecting), transition(u"three"_s, connecting, away),
                              transition(u"five"_s, away, elsewhere)}));
    }

    void connectedClusterThatStopsAnsweringAsksToReconnectOnce()
    {
        K8sServerFixture server;
        RuntimeFixture f;
        f.runtime->connect(server.params());
        QTRY_COMPARE_WITH_TIMEOUT(f.runtime->state().kind, ClusterConnectionStatus::Kind::connected, hang);
        QCOMPARE(f.postConnects, 1);
        // The connect's own lines, in order; without a watch hook there is nothing to start,
        // and the watch line says so.
        const QString prefix = f.prefix();
        const QString version = f.runtime->state().text;
        const QString serverURL = server.params().serverURL.toString();
        QStringList sequence;
        for (const K8sDebugLog::Entry &entry : K8sDebugLog::shared().entries())
            for (const QString &tag : {u"[K8sConnect] "_s, u"[K8sReconnect] "_s, u"[K8sClient] fresh"_s,
                                      u"[K8sTransport] "_s, u"[K8sWatch] "_s})
                if (entry.message.startsWith(tag))
                    sequence << entry.message;
        QCOMPARE(sequence, (QStringList{u"[K8sConnect] enter 'ctx' ("_s + prefix + u')',
                                        u"[K8sReconnect] teardown begin "_s + prefix,
                                        u"[K8sReconnect] teardown end   "_s + prefix,
                                        u"[K8sClient] fresh URLSession for "_s + prefix,
                                        u"[K8sConnect] probe.ok '"_s + version + u'\'',
                                        u"[K8sTransport] OK server="_s + serverURL + u" version="_s + version,
                                        u"[K8sWatch] started 0 streams for "_s + prefix,
                                        u"[K8sConnect] exit OK 'ctx'"_s}));

        server.server.versionStatus = 500;
        f.queue.advance(std::chrono::milliseconds(15'000));
        QTRY_COMPARE_WITH_TIMEOUT(f.reconnects, 1, hang);
        QCOMPARE(f.runtime->state().kind, ClusterConnectionStatus::Kind::unreachable);
        QVERIFY(RuntimeFixture::stateLines().last().startsWith(u"source=probe.fail "_s));
        QVERIFY(RuntimeFixture::logged(u"[K8sProbe] auto-reconnect dispatch for 'ctx'"_s));
        // The loop has ended: however long the clock runs on, nobody asks again.
        f.queue.advance(std::chrono::milliseconds(120'000));
        QTest::qWait(100);
        QCOMPARE(f.reconnects, 1);
    }

    // A connect that cannot reach the server ends unreachable with one error event; 5 s later its
    // probe, failing too, leaves the status alone and asks for one reconnect.
    void failedConnectIsProbedAfterFiveSeconds()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        KubernetesConnectionParams params;
        params.recordId = QUuid::createUuid();
        params.serverURL = QUrl(u"http://127.0.0.1:%1"_s.arg(closed.serverPort()));
        closed.close();

        RuntimeFixture f;
        f.runtime->connect(params);
        QTRY_COMPARE_WITH_TIMEOUT(f.runtime->state().kind, ClusterConnectionStatus::Kind::unreachable, hang);
        const ClusterConnectionStatus failed = f.runtime->state();
        QVERIFY(RuntimeFixture::stateLines().last().startsWith(u"source=connect.probe.fail "_s));
        const auto events = test::settle(f.diagnostics).events(f.runtime->clusterId());
        QCOMPARE(std::ranges::count_if(events, [](const K8sConnectionEvent &e) { return e.severity == K8sConnectionEventSeverity::error; }), 1);
        QVERIFY(f.eventSays(u"Connection failed: "_s + failed.text + u". Cluster connection aborted."_s));
        QCOMPARE(f.postConnects, 0);

        f.queue.advance(std::chrono::milliseconds(4'999));
        QTest::qWait(50);
        QCOMPARE(f.reconnects, 0);
        f.queue.advance(std::chrono::milliseconds(1));
        QTRY_COMPARE_WITH_TIMEOUT(f.reconnects, 1, hang);
        QCOMPARE(f.runtime->state(), failed);
        QCOMPARE(f.changes.size(), 2); // connecting, unreachable
        const auto &entries = K8sDebugLog::shared().entries();
        QCOMPARE(std::ranges::count_if(entries, [](const K8sDebugLog::Entry &e) {
                     return e.level == K8sDebugLog::Level::warn
                         && e.message.startsWith(u"[K8sProbe] still unreachable, triggering auto-reconnect: "_s);
                 }), 1);
    }

    // A server that answers again after a failed connect reads connected from the probe, and
    // gets what a connect starts: the refresh loop and the follow-up services, so that its
    // lists fill instead of staying empty under a green status.
    void clusterThatComesBackAfterAFailedConnectGoesLive()
    {
        K8sServerFixture server;
        server.server.versionStatus = 500;
        RuntimeFixture f;
        f.runtime->connect(server.params());
        QTRY_COMPARE_WITH_TIMEOUT(f.runtime->state().kind, ClusterConnectionStatus::Kind::unreachable, hang);
        QVERIFY(!f.runtime->isRefreshLoopRunning());
        QCOMPARE(f.postConnects, 0);

        server.server.versionStatus = 0;
        f.queue.advance(std::chrono::milliseconds(5'000));
        QTRY_COMPARE_WITH_TIMEOUT(f.runtime->state().kind, ClusterConnectionStatus::Kind::connected, hang);
        QVERIFY(RuntimeFixture::stateLines().last().startsWith(u"source=probe.recovered "_s));
        QVERIFY(f.runtime->isRefreshLoopRunning());
        QCOMPARE(f.postConnects, 1);
        QCOMPARE(f.reconnects, 0);
    }

    // Refused credentials slow the probe down (5, then 10, then 15 s) and never ask for a reconnect.
    void refusedCredentialsSlowTheProbeDown()
    {
        K8sServerFixture server;
        RuntimeFixture f;
        f.runtime->connect(server.params({KubernetesAuth::BearerToken{"wrong-token"}}));
        QTRY_COMPARE_WITH_TIMEOUT(f.runtime->state().kind, ClusterConnectionStatus::Kind::unauthorized, hang);
        const auto versionAsks = [&](bool byProbe) {
            const QList<HttpRequest> requests = server.server.http().requests();
            return std::ranges::count_if(requests, [byProbe](const HttpRequest &r) {
                return r.path == "/version" && r.header("User-Agent").startsWith("OBRE-K8sTransportProbe/") == byProbe;
            });
        };
        const auto asked = [&] { return versionAsks(false); };
        QCOMPARE(asked(), 1);
        // The failed connect ran the raw probe once; the probe loop never does.
        QCOMPARE(versionAsks(true), 1);
        qsizetype expected = 1;
        for (const int wait : {5'000, 10'000, 15'000, 15'000}) {
            f.queue.advance(std::chrono::milliseconds(wait - 1));
            QTest::qWait(50);
            QCOMPARE(asked(), expected);
            f.queue.advance(std::chrono::milliseconds(1));
            ++expected;
            QTRY_COMPARE_WITH_TIMEOUT(asked(), expected, hang);
            // The answer lands before the next wait begins.
            QTRY_VERIFY_WITH_TIMEOUT(f.queue.pendingCount() == 1, hang);
        }
        QCOMPARE(f.reconnects, 0);
        QCOMPARE(f.runtime->state().kind, ClusterConnectionStatus::Kind::unauthorized);
        QCOMPARE(versionAsks(true), 1);
    }

    // A failed connect is explained by the raw probe, which sends no credential but a static
    // token: a client certificate the client could not use leaves the probe reaching the
    // server; a failed plug-in beside a refused certificate is a refused sign-in with the
    // certificate's own event first.
    void failedConnectIsExplainedByTheRawProbe_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("probeAuth");
        QTest::addColumn<QString>("event");
        QTest::newRow("unusable client certificate")
            << u"cert"_s << int(ClusterConnectionStatus::Kind::unreachable) << u"clientCert→NO-CERT-IN-PROBE"_s
            << u"Connection failed: production-fetch failed but raw /version succeeded — likely client-cert / "
               u"TLS-delegate mismatch (No connection to cluster). Cluster connection aborted."_s;
        QTest::newRow("failed plug-in, refused certificate")
            << u"exec"_s << int(ClusterConnectionStatus::Kind::unauthorized)
            << u"exec(/bin/false)→NO-TOKEN-IN-PROBE"_s
            << u"Kubernetes API rejected authentication (TLS failed: AnchorTrusted (errCode="_s;
    }
    void failedConnectIsExplainedByTheRawProbe()
    {
        QFETCH(QString, setup);
        QFETCH(int, status);
        QFETCH(QString, probeAuth);
        QFETCH(QString, event);
        K8sServerFixture server;
        RuntimeFixture f;
        KubernetesConnectionParams params =
            setup == u"cert"_s ? server.params({KubernetesAuth::ClientCert{"not a certificate", "not a key"}})
                               : server.params({KubernetesAuth::Exec{u"/bin/false"_s, {}, {}, {}}});
        if (setup == u"exec"_s)
            params.caCertData.reset();
        f.runtime->connect(params);
        QTRY_VERIFY_WITH_TIMEOUT(f.runtime->state().kind != ClusterConnectionStatus::Kind::connecting
                                     && f.runtime->state().kind != ClusterConnectionStatus::Kind::unknown,
                                 hang);
        QCOMPARE(int(f.runtime->state().kind), status);
        QVERIFY2(f.eventSays(event), qPrintable(test::settle(f.diagnostics).diagnosticsText(f.runtime->clusterId())));
        const auto events = test::settle(f.diagnostics).events(f.runtime->clusterId());
        const auto tls = std::ranges::find_if(events, [](const K8sConnectionEvent &e) { return e.stage == u"TLS"_s; });
        QCOMPARE(tls != events.end(), setup == u"exec"_s);
        if (tls != events.end()) {
            QVERIFY(tls->message.startsWith(u"Cluster certificate validation failed.\nRule:        AnchorTrusted\n"_s));
            QVERIFY(std::ranges::find_if(events, [&](const K8sConnectionEvent &e) { return e.message.startsWith(event); })
                    > tls);
        }
        const auto &entries = K8sDebugLog::shared().entries();
        QVERIFY(std::ranges::any_of(entries, [&](const K8sDebugLog::Entry &e) {
            return e.message.startsWith(u"[K8sTransport] running raw probe: productionError='"_s)
                && e.message.endsWith(u"' probeAuthMode="_s + probeAuth);
        }));
        if (status == int(ClusterConnectionStatus::Kind::unreachable))
            QVERIFY(RuntimeFixture::stateLines().last().startsWith(u"source=connect.probe.fail "_s));
        else
            QVERIFY(RuntimeFixture::stateLines().last().startsWith(u"source=connect.probe.auth "_s));
    }

    // openssl packs a client certificate while the window goes on: here it waits for the test
    // to let it go, which a connect that held the main thread for it would never do.
    void clientCertificateIsPackedOffTheMainThread()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString script = dir.filePath(u"openssl"_s);
        QFile stub(script);
        QVERIFY(stub.open(QIODevice::WriteOnly));
        stub.write("#!/bin/bash\n"
                   "d=\"$(dirname \"$0\")\"\n"
                   ": > \"$d/started\"\n"
                   "for ((i=0; i<300; i++)); do\n"
                   "  [ -e \"$d/go\" ] && { echo let-go > \"$d/outcome\"; exec /usr/bin/openssl \"$@\"; }\n"
                   "  sleep 0.05\n"
                   "done\n"
                   "echo gave-up > \"$d/outcome\"; exec /usr/bin/openssl \"$@\"\n");
        stub.close();
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        K8sServerFixture server(TestCertificates::RequireClientCertificate);
        KubernetesClientServices services;
        services.identityTools = {script, dir.path()};
        RuntimeFixture f(std::move(services));
        const TestCertificates &certs = k8sCertificates();
        f.runtime->connect(server.params(
            {KubernetesAuth::ClientCert{readBytes(certs.clientCertificatePath()), readBytes(certs.clientKeyPath())}}));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(u"started"_s)), hang);
        QVERIFY(QFile(dir.filePath(u"go"_s)).open(QIODevice::WriteOnly));
        QTRY_COMPARE_WITH_TIMEOUT(f.runtime->state().kind, ClusterConnectionStatus::Kind::connected, hang);
        QCOMPARE(readBytes(dir.filePath(u"outcome"_s)).trimmed(), QByteArray("let-go"));
        // What the making wrote reaches the debug log on the main thread, before the client's set-up line.
        const auto &entries = K8sDebugLog::shared().entries();
        const auto resolved = std::ranges::find_if(entries, [](const K8sDebugLog::Entry &e) {
            return e.message == u"[K8sIdentity] \u2713 resolved via PKCS12/openssl  keyFormat=PKCS8"_s;
        });
        const auto setup = std::ranges::find_if(entries, [](const K8sDebugLog::Entry &e) {
            return e.message.contains(u"\u2501\u2501 SETUP \u2501\u2501"_s) && e.message.contains(u"identity:true"_s);
        });
        QVERIFY(resolved != entries.end());
        QVERIFY(setup != entries.end());
        QVERIFY(resolved < setup);
    }

    // A server that takes the connection and never answers: the raw probe gives up after its
    // own 8 s, and that bound is what the status and the attempt log report.
    void silentServerIsReportedWithTheProbeBound()
    {
        SilentServer silent;
        QVERIFY(silent.listening);
        const KubernetesConnectionParams params = silent.params();
        RuntimeFixture f;
        f.runtime->connect(params);
        QTRY_COMPARE_WITH_TIMEOUT(f.runtime->state().kind, ClusterConnectionStatus::Kind::unreachable, hang);
        QCOMPARE(f.runtime->state().text, u"Timed out after 8s"_s);
        QVERIFY(f.eventSays(u"Connection failed: Timed out after 8s. Cluster connection aborted."_s));
        const auto &entries = K8sDebugLog::shared().entries();
        QVERIFY(std::ranges::any_of(entries, [&](const K8sDebugLog::Entry &e) {
            return e.message.startsWith(u"[K8sTransport] FAIL server="_s + params.serverURL.toString()
                                        + u"/version class=TIMEOUT reason=Timed out after 8s durationMs="_s);
        }));
    }

    void replacedAndStoppedAttemptsEndSilently()
    {
        SilentServer silent;
        QVERIFY(silent.listening);
        const KubernetesConnectionParams params = silent.params();
        auto &held = silent.held;
        bool &hangUp = silent.hangUp;

        RuntimeFixture f;
        f.runtime->connect(params);
        QTRY_VERIFY_WITH_TIMEOUT(held.size() == 1, hang);
        f.runtime->connect(params);
        QTRY_VERIFY_WITH_TIMEOUT(held.size() == 2, hang);
        f.runtime->disconnect();
        QCOMPARE(f.runtime->state().kind, ClusterConnectionStatus::Kind::unknown);
        // Both requests run out after the disconnect; neither attempt speaks any more.
        QTest::qWait(1'000);
        using Kind = ClusterConnectionStatus::Kind;
        QCOMPARE(RuntimeFixture::stateLines(),
                 (QStringList{transition(u"connect.begin"_s, ClusterConnectionStatus::of(Kind::unknown),
                                         ClusterConnectionStatus::of(Kind::connecting)),
                              transition(u"disconnect"_s, ClusterConnectionStatus::of(Kind::connecting),
                                         ClusterConnectionStatus::of(Kind::unknown))}));
        QVERIFY(!f.eventSays(u"Connection failed"_s));
        QCOMPARE(f.runtime->state().kind, ClusterConnectionStatus::Kind::unknown);
        QCOMPARE(f.reconnects, 0);
        QCOMPARE(f.queue.pendingCount(), std::size_t(0));
        // Nor does either run the raw probe.
        QCOMPARE(held.size(), std::size_t(2));
        const auto probeRuns = [] {
            const auto &entries = K8sDebugLog::shared().entries();
            return std::ranges::count_if(entries, [](const K8sDebugLog::Entry &e) {
                return e.message.startsWith(u"[K8sTransport] running raw probe"_s);
            });
        };
        QCOMPARE(probeRuns(), 0);

        // An attempt stopped while its raw probe waits on the server ends silently too.
        f.runtime->connect(params);
        QTRY_VERIFY_WITH_TIMEOUT(probeRuns() == 1 && held.size() == 4, hang);
        f.runtime->disconnect();
        QTest::qWait(200);
        const std::size_t before = held.size();
        hangUp = true;
        for (std::size_t i = 0; i < before; ++i)
            held[i]->abort(); // the probe's request ends here
        QTest::qWait(500);
        QCOMPARE(f.runtime->state().kind, ClusterConnectionStatus::Kind::unknown);
        QVERIFY(!f.eventSays(u"Connection failed"_s));
        QVERIFY(!RuntimeFixture::stateLines().last().contains(u"connect.probe"_s));
        QCOMPARE(f.queue.pendingCount(), std::size_t(0));
    }
};

OBRE_TEST(ClusterRuntimeTest)
#include "ClusterRuntimeTest.moc"
