// A window that shows the editor or a web page keeps composing in software: the probe (a
// program of its own, on a real X display) prints how its window is composed once the pages
// drew. Composed through OpenGL, every terminal of that window would pay for it on each frame.
#include "RdpServerFixture.h"
#include "TestExpected.h"
#include "TestRegistry.h"

#include <QProcess>
#include <QTest>

using obre::test::errorText;

class WebCompositionTest : public QObject {
    Q_OBJECT

private slots:
    void aWindowWithPagesStaysRaster()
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
        probe.start(QStringLiteral(OBRE_WEB_COMPOSITION_PROBE), {});
        QVERIFY(probe.waitForStarted());
        const bool finished = probe.waitForFinished(120000); // catches a hang only
        if (!finished) {
            probe.kill();
            probe.waitForFinished();
        }
        QVERIFY(finished);
        QCOMPARE(probe.readAllStandardOutput().trimmed(), QByteArray("raster"));
        QCOMPARE(probe.exitCode(), 0);
    }
};

OBRE_TEST(WebCompositionTest)
#include "WebCompositionTest.moc"
