#include "TestRegistry.h"

#include "rdp/bridge/RDPBridgeSession.h"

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
};

OBRE_TEST(RDPBridgeLogTest)

#include "RDPBridgeLogTest.moc"
