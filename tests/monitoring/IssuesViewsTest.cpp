#include "TestRegistry.h"
#include "IgnoredIssues.h"
#include "activity/ui/SidebarCategoryList.h"
#include "activity/ui/SidebarCountCard.h"
#include "core/BackgroundPool.h"
#include "issues/IssueFilters.h"
#include "monitoring/IssuesStore.h"
#include "issues/ui/IssueColumns.h"
#include "issues/ui/IssueRowView.h"
#include "issues/ui/IssuesMainView.h"
#include "issues/ui/IssuesSidebarPanel.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Motion.h"
#include "platform/ui/RevealArea.h"

#include <QApplication>
#include <QAbstractButton>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QThreadPool>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

using namespace obre;
using namespace Qt::StringLiterals;

namespace {

const QDateTime viewsT0 = QDateTime::fromString(u"2026-03-01T10:00:00Z"_s, Qt::ISODate);

struct ViewsRig {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(u"defaults.ini"_s)};
    IssuesStore store;
    QObject window;
    IssueFilters &filters = IssueFilters::of(window);
    QList<AppIssue> reported;

    explicit ViewsRig(const QStringList &ignoredAtStart = {})
        : store(test::ignoringIssues(defaults, ignoredAtStart))
    {
        store.addFeed(IssueFeedStep::hostMetrics, [this] { return reported; });
    }

    void report(QList<AppIssue> issues)
    {
        reported = std::move(issues);
        store.merge();
    }
};

AppIssue viewIssue(int n, IssueSeverity severity, IssueCategory category = IssueCategory::metrics)
{
    AppIssue issue;
    issue.id = u"issue-%1"_s.arg(n);
    issue.title = u"Issue %1"_s.arg(n, 2, 10, QChar(u'0'));
    issue.severity = severity;
    issue.category = category;
    issue.detectedAt = viewsT0.addSecs(n);
    issue.message = u"Message %1"_s.arg(n);
    return issue;
}

QList<AppIssue> manyIssues(int count)
{
    QList<AppIssue> issues;
    for (int n = 1; n <= count; ++n)
        issues << viewIssue(n, n % 3 == 0 ? IssueSeverity::critical : IssueSeverity::warning);
    return issues;
}

QString textOf(QWidget &view, const QString &name)
{
    auto *label = view.findChild<QLabel *>(name);
    return label ? label->text() : QString();
}

// The rows the page shows, in order (the page keeps unused rows hidden).
QStringList shownIds(QWidget &view)
{
    QStringList ids;
    for (QWidget *row : view.findChildren<QWidget *>(QRegularExpression(u"^IssueRow\\."_s)))
        if (row->isVisibleTo(&view))
            ids << row->objectName().mid(9);
    return ids;
}

void shootPage(QWidget &widget, const QString &name)
{
    const QString shots = qEnvironmentVariable("OBRE_SHOTS_DIR");
    if (!shots.isEmpty())
        widget.grab().save(shots + u"/"_s + name + u".png"_s);
}

// Waits out a rescan the page began on a worker, then its refresh.
void settle()
{
    QVERIFY(QTest::qWaitFor([] { return backgroundPool()->activeThreadCount() == 0; }));
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
}

// The page at the window's smallest size, drawn and settled; false when it never showed.
bool shown(IssuesMainView &page)
{
    page.resize(1000, 650);
    page.show();
    const bool exposed = QTest::qWaitForWindowExposed(&page);
    settle();
    return exposed;
}

} // namespace

// Calls back on every event of one type that reaches the watched object.
class IssuesPaintProbe : public QObject {
public:
    IssuesPaintProbe(QEvent::Type type, std::function<void()> seen)
        : m_type(type)
        , m_seen(std::move(seen))
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            m_seen();
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_seen;
};

class IssuesViewsTest : public QObject {
    Q_OBJECT
private slots:
    void pagingFollowsTheList()
    {
        ViewsRig rig;
        rig.report(manyIssues(45));
        IssuesMainView page(rig.store, rig.filters, [] { return viewsT0.addSecs(3600); });
        page.resize(1200, 900);
        QCOMPARE(textOf(page, u"range"_s), u"1–20 of 45"_s);
        page.goToPage(3);
        QCOMPARE(textOf(page, u"range"_s), u"41–45 of 45"_s);
        QCOMPARE(shownIds(page).size(), 5);
        QVERIFY(!page.findChild<QToolButton *>(u"nextPage"_s)->isEnabled());
        rig.report(manyIssues(30));
        settle();
        QCOMPARE(textOf(page, u"currentPage"_s), u"2"_s);
        QCOMPARE(textOf(page, u"range"_s), u"21–30 of 30"_s);
        page.setPageSize(50);
        QCOMPARE(textOf(page, u"currentPage"_s), u"1"_s);
        QCOMPARE(textOf(page, u"range"_s), u"1–30 of 30"_s);
    }

    // The page's own severity takes the place of the window's; a second tap clears both.
    void severityCardsAndTheWindowFilter()
    {
        ViewsRig rig;
        rig.report(manyIssues(45));
        IssuesMainView page(rig.store, rig.filters, {}, {});
        page.goToPage(2);
        rig.filters.setSeverity(IssueSeverity::critical);
        settle();
        QCOMPARE(page.effectiveSeverity(), IssueSeverity::critical);
        QCOMPARE(page.paging().count, 15);
        page.toggleSeverity(IssueSeverity::warning);
        QCOMPARE(page.paging().count, 30);
        QCOMPARE(page.paging().currentPage, 1);
        page.toggleSeverity(IssueSeverity::warning);
        QCOMPARE(rig.filters.severity(), std::nullopt);
        QCOMPARE(page.paging().count, 45);

        // Each card counts its own severity; the last one counts them all.
        rig.report(manyIssues(45) << viewIssue(46, IssueSeverity::info) << viewIssue(47, IssueSeverity::info));
        settle();
        const auto figure = [&page](const QString &card) {
            auto *button = page.findChild<QAbstractButton *>(u"stat."_s + card);
            return button ? button->text() : u"(no card)"_s;
        };
        QCOMPARE(figure(u"Critical"_s), u"15"_s);
        QCOMPARE(figure(u"Warning"_s), u"30"_s);
        QCOMPARE(figure(u"Info"_s), u"2"_s);
        QCOMPARE(figure(u"Total"_s), u"47"_s);
    }

    // The ignored switch's knob springs across, and a tapped card's bar fades in: neither jumps.
    void switchAndCardsMoveOverAMoment()
    {
        ViewsRig rig;
        rig.report(manyIssues(6));
        IssuesMainView page(rig.store, rig.filters, {}, {});
        QVERIFY(shown(page));
        auto *toggle = page.findChild<QAbstractButton *>(u"showIgnored"_s);
        QVERIFY(toggle);
        const auto knobAtRight = [toggle] {
            const QImage shot = toggle->grab().toImage();
            return shot.pixelColor(shot.width() - 9, shot.height() / 2) == QColor(Qt::white);
        };
        QVERIFY(!knobAtRight());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(toggle->isChecked());
        QVERIFY(!knobAtRight()); // still on its way
        QTRY_VERIFY(knobAtRight());

        auto *warning = page.findChild<QAbstractButton *>(u"stat.Warning"_s);
        QVERIFY(warning);
        const auto bar = [warning] {
            const QImage shot = warning->grab().toImage();
            return shot.pixelColor(shot.width() / 2, shot.height() - 1);
        };
        const QColor before = bar();
        QVERIFY(before != QColor(u"#F59E0B"_s));
        QTest::mouseClick(warning, Qt::LeftButton);
        QCOMPARE(page.effectiveSeverity(), IssueSeverity::warning);
        QCOMPARE(bar(), before); // fading in
        QTRY_COMPARE(bar(), QColor(u"#F59E0B"_s));
    }

    // A card's count stands over its caption 2 points apart, the pair centred in the card's
    // 60 points; a count of 0 is drawn like any other.
    void statCardStacksCountOverCaption()
    {
        ViewsRig rig;
        rig.report(manyIssues(6));
        IssuesMainView page(rig.store, rig.filters, {}, {});
        QVERIFY(shown(page));
        auto *card = page.findChild<QAbstractButton *>(u"stat.Info"_s);
        QVERIFY(card);
        QCOMPARE(card->text(), u"0"_s);
        // On the stat row's dark box, as the page shows it.
        const QImage shot = page.findChild<QWidget *>(u"IssueStats"_s)->grab(card->geometry()).toImage();
        // Rows holding text ink, right of the badge.
        QList<int> inked;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 66; x < shot.width() - 4; ++x)
                if (shot.pixelColor(x, y).red() >= 90) {
                    inked << y;
                    break;
                }
        QVERIFY(!inked.isEmpty());
        qsizetype gap = 0;
        while (gap + 1 < inked.size() && inked[gap + 1] == inked[gap] + 1)
            ++gap;
        QVERIFY2(gap < inked.size() - 1, "one block of ink: count and caption run together");
        const int countInk[] = {inked.first(), inked[gap]};
        const int captionInk[] = {inked[gap + 1], inked.last()};

        QFont countFont;
        countFont.setPixelSize(22);
        countFont.setWeight(QFont::Bold);
        QFont captionFont;
        captionFont.setPixelSize(12);
        const QFontMetrics count(countFont);
        const QFontMetrics caption(captionFont);
        const int top = (60 - (count.height() + 2 + caption.height())) / 2;
        const QRect digit = count.tightBoundingRect(u"0"_s).translated(0, top + count.ascent());
        const QRect words = caption.tightBoundingRect(u"Info"_s).translated(0, top + count.height() + 2 + caption.ascent());
        QVERIFY2(std::abs(countInk[0] - digit.top()) <= 1 && std::abs(countInk[1] - digit.bottom()) <= 1,
                 qPrintable(u"count ink %1-%2, glyph %3-%4"_s.arg(countInk[0]).arg(countInk[1]).arg(digit.top()).arg(digit.bottom())));
        QVERIFY2(std::abs(captionInk[0] - words.top()) <= 1 && std::abs(captionInk[1] - words.bottom()) <= 1,
                 qPrintable(u"caption ink %1-%2, glyphs %3-%4"_s.arg(captionInk[0]).arg(captionInk[1]).arg(words.top()).arg(words.bottom())));
    }

    // A severity card lights up in "#33373E" under the pointer; the Total card takes no click
    // and never lights up, even with the pointer resting on it.
    void onlySeverityCardsAnswerThePointer()
    {
        ViewsRig rig;
        rig.report(manyIssues(6));
        IssuesMainView page(rig.store, rig.filters, {}, {});
        QVERIFY(shown(page));
        const QColor hoverFill(0x33, 0x37, 0x3E);
        for (const QString &name : {u"Warning"_s, u"Total"_s}) {
            auto *card = page.findChild<QAbstractButton *>(u"stat."_s + name);
            QVERIFY(card);
            const QPoint inside(4, card->height() / 2);
            QCOMPARE(card->grab().toImage().pixelColor(inside) == hoverFill, false);
            QTest::mouseMove(card, QPoint(card->width() - 20, card->height() / 2));
            QTRY_VERIFY(card->underMouse());
            settle();
            QCOMPARE(card->grab().toImage().pixelColor(inside) == hoverFill, name == u"Warning"_s);
        }
        QTest::mouseClick(page.findChild<QAbstractButton *>(u"stat.Total"_s), Qt::LeftButton);
        settle();
        QCOMPARE(page.effectiveSeverity(), std::nullopt);
        QCOMPARE(rig.filters.severity(), std::nullopt);
    }

    // Neighbours in the stat row stand 6 points either side of a 1 by 42 point divider.
    void statRowDividersSitBetweenTheCards()
    {
        ViewsRig rig;
        rig.report(manyIssues(6));
        IssuesMainView page(rig.store, rig.filters, {}, {});
        QVERIFY(shown(page));
        auto *stats = page.findChild<QWidget *>(u"IssueStats"_s);
        QVERIFY(stats);
        const QImage shot = stats->grab().toImage();
        const QStringList names{u"stat.Critical"_s, u"stat.Warning"_s, u"stat.Info"_s, u"stat.Total"_s, u"attention"_s};
        for (qsizetype i = 1; i < names.size(); ++i) {
            const QRect before = page.findChild<QWidget *>(names[i - 1])->geometry();
            const QRect after = page.findChild<QWidget *>(names[i])->geometry();
            QCOMPARE(after.top(), before.top());
            QCOMPARE(after.left() - before.right() - 1, 13);
            const int middle = after.top() + after.height() / 2;
            QCOMPARE(shot.pixelColor(after.left() - 7, middle), QColor(u"#34373F"_s));
            QCOMPARE(shot.pixelColor(after.left() - 6, middle), QColor(u"#191A1B"_s));
            QCOMPARE(shot.pixelColor(after.left() - 8, middle), QColor(u"#191A1B"_s));
            QCOMPARE(shot.pixelColor(after.left() - 7, after.top() + 8), QColor(u"#191A1B"_s)); // 42 points high
        }
    }

    // The attention block's percentage and "Need attention" stand on one baseline.
    void attentionFigureAndCaptionShareABaseline()
    {
        ViewsRig rig;
        rig.report(manyIssues(6));
        IssuesMainView page(rig.store, rig.filters, {}, {});
        QVERIFY(shown(page));
        auto *attention = page.findChild<QWidget *>(u"attention"_s);
        QVERIFY(attention);
        QCOMPARE(attention->y(), page.findChild<QWidget *>(u"stat.Critical"_s)->y());
        // Drawn over the stat row's box, as on screen.
        const QImage shot = attention->parentWidget()->grab(attention->geometry()).toImage();
        // The lowest row holding ink close to the colour, right of the ring.
        const auto lowestInk = [&shot](const QColor &colour) {
            for (int y = shot.height() - 1; y >= 0; --y)
                for (int x = 60; x < shot.width(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                            + std::abs(c.blue() - colour.blue()) < 60)
                        return y;
                }
            return -1;
        };
        const int figure = lowestInk(QColor(u"#F87171"_s));
        const int caption = lowestInk(QColor(u"#E8E8E8"_s));
        QVERIFY(figure > 0 && caption > 0);
        QVERIFY2(figure == caption, qPrintable(u"%1 vs %2"_s.arg(figure).arg(caption)));
    }

    // While a rescan runs its box takes the list's place, issues or not, its indicator in the
    // secondary colour; the figures stay.
    void scanningBoxReplacesTheList()
    {
        ViewsRig rig;
        rig.report(manyIssues(3));
        QSemaphore held;
        std::atomic_bool hold = true;
        rig.store.addSnapshotFeed(IssueFeedStep::hostMetrics, [&] {
            return std::function<QList<AppIssue>()>([&] {
                if (hold)
                    held.acquire();
                return QList<AppIssue>{};
            });
        });
        // A failed check still lets the held rescan finish.
        const auto release = qScopeGuard([&] {
            hold = false;
            held.release();
        });
        IssuesMainView page(rig.store, rig.filters, {}, {});
        page.resize(1000, 650);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY(rig.store.isScanning());
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        QVERIFY(shownIds(page).isEmpty());
        auto *busy = page.findChild<QProgressBar *>();
        QVERIFY(busy && busy->isVisibleTo(&page));
        QCOMPARE(page.findChild<QAbstractButton *>(u"stat.Total"_s)->text(), u"3"_s);
        QTest::qWait(200);
        const QImage shot = busy->grab().toImage();
        // Fusion shades the chunk from the tint: greys near "#A0A0A0", not the style's blue.
        int sum = 0;
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, shot.height() / 2);
            QVERIFY2(std::abs(c.red() - c.blue()) <= 2 && std::abs(c.green() - c.blue()) <= 2, qPrintable(c.name()));
            sum += c.green();
        }
        QVERIFY(std::abs(sum / shot.width() - 0xA0) <= 0x28);
        shootPage(page, u"issues-page-scanning"_s);
        hold = false;
        held.release();
        QTRY_VERIFY(!rig.store.isScanning());
        settle();
        QCOMPARE(shownIds(page).size(), 3);
    }

    // Off screen in a shown window, the page leaves its rows as they were through rescans and
    // shows the list as it is once it comes back.
    void pageOffScreenCatchesUpWhenShown()
    {
        ViewsRig rig;
        rig.report({viewIssue(1, IssueSeverity::critical)});
        QWidget window;
        auto *stack = new QStackedWidget(&window);
        auto *page = new IssuesMainView(rig.store, rig.filters, {});
        auto *other = new QWidget;
        stack->addWidget(page);
        stack->addWidget(other);
        stack->resize(1000, 650);
        window.resize(1000, 650);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        settle();
        QCOMPARE(shownIds(*page), QStringList{u"issue-1"_s});

        stack->setCurrentWidget(other);
        rig.report({viewIssue(1, IssueSeverity::critical), viewIssue(2, IssueSeverity::warning)});
        settle();
        QCOMPARE(shownIds(*page), QStringList{u"issue-1"_s});
        stack->setCurrentWidget(page);
        settle();
        QCOMPARE(shownIds(*page), (QStringList{u"issue-2"_s, u"issue-1"_s})); // newest first
    }

    void emptyMessages()
    {
        ViewsRig rig;
        IssuesMainView page(rig.store, rig.filters, {}, {});
        QCOMPARE(textOf(page, u"emptyMessage"_s), u"All systems are operating normally."_s);
        QCOMPARE(textOf(page, u"range"_s), u"0–0 of 0"_s);
        rig.report({viewIssue(1, IssueSeverity::warning)});
        page.findChild<QLineEdit *>(u"search"_s)->setText(u" zz"_s);
        QCOMPARE(textOf(page, u"emptyMessage"_s), u"No issues match the current filter."_s);
    }

    // The sort menu and the column titles both order the list.
    void sortMenuAndColumnTitlesOrderTheList()
    {
        ViewsRig rig;
        rig.report({viewIssue(1, IssueSeverity::info), viewIssue(2, IssueSeverity::critical),
                    viewIssue(3, IssueSeverity::warning)});
        IssuesMainView page(rig.store, rig.filters, {}, {});
        page.resize(1200, 800);
        QCOMPARE(shownIds(page), (QStringList{u"issue-3"_s, u"issue-2"_s, u"issue-1"_s}));
        auto *menu = page.findChild<QToolButton *>(u"sortMenu"_s)->menu();
        menu->actions().at(1)->trigger(); // Oldest first
        QCOMPARE(shownIds(page), (QStringList{u"issue-1"_s, u"issue-2"_s, u"issue-3"_s}));
        QCOMPARE(page.findChild<QToolButton *>(u"sortMenu"_s)->text(), u"Oldest first"_s);
        auto *status = page.findChild<QAbstractButton *>(u"title.status"_s);
        QVERIFY(status);
        status->click();
        settle();
        QCOMPARE(shownIds(page), (QStringList{u"issue-2"_s, u"issue-3"_s, u"issue-1"_s}));
        QCOMPARE(page.findChild<QToolButton *>(u"sortMenu"_s)->text(), u"Severity"_s);
        page.findChild<QAbstractButton *>(u"title.status"_s)->click();
        settle();
        QCOMPARE(shownIds(page), (QStringList{u"issue-1"_s, u"issue-3"_s, u"issue-2"_s}));
        QCOMPARE(page.findChild<QToolButton *>(u"sortMenu"_s)->text(), u"Status ↑"_s);
    }

    // In a small window the page wraps its stat cards and header instead of scrolling sideways.
    void narrowPageReflows()
    {
        ViewsRig rig;
        rig.report({viewIssue(1, IssueSeverity::critical)});
        IssuesMainView page(rig.store, rig.filters, {}, {});
        page.resize(560, 420);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        settle();
        auto *scroll = page.findChild<QScrollArea *>();
        QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
        QWidget *critical = page.findChild<QWidget *>(u"stat.Critical"_s);
        QWidget *attention = page.findChild<QWidget *>(u"attention"_s);
        QVERIFY(attention->y() > critical->y());
        QVERIFY(page.findChild<QWidget *>(u"IssueStats"_s)->rect().contains(attention->geometry()));
        QVERIFY(page.findChild<QWidget *>(u"more"_s)->geometry().right() <= scroll->viewport()->width());
    }

    // An expanded row shows the message and the details, and nothing to press: not the
    // issue's fix, not where it leads, not ignoring it. What was ignored at start stays out
    // of the list, the range and the cards; "Show ignored" lists it again, the cards as they were.
    void expandedRowsOfferNothingAndIgnoredIssuesComeFromTheStart()
    {
        ViewsRig rig({u"issue-2"_s});
        AppIssue issue = viewIssue(1, IssueSeverity::critical);
        issue.fix = IssueFix::openMetrics;
        issue.navigationTarget = IssueNavigationTarget{IssueNavigationTarget::HostDashboard{QUuid::createUuid(),
                                                                                            DashboardSection::disk}};
        issue.details = {{u"Host"_s, u"web-01"_s}};
        rig.report({issue, viewIssue(2, IssueSeverity::warning), viewIssue(3, IssueSeverity::info)});
        IssuesMainView page(rig.store, rig.filters, {});
        page.resize(1200, 800);
        page.show();
        settle();
        const auto cards = [&page] {
            QStringList figures;
            for (const char *card : {"Critical", "Warning", "Info", "Total"})
                figures << page.findChild<QAbstractButton *>(u"stat."_s + QLatin1StringView(card))->text();
            return figures;
        };
        QCOMPARE(shownIds(page), (QStringList{u"issue-3"_s, u"issue-1"_s})); // newest first
        QCOMPARE(textOf(page, u"range"_s), u"1–2 of 2"_s);
        QCOMPARE(cards(), (QStringList{u"1"_s, u"0"_s, u"1"_s, u"2"_s}));

        page.setShowIgnored(true);
        settle();
        QCOMPARE(shownIds(page).size(), 3);
        QCOMPARE(textOf(page, u"range"_s), u"1–3 of 3"_s);
        QCOMPARE(cards(), (QStringList{u"1"_s, u"0"_s, u"1"_s, u"2"_s}));

        for (const QString &id : {u"issue-1"_s, u"issue-2"_s}) {
            auto *row = static_cast<IssueRowView *>(page.findChild<QWidget *>(u"IssueRow."_s + id));
            QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(400, 20));
            QVERIFY(row->isExpanded());
            auto *part = row->findChild<RevealArea *>(u"expandedPart"_s);
            QVERIFY(part);
            QVERIFY2(part->findChildren<QAbstractButton *>().isEmpty(), qPrintable(id));
            QCOMPARE(part->findChild<QLabel *>(u"message"_s)->text(), row->issue().message);
        }
        // A rescan hands the rows their issues again; the open one stays open, still bare.
        rig.store.merge();
        settle();
        auto *row = static_cast<IssueRowView *>(page.findChild<QWidget *>(u"IssueRow.issue-1"_s));
        QVERIFY(row->isExpanded());
        QVERIFY(row->findChildren<QAbstractButton *>().isEmpty());
        QCOMPARE(textOf(*row, u"detail.Host"_s), u"web-01"_s);
        QCOMPARE(rig.store.ignoredIds(), QSet<QString>{u"issue-2"_s});
    }

    // A divider's drag is applied when it ends, held between 60 and 480 points.
    // A rescan of thousands of issues is sorted on a worker and hands the page's rows their new
    // issues, making no new rows; a search typed while it is sorted wins over the older list.
    void largeRescansReuseTheRowsAndTheNewestListWins()
    {
        ViewsRig rig;
        rig.report(manyIssues(900));
        IssuesMainView page(rig.store, rig.filters, {}, {});
        page.resize(1000, 650);
        page.show();
        settle();
        // The first sort runs on a worker; a loaded machine may hand it over a turn late.
        QTRY_COMPARE(shownIds(page).value(0), u"issue-900"_s); // newest first
        const QList<QWidget *> rows = page.findChildren<QWidget *>(QRegularExpression(u"^IssueRow\\."_s));
        QCOMPARE(rows.size(), 20);
        QTest::mouseClick(rows[1], Qt::LeftButton, {}, QPoint(400, 20)); // issue-899 open

        QList<AppIssue> next = manyIssues(900);
        next.removeAt(898); // issue-899 goes; the row it was open in shows issue-900, closed
        next << viewIssue(901, IssueSeverity::critical);
        rig.report(next);
        QTRY_COMPARE(shownIds(page).value(0), u"issue-901"_s);
        QCOMPARE(page.findChildren<QWidget *>(QRegularExpression(u"^IssueRow\\."_s)), rows);
        QCOMPARE(shownIds(page).mid(0, 3), (QStringList{u"issue-901"_s, u"issue-900"_s, u"issue-898"_s}));
        QVERIFY(std::none_of(rows.cbegin(), rows.cend(),
                             [](QWidget *row) { return static_cast<IssueRowView *>(row)->isExpanded(); }));
        QCOMPARE(textOf(page, u"range"_s), u"1–20 of 900"_s);

        rig.reported << viewIssue(902, IssueSeverity::critical);
        rig.store.merge();
        QCoreApplication::processEvents(); // its list is being sorted on a worker ...
        page.findChild<QLineEdit *>(u"search"_s)->setText(u"Issue 05"_s); // ... while the user types
        settle();
        QTest::qWait(50);
        QCOMPARE(shownIds(page), (QStringList{u"issue-5"_s}));
        QCOMPARE(textOf(page, u"range"_s), u"1–1 of 1"_s);
    }

    // In a narrow page (a 1024-pixel window with the sidebar) the fixed columns give way so the
    // subject keeps its room; in a wide one every column keeps its own width.
    void narrowPageKeepsRoomForTheSubject_data()
    {
        QTest::addColumn<int>("pageWidth");
        QTest::addColumn<bool>("squeezed");
        QTest::newRow("1024 window") << 708 << true;
        QTest::newRow("1280 window") << 964 << true;
        QTest::newRow("1600 window") << 1284 << false;
    }

    void narrowPageKeepsRoomForTheSubject()
    {
        QFETCH(int, pageWidth);
        QFETCH(bool, squeezed);
        ViewsRig rig;
        AppIssue pod = viewIssue(1, IssueSeverity::warning, IssueCategory::kubernetes);
        pod.title = u"Pod CrashLoopBackOff"_s;
        pod.targetName = u"checkout-api-7f9c6d5b8-x2k4q"_s;
        rig.report({pod});
        IssuesMainView page(rig.store, rig.filters, {}, {});
        page.resize(pageWidth, 650);
        page.show();
        settle();
        QWidget *row = page.findChild<QWidget *>(u"IssueRow.issue-1"_s);
        auto *subject = page.findChild<QWidget *>(u"title.subject"_s);
        auto *date = page.findChild<QWidget *>(u"title.date"_s);
        auto *category = page.findChild<QWidget *>(u"title.category"_s);
        QVERIFY(row && subject && date && category);
        QVERIFY2(subject->width() >= IssueColumnWidths::subjectMinimum, qPrintable(QString::number(subject->width())));
        QCOMPARE(date->width() < 160, squeezed);
        // The titles stand over the row's cells and end inside the row.
        const IssueColumnWidths widths;
        const IssueColumnWidths::Fitted fitted = widths.fitted(row->width());
        QCOMPARE(subject->width(), fitted.subject);
        // Narrowest, the category gives its place up (the sidebar filters by it).
        QCOMPARE(category->isVisible(), fitted.category > 0);
        QWidget *last = fitted.category > 0 ? category : page.findChild<QWidget *>(u"title.target"_s);
        QVERIFY(last->geometry().right() <= row->width() - IssueColumnWidths::inset);
        if (pageWidth == 708)
            shootPage(page, u"issues-page-708"_s);
    }

    // A row keeps its painted line from paint to paint; what it draws still follows its
    // issue, the hover and the column widths. Its background and border:
    // plain, under the pointer, and expanded (whether or not the pointer is over it).
    void rowPaintFollowsTheIssueAndTheColumns()
    {
        IssueColumnWidths widths;
        const AppIssue issue = viewIssue(1, IssueSeverity::warning);
        IssueRowView row(issue, viewsT0, widths);
        row.resize(1000, 44);
        const auto painted = [&row] { return row.grab().toImage(); };
        // Over black, so that the translucent amber shows as it is mixed.
        const auto looks = [&row] {
            QImage image(row.size(), QImage::Format_ARGB32);
            image.fill(Qt::black);
            row.render(&image, {}, {}, QWidget::DrawChildren);
            return std::pair{image.pixelColor(5, 22), image.pixelColor(0, 22)};
        };
        const auto near = [](const QColor &seen, const QColor &expected, int tolerance) {
            return std::abs(seen.red() - expected.red()) <= tolerance
                && std::abs(seen.green() - expected.green()) <= tolerance
                && std::abs(seen.blue() - expected.blue()) <= tolerance;
        };
        const auto expectLook = [&](const char *state, const QColor &fill, const QColor &border, int tolerance) {
            const auto [seenFill, seenBorder] = looks();
            QVERIFY2(near(seenFill, fill, tolerance), qPrintable(u"%1: background %2"_s.arg(state, seenFill.name())));
            QVERIFY2(near(seenBorder, border, tolerance), qPrintable(u"%1: border %2"_s.arg(state, seenBorder.name())));
        };
        expectLook("plain", QColor(u"#191A1B"_s), QColor(u"#34373F"_s), 0);
        const QImage first = painted();
        QCOMPARE(painted(), first);
        AppIssue renamed = issue;
        renamed.title = u"Disk almost full"_s;
        row.setIssue(renamed, viewsT0);
        QVERIFY(painted() != first);
        row.setIssue(issue, viewsT0);
        QCOMPARE(painted(), first);

        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&row, &enter);
        QVERIFY(painted() != first);
        expectLook("hovered", QColor(u"#33373E"_s), QColor(u"#484D57"_s), 0);
        // Amber at 9 % over black, and its border at 35 % over the edge of that fill.
        const QColor amberFill(22, 14, 1), amberBorder(97, 62, 4);
        QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(500, 20));
        QVERIFY(row.isExpanded());
        expectLook("expanded under the pointer", amberFill, amberBorder, 5);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&row, &leave);
        expectLook("expanded", amberFill, amberBorder, 5);
        QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(500, 20));
        QVERIFY(!row.isExpanded());
        QCoreApplication::processEvents(); // the expanded part goes
        row.layout()->activate();
        row.resize(1000, 44);
        expectLook("collapsed again", QColor(u"#191A1B"_s), QColor(u"#34373F"_s), 0);
        QCOMPARE(painted(), first);

        widths.resize(IssueSortColumn::date, -60);
        QVERIFY(painted() != first);
        widths.resize(IssueSortColumn::date, 60);
        QCOMPARE(painted(), first);
        row.resize(700, 44);
        QCOMPARE(painted().width(), 700);
    }

    // The age is the one of the moment the row is drawn: a click a minute and a half after the
    // last rescan shows "1 min ago", not the rescan's "0 secs ago".
    void rowAgeIsReadWhenTheRowIsDrawn()
    {
        ViewsRig rig;
        QDateTime clock = viewsT0.addSecs(1);
        const AppIssue issue = viewIssue(1, IssueSeverity::warning); // detected at viewsT0 + 1 s
        rig.report({issue});
        IssuesMainView page(rig.store, rig.filters, [&clock] { return clock; });
        QVERIFY(shown(page));
        auto *row = static_cast<IssueRowView *>(page.findChild<QWidget *>(u"IssueRow.issue-1"_s));
        QVERIFY(row);
        const auto drawn = [](QWidget &widget) {
            QImage image(widget.size(), QImage::Format_ARGB32);
            image.fill(Qt::black);
            widget.render(&image, {}, {}, QWidget::DrawChildren);
            return image;
        };
        const auto looksAsAt = [&](const QDateTime &now) {
            IssueColumnWidths widths;
            IssueRowView reference(issue, now, widths);
            reference.resize(row->size());
            return drawn(reference);
        };
        QCOMPARE(drawn(*row), looksAsAt(clock));
        clock = clock.addSecs(90);
        QCOMPARE(drawn(*row), looksAsAt(clock));
        QVERIFY(drawn(*row) != looksAsAt(viewsT0.addSecs(1)));
    }

    // A click opens the row over 0.15 s, easing in and out: the part under the line comes
    // down while the background turns amber; a second click folds it away the same way. The
    // details are listed by key in code-point order (upper case first); without details only
    // the message shows.
    void clickExpandsOverAMomentAndListsTheDetails()
    {
        IssueColumnWidths widths;
        AppIssue issue = viewIssue(1, IssueSeverity::critical);
        issue.details = {{u"zone"_s, u"eu-1a"_s}, {u"Pod"_s, u"web-7f"_s}, {u"node"_s, u"n-3"_s}};
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        auto *row = new IssueRowView(issue, viewsT0, widths, &page);
        column->addWidget(row);
        column->addStretch(1);
        page.resize(1000, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(row->expansion().motion().durationMs, 150);
        QCOMPARE(row->expansion().motion().curve, Motion::Curve::easeInOut);

        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(300, 20)); // between cells counts too
        QVERIFY(row->isExpanded());
        QVERIFY(row->expansion().isMoving());
        auto *part = row->findChild<RevealArea *>(u"expandedPart"_s);
        QVERIFY(part);
        QCOMPARE(part->shown().motion().durationMs, 150);
        QVERIFY(part->shown().isMoving());
        QTRY_VERIFY(!row->expansion().isMoving() && !part->shown().isMoving());
        QCOMPARE(row->expansion().number(), 1.0);
        QTRY_VERIFY(row->height() > 44 + part->content()->findChild<QLabel *>(u"message"_s)->height());

        QList<QLabel *> values;
        for (QLabel *label : part->findChildren<QLabel *>(QRegularExpression(u"^detail\\."_s)))
            values << label;
        std::ranges::sort(values, {}, [](QLabel *label) { return label->mapTo(label->window(), QPoint()).y(); });
        QStringList order;
        for (QLabel *label : values)
            order << label->objectName().mid(7);
        QCOMPARE(order, (QStringList{u"Pod"_s, u"node"_s, u"zone"_s}));

        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(300, 20));
        QVERIFY(!row->isExpanded());
        QVERIFY(row->expansion().isMoving());
        QVERIFY(row->findChild<RevealArea *>(u"expandedPart"_s)); // folding, not gone at once
        QTRY_VERIFY(!row->findChild<RevealArea *>(u"expandedPart"_s));
        QCOMPARE(row->expansion().number(), 0.0);

        issue.details.clear();
        row->setIssue(issue, viewsT0);
        row->setExpanded(true); // as the page restores it: at once
        QVERIFY(!row->expansion().isMoving());
        part = row->findChild<RevealArea *>(u"expandedPart"_s);
        QVERIFY(part && !part->shown().isMoving());
        QVERIFY(part->findChildren<QLabel *>(QRegularExpression(u"^detail\\."_s)).isEmpty());
        QCOMPARE(part->findChild<QLabel *>(u"message"_s)->text(), u"Message 1"_s);
    }

    // The ordering column's title is light with a chevron for its direction, the others grey
    // without one; a click anywhere in a title cell, right of its text too, picks or flips.
    void titlesMarkTheOrderingColumn()
    {
        IssueColumnWidths widths;
        IssueSort sort;
        std::unique_ptr<IssueColumnHeaderRow> header;
        header = std::make_unique<IssueColumnHeaderRow>(widths, sort, [&](IssueSort next) {
            sort = next;
            header->setSort(next);
        });
        header->resize(1200, 34);
        header->show();
        struct Look {
            QImage image;
            int brightest = 0; // the highest red level of its ink
            int inkRight = -1; // the rightmost column with ink
        };
        const auto look = [&header](const char *name) {
            auto *cell = header->findChild<QWidget *>(QString::fromLatin1(name));
            Look out;
            out.image = header->grab(cell->geometry()).toImage();
            const QColor ground(0x1F, 0x21, 0x26);
            for (int y = 0; y < out.image.height(); ++y)
                for (int x = 0; x < out.image.width(); ++x) {
                    const QColor c = out.image.pixelColor(x, y);
                    if (qAbs(c.red() - ground.red()) + qAbs(c.green() - ground.green())
                            + qAbs(c.blue() - ground.blue())
                        < 60)
                        continue;
                    out.brightest = std::max(out.brightest, c.red());
                    out.inkRight = std::max(out.inkRight, x);
                }
            return out;
        };
        const auto click = [&header](const char *name) {
            auto *cell = header->findChild<QWidget *>(QString::fromLatin1(name));
            QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(cell->width() - 3, cell->height() / 2));
        };

        const Look dateDown = look("title.date");
        const Look statusPlain = look("title.status");
        QVERIFY2(dateDown.brightest >= 0xE0, qPrintable(QString::number(dateDown.brightest)));
        QVERIFY2(statusPlain.brightest <= 0xA8, qPrintable(QString::number(statusPlain.brightest)));

        click("title.date");
        QCOMPARE(sort, (IssueSort{IssueSortColumn::date, false}));
        const Look dateUp = look("title.date");
        QVERIFY(dateUp.image != dateDown.image);
        QCOMPARE(dateUp.inkRight, dateDown.inkRight);
        click("title.date");
        QCOMPARE(sort, (IssueSort{IssueSortColumn::date, true}));
        QCOMPARE(look("title.date").image, dateDown.image);

        // Another column takes the order newest first, whatever the direction was.
        header->setSort(sort = {IssueSortColumn::date, false});
        click("title.status");
        QCOMPARE(sort, (IssueSort{IssueSortColumn::status, true}));
        const Look dateGrey = look("title.date");
        const Look statusDown = look("title.status");
        QVERIFY2(dateGrey.brightest <= 0xA8, qPrintable(QString::number(dateGrey.brightest)));
        QVERIFY2(dateGrey.inkRight + 10 <= dateDown.inkRight, qPrintable(QString::number(dateGrey.inkRight)));
        QVERIFY(statusDown.brightest >= 0xE0);
        QVERIFY(statusDown.inkRight >= statusPlain.inkRight + 10);
        click("title.status");
        QCOMPARE(sort, (IssueSort{IssueSortColumn::status, false}));
        QVERIFY(look("title.status").image != statusDown.image);
    }

    void dividersResizeTheirColumnOnRelease()
    {
        IssueColumnWidths widths;
        IssueColumnHeaderRow header(widths, {}, [](IssueSort) {});
        header.resize(1200, 34);
        header.show();
        const auto drag = [&header](const char *name, int dx) {
            auto *divider = header.findChild<QWidget *>(QString::fromLatin1(name));
            QTest::mousePress(divider, Qt::LeftButton, {}, QPoint(4, 10));
            QTest::mouseRelease(divider, Qt::LeftButton, {}, QPoint(4 + dx, 10));
        };
        drag("divider.date", -200);
        QCOMPARE(widths.date, 60.0);
        drag("divider.target", 400);
        QCOMPARE(widths.target, 480.0);
        drag("divider.status", 30);
        QCOMPARE(widths.status, 180.0);
        QVERIFY(!header.findChild<QWidget *>(u"divider.category"_s));

        // Nothing changes while a drag moves; once it has moved a point, its whole distance
        // counts when it ends, also half a point. A click alone changes nothing.
        auto *status = header.findChild<QWidget *>(u"divider.status"_s);
        const auto send = [status](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent event(type, at, status->mapToGlobal(at), button, held, Qt::NoModifier);
            QApplication::sendEvent(status, &event);
        };
        send(QEvent::MouseButtonPress, {4, 10}, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, {40, 10}, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(widths.status, 180.0);
        send(QEvent::MouseButtonRelease, {4.5, 10}, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(widths.status, 180.5);
        send(QEvent::MouseButtonPress, {4, 10}, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, {4.5, 10}, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(widths.status, 180.5);
    }

    void sidebarCountsAndFilters()
    {
        ViewsRig rig({u"issue-3"_s});
        rig.report({viewIssue(1, IssueSeverity::critical, IssueCategory::web),
                    viewIssue(2, IssueSeverity::warning, IssueCategory::host),
                    viewIssue(3, IssueSeverity::info, IssueCategory::auth),
                    viewIssue(4, IssueSeverity::warning, IssueCategory::metrics),
                    viewIssue(5, IssueSeverity::info, IssueCategory::system),
                    viewIssue(6, IssueSeverity::critical, IssueCategory::kubernetes),
                    viewIssue(7, IssueSeverity::warning, IssueCategory::tunnel),
                    viewIssue(8, IssueSeverity::info, IssueCategory::tunnel)});
        IssuesSidebarPanel panel(rig.store, rig.filters);
        panel.resize(260, 640);
        settle();
        // Every row and chip counts the active issues it stands for, whatever the filters: the
        // ignored one nowhere, the group the six session rows together, "Runbooks" nothing.
        const auto counts = [&panel] {
            QStringList shown;
            for (const char *label : {"All Issues", "Sessions", "SSH", "Kubernetes", "RDP", "SFTP", "Web", "Tunnels",
                                      "Monitoring", "Security", "Runbooks", "System"}) {
                const auto *row = panel.findChild<SidebarCategoryRow *>(u"category."_s + QLatin1StringView(label));
                shown << QLatin1StringView(label) + u' ' + (row ? QString::number(row->count()) : u"-"_s);
            }
            for (const char *chip : {"Critical", "Warning", "Info"}) {
                const auto *card = panel.findChild<SidebarCountCard *>(u"chip."_s + QLatin1StringView(chip));
                shown << QLatin1StringView(chip) + u' ' + (card ? QString::number(card->count()) : u"-"_s);
            }
            return shown;
        };
        const QStringList expected{u"All Issues 7"_s, u"Sessions 5"_s, u"SSH 1"_s,      u"Kubernetes 1"_s,
                                   u"RDP 0"_s,        u"SFTP 0"_s,     u"Web 1"_s,      u"Tunnels 2"_s,
                                   u"Monitoring 1"_s, u"Security 0"_s, u"Runbooks 0"_s, u"System 1"_s,
                                   u"Critical 2"_s,   u"Warning 3"_s,  u"Info 2"_s};
        QCOMPARE(counts(), expected);
        QAbstractButton *web = panel.findChild<QAbstractButton *>(u"category.Web"_s);
        web->click();
        QCOMPARE(rig.filters.category(), IssueCategory::web);
        settle();
        rig.filters.setSeverity(IssueSeverity::info);
        settle();
        QCOMPARE(counts(), expected);
        rig.filters.setSeverity(std::nullopt);
        settle();
        panel.findChild<QAbstractButton *>(u"category.Sessions"_s)->click();
        QCOMPARE(rig.filters.category(), std::nullopt);
        settle();
        // The group's own click opens it and never folds it.
        QCOMPARE(panel.sessionRowsShown().target().toDouble(), 1.0);
        panel.findChild<QAbstractButton *>(u"sessionsChevron"_s)->click();
        QCOMPARE(panel.sessionRowsShown().target().toDouble(), 0.0);
        settle();
        panel.findChild<QAbstractButton *>(u"category.Sessions"_s)->click();
        QCOMPARE(panel.sessionRowsShown().target().toDouble(), 1.0);
        settle();
        // "Runbooks" has no detector behind it: it says so and leaves the filter as it was.
        rig.filters.setCategory(IssueCategory::auth);
        settle();
        QAbstractButton *runbooks = panel.findChild<QAbstractButton *>(u"category.Runbooks"_s);
        QCOMPARE(runbooks->toolTip(), u"Runbook issue detectors are not yet wired"_s);
        QCOMPARE(panel.findChild<QAbstractButton *>(u"category.Security"_s)->toolTip(), QString());
        runbooks->click();
        QCOMPARE(rig.filters.category(), IssueCategory::auth);
        // A chip sets its severity, another replaces it, the active one clears it; the category
        // filter stays.
        panel.findChild<QAbstractButton *>(u"chip.Critical"_s)->click();
        QCOMPARE(rig.filters.severity(), IssueSeverity::critical);
        settle();
        panel.findChild<QAbstractButton *>(u"chip.Warning"_s)->click();
        QCOMPARE(rig.filters.severity(), IssueSeverity::warning);
        settle();
        panel.findChild<QAbstractButton *>(u"chip.Warning"_s)->click();
        QCOMPARE(rig.filters.severity(), std::nullopt);
        QCOMPARE(rig.filters.category(), IssueCategory::auth);
    }

    // The group header is padded 6 on both sides, the rows 10 on the trailing side: with the
    // rows' right edges aligned, the group's count ends 4 points further right.
    void sessionsCountSitsSixFromTheEdge()
    {
        ViewsRig rig;
        rig.report({viewIssue(1, IssueSeverity::warning, IssueCategory::host)});
        IssuesSidebarPanel panel(rig.store, rig.filters);
        panel.resize(260, 640);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        settle();
        // Distance from the row's right edge (in panel coordinates) to the last lit column.
        const QImage shot = panel.grab().toImage();
        const auto gap = [&panel, &shot](const char *label) {
            auto *row = panel.findChild<SidebarCategoryRow *>(u"category."_s + QLatin1StringView(label));
            if (!row)
                return -1;
            const QImage image = shot.copy(QRect(row->mapTo(&panel, QPoint(0, 0)), row->size()));
            int last = -1;
            for (int x = 0; x < image.width(); ++x)
                for (int y = 0; y < image.height(); ++y)
                    if (qGray(image.pixel(x, y)) > 0x60)
                        last = x;
            return image.width() - 1 - last;
        };
        const int all = gap("All Issues");
        const int sessions = gap("Sessions");
        const int ssh = gap("SSH");
        QVERIFY2(all > 0 && sessions > 0 && ssh > 0, qPrintable(u"%1 %2 %3"_s.arg(all).arg(sessions).arg(ssh)));
        QVERIFY2(std::abs(all - sessions - 4) <= 1, qPrintable(u"All Issues %1, Sessions %2"_s.arg(all).arg(sessions)));
        QVERIFY2(std::abs(all - ssh) <= 1, qPrintable(u"All Issues %1, SSH %2"_s.arg(all).arg(ssh)));
    }

    // A severity chip is its count over its word, 2 apart, with 7 above and 7 below: the lit
    // pixels keep to those bands.
    void severityChipsArePaddedSevenAboveAndBelow()
    {
        ViewsRig rig;
        rig.report({viewIssue(1, IssueSeverity::warning, IssueCategory::host)});
        IssuesSidebarPanel panel(rig.store, rig.filters);
        panel.resize(260, 640);
        settle();
        const auto metrics = [](int pixels, QFont::Weight weight) {
            QFont font;
            font.setPixelSize(pixels);
            font.setWeight(weight);
            return QFontMetrics(font).height();
        };
        const int countHeight = metrics(15, QFont::DemiBold);
        const int captionHeight = metrics(12, QFont::Medium);
        auto *chip = panel.findChild<SidebarCountCard *>(u"chip.Warning"_s);
        QVERIFY(chip);
        QCOMPARE(chip->height(), 7 + countHeight + 2 + captionHeight + 7);
        const QImage shot = chip->grab().toImage();
        QList<int> litRows;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 8; x < shot.width() - 8; ++x)
                if (qGray(shot.pixel(x, y)) > 0x60) {
                    litRows << y;
                    break;
                }
        QVERIFY(!litRows.isEmpty());
        QVERIFY2(litRows.first() >= 7 && litRows.last() < shot.height() - 7,
                 qPrintable(u"text from %1 to %2 in %3"_s.arg(litRows.first()).arg(litRows.last()).arg(shot.height())));
        // The word starts below the count's band.
        const int captionTop = 7 + countHeight + 2;
        QVERIFY(std::any_of(litRows.cbegin(), litRows.cend(), [&](int y) { return y >= captionTop; }));
        QVERIFY(std::none_of(litRows.cbegin(), litRows.cend(),
                             [&](int y) { return y >= 7 + countHeight && y < captionTop - 1; }));
    }

    // The "Sessions" group folds with its rows fading out in place over 0.15 s (they go at the
    // end) and opens with them fading in; a click midway turns the fade back from where it is.
    // A rescan rebuilds the sidebar: no paint of it may come between the old rows and the new.
    void sidebarNeverPaintsEmptyWhileRebuilt()
    {
        ViewsRig rig;
        rig.report({viewIssue(1, IssueSeverity::critical, IssueCategory::web)});
        IssuesSidebarPanel panel(rig.store, rig.filters);
        panel.resize(260, 640);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        int paints = 0;
        int emptyPaints = 0;
        IssuesPaintProbe probe(QEvent::Paint, [&] {
            ++paints;
            const QList<QWidget *> parts = panel.findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
            if (std::none_of(parts.cbegin(), parts.cend(), [](QWidget *part) { return part->isVisible(); }))
                ++emptyPaints;
        });
        panel.installEventFilter(&probe);
        for (int i = 2; i <= 4; ++i) {
            const int before = paints;
            rig.report({viewIssue(1, IssueSeverity::critical, IssueCategory::web),
                        viewIssue(i, IssueSeverity::warning, IssueCategory::web)});
            QTRY_VERIFY(paints > before);
        }
        // Folding the Sessions group ends in a rebuild too.
        auto *chevron = panel.findChild<QAbstractButton *>(u"sessionsChevron"_s);
        QVERIFY(chevron);
        chevron->click();
        QTRY_VERIFY(!panel.sessionRowsBox());
        QTest::qWait(0);
        QCOMPARE(emptyPaints, 0);
    }

    void sessionsGroupFoldsWithAFade()
    {
        ViewsRig rig;
        rig.report({viewIssue(1, IssueSeverity::critical, IssueCategory::web)});
        IssuesSidebarPanel panel(rig.store, rig.filters);
        panel.resize(260, 640);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const auto web = [&panel] { return panel.findChild<QWidget *>(u"category.Web"_s); };
        const auto chevron = [&panel] { return panel.findChild<QAbstractButton *>(u"sessionsChevron"_s); };
        const MotionValue &shown = panel.sessionRowsShown();
        QCOMPARE(shown.motion().durationMs, 150);
        QCOMPARE(shown.motion().curve, Motion::Curve::easeInOut);
        QVERIFY(web() && !web()->graphicsEffect());
        const auto monitoring = [&panel] { return panel.findChild<QWidget *>(u"category.Monitoring"_s); };
        QVERIFY(monitoring());
        const int monitoringOpen = monitoring()->y();
        QVERIFY(panel.sessionRowsBox());
        const int groupHeight = panel.sessionRowsBox()->height();
        QVERIFY(groupHeight > 6 * 20);

        // At every step of the fold the group's room is the part of it still shown, so the rows
        // below move up with it rather than jump at the end.
        int steps = 0;
        int inStep = 0;
        QMetaObject::Connection follow = connect(&shown, &MotionValue::changed, &panel, [&] {
            QWidget *box = panel.sessionRowsBox();
            if (!box || shown.number() >= 1.0 || shown.number() <= 0.0)
                return;
            ++steps;
            if (box->maximumHeight() == int(std::lround(shown.number() * box->sizeHint().height())))
                ++inStep;
        });
        chevron()->click();
        QVERIFY(shown.isMoving());
        QCoreApplication::processEvents(); // the rebuild after the click
        QVERIFY(web()); // fading out in place, not gone at once
        if (QTest::qWaitFor([&shown] { return shown.number() < 0.7; }, 2000) && web() && shown.number() > 0.0) {
            panel.sessionRowsBox()->parentWidget()->layout()->activate();
            QVERIFY(monitoring()->y() < monitoringOpen);
            QVERIFY(monitoring()->y() > monitoringOpen - groupHeight - 2);
            const QString shots = qEnvironmentVariable("OBRE_SHOTS_DIR");
            if (!shots.isEmpty())
                panel.grab().save(shots + u"/issues-sidebar-sessions-folding.png"_s);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!web(), 20000);
        disconnect(follow);
        QCOMPARE(inStep, steps);
        QCOMPARE(shown.number(), 0.0);
        QVERIFY(!panel.sessionRowsBox());
        QTRY_VERIFY(monitoring() && monitoring()->y() < monitoringOpen - groupHeight + 4);

        chevron()->click();
        QTRY_VERIFY(web());
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isMoving(), 20000);
        QVERIFY(!web()->graphicsEffect());

        chevron()->click();
        QTRY_VERIFY(shown.number() < 1.0); // on its way (or there)
        const double midway = shown.number();
        chevron()->click();
        QVERIFY(std::abs(shown.number() - midway) < 0.3);
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isMoving(), 20000);
        QCOMPARE(shown.number(), 1.0);
        QTRY_VERIFY(web() && !web()->graphicsEffect());
    }

    void screenshots()
    {
        ViewsRig rig;
        AppIssue disk = viewIssue(1, IssueSeverity::critical);
        disk.title = u"Disk Almost Full: web-01"_s;
        disk.message = u"Root volume / is 96% full (threshold 90%)."_s;
        disk.details = {{u"Host"_s, u"web-01"_s}, {u"Mount"_s, u"/"_s}};
        disk.fix = IssueFix::openMetrics;
        AppIssue zombie = viewIssue(2, IssueSeverity::critical, IssueCategory::tunnel);
        zombie.title = u"Zombie Tunnel Process"_s;
        AppIssue prod = viewIssue(3, IssueSeverity::warning, IssueCategory::auth);
        prod.title = u"PROD Auth Required"_s;
        prod.targetName = u"db-prod-1"_s;
        AppIssue pod = viewIssue(4, IssueSeverity::warning, IssueCategory::kubernetes);
        pod.title = u"Pod CrashLoopBackOff"_s;
        pod.details = {{u"Cluster"_s, u"prod-eu"_s}};
        AppIssue web = viewIssue(5, IssueSeverity::info, IssueCategory::web);
        web.title = u"Web tab lost its tunnel"_s;
        rig.report({disk, zombie, prod, pod, web});
        IssuesMainView page(rig.store, rig.filters, [] { return viewsT0.addSecs(5400); });
        page.resize(1280, 800);
        page.show();
        settle();
        auto *open = static_cast<IssueRowView *>(page.findChild<QWidget *>(u"IssueRow.issue-1"_s));
        QTest::mouseClick(open, Qt::LeftButton, {}, QPoint(400, 20));
        QTRY_VERIFY(!open->expansion().isMoving());
        settle();
        const QString shots = qEnvironmentVariable("OBRE_SHOTS_DIR");
        if (!shots.isEmpty())
            page.grab().save(shots + u"/issues-page.png"_s);
        // The page as a 1000x650 and a 1600x1000 window leave it beside the sidebar, and alone at 1000x650.
        for (const QSize size : {QSize(740, 650), QSize(1000, 650), QSize(1340, 1000)}) {
            page.resize(size);
            settle();
            QTest::qWait(20);
            shootPage(page, u"issues-page-%1x%2"_s.arg(size.width()).arg(size.height()));
        }
        IssuesSidebarPanel panel(rig.store, rig.filters);
        panel.resize(260, 640);
        panel.show();
        settle();
        if (!shots.isEmpty())
            panel.grab().save(shots + u"/issues-sidebar.png"_s);
        QVERIFY(!page.grab().isNull());
    }
};

OBRE_TEST(IssuesViewsTest)
#include "IssuesViewsTest.moc"
