// On a real X display, output landing on the row the view painted last (a key's echo after the
// key before it) is painted without waiting for the X server: the probe (a program of its own)
// holds the server while that output arrives, and says whether the paint came meanwhile.
#include "DisplayProbe.h"
#include "TestExpected.h"
#include "TestRegistry.h"

#include <QTest>

using obre::test::errorText;
using obre::test::runProbeOnOwnDisplay;

class TerminalEchoPaintTest : public QObject {
    Q_OBJECT

private slots:
    void anEchoIsPaintedWithoutWaitingForTheServer()
    {
        const auto printed = runProbeOnOwnDisplay(QStringLiteral(OBRE_ECHO_PAINT_PROBE));
        QVERIFY2(printed, errorText(printed).constData());
        QCOMPARE(*printed, QByteArray("painted"));
    }
};

OBRE_TEST(TerminalEchoPaintTest)
#include "TerminalEchoPaintTest.moc"
