#include "ActivityFixture.h"
#include "RsyslogFixture.h"
#include "SaveShot.h"
#include "TestHome.h"
#include "TestRegistry.h"
#include "activity/ActivityLog.h"
#include "activity/ui/AuditSettingsSheet.h"
#include "activity/ui/EventList.h"
#include "activity/ui/HistoryMainView.h"
#include "activity/ui/HistorySidebarPanel.h"
#include "activity/ui/LogColumns.h"
#include "activity/ui/ProgressStrip.h"
#include "activity/ui/SidebarCategoryList.h"
#include "platform/ui/RevealArea.h"
#include "activity/HistoryFilters.h"
#include "console/AppLogger.h"
#include "logging/AuditLogStore.h"
#include "logging/SIEMConfig.h"
#include "logging/SyslogExporter.h"
#include "platform/UserDefaults.h"
#include "platform/ui/DismissableModal.h"
#include "platform/ui/SwitchToggle.h"

#include "activity/ui/ActivityStyle.h"

#include <QAbstractButton>
#include <functional>
#include <QApplication>
#include <QJsonObject>
#include <QJsonDocument>
#include <QTimer>
#include <QMenu>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QRegularExpression>

using namespace obre;
using obre::test::RsyslogFixture;

// The Activity view over a real audit log: day groups, filters, the sidebar's filters, the
// clear flow (seen by a real syslog collector) and the audit settings sheet.
class ActivityViewTest : public QObject {
    Q_OBJECT

    struct Fixture {
        QTemporaryDir dir{obre::test::TestHome::current().root() + "/activity-view-XXXXXX"};
        QString logPath = dir.path() + "/audit.log.jsonl";
        UserDefaults defaults{dir.path() + "/defaults.conf"};
        AppLogger logger;
        QObject window;
        HistoryFilters &filters = HistoryFilters::of(window);
        std::unique_ptr<AuditLogStore> store;

        // Shows the view at the given size and waits until it is on screen.
        bool shown(QWidget &view, QSize size = QSize(1000, 650))
        {
            view.resize(size);
            view.show();
            return QTest::qWaitForWindowExposed(&view);
        }

        // Events over three days, written as earlier runs left them.
        void writeLog()
        {
            QFile file(logPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QDateTime now = QDateTime::currentDateTime();
            struct Row {
                int minutesBefore;
                AuditCategory category;
                AuditResult result;
                const char *action;
                const char *target;
                const char *message;
            };
            const qint64 sinceMidnight = QTime(0, 0).secsTo(now.time()) / 60;
            const Row rows[] = {
                {int(sinceMidnight + 24 * 60 + 200), AuditCategory::runbook, AuditResult::success, "runbook_run",
                 "Rotate certificates", "Runbook finished in 42s"},
                {int(sinceMidnight + 24 * 60 + 90), AuditCategory::kubernetes, AuditResult::success,
                 "kubernetes.deployment.scaled", "payments/api", "Scaled deployment api to 4 replicas"},
                {int(sinceMidnight + 30), AuditCategory::tunnel, AuditResult::failure, "tunnel.start_failed", "db-forward",
                 "Tunnel db-forward could not bind 127.0.0.1:15432"},
                {int(sinceMidnight + 5), AuditCategory::security, AuditResult::denied, "prod_access_denied", "db-prod-1",
                 "PROD access denied: approval expired"},
                {int(std::min<qint64>(sinceMidnight, 40)), AuditCategory::session, AuditResult::success,
                 "session_opened", "web-01", "Opened SSH session web-01"},
                {int(std::min<qint64>(sinceMidnight, 3)), AuditCategory::sftp, AuditResult::started,
                 "sftp.upload_started", "web-01", "Uploading release.tar.gz"},
            };
            for (const Row &row : rows) {
                AuditEvent e = obre::test::fixtureEvent(0, row.category, row.result, QString::fromLatin1(row.action),
                                                        QStringLiteral("alice"), QString::fromLatin1(row.target),
                                                        QString::fromLatin1(row.message));
                e.timestamp = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() - row.minutesBefore * 60LL, Qt::UTC);
                e.machineName = QStringLiteral("ws-01");
                e.environment = QStringLiteral("prod");
                e.details = {{QStringLiteral("duration"), QStringLiteral("%1s").arg(row.minutesBefore % 60)}};
                file.write(e.toJsonLine() + '\n');
            }
        }

        // `count` events ten seconds apart, of a few users and actions.
        void writeMany(int count)
        {
            QFile file(logPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const qint64 now = QDateTime::currentSecsSinceEpoch();
            const QStringList users{QStringLiteral("bob"), QStringLiteral("Alice"), QStringLiteral("carol")};
            for (int i = 0; i < count; ++i) {
                AuditEvent e = obre::test::fixtureEvent(0, AuditCategory::session, AuditResult::success,
                                                        QStringLiteral("session_opened"), users[i % users.size()],
                                                        QStringLiteral("web-%1").arg(i % 40),
                                                        QStringLiteral("Opened SSH session %1").arg(i));
                e.timestamp = QDateTime::fromSecsSinceEpoch(now - 10LL * (count - i), Qt::UTC);
                file.write(e.toJsonLine() + '\n');
            }
        }

        void open()
        {
            store = std::make_unique<AuditLogStore>(logPath, defaults, AuditIdentity{"alice", "Alice Example", "ws-01"});
            QVERIFY(QTest::qWaitFor([&] { return store->isLoaded(); }, 10000));
        }

        int lines() const
        {
            QFile file(logPath);
            file.open(QIODevice::ReadOnly);
            return int(file.readAll().count('\n'));
        }
    };

    static bool settled(ActivityLog &log, qint64 events)
    {
        return QTest::qWaitFor(
            [&] { return log.coversWholeLog() && !log.isQuerying() && qint64(log.result().ordered.size()) == events; },
            20000);
    }

    // The row as the list's delegate paints it into an image of its own, over the list's colour.
    static QImage paintedRow(QListView *list, EventListModel &model, int row)
    {
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, list->viewport()->width(), 0);
        option.widget = list;
        option.rect.setHeight(list->itemDelegate()->sizeHint(option, model.index(row)).height());
        QImage drawn(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(QColor(0x19, 0x1A, 0x1B));
        QPainter p(&drawn);
        list->itemDelegate()->paint(&p, option, model.index(row));
        return drawn;
    }

    // The list's first event row (the day headers come before it).
    static int firstEventRow(const EventListModel &model)
    {
        int row = 0;
        while (row < model.rowCount() && !model.event(row))
            ++row;
        return row;
    }

    static QMessageBox *openBox(const QString &name)
    {
        QMessageBox *found = nullptr;
        (void)QTest::qWaitFor([&] {
            for (QWidget *w : QApplication::allWidgets())
                if (w->objectName() == name && w->isVisible())
                    found = qobject_cast<QMessageBox *>(w);
            return found != nullptr;
        });
        return found;
    }

private slots:
    // The column titles pick the sort (a new column starts descending, the same one flips);
    // the handles after DATE, STATUS and TARGET resize their column within 60 ... 480 when the
    // drag ends, over their 26-high grip only; the divider before STATUS and the user column
    // never change.
    void columnHeaderSortsAndResizes()
    {
        LogColumnWidths widths;
        LogColumnHeaderRow header(widths);
        header.resize(1400, header.height());
        QCOMPARE(header.height(), 34);
        QList<std::pair<ActivitySortColumn, bool>> sorts;
        connect(&header, &LogColumnHeaderRow::sortChanged, this,
                [&](ActivitySortColumn column, bool newestFirst) { sorts.append({column, newestFirst}); });
        const auto click = [&](int x) { QTest::mouseClick(&header, Qt::LeftButton, {}, QPoint(x, 17)); };
        click(50); // DATE
        click(50);
        // Like a button, a title acts on a release over it: a press that leaves it, or another
        // button, changes nothing.
        QTest::mousePress(&header, Qt::LeftButton, {}, QPoint(1290, 17));
        QTest::mouseRelease(&header, Qt::LeftButton, {}, QPoint(400, 17));
        QTest::mouseClick(&header, Qt::RightButton, {}, QPoint(1290, 17));
        QCOMPARE(sorts.size(), 2);
        click(1290); // USER
        QCOMPARE(sorts, (QList<std::pair<ActivitySortColumn, bool>>{{ActivitySortColumn::date, false},
                                                                    {ActivitySortColumn::date, true},
                                                                    {ActivitySortColumn::user, true}}));

        const auto drag = [&](int x, int dx, int y = 17) {
            QTest::mousePress(&header, Qt::LeftButton, {}, QPoint(x, y));
            QTest::mouseMove(&header, QPoint(x + dx / 2, y));
            QTest::mouseRelease(&header, Qt::LeftButton, {}, QPoint(x + dx, y));
        };
        const auto all = [&] { return std::array{widths.date, widths.status, widths.target, widths.user}; };
        drag(809, 100); // the divider
        drag(192, 100, 2); // above the date handle's grip
        QCOMPARE(all(), (std::array{160, 90, 240, 120}));
        drag(936, -50); // status
        QCOMPARE(all(), (std::array{160, 60, 240, 120}));
        drag(192, 100); // date
        QCOMPARE(all(), (std::array{260, 60, 240, 120}));
        drag(14 + 260 + 18, 400);
        QCOMPARE(all(), (std::array{480, 60, 240, 120}));
        QCOMPARE(sorts.size(), 3);
    }

    // The title of the sorted column is drawn in #E8E8E8, every other one in #A0A0A0.
    void sortedTitleIsTheBrightOne()
    {
        LogColumnWidths widths;
        LogColumnHeaderRow header(widths);
        header.resize(1400, header.height());
        const auto brightest = [&](int from, int to) {
            const QImage image = header.grab().toImage();
            int most = 0;
            for (int x = from; x < to; ++x)
                for (int y = 0; y < image.height(); ++y)
                    most = std::max(most, image.pixelColor(x, y).red());
            return most;
        };
        // DATE spans 14 ... 174, USER 1232 ... 1352 (from the right: 14 inset, 16 chevron space).
        QCOMPARE(std::pair(brightest(14, 174), brightest(1232, 1352)), std::pair(0xE8, 0xA0));
        header.setSort(ActivitySortColumn::user, true);
        QCOMPARE(std::pair(brightest(14, 174), brightest(1232, 1352)), std::pair(0xA0, 0xE8));
    }

    // Over a resize handle's grip the pointer shows the left-right resize cursor; over the fixed
    // divider before STATUS, a title or off the grip it is the plain arrow.
    void resizeCursorOverTheHandlesOnly()
    {
        LogColumnWidths widths;
        LogColumnHeaderRow header(widths);
        header.resize(1400, header.height());
        const auto cursorAt = [&](int x, int y) {
            QMouseEvent move(QEvent::MouseMove, QPointF(x, y), header.mapToGlobal(QPointF(x, y)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&header, &move);
            return header.cursor().shape();
        };
        QCOMPARE(cursorAt(192, 17), Qt::SplitHCursor); // after DATE
        QCOMPARE(cursorAt(400, 17), Qt::ArrowCursor);  // the subject title
        QCOMPARE(cursorAt(936, 17), Qt::SplitHCursor); // after STATUS
        QCOMPARE(cursorAt(809, 17), Qt::ArrowCursor);  // the divider
        QCOMPARE(cursorAt(192, 2), Qt::ArrowCursor);   // above the grip
    }

    // The sorted title draws its chevron inside its column: at the narrowest status column the
    // title is cut short rather than the chevron pushed into the gap before the next handle.
    void sortedTitleKeepsItsChevronInItsColumn()
    {
        LogColumnWidths widths;
        LogColumnHeaderRow header(widths);
        header.resize(1000, header.height());
        header.dragHandle(ActivitySortColumn::status, -100);
        header.dragHandle(ActivitySortColumn::target, -300);
        header.setSort(ActivitySortColumn::status, true);
        // From the right: 14 inset, 16 chevron space, user 120, target 60 and the 18-point gaps
        // with their handle lines; the status column spans 638 ... 697, its handle line is at 716.
        const QImage image = header.grab().toImage();
        const auto inked = [&](int from, int to) {
            for (int x = from; x < to; ++x)
                for (int y = 0; y < image.height(); ++y)
                    if (image.pixelColor(x, y).lightness() > 150)
                        return true;
            return false;
        };
        QVERIFY(inked(638, 698));
        QVERIFY(!inked(698, 716));
    }

    // A day's line of text stands 2 points above what follows it: the first day's header above
    // the column titles, a later one above its rows and 12 points below the row before it.
    void dayHeadersStandOnTheirPadding()
    {
        Fixture f;
        f.writeLog();
        f.open();
        HistoryMainView view(f.filters, *f.store, f.defaults, f.logger);
        QVERIFY(f.shown(view, QSize(1200, 900)));
        QVERIFY(settled(view.log(), 6));
        // The first and last lines of the band holding the light title text.
        const auto ink = [](const QImage &band) {
            int top = -1, bottom = -1;
            for (int y = 0; y < band.height(); ++y)
                for (int x = 0; x < band.width(); ++x)
                    if (band.pixelColor(x, y).lightness() > 150) {
                        if (top < 0)
                            top = y;
                        bottom = y;
                        break;
                    }
            return std::pair{top, bottom};
        };
        auto *first = view.findChild<QWidget *>("firstDayHeader");
        const auto [firstTop, firstBottom] = ink(first->grab().toImage());
        QVERIFY2(firstTop >= 0 && first->height() - 1 - firstBottom <= 4, qPrintable(QString::number(firstBottom)));
        auto *list = view.findChild<QListView *>("eventList");
        int headerRow = -1;
        for (int row = 1; row < view.model().rowCount() && headerRow < 0; ++row)
            if (view.model().headerGroup(row))
                headerRow = row;
        QVERIFY(headerRow > 0);
        const QRect band = list->visualRect(view.model().index(headerRow));
        const auto [top, bottom] = ink(list->viewport()->grab(band).toImage());
        QVERIFY2(top >= 12 && top <= 16, qPrintable(QString::number(top)));
        QVERIFY2(band.height() - 1 - bottom <= 4, qPrintable(QString::number(band.height() - 1 - bottom)));
    }

    void listsEveryDayAndFilters()
    {
        Fixture f;
        f.writeLog();
        f.open();
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto *sidebar = new HistorySidebarPanel(f.filters, *f.store, &window);
        sidebar->setFixedWidth(316);
        row->addWidget(sidebar);
        auto *view = new HistoryMainView(f.filters, *f.store, f.defaults, f.logger, &window);
        row->addWidget(view, 1);
        window.resize(1500, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(settled(view->log(), 6));

        // Grouped by day: today, yesterday, the day before; the first day's header stands above
        // the columns, the others lead their rows.
        const QList<ActivityDayGroup> &groups = view->log().result().groups;
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups[0].title, QStringLiteral("Today"));
        QCOMPARE(groups[1].title, QStringLiteral("Yesterday"));
        QCOMPARE(groups[2].title, QLocale().toString(QDate::currentDate().addDays(-2), QStringLiteral("dddd, MMM d")));
        EventListModel &model = view->model();
        QCOMPARE(model.rowCount(), 6 + 2);
        QCOMPARE(model.headerGroup(int(groups[0].count)), std::optional<qsizetype>(1));
        model.toggleSelection(1);
        QVERIFY(model.selectedId().has_value());
        QTest::qWait(50);
        obre::test::saveShot(window, "activity-grouped-by-day");
        model.toggleSelection(1);
        QVERIFY(!model.selectedId());
        // One row at a time: tapping another moves the selection there.
        model.toggleSelection(0);
        model.toggleSelection(1);
        QCOMPARE(model.selectedId(), model.event(1)->id);
        const auto selected = model.selectedId();

        // The sidebar's failures filter and the view's own search narrow the list together.
        auto *failures = sidebar->findChild<QAbstractButton *>("quick.Failures");
        QVERIFY(failures);
        failures->click();
        QVERIFY(QTest::qWaitFor([&] { return !view->log().isQuerying() && view->log().result().ordered.size() == 1; }));
        QCOMPARE(f.filters.value().result, AuditResult::failure);
        failures = sidebar->findChild<QAbstractButton *>("quick.Failures");
        failures->click();
        QVERIFY(!f.filters.value().result);
        QVERIFY(QTest::qWaitFor([&] { return !view->log().isQuerying() && view->log().result().ordered.size() == 6; }));
        // Filtering keeps the selection: the row shows selected again once it is back.
        QCOMPARE(model.selectedId(), selected);
        QCOMPARE(model.event(1)->id, *selected);
        model.toggleSelection(1);
        QVERIFY(!model.selectedId());
        auto *search = view->findChild<QLineEdit *>("search");
        search->setFocus();
        QTest::keyClicks(search, "WEB-01");
        QVERIFY(QTest::qWaitFor([&] { return !view->log().isQuerying() && view->log().result().ordered.size() == 2; }));
        QTest::qWait(50);
        obre::test::saveShot(window, "activity-filtered");

        // Nothing matches: the empty state offers to clear the view's own filters.
        QTest::keyClicks(search, "zzz");
        QVERIFY(QTest::qWaitFor([&] { return !view->log().isQuerying() && view->log().result().ordered.empty(); }));
        auto *title = view->findChild<QLabel *>("emptyTitle");
        QCOMPARE(title->text(), QStringLiteral("No events match your filters"));
        view->findChild<QPushButton *>("emptyClearFilters")->click();
        QVERIFY(QTest::qWaitFor([&] { return !view->log().isQuerying() && view->log().result().ordered.size() == 6; }));
        QVERIFY(search->text().isEmpty());
        // Each of the view's own menus counts as a filter; clearing resets them all.
        const QList<std::function<void(ActivityViewFilters &)>> narrowings{
            [](ActivityViewFilters &v) { v.category = AuditCategory::web; },
            [](ActivityViewFilters &v) { v.severity = AuditSeverity::debug; },
            [](ActivityViewFilters &v) {
                v.result = AuditResult::cancelled;
                v.timeRange = ActivityTimeRange::week;
            },
        };
        for (const auto &narrow : narrowings) {
            ActivityViewFilters narrowed = view->filters();
            narrow(narrowed);
            view->setFilters(narrowed);
            QVERIFY(QTest::qWaitFor([&] { return !view->log().isQuerying() && view->log().result().ordered.empty(); }));
            QCOMPARE(title->text(), QStringLiteral("No events match your filters"));
            auto *clearAll = view->findChild<QPushButton *>("emptyClearFilters");
            QVERIFY(clearAll->isVisibleTo(view));
            clearAll->click();
            QVERIFY(QTest::qWaitFor([&] { return !view->log().isQuerying() && view->log().result().ordered.size() == 6; }));
            QVERIFY(view->filters() == ActivityViewFilters{});
        }

        // Page keys move an anchor a page at a time, within the list.
        view->findChild<QListView *>("eventList")->setFocus();
        view->movePage(HistoryMainView::pageStep);
        QCOMPARE(view->pageAnchorIndex(), 5);
        view->movePage(-HistoryMainView::pageStep);
        QCOMPARE(view->pageAnchorIndex(), 0);
        view->moveToEnd(true);
        QCOMPARE(view->pageAnchorIndex(), 5);

        // In a small window nothing overlaps or loses its label: the cards wrap within the view,
        // the menus keep their whole width, and the list scrolls sideways at the width every
        // column needs.
        window.resize(900, 500);
        QVERIFY(QTest::qWaitFor([&] { return view->width() < 600; }));
        QTest::qWait(50);
        const QList<QAbstractButton *> cards = view->findChildren<QAbstractButton *>(
            QRegularExpression(QStringLiteral("^card\\.")));
        QCOMPARE(cards.size(), 5);
        for (qsizetype i = 0; i < cards.size(); ++i)
            for (qsizetype j = i + 1; j < cards.size(); ++j)
                QVERIFY2(!cards[i]->geometry().intersects(cards[j]->geometry()),
                         qPrintable(cards[i]->objectName() + " overlaps " + cards[j]->objectName()));
        for (QAbstractButton *card : cards)
            QVERIFY(card->mapTo(view, QPoint(card->width(), 0)).x() <= view->width());
        for (const char *menu : {"timeRange", "category", "severity", "result", "sort"}) {
            auto *button = view->findChild<QToolButton *>(menu);
            QVERIFY(button);
            QVERIFY2(button->width() >= button->sizeHint().width(), menu);
        }
        QVERIFY(view->findChild<QListView *>("eventList")->width() >= LogColumnWidths::minLineWidth);
        obre::test::saveShot(window, "activity-small-window");
    }

    // Without events the list says so and offers nothing to clear; a sidebar selection that
    // matches nothing is not the view's own filter, so the same state stays.
    void emptyLogOffersNoClearing()
    {
        Fixture f;
        f.open();
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        auto *sidebar = new HistorySidebarPanel(f.filters, *f.store, &window);
        row->addWidget(sidebar);
        auto *view = new HistoryMainView(f.filters, *f.store, f.defaults, f.logger, &window);
        row->addWidget(view, 1);
        window.resize(1000, 650);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(settled(view->log(), 0));
        auto *title = view->findChild<QLabel *>("emptyTitle");
        auto *clear = view->findChild<QPushButton *>("emptyClearFilters");
        QTRY_COMPARE(title->text(), QStringLiteral("No history yet"));
        QVERIFY(!clear->isVisibleTo(view));

        sidebar->findChild<QAbstractButton *>("quick.Failures")->click();
        QCOMPARE(f.filters.value().result, AuditResult::failure);
        QVERIFY(QTest::qWaitFor([&] { return !view->log().isQuerying(); }));
        QCOMPARE(title->text(), QStringLiteral("No history yet"));
        QVERIFY(!clear->isVisibleTo(view));
    }

    // An opened row shows every detail whole: a value of several lines takes as many lines.
    // In the view's share of a 1000x650 window the list is narrower than its columns and
    // scrolls sideways; the days' headers keep to the part that shows, so their titles and
    // counts ("4 events", not "4 eve") are whole wherever the list is scrolled.
    // The "Sessions" group folds and opens in motion, from the chevron and from its own row
    // (which also clears a session category), the rest of the panel kept as it is.
    // Each quick card turns its own filter on from whatever it was, and a second press turns it
    // off; the other two filters stay as they are.
    void quickCardsToggleTheirFilter_data()
    {
        using F = ActivityExternalFilters;
        using R = ActivityTimeRange;
        QTest::addColumn<QString>("card");
        QTest::addColumn<F>("before");
        QTest::addColumn<F>("pressed");
        QTest::addColumn<F>("again");
        const F tunnelsThisWeek{AuditCategory::tunnel, AuditResult::failure, R::week};
        QTest::newRow("Today from a week") << "Today" << tunnelsThisWeek
                                           << F{AuditCategory::tunnel, AuditResult::failure, R::today}
                                           << F{AuditCategory::tunnel, AuditResult::failure, R::all};
        QTest::newRow("Failures from denied") << "Failures" << F{AuditCategory::tunnel, AuditResult::denied, R::week}
                                              << tunnelsThisWeek
                                              << F{AuditCategory::tunnel, std::nullopt, R::week};
        QTest::newRow("security from tunnels") << "security" << tunnelsThisWeek
                                               << F{AuditCategory::security, AuditResult::failure, R::week}
                                               << F{std::nullopt, AuditResult::failure, R::week};
    }
    void quickCardsToggleTheirFilter()
    {
        QFETCH(QString, card);
        QFETCH(ActivityExternalFilters, before);
        QFETCH(ActivityExternalFilters, pressed);
        QFETCH(ActivityExternalFilters, again);
        Fixture f;
        f.open();
        f.filters.set(before);
        HistorySidebarPanel panel(f.filters, *f.store);
        const auto press = [&] {
            auto *button = panel.findChild<QAbstractButton *>(QStringLiteral("quick.") + card);
            QVERIFY(button);
            button->click();
        };
        press();
        QCOMPARE(f.filters.value(), pressed);
        press();
        QCOMPARE(f.filters.value(), again);
    }

    void sessionsGroupFoldsAndOpensInMotion()
    {
        Fixture f;
        f.writeLog();
        f.open();
        HistorySidebarPanel panel(f.filters, *f.store);
        panel.resize(316, 650);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(settled(ActivityLog::of(*f.store), 6));
        RevealArea *rows = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            rows = panel.findChild<RevealArea *>("sessionsRows");
            return rows && rows->isVisible();
        }));
        auto *chevron = panel.findChild<QToolButton *>("sessionsChevron");
        QPointer<QWidget> heading = panel.findChild<QLabel *>();

        chevron->click();
        QVERIFY(!panel.sessionsExpanded());
        QVERIFY(rows->shown().isMoving());
        QVERIFY(QTest::qWaitFor([&] { return rows->isHidden(); }, 2000));
        QVERIFY(heading); // folded in place, not built anew
        obre::test::saveShot(panel, "history-sidebar-sessions-folded");

        f.filters.set({AuditCategory::terminal, std::nullopt, ActivityTimeRange::all});
        rows = panel.findChild<RevealArea *>("sessionsRows");
        QVERIFY(rows->isHidden()); // a chosen category inside the folded group keeps it folded
        chevron = panel.findChild<QToolButton *>("sessionsChevron");
        SidebarCategoryRow *sessions = nullptr;
        for (auto *row : panel.findChildren<SidebarCategoryRow *>())
            if (row->text().isEmpty() && row->parentWidget() == chevron->parentWidget())
                sessions = row;
        QVERIFY(sessions);
        QTest::mouseClick(sessions, Qt::LeftButton);
        QVERIFY(!f.filters.value().category);
        QVERIFY(panel.sessionsExpanded());
        rows = panel.findChild<RevealArea *>("sessionsRows");
        QVERIFY(rows->shown().isMoving());
        QVERIFY(QTest::qWaitFor([&] { return rows->shown().number() == 1.0 && rows->isVisible(); }, 2000));
        obre::test::saveShot(panel, "history-sidebar-sessions-open");

        // A category outside the group stays chosen; the open group stays open.
        f.filters.set({AuditCategory::monitoring, std::nullopt, ActivityTimeRange::all});
        for (auto *row : panel.findChildren<SidebarCategoryRow *>())
            if (row->text().isEmpty() && row->parentWidget() == panel.findChild<QToolButton *>("sessionsChevron")->parentWidget())
                sessions = row;
        QTest::mouseClick(sessions, Qt::LeftButton);
        QCOMPARE(f.filters.value().category, std::optional(AuditCategory::monitoring));
        QVERIFY(panel.sessionsExpanded());
    }

    // The Kubernetes row draws the logo in grey, its clear corners letting the row's tint through.
    void kubernetesLogoIsGreyOnTheRowsTint()
    {
        for (const bool selected : {false, true}) {
            SidebarCategoryRow row(QStringLiteral("Kubernetes"), QStringLiteral("square.3.layers.3d"), 1, selected,
                                   22, nullptr);
            row.resize(280, 26);
            QImage drawn(row.size(), QImage::Format_ARGB32_Premultiplied);
            drawn.fill(QColor(0x19, 0x1A, 0x1B));
            row.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
            const QColor tint = drawn.pixelColor(12, 13); // left of the logo
            QCOMPARE(drawn.pixelColor(22, 5).name(), tint.name()); // the logo's clear corner
            bool grey = true;
            for (int y = 5; y < 21 && !selected; ++y)
                for (int x = 22; x < 38; ++x) {
                    const QColor c = drawn.pixelColor(x, y);
                    grey = grey && std::abs(c.red() - c.green()) <= 2 && std::abs(c.green() - c.blue()) <= 2;
                }
            QVERIFY2(grey, "the logo is drawn in grey");
        }
    }

    // A row's category badge: the Kubernetes logo fills the badge to 4 points from its edges, in
    // its own colours; another category's symbol stays near the middle.
    void categoryBadgeInsetsTheLogoFourPoints()
    {
        const auto drawnBox = [](AuditCategory category) {
            QImage badge(30, 30, QImage::Format_ARGB32_Premultiplied);
            badge.fill(Qt::transparent);
            QPainter p(&badge);
            ActivityStyle::paintCategoryBadge(p, QRect(0, 0, 30, 30), category);
            p.end();
            QRect box;
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 30; ++x)
                    if (badge.pixelColor(x, y).alpha() > 200) // above the tint, which is translucent
                        box |= QRect(x, y, 1, 1);
            return box;
        };
        const QRect logo = drawnBox(AuditCategory::kubernetes);
        QVERIFY2(QRect(4, 4, 22, 22).contains(logo), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(logo.x()).arg(logo.y()).arg(logo.width()).arg(logo.height())));
        QVERIFY2(std::max(logo.width(), logo.height()) >= 21, qPrintable(QStringLiteral("%1x%2").arg(logo.width()).arg(logo.height())));
        const QRect symbol = drawnBox(AuditCategory::session);
        QVERIFY(!symbol.isEmpty());
        QVERIFY(QRect(7, 7, 16, 16).contains(symbol));
    }

    // Under the pointer a selected row keeps its amber tint; another row shows the hover fill,
    // and nothing once the pointer has left.
    void categoryRowHighlightFollowsSelectionThenPointer()
    {
        const auto drawnAt = [](SidebarCategoryRow &row) {
            QImage drawn(row.size(), QImage::Format_ARGB32_Premultiplied);
            drawn.fill(QColor(0x19, 0x1A, 0x1B));
            row.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
            return drawn.pixelColor(4, 13).name();
        };
        const auto send = [](QWidget &row, QEvent::Type type) {
            QEvent event(type);
            QApplication::sendEvent(&row, &event);
        };
        for (const bool selected : {false, true}) {
            SidebarCategoryRow row(QStringLiteral("Terminal"), QStringLiteral("terminal"), 3, selected, 10, nullptr);
            row.resize(280, 26);
            const QString idle = drawnAt(row);
            send(row, QEvent::Enter);
            const QString hovered = drawnAt(row);
            send(row, QEvent::Leave);
            if (selected) {
                QCOMPARE(hovered, idle);
                QVERIFY(idle != QStringLiteral("#191a1b"));
            } else {
                QCOMPARE(idle, QStringLiteral("#191a1b"));
                QCOMPARE(hovered, QStringLiteral("#33373e"));
            }
            QCOMPARE(drawnAt(row), idle);
        }
    }

    // The Export and more menus stand 10 apart at the header's trailing edge, centred on each other.
    void headerMenusStandTenApart()
    {
        Fixture f;
        f.open();
        HistoryMainView view(f.filters, *f.store, f.defaults, f.logger);
        QVERIFY(f.shown(view));
        auto *exportMenu = view.findChild<QToolButton *>("export");
        auto *more = view.findChild<QToolButton *>("more");
        QVERIFY(exportMenu && more);
        const QRect e(exportMenu->mapTo(&view, QPoint()), exportMenu->size());
        const QRect m(more->mapTo(&view, QPoint()), more->size());
        QCOMPARE(m.left() - (e.right() + 1), 10);
        QVERIFY2(std::abs((e.top() + e.bottom()) - (m.top() + m.bottom())) <= 1,
                 qPrintable(QStringLiteral("%1..%2 vs %3..%4").arg(e.top()).arg(e.bottom()).arg(m.top()).arg(m.bottom())));
    }

    // The column titles stand over the rows' columns whether or not the list shows its scroll
    // bar: the rows lose the bar's width, so the titles do too.
    void columnTitlesStayOverTheirColumnsBesideTheScrollBar()
    {
        Fixture f;
        f.writeMany(80);
        f.open();
        HistoryMainView view(f.filters, *f.store, f.defaults, f.logger);
        QVERIFY(f.shown(view));
        QVERIFY(settled(view.log(), 80));
        auto *list = view.findChild<QListView *>("eventList");
        auto *header = view.findChild<LogColumnHeaderRow *>();
        QVERIFY(list && header);
        QVERIFY(list->verticalScrollBar()->isVisible());
        EventListModel &model = view.model();
        const int row = firstEventRow(model);
        const QRect rowRect(list->viewport()->mapTo(&view, list->visualRect(model.index(row)).topLeft()),
                            QSize(list->viewport()->width(), list->visualRect(model.index(row)).height()));
        const QRect headerRect(header->mapTo(&view, QPoint()), header->size());
        const QImage image = view.grab().toImage();
        // The x of every upright line at least 19 pixels tall through the middle of `band`: the
        // header's handle lines and the rows' separators (glyphs are shorter).
        const auto uprightLines = [&](const QRect &band) {
            QList<int> xs;
            const int y = band.center().y();
            const auto lighter = [&](int x, int atY, int than) {
                return image.pixelColor(x, atY).lightness() > than + 12;
            };
            for (int x = band.left() + 2; x < band.right() - 2; ++x) {
                const int around = std::max(image.pixelColor(x - 2, y).lightness(), image.pixelColor(x + 2, y).lightness());
                bool tall = true;
                for (int dy = -9; dy <= 9 && tall; ++dy)
                    tall = lighter(x, y + dy, around);
                if (tall)
                    xs.append(x);
            }
            return xs;
        };
        const QList<int> titles = uprightLines(headerRect);
        // The titles' lines stand on the rows' separators.
        QCOMPARE(titles.size(), 4);
        QCOMPARE(titles, uprightLines(rowRect));
    }

    // An event row under the pointer takes the hover fill, and loses it once the pointer has left.
    void eventRowTakesTheHoverFill()
    {
        Fixture f;
        f.writeLog();
        f.open();
        HistoryMainView view(f.filters, *f.store, f.defaults, f.logger);
        QVERIFY(f.shown(view));
        QVERIFY(settled(view.log(), 6));
        auto *list = view.findChild<QListView *>("eventList");
        EventListModel &model = view.model();
        const int row = firstEventRow(model);
        const QRect rect = list->visualRect(model.index(row));
        QVERIFY(rect.isValid());
        // Between the date and its column separator: the card's own fill.
        const QPoint fill(rect.left() + 4, rect.center().y());
        const auto drawn = [&] { return list->viewport()->grab().toImage().pixelColor(fill).name(); };
        QCOMPARE(drawn(), QStringLiteral("#191a1b"));
        QTest::mouseMove(list->viewport(), rect.center());
        QTRY_COMPARE(drawn(), QStringLiteral("#23262c"));
        QTest::mouseMove(list->viewport(), list->visualRect(model.index(row + 1)).center());
        QTRY_COMPARE(drawn(), QStringLiteral("#191a1b"));
    }

    // Page Down, End and Home glide the list to their row rather than jump there.
    void pageKeysScrollTheListToTheirRowInMotion()
    {
        Fixture f;
        f.writeMany(80);
        f.open();
        HistoryMainView view(f.filters, *f.store, f.defaults, f.logger);
        QVERIFY(f.shown(view));
        QVERIFY(settled(view.log(), 80));
        auto *list = view.findChild<QListView *>("eventList");
        QScrollBar *bar = list->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QTRY_VERIFY(list->hasFocus()); // the keys work at once
        const auto rowTop = [&](qsizetype event) {
            return list->visualRect(view.model().index(view.model().rowOfEvent(event))).top();
        };

        QTest::keyClick(list, Qt::Key_PageDown);
        QCOMPARE(view.pageAnchorIndex(), qsizetype(HistoryMainView::pageStep));
        QVERIFY(rowTop(HistoryMainView::pageStep) > 0); // still on its way
        QVERIFY(QTest::qWaitFor([&] { return rowTop(HistoryMainView::pageStep) == 0; }, 2000));

        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(view.pageAnchorIndex(), qsizetype(79));
        QVERIFY(bar->value() < bar->maximum());
        QVERIFY(QTest::qWaitFor([&] { return bar->value() == bar->maximum(); }, 2000));

        QTest::keyClick(list, Qt::Key_Home);
        QCOMPARE(view.pageAnchorIndex(), qsizetype(0));
        QVERIFY(bar->value() > 0);
        QVERIFY(QTest::qWaitFor([&] { return bar->value() == 0; }, 2000));
    }

    void dayHeadersStayWholeWhenTheListScrollsSideways()
    {
        Fixture f;
        f.writeLog();
        f.open();
        HistoryMainView view(f.filters, *f.store, f.defaults, f.logger);
        QVERIFY(f.shown(view, QSize(683, 650)));
        QVERIFY(settled(view.log(), 6));
        QScrollBar *sideways = view.findChild<QScrollArea *>("listSideways")->horizontalScrollBar();
        QVERIFY(sideways->maximum() > 0);
        auto *first = view.findChild<QWidget *>("firstDayHeader");
        QWidget *rows = view.findChild<QListView *>("eventList")->viewport();
        int headerRow = -1;
        for (int row = 1; row < view.model().rowCount() && headerRow < 0; ++row)
            if (view.model().headerGroup(row))
                headerRow = row;
        QVERIFY(headerRow > 0);
        const auto shownBands = [&] {
            QApplication::processEvents();
            const QRect inList = view.findChild<QListView *>("eventList")->visualRect(view.model().index(headerRow));
            const QRect firstShown = first->visibleRegion().boundingRect();
            const QRect rowsShown = rows->visibleRegion().boundingRect();
            return std::pair{first->grab(QRect(firstShown.left(), 0, firstShown.width(), first->height())).toImage(),
                             rows->grab(QRect(rowsShown.left(), inList.top(), rowsShown.width(), inList.height())).toImage()};
        };
        // The title at the left end of what shows, the count at its right end (the list's own
        // scroll bar takes the last pixels once scrolled to the end).
        const auto ends = [](const QImage &band) {
            return std::pair{band.copy(0, 0, 240, band.height()), band.copy(band.width() - 80, 0, 80, band.height())};
        };
        const auto atStart = shownBands();
        sideways->setValue(sideways->maximum());
        const auto atEnd = shownBands();
        QVERIFY(ends(atStart.first) == ends(atEnd.first));
        QVERIFY(ends(atStart.second) == ends(atEnd.second));
    }

    void openedRowWrapsLongDetailValues()
    {
        Fixture f;
        {
            QFile file(f.logPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const qint64 now = QDateTime::currentSecsSinceEpoch();
            const QStringList diffs{QStringLiteral("-replicas: 2\n+replicas: 4\n-image: api:1\n+image: api:2"),
                                    QStringLiteral("-replicas: 2")};
            for (int i = 0; i < 2; ++i) {
                AuditEvent e = obre::test::fixtureEvent(0, AuditCategory::kubernetes, AuditResult::success,
                                                        QStringLiteral("kubernetes.yaml.applied"), QStringLiteral("alice"),
                                                        QStringLiteral("payments/api"),
                                                        QStringLiteral("Applied YAML %1").arg(i));
                e.timestamp = QDateTime::fromSecsSinceEpoch(now - 60LL * (i + 1), Qt::UTC);
                e.details = {{QStringLiteral("diff"), diffs[i]}};
                file.write(e.toJsonLine() + '\n');
            }
        }
        f.open();
        HistoryMainView view(f.filters, *f.store, f.defaults, f.logger);
        QVERIFY(f.shown(view, QSize(1200, 800)));
        QVERIFY(settled(view.log(), 2));
        auto *list = view.findChild<QListView *>();
        QVERIFY(list);
        EventListModel &model = view.model();
        QHash<QString, int> opened;
        for (int row = 0; row < model.rowCount(); ++row) {
            const std::optional<AuditEvent> e = model.event(row);
            if (!e)
                continue;
            model.toggleSelection(row);
            QStyleOptionViewItem option;
            option.rect = QRect(0, 0, list->viewport()->width(), 0);
            option.widget = list;
            opened[e->details.value(QStringLiteral("diff"))] =
                list->itemDelegate()->sizeHint(option, model.index(row)).height();
            model.toggleSelection(row);
        }
        QCOMPARE(opened.size(), 2);
        const int oneLine = opened.value(QStringLiteral("-replicas: 2"));
        const int fourLines = opened.value(QStringLiteral("-replicas: 2\n+replicas: 4\n-image: api:1\n+image: api:2"));
        QVERIFY2(fourLines >= oneLine + 30, // three more lines of the 11-point value font
                 qPrintable(QStringLiteral("%1 vs %2").arg(fourLines).arg(oneLine)));
        for (int row = 0; row < model.rowCount(); ++row)
            if (const auto e = model.event(row); e && e->details.value(QStringLiteral("diff")).contains(u'\n'))
                model.toggleSelection(row);
        for (const QSize size : {QSize(1000, 650), QSize(1600, 1000)}) {
            view.resize(size);
            QTest::qWait(50);
            obre::test::saveShot(view, QStringLiteral("activity-detail-wrapped-%1x%2").arg(size.width()).arg(size.height()));
        }
    }

    // An opened row's pills copy the event: as sorted JSON with an ISO 8601 time, and as its
    // one-line summary. The row's menu names the unfolding by the row's state and copies as well.
    void openedRowAndItsMenuCopyTheEvent()
    {
        Fixture f;
        {
            QFile file(f.logPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            AuditEvent e = obre::test::fixtureEvent(1, AuditCategory::kubernetes, AuditResult::cancelled,
                                                    QStringLiteral("kubernetes.pod.deleted"), QStringLiteral("alice"),
                                                    QStringLiteral("payments/api-7"), QStringLiteral("Deleted pod"));
            e.timestamp = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 60, Qt::UTC);
            e.details = {{QStringLiteral("duration"), QStringLiteral("3s")}};
            file.write(e.toJsonLine() + '\n');
        }
        f.open();
        HistoryMainView view(f.filters, *f.store, f.defaults, f.logger);
        QVERIFY(f.shown(view, QSize(1200, 800)));
        QVERIFY(settled(view.log(), 1));
        auto *list = view.findChild<QListView *>();
        QVERIFY(list);
        EventListModel &model = view.model();
        int row = -1;
        for (int r = 0; r < model.rowCount() && row < 0; ++r)
            if (model.event(r))
                row = r;
        QVERIFY(row >= 0);
        const AuditEvent event = *model.event(row);
        const QString summary = QString::fromUtf8("[Kubernetes] kubernetes.pod.deleted \u00B7 Deleted pod \u00B7 Cancelled");

        // The row's menu, read and one of its entries chosen once it shows.
        const auto menuOf = [&](const QString &choose) {
            QStringList shown;
            QTimer::singleShot(0, this, [&] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                for (QAction *action : menu->actions())
                    shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
                for (QAction *action : menu->actions())
                    if (action->text() == choose)
                        action->trigger();
                menu->close();
            });
            const QRect rect = list->visualRect(model.index(row));
            emit list->customContextMenuRequested(rect.topLeft() + QPoint(200, 20));
            return shown;
        };
        QApplication::clipboard()->setText(QStringLiteral("before"));
        QCOMPARE(menuOf(QStringLiteral("Copy Summary")),
                 (QStringList{"Expand Details", "-", "Copy as JSON", "Copy Summary"}));
        QCOMPARE(QApplication::clipboard()->text(), summary);

        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model.index(row)).topLeft() + QPoint(300, 20));
        QCOMPARE(model.selectedId(), std::optional(event.id));
        QCOMPARE(menuOf(QString()), (QStringList{"Collapse", "-", "Copy as JSON", "Copy Summary"}));

        // The pills stand 10 points above the opened row's bottom, 24 high: "Copy JSON" 96 wide
        // from 14, "Copy Summary" 8 after it.
        const auto clickPill = [&](int x) {
            QApplication::clipboard()->setText(QStringLiteral("before"));
            const QRect rect = list->visualRect(model.index(row));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + x, rect.bottom() + 1 - 22));
            return QApplication::clipboard()->text();
        };
        const QString json = clickPill(14 + 48);
        QJsonParseError error;
        const QJsonObject copied = QJsonDocument::fromJson(json.toUtf8(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(copied.value(QStringLiteral("action")).toString(), event.action);
        QCOMPARE(copied.value(QStringLiteral("result")).toString(), QStringLiteral("cancelled"));
        QCOMPARE(QDateTime::fromString(copied.value(QStringLiteral("timestamp")).toString(), Qt::ISODateWithMs),
                 event.timestamp);
        QVERIFY(json.indexOf(QStringLiteral("\"action\"")) < json.indexOf(QStringLiteral("\"category\"")));
        QVERIFY(json.indexOf(QStringLiteral("\"category\"")) < json.indexOf(QStringLiteral("\"timestamp\"")));
        QVERIFY(json.contains(u'\n')); // pretty printed
        QCOMPARE(clickPill(14 + 96 + 8 + 50), summary);
        QCOMPARE(model.selectedId(), std::optional(event.id)); // the pills leave the row open
    }

    // The facts grid: the first and third columns flex within 120 ... 220, the second and fourth
    // take the rest (at least 10), 8 points apart.
    void factColumnsKeepTheirBounds_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("label");
        QTest::addColumn<int>("value");
        QTest::newRow("wide: labels capped") << 1572 << 220 << 554;
        QTest::newRow("1000-point row") << 972 << 220 << 254;
        QTest::newRow("even shares") << 600 << 144 << 144;
        QTest::newRow("narrow: labels at their least") << 400 << 120 << 68;
        QTest::newRow("narrower: values at their least") << 200 << 120 << 10;
    }
    void factColumnsKeepTheirBounds()
    {
        QFETCH(int, width);
        QFETCH(int, label);
        QFETCH(int, value);
        const auto columns = ActivityStyle::factColumns(width);
        const std::array<std::pair<int, int>, 4> expected{
            {{0, label}, {label + 8, value}, {label + value + 16, label}, {2 * label + value + 24, value}}};
        QCOMPARE(columns, expected);
    }

    // A details key longer than the key column's 90 points is drawn whole before its value.
    void openedRowShowsALongDetailKeyWhole()
    {
        Fixture f;
        const QString key = QStringLiteral("replication.controller.observedGeneration");
        {
            QFile file(f.logPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            AuditEvent e = obre::test::fixtureEvent(0, AuditCategory::kubernetes, AuditResult::success,
                                                    QStringLiteral("kubernetes.deployment.scaled"), QStringLiteral("alice"),
                                                    QStringLiteral("payments/api"), QStringLiteral("Scaled"));
            e.timestamp = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 60, Qt::UTC);
            e.details = {{key, QStringLiteral("7")}};
            file.write(e.toJsonLine() + '\n');
        }
        f.open();
        HistoryMainView view(f.filters, *f.store, f.defaults, f.logger);
        QVERIFY(f.shown(view, QSize(1200, 800)));
        QVERIFY(settled(view.log(), 1));
        auto *list = view.findChild<QListView *>();
        EventListModel &model = view.model();
        const int row = firstEventRow(model);
        model.toggleSelection(row);
        const QImage drawn = paintedRow(list, model, row);
        const int keyWidth = QFontMetrics(ActivityStyle::textFont(11, QFont::Medium)).horizontalAdvance(key + u':');
        QVERIFY(keyWidth > 200);
        // The details line stands above the copy buttons (24 high, 10 below, 4 + 8 above them).
        const int bottom = drawn.height() - 34 - 12 - 3;
        const QColor box = drawn.pixelColor(16, bottom - 8); // inside the box's padding
        int ink = 0;
        for (int y = bottom - 17; y < bottom; ++y)
            for (int x = 14 + 8 + 130; x < 14 + 8 + keyWidth - 20; ++x)
                ink += drawn.pixelColor(x, y) != box;
        QVERIFY2(ink > 20, qPrintable(QString::number(ink)));
    }

    // The unfolded row's values are text: dragging over one selects it and the copy keys put
    // the selection on the clipboard, a value cut in the middle copies as it is, and the texts
    // go away with the unfolding. The panel's divider stands at a quarter of white.
    void openedRowValuesAreSelectableText()
    {
        Fixture f;
        const QString target = QStringLiteral("payments/api-7f9c8d6b5-") + QString(60, u'x') + QStringLiteral("-end");
        {
            QFile file(f.logPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            AuditEvent e = obre::test::fixtureEvent(0, AuditCategory::kubernetes, AuditResult::success,
                                                    QStringLiteral("kubernetes.pod.deleted"), QStringLiteral("alice"),
                                                    target, QStringLiteral("Deleted pod"));
            e.timestamp = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 60, Qt::UTC);
            e.details = {{QStringLiteral("node"), QStringLiteral("worker-3")}};
            file.write(e.toJsonLine() + '\n');
        }
        f.open();
        HistoryMainView view(f.filters, *f.store, f.defaults, f.logger);
        QVERIFY(f.shown(view));
        QVERIFY(settled(view.log(), 1));
        auto *list = view.findChild<QListView *>();
        EventListModel &model = view.model();
        const int row = firstEventRow(model);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model.index(row)).topLeft() + QPoint(300, 20));
        QWidget *values = nullptr;
        QTRY_VERIFY((values = list->viewport()->findChild<QWidget *>(QStringLiteral("eventDetailValues"))) &&
                    values->isVisible());

        QLabel *node = nullptr;
        for (auto *label : values->findChildren<QLabel *>())
            if (label->text() == QStringLiteral("worker-3"))
                node = label;
        QVERIFY(node);
        QVERIFY(node->isVisible());
        const int y = node->height() / 2;
        QTest::mousePress(node, Qt::LeftButton, {}, QPoint(0, y));
        QMouseEvent drag(QEvent::MouseMove, QPointF(node->width() - 1, y), node->mapToGlobal(QPointF(node->width() - 1, y)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(node, &drag);
        QTest::mouseRelease(node, Qt::LeftButton, {}, QPoint(node->width() - 1, y));
        QCOMPARE(node->selectedText(), QStringLiteral("worker-3"));
        QApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(node, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("worker-3"));

        // The long target is shown cut in the middle; selecting all of it copies the whole name.
        QLineEdit *targetValue = nullptr;
        for (auto *line : values->findChildren<QLineEdit *>())
            if (line->text() == target)
                targetValue = line;
        QVERIFY(targetValue);
        QVERIFY(targetValue->isReadOnly());
        QVERIFY(targetValue->fontMetrics().horizontalAdvance(target) > targetValue->width());
        QTest::mouseDClick(targetValue, Qt::LeftButton, {}, QPoint(4, targetValue->height() / 2));
        QVERIFY(targetValue->hasSelectedText());
        QTest::keyClick(targetValue, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(targetValue, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), target);
        obre::test::saveShot(view, QStringLiteral("activity-detail-selected-1000x650"));

        // Painted elsewhere, the panel draws its own divider: white at 25 % over the card.
        const QImage drawn = paintedRow(list, model, row);
        const QColor card = drawn.pixelColor(40, 44 + 4);
        const QColor divider = drawn.pixelColor(40, 44);
        for (const auto &[onCard, onDivider] : {std::pair{card.red(), divider.red()}, std::pair{card.green(), divider.green()},
                                                std::pair{card.blue(), divider.blue()}})
            QVERIFY2(std::abs(onDivider - (onCard * 0.75 + 255 * 0.25)) <= 2,
                     qPrintable(QStringLiteral("%1 over %2").arg(onDivider).arg(onCard)));

        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model.index(row)).topLeft() + QPoint(300, 20));
        QTRY_VERIFY(!values->isVisible());
    }

    void clearingRecordsWhoClearedAndTheCollectorHearsIt()
    {
        RsyslogFixture collector;
        QVERIFY2(collector.start(RsyslogFixture::Tcp), qPrintable(collector.log()));
        SIEMConfig config;
        config.enabled = true;
        config.host = QStringLiteral("127.0.0.1");
        config.port = collector.port();
        config.transport = SIEMTransportKind::tcp;
        config.enterpriseId = QStringLiteral("32473");
        SyslogExporter::Options options;
        options.connectTimeout = 3.0;
        options.backoffUnitSeconds = 0.02;
        options.configProvider = [config] { return config; };
        SyslogExporter exporter(options);

        Fixture f;
        f.writeLog();
        f.open();
        f.store->setSiemHandOff({[] { return true; }, [&exporter](const AuditEvent &e) { exporter.enqueue(e); }});
        HistoryMainView view(f.filters, *f.store, f.defaults, f.logger);
        view.resize(1200, 800);
        view.show();
        QVERIFY(settled(view.log(), 6));

        // Cancel keeps everything.
        view.confirmClear();
        QMessageBox *box = openBox("clearConfirm");
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Clear all history?"));
        QCOMPARE(box->informativeText(), QStringLiteral("This will permanently delete all 6 audit events."));
        obre::test::saveShot(*box, "activity-clear-confirm");
        box->findChild<QAbstractButton *>("cancel")->click();
        QTest::qWait(100);
        QCOMPARE(f.store->recentEvents().size(), 6);
        QCOMPARE(f.lines(), 6);

        // Return and Escape both leave the log alone.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            view.confirmClear();
            box = openBox("clearConfirm");
            QVERIFY(box);
            const QPointer<QMessageBox> guard(box);
            // As a real key press arrives: at the button that holds the box's focus.
            QWidget *focused = box->focusWidget();
            QVERIFY(focused);
            QTest::keyClick(focused, key);
            QTRY_VERIFY(guard.isNull() || !guard->isVisible());
            QTest::qWait(100);
            QCOMPARE(f.store->recentEvents().size(), 6);
            QCOMPARE(f.lines(), 6);
        }

        view.confirmClear();
        box = openBox("clearConfirm");
        QVERIFY(box);
        box->findChild<QAbstractButton *>("clearHistory")->click();
        QVERIFY(settled(view.log(), 1));
        f.store->waitForWrites();
        QCOMPARE(f.lines(), 1);
        const AuditEvent cleared = f.store->recentEvents().first();
        QCOMPARE(cleared.action, QStringLiteral("audit_log_cleared"));
        QVERIFY(cleared.message.contains("Alice Example (alice)"));
        QCOMPARE(cleared.details.value("clearedEvents"), QStringLiteral("6"));

        QVERIFY2(collector.waitForMessages(1), qPrintable(collector.log()));
        QVERIFY2(collector.messages().first().contains(" audit_log_cleared "), collector.messages().first().constData());
        collector.stop();
    }

    // Over a large log a sort shows its progress with a Cancel button; cancelled, the list and
    // the sort controls stay as they were; a later sort runs to its end. Exports show theirs
    // too, and a cancelled one leaves no file.
    // Figures of a long log make the cards' texts wider than the narrowest card: each card
    // still shows its figure, title and trend whole, the grid putting fewer on a line.
    void cardsShowLargeFiguresWhole()
    {
        Fixture f;
        f.writeMany(HistoryMainView::progressShownFrom + 5000);
        f.open();
        HistoryMainView view(f.filters, *f.store, f.defaults, f.logger);
        QVERIFY(f.shown(view, QSize(720, 650)));
        QVERIFY(settled(view.log(), HistoryMainView::progressShownFrom + 5000));
        const QList<QAbstractButton *> cards =
            view.findChildren<QAbstractButton *>(QRegularExpression(QStringLiteral("^card\\.")));
        QCOMPARE(cards.size(), 5);
        const QFontMetrics trendFont(ActivityStyle::textFont(11));
        const auto whole = [&](const QAbstractButton *card) {
            const QString trend = card->accessibleDescription().section(u' ', 1, -1);
            return !trend.isEmpty() && 28 + trendFont.horizontalAdvance(trend) <= card->width();
        };
        // Across the widths where the narrowest cards would share a line.
        for (int width = 720; width >= 560; width -= 8) {
            view.resize(width, 650);
            QTRY_VERIFY2(std::all_of(cards.cbegin(), cards.cend(), whole), qPrintable(QString::number(width)));
            for (const QAbstractButton *card : cards)
                QVERIFY2(card->mapTo(&view, QPoint(card->width(), 0)).x() <= view.width(), qPrintable(card->objectName()));
        }
        view.resize(683, 650);
        obre::test::saveShot(view, "activity-cards-large-figures");
    }

    // A card sets its filter and a second press clears it; a card of another category
    // replaces the category. "Total Events" and the clear button empty every filter and leave
    // the sort order as it was.
    void summaryCardsAndClearButtonSetTheFilters()
    {
        Fixture f;
        f.open();
        HistoryMainView view(f.filters, *f.store, f.defaults, f.logger);
        QVERIFY(f.shown(view));
        const auto press = [&view](const QString &name) {
            auto *button = view.findChild<QAbstractButton *>(name);
            QVERIFY2(button, qPrintable(name));
            button->click();
        };
        using R = ActivityTimeRange;
        press(QStringLiteral("card.Today"));
        QCOMPARE(view.filters().timeRange, R::today);
        press(QStringLiteral("card.Today"));
        QCOMPARE(view.filters().timeRange, R::all);
        press(QStringLiteral("card.Failures"));
        QCOMPARE(view.filters().result, std::optional(AuditResult::failure));
        press(QStringLiteral("card.Runbook Events"));
        press(QStringLiteral("card.Security Events"));
        QCOMPARE(view.filters().category, std::optional(AuditCategory::security));
        press(QStringLiteral("card.Runbook Events"));
        QCOMPARE(view.filters().category, std::optional(AuditCategory::runbook));
        press(QStringLiteral("card.Runbook Events"));
        QCOMPARE(view.filters().category, std::nullopt);
        QCOMPARE(view.filters().result, std::optional(AuditResult::failure)); // the other filters stay
        press(QStringLiteral("card.Failures"));
        QCOMPARE(view.filters().result, std::nullopt);

        auto *clear = view.findChild<QAbstractButton *>(QStringLiteral("clearFilters"));
        QVERIFY(clear);
        QCOMPARE(clear->toolTip(), QStringLiteral("Clear all filters"));
        auto *sort = view.findChild<QToolButton *>(QStringLiteral("sort"));
        QVERIFY(sort);
        view.setSort(ActivitySortColumn::date, false);
        for (const QString &reset : {QStringLiteral("clearFilters"), QStringLiteral("card.Total Events")}) {
            view.setFilters({QStringLiteral("ssh"), AuditCategory::tunnel, AuditSeverity::warning, AuditResult::denied,
                             R::week});
            press(reset);
            QVERIFY2(view.filters() == ActivityViewFilters{}, qPrintable(reset));
            QCOMPARE(sort->text(), QStringLiteral("Oldest First"));
        }
        press(QStringLiteral("clearFilters")); // nothing set: nothing changes
        QVERIFY(view.filters() == ActivityViewFilters{});
    }

    // An active filter's menu turns its symbol and text amber; its chevron stays grey, and the
    // text is the filter's name alone.
    void filterMenuChevronStaysGreyWhileActive()
    {
        Fixture f;
        f.writeLog();
        f.open();
        HistoryMainView view(f.filters, *f.store, f.defaults, f.logger);
        QVERIFY(f.shown(view));
        ActivityViewFilters filters;
        filters.timeRange = ActivityTimeRange::today;
        view.setFilters(filters);
        QVERIFY(QTest::qWaitFor([&] { return view.log().coversWholeLog() && !view.log().isQuerying() && view.log().result().ordered.size() == 2; }));
        auto *menu = view.findChild<QToolButton *>("timeRange");
        QCOMPARE(menu->text(), QStringLiteral("Today"));
        const QImage picture = view.grab(QRect(menu->mapTo(&view, QPoint()), menu->size())).toImage();
        // The chevron's place: 10 points in from the right edge, 8 wide.
        const qreal ratio = picture.devicePixelRatio();
        int grey = 0, amber = 0;
        for (int x = int((menu->width() - 18) * ratio); x < int((menu->width() - 10) * ratio); ++x)
            for (int y = 0; y < picture.height(); ++y) {
                const QColor c = picture.pixelColor(x, y);
                if (c.red() > 120 && std::abs(c.red() - c.blue()) < 30)
                    ++grey;
                if (c.red() > 150 && c.blue() < 80)
                    ++amber;
            }
        QVERIFY2(grey > 0 && amber == 0, qPrintable(QStringLiteral("grey %1 amber %2").arg(grey).arg(amber)));
        obre::test::saveShot(view, "activity-filter-active");
    }

    void longWorkShowsItsProgressAndCanBeCancelled()
    {
        Fixture f;
        f.writeMany(HistoryMainView::progressShownFrom + 5000);
        f.open();
        HistoryMainView view(f.filters, *f.store, f.defaults, f.logger);
        QVERIFY(f.shown(view));
        const qint64 events = HistoryMainView::progressShownFrom + 5000;
        QVERIFY(settled(view.log(), events));
        QVERIFY(!view.queryProgress().isVisible());
        auto *sortMenu = view.findChild<QToolButton *>("sort");
        QVERIFY(sortMenu->text().startsWith("Newest First"));
        const ActivityEntry first = view.log().result().ordered.front();

        QSignalSpy cancelled(&view.log(), &ActivityLog::queryCancelled);
        QString shown;
        bool visible = false;
        int headerLightness = 255;
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(&view.log(), &ActivityLog::queryProgressChanged, this, [&, once](int percent) {
            if (percent < 40)
                return;
            disconnect(*once);
            shown = view.queryProgress().text();
            visible = view.queryProgress().isVisible();
            // The first day's header stands on the page's dark ground, while the strip above
            // it has just moved it down too.
            auto *header = view.findChild<QWidget *>("firstDayHeader");
            const QImage picture = view.grab().toImage();
            headerLightness = picture.pixelColor(header->mapTo(&view, QPoint(header->width() - 2, 2))).lightness();
            obre::test::saveShot(view, "activity-sort-progress");
            emit view.queryProgress().cancelRequested();
        });
        view.setSort(ActivitySortColumn::user, false);
        QVERIFY(sortMenu->text().startsWith("Oldest First"));
        QVERIFY(cancelled.wait(60000));
        QVERIFY(visible);
        QVERIFY2(headerLightness < 60, qPrintable(QString::number(headerLightness)));
        QVERIFY2(shown.startsWith(QStringLiteral("Sorting %1 events\u2026 ").arg(events)), qPrintable(shown));
        QVERIFY(!view.queryProgress().isVisible());
        QCOMPARE(view.findChild<QLabel *>("status")->text(), QStringLiteral("Sorting cancelled"));
        QVERIFY(sortMenu->text().startsWith("Newest First"));
        QCOMPARE(view.log().result().ordered.front().offset, first.offset);

        view.setSort(ActivitySortColumn::user, false);
        QVERIFY(QTest::qWaitFor([&] { return !view.log().isQuerying() && !view.queryProgress().isVisible(); }, 60000));
        QVERIFY(sortMenu->text().startsWith("Oldest First"));
        QCOMPARE(view.log().event(view.log().result().ordered.front())->macUsername, QStringLiteral("Alice"));

        QSignalSpy stopped(&view, &HistoryMainView::exportCancelled);
        QSignalSpy finished(&view, &HistoryMainView::exportFinished);
        QTemporaryDir out;
        view.exportTo(ActivityExportFormat::csv, out.path() + "/obre-history.csv");
        QVERIFY(view.exportProgress().isVisible());
        QVERIFY(view.exportProgress().text().startsWith(QStringLiteral("Exporting %1 events").arg(events)));
        view.cancelExport();
        QVERIFY(stopped.wait(60000));
        QCOMPARE(finished.count(), 0);
        QVERIFY(!view.exportProgress().isVisible());
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).join(","), QString());
        QCOMPARE(view.findChild<QLabel *>("status")->text(), QStringLiteral("Export cancelled"));

        view.exportTo(ActivityExportFormat::json, out.path() + "/obre-history.json");
        obre::test::saveShot(view, "activity-export-progress");
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.first().first().toString(), QString());
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"obre-history.json"});
        QVERIFY(!view.exportProgress().isVisible());
        QCOMPARE(view.findChild<QLabel *>("status")->text(), QString()); // a whole export ends without a word

        // A file that cannot be written is said, naming it as plain text.
        finished.clear();
        const QString unwritable = out.path() + "/no-<i>such</i>/obre-history.csv";
        view.exportTo(ActivityExportFormat::csv, unwritable);
        QVERIFY(finished.wait(60000));
        QVERIFY(!finished.first().first().toString().isEmpty());
        auto *failed = view.findChild<QMessageBox *>("exportFailed");
        QVERIFY(failed);
        QCOMPARE(failed->textFormat(), Qt::PlainText);
        QVERIFY(failed->text().startsWith("The activity log could not be written to " + unwritable));
        failed->close();
    }

    void settingsSheetChangesAreAudited()
    {
        Fixture f;
        f.open();
        AuditSettingsSheet sheet(f.defaults, *f.store, f.logger, {});
        QString asked;
        std::function<void()> pending;
        sheet.setConfirm([&](const QString &consequence, std::function<void()> apply) {
            asked = consequence;
            pending = std::move(apply);
        });
        sheet.show();
        // Every choice is a switch at the end of its row, after its text at 13 points in the
        // primary colour.
        for (const char *key : {"audit.enabled", "audit.security", "audit.files", "audit.tunnels", "audit.runbooks",
                                "audit.terminal"}) {
            QAbstractButton *toggle = sheet.switchFor(key);
            QVERIFY2(qobject_cast<SwitchToggle *>(toggle), key);
            auto *text = toggle->parentWidget()->findChild<QLabel *>();
            QVERIFY2(text && text->font().pixelSize() == 13 && text->styleSheet().contains("#E8E8E8"), key);
            QCOMPARE(text->text(), toggle->accessibleName());
            QLayout *row = toggle->parentWidget()->layout();
            QVERIFY(row->indexOf(text) < row->indexOf(toggle));
        }
        QCOMPARE(sheet.switchFor("audit.files")->accessibleName(), QStringLiteral("File Operations (SFTP)"));
        // Defaults: everything on but terminal commands, 90 days.
        QVERIFY(sheet.switchFor("audit.security")->isChecked());
        QVERIFY(!sheet.switchFor("audit.terminal")->isChecked());
        QVERIFY(sheet.retentionButton(90)->isChecked());
        QVERIFY(f.defaults.dictionary().isEmpty());
        // The choice already made, clicked again, is no change: nothing stored, nothing recorded.
        const qsizetype recorded = f.store->recentEvents().size();
        sheet.retentionButton(90)->click();
        QVERIFY(sheet.retentionButton(90)->isChecked());
        QVERIFY(f.defaults.dictionary().isEmpty());
        QCOMPARE(f.store->recentEvents().size(), recorded);

        // Switching a recording off asks first and is recorded while recording still runs.
        sheet.switchFor("audit.security")->click();
        QVERIFY(!asked.isEmpty());
        QVERIFY(sheet.switchFor("audit.security")->isChecked());
        QVERIFY(!f.defaults.contains("audit.security"));
        pending();
        QCOMPARE(f.defaults.boolValue("audit.security"), false);
        QVERIFY(!sheet.switchFor("audit.security")->isChecked());
        QCOMPARE(f.store->recentEvents().first().action, QStringLiteral("audit_setting_changed"));
        QCOMPARE(f.store->recentEvents().first().details.value("key"), QStringLiteral("audit.security"));

        sheet.retentionButton(0)->click();
        QCOMPARE(f.defaults.intValue("audit.retentionDays"), 0);
        QCOMPARE(AuditLogStore::retentionDays(f.defaults), std::nullopt); // "Forever" keeps everything
        QCOMPARE(f.store->recentEvents().first().action, QStringLiteral("audit_retention_changed"));
        // The console line goes to the logger the sheet was given.
        QTRY_VERIFY(!f.logger.logs().isEmpty()
                    && f.logger.logs().last().text.contains(QStringLiteral("'Retention' set to Forever")));

        sheet.switchFor("audit.enabled")->click();
        pending();
        QCOMPARE(f.defaults.boolValue("audit.enabled"), false);
        QVERIFY(!sheet.switchFor("audit.terminal")->isVisibleTo(&sheet));
        QVERIFY(sheet.switchFor("audit.enabled")->isVisibleTo(&sheet));
        QCOMPARE(f.store->recentEvents().first().message, QStringLiteral("Audit setting 'Enable Audit Logging' disabled"));
    }

    // The sheet opens on what is stored, not on the defaults; the terminal warning shows only
    // while terminal commands are logged.
    void settingsSheetOpensOnTheStoredChoices()
    {
        Fixture f;
        f.open();
        f.defaults.setValue("audit.security", false);
        f.defaults.setValue("audit.retentionDays", 180);
        AuditSettingsSheet sheet(f.defaults, *f.store, f.logger, {});
        std::function<void()> pending;
        sheet.setConfirm([&](const QString &, std::function<void()> apply) { pending = std::move(apply); });
        sheet.show();
        QVERIFY(!sheet.switchFor("audit.security")->isChecked());
        QVERIFY(sheet.switchFor("audit.files")->isChecked());
        QVERIFY(sheet.retentionButton(180)->isChecked());
        QVERIFY(!sheet.retentionButton(90)->isChecked());
        sheet.retentionButton(365)->click();
        QCOMPARE(f.defaults.intValue("audit.retentionDays"), 365);
        // The picker's label leads its segments, and the last segment ends inside the padding.
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        auto *picker = sheet.findChild<QWidget *>("retentionPicker");
        QVERIFY(picker);
        auto *pickerLabel = picker->findChild<QLabel *>();
        QVERIFY(pickerLabel && pickerLabel->text() == QStringLiteral("Retention"));
        QVERIFY(pickerLabel->geometry().right() < sheet.retentionButton(30)->x());
        QAbstractButton *lastSegment = sheet.retentionButton(0);
        QVERIFY2(lastSegment->mapTo(&sheet, QPoint(lastSegment->width(), 0)).x() <= sheet.width() - 16,
                 qPrintable(QString::number(lastSegment->mapTo(&sheet, QPoint(lastSegment->width(), 0)).x())));

        QWidget *warning = sheet.findChild<QWidget *>("terminalWarning");
        QVERIFY(warning && !warning->isVisibleTo(&sheet));
        sheet.switchFor("audit.terminal")->click();
        QCOMPARE(f.defaults.boolValue("audit.terminal"), true);
        QVERIFY(warning->isVisibleTo(&sheet));
        sheet.resize(420, 650);
        obre::test::saveShot(sheet, "audit-settings-terminal-warning");
        sheet.switchFor("audit.terminal")->click();
        QVERIFY(pending);
        pending();
        QCOMPARE(f.defaults.boolValue("audit.terminal"), false);
        QVERIFY(!warning->isVisibleTo(&sheet));
        // Untouched keys stay as they were stored, or absent.
        QCOMPARE(f.defaults.boolValue("audit.security"), false);
        QVERIFY(!f.defaults.contains("audit.enabled"));
    }

    // The keyboard goes from the close button straight to the first switch: the page that
    // holds the switches takes no stop of its own.
    void settingsSheetKeyboardWalksFromCloseToTheSwitches()
    {
        Fixture f;
        f.open();
        AuditSettingsSheet sheet(f.defaults, *f.store, f.logger, {});
        sheet.show();
        sheet.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        auto *close = sheet.findChild<QWidget *>("close");
        QVERIFY(close);
        close->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), close);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(sheet.switchFor("audit.enabled")));
    }

    // The settings open over the page like the window's other forms: the page dimmed behind,
    // the sheet centred and drawn on its own background, closed by its button, Escape or a
    // click beside it.
    void settingsSheetOpensOverTheDimmedPage()
    {
        Fixture f;
        f.writeLog();
        f.open();
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        auto *view = new HistoryMainView(f.filters, *f.store, f.defaults, f.logger, &window);
        row->addWidget(view);
        window.resize(1100, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(settled(view->log(), 6));

        const auto overlay = [&] {
            ModalOverlay *shown = window.findChild<ModalOverlay *>();
            return shown && shown->isVisible() ? shown : nullptr;
        };
        enum class Close { button, escape, clickBeside };
        for (const Close close : {Close::button, Close::escape, Close::clickBeside}) {
            view->showSettings();
            QVERIFY(overlay());
            QCOMPARE(overlay()->geometry(), window.rect());
            auto *sheet = overlay()->findChild<AuditSettingsSheet *>();
            QVERIFY(sheet && sheet->isVisible());
            QTRY_VERIFY(qAbs(sheet->mapTo(&window, sheet->rect().center()).x() - window.width() / 2) <= 1);
            QVERIFY(sheet->switchFor("audit.enabled")->isVisible());
            // Nothing of the page shows through the sheet: its title row is the sheet's colour
            // beside the title, and the page around it is dimmed.
            const QImage picture = window.grab().toImage();
            const QPoint titleRow = sheet->mapTo(&window, QPoint(sheet->width() - 60, 8));
            QCOMPARE(picture.pixelColor(titleRow * picture.devicePixelRatio()), QColor(0x19, 0x1A, 0x1B));
            const QColor page = picture.pixelColor(QPoint(4, window.height() - 4) * picture.devicePixelRatio());
            QVERIFY2(page.lightness() < QColor(0x19, 0x1A, 0x1B).lightness(), qPrintable(page.name()));
            if (close == Close::button)
                obre::test::saveShot(window, "activity-audit-settings");

            switch (close) {
            case Close::button:
                sheet->findChild<QToolButton *>("close")->click();
                break;
            case Close::escape:
                QTest::keyClick(sheet->switchFor("audit.enabled"), Qt::Key_Escape);
                break;
            case Close::clickBeside:
                QTest::mouseClick(overlay(), Qt::LeftButton, {}, QPoint(10, 10));
                break;
            }
            QTRY_VERIFY(!window.findChild<ModalOverlay *>());
            QVERIFY(view->isVisible());
        }

        // The backdrop follows the window's size.
        view->showSettings();
        window.resize(900, 600);
        QTRY_COMPARE(overlay()->geometry(), window.rect());
    }
};

OBRE_TEST(ActivityViewTest)
#include "ActivityViewTest.moc"
