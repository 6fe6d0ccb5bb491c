/*
 * Paints the issue card into a recording paint device and checks what was drawn, item by item:
 * fills, strokes, pixmaps and texts with their bounds and colours. painted() puts one issue into a
 * throwaway model under the roles the row reads and hands back the recording; both test methods
 * start from it. The look test runs per severity at the default width, the cutting test at 300.
 * The latter then paints three cards on a real image and saves that as a screenshot.
 */
#include "PaintRecording.h"
#include "SaveShot.h"
#include "TestRegistry.h"
#include "kubernetes/ui/overview/K8sIssueRow.h"
#include "kubernetes/workspace/K8sClusterIssueModel.h"

#include <QPainter>
#include <QStandardItemModel>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

QColor at(const QString &hex, double opacity)
{
    QColor color(hex);
    // The opacity is a fraction from 0 to 1. The edge colour is compared exactly, so the expected
    // value takes its alpha through setAlphaF rather than as a hand-written byte.
    color.setAlphaF(float(opacity));
    return color;
}

// One issue card as the cluster's issues list paints it, `width` wide.
std::unique_ptr<PaintRecording> painted(const QString &severity, const QString &title, const QString &message,
                                        int width = 420)
{
    QStandardItemModel model;
    auto *item = new QStandardItem(title);
    item->setData(severity, K8sClusterIssueModel::SeverityRole);
    item->setData(message, K8sClusterIssueModel::MessageRole);
    model.appendRow(item);
    K8sIssueRow row;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width, K8sIssueRow::cardHeight());
    // The recording has the card's own size, so recorded bounds count from the card's top left
    // corner. It lives on the heap because the painter is still open at the return: its destructor
    // runs afterwards and needs a device that still exists.
    auto recording = std::make_unique<PaintRecording>(option.rect.size());
    QPainter painter(recording.get());
    row.paint(&painter, option, model.index(0, 0));
    return recording;
}

} // namespace

// The card of one detected issue: its severity's symbol and colour, the edge in that colour at a
// quarter, the title on one line and the message on at most two.
class K8sIssueRowTest : public QObject {
    Q_OBJECT

private slots:
    void severityLook_data()
    {
        QTest::addColumn<QString>("severity");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("color");
        QTest::newRow("critical") << u"critical"_s << u"xmark.circle.fill"_s << u"#F87171"_s;
        QTest::newRow("warning") << u"warning"_s << u"exclamationmark.triangle.fill"_s << u"#F59E0B"_s;
        QTest::newRow("info") << u"info"_s << u"info.circle.fill"_s << u"#6E6E6E"_s;
    }
    void severityLook()
    {
        QFETCH(QString, severity);
        QFETCH(QString, symbol);
        QFETCH(QString, color);
        QCOMPARE(K8sIssueRow::symbolOf(severity), symbol);
        QCOMPARE(K8sIssueRow::colorOf(severity), QColor(color));
        const auto card = painted(severity, u"Pod web-0 is crash-looping"_s, u"Back-off restarting"_s);
        const QList<PaintedItem> edge = card->of(PaintedItem::Kind::stroke);
        QCOMPARE(edge.size(), 1);
        QCOMPARE(edge.first().color, at(color, 0.25));
        QCOMPARE(edge.first().penWidth, 1.0);
        // The card takes the whole width it is given, on the card colour; the symbol leads.
        const QList<PaintedItem> ground = card->fills(QColor(u"#191A1B"_s));
        QCOMPARE(ground.size(), 1);
        QCOMPARE(ground.first().bounds, QRectF(0, 0, 420, K8sIssueRow::cardHeight()));
        // A pen 1 wide is centred on its path, so the outline sits half a unit inside the card:
        // from 0.5 to 419.5 the stroke covers 0 to 420 and nothing falls outside.
        QCOMPARE(edge.first().bounds, QRectF(0.5, 0.5, 419, K8sIssueRow::cardHeight() - 1));
        const QList<PaintedItem> icons = card->of(PaintedItem::Kind::pixmap);
        QCOMPARE(icons.size(), 1);
        QCOMPARE(icons.first().bounds.left(), 12.0);
        QCOMPARE(card->text(u"Pod web-0 is crash-looping"_s)->color, QColor(u"#E8E8E8"_s));
        QCOMPARE(card->text(u"Back-off restarting"_s)->color, QColor(u"#A0A0A0"_s));
    }

    // A long title is cut on its one line; a long message takes a second line and is cut there.
    void longTextsAreCut()
    {
        const QString title = u"Deployment checkout-service has been unavailable for a long time now"_s;
        QString message;
        for (int i = 0; i < 30; ++i)
            message += u"replica %1 not ready, "_s.arg(i);
        const auto card = painted(u"warning"_s, title, message, 300);
        const QStringList texts = card->texts();
        QCOMPARE(texts.size(), 3);
        // Dropping the ellipsis must leave the beginning of the title, which proves that the cut
        // is at the end and not in the middle.
        QVERIFY2(texts.at(0).endsWith(u"…"_s) && title.startsWith(texts.at(0).chopped(1)), qPrintable(texts.at(0)));
        QVERIFY2(!texts.at(1).endsWith(u"…"_s), qPrintable(texts.at(1)));
        QVERIFY2(texts.at(2).endsWith(u"…"_s), qPrintable(texts.at(2)));
        // The right padding is 12, so a line may reach 288; the extra 1 allows for rounding of the
        // text's bounds.
        for (const PaintedItem &text : card->of(PaintedItem::Kind::text))
            QVERIFY2(text.bounds.right() <= 300 - 12 + 1, qPrintable(text.text));

        // The three looks one above the other, as the issues panel lists them.
        QImage image(1000, 650, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(0x19, 0x1A, 0x1B).darker(130));
        QPainter painter(&image);
        QStandardItemModel model;
        K8sIssueRow row;
        int top = 10;
        // Critical pairs the long title with the long message, warning a short title with the long
        // message, info a short title with one line, so the picture shows the card both full and
        // nearly empty.
        for (const QString &severity : {u"critical"_s, u"warning"_s, u"info"_s}) {
            auto *item = new QStandardItem(severity == u"critical" ? title : u"Node worker-2 under memory pressure"_s);
            item->setData(severity, K8sClusterIssueModel::SeverityRole);
            item->setData(severity == u"info" ? u"One line"_s : message, K8sClusterIssueModel::MessageRole);
            model.appendRow(item);
            QStyleOptionViewItem option;
            option.rect = QRect(14, top, 972, K8sIssueRow::cardHeight());
            row.paint(&painter, option, model.index(model.rowCount() - 1, 0));
            top += K8sIssueRow::cardHeight() + 6;
        }
        painter.end();
        saveShot(image, u"issue-cards"_s);
    }
};

OBRE_TEST(K8sIssueRowTest)
#include "K8sIssueRowTest.moc"
