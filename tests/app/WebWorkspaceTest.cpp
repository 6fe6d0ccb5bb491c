#include "web/ui/WebWorkspaceView.h"

#include "AppTestSupport.h"
#include "ConsoleLines.h"
#include "DiagnosticCapture.h"
#include "SaveShot.h"
#include "TestCertificates.h"
#include "TestHttpServer.h"
#include "TestRegistry.h"
#include "app/ui/ContentView.h"
#include "console/AppLogger.h"
#include "appstate/TabTitles.h"
#include "web/ActiveWebMirror.h"
#include "logging/AuditLogStore.h"
#include "model/TunnelsStore.h"
#include "platform/LocalAuthenticator.h"
#include "platform/LocalPortAllocator.h"
#include "platform/UserDefaults.h"
#include "platform/ui/HairlineOutline.h"
#include "security/SecurityPolicy.h"
#include "web/OBRETLSProxyManager.h"
#include "web/ProxyDiagnosticsLog.h"
#include "web/TLSDecisionAudit.h"
#include "web/ui/LoopbackTrustEnding.h"
#include "web/TrustedCertificateStore.h"
#include "web/ui/WebPageHost.h"
#include "web/ui/WebTLSFailureOverlay.h"

#include <QFontInfo>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineClientCertificateStore>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <csignal>
#include <sys/types.h>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// Generous: the web engine starts its processes on a loaded machine.
constexpr int engineDeadlineMs = 60000;

TLSFailureInfo sampleFailure()
{
    TLSFailureInfo failure;
    failure.id = QUuid::createUuid();
    failure.host = QStringLiteral("intranet-a");
    failure.port = 8443;
    failure.urlString = QStringLiteral("https://intranet-a:8443");
    failure.category = TLSFailureCategory::selfSigned;
    failure.reasonText = tlsFailureCategories.toRaw(TLSFailureCategory::selfSigned);
    failure.issuerCN = QStringLiteral("intranet-a");
    failure.subjectCN = QStringLiteral("intranet-a");
    failure.sha256Fingerprint = QStringLiteral("AB:CD");
    return failure;
}

// Issued by "O=Zeta Org, C=US": no common name, the organisation written first.
const char *const issuerWithoutCommonName =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBlzCCAT2gAwIBAgIULRnXqDoV7KyOJ/npuFyIAJjZMRwwCgYIKoZIzj0EAwIw\n"
    "IDERMA8GA1UECgwIWmV0YSBPcmcxCzAJBgNVBAYTAlVTMCAXDTI3MDEwMzE4NDYy\n"
    "MFoYDzIxMjYxMjEwMTg0NjIwWjAgMREwDwYDVQQKDAhaZXRhIE9yZzELMAkGA1UE\n"
    "BhMCVVMwWTATBgcqhkjOPQIBBggqhkjOPQMBBwNCAAQ4NLh8QB3mYEkGFFFn2ryZ\n"
    "4OStrjlyn0Wg3n2/9gg+zjmcqjqbaHtg2KB9U4QLBvG+mi5ZAjsJBkQDvurbIES6\n"
    "o1MwUTAdBgNVHQ4EFgQUEkg1vdsD8YINAx943Cosnp21QWcwHwYDVR0jBBgwFoAU\n"
    "Ekg1vdsD8YINAx943Cosnp21QWcwDwYDVR0TAQH/BAUwAwEB/zAKBggqhkjOPQQD\n"
    "AgNIADBFAiBqoH+LaR//XUASn39XYKzlLMQE9KiIACoPFWk7XplKcgIhAI4noPSM\n"
    "OYi7fOeeiDHJKOl1Rri0j6x7KfZHDr0/NnFh\n"
    "-----END CERTIFICATE-----\n";
// Issued by "CN=First Name, CN=Second Name".
const char *const issuerWithTwoCommonNames =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBrTCCAVOgAwIBAgIUFMYuSIW6jIMjyYpvZgSM6Xe5IZowCgYIKoZIzj0EAwIw\n"
    "KzETMBEGA1UEAwwKRmlyc3QgTmFtZTEUMBIGA1UEAwwLU2Vjb25kIE5hbWUwIBcN\n"
    "MjcwMTAzMTg0NjIwWhgPMjEyNjEyMTAxODQ2MjBaMCsxEzARBgNVBAMMCkZpcnN0\n"
    "IE5hbWUxFDASBgNVBAMMC1NlY29uZCBOYW1lMFkwEwYHKoZIzj0CAQYIKoZIzj0D\n"
    "AQcDQgAEUKTH8hdDV2y6cxGw9h57xqKIq6lWH2Tg7y+cBgEoFh1XFYvAYcdvH7f1\n"
    "7rXevrSERV1K6aRDt741mR4n4rYZLKNTMFEwHQYDVR0OBBYEFG3RMs7Y3WjVI3Di\n"
    "XVLPVD+SFCreMB8GA1UdIwQYMBaAFG3RMs7Y3WjVI3DiXVLPVD+SFCreMA8GA1Ud\n"
    "EwEB/wQFMAMBAf8wCgYIKoZIzj0EAwIDSAAwRQIgBbzezuvid2VYspTIwntzbDmz\n"
    "Q7IR0cSOatuhdxHh4VACIQCjJLka806gCampihzSVYQmujU0NiEZO7+tSnPKSd1U\n"
    "9w==\n"
    "-----END CERTIFICATE-----\n";

// Issued by "O=Acme, CN=Real CA": the common name written after another entry.
const char *const issuerWithLaterCommonName =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBmTCCAT+gAwIBAgIUTBZWSwhuaZRSusL0Tsen8byAHM8wCgYIKoZIzj0EAwIw\n"
    "ITENMAsGA1UECgwEQWNtZTEQMA4GA1UEAwwHUmVhbCBDQTAgFw0yNzAxMDMxODQ3\n"
    "MTFaGA8yMTI2MTIxMDE4NDcxMVowITENMAsGA1UECgwEQWNtZTEQMA4GA1UEAwwH\n"
    "UmVhbCBDQTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABFrpKmbVDumk2C71ZYsc\n"
    "lHi9RhHK4WNuHifNQkgaoTybvg5QA1pMf0Ljkw76D4iHTt/8HaqYc2Ywd78fd2SW\n"
    "4/+jUzBRMB0GA1UdDgQWBBTu/VcrfvYyr/adbgKL0etbeiVz0jAfBgNVHSMEGDAW\n"
    "gBTu/VcrfvYyr/adbgKL0etbeiVz0jAPBgNVHRMBAf8EBTADAQH/MAoGCCqGSM49\n"
    "BAMCA0gAMEUCIQD/oxH24qjRPQ/ewmyOHtY4khu7D2Y2bloSa7WLqCs51QIgVAmb\n"
    "6O+41EptaLhKTsIR76mN1BJHs3UpljOs314w9es=\n"
    "-----END CERTIFICATE-----\n";

QList<AuditEvent> eventsNamed(const AuditLogStore &audit, const QString &action)
{
    QList<AuditEvent> found;
    for (const AuditEvent &event : audit.recentEvents())
        if (event.action == action)
            found << event;
    return found;
}

} // namespace

// The rules behind a certificate decision: classification, addresses, fingerprints, the
// trusted store and the padlock.
class WebTLSRulesTest : public QObject {
    Q_OBJECT

private slots:
    void classifiesByTheErrorText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("category");
        QTest::newRow("expired first") << "certificate expired and not yet valid" << int(TLSFailureCategory::expired);
        QTest::newRow("not valid after") << "Not valid after 2020" << int(TLSFailureCategory::expired);
        QTest::newRow("not yet valid") << "is not yet valid" << int(TLSFailureCategory::notYetValid);
        QTest::newRow("host name") << "The host name does not match" << int(TLSFailureCategory::hostnameMismatch);
        QTest::newRow("revocation") << "revocation check failed" << int(TLSFailureCategory::revoked);
        QTest::newRow("self signed") << "Self signed certificate" << int(TLSFailureCategory::selfSigned);
        QTest::newRow("self-signed") << "a self-signed one" << int(TLSFailureCategory::selfSigned);
        QTest::newRow("untrusted root") << "untrusted root" << int(TLSFailureCategory::unknownAuthority);
        QTest::newRow("no rule, no chain") << "something else" << int(TLSFailureCategory::other);
    }
    void classifiesByTheErrorText()
    {
        QFETCH(QString, text);
        QFETCH(int, category);
        QCOMPARE(int(WebTLSChallenge::classify(text, {})), category);
    }

    // Without a matching text the leaf decides: issued by itself is self-signed.
    void classifiesByTheChain()
    {
        auto certs = TestCertificates::create();
        QVERIFY2(certs, qPrintable(certs.error()));
        QVERIFY(certs->issueSelfSigned(QStringLiteral("self"), QStringLiteral("127.0.0.1"), {}));
        const QSslCertificate self = certs->certificate(QStringLiteral("self"));
        QCOMPARE(WebTLSChallenge::classify(QStringLiteral("no match"), {self}), TLSFailureCategory::selfSigned);
        QCOMPARE(WebTLSChallenge::classify(std::nullopt, {certs->serverCertificate()}), TLSFailureCategory::other);

        const std::optional<QString> fingerprint = WebTLSChallenge::sha256Fingerprint(QList{self});
        QVERIFY(fingerprint);
        QCOMPARE(fingerprint->size(), 95);
        QVERIFY(QRegularExpression(QStringLiteral("^([0-9A-F]{2}:){31}[0-9A-F]{2}$")).match(*fingerprint).hasMatch());
        QCOMPARE(WebTLSChallenge::sha256Fingerprint(QList<QSslCertificate>{}), std::nullopt);
        QCOMPARE(WebTLSChallenge::issuerCommonName(QList{certs->serverCertificate()}), QStringLiteral("OBRE Test CA"));
    }

    // The issuer's entries count in the order the certificate writes them: its first common
    // name, else its first entry with a text.
    void issuerNameInCertificateOrder()
    {
        const auto issuer = [](const char *pem) {
            return WebTLSChallenge::issuerCommonName(QSslCertificate::fromData(QByteArray(pem)));
        };
        QCOMPARE(issuer(issuerWithoutCommonName), QStringLiteral("Zeta Org"));
        QCOMPARE(issuer(issuerWithTwoCommonNames), QStringLiteral("First Name"));
        QCOMPARE(issuer(issuerWithLaterCommonName), QStringLiteral("Real CA"));
        QCOMPARE(WebTLSChallenge::issuerCommonName({QSslCertificate()}), std::nullopt);
    }

    // What the leaf shows, whoever issued it: dates first, then the host's name.
    void leafProblems()
    {
        auto certs = TestCertificates::create();
        QVERIFY2(certs, qPrintable(certs.error()));
        QVERIFY(certs->issue(QStringLiteral("wild"), QStringLiteral("x"), QStringLiteral("subjectAltName=DNS:*.example.org")));
        QVERIFY(certs->issueExpired(QStringLiteral("old"), QStringLiteral("x"), QStringLiteral("subjectAltName=DNS:nowhere")));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QList wild{certs->certificate(QStringLiteral("wild"))};
        QCOMPARE(WebTLSChallenge::leafProblem(wild, QStringLiteral("a.example.org"), now), std::nullopt);
        QCOMPARE(WebTLSChallenge::leafProblem(wild, QStringLiteral("A.Example.org"), now), std::nullopt);
        QCOMPARE(WebTLSChallenge::leafProblem(wild, QStringLiteral("a.b.example.org"), now), TLSFailureCategory::hostnameMismatch);
        QCOMPARE(WebTLSChallenge::leafProblem(wild, QStringLiteral("example.org"), now), TLSFailureCategory::hostnameMismatch);
        QCOMPARE(WebTLSChallenge::leafProblem(QList{certs->serverCertificate()}, QStringLiteral("127.0.0.1"), now), std::nullopt);
        QCOMPARE(WebTLSChallenge::leafProblem(QList{certs->serverCertificate()}, QStringLiteral("127.0.0.2"), now),
                 TLSFailureCategory::hostnameMismatch);
        QCOMPARE(WebTLSChallenge::leafProblem(QList{certs->certificate(QStringLiteral("old"))}, QStringLiteral("x"), now),
                 TLSFailureCategory::expired);
        QCOMPARE(WebTLSChallenge::leafProblem(wild, QStringLiteral("a.example.org"), now.addYears(-1)),
                 TLSFailureCategory::notYetValid);
    }

    void urlStrings_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("expected");
        QTest::newRow("https 443") << "https" << 443 << "https://h";
        QTest::newRow("https 8443") << "https" << 8443 << "https://h:8443";
        QTest::newRow("none 443") << "" << 443 << "https://h";
        QTest::newRow("none 8080") << "" << 8080 << "http://h:8080";
        QTest::newRow("http 80") << "http" << 80 << "http://h";
    }
    void urlStrings()
    {
        QFETCH(QString, protocol);
        QFETCH(int, port);
        QFETCH(QString, expected);
        QCOMPARE(WebTLSChallenge::urlString(protocol, QStringLiteral("h"), port), expected);
    }

    // Only handshakes the engine gave up on by itself are warned about this way; certificate
    // errors and other failures are not.
    void abortedHandshakes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port"); // 0: no warning
        QTest::newRow("protocol error, https") << -107 << "https://a.example/x?y=1" << 443;
        QTest::newRow("cipher mismatch, port given") << -113 << "https://a.example:8443/" << 8443;
        QTest::newRow("http without port") << -148 << "http://a.example/" << 80;
        QTest::newRow("no host") << -107 << "about:blank" << 0;
        QTest::newRow("certificate error") << -202 << "https://a.example/" << 0;
        QTest::newRow("connection refused") << -102 << "https://a.example/" << 0;
    }
    void abortedHandshakes()
    {
        QFETCH(int, code);
        QFETCH(QString, address);
        QFETCH(int, port);
        const auto handshake = WebTLSChallenge::abortedHandshake(code);
        const auto failure = handshake ? WebTLSChallenge::abortedHandshakeFailure(QUrl(address), code, *handshake)
                                       : std::nullopt;
        QCOMPARE(failure.has_value(), port != 0);
        if (!failure)
            return;
        QCOMPARE(failure->host, QStringLiteral("a.example"));
        QCOMPARE(failure->port, port);
        QCOMPARE(failure->urlString, address);
        QCOMPARE(failure->category, TLSFailureCategory::other);
        QCOMPARE(failure->reasonText, QStringLiteral("TLS handshake refused by WebKit's network process"));
        QCOMPARE(failure->underlying,
                 QStringLiteral("WebKit aborted TLS handshake before challenge delegation (code %1). Trust & Continue "
                                "will route this tab through OBRE's localhost TLS proxy.").arg(code));
        QVERIFY(!failure->subjectCN && !failure->issuerCN && !failure->sha256Fingerprint);
        QVERIFY(!failure->id.isNull());
    }

    // A decision holds for the host and port and the certificate it was made on.
    void trustIsPinnedToTheCertificate()
    {
        TrustedCertificateStore store;
        QSignalSpy changed(&store, &TrustedCertificateStore::trustedKeysChanged);
        QStringList lines;
        {
            const test::TaggedLineCapture capture(u"web.tls", lines);
            QVERIFY(store.trust(QStringLiteral("Intranet-A"), 9443, QStringLiteral("aa:bb")));
            QVERIFY(!store.trust(QStringLiteral("intranet-a"), 9443, QStringLiteral("AA:BB")));
        }
        QCOMPARE(lines, QStringList{QStringLiteral("[web.tls] operator trusted host=Intranet-A:9443 for current session")});
        QVERIFY(store.trust(QStringLiteral("Intranet-A"), 443, QStringLiteral("aa:bb")));
        QVERIFY(!store.trust(QStringLiteral("intranet-a"), 443, QStringLiteral("AA:BB")));
        QCOMPARE(changed.size(), 2);
        QVERIFY(store.isTrusted(QStringLiteral("INTRANET-A"), 443, QStringLiteral("AA:BB")));
        QVERIFY(!store.isTrusted(QStringLiteral("intranet-a"), 443, QStringLiteral("CC:DD")));
        QVERIFY(!store.isTrusted(QStringLiteral("intranet-a"), 8443, QStringLiteral("AA:BB")));
        QVERIFY(!store.isTrusted(QStringLiteral("intranet-a"), 443, QString()));
        QVERIFY(!store.trust(QStringLiteral("intranet-a"), 443, QString()));
        QCOMPARE(store.trustedKeys(), (QSet<QString>{QStringLiteral("intranet-a:443"), QStringLiteral("intranet-a:9443")}));

        // A forward's loopback port: its decisions end with it, other ports keep theirs.
        QVERIFY(store.trust(QStringLiteral("127.0.0.1"), 41000, QStringLiteral("EE")));
        QVERIFY(store.trust(QStringLiteral("localhost"), 41000, QStringLiteral("EE")));
        QVERIFY(store.trust(QStringLiteral("127.0.0.1"), 41001, QStringLiteral("EE")));
        store.forgetLoopbackPort(41000);
        QVERIFY(!store.isTrusted(QStringLiteral("127.0.0.1"), 41000, QStringLiteral("EE")));
        QVERIFY(!store.isTrusted(QStringLiteral("localhost"), 41000, QStringLiteral("EE")));
        QVERIFY(store.isTrusted(QStringLiteral("127.0.0.1"), 41001, QStringLiteral("EE")));
    }

    // A forward that stops, or whose port another forward took, ends the trust on its port.
    void forwardPortsThatEnded()
    {
        const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
        const auto entry = [](QUuid id, int port, TunnelLifecycleState state) {
            UnifiedTunnel tunnel;
            tunnel.id = id;
            tunnel.localPort = port;
            tunnel.state = state;
            return tunnel;
        };
        const QHash<int, QUuid> before =
            runningForwardPorts({entry(a, 41000, TunnelLifecycleState::active()), entry(b, 41001, TunnelLifecycleState::active())});
        QCOMPARE(before.size(), 2);
        QCOMPARE(endedForwardPorts(before, before), QSet<int>{});
        QCOMPARE(endedForwardPorts(before, runningForwardPorts({entry(a, 41000, TunnelLifecycleState::active()),
                                                                entry(b, 41001, TunnelLifecycleState::stopped())})),
                 QSet<int>{41001});
        QCOMPARE(endedForwardPorts(before, runningForwardPorts({entry(QUuid::createUuid(), 41000, TunnelLifecycleState::active()),
                                                                entry(b, 41001, TunnelLifecycleState::active())})),
                 QSet<int>{41000});
    }

    void padlock_data()
    {
        using Case = WebSecurityState::Case;
        using Phase = WebSecurityState::Phase;
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("proxied");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("expected");
        QTest::newRow("failure first") << "https://a" << true << "bad" << int(Phase::didFinish) << int(Case::invalidCertificate);
        QTest::newRow("proxied") << "http://127.0.0.1:9" << true << "" << int(Phase::didFinish) << int(Case::operatorTrusted);
        QTest::newRow("no address, start") << "" << false << "" << int(Phase::didStart) << int(Case::loading);
        QTest::newRow("no address, finish") << "" << false << "" << int(Phase::didFinish) << int(Case::unknown);
        QTest::newRow("http elsewhere") << "http://example.org" << false << "" << int(Phase::didFinish) << int(Case::insecureHTTP);
        QTest::newRow("http loopback") << "HTTP://LOCALHOST:8080" << false << "" << int(Phase::didFinish) << int(Case::localhost);
        QTest::newRow("other scheme") << "ftp://a" << false << "" << int(Phase::didFinish) << int(Case::unknown);
        QTest::newRow("trusted host") << "https://Intranet-A/x" << false << "" << int(Phase::didFinish) << int(Case::operatorTrusted);
        QTest::newRow("trusted host, other port") << "https://intranet-a:8443" << false << "" << int(Phase::didFinish) << int(Case::secure);
        QTest::newRow("https loading") << "https://b" << false << "" << int(Phase::didStart) << int(Case::loading);
        QTest::newRow("http ::1") << "http://[::1]:3000" << false << "" << int(Phase::didFinish) << int(Case::localhost);
        QTest::newRow("http private network") << "http://10.0.0.5" << false << "" << int(Phase::didFinish)
                                              << int(Case::insecureHTTP);
        QTest::newRow("blank page") << "about:blank" << false << "" << int(Phase::didFinish) << int(Case::unknown);
        QTest::newRow("trusted host, loading") << "https://Intranet-A" << false << "" << int(Phase::didStart)
                                               << int(Case::operatorTrusted);
    }
    void padlock()
    {
        QFETCH(QString, url);
        QFETCH(bool, proxied);
        QFETCH(QString, failure);
        QFETCH(int, phase);
        QFETCH(int, expected);
        const std::optional<QUrl> address = url.isEmpty() ? std::nullopt : std::optional(QUrl(url));
        const WebSecurityState state = WebSecurityState::derive(
            address, std::nullopt, proxied, failure.isEmpty() ? std::nullopt : std::optional(failure),
            {QStringLiteral("intranet-a:443")}, WebSecurityState::Phase(phase));
        QCOMPARE(int(state.state), expected);
    }

    // While the tab goes through the proxy, its upstream address decides, not the loopback one.
    void padlockReadsTheUpstreamAddress()
    {
        using Case = WebSecurityState::Case;
        const auto derive = [](const char *upstream, WebSecurityState::Phase phase) {
            return WebSecurityState::derive(QUrl("http://127.0.0.1:41234/"), QUrl(upstream), false, std::nullopt,
                                            {QStringLiteral("intranet-a:8443")}, phase)
                .state;
        };
        QCOMPARE(derive("https://intranet-a:8443/ui", WebSecurityState::Phase::didFinish), Case::operatorTrusted);
        QCOMPARE(derive("https://intranet-b/ui", WebSecurityState::Phase::didFinish), Case::secure);
        QCOMPARE(derive("http://intranet-b/ui", WebSecurityState::Phase::didFinish), Case::insecureHTTP);
    }

    // Every decision is one audit event naming the host, port and certificate.
    void decisionsAreAudited()
    {
        QTemporaryDir dir;
        UserDefaults defaults(dir.path() + QStringLiteral("/defaults.conf"));
        AuditLogStore audit{std::nullopt, defaults};
        const QUuid tab = QUuid::createUuid();
        auditTLSDecision(audit, TLSDecision::trusted, sampleFailure(), tab, QStringLiteral("prod"));
        auditTLSDecision(audit, TLSDecision::refusedByProdGate, sampleFailure(), tab, QStringLiteral("prod"));
        QCOMPARE(audit.recentEvents().size(), 2);
        const AuditEvent trusted = eventsNamed(audit, QStringLiteral("web.certificate_trusted")).value(0);
        QCOMPARE(trusted.details.value(QStringLiteral("sha256")), QStringLiteral("AB:CD"));
        QCOMPARE(trusted.details.value(QStringLiteral("port")), QStringLiteral("8443"));
        QCOMPARE(trusted.targetId, tab);
        QCOMPARE(eventsNamed(audit, QStringLiteral("web.certificate_trust_denied")).value(0).result, AuditResult::denied);
    }
};

// A web tab against real HTTPS servers on 127.0.0.1 whose certificates openssl makes here.
class WebWorkspaceViewTest : public QObject {
    Q_OBJECT

    struct Tab {
        std::shared_ptr<WebTabState> state = std::make_shared<WebTabState>();
        std::unique_ptr<WebWorkspaceView> view;
    };

    std::optional<TestCertificates> m_certs;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AuditLogStore> m_audit;
    std::unique_ptr<TrustedCertificateStore> m_trust;
    QList<QUrl> m_opened;
    int m_serial = 0;

    // A server on 127.0.0.1 presenting a fresh certificate of the given kind. Each test uses
    // its own certificates: the engine remembers accepted ones for the whole run.
    std::unique_ptr<TestHttpServer> serve(const QString &kind, quint16 port = 0, const QByteArray &page = {})
    {
        const QString name = kind + QString::number(++m_serial);
        const QString ipOnly = QStringLiteral("subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth");
        std::expected<void, QString> made;
        if (kind == QLatin1StringView("self"))
            made = m_certs->issueSelfSigned(name, QStringLiteral("127.0.0.1"), QStringLiteral("subjectAltName=IP:127.0.0.1"));
        else if (kind == QLatin1StringView("expired"))
            made = m_certs->issueExpired(name, QStringLiteral("127.0.0.1"), ipOnly);
        else if (kind == QLatin1StringView("wronghost"))
            made = m_certs->issue(name, QStringLiteral("other.example"),
                                  QStringLiteral("subjectAltName=DNS:other.example\nextendedKeyUsage=serverAuth"));
        else
            made = m_certs->issue(name, QStringLiteral("127.0.0.1"), ipOnly);
        if (!made)
            qWarning() << made.error();
        auto server = std::make_unique<TestHttpServer>();
        server->route("GET", QStringLiteral("/{rest*}"), [page](const HttpRequest &) {
            return HttpResponse::text(!page.isEmpty() ? page
                                                      : QByteArray("<html><head><title>Served over TLS</title></head>"
                                                                   "<body style='background:#fff;font:20px sans-serif'><h1>Served over TLS</h1></body></html>"),
                                      200, "text/html; charset=utf-8")
                .withHeader("Connection", "close");
        });
        server->listenTls(m_certs->serverConfiguration(TestCertificates::NoClientCertificate, name), port);
        return server;
    }

    WebWorkspaceServices services()
    {
        WebWorkspaceServices s;
        s.trustStore = m_trust.get();
        s.audit = m_audit.get();
        s.tlsProxies = &OBRETLSProxyManager::shared();
        s.openURL = [this](const QUrl &url) { m_opened << url; };
        return s;
    }

    std::unique_ptr<WebWorkspaceView> open(const std::shared_ptr<WebTabState> &state, const std::optional<QUrl> &url,
                                           WebWorkspaceServices s, bool prod = false)
    {
        WebTabContent content{QUuid::createUuid(), url, std::nullopt, false, prod,
                              prod ? QStringLiteral("prod") : QStringLiteral("dev")};
        auto view = std::make_unique<WebWorkspaceView>(content, state, std::move(s));
        view->resize(1100, 700);
        view->show();
        return view;
    }

    static bool waitForFailure(const WebTabState &state)
    {
        QElapsedTimer timer;
        timer.start();
        while (!state.tlsFailure() && timer.elapsed() < engineDeadlineMs)
            QTest::qWait(20);
        return state.tlsFailure().has_value();
    }

private slots:
    void initTestCase()
    {
        auto certs = TestCertificates::create();
        QVERIFY2(certs, qPrintable(certs.error()));
        m_certs = *certs;
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_dir->path() + QStringLiteral("/defaults.conf"));
        m_audit = std::make_unique<AuditLogStore>(std::nullopt, *m_defaults);
        m_trust = std::make_unique<TrustedCertificateStore>();
        m_opened.clear();
    }

    // Each refused certificate holds the page and shows why, with its issuer and SHA-256.
    void refusedCertificatesShowTheWarning_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("self-signed") << "self" << "Self-signed certificate";
        QTest::newRow("expired") << "expired" << "Certificate has expired";
        QTest::newRow("wrong host") << "wronghost" << "Hostname does not match the certificate";
        QTest::newRow("unknown issuer") << "unknown" << "Issuer is not a recognised certificate authority";
    }
    void refusedCertificatesShowTheWarning()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        auto server = serve(kind);
        QVERIFY(server->isListening());
        auto state = std::make_shared<WebTabState>();
        state->tabId = QUuid::createUuid();
        DiagnosticCapture diagnostics;
        auto view = open(state, server->url(QStringLiteral("/page?q=1")), services());
        QVERIFY(waitForFailure(*state));
        const TLSFailureInfo failure = *state->tlsFailure();
        QCOMPARE(failure.reasonText, reason);
        // The page's own account, in order: made for the tab, started, asked, held.
        const QString tab = state->tabId.toString(QUuid::WithoutBraces).left(8).toUpper();
        const QString where = QStringLiteral("127.0.0.1:%1").arg(server->port());
        QStringList told;
        for (const DiagnosticLine &line : diagnostics.lines())
            if (line.tag.startsWith(QLatin1StringView("web.")))
                told << line.line();
        const QStringList expected{
            QStringLiteral("[web.debug] makeCoordinator tab=") + tab + QStringLiteral(" coord="),
            QStringLiteral("[web.debug] makeNSView tab=") + tab + QStringLiteral(" coord="),
            QStringLiteral("[web.debug] makeNSView CREATED wv="),
            QStringLiteral("[web.debug] didStartProvisionalNavigation tab=") + tab,
            QStringLiteral("[web.security] tab=") + tab + QStringLiteral(" phase=didStart state=loading"),
            QStringLiteral("[web.debug] didReceive challenge tab=") + tab,
            QStringLiteral("[web.tls]\nhost=") + where + QStringLiteral("\nreason=") + tlsFailureCategories.toRaw(failure.category)
                + QStringLiteral("\ntrusted=false"),
            QStringLiteral("[web.debug] challenge HELD (awaiting operator decision) tab=") + tab + QStringLiteral(" host=") + where,
        };
        qsizetype at = 0;
        for (const QString &start : expected) {
            while (at < told.size() && !told[at].startsWith(start))
                ++at;
            QVERIFY2(at < told.size(), qPrintable(start + QStringLiteral("\n  not found in order in:\n") + told.join(u'\n')));
        }
        const auto asked = std::find_if(told.cbegin(), told.cend(), [](const QString &line) {
            return line.startsWith(QLatin1StringView("[web.debug] didReceive challenge"));
        });
        QVERIFY(asked != told.cend());
        // Holding answers an older challenge only when one waits: no release is told for the first.
        qsizetype releases = 0;
        for (const DiagnosticLine &line : diagnostics.lines())
            releases += line.tag == QLatin1StringView("TLS-CRASH-DIAG-R01") ? 1 : 0;
        QCOMPARE(releases, told.filter(QStringLiteral("discarding stale held handler")).size());
        QVERIFY2(asked->contains(QStringLiteral(" method=NSURLAuthenticationMethodServerTrust host=") + where
                                 + QStringLiteral(" port=%1 protocol=https realm=nil hasTrust=true hasSender=true "
                                                  "previousFailureCount=0").arg(server->port())),
                 qPrintable(*asked));
        QCOMPARE(failure.host, QStringLiteral("127.0.0.1"));
        QCOMPARE(failure.port, int(server->port()));
        QCOMPARE(failure.urlString, QStringLiteral("https://127.0.0.1:%1").arg(server->port()));
        QCOMPARE(failure.sha256Fingerprint,
                 WebTLSChallenge::sha256Fingerprint(m_certs->certificate(kind + QString::number(m_serial))));
        QVERIFY(state->holdsTLSChallenge());
        QCOMPARE(state->securityState(), WebSecurityState::invalidCertificate(reason));
        QVERIFY(view->overlay()->isVisible());
        QVERIFY(view->overlay()->cancelButton()->hasFocus());
        QCOMPARE(view->overlay()->trustButton()->toolTip(),
                 QStringLiteral("Trust 127.0.0.1:%1 for the current OBRE session only").arg(server->port()));
        const auto sha = view->overlay()->findChild<QTextEdit *>(QStringLiteral("TLSDetail:SHA-256"));
        QVERIFY(sha);
        QCOMPARE(sha->toPlainText(), *failure.sha256Fingerprint);
        QCOMPARE(view->overlay()->trustButton()->text(), QStringLiteral("Trust && Continue"));
        if (kind == QLatin1StringView("self")) {
            // Self-signed: the issuer alone, no subject row.
            QVERIFY(!view->overlay()->findChild<QTextEdit *>(QStringLiteral("TLSDetail:Subject")));
            view->overlay()->detailsToggle()->setChecked(true);
            QTest::qWait(250); // the warning has faded in
            saveShot(*view, QStringLiteral("web-certificate-warning"));
            view->resize(900, 500);
            QTest::qWait(50);
            saveShot(*view, QStringLiteral("web-certificate-warning-900x500"));
        }
        view.reset();
        state->releaseHeldTLSChallenge(AuthChallengeDisposition::cancelAuthenticationChallenge);
    }

    // A load that reaches nothing ends without a page, which the tab's status dot shows.
    // Every choice of the warning stays whole inside its card, from a tab beside the right
    // column at the smallest window to a wide one.
    void warningFitsNarrowTabs_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("beside the right column at 1000") << 440;
        QTest::newRow("narrowest") << 380;
        QTest::newRow("wide") << 1000;
    }

    void warningFitsNarrowTabs()
    {
        QFETCH(int, width);
        // Laid over the tab as the tab lays it, so the tab's width is the overlay's.
        QWidget tab;
        tab.resize(width, 600);
        auto *overlay = new WebTLSFailureOverlay(&tab);
        overlay->setFailure(sampleFailure());
        overlay->setGeometry(tab.rect());
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QWidget *card = overlay->card();
        for (QPushButton *button : {overlay->cancelButton(), overlay->openExternallyButton(), overlay->trustButton()}) {
            const QRect inCard(button->mapTo(card, QPoint()), button->size());
            QVERIFY2(card->rect().contains(inCard), qPrintable(button->text()));
            QVERIFY2(button->width() >= button->minimumSizeHint().width(), qPrintable(button->text()));
        }
        QVERIFY(QRect(card->mapTo(&tab, QPoint()), card->size()).right() < width);
        // The card's texts are sized in the window's pixels: the title at 15.
        const auto labels = card->findChildren<QLabel *>();
        const auto title = std::ranges::find_if(labels, [](QLabel *l) { return l->text() == u"Secure Connection Warning"; });
        QVERIFY(title != labels.end());
        QCOMPARE(QFontInfo((*title)->font()).pixelSize(), 15);
    }

    // The address keeps to two lines and each detail to three, a longer text shortened in its
    // middle; the detail values are drawn at the card's pixel sizes, the reason at 11.
    void warningTextsKeepToTheirLines()
    {
        QWidget tab;
        tab.resize(440, 600);
        auto *overlay = new WebTLSFailureOverlay(&tab);
        TLSFailureInfo failure = sampleFailure();
        failure.urlString = u"https://intranet-a:8443/"_s + QString(300, u'p') + u"/end.html"_s;
        failure.issuerCN = u"issuer-"_s + QString(400, u'i') + u"-last"_s;
        overlay->setFailure(failure);
        overlay->setGeometry(tab.rect());
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QTest::qWait(20);
        const auto url = overlay->findChild<QTextEdit *>(u"TLSWarningURL"_s);
        const auto issuer = overlay->findChild<QTextEdit *>(u"TLSDetail:Issuer"_s);
        const auto reason = overlay->findChild<QTextEdit *>(u"TLSDetail:Reason"_s);
        const auto sha = overlay->findChild<QTextEdit *>(u"TLSDetail:SHA-256"_s);
        QVERIFY(url && issuer && reason && sha);
        const auto linesOf = [](const QTextEdit *edit) {
            return qRound(double(edit->height()) / QFontMetricsF(edit->font()).lineSpacing());
        };
        for (const auto &[edit, full, lines] : {std::tuple{url, failure.urlString, 2},
                                                 std::tuple{issuer, *failure.issuerCN, 3}}) {
            const QString shown = edit->toPlainText();
            QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
            QVERIFY(shown.startsWith(full.left(12)));
            QVERIFY(shown.endsWith(full.right(8)));
            QCOMPARE(linesOf(edit), lines);
        }
        tab.resize(1000, 650);
        overlay->setGeometry(tab.rect());
        QTest::qWait(20);
        saveShot(tab, u"web-certificate-warning-long-texts"_s);
        // The card's edge is a half-point line of the border colour at half strength, not a
        // whole pixel of it.
        const HairlineOutline *outline = HairlineOutline::of(overlay->card());
        QVERIFY(outline);
        QCOMPARE(outline->color(), QColor(0x34, 0x37, 0x3F, 128));
        QCOMPARE(outline->cornerRadius(), 8.0);
        QVERIFY(!overlay->card()->styleSheet().contains(u"border:"_s));
        QCOMPARE(sha->toPlainText(), u"AB:CD"_s);
        QCOMPARE(QFontInfo(reason->font()).pixelSize(), 11);
        const int issuerPixels = QFontInfo(issuer->font()).pixelSize(); // 10.5 requested
        QVERIFY2(issuerPixels == 10 || issuerPixels == 11, qPrintable(QString::number(issuerPixels)));
        // A short address is left whole.
        failure.id = QUuid::createUuid();
        failure.urlString = u"https://intranet-a:8443"_s;
        overlay->setFailure(failure);
        QTest::qWait(20);
        QCOMPARE(url->toPlainText(), failure.urlString);
        QCOMPARE(linesOf(url), 1);
    }

    void unreachablePageEndsWithoutAPage()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        auto state = std::make_shared<WebTabState>();
        QSignalSpy ended(state.get(), &WebTabState::navigationEnded);
        auto view = open(state, QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), services());
        QVERIFY(ended.wait(engineDeadlineMs));
        QCOMPARE(ended.first().first().toBool(), false);
    }

    // A server that answers the handshake with plain text: the engine gives up before any
    // certificate is asked about, and the tab shows the warning all the same.
    void aHandshakeTheEngineRefusedShowsTheWarning()
    {
        QTcpServer garbled;
        QVERIFY(garbled.listen(QHostAddress::LocalHost));
        connect(&garbled, &QTcpServer::newConnection, &garbled, [&garbled] {
            while (QTcpSocket *socket = garbled.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
                    socket->disconnectFromHost();
                });
        });
        auto state = std::make_shared<WebTabState>();
        state->tabId = QUuid::createUuid();
        DiagnosticCapture diagnostics;
        const QUrl address(QStringLiteral("https://127.0.0.1:%1/ui/").arg(garbled.serverPort()));
        auto view = open(state, address, services());
        QVERIFY(waitForFailure(*state));
        const TLSFailureInfo failure = *state->tlsFailure();
        QCOMPARE(failure.host, QStringLiteral("127.0.0.1"));
        QCOMPARE(failure.port, int(garbled.serverPort()));
        QCOMPARE(failure.urlString, address.toString());
        QCOMPARE(failure.reasonText, QStringLiteral("TLS handshake refused by WebKit's network process"));
        QVERIFY(!failure.sha256Fingerprint);
        QCOMPARE(state->securityState(), WebSecurityState::invalidCertificate(failure.reasonText));
        QTRY_VERIFY(view->overlay()->isVisible());
        const QString tab = state->tabId.toString(QUuid::WithoutBraces).left(8).toUpper();
        const QString told = QStringLiteral("[web.debug] pre-delegate TLS failure synthesised tab=%1 host=127.0.0.1:%2 code=-")
                                 .arg(tab).arg(garbled.serverPort());
        const QList<DiagnosticLine> lines = diagnostics.lines();
        QVERIFY(std::ranges::any_of(lines, [&](const DiagnosticLine &line) { return line.line().startsWith(told); }));
    }

    // Trust & Continue accepts that certificate on that host and port; a server that later
    // presents another certificate there is asked about again.
    void trustIsPinnedToTheCertificateShown()
    {
        auto server = serve(QStringLiteral("self"));
        const quint16 port = server->port();
        const QUrl url = server->url(QStringLiteral("/"));
        auto state = std::make_shared<WebTabState>();
        QSignalSpy ended(state.get(), &WebTabState::navigationEnded);
        auto view = open(state, url, services());
        QVERIFY(waitForFailure(*state));
        const QString pinned = *state->tlsFailure()->sha256Fingerprint;
        view->overlay()->trustButton()->click();
        QVERIFY(!state->tlsFailure());
        QTRY_VERIFY(view->overlay()->isHidden());
        QVERIFY(m_trust->isTrusted(QStringLiteral("127.0.0.1"), port, pinned));
        QTRY_COMPARE_WITH_TIMEOUT(view->webView()->page()->title(), QStringLiteral("Served over TLS"), engineDeadlineMs);
        QTRY_COMPARE(state->securityState(), WebSecurityState::of(WebSecurityState::Case::operatorTrusted));
        QTRY_VERIFY(!ended.isEmpty() && ended.last().first().toBool()); // the page's load ended with a page
        const QList<AuditEvent> trusted = eventsNamed(*m_audit, QStringLiteral("web.certificate_trusted"));
        QCOMPARE(trusted.size(), 1);
        QCOMPARE(trusted.first().details.value(QStringLiteral("sha256")), pinned);
        QTest::qWait(500);
        saveShot(*view, QStringLiteral("web-trusted-page"));

        // Another certificate on the same address (a server in the middle, say).
        view.reset();
        server.reset();
        auto impostor = serve(QStringLiteral("self"), port);
        QVERIFY(impostor->isListening());
        auto again = std::make_shared<WebTabState>();
        auto second = open(again, url, services());
        QVERIFY(waitForFailure(*again));
        QVERIFY(*again->tlsFailure()->sha256Fingerprint != pinned);
        QVERIFY(second->webView()->page()->title() != QStringLiteral("Served over TLS"));
        second->cancel();
        QCOMPARE(eventsNamed(*m_audit, QStringLiteral("web.certificate_refused")).size(), 1);
        QVERIFY(!again->holdsTLSChallenge());
        QTRY_VERIFY(second->overlay()->isHidden());
    }

    // A page through the loopback TLS proxy: the web view sends the proxy's secret with each
    // request (the page loads), and the secret never reaches the upstream.
    void proxiedPageLoadsWithTheToken()
    {
        auto server = serve(QStringLiteral("ca"));
        OBRETLSProxyManager &proxies = OBRETLSProxyManager::shared();
        proxies.extraCaCertificates = {m_certs->caCertificate()};
        auto proxy = proxies.acquire(QStringLiteral("127.0.0.1"), server->port());
        QVERIFY2(proxy, qPrintable(proxy.error().description()));
        auto state = std::make_shared<WebTabState>();
        auto view = open(state, (*proxy)->localURL(QStringLiteral("/")), services());
        QTRY_COMPARE_WITH_TIMEOUT(view->webView()->page()->title(), QStringLiteral("Served over TLS"), engineDeadlineMs);
        QVERIFY(!server->requests().isEmpty());
        for (const HttpRequest &request : server->requests()) {
            QVERIFY(request.header("X-OBRE-Proxy-Token").isEmpty());
            QCOMPARE(request.header("Host"), "127.0.0.1:" + QByteArray::number(server->port()));
        }
        QTest::qWait(500);
        saveShot(*view, QStringLiteral("web-proxied-page"));
        view.reset();
        proxies.release(QStringLiteral("127.0.0.1"), server->port());
        QCOMPARE(proxies.proxyCount(), 0);
    }

    // Trust & Continue when the engine holds no challenge it would let be overridden carries
    // the tab through the loopback proxy: the page's path (no query) loads from 127.77.x.y, the
    // address bar keeps the upstream, and the tab holds one reference, having given back the
    // one it held for another upstream.
    void trustWithoutAHeldChallengeGoesThroughTheProxy_data()
    {
        QTest::addColumn<bool>("heldNotOverridable");
        QTest::newRow("nothing held") << false;
        QTest::newRow("held, not overridable") << true;
    }
    void trustWithoutAHeldChallengeGoesThroughTheProxy()
    {
        QFETCH(bool, heldNotOverridable);
        auto server = serve(QStringLiteral("self"));
        auto other = serve(QStringLiteral("ca"));
        OBRETLSProxyManager &proxies = OBRETLSProxyManager::shared();
        WebWorkspaceServices s = services();
        s.trustStore = &TrustedCertificateStore::shared();
        auto state = std::make_shared<WebTabState>();
        auto view = open(state, server->url(QStringLiteral("/page?q=1")), s);
        QVERIFY(waitForFailure(*state));
        state->releaseHeldTLSChallenge(AuthChallengeDisposition::cancelAuthenticationChallenge);
        std::optional<AuthChallengeDisposition> answered;
        if (heldNotOverridable)
            state->holdTLSChallenge([&](AuthChallengeDisposition d, std::optional<ServerTrustCredential>) { answered = d; },
                                    std::nullopt, false);
        QVERIFY(proxies.acquire(QStringLiteral("127.0.0.1"), other->port()));
        state->proxiedUpstream = std::pair(QStringLiteral("127.0.0.1"), int(other->port()));

        view->overlay()->trustButton()->click();
        QVERIFY(!state->tlsFailure());
        QCOMPARE(proxies.proxy(QStringLiteral("127.0.0.1"), other->port()), nullptr);
        QCOMPARE(state->proxiedUpstream, std::pair(QStringLiteral("127.0.0.1"), int(server->port())));
        QCOMPARE(proxies.refcount(QStringLiteral("127.0.0.1"), server->port()), 1);
        QCOMPARE(answered, heldNotOverridable ? std::optional(AuthChallengeDisposition::cancelAuthenticationChallenge)
                                              : std::nullopt);
        OBRETLSProxy *proxy = proxies.proxy(QStringLiteral("127.0.0.1"), server->port());
        QVERIFY(proxy);
        QCOMPARE(state->pendingReloadURL, proxy->localURL(QStringLiteral("/page")));
        QCOMPARE(state->displayUpstreamURL(), QUrl(QStringLiteral("https://127.0.0.1:%1").arg(server->port())));
        QCOMPARE(state->securityState(), WebSecurityState::of(WebSecurityState::Case::operatorTrusted));
        QTRY_COMPARE_WITH_TIMEOUT(view->webView()->page()->title(), QStringLiteral("Served over TLS"), engineDeadlineMs);
        QCOMPARE(view->webView()->page()->url().host(), proxy->address().toString());
        const QList<HttpRequest> requests = server->requests();
        QVERIFY(std::any_of(requests.cbegin(), requests.cend(), [](const HttpRequest &r) { return r.target == "/page"; }));
        QVERIFY(std::none_of(requests.cbegin(), requests.cend(), [](const HttpRequest &r) { return r.target.contains('?'); }));
        QTest::qWait(300);
        saveShot(*view, QStringLiteral("web-page-through-proxy"));

        view.reset();
        state->invalidate(QStringLiteral("closed"), proxies);
        QCOMPARE(proxies.proxy(QStringLiteral("127.0.0.1"), server->port()), nullptr);

        if (heldNotOverridable)
            return;
        // The proxy could not start: the warning that says so has no certificate, yet Trust &
        // Continue tries the proxy again, pinned to the certificate trusted before. Without
        // such a certificate it offers nothing.
        auto retried = std::make_shared<WebTabState>();
        auto again = open(retried, server->url(QStringLiteral("/page")), s);
        TLSFailureInfo noProxy;
        noProxy.id = QUuid::createUuid();
        noProxy.host = QStringLiteral("127.0.0.1");
        noProxy.port = other->port();
        noProxy.urlString = QStringLiteral("https://127.0.0.1:%1").arg(other->port());
        noProxy.reasonText = QStringLiteral("Could not start TLS proxy");
        retried->setTLSFailure(noProxy);
        QVERIFY(!again->overlay()->trustButton()->isEnabled());
        again->trustAndContinue();
        QVERIFY(retried->tlsFailure() && !retried->proxiedUpstream);
        noProxy.id = QUuid::createUuid();
        noProxy.port = server->port();
        noProxy.urlString = QStringLiteral("https://127.0.0.1:%1").arg(server->port());
        retried->setTLSFailure(noProxy);
        QVERIFY(again->overlay()->trustButton()->isEnabled());
        again->overlay()->trustButton()->click();
        QVERIFY(!retried->tlsFailure());
        QCOMPARE(retried->proxiedUpstream, std::pair(QStringLiteral("127.0.0.1"), int(server->port())));
        QTRY_COMPARE_WITH_TIMEOUT(again->webView()->page()->url().host(),
                                  proxies.proxy(QStringLiteral("127.0.0.1"), server->port())->address().toString(),
                                  engineDeadlineMs);
        QTRY_COMPARE_WITH_TIMEOUT(again->webView()->page()->title(), QStringLiteral("Served over TLS"), engineDeadlineMs);
        again.reset();
        retried->invalidate(QStringLiteral("closed"), proxies);
    }

    // With no loopback port free the proxy cannot start: the warning comes back saying so, with
    // the manager's reason underneath, and the tab is left as it was. Each step of the way is
    // told on standard output, the console getting its short lines; once a port is free again,
    // Trust & Continue takes the tab through the proxy.
    void aProxyThatCannotStartBringsTheWarningBack()
    {
        auto server = serve(QStringLiteral("self"));
        OBRETLSProxyManager proxies(*m_trust);
        proxies.ports.reserveAllForTest();
        WebWorkspaceServices s = services();
        s.tlsProxies = &proxies;
        auto state = std::make_shared<WebTabState>();
        auto view = open(state, server->url(QStringLiteral("/page?q=1")), s);
        QVERIFY(waitForFailure(*state));
        state->releaseHeldTLSChallenge(AuthChallengeDisposition::cancelAuthenticationChallenge);
        const TLSFailureInfo first = *state->tlsFailure();
        const std::optional<QUrl> reloadBefore = state->pendingReloadURL;
        const QString upstream = u"127.0.0.1:"_s + QString::number(server->port());
        const QString url = u"https://"_s + upstream;
        const QString refused = u"No free localhost port available for TLS proxy"_s;
        const auto told = [](const test::DiagnosticCapture &capture) {
            QStringList lines;
            for (const DiagnosticLine &line : capture.lines())
                if ((line.tag.startsWith(u"TLS-CRASH-DIAG-") && !line.tag.startsWith(u"TLS-CRASH-DIAG-M")
                     && !line.tag.startsWith(u"TLS-CRASH-DIAG-R"))
                    || line.tag == u"web.tls")
                    lines << line.line();
            return lines;
        };
        const auto consoled = [](const test::ConsoleSince &since) {
            QStringList lines;
            for (const LogMessage &message : since.messages())
                if (message.source == LogSource::security && message.text.startsWith(u"[TLS-CRASH-DIAG-")
                    && !message.text.startsWith(u"[TLS-CRASH-DIAG-R"))
                    lines << message.text + (message.category == LogCategory::warning ? u" (warning)"_s : QString());
            return lines;
        };
        const QStringList entry{
            u"[TLS-CRASH-DIAG-01] trustAndContinue ENTRY host="_s + upstream,
            u"[TLS-CRASH-DIAG-02] read pendingTLSCompletion BEFORE"_s,
            u"[TLS-CRASH-DIAG-03] read pendingTLSCompletion AFTER hadHeld=false"_s,
            u"[TLS-CRASH-DIAG-04] trustStore.trust BEFORE"_s,
        };
        const QStringList cleared{
            u"[TLS-CRASH-DIAG-05] trustStore.trust AFTER"_s,
            u"[TLS-CRASH-DIAG-06] webState.tlsFailure = nil BEFORE"_s,
            u"[TLS-CRASH-DIAG-07] webState.tlsFailure = nil AFTER"_s,
            u"[TLS-CRASH-DIAG-10] PATH-2 pre-delegate \u2014 activateProxyTransport BEFORE"_s,
            u"[TLS-CRASH-DIAG-P01] activateProxyTransport ENTRY host="_s + upstream,
            u"[TLS-CRASH-DIAG-P02] resolved path='/page' upstreamURL='"_s + url + u"'"_s,
            u"[TLS-CRASH-DIAG-P05] OBRETLSProxyManager.acquire BEFORE"_s,
        };
        const QStringList consoleEntry{
            u"[TLS-CRASH-DIAG-01] trustAndContinue ENTRY host="_s + upstream,
            u"[TLS-CRASH-DIAG-03] hadHeld=false"_s,
            u"[TLS-CRASH-DIAG-05] trustStore.trust returned"_s,
            u"[TLS-CRASH-DIAG-07] tlsFailure cleared"_s,
            u"[TLS-CRASH-DIAG-10] PATH-2 pre-delegate activateProxyTransport BEFORE"_s,
            u"[TLS-CRASH-DIAG-P01] activateProxyTransport ENTRY host="_s + upstream,
            u"[TLS-CRASH-DIAG-P05] OBRETLSProxyManager.acquire BEFORE"_s,
        };
        const QString returned = u"[TLS-CRASH-DIAG-11] PATH-2 activateProxyTransport AFTER (returned normally)"_s;
        const QString consoleReturned = u"[TLS-CRASH-DIAG-11] PATH-2 returned normally"_s;

        test::ConsoleSince logged;
        {
            test::DiagnosticCapture capture;
            view->overlay()->trustButton()->click();
            const QStringList expected =
                entry + QStringList{u"[web.tls] operator trusted host="_s + upstream + u" for current session"_s}
                + cleared
                + QStringList{u"[TLS-CRASH-DIAG-P09] acquire/load CAUGHT error="_s + refused,
                              u"[web.tls] proxy activation FAILED host="_s + upstream + u" error="_s + refused, returned};
            QCOMPARE(told(capture), expected);
        }
        const QStringList consoleFailed =
            consoleEntry + QStringList{u"[TLS-CRASH-DIAG-P09] caught error="_s + refused + u" (warning)"_s, consoleReturned};
        QTRY_COMPARE_WITH_TIMEOUT(consoled(logged), consoleFailed, 5000);
        const std::optional<TLSFailureInfo> again = state->tlsFailure();
        QVERIFY(again);
        QVERIFY(again->id != first.id);
        QCOMPARE(again->host, first.host);
        QCOMPARE(again->port, first.port);
        QCOMPARE(again->urlString, url);
        QCOMPARE(again->category, TLSFailureCategory::other);
        QCOMPARE(again->reasonText, u"Could not start TLS proxy"_s);
        QCOMPARE(again->underlying, std::optional(refused));
        QVERIFY(!again->subjectCN && !again->issuerCN && !again->sha256Fingerprint);
        QVERIFY(!state->proxiedUpstream);
        QVERIFY(!state->displayUpstreamURL());
        QCOMPARE(state->pendingReloadURL, reloadBefore);
        QCOMPARE(proxies.proxyCount(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(view->overlay()->isVisible(), 5000);
        QVERIFY(view->overlay()->detailsToggle()->isVisible());
        QVERIFY(!view->overlay()->detailsToggle()->isChecked());
        // The card shows the reason alone: the new failure names no certificate.
        auto *reason = view->overlay()->findChild<QTextEdit *>(u"TLSDetail:Reason"_s);
        QVERIFY(reason);
        QCOMPARE(reason->toPlainText(), u"Could not start TLS proxy"_s);
        for (const QString &row : {u"Issuer"_s, u"Subject"_s, u"SHA-256"_s})
            QVERIFY2(!view->overlay()->findChild<QTextEdit *>(u"TLSDetail:"_s + row), qPrintable(row));

        for (int i = 0; i < LocalPortAllocator::portCount; ++i)
            proxies.ports.release(LocalPortAllocator::firstPort + i);
        logged.restart();
        {
            test::DiagnosticCapture capture;
            QVERIFY(view->overlay()->trustButton()->isEnabled());
            view->overlay()->trustButton()->click();
            OBRETLSProxy *proxy = proxies.proxy(QStringLiteral("127.0.0.1"), server->port());
            QVERIFY(proxy);
            const QString localPort = QString::number(proxy->localPort());
            const QString local = proxy->localURL(u"/page"_s).toString();
            // The host and port are trusted already: the store writes nothing this time.
            const QStringList expected =
                entry + cleared
                + QStringList{u"[TLS-CRASH-DIAG-P06] OBRETLSProxyManager.acquire AFTER localPort="_s + localPort,
                              u"[web.tls] activated proxy host="_s + upstream + u" localPort="_s + localPort + u" path=/page"_s,
                              u"[TLS-CRASH-DIAG-P07] webState.webView?.load BEFORE localURL="_s + local + u" webViewNonNil=true"_s,
                              u"[TLS-CRASH-DIAG-P08] webState.webView?.load AFTER"_s, returned};
            QCOMPARE(told(capture), expected);
            const QStringList consoleActivated =
                consoleEntry
                + QStringList{u"[TLS-CRASH-DIAG-P06] acquire returned localPort="_s + localPort,
                              u"[TLS-CRASH-DIAG-P07] about to load localURL"_s, u"[TLS-CRASH-DIAG-P08] load() returned"_s,
                              consoleReturned};
            QTRY_COMPARE_WITH_TIMEOUT(consoled(logged), consoleActivated, 5000);
        }
        QVERIFY(!state->tlsFailure());
        QCOMPARE(state->proxiedUpstream, std::pair(QStringLiteral("127.0.0.1"), int(server->port())));
        view.reset();
        state->invalidate(QStringLiteral("closed"), proxies);
    }

    // The route's first line names the upstream as the warning wrote it, escapes and all; the
    // path it carries over is the decoded one.
    void theProxyRouteNamesTheUpstreamAsWritten()
    {
        OBRETLSProxyManager proxies(*m_trust);
        proxies.ports.reserveAllForTest();
        WebWorkspaceServices s = services();
        s.tlsProxies = &proxies;
        auto state = std::make_shared<WebTabState>();
        auto view = open(state, std::nullopt, s);
        // A certificate of that upstream trusted before: Trust & Continue goes the proxy route.
        m_trust->trust(QStringLiteral("127.0.0.1"), 4443, QStringLiteral("AB:CD"));
        TLSFailureInfo failure;
        failure.id = QUuid::createUuid();
        failure.host = QStringLiteral("127.0.0.1");
        failure.port = 4443;
        failure.urlString = QStringLiteral("https://127.0.0.1:4443/a%20b?q=%41");
        failure.reasonText = QStringLiteral("Could not start TLS proxy");
        state->setTLSFailure(failure);
        QStringList resolved;
        {
            TaggedLineCapture capture(u"TLS-CRASH-DIAG-P02", resolved);
            view->trustAndContinue();
        }
        QCOMPARE(resolved, QStringList{u"[TLS-CRASH-DIAG-P02] resolved path='/a b' "
                                       "upstreamURL='https://127.0.0.1:4443/a%20b?q=%41'"_s});
        for (int i = 0; i < LocalPortAllocator::portCount; ++i)
            proxies.ports.release(LocalPortAllocator::firstPort + i);
    }

    // A page that sets no background of its own is drawn on white, as browsers draw it, so
    // its default black text stays readable.
    void pageWithoutBackgroundIsWhite()
    {
        auto server = serve(QStringLiteral("ca"), 0,
                            "<html><head><title>Plain</title></head><body><p>Plain text, no style of its own.</p></body></html>");
        OBRETLSProxyManager &proxies = OBRETLSProxyManager::shared();
        proxies.extraCaCertificates = {m_certs->caCertificate()};
        auto proxy = proxies.acquire(QStringLiteral("127.0.0.1"), server->port());
        QVERIFY2(proxy, qPrintable(proxy.error().description()));
        auto state = std::make_shared<WebTabState>();
        auto view = open(state, (*proxy)->localURL(QStringLiteral("/")), services());
        QTRY_VERIFY_WITH_TIMEOUT(view->webView() && view->webView()->page()->title() == QStringLiteral("Plain"),
                                 engineDeadlineMs);
        // A page that paints nothing of its own shows the view's background once painted.
        const auto bottomPixel = [&] {
            const QImage shot = view->webView()->grab().toImage();
            return shot.width() > 40 && shot.height() > 40 ? QColor(shot.pixel(shot.width() / 2, shot.height() - 20))
                                                           : QColor();
        };
        QTRY_COMPARE_WITH_TIMEOUT(bottomPixel(), QColor(Qt::white), engineDeadlineMs);
        saveShot(*view, QStringLiteral("web-plain-page"));
        view.reset();
        proxies.release(QStringLiteral("127.0.0.1"), server->port());
    }

    // Open Externally refuses the held page, hands http/https only to the desktop and keeps
    // the warning; Escape cancels; Return decides nothing.
    void openExternallyAndTheKeys()
    {
        auto server = serve(QStringLiteral("self"));
        auto state = std::make_shared<WebTabState>();
        auto view = open(state, server->url(QStringLiteral("/")), services());
        QVERIFY(waitForFailure(*state));
        QTest::keyClick(view->overlay()->cancelButton(), Qt::Key_Return);
        QVERIFY(state->tlsFailure());
        QVERIFY(state->holdsTLSChallenge());
        const QString upstream = u"127.0.0.1:"_s + QString::number(server->port());
        // The overlay's own lines: engine lines share the tag.
        const auto decisions = [](const test::DiagnosticCapture &capture) {
            QStringList lines;
            for (const DiagnosticLine &line : capture.lines())
                if (line.tag == u"web.debug" && (line.text.startsWith(u"cancel ") || line.text.startsWith(u"openExternally ")))
                    lines << line.line();
            return lines;
        };
        std::optional<test::DiagnosticCapture> told;
        told.emplace();
        view->overlay()->openExternallyButton()->click();
        QCOMPARE(decisions(*told), QStringList{u"[web.debug] openExternally host="_s + upstream});
        told.reset();
        QCOMPARE(m_opened, QList<QUrl>{QUrl(QStringLiteral("https://127.0.0.1:%1").arg(server->port()))});
        QVERIFY(!state->holdsTLSChallenge());
        QVERIFY(state->tlsFailure());

        TLSFailureInfo odd = sampleFailure();
        odd.urlString = QStringLiteral("file:///etc/passwd");
        state->setTLSFailure(odd);
        view->openExternally();
        QCOMPARE(m_opened.size(), 1);

        // The card fades: in over 0.15 s when a failure comes, out the same way when it goes,
        // taking no clicks while it leaves.
        const auto opacity = [&] {
            auto *fade = qobject_cast<QGraphicsOpacityEffect *>(view->overlay()->graphicsEffect());
            return fade && fade->isEnabled() ? fade->opacity() : 1.0;
        };
        QTRY_COMPARE(opacity(), 1.0);
        state->setTLSFailure(sampleFailure());
        QVERIFY(opacity() < 0.5);
        QTest::qWait(60);
        QVERIFY(opacity() < 1.0);
        QTRY_COMPARE(opacity(), 1.0);
        told.emplace();
        QTest::keyClick(view->overlay(), Qt::Key_Escape);
        QCOMPARE(decisions(*told), QStringList{u"[web.debug] cancel host="_s + sampleFailure().host + u':'
                                               + QString::number(sampleFailure().port)});
        told.reset();
        QVERIFY(!state->tlsFailure());
        QVERIFY(view->overlay()->isVisible() && !view->overlay()->isEnabled());
        QTRY_VERIFY(view->overlay()->isHidden());
        QElapsedTimer fading;
        fading.start();
        state->setTLSFailure(sampleFailure());
        state->setTLSFailure(std::nullopt);
        QTRY_VERIFY(view->overlay()->isHidden());
        QVERIFY(fading.elapsed() < 1000);
    }

    // On a PROD session trusting a certificate passes the PROD gate; refused, nothing is trusted.
    void prodTrustPassesTheGate()
    {
        auto server = serve(QStringLiteral("self"));
        SecurityPolicy policy(*m_defaults);
        policy.setRequireLocalAuthForProtected(true);
        FakeLocalAuthenticator refuse(LocalAuthResult::Refused);
        WebWorkspaceServices gated = services();
        gated.prodGate = ProdForwardGate{&policy, &refuse};
        auto state = std::make_shared<WebTabState>();
        auto view = open(state, server->url(QStringLiteral("/")), gated, true);
        QVERIFY(waitForFailure(*state));
        view->overlay()->trustButton()->click();
        QTRY_COMPARE(eventsNamed(*m_audit, QStringLiteral("web.certificate_trust_denied")).size(), 1);
        QCOMPARE(refuse.reasons.size(), 1);
        QVERIFY(m_trust->trustedKeys().isEmpty());
        QVERIFY(state->tlsFailure());
        QVERIFY(state->holdsTLSChallenge());

        refuse.result = LocalAuthResult::Allowed;
        view->overlay()->trustButton()->click();
        QTRY_VERIFY(!state->tlsFailure());
        QTRY_COMPARE_WITH_TIMEOUT(view->webView()->page()->title(), QStringLiteral("Served over TLS"), engineDeadlineMs);
        QCOMPARE(eventsNamed(*m_audit, QStringLiteral("web.certificate_trusted")).value(0).environment,
                 QStringLiteral("prod"));
    }

    // The page stays with the tab's state: a new view of the tab shows it without a reload, and
    // takes it back from a view that took it. Each step is told with its objects.
    void aNewViewReusesThePage()
    {
        auto server = serve(QStringLiteral("self"));
        auto state = std::make_shared<WebTabState>();
        state->tabId = QUuid::createUuid();
        const QString tab = state->tabId.toString(QUuid::WithoutBraces).left(8).toUpper();
        const QString url = server->url(QStringLiteral("/")).toString();
        TunnelsStore tunnels;
        WebWorkspaceServices withTunnels = services();
        withTunnels.tunnels = &tunnels;
        DiagnosticCapture diagnostics;
        auto view = open(state, server->url(QStringLiteral("/")), withTunnels);
        const QString firstView = QStringLiteral("0x") + QString::number(quintptr(view->webView()), 16);
        QVERIFY(waitForFailure(*state));
        view->trustAndContinue();
        QTRY_COMPARE_WITH_TIMEOUT(view->webView()->page()->title(), QStringLiteral("Served over TLS"), engineDeadlineMs);
        // The title can come before the load's end, which is what the next view is told.
        QTRY_VERIFY_WITH_TIMEOUT(state->hasLoadedSuccessfully, engineDeadlineMs);
        QWebEnginePage *page = view->webView()->page();
        const auto pageLoads = [&server] {
            const QList<HttpRequest> requests = server->requests();
            return std::count_if(requests.cbegin(), requests.cend(),
                                 [](const HttpRequest &request) { return request.path == QLatin1StringView("/"); });
        };
        const auto served = pageLoads();
        view.reset();
        auto again = open(state, server->url(QStringLiteral("/")), withTunnels);
        QCOMPARE(again->webView()->page(), page);
        QTest::qWait(200);
        QCOMPARE(pageLoads(), served);

        QWebEngineView other;
        other.setPage(page);
        emit tunnels.tunnelsChanged();
        QCOMPARE(again->webView()->page(), page);
        const QString secondView = QStringLiteral("0x") + QString::number(quintptr(again->webView()), 16);
        const QString otherView = QStringLiteral("0x") + QString::number(quintptr(&other), 16);
        QStringList told;
        for (const DiagnosticLine &line : diagnostics.lines())
            if (line.tag == u"web.debug" && !line.text.startsWith(u"did") && !line.text.startsWith(u"challenge")
                && !line.text.startsWith(u"releaseHeld"))
                told << line.line();
        const QString made = QStringLiteral("[web.debug] makeNSView CREATED wv=");
        const auto host = [&] {
            for (const QString &line : std::as_const(told))
                if (line.startsWith(made))
                    return line.mid(made.size()).section(u' ', 0, 0);
            return QString();
        }();
        QVERIFY2(!host.isEmpty(), qPrintable(told.join(u'\n')));
        QCOMPARE(told, (QStringList{
                           u"[web.debug] makeCoordinator tab=%1 coord=%2"_s.arg(tab, firstView),
                           u"[web.debug] makeNSView tab=%1 coord=%2 existingWV=nil hasLoadedSuccessfully=false url=%3"_s
                               .arg(tab, firstView, url),
                           u"[web.debug] makeNSView CREATED wv=%1 coord=%2 navDelegate==coord:true uiDelegate==coord:true "
                           u"\u2014 about to load %3"_s.arg(host, firstView, url),
                           u"[web.debug] post-load probe wv=%1 coord=%2 navDelegate=%2 navDelegate==coord:true"_s.arg(
                               host, firstView),
                           u"[web.debug] makeCoordinator tab=%1 coord=%2"_s.arg(tab, secondView),
                           u"[web.debug] makeNSView tab=%1 coord=%2 existingWV=%3 hasLoadedSuccessfully=true url=%4"_s
                               .arg(tab, secondView, host, url),
                           u"[web.debug] makeNSView REUSE wv=%1 coord=%2 navDelegate==coord:true uiDelegate==coord:true"_s
                               .arg(host, secondView),
                           u"[web.debug] updateNSView tab=%1 wv=%2 coord=%3 storedWV=%2 same:true navDelegate==coord:false"_s
                               .arg(tab, host, secondView),
                           u"[web.debug] updateNSView REWIRING navDelegate (was %1, now coord=%2)"_s.arg(otherView, secondView),
                       }));
    }

    // Where the user went inside the page stays: neither drawing the tab again nor a new view
    // of it loads the tab's first address again.
    void theUsersNavigationOutlivesRedraws()
    {
        TestHttpServer server;
        server.route("GET", QStringLiteral("/{rest*}"), [](const HttpRequest &request) {
            const QByteArray title = request.path == QLatin1StringView("/") ? "Start" : "Elsewhere";
            return HttpResponse::text("<html><head><title>" + title + "</title></head><body>ok</body></html>", 200,
                                      "text/html; charset=utf-8");
        });
        QVERIFY(server.listen());
        TunnelsStore tunnels;
        WebWorkspaceServices withTunnels = services();
        withTunnels.tunnels = &tunnels;
        auto state = std::make_shared<WebTabState>();
        auto view = open(state, server.url(QStringLiteral("/")), withTunnels);
        QWebEnginePage *page = view->webView()->page();
        QTRY_COMPARE_WITH_TIMEOUT(page->title(), QStringLiteral("Start"), engineDeadlineMs);
        page->runJavaScript(QStringLiteral("location.href = '/elsewhere'"));
        QTRY_COMPARE_WITH_TIMEOUT(page->title(), QStringLiteral("Elsewhere"), engineDeadlineMs);
        QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading(), engineDeadlineMs);
        const auto starts = [&server] {
            const QList<HttpRequest> requests = server.requests();
            return std::count_if(requests.cbegin(), requests.cend(),
                                 [](const HttpRequest &request) { return request.path == QLatin1StringView("/"); });
        };

        emit tunnels.tunnelsChanged();
        view.reset();
        auto again = open(state, server.url(QStringLiteral("/")), withTunnels);
        QCOMPARE(again->webView()->page(), page);
        QTest::qWait(300);
        QCOMPARE(page->url(), server.url(QStringLiteral("/elsewhere")));
        QCOMPARE(starts(), 1);
    }

    // A server's error status (a proxy's 502) is a page that finished loading: the tab shows it
    // and counts it as loaded.
    void aServersErrorStatusIsAFinishedPage()
    {
        TestHttpServer server;
        server.route("GET", QStringLiteral("/{rest*}"), [](const HttpRequest &) {
            return HttpResponse::text("<html><head><title>Bad Gateway</title></head><body>upstream down</body></html>",
                                      502, "text/html; charset=utf-8");
        });
        QVERIFY(server.listen());
        auto state = std::make_shared<WebTabState>();
        QSignalSpy ended(state.get(), &WebTabState::navigationEnded);
        auto view = open(state, server.url(QStringLiteral("/")), services());
        QVERIFY(ended.wait(engineDeadlineMs));
        QCOMPARE(ended.first().first().toBool(), true);
        QVERIFY(state->hasLoadedSuccessfully);
        QVERIFY(!state->isLoading());
        QTRY_COMPARE_WITH_TIMEOUT(state->pageTitle(), QStringLiteral("Bad Gateway"), engineDeadlineMs);
    }

    // A server's redirect and its own sign-in are told; the sign-in gets no credentials.
    void redirectsAndServerSignInAreTold()
    {
        TestHttpServer server;
        server.route("GET", QStringLiteral("/moved"), [](const HttpRequest &) {
            return HttpResponse::text("", 302, "text/plain").withHeader("Location", "/locked");
        });
        server.route("GET", QStringLiteral("/locked"), [](const HttpRequest &) {
            return HttpResponse::text("<html><body>locked</body></html>", 401, "text/html")
                .withHeader("WWW-Authenticate", "Basic realm=\"ops\"");
        });
        QVERIFY(server.listen());
        auto state = std::make_shared<WebTabState>();
        state->tabId = QUuid::createUuid();
        const QString tab = state->tabId.toString(QUuid::WithoutBraces).left(8).toUpper();
        DiagnosticCapture diagnostics;
        QSignalSpy ended(state.get(), &WebTabState::navigationEnded);
        auto view = open(state, server.url(QStringLiteral("/moved")), services());
        QVERIFY(ended.wait(engineDeadlineMs));
        QStringList told;
        for (const DiagnosticLine &line : diagnostics.lines())
            if (line.tag == u"web.debug" && line.text.contains(u"tab="_s + tab)
                && (line.text.startsWith(u"didReceive") || line.text.startsWith(u"challenge disposition")))
                told << line.line();
        const QString locked = server.url(QStringLiteral("/locked")).toString();
        const QString port = QString::number(server.port());
        // The engine may ask again once refused; each time it is told and answered the same.
        QVERIFY2(told.size() >= 3 && told.size() % 2 == 1, qPrintable(told.join(u'\n')));
        QVERIFY2(told[0].startsWith(u"[web.debug] didReceiveServerRedirectForProvisionalNavigation tab=%1 wv=0x"_s.arg(tab))
                     && told[0].endsWith(u" url="_s + locked),
                 qPrintable(told[0]));
        // The delegate a line names is the view the page is shown in.
        const QString shownIn = u"0x"_s + QString::number(quintptr(view->webView()), 16);
        QVERIFY2(told[1].contains(u" coord="_s + shownIn + u" navDelegate==self:true "_s), qPrintable(told[1]));
        QVERIFY2(told[1].startsWith(u"[web.debug] didReceive challenge tab="_s + tab)
                     && told[1].endsWith(u" method=NSURLAuthenticationMethodHTTPBasic host=127.0.0.1:%1 port=%1 "
                                         u"protocol=http realm=ops hasTrust=false hasSender=true previousFailureCount=0"_s
                                             .arg(port)),
                 qPrintable(told[1]));
        for (qsizetype i = 1; i < told.size(); i += 2) {
            QCOMPARE(told[i], told[1]);
            QCOMPARE(told[i + 1], u"[web.debug] challenge disposition=performDefaultHandling tab=%1 "
                                  u"method=NSURLAuthenticationMethodHTTPBasic"_s.arg(tab));
        }
    }

    // A server asking for a client certificate, while there is one to offer, is told and gets
    // the default: the page loads without a certificate sent.
    void clientCertificateRequestGetsTheDefault()
    {
        const QString name = QStringLiteral("clientauth") + QString::number(++m_serial);
        const auto made = m_certs->issue(name, QStringLiteral("127.0.0.1"),
                                         QStringLiteral("subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth"));
        QVERIFY2(made, qPrintable(made.error()));
        TestHttpServer server;
        server.route("GET", QStringLiteral("/{rest*}"), [](const HttpRequest &) {
            return HttpResponse::text("<html><head><title>Asked</title></head><body>ok</body></html>", 200,
                                      "text/html; charset=utf-8");
        });
        QVERIFY(server.listenTls(m_certs->serverConfiguration(TestCertificates::RequestClientCertificate, name)));
        const QString port = QString::number(server.port());
        QVERIFY(m_trust->trust(QStringLiteral("127.0.0.1"), server.port(),
                               WebTLSChallenge::sha256Fingerprint(m_certs->certificate(name))));
        QWebEngineClientCertificateStore *offered =
            WebPageHost::profile(OBRETLSProxyManager::shared()).clientCertificateStore();
        offered->add(m_certs->clientCertificate(), m_certs->clientKey());
        const auto withdraw = qScopeGuard([&] { offered->clear(); });

        auto state = std::make_shared<WebTabState>();
        state->tabId = QUuid::createUuid();
        const QString tab = state->tabId.toString(QUuid::WithoutBraces).left(8).toUpper();
        DiagnosticCapture diagnostics;
        auto view = open(state, server.url(QStringLiteral("/")), services());
        QTRY_COMPARE_WITH_TIMEOUT(state->pageTitle(), QStringLiteral("Asked"), engineDeadlineMs);
        QStringList told;
        for (const DiagnosticLine &line : diagnostics.lines())
            if (line.tag == u"web.debug" && line.text.contains(u"tab="_s + tab)
                && line.text.contains(u"method=NSURLAuthenticationMethodClientCertificate"))
                told << line.line();
        QVERIFY2(told.size() == 2, qPrintable(told.join(u'\n')));
        QVERIFY2(told[0].startsWith(u"[web.debug] didReceive challenge tab="_s + tab)
                     && told[0].endsWith(u" method=NSURLAuthenticationMethodClientCertificate host=127.0.0.1:%1 "
                                         u"port=%1 protocol=https realm=nil hasTrust=false hasSender=true "
                                         u"previousFailureCount=0"_s.arg(port)),
                 qPrintable(told[0]));
        QCOMPARE(told[1], u"[web.debug] challenge disposition=performDefaultHandling tab=%1 "
                          u"method=NSURLAuthenticationMethodClientCertificate"_s.arg(tab));
    }

    // A renderer that dies is answered by a reload of the tab's address.
    void deadRendererReloadsThePage()
    {
        TestHttpServer server;
        server.route("GET", QStringLiteral("/{rest*}"), [](const HttpRequest &) {
            return HttpResponse::text("<html><head><title>Plain</title></head><body>ok</body></html>", 200,
                                      "text/html; charset=utf-8");
        });
        QVERIFY(server.listen());
        auto state = std::make_shared<WebTabState>();
        auto view = open(state, server.url(QStringLiteral("/")), services());
        QWebEnginePage *page = view->webView()->page();
        QTRY_COMPARE_WITH_TIMEOUT(page->title(), QStringLiteral("Plain"), engineDeadlineMs);
        const auto pageLoads = [&server] {
            const QList<HttpRequest> requests = server.requests();
            return std::count_if(requests.cbegin(), requests.cend(),
                                 [](const HttpRequest &request) { return request.path == QLatin1StringView("/"); });
        };
        QCOMPARE(pageLoads(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(page->renderProcessPid() > 0, engineDeadlineMs);
        QSignalSpy ended(page, &QWebEnginePage::renderProcessTerminated);
        DiagnosticCapture diagnostics;
        ::kill(pid_t(page->renderProcessPid()), SIGKILL);
        QVERIFY(ended.wait(engineDeadlineMs));
        QTRY_COMPARE_WITH_TIMEOUT(pageLoads(), 2, engineDeadlineMs);
        QTRY_COMPARE_WITH_TIMEOUT(page->title(), QStringLiteral("Plain"), engineDeadlineMs);
        // The death is told, then the reload of the page's address.
        const QString tab = state->tabId.toString(QUuid::WithoutBraces).left(8).toUpper();
        QStringList told;
        for (const DiagnosticLine &line : diagnostics.lines())
            if (line.tag == u"web.debug" && (line.line().contains(u"Terminate") || line.line().contains(u"termination")))
                told << line.line();
        QCOMPARE(told, (QStringList{
                           u"[web.debug] *** webViewWebContentProcessDidTerminate tab=%1 \u2014 WebKit content process died "
                           u"(sandbox crash / OOM / forced kill)"_s.arg(tab),
                           u"[web.debug] post-termination reload tab=%1 url=%2"_s.arg(tab, server.url(u"/"_s).toString())}));
    }

    // A page asking for a new window gets the window's address in its own tab; a window asked
    // for without an address leaves the page where it is.
    void newWindowsOpenInTheTab_data()
    {
        QTest::addColumn<QString>("opens");
        QTest::addColumn<QString>("endsOn");
        QTest::addColumn<QString>("title");
        QTest::newRow("an address") << "window.open('/target')" << "/target" << "Target";
        QTest::newRow("no address") << "window.open(); setTimeout(function () { document.title = 'Stayed'; }, 300)"
                                    << "/opener" << "Stayed";
    }
    void newWindowsOpenInTheTab()
    {
        QFETCH(QString, opens);
        QFETCH(QString, endsOn);
        QFETCH(QString, title);
        TestHttpServer server;
        server.route("GET", QStringLiteral("/opener"), [opens](const HttpRequest &) {
            return HttpResponse::text("<html><head><title>Opener</title></head><body><script>" + opens.toUtf8()
                                          + "</script></body></html>",
                                      200, "text/html; charset=utf-8");
        });
        server.route("GET", QStringLiteral("/target"), [](const HttpRequest &) {
            return HttpResponse::text("<html><head><title>Target</title></head><body>ok</body></html>", 200,
                                      "text/html; charset=utf-8");
        });
        QVERIFY(server.listen());
        auto state = std::make_shared<WebTabState>();
        auto view = open(state, server.url(QStringLiteral("/opener")), services());
        QWebEnginePage *page = view->webView()->page();
        QTRY_COMPARE_WITH_TIMEOUT(page->title(), title, engineDeadlineMs);
        QCOMPARE(page->url(), server.url(endsOn));
        QCOMPARE(state->currentURL(), std::optional(server.url(endsOn)));
    }

    // A plain-http loopback page (what the local TLS proxy serves) keeps a Secure cookie its
    // script sets; with the proxy diagnostics on, a finished page tells the loopback cookies it
    // holds, never their names or values; a page that never finishes is stopped at the limit.
    void loopbackPagesAndTheirCookies()
    {
        TestHttpServer server;
        server.route("GET", QStringLiteral("/{rest*}"), [](const HttpRequest &) {
            return HttpResponse::text("<html><head><title>Plain</title></head><body>ok</body></html>", 200,
                                      "text/html; charset=utf-8");
        });
        QVERIFY(server.listen());
        QTemporaryDir dir;
        ProxyDiagnosticsLog::setFilePathForTesting(dir.filePath(QStringLiteral("proxy-diag.log")));
        const auto restore = qScopeGuard([] {
            ProxyDiagnosticsLog::setDefaultsSwitch(false);
            ProxyDiagnosticsLog::setFilePathForTesting({});
        });
        auto state = std::make_shared<WebTabState>();
        auto view = open(state, server.url(QStringLiteral("/")), services());
        QWebEnginePage *page = view->webView()->page();
        QTRY_COMPARE_WITH_TIMEOUT(page->title(), QStringLiteral("Plain"), engineDeadlineMs);
        std::optional<QString> cookies;
        page->runJavaScript(QStringLiteral("document.cookie = 'sid=s3cr3t; Secure; path=/'; document.cookie"),
                            [&](const QVariant &result) { cookies = result.toString(); });
        QTRY_VERIFY_WITH_TIMEOUT(cookies.has_value(), engineDeadlineMs);
        QCOMPARE(*cookies, QStringLiteral("sid=s3cr3t"));

        QStringList told;
        {
            const test::TaggedLineCapture capture(u"proxy-diag.cookiestore", told);
            ProxyDiagnosticsLog::setDefaultsSwitch(true);
            QSignalSpy ended(state.get(), &WebTabState::navigationEnded);
            page->triggerAction(QWebEnginePage::Reload);
            QVERIFY(ended.wait(engineDeadlineMs));
        }
        QCOMPARE(told, (QStringList{
                           QStringLiteral("[proxy-diag.cookiestore] after didFinish origin=127.0.0.1 loopbackCount=1"),
                           QStringLiteral("[proxy-diag.cookiestore]   stored domain=127.0.0.1 path=/ secure=false "
                                          "samesite=absent expires=false"),
                       }));
        ProxyDiagnosticsLog::waitForWrites();
        QFile log(dir.filePath(QStringLiteral("proxy-diag.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray written = log.readAll();
        QVERIFY(written.contains("stored domain=127.0.0.1"));
        QVERIFY(!written.contains("sid") && !written.contains("s3cr3t"));

        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const int limit = WebPageHost::loadLimitMs;
        WebPageHost::loadLimitMs = 400;
        const auto limitBack = qScopeGuard([limit] { WebPageHost::loadLimitMs = limit; });
        QSignalSpy ended(state.get(), &WebTabState::navigationEnded);
        page->load(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())));
        QVERIFY(ended.wait(engineDeadlineMs));
        QCOMPARE(ended.first().first().toBool(), false);
        QVERIFY(!state->isLoading());
    }

    // A web tab of the window is named by the title its page reports: the page's own title
    // with the tab's label, and the label alone for a page without one.
    void theTabTakesThePagesTitle()
    {
        TestHttpServer server;
        server.route("GET", QStringLiteral("/titled"), [](const HttpRequest &) {
            return HttpResponse::text("<html><head><title>Metrics - Home</title></head><body>ok</body></html>", 200,
                                      "text/html; charset=utf-8");
        });
        server.route("GET", QStringLiteral("/sign-in"), [](const HttpRequest &) {
            return HttpResponse::text("<html><head><title>Sign in</title></head><body>ok</body></html>", 200,
                                      "text/html; charset=utf-8");
        });
        server.route("GET", QStringLiteral("/bare"), [](const HttpRequest &) {
            return HttpResponse::text("<html><body>no title</body></html>", 200, "text/html; charset=utf-8");
        });
        QVERIFY(server.listen());
        DiagnosticCapture diagnostics;
        ContentView view(apptest::makeAppState(), nullptr, ContentView::Options{});
        view.resize(1400, 860);
        view.show();
        AppState &state = view.appState();
        const QUuid id = state.openWebTab(server.url(QStringLiteral("/titled")), QStringLiteral("metrics"), std::nullopt);
        const auto title = [&] {
            const WorkspaceTab *tab = state.tabs().tab(id);
            return tab ? tabTitle(*tab, state.inventory(), state.services().tunnelsStore->tunnels()) : QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(title(), QStringLiteral("Metrics - Home"), engineDeadlineMs);
        // The finish line tells whether the shown page had room to draw in.
        QStringList finished;
        for (const DiagnosticLine &line : diagnostics.lines())
            if (line.line().startsWith(QLatin1StringView("[web.debug] didFinish tab=")))
                finished << line.line();
        QCOMPARE(finished.size(), 1);
        QVERIFY2(finished.first().endsWith(QLatin1StringView(" title=Metrics - Home hasContent=true")),
                 qPrintable(finished.first()));
        QCOMPARE(state.tabs().tab(id)->web()->pageTitle, std::optional<QString>(QStringLiteral("Metrics - Home")));

        WebTabState &page = *state.webMirror().webTabState(id);
        page.webView->load(server.url(QStringLiteral("/sign-in")));
        QTRY_COMPARE_WITH_TIMEOUT(title(), QString::fromUtf8("metrics \u00B7 Sign in"), engineDeadlineMs);
        page.webView->load(server.url(QStringLiteral("/bare")));
        QTRY_COMPARE_WITH_TIMEOUT(state.tabs().tab(id)->web()->pageTitle, std::nullopt, engineDeadlineMs);
        QCOMPARE(title(), QStringLiteral("metrics"));
    }

    // The panels in place of the page.
    // Which content a tab shows, first match winning: no address, an invalidated state or a
    // deleted tunnel, a stopped linked tunnel, then the page. A linked tunnel the store no
    // longer holds does not keep the page back.
    void contentSelection_data()
    {
        QTest::addColumn<bool>("hasURL");
        QTest::addColumn<bool>("invalidated");
        QTest::addColumn<bool>("wasDeleted");
        QTest::addColumn<int>("link"); // 0: none, 1: a stopped tunnel, 2: a running one, 3: a gone one
        QTest::addColumn<QString>("panel");
        QTest::newRow("no address beats everything") << false << true << true << 1 << u"No URL"_s;
        QTest::newRow("invalidated while the tunnel runs") << true << true << false << 2 << u"Tunnel deleted"_s;
        QTest::newRow("deleted beats stopped") << true << false << true << 1 << u"Tunnel deleted"_s;
        QTest::newRow("stopped") << true << false << false << 1 << u"Tunnel is stopped"_s;
        QTest::newRow("tunnel gone from the store") << true << false << false << 3 << QString();
        QTest::newRow("no linked tunnel beside a stopped one") << true << false << false << 0 << QString();
    }
    void contentSelection()
    {
        QFETCH(bool, hasURL);
        QFETCH(bool, invalidated);
        QFETCH(bool, wasDeleted);
        QFETCH(int, link);
        QFETCH(QString, panel);
        TunnelsStore tunnels;
        TunnelConfig stopped;
        stopped.id = QUuid::createUuid();
        TunnelConfig running;
        running.id = QUuid::createUuid();
        running.isRunning = true;
        tunnels.setTunnels({stopped, running});
        WebWorkspaceServices s = services();
        s.tunnels = &tunnels;
        auto state = std::make_shared<WebTabState>();
        if (invalidated)
            state->invalidate(QStringLiteral("Tunnel deleted"));
        const std::optional<QUuid> linked = link == 1   ? std::optional(stopped.id)
                                            : link == 2 ? std::optional(running.id)
                                            : link == 3 ? std::optional(QUuid::createUuid())
                                                        : std::nullopt;
        const std::optional<QUrl> url =
            hasURL ? std::optional(QUrl(QStringLiteral("http://127.0.0.1:9/"))) : std::nullopt;
        WebWorkspaceView view({QUuid::createUuid(), url, linked, wasDeleted, false, QStringLiteral("dev")}, state, s);
        QCOMPARE(view.panelTitle(), panel);
        QCOMPARE(view.webView() != nullptr, panel.isEmpty());
        if (!panel.isEmpty()) {
            view.resize(1000, 650);
            saveShot(view, u"web-panel-"_s + panel.toLower().replace(u' ', u'-'));
        }
    }

    void panels()
    {
        auto none = open(std::make_shared<WebTabState>(), std::nullopt, services());
        QCOMPARE(none->panelTitle(), QStringLiteral("No URL"));

        TunnelsStore tunnels;
        TunnelConfig tunnel;
        tunnel.id = QUuid::createUuid();
        tunnels.setTunnels({tunnel});
        WebWorkspaceServices s = services();
        s.tunnels = &tunnels;
        auto state = std::make_shared<WebTabState>();
        WebTabContent content{QUuid::createUuid(), QUrl(QStringLiteral("http://user:secret@127.0.0.1:9/x")), tunnel.id,
                              false, false, QStringLiteral("dev")};
        WebWorkspaceView view(content, state, s);
        view.resize(900, 500);
        QCOMPARE(view.panelTitle(), QStringLiteral("Tunnel is stopped"));
        bool addressShownWithoutSecret = false;
        for (const QLabel *label : view.findChildren<QLabel *>())
            addressShownWithoutSecret |= label->text() == QStringLiteral("http://127.0.0.1:9/x");
        QVERIFY(addressShownWithoutSecret);
        // An address without credentials is shown as it was written, its escapes included.
        WebTabContent escaped = content;
        escaped.url = QUrl(QStringLiteral("http://127.0.0.1:9/a%20b?q=%2F#x"));
        WebWorkspaceView escapedView(escaped, std::make_shared<WebTabState>(), s);
        QStringList shown;
        for (const QLabel *label : escapedView.findChildren<QLabel *>())
            shown << label->text();
        QVERIFY2(shown.contains(QStringLiteral("http://127.0.0.1:9/a%20b?q=%2F#x")), qPrintable(shown.join(u'|')));
        tunnel.isRunning = true;
        tunnels.setTunnels({tunnel});
        QCOMPARE(view.panelTitle(), QString());
        QVERIFY(view.webView());
        state->invalidate(QStringLiteral("Tunnel deleted"));
        QCOMPARE(view.panelTitle(), QStringLiteral("Tunnel deleted"));
    }
};

OBRE_TEST(WebTLSRulesTest)
OBRE_TEST(WebWorkspaceViewTest)
#include "WebWorkspaceTest.moc"
