/*
 * Runs the monitoring rule functions and widgets on small hand-made records and compares what
 * comes back: texts, colours, layout distances, grabbed pixels and click counts. The helpers at
 * the top build readings at fixed offsets from one UTC instant, so expected ages and spans can be
 * worked out by hand. Test slots share no changing state; each builds its own widgets and, where
 * needed, its own settings file and store. Widgets that only need painting are grabbed unshown,
 * while checks on final geometry or visibility show the widget first and wait for it. A failed
 * check returns from its slot at once, so later steps can rely on the earlier ones.
 */
#include "RunProgram.h"
#include "SaveShot.h"
#include "TestRegistry.h"
#include "monitoring/MonitoringWidgetRules.h"
#include "monitoring/ui/MonitoringEmptyState.h"
#include "monitoring/ui/MonitoringHistoryRangePicker.h"
#include "monitoring/ui/MonitoringIndicators.h"
#include "platform/ui/SymbolTextButton.h"
#include "monitoring/ui/MonitoringMetricChart.h"
#include "monitoring/ui/MonitoringMetricRow.h"
#include "monitoring/ui/MonitoringProcessTable.h"
#include "monitoring/ui/MonitoringSparkline.h"
#include "monitoring/ui/MonitoringThresholdEditor.h"
#include "monitoring/ui/workspace/MonitoringRowPainting.h"
#include "platform/UserDefaults.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace obre;
using S = MonitoringHealthState;

namespace {

// Fixed and in UTC, so ages measured against it do not depend on when or in which time zone the
// tests run.
const QDateTime widgetsT0 = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00Z"), Qt::ISODate);

// Each pair is seconds after widgetsT0 and a value: {870, 11} becomes a reading of 11 at 10:14:30.
// The points keep the order given and are not sorted, so callers list them oldest first.
QList<MetricPoint> metricSeries(QList<std::pair<int, double>> secondsAndValues)
{
    QList<MetricPoint> out;
    for (const auto &[s, v] : secondsAndValues)
        out.append({widgetsT0.addSecs(s), v});
    return out;
}

// Points stand 30 seconds apart, so 40 of them span 39 * 30 = 1170 seconds. Each value lies
// between base - 8 and base + 12; a high base therefore runs past 100, as base 93 does at i = 4
// with 93 + 7.8 + 4 = 104.8.
QList<MetricPoint> metricWave(int count, double base)
{
    QList<MetricPoint> out;
    for (int i = 0; i < count; ++i)
        out.append({widgetsT0.addSecs(i * 30), base + 8 * std::sin(i / 3.0) + (i % 5)});
    return out;
}

// The parameters are not in the record's order: the reasons come last here so that they can be
// left out, but second in the snapshot.
HostHealthSnapshot widgetSnapshot(S state, std::optional<QDateTime> at, bool stale, QList<MonitoringHealthReason> reasons = {})
{
    return {state, std::move(reasons), at, stale};
}

} // namespace

// The monitoring widgets: what each one shows for its record (tables over the rules the
// views draw), the threshold editor against a real store, and a gallery screenshot.
class MonitoringWidgetsTest : public QObject {
    Q_OBJECT
private slots:
    // Expected colours, symbols and texts are written out as literals, so a change to any of the
    // tested mappings has to be made here too.
    void healthPresentation()
    {
        QCOMPARE(healthColor(S::critical), QStringLiteral("#F87171"));
        QCOMPARE(healthSymbolName(S::offline), QStringLiteral("wifi.slash"));
        QCOMPARE(healthDotToolTip(S::warning, false), QStringLiteral("Warning"));
        QCOMPARE(healthDotToolTip(S::warning, true), QStringLiteral("Warning — reading is stale"));
        QCOMPARE(healthBadgeTexts(S::healthy, false), QStringList{"HEALTHY"});
        QCOMPARE(healthBadgeTexts(S::offline, true), (QStringList{"OFFLINE", "· STALE"}));

        // The stale dot is a ring: its middle stays transparent.
        MonitoringHealthDot fresh(S::healthy, false, 12);
        // Same state and size as the dot above, so the stale flag alone accounts for the
        // difference in pixels.
        MonitoringHealthDot stale(S::healthy, true, 12);
        const QImage filled = fresh.grab().toImage();
        const QImage ring = stale.grab().toImage();
        QCOMPARE(filled.pixelColor(6, 6), QColor("#34C759"));
        // grab() paints the widget's background as well, so a transparent middle comes out as the
        // palette's window colour and not as an alpha of 0.
        QCOMPARE(ring.pixelColor(6, 6), stale.palette().color(QPalette::Window)); // the middle shows what is behind
        QVERIFY(ring.pixelColor(6, 0).green() > 150); // the ring itself is green
        QCOMPARE(stale.toolTip(), QStringLiteral("Healthy — reading is stale"));
    }

    void freshness()
    {
        using K = FreshnessLine::Kind;
        // The same reason serves an offline and an unknown snapshot below: its message is what
        // shows, while the line's colour follows the snapshot's own state.
        const MonitoringHealthReason refused{std::nullopt, S::offline, "Connection refused", std::nullopt};
        struct Row {
            HostHealthSnapshot snapshot;
            bool updating;
            FreshnessLine line;
        };
        // The rows fix the precedence. A running update wins over everything and reads "Probing…"
        // when there is no reading yet. Without a reading the reason's message shows, or a
        // standard text if there is no reason. Once a reading exists its age shows, even when a
        // reason is present.
        const QList<Row> rows{
            {widgetSnapshot(S::critical, std::nullopt, true), true, {K::updating, {}, "Probing…", "#A0A0A0"}},
            {widgetSnapshot(S::healthy, widgetsT0, true), true, {K::updating, {}, "Updating…", "#A0A0A0"}},
            {widgetSnapshot(S::offline, std::nullopt, false, {refused}), false, {K::noReading, {}, "Connection refused", "#6B7280"}},
            {widgetSnapshot(S::unknown, std::nullopt, false, {refused}), false, {K::noReading, {}, "Connection refused", "#6E6E6E"}},
            {widgetSnapshot(S::unknown, std::nullopt, false), false, {K::noReading, {}, "No successful probe yet", "#6E6E6E"}},
            {widgetSnapshot(S::critical, widgetsT0, true, {refused}), false,
             {K::age, "clock.badge.exclamationmark", "Data stale — last update 6m ago", "#F59E0B"}},
            {widgetSnapshot(S::healthy, widgetsT0, false), false, {K::age, "clock", "Updated 6m ago", "#A0A0A0"}},
        };
        // All rows are read 400 seconds after widgetsT0. 400 / 60 is 6.67 and whole minutes are
        // cut, not rounded, hence "6m".
        for (const Row &row : rows)
            QCOMPARE(freshnessLine(row.snapshot, row.updating, widgetsT0.addSecs(400)), row.line);

        // The label's age moves with its clock, without a new widgetSnapshot.
        QDateTime now = widgetsT0.addSecs(20);
        MonitoringFreshnessLabel label(widgetSnapshot(S::healthy, widgetsT0, false), false, 11);
        // The text is compared right after this call, so setting the clock has to rewrite the
        // label at once, without waiting for a show or a timer tick.
        label.setClock([&now] { return now; });
        QCOMPARE(label.text(), QStringLiteral("Updated 20s ago"));
        now = widgetsT0.addSecs(200);
        // Showing must also recompute the age: the clock has moved to 200 seconds, which is 3
        // whole minutes, and nothing else has told the label.
        label.show();
        QCOMPARE(label.text(), QStringLiteral("Updated 3m ago"));
        // On screen it redraws every 15 seconds; off screen it stops.
        auto *schedule = label.findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(schedule && schedule->isActive());
        QCOMPARE(schedule->interval(), 15000);
        now = widgetsT0.addSecs(320);
        // Fires the timer's signal by hand so the test need not wait 15 seconds. The direct
        // connection runs the label's update before this call returns, and 320 seconds then read
        // as 5 minutes.
        QMetaObject::invokeMethod(schedule, "timeout", Qt::DirectConnection);
        QCOMPARE(label.text(), QStringLiteral("Updated 5m ago"));
        label.hide();
        QVERIFY(!schedule->isActive());
        // The tooltip tells the reading's time of day to the second, in a locale whose short
        // form has none.
        const QLocale before;
        // The default locale is shared by the whole process. It is switched only while the label
        // is built, and put back before the checks, because a failing check returns early and
        // would leave it changed for later tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The 7 seconds make the reading 10:00:07 UTC. A shift to local time moves hours and
        // possibly minutes but leaves the seconds, so ":07" can be looked for in any present-day
        // zone.
        MonitoringFreshnessLabel exact(widgetSnapshot(S::healthy, widgetsT0.addSecs(7), false), false, 11);
        QLocale::setDefault(before);
        QVERIFY2(exact.toolTip().contains(QStringLiteral(":07")), qPrintable(exact.toolTip()));
        // The tooltip gives the time only, so the reading's year must not appear in it.
        QVERIFY(!exact.toolTip().contains(QStringLiteral("2026")));
    }

    // Only rows that read like the last reason go without a divider; empty lists and bars draw
    // nothing; a click runs its action once.
    void reasonListAndActionBar()
    {
        const MonitoringHealthReason disk{std::nullopt, S::critical, "Disk 97%", QStringLiteral("/var")};
        const MonitoringHealthReason load{std::nullopt, S::warning, "Load high", std::nullopt};
        // Recognises a divider by its height being fixed at exactly 1, and looks at direct
        // children only. A row widget given that same fixed height would be counted too.
        const auto dividers = [](const QWidget &list) {
            int n = 0;
            for (const QWidget *w : list.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                n += w->minimumHeight() == 1 && w->maximumHeight() == 1;
            return n;
        };
        QCOMPARE(dividers(MonitoringReasonList({disk})), 0);
        QCOMPARE(dividers(MonitoringReasonList({load, disk})), 1);
        // The comparison is by content, not position: the first disk row equals the last one and
        // gets no divider, so only the load row in the middle has one.
        QCOMPARE(dividers(MonitoringReasonList({disk, load, disk})), 1);
        QVERIFY(MonitoringReasonList({}).isHidden());
        {
            // The state's symbol sits 1 point below the headline's top, under the row's 8 of padding.
            MonitoringReasonList list({disk});
            // An unshown top-level widget has no useful size yet, so the list gets its preferred
            // height first; spare height could otherwise shift the row being measured.
            list.resize(300, list.sizeHint().height());
            list.show();
            QVERIFY(QTest::qWaitForWindowExposed(&list));
            auto *symbol = list.findChild<QLabel *>(QStringLiteral("reasonSymbol"));
            QVERIFY(symbol);
            QCOMPARE(symbol->mapTo(&list, QPoint(0, 0)).y(), 9);
            // No margin or frame inside the label itself, so the offset measured above is where
            // the symbol's own area begins.
            QVERIFY(symbol->contentsRect() == symbol->rect());
        }

        QVERIFY(MonitoringActionBar({}).isHidden());
        int runs = 0;
        MonitoringActionBar bar({{"probe", "arrow.clockwise", "Probe now", true, [&runs] { ++runs; }},
                                 {"ssh", "terminal", "Open SSH", false, {}}});
        const QList<QPushButton *> buttons = bar.findChildren<QPushButton *>();
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons.first()->text(), QStringLiteral("Probe now"));
        for (QPushButton *button : buttons) { // icon and label 5 points apart
            auto *labelled = dynamic_cast<SymbolTextButton *>(button);
            QVERIFY(labelled && labelled->spacing() == 5);
        }
        // The fourth field of an action picks the text colour: true gives the brighter label,
        // false the greyer one.
        QVERIFY(buttons.first()->styleSheet().contains(QStringLiteral("color: #E8E8E8")));
        QVERIFY(buttons.last()->styleSheet().contains(QStringLiteral("color: #A0A0A0")));
        buttons.first()->click();
        QCOMPARE(runs, 1);
    }

    void metricRows()
    {
        MonitoringThresholds thresholds;
        // Three samples from 0 to 870 seconds. 870 / 60 is 14.5, cut to the "14m" in the footers
        // below; the uneven spacing does not matter, as just the first and last times set the
        // span.
        const auto coverage = metricSeries({{0, 10}, {30, 12}, {870, 11}});
        struct Row {
            std::optional<double> percent;
            std::optional<QString> detail;
            QList<MetricPoint> points;
            QString reading, tint;
            std::optional<QString> stateText;
            QStringList footer;
            QString border;
            // Share of the bar that is filled, from 0 to 1, where percent runs from 0 to 100 and
            // may exceed it.
            double fraction;
        };
        // Text is rounded but the state is judged on the raw value: 89.9 reads "90%" and stays
        // green, 90 itself is a warning. A state's threshold line takes the place of the sample
        // count in the footer. At 120 the reading stays "120%" while the bar stops at 1.0. A
        // missing percent gives an empty bar and no state.
        const QList<Row> rows{
            {89.9, std::nullopt, coverage, "90%", "#34C759", std::nullopt, {"3 samples · 14m"}, "#34373F", 0.899},
            {90, "8 cores", coverage, "90%", "#F59E0B", "WARNING", {"8 cores", "Warning threshold: 90%"}, "#F59E0B", 0.9},
            {95, std::nullopt, {}, "95%", "#F87171", "CRITICAL", {"Critical threshold: 95%"}, "#F87171", 0.95},
            {42.6, std::nullopt, {}, "43%", "#34C759", std::nullopt, {}, "#34373F", 0.426},
            {120, std::nullopt, {}, "120%", "#F87171", "CRITICAL", {"Critical threshold: 95%"}, "#F87171", 1.0},
            {std::nullopt, std::nullopt, coverage, "Not collected", "#6E6E6E", std::nullopt, {"3 samples · 14m"}, "#34373F", 0},
        };
        for (const Row &row : rows) {
            const MetricRowFace face = metricRowFace(MonitoringMetricKind::cpu, row.percent, row.detail, thresholds, row.points);
            QCOMPARE(face.reading, row.reading);
            QCOMPARE(face.tint, row.tint);
            QCOMPARE(face.stateText, row.stateText);
            QCOMPARE(face.footer, row.footer);
            QCOMPARE(face.borderColor, row.border);
            // A coloured border is drawn at 0.4 opacity, the neutral one in full.
            QCOMPARE(face.borderOpacity, row.stateText ? 0.4 : 1.0);
            // qFuzzyCompare works relative to the size of its arguments and is of no use when one
            // of them is 0, as in the last row. Adding 1 to both sides keeps them away from 0.
            QVERIFY(qFuzzyCompare(1 + face.barFraction, 1 + row.fraction));
        }

        // The footer's lines stand 2 apart, the card's own lines 7.
        MonitoringMetricRow warned(MonitoringMetricKind::cpu, 90, QStringLiteral("8 cores"), thresholds, coverage);
        warned.resize(300, warned.sizeHint().height());
        warned.show();
        QVERIFY(QTest::qWaitForWindowExposed(&warned));
        const QList<QLabel *> footer = warned.findChildren<QLabel *>(QStringLiteral("MetricFooterLine"));
        QCOMPARE(footer.size(), 2);
        // QRect's bottom() is the last row inside the rectangle, so the extra 1 turns the
        // difference into the number of free pixels between the two lines.
        QCOMPARE(footer[1]->geometry().top() - footer[0]->geometry().bottom() - 1, 2);
        QWidget *bar = warned.findChild<MonitoringUsageBar *>();
        QCOMPARE(footer[0]->geometry().top() - bar->geometry().bottom() - 1, 7);
        // The value line stands on the reading's baseline, the sparkline at least 20 from the
        // reading however narrow the card; the kind's symbol is drawn at the title's 12.
        auto *reading = warned.findChild<QLabel *>(QStringLiteral("MetricReading"));
        auto *trend = warned.findChild<MonitoringSparklineView *>();
        QVERIFY(reading && trend && trend->isVisible());
        // The wide card leaves the sparkline room to spare; the narrow one presses it against its
        // minimum distance. The order matters, since the exact check after the loop relies on the
        // card still being 170 wide.
        for (const int width : {300, 170}) {
            warned.resize(width, warned.sizeHint().height());
            // A shown window may take its new size only later, so the width is polled, and pending
            // events are then handled to let the layout settle before positions are read.
            QTRY_COMPARE(warned.width(), width);
            QCoreApplication::processEvents();
            const QFontMetrics metrics(reading->font());
            // The label centres its text vertically, so the text's top is the label's y plus half
            // of the spare height, and the ascent leads from there to the baseline. In a label 26
            // high at y 10, with a font height of 20 and an ascent of 16, that is 10 + 3 + 16 =
            // 29.
            const int baseline = reading->y() + (reading->height() - metrics.height()) / 2 + metrics.ascent();
            // One pixel of tolerance covers the halving of an odd spare height.
            QVERIFY2(std::abs(trend->geometry().bottom() + 1 - baseline) <= 1,
                     qPrintable(u"%1 %2"_s.arg(trend->geometry().bottom() + 1).arg(baseline)));
            QVERIFY(trend->x() - (reading->x() + reading->width()) >= 20);
        }
        // Still at the narrow width: here the gap is exactly the minimum, not just above it.
        QCOMPARE(trend->x() - (reading->x() + reading->width()), 20);
        QLabel *symbol = nullptr;
        for (QLabel *label : warned.findChildren<QLabel *>())
            if (!symbol && !label->pixmap().isNull())
                symbol = label;
        QVERIFY(symbol);
        // The size is taken without the device pixel ratio, so the check also holds on a scaled
        // screen where the pixmap has more pixels.
        QCOMPARE(symbol->pixmap().deviceIndependentSize(), QSizeF(12, 12));

        int taps = 0;
        MonitoringMetricRow tappable(MonitoringMetricKind::disk, 50, std::nullopt, thresholds, coverage, [&] { ++taps; });
        tappable.resize(300, 140);
        // Clicks an empty corner of the card, away from the texts, and before the card has been
        // shown.
        QTest::mouseClick(&tappable, Qt::LeftButton, {}, QPoint(280, 120));
        QCOMPARE(taps, 1);
        // The whole card is the button: a click on its reading or footer text taps it too.
        tappable.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tappable));
        for (QLabel *text : {tappable.findChild<QLabel *>(QStringLiteral("MetricReading")),
                             tappable.findChild<QLabel *>(QStringLiteral("MetricFooterLine"))}) {
            QVERIFY(text);
            const QPoint at = text->mapTo(&tappable, text->rect().center());
            // QTest sends the click straight to the widget it is given, so the one under the
            // pointer is looked up here. childAt passes over children that are transparent to the
            // mouse and may return null; the click then goes to the card itself, in the card's
            // coordinates.
            QWidget *hit = tappable.childAt(at);
            QTest::mouseClick(hit ? hit : &tappable, Qt::LeftButton, {}, hit ? hit->mapFrom(&tappable, at) : at);
        }
        // One tap from the corner click and one from each of the two texts: each click must count
        // once, not once for the text and again for the card.
        QCOMPARE(taps, 3);
        MonitoringMetricRow plain(MonitoringMetricKind::disk, 50, std::nullopt, thresholds, coverage);
        plain.resize(300, 140);
        QTest::mouseClick(&plain, Qt::LeftButton, {}, QPoint(150, 70)); // no action: nothing happens
    }

    // The reading keeps to one line: in a narrow card it shrinks, but not under 70 % of its size.
    // The usage bar fills exactly its share of the track, also when that share is narrower
    // than the bar is high.
    void usageBarFillsItsShare()
    {
        const QColor fill(0xF8, 0x71, 0x71);
        // The track is 300 wide, so 0.01 should fill 3 columns, less than the bar's height of 5. A
        // fill that kept a minimum width equal to its height would show 5.
        for (const auto &[fraction, columns] : {std::pair{0.01, 3}, std::pair{0.5, 150}, std::pair{1.0, 300}}) {
            MonitoringUsageBar bar(fraction, fill, 5);
            bar.resize(300, 5);
            const QImage image = bar.grab().toImage();
            int filled = 0;
            for (int x = 0; x < image.width(); ++x) {
                const QColor seen = image.pixelColor(x, image.height() / 2);
                // Counts a column when its red and green together differ from the fill's by less
                // than 60, which lets in slightly blended edge pixels. Blue is not compared.
                filled += std::abs(seen.red() - fill.red()) + std::abs(seen.green() - fill.green()) < 60 ? 1 : 0;
            }
            QVERIFY2(std::abs(filled - columns) <= 1, qPrintable(u"%1: %2 columns"_s.arg(fraction).arg(filled)));
        }
    }

    void metricReadingShrinksBeforeItIsCut()
    {
        const MonitoringThresholds thresholds;
        for (const std::optional<double> percent : {std::optional<double>(50), std::optional<double>()}) {
            // A number is set at 22 pixels and the "Not collected" text at 13, so each has its own
            // lower limit: 22 * 0.7 rounds to 15 and 13 * 0.7 to 9.
            const int full = percent ? 22 : 13;
            MonitoringMetricRow row(MonitoringMetricKind::cpu, percent, std::nullopt, thresholds, {});
            row.resize(400, row.sizeHint().height());
            row.show();
            QVERIFY(QTest::qWaitForWindowExposed(&row));
            auto *reading = row.findChild<QLabel *>(QStringLiteral("MetricReading"));
            QVERIFY(reading);
            QCOMPARE(reading->font().pixelSize(), full);
            QCOMPARE(reading->text(), percent ? QStringLiteral("50%") : QStringLiteral("Not collected"));

            // The card's padding and the space of at least 12 after the reading.
            const int wide = reading->width();
            // Leaves the reading 80 % of the width it had at full size. That is above the 70 %
            // limit, so shrinking alone must make it fit and no ellipsis may appear.
            row.resize(28 + 12 + wide * 8 / 10, row.height());
            QTRY_VERIFY(reading->font().pixelSize() < full);
            QVERIFY(reading->font().pixelSize() >= qRound(full * 0.7));
            QVERIFY(!reading->text().contains(QChar(0x2026)));
            if (percent)
                continue;
            // A third of the full width is too little even at the smallest font, so the size stops
            // at 9 and the text is cut with an ellipsis instead. Only "Not collected" gets this
            // far.
            row.resize(28 + 12 + wide / 3, row.height());
            QTRY_COMPARE(reading->font().pixelSize(), qRound(full * 0.7));
            QVERIFY(reading->text().endsWith(QChar(0x2026)));
        }
    }

    void sparklineGeometry()
    {
        const QRectF rect(10, 0, 100, 50);
        // A single point has no line to draw, and neither has a rectangle without width; both give
        // an empty path.
        QVERIFY(monitoringSparklinePath(rect, {40}, 0, 100).isEmpty());
        QVERIFY(monitoringSparklinePath(QRectF(0, 0, 0, 50), {1, 2}, 0, 100).isEmpty());
        const QPainterPath two = monitoringSparklinePath(rect, {0, 100}, 0, 100);
        QCOMPARE(two.elementCount(), 2);
        // Values grow upwards while y grows downwards: 0 lies on the bottom edge at y 50, 100 on
        // the top edge at y 0. The x values start at the rectangle's own left edge, 10, and end at
        // 110.
        QCOMPARE(QPointF(two.elementAt(0)), QPointF(10, 50));
        QCOMPARE(QPointF(two.elementAt(1)), QPointF(110, 0));
        // Out-of-range values are clamped to the domain: -5 is drawn as 0 at y 50, 120 as 100 at y
        // 0. The third of three points lands on the right edge, 10 + 100 * 2 / 2 = 110.
        const QPainterPath clamped = monitoringSparklinePath(rect, {-5, 120, 50}, 0, 100);
        QCOMPARE(clamped.elementAt(0).y, 50.0);
        QCOMPARE(clamped.elementAt(1).y, 0.0);
        QCOMPARE(clamped.elementAt(2).x, 110.0); // by index, not time
        const QPainterPath flat = monitoringSparklinePath(rect, {7, 7}, 7, 7);
        QCOMPARE(flat.elementAt(1).y, 50.0); // a zero-wide domain lies on the bottom edge
        MonitoringSparklineView one(metricSeries({{0, 5}}), Qt::green, 22, true);
        // With fewer than two points the view asks for no room at all, whatever height it was
        // given.
        QCOMPARE(one.sizeHint(), QSize(0, 0));
    }

    // A host row's trend line is the sparkline view's, stroke and all.
    void hostRowSparklineIsTheView()
    {
        // The last value lies above 100, so the two drawings must also agree on values beyond the
        // scale.
        const QList<MetricPoint> points = metricSeries({{0, 10}, {60, 90}, {120, 30}, {180, 130}});
        const QColor tint(0xF5, 0x9E, 0x0B);
        MonitoringSparklineView view(points, tint, 11, false);
        view.resize(54, 11);
        QImage fromView(view.size(), QImage::Format_ARGB32_Premultiplied);
        fromView.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background, which the default flags would
        // paint. With it, the view's image would be opaque and could not match the row's.
        view.render(&fromView, {}, {}, QWidget::DrawChildren);
        QImage fromRow(view.size(), QImage::Format_ARGB32_Premultiplied);
        fromRow.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is read; an image should not be
            // used while a painter is still active on it.
            QPainter painter(&fromRow);
            drawSparkline(painter, points, tint, QRectF(0, 0, 54, 11));
        }
        // Two blank images would be equal as well, so at least one visible pixel is required
        // before the comparison counts.
        bool drawn = false;
        for (int y = 0; y < fromView.height() && !drawn; ++y)
            for (int x = 0; x < fromView.width() && !drawn; ++x)
                drawn = fromView.pixelColor(x, y).alpha() > 0;
        QVERIFY(drawn);
        QCOMPARE(fromRow, fromView);
    }

    void chartsTablesAndPickers()
    {
        const MonitoringMetricChart empty(MonitoringMetricKind::ram, metricSeries({{0, 5}}), Qt::green, MonitoringHistoryRange::m15, 80);
        QCOMPARE(empty.rangeCaption(), QStringLiteral("No history yet"));
        QVERIFY(empty.findChild<QLabel *>() != nullptr);
        QVERIFY(empty.plottedValues().isEmpty());
        // Without a chosen range the caption is worked out from the points: from 0 to 600 seconds
        // is 10 minutes.
        const MonitoringMetricChart chart(MonitoringMetricKind::ram, metricSeries({{0, 0}, {10, 120}, {600, 50}}), Qt::green,
                                          std::nullopt, 80);
        QCOMPARE(chart.rangeCaption(), QStringLiteral("Last 10m · 3 samples"));
        // The plotted values are the raw ones, 120 included; holding the line inside the body
        // happens only when it is drawn.
        QCOMPARE(chart.plottedValues(), (QList<double>{0, 120, 50}));

        // The line fills the body: 0 % on its bottom edge, 100 % and above on its top edge, the
        // first point on its left edge and the last on its right, whatever their times.
        struct Drawn {
            QList<std::pair<int, double>> points;
            QPoint at; // in the body, edges written as -1 (right, bottom) and 0 (left, top)
        };
        // The first two cases are flat lines at the top and bottom edge, looked for at mid-width.
        // The last two run at half height and are looked for at the left and right edge; their
        // times 0, 10 and 600 are far from even, so a line that stopped short of an edge would be
        // noticed.
        for (const Drawn &drawn : {Drawn{{{0, 120}, {5, 120}}, {-2, 0}}, Drawn{{{0, 0}, {5, 0}}, {-2, -1}},
                                   Drawn{{{0, 50}, {10, 50}, {600, 50}}, {0, -3}},
                                   Drawn{{{0, 50}, {10, 50}, {600, 50}}, {-1, -3}}}) {
            MonitoringMetricChart lined(MonitoringMetricKind::cpu, metricSeries(drawn.points), QColor(255, 0, 0),
                                        std::nullopt, 40);
            lined.resize(300, lined.sizeHint().height());
            // The chart is never shown, so its layout is run by hand; until then the body has no
            // final geometry.
            lined.layout()->activate();
            QWidget *body = lined.findChild<QWidget *>(QStringLiteral("MetricChartBody"));
            QVERIFY(body);
            QCOMPARE(body->height(), 40);
            const QImage image = body->grab().toImage();
            const auto edge = [](int at, int size) { return at < 0 ? size + at : at; };
            // Across a 3-pixel band from the named spot inward, some pixel is the line's red.
            bool red = false;
            // Besides the edges, -2 in x stands for the middle of the width and -3 in y for the
            // middle of the height. They are tested before edge() is used, which would read them
            // as 2 or 3 pixels from the far side. In a body 40 high, -1 gives row 39 and -3 gives
            // row 20.
            const int x0 = drawn.at.x() == -2 ? image.width() / 2 : edge(drawn.at.x(), image.width());
            const int y0 = drawn.at.y() == -3 ? image.height() / 2 : edge(drawn.at.y(), image.height());
            for (int dx = -2; dx <= 2; ++dx)
                for (int dy = -2; dy <= 2; ++dy) {
                    const QPoint p(x0 + dx, y0 + dy);
                    // Near an edge part of the 5 by 5 square falls outside the image and is
                    // skipped: with y0 = 0 only rows 0 to 2 remain.
                    if (image.rect().contains(p)) {
                        const QColor c = image.pixelColor(p);
                        // The limits are wide so that a blended edge pixel of the line still
                        // counts as red.
                        red = red || (c.red() > 120 && c.green() < 80 && c.blue() < 80);
                    }
                }
            QVERIFY2(red, qPrintable(QStringLiteral("no line at %1,%2 of %3x%4").arg(x0).arg(y0).arg(image.width()).arg(image.height())));
        }

        const QList<MonitoringProcessTable::Process> processes{{"a", 0}, {"b", 100}, {"c", 3.14159}, {"d", 1}, {"e", 2}, {"f", 3}};
        // The row count is the smaller of the limit and the number of processes: 6 capped at 5,
        // none for a limit of 0, and 2 when only 2 exist.
        QCOMPARE(MonitoringProcessTable(processes, 5).rowCount(), 5);
        QCOMPARE(MonitoringProcessTable(processes, 0).rowCount(), 0);
        QCOMPARE(MonitoringProcessTable(processes.mid(0, 2), 5).rowCount(), 2);
        // The rows' stripes stay inside the table's rounded corners: the last row's corner
        // shows no stripe, its middle does.
        {
            MonitoringProcessTable table(processes, 5);
            table.resize(300, table.sizeHint().height());
            table.layout()->activate();
            const QImage image = table.grab().toImage();
            const QColor stripe(QStringLiteral("#252525"));
            // The fifth row has index 4, and even indices carry the stripe. Four pixels up from
            // the bottom at mid-width is inside that row.
            QCOMPARE(image.pixelColor(image.width() / 2, image.height() - 4), stripe);
            QVERIFY(image.pixelColor(1, image.height() - 2) != stripe);
            QVERIFY(image.pixelColor(image.width() - 2, image.height() - 2) != stripe);
            // A read-only view: nothing in it answers the pointer, not even with a tooltip.
            for (const QWidget *child : table.findChildren<QWidget *>())
                QVERIFY2(child->toolTip().isEmpty(), qPrintable(child->toolTip()));
        }
        QCOMPARE(processCpuText(0), QStringLiteral("0.0%"));
        QCOMPARE(processCpuText(3.14159), QStringLiteral("3.1%"));
        QCOMPARE(processRowBackground(4), QStringLiteral("#252525"));
        QCOMPARE(processRowBackground(3), QStringLiteral("#1E1E1E"));

        using R = MonitoringHistoryRange;
        MonitoringHistoryRangePicker single({R::h1}, R::h1);
        QVERIFY(single.isHidden());
        MonitoringHistoryRangePicker picker({R::m15, R::h1, R::h6, R::h24}, R::h1);
        QSignalSpy chosen(&picker, &MonitoringHistoryRangePicker::rangeChosen);
        picker.findChild<QPushButton *>("h6")->click();
        // Choosing the selected range again still emits the signal, so a listener must cope with a
        // repeat of the same value.
        picker.findChild<QPushButton *>("h6")->click(); // the selected one is set again
        QCOMPARE(chosen.size(), 2);
        QCOMPARE(picker.selection(), R::h6);

        QVERIFY(MonitoringReasonList({}).isHidden());
        QVERIFY(MonitoringActionBar({}).isHidden());
        int runs = 0;
        MonitoringActionBar bar({{"refresh", "arrow.clockwise", "Refresh", true, [&] { ++runs; }},
                                 {"open", "terminal", "Open Terminal", false, {}}});
        bar.findChild<QPushButton *>("refresh")->click();
        // This action has no callback. Calling an empty std::function throws, so the bar has to
        // check before it runs one.
        bar.findChild<QPushButton *>("open")->click();
        QCOMPARE(runs, 1);

        // The button needs both a title and an action. Each of these two calls leaves out one of
        // them, and actionButton() must then return null, so callers have to check it.
        QVERIFY(!MonitoringEmptyState("tray", "No hosts", "Add one.", QStringLiteral("Add"), {}).actionButton());
        QVERIFY(!MonitoringEmptyState("tray", "No hosts", "Add one.", std::nullopt, [] {}).actionButton());
        int adds = 0;
        MonitoringEmptyState withAction("tray", "No hosts", "Add one.", QStringLiteral("Add"), [&] { ++adds; });
        withAction.actionButton()->click();
        QCOMPARE(adds, 1);
    }

    void thresholdEditorClampsAndSavesOnlyChanges()
    {
        // The settings go to a file in the test's own folder, so the store starts from its
        // defaults and the user's real preferences stay untouched.
        UserDefaults defaults(test::makeTestFolder("editor") + "/defaults.ini");
        MonitoringThresholdStore store(defaults);
        MonitoringThresholdEditor editor(store);
        using K = MonitoringMetricKind;
        QCOMPARE(editor.valueText(K::cpu, false), QStringLiteral("90%"));

        // The arguments are the metric, whether it is the critical value, and whether to step up.
        // Five steps take the warning from 90 to 95; the sixth would pass the critical value and
        // changes nothing.
        for (int i = 0; i < 6; ++i)
            editor.stepButton(K::cpu, false, true)->click();
        QCOMPARE(store.thresholds().cpu, (MonitoringThreshold{95, 95})); // stops at the critical
        // Both values now stand at 95, so a step down would put the critical value below the
        // warning.
        editor.stepButton(K::cpu, true, false)->click();
        QCOMPARE(store.thresholds().cpu.critical, 95.0); // and the critical at the warning
        QCOMPARE(editor.valueText(K::cpu, false), QStringLiteral("95%"));

        for (int i = 0; i < 10; ++i)
            editor.stepButton(K::disk, true, true)->click();
        QCOMPARE(store.thresholds().disk.critical, 100.0);
        // Starts from the stored record, so setting the memory values keeps the CPU and disk
        // changes made above.
        MonitoringThresholds low = store.thresholds();
        low.ram = {1.5, 50};
        QVERIFY(store.setThresholds(low));
        // The first step would give 1.5 - 1 = 0.5 and is held at the lower limit of 1; the second
        // finds the value there and leaves it.
        editor.stepButton(K::ram, false, false)->click();
        editor.stepButton(K::ram, false, false)->click();
        QCOMPARE(store.thresholds().ram.warning, 1.0);
        // A stored fraction moves by whole steps and shows truncated.
        low = store.thresholds();
        low.ram = {92.6, 95};
        QVERIFY(store.setThresholds(low));
        // The store was changed from outside the editor, so its text has to follow the store and
        // not only its own buttons.
        QCOMPARE(editor.valueText(K::ram, false), QStringLiteral("92%"));
        editor.stepButton(K::ram, false, true)->click();
        // The fraction survives the step: 92.6 + 1 = 93.6. Shown truncated it reads "93%", where
        // rounding would give "94%".
        QCOMPARE(store.thresholds().ram.warning, 93.6);
        QCOMPARE(editor.valueText(K::ram, false), QStringLiteral("93%"));

        editor.findChild<QPushButton *>("ResetThresholds")->click();
        QCOMPARE(store.thresholds(), MonitoringThresholds::defaults());
        // A reset that changes nothing writes nothing.
        defaults.remove(MonitoringThresholdStore::defaultsKey);
        editor.findChild<QPushButton *>("ResetThresholds")->click();
        QVERIFY(!defaults.contains(MonitoringThresholdStore::defaultsKey));
        QCOMPARE(thresholdValueText(92.6), QStringLiteral("92%"));
    }

    void gallery()
    {
        UserDefaults defaults(test::makeTestFolder("gallery") + "/defaults.ini");
        // Declared before the page, so it is destroyed after it: the threshold editor placed on
        // the page works on this store until the page deletes it.
        MonitoringThresholdStore store(defaults);
        QWidget page;
        page.setAutoFillBackground(true);
        QPalette palette = page.palette();
        palette.setColor(QPalette::Window, QColor("#111213"));
        page.setPalette(palette);
        // Widgets below are created without a parent. Adding their layouts to the page's grid
        // hands them to the page, which deletes them when it goes out of scope.
        auto *grid = new QGridLayout(&page);
        grid->setContentsMargins(16, 16, 16, 16);
        grid->setSpacing(14);

        auto *indicators = new QVBoxLayout;
        indicators->setSpacing(10);
        auto *dots = new QHBoxLayout;
        // Each state appears twice, fresh and then stale, so filled dot and ring stand side by
        // side in the picture.
        for (const S s : {S::healthy, S::warning, S::critical, S::unknown, S::offline}) {
            dots->addWidget(new MonitoringHealthDot(s, false, 10));
            dots->addWidget(new MonitoringHealthDot(s, true, 10));
        }
        dots->addStretch();
        indicators->addLayout(dots);
        auto *badges = new QHBoxLayout;
        badges->addWidget(new MonitoringHealthBadge(S::critical, false));
        badges->addWidget(new MonitoringHealthBadge(S::warning, true));
        badges->addWidget(new MonitoringHealthBadge(S::offline, false));
        badges->addStretch();
        indicators->addLayout(badges);
        // Measured from the real time, unlike the tests above, because this label keeps its own
        // clock. It is kept in a variable for the check at the end.
        auto *fresh = new MonitoringFreshnessLabel(widgetSnapshot(S::healthy, QDateTime::currentDateTimeUtc().addSecs(-130), false), false, 11);
        indicators->addWidget(fresh);
        indicators->addWidget(new MonitoringFreshnessLabel(
            widgetSnapshot(S::warning, QDateTime::currentDateTimeUtc().addSecs(-900), true), false, 11));
        // Updating without any earlier reading, which shows the "Probing…" text.
        indicators->addWidget(new MonitoringFreshnessLabel(widgetSnapshot(S::unknown, std::nullopt, false), true, 11));
        indicators->addWidget(new MonitoringReasonList(
            {{MonitoringMetricKind::disk, S::critical, "Disk at 97%", QStringLiteral("Root filesystem above the 95% critical threshold")},
             {MonitoringMetricKind::cpu, S::warning, "CPU at 91%", std::nullopt},
             {std::nullopt, S::healthy, "Memory within thresholds", QStringLiteral("12.1 GB of 16 GB in use")}}));
        indicators->addWidget(new MonitoringActionBar({{"refresh", "arrow.clockwise", "Refresh", true, {}},
                                                       {"term", "terminal", "Open Terminal", false, {}},
                                                       {"health", "stethoscope", "Health Check", false, {}}}));
        indicators->addWidget(new MonitoringHistoryRangePicker(
            {MonitoringHistoryRange::m15, MonitoringHistoryRange::h1, MonitoringHistoryRange::h6, MonitoringHistoryRange::h24},
            MonitoringHistoryRange::h1));
        indicators->addStretch();
        grid->addLayout(indicators, 0, 0);

        auto *rows = new QVBoxLayout;
        rows->setSpacing(10);
        const MonitoringThresholds thresholds;
        rows->addWidget(new MonitoringMetricRow(MonitoringMetricKind::cpu, 42.6, QStringLiteral("8 cores · load 1.2"),
                                                thresholds, metricWave(30, 40), [] {}));
        rows->addWidget(new MonitoringMetricRow(MonitoringMetricKind::ram, 91, std::nullopt, thresholds, metricWave(30, 86)));
        // This wave climbs past 100 in places, so the picture also shows how the trend line treats
        // values beyond the scale.
        rows->addWidget(new MonitoringMetricRow(MonitoringMetricKind::disk, 97, std::nullopt, thresholds, metricWave(30, 93)));
        rows->addWidget(new MonitoringMetricRow(MonitoringMetricKind::disk, std::nullopt, std::nullopt, thresholds, {}));
        grid->addLayout(rows, 0, 1);

        auto *charts = new QVBoxLayout;
        charts->setSpacing(10);
        charts->addWidget(new MonitoringMetricChart(MonitoringMetricKind::cpu, metricWave(40, 45), QColor("#34C759"),
                                                    MonitoringHistoryRange::m15, 70));
        charts->addWidget(new MonitoringMetricChart(MonitoringMetricKind::ram, {}, QColor("#F59E0B"), std::nullopt, 70));
        // Six processes for a limit of five, so the last is left out; the overlong name shows what
        // a narrow column does with it.
        charts->addWidget(new MonitoringProcessTable({{"postgres: checkpointer", 41.5}, {"node /opt/app/server.js", 12},
                                                      {"kworker/0:1-events_power_efficient_long_name", 3.14159},
                                                      {"sshd", 0.4}, {"systemd-journald", 0.1}, {"cron", 0}},
                                                     5));
        charts->addStretch();
        grid->addLayout(charts, 0, 2);

        auto *editor = new MonitoringThresholdEditor(store);
        grid->addWidget(editor, 1, 0);
        // Takes row 1 from column 1 and spans one row and two columns, filling the space beside
        // the editor.
        grid->addWidget(new MonitoringEmptyState("server.rack", "No SSH hosts",
                                                 "Add an SSH session to watch its CPU, memory and disk here.",
                                                 QStringLiteral("New Session…"), [] {}),
                        1, 1, 1, 2);
        grid->setColumnMinimumWidth(1, 300);
        grid->setColumnMinimumWidth(2, 320);
        page.resize(1080, 820);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        test::saveShot(page, "monitoring-widgets");
        // 130 seconds are 2 whole minutes, and the text holds until 180, which leaves 50 seconds
        // for building the page and taking the picture.
        QVERIFY(fresh->text().startsWith("Updated 2m ago"));
    }
};

OBRE_TEST(MonitoringWidgetsTest)
#include "MonitoringWidgetsTest.moc"
