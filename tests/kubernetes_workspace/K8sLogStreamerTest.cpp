#include "../kubernetes_client/KubernetesClientFixture.h"
#include "TestRegistry.h"
#include "WrittenAudit.h"

#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/K8sLogStreamer.h"
#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using obre::test::WrittenAudit;
using namespace Qt::StringLiterals;

namespace {

constexpr int hang = 120'000;

} // namespace

class K8sLogStreamerTest : public QObject {
    Q_OBJECT

private slots:
    void lineFromRaw_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isError");
        QTest::addColumn<bool>("isWarn");
        QTest::newRow("fractional timestamp")
            << u"2026-03-01T09:15:42.123456789Z started  ok"_s << u"started  ok"_s << false << false;
        QTest::newRow("plain timestamp, leading spaces") << u"  2026-03-01T09:15:42Z x"_s << u"x"_s << false << false;
        QTest::newRow("first token not a date") << u"hello world"_s << u"hello world"_s << false << false;
        QTest::newRow("only a timestamp") << u"2026-03-01T09:15:42Z"_s << u"2026-03-01T09:15:42Z"_s << false << false;
        QTest::newRow("tab does not separate")
            << u"2026-03-01T09:15:42Z\tx y"_s << u"2026-03-01T09:15:42Z\tx y"_s << false << false;
        QTest::newRow("warning in capitals") << u"WARNING: disk"_s << u"WARNING: disk"_s << false << true;
        QTest::newRow("warning and error") << u"warning: error"_s << u"warning: error"_s << true << false;
        QTest::newRow("panic") << u"Panic!"_s << u"Panic!"_s << true << false;
        QTest::newRow("inside a word") << u"terror"_s << u"terror"_s << true << false;
        QTest::newRow("empty") << QString() << QString() << false << false;
    }
    void lineFromRaw()
    {
        QFETCH(QString, raw);
        QFETCH(QString, text);
        QFETCH(bool, isError);
        QFETCH(bool, isWarn);
        const K8sLogLine line = K8sLogLine::fromRaw(raw);
        QCOMPARE(line.text, text);
        QCOMPARE(line.isError, isError);
        QCOMPARE(line.isWarn, isWarn);
        // Every line is its own entry, also when the same text comes twice.
        QVERIFY(!line.id.isNull());
        QVERIFY(K8sLogLine::fromRaw(raw).id != line.id);
    }

    // A followed log keeps only the newest lines however long it runs.
    void followKeepsTheNewestLines()
    {
        test::K8sServerFixture served;
        const auto client = served.client();
        K8sLogStreamer streamer;
        streamer.setLineCap(5);
        streamer.start(*client, u"shop"_s, u"db-0"_s, std::nullopt, 500);
        QVERIFY(streamer.isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(streamer.isStreaming(), hang);
        QCOMPARE(served.server.openLogFollows(), 1);
        for (int i = 1; i <= 12; ++i)
            served.server.appendLog(u"shop"_s, u"db-0"_s, u"postgres"_s,
                                    u"line %1"_s.arg(i) + (i == 12 ? u" ERROR"_s : u""_s));
        QTRY_VERIFY_WITH_TIMEOUT(!streamer.lines().isEmpty() && streamer.lines().last() == u"line 12 ERROR", hang);
        QCOMPARE(streamer.lines(),
                 (QStringList{u"line 8"_s, u"line 9"_s, u"line 10"_s, u"line 11"_s, u"line 12 ERROR"_s}));
        QCOMPARE(streamer.entries().size(), 5);
        QVERIFY(streamer.entries().last().isError);
        QVERIFY(!streamer.entries().first().isError);

        // Stopping ends the transfer and keeps what arrived.
        streamer.stop();
        QVERIFY(!streamer.isStreaming() && !streamer.isLoading());
        QTRY_COMPARE_WITH_TIMEOUT(served.server.openLogFollows(), 0, hang);
        QCOMPARE(streamer.lines().size(), 5);
    }

    // The request asks for the last lines of the named container, else of the pod's first one.
    void followsTheTailOfTheNamedContainer()
    {
        test::K8sServerFixture served;
        const auto client = served.client();
        const QString pod = u"web-7d4b9c6f5-2xkqp"_s;
        served.server.appendLog(u"shop"_s, pod, u"sidecar"_s, u"sidecar ready"_s);
        K8sLogStreamer streamer;
        // The lines once as many as expected have come (the tail may arrive in pieces).
        const auto follow = [&](const std::optional<QString> &container, int tail, qsizetype expected) {
            streamer.start(*client, u"shop"_s, pod, container, tail);
            (void)QTest::qWaitFor([&] { return streamer.lines().size() >= expected; }, hang);
            return streamer.lines();
        };
        QCOMPARE(follow(u"web"_s, 2, 2), (QStringList{u"GET /cart 200"_s, u"GET /checkout 502"_s}));
        QCOMPARE(follow(u"sidecar"_s, 500, 1), QStringList{u"sidecar ready"_s});
        QCOMPARE(follow(std::nullopt, 1, 1), QStringList{u"GET /checkout 502"_s});
        QTRY_COMPARE_WITH_TIMEOUT(served.server.openLogFollows(), 1, hang); // each start ended the one before
    }

    // Lines that arrive in one piece are still taken one by one: each line is one change of the
    // list, told in its order, and the cap drops one line before the line that overflows it.
    void linesArrivingTogetherAreTakenOneByOne()
    {
        test::K8sServerFixture served;
        const auto client = served.client();
        K8sLogStreamer streamer;
        streamer.setLineCap(2);
        QStringList changes;
        connect(&streamer, &K8sLogStreamer::linesAppended, this,
                [&](qsizetype from) { changes << u"append %1 %2"_s.arg(from).arg(streamer.lines().last()); });
        connect(&streamer, &K8sLogStreamer::linesDropping, this,
                [&](qsizetype count) { changes << u"drop %1 %2"_s.arg(count).arg(streamer.lines().first()); });
        streamer.start(*client, u"shop"_s, u"db-0"_s, std::nullopt, 500);
        // The pod's one line so far comes first, as the tail.
        QTRY_VERIFY_WITH_TIMEOUT(streamer.isStreaming() && streamer.lines().size() == 1, hang);
        const QString tail = streamer.lines().first();
        changes.clear();
        served.server.writeToLogFollows("2026-03-01T09:15:42Z one\n2026-03-01T09:15:43Z two\nthree\n");
        QTRY_COMPARE_WITH_TIMEOUT(streamer.lines(), (QStringList{u"two"_s, u"three"_s}), hang);
        QCOMPARE(changes, (QStringList{u"append 1 one"_s, u"drop 1 "_s + tail, u"append 1 two"_s, u"drop 1 one"_s,
                                       u"append 1 three"_s}));
    }

    // A stream cut after it opened keeps its lines and names the failure, with no second audit
    // event for that stream; a server out of reach fails the start, audited with the same text.
    // Each start begins with no lines and no error.
    void brokenStreamsSayWhy()
    {
        test::K8sServerFixture served;
        WrittenAudit written;
        const auto client = served.client();
        K8sLogStreamer streamer({nullptr, &written.audit});
        streamer.start(*client, u"shop"_s, u"db-0"_s, std::nullopt, 500);
        QTRY_VERIFY_WITH_TIMEOUT(streamer.isStreaming(), hang);
        served.server.appendLog(u"shop"_s, u"db-0"_s, u"postgres"_s, u"before the cut"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!streamer.lines().isEmpty() && streamer.lines().last() == u"before the cut", hang);
        const QStringList received = streamer.lines();
        served.server.dropLogFollows();
        QTRY_VERIFY_WITH_TIMEOUT(!streamer.isStreaming(), hang);
        QVERIFY(!streamer.isLoading());
        QVERIFY(!streamer.error().isEmpty());
        QCOMPARE(streamer.lines(), received);
        QCOMPARE(written.events().size(), 2);
        QCOMPARE(written.events().last().result, AuditResult::success);

        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        KubernetesConnectionParams gone = served.params();
        gone.serverURL.setPort(closed.serverPort());
        closed.close();
        KubernetesAPIClient unreachable(gone);
        streamer.start(unreachable, u"shop"_s, u"db-0"_s, std::nullopt, 500);
        QVERIFY(streamer.lines().isEmpty() && streamer.error().isEmpty() && streamer.isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!streamer.isLoading(), hang);
        QVERIFY(!streamer.isStreaming());
        QVERIFY(!streamer.error().isEmpty());
        const QList<AuditEvent> events = written.events();
        QCOMPARE(events.size(), 4);
        QCOMPARE(events[3].action, u"logs_stream_started"_s);
        QCOMPARE(events[3].result, AuditResult::failure);
        QCOMPARE(events[3].severity, AuditSeverity::warning);
        QCOMPARE(events[3].message, u"Log stream failed for shop/db-0"_s);
        QCOMPARE(events[3].errorMessage, std::optional(streamer.error()));
    }

    void refusedLog_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("403") << 403 << u"HTTP 403: Forbidden"_s;
        // Only 200 opens the log; any other success code is a refusal too.
        QTest::newRow("202") << 202 << u"HTTP 202: Accepted"_s;
        QTest::newRow("407") << 407 << u"HTTP 407: Proxy Authentication Required"_s;
        QTest::newRow("511") << 511 << u"HTTP 511: Network Authentication Required"_s;
        // A code without a registered phrase is named by its class.
        QTest::newRow("499") << 499 << u"HTTP 499: Client Error"_s;
    }
    void refusedLog()
    {
        QFETCH(int, status);
        QFETCH(QString, error);
        test::K8sServerFixture served;
        served.server.failResource.insert(u"pods"_s, status);
        const auto client = served.client();
        K8sLogStreamer streamer;
        streamer.start(*client, u"shop"_s, u"db-0"_s, u"postgres"_s, 500);
        QTRY_VERIFY_WITH_TIMEOUT(!streamer.isLoading(), hang);
        QVERIFY(!streamer.isStreaming());
        QCOMPARE(streamer.error(), error);
    }

    // Opening a log and the start of its stream are written to the audit log, named by the
    // saved cluster the client belongs to; a refused stream is a failure, and a client that
    // no saved cluster matches leaves the cluster out.
    void openingAndStreamingAreAudited()
    {
        test::K8sServerFixture served;
        WrittenAudit written;
        const KubernetesConnectionParams params = served.params();
        KubernetesAPIClient client(params);
        KubernetesClusterRecord saved;
        saved.id = params.recordId;
        saved.contextName = u"prod-east"_s;
        KubernetesStore store;
        store.setClusters({saved});
        K8sLogStreamer streamer({&store, &written.audit});
        streamer.start(client, u"shop"_s, u"db-0"_s, u"postgres"_s, 500);
        QTRY_VERIFY_WITH_TIMEOUT(streamer.isStreaming(), hang);
        streamer.stop();

        const QMap<QString, QString> details{{u"cluster"_s, u"prod-east"_s},
                                             {u"namespace"_s, u"shop"_s},
                                             {u"kind"_s, u"Pod"_s},
                                             {u"name"_s, u"db-0"_s},
                                             {u"container"_s, u"postgres"_s}};
        QList<AuditEvent> events = written.events();
        QCOMPARE(events.size(), 2);
        for (const AuditEvent &event : events) {
            QCOMPARE(event.category, AuditCategory::kubernetes);
            QCOMPARE(event.severity, AuditSeverity::info);
            QCOMPARE(event.targetName, std::optional(u"db-0"_s));
            QCOMPARE(event.targetType, std::nullopt);
            QCOMPARE(event.errorMessage, std::nullopt);
            QCOMPARE(event.details, details);
        }
        QCOMPARE(events[0].action, u"logs_opened"_s);
        QCOMPARE(events[0].result, AuditResult::started);
        QCOMPARE(events[0].message, u"Opened logs for shop/db-0"_s);
        QCOMPARE(events[1].action, u"logs_stream_started"_s);
        QCOMPARE(events[1].result, AuditResult::success);
        QCOMPARE(events[1].message, u"Log stream started for shop/db-0"_s);

        // Refused, without a container, by a client of a cluster that is not saved.
        served.server.failResource.insert(u"pods"_s, 403);
        KubernetesAPIClient unsaved(served.params());
        streamer.start(unsaved, u"shop"_s, u"web-1"_s, std::nullopt, 500);
        QTRY_VERIFY_WITH_TIMEOUT(!streamer.isLoading(), hang);
        QVERIFY(!streamer.isStreaming());
        events = written.events();
        QCOMPARE(events.size(), 4);
        const QMap<QString, QString> unnamed{
            {u"namespace"_s, u"shop"_s}, {u"kind"_s, u"Pod"_s}, {u"name"_s, u"web-1"_s}};
        QCOMPARE(events[2].action, u"logs_opened"_s);
        QCOMPARE(events[2].details, unnamed);
        QCOMPARE(events[3].action, u"logs_stream_started"_s);
        QCOMPARE(events[3].result, AuditResult::failure);
        QCOMPARE(events[3].severity, AuditSeverity::warning);
        QCOMPARE(events[3].message, u"Log stream failed for shop/web-1"_s);
        QCOMPARE(events[3].errorMessage, std::optional(u"HTTP 403: Forbidden"_s));
        QCOMPARE(events[3].details, unnamed);
    }
};

OBRE_TEST(K8sLogStreamerTest)
#include "K8sLogStreamerTest.moc"
