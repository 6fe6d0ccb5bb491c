// On a real X display, output landing on the row the view painted last (a key's echo after the
// key before it) is painted without waiting for the X server: the probe (a program of its own)
// holds the server while that output arrives, and says whether the paint came meanwhile.
#include "RdpServerFixture.h"
#include "TestExpected.h"
#include "TestRegistry.h"

#include <QProcess>
#include <QTest>

using obre::test::errorText;

class TerminalEchoPaintTest : public QObject {
    Q_OBJECT

private slots:
    void anEchoIsPaintedWithoutWaitingForTheServer()
    {
        obre::test::RdpServerFixture display({.user = {}, .password = {}, .width = 1000, .height = 650});
        auto started = display.startDisplay();
        QVERIFY2(started, errorText(started).constData());

        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display.display());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        probe.setProcessEnvironment(environment);
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(QStringLiteral(OBRE_ECHO_PAINT_PROBE), {});
        QVERIFY(probe.waitForStarted());
        const bool finished = probe.waitForFinished(120000); // catches a hang only
        if (!finished) {
            probe.kill();
            probe.waitForFinished();
        }
        QVERIFY(finished);
        QCOMPARE(probe.readAllStandardOutput().trimmed(), QByteArray("painted"));
        QCOMPARE(probe.exitCode(), 0);
    }
};

OBRE_TEST(TerminalEchoPaintTest)
#include "TerminalEchoPaintTest.moc"
