/*
 * Checks the shared palette against fixed RGBA values, then moves a HoverableRow through pointer
 * enter and leave events, comparing both the fill it reports and the pixels it paints. Both tests
 * are table driven: Qt Test calls the _data function first, then the test function for each row of
 * its table.
 */
#include "platform/ui/Color.h"
#include "platform/ui/HoverableRow.h"
#include "TestRegistry.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace obre;

namespace {
// Within the rounding of premultiplied painting.
bool near(QColor a, QColor b)
{
    // Premultiplied storage scales colour by alpha, so faint fills lose precision. At alpha 26 one
    // stored step is 255 / 26, about 10 units; rounding by half a step moves a channel by about 5,
    // within the limit of 8.
    return qAbs(a.alpha() - b.alpha()) <= 2 && qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8
        && qAbs(a.blue() - b.blue()) <= 8;
}
} // namespace

// The window's shared colours and the highlight behind list rows.
class RowHighlightTest : public QObject {
    Q_OBJECT
private slots:
    void paletteValues_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("appBackground") << Color::appBackground() << QColor(0x19, 0x1A, 0x1B);
        QTest::newRow("panelBackground") << Color::panelBackground() << QColor(0x19, 0x1A, 0x1B);
        QTest::newRow("appBorder") << Color::appBorder() << QColor(0x34, 0x37, 0x3F);
        QTest::newRow("subtleFill") << Color::subtleFill() << QColor(255, 255, 255, 26);
        QTest::newRow("hoverFill") << Color::hoverFill() << QColor(0x33, 0x37, 0x3E);
        QTest::newRow("appBorderHover") << Color::appBorderHover() << QColor(0x48, 0x4D, 0x57);
        QTest::newRow("appAccent") << Color::appAccent() << QColor(0xF5, 0x9E, 0x0B);
        QTest::newRow("textPrimary") << Color::textPrimary() << QColor(0xE8, 0xE8, 0xE8);
        QTest::newRow("textSecondary") << Color::textSecondary() << QColor(0xA0, 0xA0, 0xA0);
        QTest::newRow("textTertiary") << Color::textTertiary() << QColor(0x6E, 0x6E, 0x6E);
    }
    void paletteValues()
    {
        QFETCH(QColor, color);
        QFETCH(QColor, expected);
        // The packed value includes alpha, so a translucent entry must match in opacity too.
        QCOMPARE(color.rgba(), expected.rgba());
    }

    // Selected wins over hovered; hovered shows the hover fill; otherwise nothing is drawn.
    void fillFollowsSelectionThenPointer_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<QColor>("expected");
        const QColor tint = Color::withOpacity(Color::appAccent(), 0.1);
        QTest::newRow("selected and hovered") << true << true << tint;
        QTest::newRow("selected") << true << false << tint;
        QTest::newRow("hovered") << false << true << Color::hoverFill();
        // An invalid colour stands for no fill; the pixel check below turns it into full
        // transparency.
        QTest::newRow("neither") << false << false << QColor();
    }
    void fillFollowsSelectionThenPointer()
    {
        QFETCH(bool, active);
        QFETCH(bool, hovered);
        QFETCH(QColor, expected);
        HoverableRow row{active, Color::withOpacity(Color::appAccent(), 0.1), 6};
        const QEvent enter(QEvent::Enter);
        const QEvent leave(QEvent::Leave);
        // Rows without hover send no event, so they also check that isHovered starts out false.
        if (hovered)
            QVERIFY(row.followPointer(&enter));
        QCOMPARE(row.isHovered, hovered);
        QCOMPARE(row.fill().isValid(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(row.fill().rgba(), expected.rgba());

        // What is painted: the fill in the middle, the rounded corner left clear.
        QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the image is read.
            QPainter painter(&image);
            row.paintBackground(painter, QRectF(image.rect()));
        }
        QVERIFY(near(image.pixelColor(20, 10), expected.isValid() ? expected : QColor(Qt::transparent)));
        // An arc of radius 6 is centred at (6, 6). Even the nearest corner of this pixel, (1, 1),
        // is about 7.07 away, so antialiasing leaves no trace here.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);

        row.followPointer(&leave);
        QVERIFY(!row.isHovered);
        // A leave with no hover to end must report false, unlike the enter above.
        QVERIFY(!row.followPointer(&leave));
    }
};

OBRE_TEST(RowHighlightTest)
#include "RowHighlightTest.moc"
