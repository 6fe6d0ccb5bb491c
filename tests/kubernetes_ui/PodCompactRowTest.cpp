/*
 * Decodes small pod documents from JSON, paints each as a compact row and checks what was drawn.
 * The table-driven test paints into a PaintRecording through the local helper, then asks that
 * recording for its texts, fills and strokes, so position, colour and opacity are compared without
 * reading pixels. The table gives the expected texts, phase colour and border for each pod, and
 * the same checks run for every row of it. The long-name test repeats the recording at a narrower
 * width and also paints into a real image, which is saved as a screenshot.
 */
#include "PaintRecording.h"
#include "SaveShot.h"
#include "TestRegistry.h"
#include "WorkspaceFixture.h"
#include "kubernetes/ui/workspace/PodCompactRow.h"

#include <QPainter>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// Builds an expected translucent colour from an opaque hex name. QColor equality includes the
// alpha, so a fill of the right hue with another opacity doesn't match.
QColor at(const char *hex, double opacity)
{
    QColor color(QLatin1StringView{hex});
    color.setAlphaF(float(opacity));
    return color;
}

// The row as the overview's list paints it, into a recording.
std::unique_ptr<PaintRecording> painted(const kube::Pod &pod, int width = 420)
{
    auto recording = std::make_unique<PaintRecording>(QSize(width, podCompactRowHeight()));
    // The recording lives on the heap, so the painter's pointer to it stays valid while the
    // unique_ptr moves into the return value. The painter ends when it leaves scope.
    QPainter painter(recording.get());
    paintPodCompactRow(painter, QRect(0, 0, width, podCompactRowHeight()), pod);
    return recording;
}

} // namespace

// The compact pod row: its colour by phase (crash-looping first), its texts left to right
// and its border.
class PodCompactRowTest : public QObject {
    Q_OBJECT

private slots:
    void rows_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("color");
        QTest::addColumn<bool>("redBorder");
        const QByteArray crashLooping =
            R"({"metadata":{"name":"api-7f","namespace":"shop"},"spec":{"containers":[{"name":"a"},{"name":"b"}]},
                "status":{"phase":"Running","containerStatuses":[{"name":"a","restartCount":3,
                "state":{"waiting":{"reason":"CrashLoopBackOff"}}}]}})";
        // The spec lists two containers but the status only one, so "2 ctr" has to come from the
        // spec. The restart count 3 gives "3↩", and the waiting reason decides the colour while
        // the phase text stays "Running".
        QTest::newRow("crash-looping while Running")
            << crashLooping << QStringList{u"api-7f"_s, u"shop"_s, u"3\u21A9"_s, u"Running"_s, u"2 ctr"_s} << u"#F87171"_s
            << true;
        // A restart count of 0 adds no restart text, and the missing namespace is shown as
        // "default".
        QTest::newRow("running, no restarts")
            << QByteArray(R"({"metadata":{"name":"web"},"spec":{"containers":[{"name":"a"}]},"status":{"phase":"Running",
                             "containerStatuses":[{"name":"a","restartCount":0}]}})")
            << QStringList{u"web"_s, u"default"_s, u"Running"_s, u"1 ctr"_s} << u"#34C759"_s << false;
        // A pod without metadata has no name text in the expected list, so the namespace fallback
        // comes first.
        QTest::newRow("pending") << QByteArray(R"({"status":{"phase":"Pending"}})")
                                 << QStringList{u"default"_s, u"Pending"_s, u"0 ctr"_s} << u"#F59E0B"_s << false;
        QTest::newRow("failed") << QByteArray(R"({"status":{"phase":"Failed"}})")
                                << QStringList{u"default"_s, u"Failed"_s, u"0 ctr"_s} << u"#F87171"_s << false;
        QTest::newRow("succeeded") << QByteArray(R"({"status":{"phase":"Succeeded"}})")
                                   << QStringList{u"default"_s, u"Succeeded"_s, u"0 ctr"_s} << u"#6E6E6E"_s << false;
        QTest::newRow("phase compared exactly") << QByteArray(R"({"status":{"phase":"running"}})")
                                                << QStringList{u"default"_s, u"running"_s, u"0 ctr"_s} << u"#6E6E6E"_s
                                                << false;
        QTest::newRow("no status") << QByteArray("{}") << QStringList{u"default"_s, u"Unknown"_s, u"0 ctr"_s}
                                   << u"#6E6E6E"_s << false;
    }
    void rows()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, texts);
        QFETCH(QString, color);
        QFETCH(bool, redBorder);
        const kube::Pod pod = decodedObject<kube::Pod>(json);
        const QColor phase(color);
        QCOMPARE(podCompactPhaseColor(pod), phase);
        const auto row = painted(pod);
        QCOMPARE(row->textsLeftToRight(), texts);
        // The dot and the chip's text in the phase colour, the chip on it at 10 %.
        QCOMPARE(row->text(texts.at(texts.size() - 2))->color, phase);
        // Exactly one fill at 10 % opacity: the chip's background is the only surface in that
        // tint.
        QCOMPARE(row->fills(at(color.toLatin1(), 0.1)).size(), 1);
        QVERIFY(std::ranges::any_of(row->fills(phase), [](const PaintedItem &dot) {
            // The size tells the dot from other opaque fills in the phase colour, so one 6 by 6
            // match is enough.
            return qFuzzyCompare(dot.bounds.width(), 6.0) && qFuzzyCompare(dot.bounds.height(), 6.0);
        }));
        // The namespace is looked up by its text, which is "shop" in the crash-looping row and
        // "default" in the others.
        QCOMPARE(row->text(texts.contains(u"shop"_s) ? u"shop"_s : u"default"_s)->color, QColor(u"#A0A0A0"_s));
        if (const auto restarts = row->text(u"3\u21A9"_s))
            QCOMPARE(restarts->color, QColor(u"#F87171"_s));
        // The card on #191A1B, outlined red while crash-looping.
        QCOMPARE(row->fills(QColor(u"#191A1B"_s)).size(), 1);
        QCOMPARE(row->fills(QColor(u"#191A1B"_s)).first().bounds, QRectF(0, 0, 420, podCompactRowHeight()));
        const QList<PaintedItem> outline = row->of(PaintedItem::Kind::stroke);
        QCOMPARE(outline.size(), 1);
        QCOMPARE(outline.first().color, redBorder ? at("#F87171", 0.4) : at("#34373F", 0.5));
    }

    // A long name stays on one line, cut before the trailing parts.
    void longNameStaysOnOneLine()
    {
        const kube::Pod pod = decodedObject<kube::Pod>(
            R"({"metadata":{"name":"a-very-long-pod-name-that-goes-on-and-on-well-past-the-card-edge-0123456789"},
                "status":{"phase":"Running"}})");
        const auto row = painted(pod, 300);
        const QStringList texts = row->textsLeftToRight();
        // Name, namespace, phase and container count: without a reported restart there is no fifth
        // text.
        QCOMPARE(texts.size(), 4);
        QVERIFY2(texts.first().startsWith(u"a-very-long"_s) && texts.first().endsWith(u"…"_s), qPrintable(texts.first()));
        QVERIFY(row->text(texts.first())->bounds.right() <= row->text(u"Running"_s)->bounds.left());

        QImage image(300, podCompactRowHeight(), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(0x25, 0x25, 0x25));
        QPainter painter(&image);
        paintPodCompactRow(painter, image.rect(), pod);
        // Painting has to finish before the image is read and saved.
        painter.end();
        saveShot(image, u"pod-compact-row-long-name"_s);
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the .moc include below supplies its meta-object
// code.
OBRE_TEST(PodCompactRowTest)
#include "PodCompactRowTest.moc"
