#include "../kubernetes_client/KubernetesClientFixture.h"
#include "TestRegistry.h"
#include "WrittenAudit.h"

#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/KubernetesActionService.h"
#include "kubernetes/workspace/PodExecViewModel.h"
#include "console/AppLogger.h"

#include <QSignalSpy>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int sessionHang = 60'000; // only catches hangs

// The small cluster on TLS, a saved cluster naming it, a client with the given credentials,
// and a view model whose sessions audit through an action service into a file of their own.
struct ExecSessionWorld {
    K8sServerFixture tls;
    KubernetesStore store;
    KubernetesClusterRecord record;
    WrittenAudit written;
    AppLogger logger;
    K8sDebugLog debugLog;
    KubernetesActionService actions;
    std::unique_ptr<KubernetesAPIClient> client;
    PodExecViewModel vm{{&actions, &debugLog}};

    explicit ExecSessionWorld(KubernetesAuth auth = {KubernetesAuth::BearerToken{u"static-token"_s}},
                       TestCertificates::ClientCertificateMode mode = TestCertificates::NoClientCertificate,
                       const QString &serverCertificate = u"server"_s, bool skipTLSVerify = false)
        : tls(mode, serverCertificate)
    {
        record.contextName = u"shop-east"_s;
        record.clusterName = u"shop-east"_s;
        store.setClusters({record});
        KubernetesConnectionParams params = tls.params(std::move(auth));
        params.recordId = record.id;
        params.skipTLSVerify = skipTLSVerify;
        client = std::make_unique<KubernetesAPIClient>(params);
        KubernetesActionService::Environment env;
        env.store = &store;
        env.client = [this](const QUuid &) { return client.get(); };
        env.audit = &written.audit;
        env.logger = &logger;
        actions.setEnvironment(std::move(env));
    }

    void start(const QStringList &command, const QString &pod = u"db-0"_s)
    {
        vm.start(client.get(), pod, u"shop"_s, u"postgres"_s, command);
    }
    bool ended() { return QTest::qWaitFor([this] { return !vm.running(); }, sessionHang); }

    QStringList actionsWritten()
    {
        QStringList found;
        for (const AuditEvent &event : written.events())
            found << event.action + u' ' + toRaw(event.result);
        return found;
    }
};

// What a session hands its delegate: each output message as "channel:payload", and each close.
struct RecordingDelegate : KubernetesExecDelegate {
    QStringList received;
    QList<std::optional<KubernetesError>> closes;
    void didReceive(const QByteArray &data, ExecChannel channel) override
    {
        received << QString::number(int(channel)) + u':' + QString::fromUtf8(data);
    }
    void didClose(const std::optional<KubernetesError> &error) override { closes << error; }
};

// A session of its own on the world's client, its delegate set and its socket opened.
struct ScriptedSession {
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    KubernetesExecSession session;

    explicit ScriptedSession(ExecSessionWorld &w)
        : session(w.client.get(), u"db-0"_s, u"shop"_s, u"postgres"_s, {u"cat"_s}, {&w.actions, &w.debugLog})
    {
        session.setDelegate(delegate);
    }
    bool open() { return QCoro::waitFor(session.connect()).has_value(); }
};

KubernetesAuth execClientCertificate()
{
    return {KubernetesAuth::ClientCert{readBytes(k8sCertificates().clientCertificatePath()),
                                       readBytes(k8sCertificates().clientKeyPath())}};
}

} // namespace

// The exec session over a real WebSocket to the test API server, and the view model over it.
class KubernetesExecSessionTest : public QObject {
    Q_OBJECT
private slots:
    // A shell session over TLS, once with a bearer token and once with a client certificate:
    // a typed line reaches the command and comes back; the token travels in the handshake's
    // header, never in the address; the start and the close are audited.
    void interactiveSessionOverTls_data()
    {
        QTest::addColumn<bool>("certificate");
        QTest::newRow("bearer token") << false;
        QTest::newRow("client certificate") << true;
    }
    void interactiveSessionOverTls()
    {
        QFETCH(bool, certificate);
        ExecSessionWorld w(certificate ? execClientCertificate() : KubernetesAuth{KubernetesAuth::BearerToken{u"static-token"_s}},
                    certificate ? TestCertificates::RequireClientCertificate : TestCertificates::NoClientCertificate);
        w.start({u"cat"_s});
        QVERIFY(w.vm.running());
        QVERIFY(w.vm.session());
        w.vm.session()->send("héllo wörld\n"_ba);
        QTRY_COMPARE_WITH_TIMEOUT(w.vm.output(), u"héllo wörld\n"_s, sessionHang);
        QCOMPARE(w.tls.server.execCommands, QList<QStringList>{{u"cat"_s}});

        const QList<HttpRequest> requests = w.tls.server.http().requests();
        QCOMPARE(requests.size(), 1);
        const HttpRequest &handshake = requests.first();
        QCOMPARE(handshake.path, u"/api/v1/namespaces/shop/pods/db-0/exec"_s);
        QCOMPARE(handshake.query.queryItemValue(u"container"_s), u"postgres"_s);
        for (const QString &stream : {u"stdin"_s, u"stdout"_s, u"stderr"_s, u"tty"_s})
            QCOMPARE(handshake.query.queryItemValue(stream), u"true"_s);
        QVERIFY2(!handshake.target.contains("token"), handshake.target.constData());
        QCOMPARE(handshake.header("Authorization"), certificate ? QByteArray() : "Bearer static-token"_ba);
        QCOMPARE(handshake.header("Sec-WebSocket-Protocol"), "v4.channel.k8s.io"_ba);
        QCOMPARE(handshake.header("User-Agent"), KubernetesAPIClient::userAgent());
        for (const K8sDebugLog::Entry &entry : w.debugLog.entries())
            QVERIFY2(!entry.message.contains(u"static-token"_s), qPrintable(entry.message));

        w.vm.stop();
        QVERIFY(!w.vm.running());
        QTRY_VERIFY_WITH_TIMEOUT(w.vm.output().endsWith(u"\n[session closed]\n"_s), sessionHang);
        QCOMPARE(w.actionsWritten(), QStringList({u"kubectl_exec_started started"_s, u"kubectl_exec_closed success"_s}));
        const AuditEvent started = w.written.events().first();
        QCOMPARE(started.message, u"Exec shell established in shop/db-0 [postgres]"_s);
        QCOMPARE(started.details.value(u"cluster"_s), u"shop-east"_s);
        QCOMPARE(started.details.value(u"command"_s), u"cat"_s);
    }

    // How a command ends comes from its status on the error channel; a start that fails
    // before the command prints anything records no audit event.
    void endOfTheCommand_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("pod");
        QTest::addColumn<QString>("outputStart");
        QTest::addColumn<QString>("outputHas");
        QTest::addColumn<bool>("printed");
        QTest::addColumn<QStringList>("audited");
        QTest::newRow("success") << QStringList{u"echo"_s, u"hi"_s} << u"db-0"_s << u"hi\n\n[session closed]\n"_s
                                 << QString() << true
                                 << QStringList{u"kubectl_exec_started started"_s, u"kubectl_exec_closed success"_s};
        QTest::newRow("exit code") << QStringList{u"sh"_s, u"-c"_s, u"exit 3"_s} << u"db-0"_s << u"\n[closed: "_s
                                   << u"exit code 3]"_s << false
                                   << QStringList{};
        QTest::newRow("missing program") << QStringList{u"/bin/bash"_s} << u"db-0"_s << u"\n[closed: "_s
                                         << u"executable file not found"_s << false
                                         << QStringList{};
        QTest::newRow("no such pod") << QStringList{u"cat"_s} << u"ghost"_s << u"\n[closed: "_s << QString() << false
                                     << QStringList{};
        // A message on stderr alone is no sign that the shell started: only stdout is.
        QTest::newRow("stderr alone") << QStringList{u"sh"_s, u"-c"_s, u"exit 3"_s} << u"db-0"_s
                                      << u"warning: x\n\n[closed: "_s << u"exit code 3]"_s << true
                                      << QStringList{};
    }
    void endOfTheCommand()
    {
        QFETCH(QStringList, command);
        QFETCH(QString, pod);
        QFETCH(QString, outputStart);
        QFETCH(QString, outputHas);
        QFETCH(bool, printed);
        QFETCH(QStringList, audited);
        ExecSessionWorld w;
        if (outputStart.startsWith(u"warning: "_s))
            w.tls.server.execStderrFirst = outputStart.section(u'\n', 0, 0).toUtf8() + '\n';
        w.start(command, pod);
        QVERIFY(w.ended());
        QVERIFY2(w.vm.output().startsWith(outputStart), qPrintable(w.vm.output()));
        QVERIFY2(w.vm.output().contains(outputHas), qPrintable(w.vm.output()));
        QCOMPARE(w.vm.printedOutput(), printed);
        QCOMPARE(w.vm.endError().has_value(), outputStart.contains(u"\n[closed"_s));
        QVERIFY(!w.vm.session());
        QCOMPARE(w.actionsWritten(), audited);
        const bool closedLine = std::ranges::any_of(w.debugLog.entries(), [](const K8sDebugLog::Entry &entry) {
            return entry.message.startsWith(u"Exec[shop/"_s) && entry.message.contains(u"] closed"_s);
        });
        QVERIFY(closedLine);
    }

    // The server cuts the output every 1, 2 or 3 bytes, inside multi-byte characters; each
    // character arrives whole and none is lost.
    void splitCharactersArriveWhole_data()
    {
        QTest::addColumn<int>("frameBytes");
        QTest::newRow("1") << 1;
        QTest::newRow("2") << 2;
        QTest::newRow("3") << 3;
    }
    void splitCharactersArriveWhole()
    {
        QFETCH(int, frameBytes);
        ExecSessionWorld w;
        w.tls.server.execFrameBytes = frameBytes;
        w.start({u"echo"_s, u"grüße"_s, u"✓"_s, u"😀"_s});
        QVERIFY(w.ended());
        QCOMPARE(w.vm.output(), u"grüße ✓ 😀\n\n[session closed]\n"_s);
    }

    // Bytes that are not UTF-8, on standard output and on standard error, are left out without
    // a mark; the text around them stays.
    void invalidBytesAreDropped()
    {
        ExecSessionWorld w;
        w.tls.server.execScript.append({"\x01" "ok\xff\xfe!\n"_ba, false});
        w.tls.server.execScript.append({"\x02" "e\x80rr\n"_ba, false});
        w.tls.server.execScript.append({"\x03" R"({"status":"Success"})"_ba, false});
        w.start({u"sh"_s});
        QVERIFY(w.ended());
        QCOMPARE(w.vm.output(), u"ok!\nerr\n\n[session closed]\n"_s);
    }

    // Stop without a session, and stop after the session ended by itself, leave the output
    // as it is: no second "[session closed]" line follows.
    void stopWithoutAnOpenSessionAddsNothing()
    {
        ExecSessionWorld w;
        w.vm.setOutput(u"kept"_s);
        w.vm.stop();
        QCoreApplication::processEvents();
        QCOMPARE(w.vm.output(), u"kept"_s);
        QVERIFY(!w.vm.running());

        w.start({u"echo"_s, u"hi"_s});
        QVERIFY(w.ended());
        const QString ended = w.vm.output();
        QCOMPARE(ended, u"hi\n\n[session closed]\n"_s);
        w.vm.stop();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(w.vm.output(), ended);
    }

    // A new start while a session runs: the old session's close notice arrives after the new
    // session is set up and changes nothing of it; the new session's own output gets through.
    void lateCloseOfAReplacedSessionChangesNothing()
    {
        ExecSessionWorld w;
        w.start({u"cat"_s});
        w.vm.session()->send("first\n"_ba);
        QTRY_COMPARE_WITH_TIMEOUT(w.vm.output(), u"first\n"_s, sessionHang);
        QSignalSpy running(&w.vm, &PodExecViewModel::runningChanged);
        w.start({u"cat"_s});
        KubernetesExecSession *second = w.vm.session();
        QVERIFY(second);
        QCOMPARE(w.vm.output(), QString());
        // The first session's notice is delivered on this turn.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(w.vm.running());
        QCOMPARE(w.vm.session(), second);
        QCOMPARE(w.vm.output(), QString());
        second->send("second\n"_ba);
        QTRY_COMPARE_WITH_TIMEOUT(w.vm.output(), u"second\n"_s, sessionHang);
        QVERIFY(w.vm.running());
        // running went false (the stop of the first) and true again, nothing after.
        QCOMPARE(running.size(), 2);
    }

    // A long-running command keeps only the newest output, cut at a line start.
    void outputIsCapped()
    {
        ExecSessionWorld w;
        w.start({u"cat"_s});
        const QByteArray line = QByteArray(99, 'x') + '\n';
        const int lines = int(PodExecViewModel::maxOutputChars / 100) + 2000;
        QByteArray input;
        for (int i = 0; i < lines; ++i)
            input += line;
        input += "last\n";
        w.vm.session()->send(input);
        QTRY_VERIFY_WITH_TIMEOUT(w.vm.output().endsWith(u"last\n"_s), sessionHang);
        QVERIFY(w.vm.output().size() <= PodExecViewModel::maxOutputChars);
        QVERIFY(w.vm.output().size() > PodExecViewModel::maxOutputChars / 2);
        QVERIFY(w.vm.output().startsWith(QString(99, u'x') + u'\n'));
    }

    // A server whose certificate names another host: refused, unless the kubeconfig skips
    // verification; then the shell runs.
    void unverifiedServer()
    {
        ExecSessionWorld refused({KubernetesAuth::BearerToken{u"static-token"_s}}, TestCertificates::NoClientCertificate,
                                 u"otherhost"_s);
        refused.start({u"cat"_s});
        QVERIFY(refused.ended());
        QVERIFY(refused.tls.server.execCommands.isEmpty());

        ExecSessionWorld w({KubernetesAuth::BearerToken{u"static-token"_s}}, TestCertificates::NoClientCertificate,
                           u"otherhost"_s, true);
        w.start({u"cat"_s});
        QVERIFY(w.vm.session());
        w.vm.session()->send("through\n"_ba);
        QTRY_COMPARE_WITH_TIMEOUT(w.vm.output(), u"through\n"_s, sessionHang);
        w.vm.stop();
    }

    // Each message is read by its first byte: stdout marks the session established (also when
    // empty, also as a text message), stderr does not; the error channel's status ends it.
    void messagesByChannel_data()
    {
        QTest::addColumn<QByteArrayList>("messages");
        QTest::addColumn<bool>("asText");
        QTest::addColumn<QStringList>("received");
        QTest::addColumn<bool>("established");
        QTest::addColumn<QString>("ending"); // "open", "orderly" or the execFailed text
        QTest::newRow("empty stdout") << QByteArrayList{"\x01"_ba} << false << QStringList{u"1:"_s} << true
                                      << u"open"_s;
        QTest::newRow("stdout as text") << QByteArrayList{"\x01hi"_ba} << true << QStringList{u"1:hi"_s} << true
                                        << u"open"_s;
        QTest::newRow("stderr alone") << QByteArrayList{"\x02warn"_ba} << false << QStringList{u"2:warn"_s} << false
                                      << u"open"_s;
        QTest::newRow("nothing to read") << QByteArrayList{QByteArray(), QByteArray(1, '\0') + "in", "\x04{}"_ba, "\x09x"_ba}
                                         << false << QStringList() << false << u"open"_s;
        QTest::newRow("success") << QByteArrayList{"\x01" "a"_ba, "\x03" R"({"status":"Success"})"_ba} << false
                                 << QStringList{u"1:a"_s} << true << u"orderly"_s;
        QTest::newRow("failure") << QByteArrayList{"\x01" "a"_ba, "\x03" R"({"status":"Failure","message":"boom"})"_ba}
                                 << false << QStringList{u"1:a"_s} << true << u"boom"_s;
        QTest::newRow("failure, no message") << QByteArrayList{"\x03" R"({"status":"Failure"})"_ba} << false
                                             << QStringList() << false << u"unknown exec error"_s;
        QTest::newRow("status not json") << QByteArrayList{"\x03nope"_ba} << false << QStringList() << false
                                         << u"orderly"_s;
        QTest::newRow("message not text") << QByteArrayList{"\x03" R"({"status":"Failure","message":7})"_ba} << false
                                          << QStringList() << false << u"orderly"_s;
        QTest::newRow("no status field") << QByteArrayList{"\x03" R"({"message":"x"})"_ba} << false << QStringList()
                                         << false << u"orderly"_s;
    }
    void messagesByChannel()
    {
        QFETCH(QByteArrayList, messages);
        QFETCH(bool, asText);
        QFETCH(QStringList, received);
        QFETCH(bool, established);
        QFETCH(QString, ending);
        ExecSessionWorld w;
        for (const QByteArray &message : std::as_const(messages))
            w.tls.server.execScript.append({message, asText});
        w.tls.server.execScript.append({"\x02."_ba}); // the end of the script, for the wait
        ScriptedSession s(w);
        QVERIFY(s.open());
        QVERIFY(QTest::qWaitFor([&] { return !s.delegate->closes.isEmpty() || s.delegate->received.contains(u"2:."_s); },
                                sessionHang));
        s.delegate->received.removeAll(u"2:."_s);
        QCOMPARE(s.delegate->received, received);
        QCOMPARE(s.session.didEstablish(), established);
        QCOMPARE(s.session.isClosed(), ending != u"open"_s);
        if (ending == u"open")
            s.session.close();
        QCOMPARE(s.delegate->closes.size(), 1);
        const std::optional<KubernetesError> error = s.delegate->closes.first();
        const bool failed = ending != u"open"_s && ending != u"orderly"_s;
        QCOMPARE(error.has_value(), failed);
        if (failed) {
            QCOMPARE(error->kind, KubernetesError::Kind::execFailed);
            QCOMPARE(error->text, ending);
        }
        const QList<K8sDebugLog::Entry> lines = w.debugLog.entries();
        QCOMPARE(lines.last().message,
                 u"Exec[shop/db-0] closed"_s + (failed ? u" — "_s + error->description() : QString()));
        QCOMPARE(lines.last().level, failed ? K8sDebugLog::Level::warn : K8sDebugLog::Level::info);
        QStringList audited;
        if (established)
            audited = {u"kubectl_exec_started started"_s,
                       failed ? u"kubectl_exec_closed failure"_s : u"kubectl_exec_closed success"_s};
        QCOMPARE(w.actionsWritten(), audited);

        // Closed once: a second close writes no line, records nothing and tells no one.
        s.session.close(KubernetesError::execFailed(u"again"_s));
        s.session.send("late\n"_ba);
        QCOMPARE(s.delegate->closes.size(), 1);
        QCOMPARE(w.debugLog.entries().size(), lines.size());
        QCOMPARE(w.actionsWritten(), audited);
    }

    // A socket that receives nothing for the request's time-out ends the session with the
    // time-out, audited as a failed close of the shell.
    void quietSocketTimesOut()
    {
        ExecSessionWorld w;
        w.tls.server.execScript.append({"\x01$ "_ba});
        auto delegate = std::make_shared<RecordingDelegate>();
        KubernetesExecServices services{&w.actions, &w.debugLog};
        services.requestTimeout = std::chrono::milliseconds(400);
        KubernetesExecSession session(w.client.get(), u"db-0"_s, u"shop"_s, u"postgres"_s, {u"cat"_s}, services);
        session.setDelegate(delegate);
        QVERIFY(QCoro::waitFor(session.connect()).has_value());
        QVERIFY(QTest::qWaitFor([&] { return session.didEstablish(); }, sessionHang));
        QVERIFY(!session.isClosed());
        QVERIFY(QTest::qWaitFor([&] { return !delegate->closes.isEmpty(); }, sessionHang));
        QCOMPARE(delegate->closes.size(), 1);
        const std::optional<KubernetesError> error = delegate->closes.first();
        QVERIFY(error && error->kind == KubernetesError::Kind::transport);
        QVERIFY2(error->text.startsWith(u"The request timed out"_s), qPrintable(error->text));
        QCOMPARE(w.debugLog.entries().last().level, K8sDebugLog::Level::warn);
        QCOMPARE(w.actionsWritten(), QStringList({u"kubectl_exec_started started"_s, u"kubectl_exec_closed failure"_s}));
    }

    // A server that closes the socket before the command's status, even with a normal close,
    // cut the command off: the session ends with an error, not as a finished command.
    void serverCloseBeforeTheStatusIsAFailure()
    {
        ExecSessionWorld w;
        w.tls.server.execScript.append({"\x01$ "_ba});
        w.tls.server.execScript.append({QByteArray::fromHex("03e8"), false, true});
        ScriptedSession s(w);
        QVERIFY(s.open());
        QVERIFY(QTest::qWaitFor([&] { return !s.delegate->closes.isEmpty(); }, sessionHang));
        QCOMPARE(s.delegate->closes.size(), 1);
        const std::optional<KubernetesError> error = s.delegate->closes.first();
        QVERIFY(error && error->kind == KubernetesError::Kind::transport);
        QCOMPARE(w.debugLog.entries().last().message, u"Exec[shop/db-0] closed — "_s + error->description());
        QCOMPARE(w.debugLog.entries().last().level, K8sDebugLog::Level::warn);
        QCOMPARE(w.actionsWritten(), QStringList({u"kubectl_exec_started started"_s, u"kubectl_exec_closed failure"_s}));
    }

    // A shell whose cluster client goes while it runs still records how it ended.
    void theCloseIsAuditedAfterTheClientWent()
    {
        ExecSessionWorld w;
        w.tls.server.execScript.append({"\x01$ "_ba});
        ScriptedSession s(w);
        QVERIFY(s.open());
        QVERIFY(QTest::qWaitFor([&] { return s.session.didEstablish(); }, sessionHang));
        w.client.reset();
        s.session.close();
        QCOMPARE(w.actionsWritten(), QStringList({u"kubectl_exec_started started"_s, u"kubectl_exec_closed success"_s}));
        const AuditEvent closed = w.written.events().last();
        QCOMPARE(closed.message, u"Closed exec shell in shop/db-0"_s);
        QCOMPARE(closed.details.value(u"container"_s), u"postgres"_s);
    }

    // No client to open with: the start fails at once and says why.
    void noClientFailsAtOnce()
    {
        ExecSessionWorld w;
        w.vm.start(nullptr, u"db-0"_s, u"shop"_s, u"postgres"_s, {u"cat"_s});
        QVERIFY(w.ended());
        QCOMPARE(w.vm.output(), u"[error: No connection to cluster]\n"_s);
        QVERIFY(!w.vm.session());
        QVERIFY(w.tls.server.execCommands.isEmpty());
    }
};

OBRE_TEST(KubernetesExecSessionTest)
#include "KubernetesExecSessionTest.moc"
