#include "platform/ui/HairlineOutline.h"
#include "TestRegistry.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace obre;
using namespace Qt::StringLiterals;

namespace {

// The widget drawn into an image at `ratio` device pixels per point, over blue.
QImage drawn(QWidget &widget, qreal ratio)
{
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(0, 0, 255));
    widget.render(&image);
    return image;
}

} // namespace

class HairlineOutlineTest : public QObject {
    Q_OBJECT
private slots:
    // The outline is one device pixel: at ratio 2 at full strength, at ratio 1 at half, on each
    // edge it draws and none it doesn't, above children the widget gains afterwards, with the
    // widget's corners left rounded.
    void drawsOneDevicePixelAtHalfAPoint_data()
    {
        QTest::addColumn<HairlineOutline::Edges>("edges");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("strength");
        QTest::addColumn<bool>("top");
        QTest::addColumn<bool>("sides");
        QTest::addColumn<bool>("bottom");
        using E = HairlineOutline::Edges;
        QTest::newRow("all, ratio 1") << E::all << 1.0 << 128 << true << true << true;
        QTest::newRow("all, ratio 2") << E::all << 2.0 << 255 << true << true << true;
        QTest::newRow("bottom, ratio 1") << E::bottom << 1.0 << 128 << false << false << true;
        QTest::newRow("bottom, ratio 2") << E::bottom << 2.0 << 255 << false << false << true;
        QTest::newRow("top, ratio 2") << E::top << 2.0 << 255 << true << false << false;
    }
    void drawsOneDevicePixelAtHalfAPoint()
    {
        QFETCH(HairlineOutline::Edges, edges);
        QFETCH(qreal, ratio);
        QFETCH(int, strength);
        QFETCH(bool, top);
        QFETCH(bool, sides);
        QFETCH(bool, bottom);

        QPushButton button;
        button.setStyleSheet(u"QPushButton { background: black; border: none; border-radius: 6px; }"_s);
        button.resize(60, 30);
        HairlineOutline::apply(&button, Qt::white, 6, edges);
        auto *cover = new QLabel(&button); // gained after the outline, fills the whole button
        cover->setStyleSheet(u"background: black;"_s);
        cover->setGeometry(button.rect());
        cover->show();
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));

        const QImage image = drawn(button, ratio);
        const int w = image.width(), h = image.height();
        const auto red = [&](int x, int y) { return image.pixelColor(x, y).red(); };
        const auto line = [&](int x, int y, bool shown) {
            const int expected = shown ? strength : 0;
            return qAbs(red(x, y) - expected) <= 10;
        };
        // The edge pixel, and the device pixel just inside it, which stays clear.
        QVERIFY2(line(w / 2, 0, top), qPrintable(QString::number(red(w / 2, 0))));
        QVERIFY(line(w / 2, 1, false));
        QVERIFY2(line(w / 2, h - 1, bottom), qPrintable(QString::number(red(w / 2, h - 1))));
        QVERIFY(line(w / 2, h - 2, false));
        QVERIFY(line(0, h / 2, sides));
        QVERIFY(line(w - 1, h / 2, sides));
        QVERIFY(line(1, h / 2, false));
        QVERIFY(line(w / 2, int(ratio) * 3, false));
        if (edges == HairlineOutline::Edges::all) // a rounded corner: the outline bends away from it
            QVERIFY(red(0, 0) < 40);
    }

    // Applying it again restyles the one outline instead of stacking a second; a disabled widget
    // shows the disabled colour where it has one.
    void applyingAgainRestyles()
    {
        QFrame frame;
        HairlineOutline *first = HairlineOutline::apply(&frame, Qt::white, 4);
        HairlineOutline *again = HairlineOutline::apply(&frame, Qt::red, 8, HairlineOutline::Edges::bottom);
        QCOMPARE(again, first);
        QCOMPARE(frame.findChildren<HairlineOutline *>().size(), 1);
        QCOMPARE(HairlineOutline::of(&frame)->color(), QColor(Qt::red));
        QCOMPARE(again->edges(), HairlineOutline::Edges::bottom);

        // A disabled widget shows its disabled colour, where it has one.
        frame.setEnabled(false);
        QCOMPARE(again->shownColor(), QColor(Qt::red));
        again->setDisabledColor(Qt::blue);
        QCOMPARE(again->shownColor(), QColor(Qt::blue));
        frame.setEnabled(true);
        QCOMPARE(again->shownColor(), QColor(Qt::red));
    }
};

OBRE_TEST(HairlineOutlineTest)
#include "HairlineOutlineTest.moc"
