/*
 * Builds time labels and checks their text, their tooltip and when they refresh. Each label gets
 * its clock as a lambda, so a test decides what time it is: one that needs time to pass changes
 * the captured variable and then fires the timer's timeout itself. The refresh timer is shared by
 * all labels, so whether it runs depends on every label shown at that moment. Functions ending in
 * _data fill the table whose rows Qt Test feeds one by one to the function of the same name.
 */
#include "platform/ui/OBRETimeText.h"
#include "TestRegistry.h"

#include <QTest>

using namespace obre;
using Style = OBRETime::Style;
using Value = OBRETimeText::Value;

namespace {

// The rows below rest on this instant: 300 seconds earlier is 10:10:00 on the same day, which
// gives "5m ago", "Today" and "2025-03-04T10:10:00Z" for one and the same date.
const QDateTime timeTextNow = QDateTime(QDate(2025, 3, 4), QTime(10, 15), Qt::UTC);

} // namespace

class OBRETimeTextTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheStyledTextWithTheFullDateAsTooltip_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("hasDate");
        QTest::addColumn<bool>("showsTooltip");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("tooltip");
        const int relative = int(Style::relative), full = int(Style::full), raw = int(Style::raw);
        QTest::newRow("relative with tooltip") << relative << true << true << "5m ago" << true;
        QTest::newRow("relative without tooltip") << relative << true << false << "5m ago" << false;
        QTest::newRow("short calendar") << int(Style::absoluteShort) << true << true << "Today" << true;
        // The empty text is a marker: the test then expects OBRETime::fullText() of the date. No
        // tooltip appears although it is asked for, as it would only repeat the label.
        QTest::newRow("full never") << full << true << true << QString() << false;
        QTest::newRow("raw never") << raw << true << true << "2025-03-04T10:10:00Z" << false;
        QTest::newRow("no date") << relative << false << true << "\u2014" << false;
        QTest::newRow("no date, raw") << raw << false << true << "\u2014" << false;
    }

    void showsTheStyledTextWithTheFullDateAsTooltip()
    {
        QFETCH(int, style);
        QFETCH(bool, hasDate);
        QFETCH(bool, showsTooltip);
        QFETCH(QString, text);
        QFETCH(bool, tooltip);
        const std::optional<QDateTime> date =
            hasDate ? std::optional(timeTextNow.addSecs(-300)) : std::optional<QDateTime>();
        OBRETimeText view({date, Style(style), showsTooltip, false}, nullptr, [] { return timeTextNow; });
        // The date is dereferenced only for an empty expected text or an expected tooltip. A new
        // row without a date must therefore give a text and expect no tooltip.
        QCOMPARE(view.text(), text.isEmpty() ? OBRETime::fullText(*date) : text);
        QCOMPARE(view.toolTip(), tooltip ? OBRETime::fullText(*date) : QString());
    }

    void refreshesEveryThirtySecondsOnlyTheTextsThatChangeWithTime_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("autoRefresh");
        QTest::addColumn<bool>("refreshes");
        QTest::newRow("relative") << int(Style::relative) << true << true;
        QTest::newRow("relative short") << int(Style::relativeShort) << true << true;
        QTest::newRow("short calendar") << int(Style::absoluteShort) << true << true;
        QTest::newRow("compact") << int(Style::compact) << true << false;
        QTest::newRow("full") << int(Style::full) << true << false;
        QTest::newRow("raw") << int(Style::raw) << true << false;
        QTest::newRow("relative, refresh off") << int(Style::relative) << false << false;
    }

    void refreshesEveryThirtySecondsOnlyTheTextsThatChangeWithTime()
    {
        QFETCH(int, style);
        QFETCH(bool, autoRefresh);
        QFETCH(bool, refreshes);
        QDateTime now = timeTextNow;
        const QDateTime date = timeTextNow.addSecs(-40);
        // The clock captures now by reference, so the assignment further down moves the label's
        // time too; now is declared first because it must outlive the view.
        OBRETimeText view({date, Style(style), true, autoRefresh}, nullptr, [&now] { return now; });
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QTimer &timer = view.refreshTimer();
        QCOMPARE(timer.isActive(), refreshes);
        if (!refreshes)
            return;
        QCOMPARE(timer.interval(), 30'000);
        const QString before = view.text();
        now = now.addDays(2);
        // Fires the timer's signal by name, since QTimer::timeout is private to QTimer and cannot
        // be emitted from here. The label updates within this call, without a wait of 30 seconds.
        QMetaObject::invokeMethod(const_cast<QTimer *>(&timer), "timeout");
        QCOMPARE_NE(view.text(), before);
        QCOMPARE(view.text(), OBRETime::format(date, Style(style), now));
        view.hide();
        QVERIFY(!timer.isActive());
    }

    // Every shown label refreshes on one timer; a hidden or deleted one leaves it, and the timer
    // stops with the last.
    void shownLabelsShareOneRefresh()
    {
        QDateTime now = timeTextNow;
        const auto clock = [&now] { return now; };
        const Value relative{timeTextNow.addSecs(-40), Style::relative, false, true};
        QWidget window;
        auto *first = new OBRETimeText(relative, &window, clock);
        auto *second = new OBRETimeText(relative, &window, clock);
        auto *third = new OBRETimeText(relative, &window, clock);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QTimer &timer = OBRETimeText::refreshTimer();
        QVERIFY(timer.isActive());
        QVERIFY(first->isRefreshing() && second->isRefreshing() && third->isRefreshing());

        // Two ways of leaving the refresh: first is hidden but lives on, third is destroyed and
        // thereby also leaves its parent window. Only second may follow the clock now, and it
        // alone keeps the timer running.
        first->hide();
        delete third;
        const QString before = first->text();
        now = now.addDays(2);
        QMetaObject::invokeMethod(const_cast<QTimer *>(&timer), "timeout");
        QCOMPARE(second->text(), OBRETime::format(relative.date, Style::relative, now));
        QCOMPARE(first->text(), before);
        QVERIFY(timer.isActive());

        // Shown again, it catches up at once and refreshes with the others.
        first->show();
        QCOMPARE(first->text(), second->text());
        QVERIFY(first->isRefreshing());
        // Hiding the window hides its children with it, so the last two labels leave without being
        // hidden one by one.
        window.hide();
        QVERIFY(!first->isRefreshing() && !second->isRefreshing());
        QVERIFY(!timer.isActive());
    }
};

OBRE_TEST(OBRETimeTextTest)
#include "OBRETimeTextTest.moc"
