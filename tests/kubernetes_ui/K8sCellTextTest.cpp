/*
 * Checks that table cells drawn through K8sCellPainter, which keeps laid-out texts between paints,
 * come out pixel for pixel as plain QPainter drawing would give. The helpers paint both versions
 * on identical dark images through the same translated painter, so two results can be compared as
 * whole images. Other tests probe hit positions, single pixels or bands of ink where a full
 * reference image would say less. A test that depends on kept layouts holds one K8sCellPainter
 * across its draws, and their order matters: the earlier draws fill what the later ones might
 * wrongly reuse.
 */
#include "TestRegistry.h"
#include "kubernetes/ui/workspace/K8sCellPainter.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace obre;

namespace {

// Where the cells are drawn in the test images; a fractional offset as a scrolled view has.
const QPointF origin(3, 17.5);

QImage blank()
{
    QImage image(420, 72, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x25, 0x25, 0x25));
    return image;
}

// Each call starts from a new blank image, so nothing from an earlier drawing can make a later
// comparison pass. Coordinates given to the callable are relative to the cell area, while pixels
// read back from the result need the origin added.
template<class Draw>
QImage drawn(Draw draw)
{
    QImage image = blank();
    QPainter painter(&image);
    painter.translate(origin);
    draw(painter);
    return image;
}

// A cell's text as the painter draws it from scratch: measured, elided when it does not fit,
// placed in the rectangle.
QImage drawnByThePainter(const K8sCellPainter &cells, const QRect &rect, const QString &text, const K8sCellStyle &style,
                         Qt::Alignment alignment)
{
    // Font and metrics come from the same K8sCellPainter that is being tested, so a difference
    // between the images points to layout, eliding or placement and not to another font choice.
    return drawn([&](QPainter &painter) {
        const auto &type = cells.type(style.size, style.weight);
        painter.setFont(type.font);
        painter.setPen(QColor::fromRgba(style.color));
        // A text exactly as wide as the cell counts as fitting and is left whole; one pixel more
        // and it is elided.
        const bool fits = type.metrics.horizontalAdvance(text) <= rect.width();
        // Only alignment flags are passed. Without TextSingleLine a newline starts a new line, and
        // without TextShowMnemonic an ampersand is drawn as it stands.
        painter.drawText(rect, int(alignment),
                         fits ? text
                              : type.metrics.elidedText(text, style.elideMiddle ? Qt::ElideMiddle : Qt::ElideRight,
                                                        rect.width()));
    });
}

QImage drawnByTheCells(const K8sCellPainter &cells, const QRect &rect, const QString &text, const K8sCellStyle &style,
                       Qt::Alignment alignment)
{
    return drawn([&](QPainter &painter) { cells.drawText(painter, rect, text, style, alignment); });
}

} // namespace

// The table cells keep their texts laid out between paints; what they draw must not change
// for it.
class K8sCellTextTest : public QObject {
    Q_OBJECT

private slots:
    void drawsWhatThePainterDraws_data()
    {
        // Values in each row must follow this column order and match the types exactly, which is
        // why the weights are cast to int: Qt Test checks the type of each value against its
        // column.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<bool>("elideMiddle");
        QTest::addColumn<int>("alignment");
        const int left = Qt::AlignLeft | Qt::AlignVCenter;
        const int right = Qt::AlignRight | Qt::AlignVCenter;
        const int centre = Qt::AlignCenter;
        const QString pod = QStringLiteral("checkout-api-7d9f8b6c5d-x2k4p");
        QTest::newRow("fits, left") << pod << 300 << 110 << int(K8sCellStyle::medium) << false << left;
        QTest::newRow("fits, right") << QStringLiteral("3d 4h") << 81 << 100 << int(K8sCellStyle::regular) << false
                                     << right;
        QTest::newRow("fits, centred") << QStringLiteral("1/1") << 57 << 100 << int(K8sCellStyle::semibold) << false
                                       << centre;
        QTest::newRow("elided at the end") << pod << 97 << 110 << int(K8sCellStyle::medium) << false << left;
        QTest::newRow("elided in the middle") << pod << 133 << 100 << int(K8sCellStyle::regular) << true << left;
        QTest::newRow("elided, right") << pod << 71 << 95 << int(K8sCellStyle::bold) << false << right;
        QTest::newRow("elided, centred") << pod << 88 << 120 << int(K8sCellStyle::semibold) << false << centre;
        // A layout that guesses the text format would take this for rich text, drop the tags and
        // draw a bold word.
        QTest::newRow("markup is text") << QStringLiteral("<b>none</b>") << 200 << 100 << int(K8sCellStyle::regular)
                                        << false << left;
        // Mnemonic handling would swallow the single ampersand and turn the double one into one.
        QTest::newRow("ampersand") << QStringLiteral("R&D && ops") << 200 << 100 << int(K8sCellStyle::regular) << false
                                   << left;
        // A Hebrew word leads and Latin letters follow, so the order on screen differs from the
        // order in the string.
        QTest::newRow("right to left") << QStringLiteral("\u05E9\u05DC\u05D5\u05DD pod") << 200 << 100
                                       << int(K8sCellStyle::regular) << false << right;
        // Right alignment makes the trailing spaces visible: counting them in the width or not
        // shifts the letters.
        QTest::newRow("spaces at the end") << QStringLiteral("web   ") << 120 << 100 << int(K8sCellStyle::regular)
                                           << false << right;
        QTest::newRow("lines") << QStringLiteral("first\nsecond") << 200 << 100 << int(K8sCellStyle::regular) << false
                               << left;
        QTest::newRow("tab") << QStringLiteral("a\tb") << 200 << 100 << int(K8sCellStyle::regular) << false << left;
        // Both drawings should leave the background untouched here.
        QTest::newRow("empty") << QString() << 200 << 100 << int(K8sCellStyle::regular) << false << left;
        // With a width of 0 any text that has an advance takes the eliding path, even though no
        // space remains for an ellipsis.
        QTest::newRow("no room") << pod << 0 << 100 << int(K8sCellStyle::regular) << false << left;
        QTest::newRow("a few pixels") << pod << 6 << 100 << int(K8sCellStyle::regular) << false << left;
    }

    void drawsWhatThePainterDraws()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, size);
        QFETCH(int, weight);
        QFETCH(bool, elideMiddle);
        QFETCH(int, alignment);
        // A new K8sCellPainter for each row, so the first draw below cannot meet a text that
        // another row left behind.
        const K8sCellPainter cells(QApplication::font());
        // The size column is an int but the style holds a quint8, so sizes in the table must stay
        // at or below 255; they run from 95 to 120.
        const K8sCellStyle style{0xFFE8E8E8, 100, quint8(size), K8sCellStyle::Weight(weight), false, elideMiddle};
        const QRect rect(6, 0, width, 36);
        const QImage expected = drawnByThePainter(cells, rect, text, style, Qt::Alignment(alignment));
        // Laid out on the first paint, reused on the second.
        QCOMPARE(drawnByTheCells(cells, rect, text, style, Qt::Alignment(alignment)), expected);
        // Same arguments on a fresh image: this pass fails if a reused layout is placed or
        // coloured differently from a new one.
        QCOMPARE(drawnByTheCells(cells, rect, text, style, Qt::Alignment(alignment)), expected);
    }

    // A cell whose text, width or look changes draws the new one, not what it kept.
    void changedCellsDrawAfresh()
    {
        // One K8sCellPainter serves all the steps, so each draw happens while the layouts of the
        // previous ones may still be kept.
        const K8sCellPainter cells(QApplication::font());
        const K8sCellStyle style{0xFFE8E8E8, 100, 100, K8sCellStyle::regular, false, false};
        const QRect rect(6, 0, 200, 36);
        const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
        QVERIFY(drawnByTheCells(cells, rect, QStringLiteral("Pending"), style, left)
                == drawnByThePainter(cells, rect, QStringLiteral("Pending"), style, left));
        QCOMPARE(drawnByTheCells(cells, rect, QStringLiteral("Running"), style, left),
                 drawnByThePainter(cells, rect, QStringLiteral("Running"), style, left));
        // Same text and style as the step before, with the width cut from 200 to 40; a layout
        // found by text and style alone would be the wrong one.
        const QRect narrow(6, 0, 40, 36);
        QCOMPARE(drawnByTheCells(cells, narrow, QStringLiteral("Running"), style, left),
                 drawnByThePainter(cells, narrow, QStringLiteral("Running"), style, left));
        // Back to the 200 width and the text already drawn there in regular weight, so only weight
        // and colour tell this cell from the kept one.
        K8sCellStyle bold = style;
        bold.weight = K8sCellStyle::bold;
        bold.color = 0xFFEF4444;
        QCOMPARE(drawnByTheCells(cells, rect, QStringLiteral("Running"), bold, left),
                 drawnByThePainter(cells, rect, QStringLiteral("Running"), bold, left));
    }

    // A name's marker sits 6 points after it; texts side by side keep 4.
    void markersKeepTheirGapAfterTheName()
    {
        const K8sCellPainter cells(QApplication::font());
        const K8sCellStyle style{0xFFE8E8E8, 100, 110, K8sCellStyle::medium, false, false};
        const QRect rect(0, 0, 400, 28);
        const K8sCellRun name{QStringLiteral("ingress-nginx"), 0xFFE8E8E8};
        // The cell starts at x 0 and is left aligned, so the name's advance is also the x where it
        // ends. It must be measured with the size and weight that the style uses.
        const qreal nameEnd = QFontMetrics(cells.font(110, K8sCellStyle::medium)).horizontalAdvance(name.text);
        const QList<std::pair<const char *, K8sCellRun>> markers{
            {"chip", {QStringLiteral("default"), 0xFFF97316, 100, K8sCellRun::chip}},
            {"symbol", {QStringLiteral("scope"), 0xFFA855F7, 100, K8sCellRun::symbol, 85}},
        };
        for (const auto &[what, marker] : markers) {
            const QList<K8sCellRun> runs{name, marker};
            // runAt gives -1 where no run lies and otherwise the index in the list. Half a point
            // either side of 6 pins the gap: 5.5 past the name hits nothing, 6.5 hits the marker
            // at index 1.
            QVERIFY2(cells.runAt(rect, runs, style, Qt::AlignLeft, nameEnd + 5.5) == -1, what);
            QVERIFY2(cells.runAt(rect, runs, style, Qt::AlignLeft, nameEnd + 6.5) == 1, what);
        }
        const QList<K8sCellRun> texts{name, {QStringLiteral("42%"), 0xFF22C55E}};
        // At 4.5 a marker's wider gap would still give -1, so a hit shows that plain text follows
        // the closer spacing.
        QCOMPARE(cells.runAt(rect, texts, style, Qt::AlignLeft, nameEnd + 4.5), 1);
    }

    // The state dot, 6 across, sits at the leading edge of its cell, vertically centred.
    void stateDotSitsAtTheLeadingEdge()
    {
        const K8sCellPainter cells(QApplication::font());
        const QRect rect(0, 0, 14, 36);
        const QImage image = drawn([&](QPainter &painter) { cells.drawDot(painter, rect, QColor(0x34, 0xC7, 0x59)); });
        // Turns an x inside the cell into an image pixel on the cell's middle row: 17.5 + 18 =
        // 35.5, which rounds to row 36.
        const auto at = [&](qreal x) { return image.pixelColor(QPointF(origin.x() + x, origin.y() + 18).toPoint()); };
        QCOMPARE(at(3), QColor(0x34, 0xC7, 0x59));
        QCOMPARE(at(10), QColor(0x25, 0x25, 0x25));
        // Same column as the dot's middle but higher: 25.5 rounds to row 26, above a centred dot's
        // top edge at 32.5.
        QCOMPARE(image.pixelColor(QPointF(origin.x() + 3, origin.y() + 8).toPoint()), QColor(0x25, 0x25, 0x25));
    }

    // A chip's plate is its tint at 14 %, of whatever opacity the tint itself has.
    void chipPlateIsAFaintTint()
    {
        const K8sCellPainter cells(QApplication::font());
        const K8sCellStyle style{0xFFE8E8E8, 100, 110, K8sCellStyle::medium, false, false};
        const QRect rect(0, 0, 400, 28);
        for (const QRgb tint : {0xFFF59E0Bu, 0x80F59E0Bu}) {
            const QImage image = drawn([&](QPainter &painter) {
                cells.drawRuns(painter, rect, {{QStringLiteral("maxed"), tint, 100, K8sCellRun::chip}}, style,
                               Qt::AlignLeft);
            });
            // Just inside the plate's left end, beside the label.
            const QColor plate = image.pixelColor(QPoint(int(origin.x()) + 2, int(origin.y()) + rect.height() / 2));
            // The two opacities multiply, and the result is blended over the background's red of
            // 37. The opaque tint, red 245, gives 37 + 208 * 0.14, about 66; at alpha 128 the
            // factor is about 0.07 and the red about 52.
            const double opacity = qAlpha(tint) / 255.0 * 0.14;
            const int red = qRound(0x25 + (qRed(tint) - 0x25) * opacity);
            // Red is compared because it differs most from the background of the three channels. A
            // tolerance of 2 absorbs rounding in the blend, yet stays far below the 14 between the
            // two expected values.
            QVERIFY2(std::abs(plate.red() - red) <= 2, qPrintable(QStringLiteral("%1 for %2").arg(plate.red()).arg(red)));
        }
    }

    // Churning rows leave texts behind; what is kept stays bounded.
    void keptTextsStayBounded()
    {
        const K8sCellPainter cells(QApplication::font());
        const K8sCellStyle style{0xFFE8E8E8, 100, 100, K8sCellStyle::regular, false, false};
        QImage image = blank();
        QPainter painter(&image);
        // The texts are all different, so no draw can reuse another's layout, and ten more than
        // the limit are asked for.
        for (int i = 0; i < K8sCellPainter::shapedLimit + 10; ++i)
            cells.drawText(painter, QRect(0, 0, 200, 36), QStringLiteral("pod-%1").arg(i), style, Qt::AlignLeft);
        QVERIFY(cells.shapedCount() <= K8sCellPainter::shapedLimit);
        // Without this, a K8sCellPainter that kept nothing at all would pass the check above.
        QVERIFY(cells.shapedCount() > 0);
    }

    // A wrapping cell (a cron job's schedule) runs a long text on to a second line inside the
    // row rather than cutting it; a text that fits is drawn as any other cell's.
    void wrappingCellTakesMoreLines()
    {
        const K8sCellPainter cells(QApplication::font());
        K8sCellStyle oneLine{0xFFC4CAD4, 100, 105, K8sCellStyle::regular, false, false};
        K8sCellStyle wrapping = oneLine;
        wrapping.wraps = true;
        const QRect rect(6, 0, 110, 36);
        const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
        // The bands of pixel rows with ink, and whether any ink lies outside the cell.
        const auto bands = [&](const QImage &image) {
            // Counts changes from a blank row to an inked one, so rows blank, ink, ink, blank, ink
            // give 2. Two text lines count separately only if at least one blank row lies between
            // them.
            int count = 0;
            bool inked = false;
            for (int y = 0; y < image.height(); ++y) {
                bool row = false;
                for (int x = 0; x < image.width() && !row; ++x)
                    row = image.pixelColor(x, y) != QColor(0x25, 0x25, 0x25);
                if (row && !inked)
                    ++count;
                inked = row;
            }
            return count;
        };
        const QString schedule = QStringLiteral("CRON_TZ=Europe/Berlin 0 3 * * 1-5");
        // The baseline: without wrapping the same text in the same cell stays on one line, so the
        // second band below comes from the wraps flag.
        QCOMPARE(bands(drawnByTheCells(cells, rect, schedule, oneLine, left)), 1);
        const QImage wrapped = drawnByTheCells(cells, rect, schedule, wrapping, left);
        QCOMPARE(bands(wrapped), 2);
        // Nothing past the cell's edges, however long the text.
        const QImage longest = drawnByTheCells(cells, rect, schedule + u' ' + schedule + u' ' + schedule, wrapping, left);
        // QRect::right() is left + width - 1, here 115, and bottom() is 35. One pixel of slack
        // allows for soft edges, so columns 0 to 7 and from 120, and rows 0 to 16 and from 54,
        // must still be background.
        for (int y = 0; y < longest.height(); ++y)
            for (int x = 0; x < longest.width(); ++x)
                if (x < origin.x() + rect.left() - 1 || x > origin.x() + rect.right() + 1
                    || y < origin.y() + rect.top() - 1 || y > origin.y() + rect.bottom() + 1)
                    QCOMPARE(longest.pixelColor(x, y), QColor(0x25, 0x25, 0x25));
        const QString fits = QStringLiteral("*/5 * * * *");
        QCOMPARE(drawnByTheCells(cells, rect, fits, wrapping, left), drawnByThePainter(cells, rect, fits, oneLine, left));
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its .moc has to be included here after the
// definition. The meta-object is what lets Qt Test find the private slots and pair a _data slot
// with its test by name.
OBRE_TEST(K8sCellTextTest)
#include "K8sCellTextTest.moc"
