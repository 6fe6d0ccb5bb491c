#include "../kubernetes_client/KubernetesClientFixture.h"
#include "TestRegistry.h"
#include "kubernetes/runtime/K8sTransportProbe.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

#include <functional>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(obre::KubernetesAuth)
Q_DECLARE_METATYPE(obre::K8sTransportFailure)

namespace {

using Kind = K8sTransportFailure::Kind;

K8sTransportProbe::Result probe(const KubernetesConnectionParams &params, double timeoutSeconds = 8)
{
    return run(K8sTransportProbe::run(params, timeoutSeconds));
}

// A plain-HTTP server whose "/version" answers as the test says.
struct VersionServer {
    TestHttpServer http;
    explicit VersionServer(TestHttpServer::AsyncHandler answer)
    {
        http.routeAsync("GET", u"/version"_s, std::move(answer));
        if (!http.listen())
            qFatal("version server did not start");
    }
    KubernetesConnectionParams params() const
    {
        KubernetesConnectionParams params;
        params.serverURL = http.baseUrl();
        return params;
    }
};

} // namespace

// The raw transport probe against the Kubernetes test server on 127.0.0.1 (TLS with the test
// CA) and small servers that answer badly: what reached the server, and each failure class.
class K8sTransportProbeTest : public QObject {
    Q_OBJECT

private slots:
    void reachedServerGivesItsVersionAndTheProbeId()
    {
        K8sServerFixture server;
        const KubernetesConnectionParams params = server.params();
        const K8sTransportProbe::Result result = probe(params);
        const auto *reached = std::get_if<K8sTransportProbe::Reached>(&result.outcome);
        QVERIFY2(reached, qPrintable(result.failure() ? result.failure()->summary() : QString()));
        QVERIFY(reached->version.startsWith(u"v1."_s));
        QCOMPARE(reached->httpStatus, 200);
        QCOMPARE(result.serverURL.toString(), params.serverURL.toString() + u"/version"_s);
        QVERIFY(QRegularExpression(u"^[0-9A-F]{8}$"_s).match(result.sessionID).hasMatch());
        QVERIFY(!result.tlsDetail);
        const HttpRequest asked = server.server.http().requests().last();
        QCOMPARE(asked.header("User-Agent"), "OBRE-K8sTransportProbe/" + result.sessionID.toUtf8());
        QCOMPARE(asked.header("Authorization"), "Bearer static-token");
        QCOMPARE(asked.header("Accept"), "application/json");
    }

    // Only a static, non-empty bearer token goes with the probe; the other credentials stay home
    // (the server's anonymous "/version" still answers).
    void onlyAStaticTokenIsSent_data()
    {
        QTest::addColumn<KubernetesAuth>("auth");
        QTest::newRow("client certificate") << KubernetesAuth{KubernetesAuth::ClientCert{"cert", "key"}};
        QTest::newRow("basic") << KubernetesAuth{KubernetesAuth::Basic{u"ada"_s, u"lovelace"_s}};
        QTest::newRow("exec") << KubernetesAuth{KubernetesAuth::Exec{u"/bin/false"_s, {}, {}, {}}};
        QTest::newRow("none") << KubernetesAuth{KubernetesAuth::None{}};
        QTest::newRow("empty token") << KubernetesAuth{KubernetesAuth::BearerToken{}};
    }
    void onlyAStaticTokenIsSent()
    {
        QFETCH(KubernetesAuth, auth);
        K8sServerFixture server;
        const K8sTransportProbe::Result result = probe(server.params(auth));
        QVERIFY(std::holds_alternative<K8sTransportProbe::Reached>(result.outcome));
        QCOMPARE(server.server.http().requests().last().header("Authorization"), QByteArray());
    }

    void authModeTexts()
    {
        QCOMPARE(probeAuthModeText({KubernetesAuth::BearerToken{u"t"_s}}), u"bearerToken(static)"_s);
        QCOMPARE(probeAuthModeText({KubernetesAuth::ClientCert{}}), u"clientCert→NO-CERT-IN-PROBE"_s);
        QCOMPARE(probeAuthModeText({KubernetesAuth::Basic{}}), u"basic→NO-HEADER-IN-PROBE"_s);
        QCOMPARE(probeAuthModeText({KubernetesAuth::Exec{u"aws"_s, {}, {}, {}}}), u"exec(aws)→NO-TOKEN-IN-PROBE"_s);
        QCOMPARE(probeAuthModeText({KubernetesAuth::None{}}), u"none"_s);
    }

    // A server certificate the probe's own check refuses: the class TLS, named by the first
    // failed check, with the refusal's detail; skipping the check reaches the server.
    void refusedCertificateIsNamedByItsFirstCheck_data()
    {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<bool>("withCA");
        QTest::addColumn<QString>("check");
        QTest::newRow("unknown CA") << u"server"_s << false << u"AnchorTrusted"_s;
        QTest::newRow("other name") << u"otherhost"_s << true << u"Hostname"_s;
        QTest::newRow("expired") << u"expired"_s << true << u"TemporalValidity"_s;
    }
    void refusedCertificateIsNamedByItsFirstCheck()
    {
        QFETCH(QString, certificate);
        QFETCH(bool, withCA);
        QFETCH(QString, check);
        K8sServerFixture server(TestCertificates::NoClientCertificate, certificate);
        KubernetesConnectionParams params = server.params();
        if (!withCA)
            params.caCertData.reset();
        const K8sTransportProbe::Result result = probe(params);
        const K8sTransportFailure *failure = result.failure();
        QVERIFY(failure);
        QCOMPARE(failure->classWord(), u"TLS"_s);
        QVERIFY(result.tlsDetail);
        QCOMPARE(result.tlsDetail->failedChecks.first(), check);
        QCOMPARE(result.tlsDetail->host, u"127.0.0.1"_s);
        QCOMPARE(result.tlsDetail->port, params.serverURL.port());
        QCOMPARE(result.tlsDetail->caFingerprint.has_value(), withCA);
        QCOMPARE(failure->summary(), u"TLS failed: %1 (errCode=%2)"_s.arg(check).arg(result.tlsDetail->errCode));
        QVERIFY(server.server.http().requests().isEmpty());

        params.skipTLSVerify = true;
        const K8sTransportProbe::Result skipped = probe(params);
        QVERIFY2(std::holds_alternative<K8sTransportProbe::Reached>(skipped.outcome),
                 qPrintable(skipped.failure() ? skipped.failure()->summary() + skipped.failure()->reason : QString()));
        QVERIFY(!skipped.tlsDetail);
    }

    // A chain that outlives the certificate-lifetime limits under the kubeconfig's CA is
    // reached, and the probe keeps the record of the evaluation it let through.
    void lifetimeLimitsAloneLetTheServerThrough()
    {
        K8sServerFixture server(TestCertificates::NoClientCertificate, localServerValidFor(826));
        const K8sTransportProbe::Result result = probe(server.params());
        QVERIFY2(std::holds_alternative<K8sTransportProbe::Reached>(result.outcome),
                 qPrintable(result.failure() ? result.failure()->summary() : QString()));
        QVERIFY(result.tlsDetail);
        QVERIFY(result.tlsDetail->isApplePolicyOnly);
        QCOMPARE(result.tlsDetail->failedChecks, (QStringList{"OtherTrustValidityPeriod", "ValidityPeriodMaximums"}));
        QCOMPARE(result.tlsDetail->lifetimeDays, 826);
    }

    // The server's answer, by its status and body.
    void answersAreClassified_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("prefix");
        const QByteArray longBody = QByteArray(239, 'a') + "\xc3\xa9" + "tail";
        QTest::newRow("version") << 200 << QByteArray("{\"gitVersion\":\"v1.30.2\"}") << -1 << QString();
        QTest::newRow("not JSON") << 200 << QByteArray("<html>\nproxy\n</html>") << int(Kind::decode)
                                  << u"<html> proxy </html>"_s;
        QTest::newRow("empty") << 204 << QByteArray() << int(Kind::decode) << QString();
        QTest::newRow("no gitVersion") << 200 << QByteArray("{\"major\":\"1\"}") << int(Kind::decode)
                                       << u"{\"major\":\"1\"}"_s;
        QTest::newRow("gitVersion not text") << 200 << QByteArray("{\"gitVersion\":130}") << int(Kind::decode)
                                             << u"{\"gitVersion\":130}"_s;
        QTest::newRow("401") << 401 << QByteArray("no") << int(Kind::auth) << QString();
        QTest::newRow("403") << 403 << QByteArray("{}") << int(Kind::auth) << QString();
        QTest::newRow("404 on two lines") << 404 << QByteArray("not\nfound") << int(Kind::http) << u"not found"_s;
        QTest::newRow("long") << 500 << QByteArray(300, 'x') << int(Kind::http) << QString(240, u'x');
        QTest::newRow("cut in a character") << 502 << longBody << int(Kind::http) << u"<binary 245B>"_s;
        QTest::newRow("binary") << 503 << QByteArray("\xff\xfe\x00", 3) << int(Kind::http) << u"<binary 3B>"_s;
    }
    void answersAreClassified()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(QString, prefix);
        VersionServer server([&](const HttpRequest &, HttpResponder *responder) {
            responder->respond(HttpResponse::text(body, status, "application/json"));
        });
        const K8sTransportProbe::Result result = probe(server.params());
        if (kind < 0) {
            QCOMPARE(std::get<K8sTransportProbe::Reached>(result.outcome),
                     (K8sTransportProbe::Reached{u"v1.30.2"_s, 200}));
            return;
        }
        const K8sTransportFailure *failure = result.failure();
        QVERIFY(failure);
        QCOMPARE(int(failure->kind), kind);
        QCOMPARE(failure->body, prefix);
        if (kind != int(Kind::decode))
            QCOMPARE(failure->status, status);
        QCOMPARE(failure->summary(), kind == int(Kind::auth) ? u"Auth rejected (HTTP %1)"_s.arg(status)
                                     : kind == int(Kind::http) ? u"Server returned HTTP %1"_s.arg(status)
                                                               : u"Response decode failed"_s);
    }

    // Two failures are one when they are of one kind with equal values of that kind; what else
    // the failure carries (the transfer's own error text) does not part them.
    void failuresCompareByKindAndTheirValues_data()
    {
        QTest::addColumn<K8sTransportFailure>("a");
        QTest::addColumn<K8sTransportFailure>("b");
        QTest::addColumn<bool>("equal");
        const auto failure = [](Kind kind, const std::function<void(K8sTransportFailure &)> &fill) {
            K8sTransportFailure f;
            f.kind = kind;
            fill(f);
            return f;
        };
        const auto dns = [&](const QString &host, const QString &text) {
            return failure(Kind::dns, [&](K8sTransportFailure &f) { f.host = host; f.reason = text; });
        };
        const auto tcp = [&](int port, int code, const QString &text) {
            return failure(Kind::tcp, [&](K8sTransportFailure &f) {
                f.host = u"h"_s; f.port = port; f.code = code; f.reason = text;
            });
        };
        const auto timeout = [&](double seconds, const QString &text) {
            return failure(Kind::timeout, [&](K8sTransportFailure &f) { f.seconds = seconds; f.reason = text; });
        };
        const auto tls = [&](const QString &reason, int code) {
            return failure(Kind::tls, [&](K8sTransportFailure &f) { f.reason = reason; f.code = code; });
        };
        const auto auth = [&](int status, const QString &text) {
            return failure(Kind::auth, [&](K8sTransportFailure &f) { f.status = status; f.reason = text; });
        };
        const auto http = [&](int status, const QString &body, const QString &text) {
            return failure(Kind::http, [&](K8sTransportFailure &f) { f.status = status; f.body = body; f.reason = text; });
        };
        QTest::newRow("dns, other error text") << dns(u"h"_s, u"x"_s) << dns(u"h"_s, u"y"_s) << true;
        QTest::newRow("dns, other host") << dns(u"h"_s, u"x"_s) << dns(u"g"_s, u"x"_s) << false;
        QTest::newRow("tcp, other error text") << tcp(443, 1, u"x"_s) << tcp(443, 1, u"y"_s) << true;
        QTest::newRow("tcp, other code") << tcp(443, 1, u"x"_s) << tcp(443, 2, u"x"_s) << false;
        QTest::newRow("tcp, other port") << tcp(443, 1, u"x"_s) << tcp(80, 1, u"x"_s) << false;
        QTest::newRow("timeout, other error text") << timeout(8, u"x"_s) << timeout(8, u"y"_s) << true;
        QTest::newRow("timeout, other bound") << timeout(8, u"x"_s) << timeout(8.5, u"x"_s) << false;
        QTest::newRow("tls, other reason") << tls(u"a"_s, 1) << tls(u"b"_s, 1) << false;
        QTest::newRow("tls, other code") << tls(u"a"_s, 1) << tls(u"a"_s, 2) << false;
        QTest::newRow("auth, other error text") << auth(401, u"x"_s) << auth(401, u"y"_s) << true;
        QTest::newRow("auth, other status") << auth(401, u"x"_s) << auth(403, u"x"_s) << false;
        QTest::newRow("auth before any request, other words") << auth(0, u"x"_s) << auth(0, u"y"_s) << false;
        QTest::newRow("http, other error text") << http(404, u"b"_s, u"x"_s) << http(404, u"b"_s, u"y"_s) << true;
        QTest::newRow("http, other body") << http(404, u"b"_s, u"x"_s) << http(404, u"c"_s, u"x"_s) << false;
        QTest::newRow("kinds differ") << dns(u"h"_s, u"x"_s) << failure(Kind::decode, [](K8sTransportFailure &f) {
            f.host = u"h"_s; f.reason = u"x"_s;
        }) << false;
    }
    void failuresCompareByKindAndTheirValues()
    {
        QFETCH(K8sTransportFailure, a);
        QFETCH(K8sTransportFailure, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
        QCOMPARE(b == a, equal);
    }

    // No answer at all: a closed port, an answer cut in the middle, a server that never answers
    // (reported with the probe's own bound, not the time it took).
    void transferFailuresAreClassified()
    {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        const quint16 port = closed.serverPort();
        closed.close();
        KubernetesConnectionParams nowhere;
        nowhere.serverURL = QUrl(u"https://127.0.0.1:%1"_s.arg(port));
        const K8sTransportProbe::Result refused = probe(nowhere);
        QVERIFY(refused.failure());
        QCOMPARE(refused.failure()->summary(), u"TCP connect failed to 127.0.0.1:%1"_s.arg(port));

        VersionServer cut([](const HttpRequest &, HttpResponder *responder) {
            responder->beginStream(200);
            responder->writeChunk("{\"gitVer");
            responder->abortConnection();
        });
        const K8sTransportProbe::Result broken = probe(cut.params());
        QVERIFY(broken.failure());
        QCOMPARE(broken.failure()->classWord(), u"TCP"_s);

        QList<QPointer<HttpResponder>> held;
        VersionServer silent([&](const HttpRequest &, HttpResponder *responder) { held << responder; });
        const K8sTransportProbe::Result slow = probe(silent.params(), 1.5);
        QVERIFY(slow.failure());
        QCOMPARE(slow.failure()->kind, Kind::timeout);
        QCOMPARE(slow.failure()->summary(), u"Timed out after 1s"_s);
        QVERIFY(slow.durationMs >= 1000);
        QVERIFY(slow.durationMs < 60'000);
    }
};

OBRE_TEST(K8sTransportProbeTest)
#include "K8sTransportProbeTest.moc"
