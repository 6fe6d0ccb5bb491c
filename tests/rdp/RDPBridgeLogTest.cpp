#include "TestRegistry.h"

#include "rdp/bridge/RDPBridgeSession.h"

#include <freerdp/autodetect.h>
#include <winpr/wlog.h>

#include <QStringList>
#include <QTest>

namespace {

QStringList lines;

void collect(const char *line)
{
    lines.append(QString::fromUtf8(line));
}

} // namespace

class RDPBridgeLogTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        lines.clear();
        rdp_bridge_set_log_sink(collect);
    }

    void cleanup() { rdp_bridge_set_log_sink(nullptr); }

    // A session's password is masked in bridge lines while the session lives; once it goes, the
    // bridge keeps no copy of it, and a second session with the same password stays masked.
    void passwordsAreMaskedOnlyWhileASessionHoldsThem()
    {
        const std::string password = "Tr0ub4dor&3";
        rdpbridge::registerSecret(password);
        rdpbridge::registerSecret(password);
        rdpbridge::log("auth with Tr0ub4dor&3 failed, Tr0ub4dor&3 again");

        rdpbridge::forgetSecret(password);
        rdpbridge::log("still Tr0ub4dor&3");

        rdpbridge::forgetSecret(password);
        rdpbridge::log("gone Tr0ub4dor&3");

        QCOMPARE(lines, (QStringList{QStringLiteral("auth with *** failed, *** again"), QStringLiteral("still ***"),
                                     QStringLiteral("gone Tr0ub4dor&3")}));
    }

    // The round trip the bridge reports: the server's average, else its base measurement, else the
    // worker's own socket sample.
    void roundTripPrefersTheServersMeasurements()
    {
        rdp_bridge_config config{};
        config.host = "127.0.0.1";
        config.port = 3389;
        rdp_bridge_session *session =
            rdp_bridge_session_new(&config, [](void *, uint32_t, int32_t, int32_t, const char *, const char *) {},
                                   nullptr);
        QVERIFY(session);
        rdpAutoDetect *detect = session->instance->context->autodetect;
        QVERIFY(detect);
        session->tcpRttMs.store(7);
        const struct {
            UINT32 average, base, expected;
        } rows[] = {{30, 20, 30}, {0, 20, 20}, {0, 0, 7}};
        for (const auto &row : rows) {
            detect->netCharAverageRTT = row.average;
            detect->netCharBaseRTT = row.base;
            QCOMPARE(rdp_bridge_get_rtt_ms(session), row.expected);
        }
        rdp_bridge_session_free(session);
    }

    // The engine's own lines: a warning reaches the sink as "[function] text", its debug
    // chatter (that of the authentication functions included) does not. The crypto check
    // writes its line at most once, however often it is called.
    void engineLinesAndTheCryptoCheck()
    {
        rdp_bridge_install_wlog_appender();
        wLog *log = WLog_Get("com.freerdp.core.nla");
        QVERIFY(log);
        WLog_Print(log, WLOG_DEBUG, "nla_client_begin step %d", 1);
        WLog_Print(log, WLOG_WARN, "nla refused %d", 2);
        QCOMPARE(lines, QStringList{QStringLiteral("[engineLinesAndTheCryptoCheck] nla refused 2")});

        lines.clear();
        rdp_bridge_load_legacy_crypto();
        rdp_bridge_load_legacy_crypto();
        QVERIFY2(lines.size() <= 1, qPrintable(lines.join(u'\n')));
        for (const QString &line : std::as_const(lines))
            QVERIFY2(line.startsWith(QStringLiteral("[obre_crypto] legacy=")) && line.contains(QStringLiteral(" -> NTLM ")),
                     qPrintable(line));
    }
};

OBRE_TEST(RDPBridgeLogTest)

#include "RDPBridgeLogTest.moc"
