// A window that shows the editor or a web page keeps composing in software: the probe (a
// program of its own, on a real X display) prints how its window is composed once the pages
// drew. Composed through OpenGL, every terminal of that window would pay for it on each frame.
#include "DisplayProbe.h"
#include "TestExpected.h"
#include "TestRegistry.h"

#include <QTest>

using obre::test::errorText;
using obre::test::runProbeOnOwnDisplay;

class WebCompositionTest : public QObject {
    Q_OBJECT

private slots:
    void aWindowWithPagesStaysRaster()
    {
        const auto printed = runProbeOnOwnDisplay(QStringLiteral(OBRE_WEB_COMPOSITION_PROBE));
        QVERIFY2(printed, errorText(printed).constData());
        QCOMPARE(*printed, QByteArray("raster"));
    }
};

OBRE_TEST(WebCompositionTest)
#include "WebCompositionTest.moc"
