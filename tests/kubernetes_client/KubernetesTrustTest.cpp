#include "ConsoleLines.h"
#include "KubernetesClientFixture.h"
#include "TestExpected.h"
#include "TestRegistry.h"
#include "core/Diagnostics.h"
#include "kubernetes/client/K8sClientCertificate.h"

#include <QMutex>
#include <QRegularExpression>
#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace obre;
using namespace obre::test;

namespace {

QByteArray opensslOutput(const QStringList &arguments)
{
    const ProgramResult result = runProgram("/usr/bin/openssl", arguments);
    if (!result.ok())
        qFatal("openssl %s: %s", qPrintable(arguments.join(' ')), qPrintable(result.describe()));
    return result.standardOutput;
}

// An RSA client certificate signed by the test CA, for the PKCS#1 key forms.
QString rsaClientBase()
{
    static const QString base = [] {
        const TestCertificates &certs = k8sCertificates();
        const QString base = certs.directory() + "/rsa-client";
        opensslOutput({"req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", base + ".key", "-out", base + ".csr",
                       "-subj", "/CN=rsa-client"});
        QFile ext(base + ".ext");
        if (!ext.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(ext.fileName()));
        ext.write("extendedKeyUsage=clientAuth\n");
        ext.close();
        opensslOutput({"x509", "-req", "-in", base + ".csr", "-CA", certs.caCertificatePath(), "-CAkey",
                       certs.caKeyPath(), "-CAcreateserial", "-days", "2", "-extfile", ext.fileName(), "-out",
                       base + ".crt"});
        return base;
    }();
    return base;
}

} // namespace

// Server trust from the kubeconfig's CA beside the system roots, the checks a refused server
// failed, client certificate identities, and the plain-http rule.
class KubernetesTrustTest : public QObject {
    Q_OBJECT

    std::unique_ptr<K8sServerFixture> m_mutualTls;

private slots:
    void refusedServers_data()
    {
        QTest::addColumn<QString>("serverCertificate");
        QTest::addColumn<bool>("withClusterCA");
        QTest::addColumn<QStringList>("failedChecks");
        QTest::newRow("wrong CA") << "server" << false << QStringList{"AnchorTrusted"};
        QTest::newRow("host name mismatch") << "otherhost" << true << QStringList{"Hostname"};
        QTest::newRow("expired") << "expired" << true << QStringList{"TemporalValidity"};
        // The lifetime limits are named beside the blocking check, and do not let it through.
        QTest::newRow("long-lived, another name")
            << localServerValidFor(900, "other.example") << true
            << QStringList{"Hostname", "OtherTrustValidityPeriod", "ValidityPeriodMaximums"};
    }
    void refusedServers()
    {
        QFETCH(QString, serverCertificate);
        QFETCH(bool, withClusterCA);
        QFETCH(QStringList, failedChecks);
        K8sServerFixture fixture(TestCertificates::NoClientCertificate, serverCertificate);
        KubernetesConnectionParams params = fixture.params();
        if (!withClusterCA) {
            static const auto otherCA = TestCertificates::create();
            QVERIFY2(otherCA, errorText(otherCA));
            params.caCertData = readBytes(otherCA->caCertificatePath());
        }
        KubernetesAPIClient client(params);
        const auto refused = run(client.getJson("/api/v1/pods"));
        QCOMPARE(refused.error().kind, KubernetesError::Kind::tlsError);
        QVERIFY(client.lastTlsFailure());
        QCOMPARE(client.lastTlsFailure()->failedChecks, failedChecks);
        QVERIFY(!client.lastTlsFailure()->isApplePolicyOnly);
        QCOMPARE(client.lastTlsFailure()->caFingerprint.has_value(), true);
        QVERIFY(
            consoleMentions("[K8sTLS] TLS trust evaluation failed for 127.0.0.1 — rule(s)=[\"" + failedChecks.first()));
        QVERIFY(fixture.server.http().requests().isEmpty()); // the token never left

        // Skipping verification, as a kubeconfig may ask, lets the same server through.
        params.skipTLSVerify = true;
        QVERIFY(run(KubernetesAPIClient(params).getJson("/api/v1/pods")));
    }

    // A chain OpenSSL accepts from the kubeconfig's CA that outlives the lifetime limits is a
    // failed evaluation let through: its lines say so and the bypass line names the limits.
    void lifetimeLimits_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("rules");
        QTest::newRow("398 days, within") << 398 << QString();
        QTest::newRow("399 days") << 399 << "OtherTrustValidityPeriod";
        QTest::newRow("826 days") << 826 << "OtherTrustValidityPeriod,ValidityPeriodMaximums";
    }
    void lifetimeLimits()
    {
        QFETCH(int, days);
        QFETCH(QString, rules);
        K8sServerFixture fixture(TestCertificates::NoClientCertificate, localServerValidFor(days));
        QStringList lines;
        QMutex linesLock;
        const DiagnosticSink previous = installDiagnosticSink([&](const DiagnosticLine &line) {
            const QMutexLocker locker(&linesLock);
            if (line.tag.startsWith("K8S-TLS") || line.tag == "K8sTLS")
                lines << "[" + line.tag + "] " + line.text;
        });
        auto restore = qScopeGuard([&] { installDiagnosticSink(previous); });
        KubernetesAPIClient client(fixture.params());
        QVERIFY(run(client.getJson("/api/v1/pods")));
        restore.dismiss();
        installDiagnosticSink(previous);
        QVERIFY(!client.lastTlsFailure());
        const QStringList bypass = lines.filter("[K8S-TLS-BYPASS] ");
        const QStringList evaluation = lines.filter(" trustResult=");
        QVERIFY2(!evaluation.isEmpty(), qPrintable(lines.join('\n')));
        if (rules.isEmpty()) {
            QVERIFY2(bypass.isEmpty(), qPrintable(bypass.join('\n')));
            QVERIFY(evaluation.first().contains("trustResult=proceed trusted=true"));
            QVERIFY2(lines.contains("[K8sTLS] SecTrustEvaluateWithError → trusted=true error=<nil> anchors=1"),
                     qPrintable(lines.join('\n')));
            return;
        }
        QVERIFY2(evaluation.first().contains("trustResult=recoverableTrustFailure trusted=false")
                     && evaluation.first().endsWith("failedChecks=[\"" + rules.split(',').join("\", \"") + "\"]"),
                 qPrintable(evaluation.first()));
        QVERIFY2(lines.filter(QRegularExpression("^\\[K8sTLS\\] SecTrustEvaluateWithError → trusted=false error=.+ anchors=1$"))
                         .size() == 1,
                 qPrintable(lines.join('\n')));
        QCOMPARE(bypass.size(), 1);
        const QString expected = "[K8S-TLS-BYPASS] cluster=127.0.0.1 host=127.0.0.1 subject=CN=localhost issuer=";
        QVERIFY2(bypass.first().startsWith(expected), qPrintable(bypass.first()));
        QVERIFY2(bypass.first().contains(QString(" rule=%1 lifetimeDays=%2 caFingerprint=sha256:").arg(rules).arg(days)),
                 qPrintable(bypass.first()));
        QVERIFY(bypass.first().endsWith(" reason=ApplePolicyOnly"));
        QVERIFY(consoleMentions(bypass.first().mid(bypass.first().indexOf("cluster="))));
    }

    void skippedVerification()
    {
        // A server certificate for another name, from a CA the kubeconfig does not name.
        K8sServerFixture fixture(TestCertificates::NoClientCertificate, "otherhost");
        static const auto otherCA = TestCertificates::create();
        QVERIFY2(otherCA, errorText(otherCA));
        KubernetesConnectionParams params = fixture.params();
        params.caCertData = readBytes(otherCA->caCertificatePath());
        QCOMPARE(run(KubernetesAPIClient(params).getJson("/api/v1/pods")).error().kind,
                 KubernetesError::Kind::tlsError);

        QStringList tlsLines;
        QMutex linesLock;
        const DiagnosticSink previous = installDiagnosticSink([&](const DiagnosticLine &line) {
            const QMutexLocker locker(&linesLock);
            if (line.tag == "K8sTLS" || line.tag == "K8S-TLS")
                tlsLines << line.text;
        });
        auto restore = qScopeGuard([&] { installDiagnosticSink(previous); });
        params.skipTLSVerify = true;
        KubernetesAPIClient client(params);
        const auto listed = run(client.getJson("/api/v1/pods"));
        QVERIFY2(listed, qPrintable(listed ? QString() : listed.error().description()));
        QVERIFY(countItems(QJsonDocument::fromJson(listed->data)).value_or(0) > 0);

        // The certificate's faults stay ignored for the whole life of the connection: a watch
        // that breaks later is not told as a refused server.
        auto watch = run(client.streamLines("/api/v1/nodes", {{"watch", "true"}}));
        QVERIFY(watch);
        QVERIFY(run(watch->lines->nextLine()));
        QTRY_COMPARE_WITH_TIMEOUT(fixture.server.openWatches("nodes"), 1, 120000);
        fixture.server.dropWatches();
        while (run(watch->lines->nextLine())) { }
        QVERIFY(watch->lines->error());
        QVERIFY2(!client.lastTlsFailure(), qPrintable(watch->lines->error()->description()));
        restore.dismiss();
        installDiagnosticSink(previous);

        QVERIFY(tlsLines.contains("skipTLS=true — bypassing validation per kubeconfig"));
        for (const QString &line : std::as_const(tlsLines))
            QVERIFY2(!line.contains("trustResult=") && !line.startsWith("FAIL") && !line.startsWith("peer["),
                     qPrintable(line));
    }

    void trustAnchors()
    {
        K8sServerFixture fixture;
        // Without the cluster's CA only the system roots decide: refused.
        KubernetesConnectionParams params = fixture.params();
        params.caCertData.reset();
        KubernetesAPIClient systemOnly(params);
        QCOMPARE(run(systemOnly.getJson("/api/v1/pods")).error().kind, KubernetesError::Kind::tlsError);
        QCOMPARE(systemOnly.lastTlsFailure()->failedChecks, QStringList{"AnchorTrusted"});
        QVERIFY(!systemOnly.lastTlsFailure()->caFingerprint);

        // A bundle whose second certificate is the right CA (a rotation) is trusted.
        static const auto otherCA = TestCertificates::create();
        QVERIFY2(otherCA, errorText(otherCA));
        params.caCertData = readBytes(otherCA->caCertificatePath()) + readBytes(k8sCertificates().caCertificatePath());
        QVERIFY(run(KubernetesAPIClient(params).getJson("/api/v1/pods")));
        // A block that is no certificate is skipped with a line of its own; the next one serves.
        QStringList caLines;
        QMutex linesLock;
        const DiagnosticSink previous = installDiagnosticSink([&](const DiagnosticLine &line) {
            const QMutexLocker locker(&linesLock);
            if (line.tag == "K8sTLS" && line.text.startsWith("CA["))
                caLines << line.text;
        });
        params.caCertData = "-----BEGIN CERTIFICATE-----\n" + QByteArray::fromHex("3003020101").toBase64()
            + "\n-----END CERTIFICATE-----\n" + readBytes(k8sCertificates().caCertificatePath());
        QVERIFY(run(KubernetesAPIClient(params).getJson("/api/v1/pods")));
        installDiagnosticSink(previous);
        QCOMPARE(caLines.value(0), QString("CA[0] SecCertificateCreateWithData FAILED — DER 5B, first bytes: 30030201"));
        QVERIFY(caLines.value(1).startsWith("CA[1] loaded OK — subject: "));
        // DER and bare base64 CA data are read too.
        params.caCertData = k8sCertificates().caCertificate().toDer();
        QVERIFY(run(KubernetesAPIClient(params).getJson("/api/v1/pods")));
        params.caCertData = k8sCertificates().caCertificate().toDer().toBase64();
        QVERIFY(run(KubernetesAPIClient(params).getJson("/api/v1/pods")));
    }

    // The handshake lines tell of the CA data as it was converted: bare base64 as the one
    // certificate it holds; data that gives no certificate at all (empty data too) as none,
    // after the set-up's warning, with the system roots alone deciding.
    void caDataLines()
    {
        K8sServerFixture fixture;
        const auto linesOf = [&](const QByteArray &caData, bool trusted) {
            QStringList lines;
            QMutex linesLock;
            const DiagnosticSink previous = installDiagnosticSink([&](const DiagnosticLine &line) {
                const QMutexLocker locker(&linesLock);
                if (line.tag == "K8sTLS" || line.tag == "K8sClient")
                    lines << "[" + line.tag + "] " + line.text;
            });
            KubernetesConnectionParams params = fixture.params();
            params.caCertData = caData;
            KubernetesAPIClient client(params);
            const bool listed = run(client.getJson("/api/v1/pods")).has_value();
            installDiagnosticSink(previous);
            if (listed != trusted)
                qWarning("listed: %d", int(listed));
            return listed == trusted ? lines : QStringList{};
        };
        const QByteArray der = k8sCertificates().caCertificate().toDer();
        const QStringList bare = linesOf(der.toBase64(), true);
        QVERIFY2(bare.contains(QString("[K8sTLS] CA data: %1B raw → 1 cert(s) extracted").arg(der.size())),
                 qPrintable(bare.join('\n')));
        QVERIFY(bare.filter(QRegularExpression("^\\[K8sTLS\\] CA\\[0\\] loaded OK")).size() == 1);
        QVERIFY(!bare.contains("[K8sClient] WARNING: could not convert CA cert to DER"));
        for (const QByteArray &unusable : {QByteArray(), QByteArray("not a certificate")}) {
            const QStringList none = linesOf(unusable, false);
            QVERIFY2(none.contains("[K8sClient] WARNING: could not convert CA cert to DER"), qPrintable(none.join('\n')));
            QVERIFY(none.contains("[K8sTLS] no CA cert data — using system trust roots"));
            QVERIFY(none.filter("CA data: ").isEmpty());
        }
    }

    // The lines of a trusted handshake tell the peer certificate's alternative names apart,
    // names from addresses, leaving out what is neither (a mail address), and name its
    // signature algorithm.
    void peerCertificateLines()
    {
        static const bool issued = [] {
            const auto made = k8sCertificates().issue(
                "mixedsan", "localhost",
                "subjectAltName=DNS:localhost,email:ops@example.org,IP:127.0.0.1,DNS:api.local\n"
                "extendedKeyUsage=serverAuth");
            if (!made)
                qFatal("%s", qPrintable(made.error()));
            return true;
        }();
        Q_UNUSED(issued);
        K8sServerFixture fixture(TestCertificates::NoClientCertificate, "mixedsan");
        QStringList peerLines;
        QMutex linesLock;
        const DiagnosticSink previous = installDiagnosticSink([&](const DiagnosticLine &line) {
            const QMutexLocker locker(&linesLock);
            if (line.tag == "K8S-TLS" && line.text.startsWith("peer[0] "))
                peerLines << line.text;
        });
        auto restore = qScopeGuard([&] { installDiagnosticSink(previous); });
        KubernetesAPIClient client(fixture.params());
        QVERIFY(run(client.getJson("/api/v1/pods")));
        restore.dismiss();
        installDiagnosticSink(previous);
        QCOMPARE(peerLines.size(), 6);
        QCOMPARE(peerLines.value(0), QString("peer[0] host=127.0.0.1 cn=localhost"));
        QCOMPARE(peerLines.value(3), QString("peer[0] sanDNS=[\"localhost\", \"api.local\"] sanIP=[\"127.0.0.1\"]"));
        QVERIFY2(peerLines.value(5).startsWith("peer[0] sigAlg=Algorithm=1.2.840."), qPrintable(peerLines.value(5)));
        // The extended key usages are a list, one element per usage.
        QVERIFY2(peerLines.value(5).contains(" eku=[\"TLS Web Server Authentication\"] basicConstraints="),
                 qPrintable(peerLines.value(5)));
    }

    void checkNames()
    {
        QCOMPARE(trustCheckName(QSslError::HostNameMismatch), QString("Hostname"));
        QCOMPARE(trustCheckName(QSslError::SelfSignedCertificate), QString("AnchorTrusted"));
        QCOMPARE(trustCheckName(QSslError::CertificateNotYetValid), QString("NotValidBefore"));
        QCOMPARE(
            failedTrustChecks({QSslError(QSslError::UnableToGetLocalIssuerCertificate),
                               QSslError(QSslError::HostNameMismatch), QSslError(QSslError::CertificateUntrusted)}),
            (QStringList{"AnchorTrusted", "Hostname"}));
        QVERIFY(isApplePolicyOnlyFailure({"ValidityPeriodMaximums"}));
        QVERIFY(!isApplePolicyOnlyFailure({"ValidityPeriodMaximums", "Hostname"}));
        QVERIFY(!isApplePolicyOnlyFailure({}));
        QVERIFY(!isApplePolicyOnlyFailure({"AnchorTrusted"}));
        QVERIFY(!isApplePolicyOnlyFailure({"ValidityPeriodMaximums", "NoSuchCheck"}));
        QVERIFY(isApplePolicyOnlyFailure(lifetimePolicyChecks()));
        QCOMPARE(lifetimePolicyChecks().size(), 3);
        QCOMPARE(blockingTrustChecks().size(), 26);
        QVERIFY(!lifetimePolicyChecks().intersects(blockingTrustChecks()));
        // Every TLS error stands for a blocking check: none can pass for a lifetime limit.
        for (int error = QSslError::NoError + 1; error <= QSslError::OcspStatusUnknown; ++error)
            QVERIFY2(blockingTrustChecks().contains(trustCheckName(QSslError::SslError(error))),
                     qPrintable(trustCheckName(QSslError::SslError(error))));
        QCOMPARE(trustResultName(1), QString("proceed"));
        QCOMPARE(trustResultName(2), QString("unknown(2)"));
        QCOMPARE(trustResultName(6), QString("fatalTrustFailure"));
        QCOMPARE(trustResultName(9), QString("unknown(9)"));

        // A chain that ends at a root other than the kubeconfig's is held to the system limit;
        // without kubeconfig anchors the limits are not looked at.
        const QSslCertificate longLived = k8sCertificates().certificate(localServerValidFor(900));
        static const auto otherCA = TestCertificates::create();
        QVERIFY2(otherCA, errorText(otherCA));
        QCOMPARE(lifetimePolicyFailures({longLived}, {otherCA->caCertificate()}),
                 (QStringList{"SystemTrustValidityPeriod", "ValidityPeriodMaximums"}));
        QCOMPARE(lifetimePolicyFailures({longLived}, {k8sCertificates().caCertificate()}),
                 (QStringList{"OtherTrustValidityPeriod", "ValidityPeriodMaximums"}));
        QCOMPARE(lifetimePolicyFailures({longLived}, {}), QStringList());
    }

    void clientCertificateForms_data()
    {
        const TestCertificates &certs = k8sCertificates();
        const QString ecKey = certs.clientKeyPath();
        const QString rsa = rsaClientBase();
        const QByteArray ecCert = readBytes(certs.clientCertificatePath());
        const QByteArray rsaCert = readBytes(rsa + ".crt");
        QTest::addColumn<QByteArray>("certificate");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("format");
        QTest::newRow("EC PKCS#8 PEM") << ecCert << readBytes(ecKey) << "PKCS8";
        QTest::newRow("EC SEC1 PEM") << ecCert << opensslOutput({"ec", "-in", ecKey}) << "EC/SEC1";
        QTest::newRow("EC SEC1 DER, DER certificate")
            << certs.clientCertificate().toDer() << opensslOutput({"ec", "-in", ecKey, "-outform", "DER"})
            << "DER(unknown-type)";
        QTest::newRow("EC PKCS#8 DER") << ecCert
                                       << opensslOutput(
                                              {"pkcs8", "-topk8", "-nocrypt", "-in", ecKey, "-outform", "DER"})
                                       << "DER(unknown-type)";
        QTest::newRow("RSA PKCS#1 PEM") << rsaCert << opensslOutput({"rsa", "-in", rsa + ".key", "-traditional"})
                                        << "RSA/PKCS1";
        QTest::newRow("RSA PKCS#1 DER") << rsaCert
                                        << opensslOutput(
                                               {"rsa", "-in", rsa + ".key", "-traditional", "-outform", "DER"})
                                        << "DER(unknown-type)";
        QTest::newRow("RSA PKCS#8 PEM, chain")
            << rsaCert + readBytes(certs.caCertificatePath()) << readBytes(rsa + ".key") << "PKCS8";
    }
    void clientCertificateForms()
    {
        QFETCH(QByteArray, certificate);
        QFETCH(QByteArray, key);
        QFETCH(QString, format);
        QCOMPARE(detectKeyFormat(key), format);
        if (!m_mutualTls)
            m_mutualTls = std::make_unique<K8sServerFixture>(TestCertificates::RequireClientCertificate);
        K8sServerFixture *fixture = m_mutualTls.get();
        auto client = fixture->client({KubernetesAuth::ClientCert{certificate, key}});
        QVERIFY(client->hasSession());
        const auto nodes = run(client->getJson("/api/v1/nodes"));
        QVERIFY2(nodes, qPrintable(nodes ? QString() : nodes.error().description()));
        QVERIFY(fixture->server.http().requests().last().header("Authorization").isEmpty());
        QVERIFY(!fixture->server.http().requests().last().peerCertificate.isNull());
    }

    // The label the identity lines carry: the first marker that holds wins, and markers count
    // only in text that is valid UTF-8.
    void keyFormatLabels_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("format");
        QTest::newRow("EC before RSA") << QByteArray("-----BEGIN RSA PRIVATE KEY-----\n-----BEGIN EC PRIVATE KEY-----\n")
                                       << "EC/SEC1";
        QTest::newRow("encrypted before plain PKCS#8")
            << QByteArray("-----BEGIN PRIVATE KEY-----\n-----BEGIN ENCRYPTED PRIVATE KEY-----\n") << "PKCS8-encrypted";
        QTest::newRow("other PEM block") << QByteArray("-----BEGIN CERTIFICATE-----\nAAAA\n") << "unknown-PEM";
        QTest::newRow("markers in invalid UTF-8") << QByteArray("\xff-----BEGIN EC PRIVATE KEY-----\n") << "unknown";
        QTest::newRow("DER sequence, not UTF-8") << QByteArray("\x30\x82\x01\xff", 4) << "DER(unknown-type)";
        QTest::newRow("neither") << QByteArray("\x02\x01\x00", 3) << "unknown";
        QTest::newRow("empty") << QByteArray() << "unknown";
    }
    void keyFormatLabels()
    {
        QFETCH(QByteArray, key);
        QFETCH(QString, format);
        QCOMPARE(detectKeyFormat(key), format);
    }

    // A key that does not belong to the certificate, an encrypted key and bytes that are no
    // key at all: openssl refuses each, and so does the second path, each at its own step.
    void unusableClientCertificates()
    {
        const TestCertificates &certs = k8sCertificates();
        K8sServerFixture fixture(TestCertificates::RequireClientCertificate);
        const QByteArray cert = readBytes(certs.clientCertificatePath());
        const QByteArray encrypted =
            opensslOutput({"pkcs8", "-topk8", "-in", certs.clientKeyPath(), "-passout", "pass:pw"});
        const struct {
            QByteArray key;
            const char *line;
        } cases[] = {
            {readBytes(certs.serverKeyPath()),
             "[K8sIdentity] keychain: SecIdentityCreateWithCertificate status=-25300 identity=false"},
            {encrypted, "[K8sIdentity] keychain FAIL — both EC and RSA SecKeyCreateWithData failed  "
                        "keyFormat=PKCS8-encrypted  EC='n/a' RSA='n/a'"},
            {QByteArray("garbage"), "[K8sIdentity] keychain FAIL — key DER conversion failed  keyBytes=7 keyFormat=unknown"},
        };
        for (const auto &c : cases) {
            K8sDebugLog::shared().clear();
            auto client = fixture.client({KubernetesAuth::ClientCert{cert, c.key}});
            QVERIFY(!client->hasSession());
            QCOMPARE(run(client->serverVersion()).error(), KubernetesError::noConnection());
            QVERIFY2(debugLogMentions(c.line), c.line);
            QVERIFY(debugLogMentions("[K8sIdentity] PKCS12 FAIL — both openssl passes failed"));
            QVERIFY(debugLogMentions("[K8sIdentity] FATAL: auth=clientCert but SecIdentity creation failed"));
        }
        QVERIFY(fixture.server.http().requests().isEmpty());

        // The server requires a certificate and none is presented: the handshake fails.
        auto without = fixture.client();
        const auto refused = run(without->getJson("/api/v1/nodes"));
        QVERIFY(!refused);
        QVERIFY2(refused.error().kind == KubernetesError::Kind::tlsError
                     || refused.error().kind == KubernetesError::Kind::transport,
                 qPrintable(refused.error().description()));
        QVERIFY(fixture.server.http().requests().isEmpty());
    }

    // The bundle path: openssl runs once when "-legacy" works and a second time without it
    // when it does not; it sees PEM files only its owner can read, never the bundle's pass
    // phrase on its command line; the files are gone afterwards.
    void pkcs12Passes_data()
    {
        QTest::addColumn<bool>("legacyRefused");
        QTest::addColumn<bool>("der");
        QTest::newRow("PEM, -legacy works") << false << false;
        QTest::newRow("PEM, -legacy refused") << true << false;
        QTest::newRow("DER certificate and key") << false << true;
    }
    void pkcs12Passes()
    {
        QFETCH(bool, legacyRefused);
        QFETCH(bool, der);
        const TestCertificates &certs = k8sCertificates();
        QTemporaryDir tools;
        QVERIFY(tools.isValid());
        const QString dir = tools.path();
        const QString script = dir + "/openssl";
        // Notes each run's arguments, the modes and first lines of its input files, then runs
        // the real tool (or refuses "-legacy").
        QFile replay(script);
        QVERIFY(replay.open(QIODevice::WriteOnly));
        replay.write("#!/bin/bash\n"
                     "d=\"$(dirname \"$0\")\"\n"
                     "echo \"$*\" >> \"$d/args\"\n"
                     "args=(\"$@\")\n"
                     "for ((i=0; i<${#args[@]}; i++)); do case \"${args[i]}\" in\n"
                     "  -in|-inkey) stat -c %a \"${args[i+1]}\" >> \"$d/modes\"; head -1 \"${args[i+1]}\" >> \"$d/heads\";;\n"
                     "  -legacy) [ -e \"$d/refuse-legacy\" ] && { echo 'legacy refused' >&2; exit 1; };;\n"
                     "esac; done\n"
                     "exec /usr/bin/openssl \"$@\"\n");
        replay.close();
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (legacyRefused)
            QVERIFY(QFile(dir + "/refuse-legacy").open(QIODevice::WriteOnly));
        QTemporaryDir staging;
        QVERIFY(staging.isValid());

        QByteArray cert = readBytes(certs.clientCertificatePath());
        QByteArray key = readBytes(certs.clientKeyPath());
        if (der) {
            cert = certs.clientCertificate().toDer();
            key = opensslOutput({"pkcs8", "-topk8", "-nocrypt", "-in", certs.clientKeyPath(), "-outform", "DER"});
        }
        K8sDebugLog::shared().clear();
        const QUuid record = QUuid::createUuid();
        const auto identity = ClientIdentityResolver(record, {script, staging.path()}).resolve(cert, key);
        QVERIFY(identity);
        QCOMPARE(identity->chain.first(), certs.clientCertificate());
        QVERIFY(!identity->key.isNull());
        QVERIFY(debugLogMentions("[K8sIdentity] ✓ resolved via PKCS12/openssl  keyFormat="));
        QVERIFY(!debugLogMentions("[K8sIdentity] keychain path"));
        QCOMPARE(debugLogMentions("[K8sIdentity] PKCS12 pass-2 (without -legacy)"), legacyRefused);

        const QStringList runs = QString::fromUtf8(readBytes(dir + "/args")).trimmed().split('\n');
        QCOMPARE(runs.size(), legacyRefused ? 2 : 1);
        const QString upper = record.toString(QUuid::WithoutBraces).toUpper();
        const QString expected = QString("pkcs12 -export -in %1/plm-cert-%2.pem -inkey %1/plm-key-%2.pem -out "
                                         "%1/plm-id-%2.p12 -passout env:OBRE_K8S_P12_PASSOUT")
                                     .arg(staging.path(), upper);
        QCOMPARE(runs.first(), expected + " -legacy");
        if (legacyRefused)
            QCOMPARE(runs.last(), expected);
        QVERIFY(!readBytes(dir + "/args").contains("pass:"));
        for (const QByteArray &mode : readBytes(dir + "/modes").trimmed().split('\n'))
            QCOMPARE(mode, QByteArray("600"));
        const QList<QByteArray> heads = readBytes(dir + "/heads").trimmed().split('\n');
        QCOMPARE(heads.value(0), QByteArray("-----BEGIN CERTIFICATE-----"));
        if (der)
            QCOMPARE(heads.value(1), QByteArray("-----BEGIN PRIVATE KEY-----"));
        QCOMPARE(QDir(staging.path()).entryList(QDir::Files), QStringList());
    }

    // A long complaint of openssl is cut: to 300 characters in each pass's exit line, to 200 of
    // each pass in the line that gives up on the bundle.
    void longOpensslErrorsAreCut()
    {
        QTemporaryDir tools;
        QVERIFY(tools.isValid());
        const QString script = tools.path() + "/openssl";
        QFile refuse(script);
        QVERIFY(refuse.open(QIODevice::WriteOnly));
        refuse.write("#!/bin/bash\nprintf 'e%.0s' $(seq 1 400) >&2\nexit 1\n");
        refuse.close();
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QTemporaryDir staging;
        QVERIFY(staging.isValid());
        const TestCertificates &certs = k8sCertificates();
        K8sDebugLog::shared().clear();
        ClientIdentityResolver(QUuid::createUuid(), {script, staging.path()})
            .resolve(readBytes(certs.clientCertificatePath()), readBytes(certs.clientKeyPath()));
        const QString cut300(300, 'e');
        const QString cut200(200, 'e');
        QStringList lines;
        for (const K8sDebugLog::Entry &entry : K8sDebugLog::shared().entries())
            if (entry.message.contains(" exit=") || entry.message.contains("both openssl passes failed"))
                lines << entry.message;
        QCOMPARE(lines,
                 (QStringList{"[K8sIdentity] PKCS12 pass-1 exit=1 stderr='" + cut300 + "'",
                              "[K8sIdentity] PKCS12 pass-2 exit=1 stderr='" + cut300 + "'",
                              "[K8sIdentity] PKCS12 FAIL — both openssl passes failed  keyFormat=PKCS8  pass1='" + cut200
                                  + "' pass2='" + cut200 + "'"}));
    }

    // Without openssl the bundle path ends at once and the certificate and key are paired
    // from their DER instead.
    void withoutOpenssl()
    {
        const TestCertificates &certs = k8sCertificates();
        QTemporaryDir staging;
        K8sDebugLog::shared().clear();
        const auto identity = ClientIdentityResolver(QUuid::createUuid(), {staging.path() + "/missing", staging.path()})
                                  .resolve(readBytes(certs.clientCertificatePath()), readBytes(certs.clientKeyPath()));
        QVERIFY(identity);
        QCOMPARE(identity->chain, QList<QSslCertificate>{certs.clientCertificate()});
        const auto &entries = K8sDebugLog::shared().entries();
        const auto notFound = std::ranges::count_if(entries, [](const K8sDebugLog::Entry &e) {
            return e.level == K8sDebugLog::Level::error
                && e.message == "[K8sIdentity] PKCS12 FAIL — openssl not found at /usr/bin/openssl";
        });
        QCOMPARE(notFound, 1);
        QVERIFY(!debugLogMentions("pass-2"));
        QVERIFY(debugLogMentions("[K8sIdentity] PKCS12 path failed  keyFormat=PKCS8 — trying SecKeyCreateWithData"));
        QVERIFY(debugLogMentions("[K8sIdentity] keychain: SecKeyCreateWithData(EC)=OK  SecKeyCreateWithData(RSA)=skipped"));
        QVERIFY(debugLogMentions("[K8sIdentity] keychain: SecIdentityCreateWithCertificate status=0 identity=true"));
        QCOMPARE(QDir(staging.path()).entryList(QDir::Files), QStringList());
    }

    // Two resolutions of one cluster at once (a reconnect while the last connect's openssl still
    // runs) name the same files: they take turns, and each gets its bundle.
    void resolutionsOfOneClusterTakeTurns()
    {
        QTemporaryDir tools;
        QVERIFY(tools.isValid());
        const QString script = tools.path() + "/openssl";
        // Refuses to run beside another run of itself.
        QFile alone(script);
        QVERIFY(alone.open(QIODevice::WriteOnly));
        alone.write("#!/bin/bash\n"
                    "d=\"$(dirname \"$0\")\"\n"
                    "mkdir \"$d/busy\" 2>/dev/null || { echo 'overlapping run' >&2; exit 9; }\n"
                    "sleep 1\n"
                    "/usr/bin/openssl \"$@\"; s=$?\n"
                    "rmdir \"$d/busy\"\n"
                    "exit $s\n");
        alone.close();
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QTemporaryDir staging;
        QVERIFY(staging.isValid());
        const TestCertificates &certs = k8sCertificates();
        const QByteArray cert = readBytes(certs.clientCertificatePath());
        const QByteArray key = readBytes(certs.clientKeyPath());
        const QUuid record = QUuid::createUuid();
        const ClientIdentityTools paths{script, staging.path()};
        PreparedClientIdentity first, second;
        std::thread one([&] { first = prepareClientIdentity(record, paths, cert, key); });
        std::thread two([&] { second = prepareClientIdentity(record, paths, cert, key); });
        one.join();
        two.join();
        for (const PreparedClientIdentity *prepared : {&first, &second}) {
            QVERIFY(prepared->identity);
            QStringList lines;
            for (const auto &[line, level] : prepared->logLines)
                lines << line;
            QVERIFY2(lines.contains("[K8sIdentity] ✓ resolved via PKCS12/openssl  keyFormat=PKCS8"),
                     qPrintable(lines.join('\n')));
        }
        QCOMPARE(QDir(staging.path()).entryList(QDir::Files), QStringList());
    }

    void plainHttp()
    {
        // Credentials never travel in clear text to another machine.
        KubernetesConnectionParams remote;
        remote.serverURL = QUrl("http://cluster.example.org:8080");
        remote.auth = {KubernetesAuth::BearerToken{"static-token"}};
        KubernetesAPIClient refused(remote);
        QVERIFY(!refused.hasSession());
        QCOMPARE(run(refused.getJson("/api/v1/pods")).error().description(),
                 QString("TLS error: refusing to send credentials over plain http to cluster.example.org — use an "
                         "https server address"));
        remote.auth = {KubernetesAuth::None{}};
        QVERIFY(KubernetesAPIClient(remote).hasSession());

        // To this machine they may (kubectl proxy and the like).
        KubernetesTestServer server;
        server.bearerTokens << "static-token";
        QVERIFY(server.loadFixture("small-cluster"));
        QVERIFY(server.listen());
        KubernetesConnectionParams local;
        local.serverURL = server.baseUrl();
        local.auth = {KubernetesAuth::BearerToken{"static-token"}};
        QVERIFY(run(KubernetesAPIClient(local).getJson("/api/v1/pods")));
        QCOMPARE(server.http().requests().last().header("Authorization"), QByteArray("Bearer static-token"));
    }
};

OBRE_TEST(KubernetesTrustTest)
#include "KubernetesTrustTest.moc"
