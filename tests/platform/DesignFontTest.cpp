#include "TestRegistry.h"
#include "platform/ui/DesignFont.h"

#include <QLabel>

#include <cmath>
#include <QTest>

using namespace obre;

class DesignFontTest : public QObject {
    Q_OBJECT

private slots:
    // A style sheet takes the size a design gives, a fraction of a pixel included: one with
    // "10.5px" would keep the label at the application's font.
    void styleSheetsTakeTheDesignSize_data()
    {
        QTest::addColumn<qreal>("pixels");
        for (const qreal pixels : {10.5, 11.5, 12.5, 11.0, 13.0})
            QTest::addRow("%g", pixels) << pixels;
    }

    void styleSheetsTakeTheDesignSize()
    {
        QFETCH(qreal, pixels);
        QLabel label(QStringLiteral("text"));
        label.setStyleSheet(QStringLiteral("QLabel { font-size: %1; }").arg(designFontSizeValue(pixels)));
        label.ensurePolished();
        QVERIFY2(qAbs(designSize(label.font()) - pixels) < 0.01, qPrintable(designFontSizeValue(pixels)));
        if (pixels == std::floor(pixels))
            QCOMPARE(label.font().pixelSize(), int(pixels));
    }
};

OBRE_TEST(DesignFontTest)
#include "DesignFontTest.moc"
