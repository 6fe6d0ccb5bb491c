/*
 * Drives the search palette as a user would, with keys, clicks and the pointer, and checks the
 * hits it runs, the pixels it paints and the place each kind of hit leads to. The first tests give
 * a GlobalSearchModal a callback that supplies sources and one that records the chosen target; two
 * paint the row delegate straight into an image. The later ones skip the palette and pass targets
 * to runGlobalSearchTarget inside a SearchWindow, then read the window's navigation and tabs. The
 * last two also feed real stores through globalSearchSources, covering the path from stored data
 * to the executed hit.
 */
#include "InventoryFixture.h"
#include "SaveShot.h"
#include "TestRegistry.h"

#include "globalsearch/GlobalSearchListModel.h"
#include "globalsearch/ui/GlobalSearchActions.h"
#include "globalsearch/ui/GlobalSearchModal.h"
#include "globalsearch/ui/SearchResultRowDelegate.h"
#include "kubernetes/workspace/KubernetesIssueList.h"
#include "monitoring/HostMetricsService.h"
#include "monitoring/IssuesStore.h"
#include "platform/UserDefaults.h"
#include "runbooks/store/RunbookProjectStore.h"
#include "terminal/ReachabilityCoordinator.h"
#include "terminal/ReachabilityVerifier.h"
#include "window/Navigation.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace obre;
using namespace obre::test;

namespace {

// The name and host are what the searches below match on; the environment is "DEV" throughout and
// plays no part in the expectations.
Session typed(const QString &name, SessionType type, const QString &host)
{
    Session s = sessionIn(name, "DEV", {}, type);
    s.host = host;
    return s;
}

// A window with a session of each kind, a saved cluster and what the hits ran.
struct SearchWindow {
    // Declared before the context, which binds to this window's state and cluster store while the
    // members are initialised in order. Moving it below `context` would bind to members not yet
    // constructed.
    InventoryWindow w;
    KubernetesClusterRecord cluster;
    int refreshes = 0;
    // The refresh callback holds `this` and counts calls instead of collecting metrics. The struct
    // must therefore stay at the address where it was built.
    GlobalSearchActionContext context{*w.state, w.h.kubernetes, [this] { ++refreshes; }};

    SearchWindow()
    {
        // The record is kept as a member as well as saved in the store, so that tests can compare
        // a tab's id with the id of the saved cluster.
        cluster.contextName = "prod-eu";
        cluster.clusterName = "eks";
        w.h.kubernetes.setClusters({cluster});
    }
    void run(const GlobalSearchTarget &target) { runGlobalSearchTarget(target, context); }
    std::optional<WorkspaceTab> selectedTab() const { return w.state->tabs().selectedTab(); }
};

// A probe that never ends: the host stays "Verifying…".
class UnansweredVerifier final : public ReachabilityVerifier {
public:
    explicit UnansweredVerifier(const QUuid &id)
        : m_id(id)
    {
    }
    QUuid targetId() const override { return m_id; }
    // The outcome callback is dropped without being called, and no thread or timer is started, so
    // the verification has nothing to wait for and no result can arrive during the test.
    void verify(std::stop_token, std::function<void(ProbeOutcome)>) override {}

private:
    QUuid m_id;
};

// Builds a problem target with nothing but its navigation filled in, which is what decides where
// running it leads. The section matters to the host dashboard case; the other callers leave it at
// overview.
GlobalSearchTarget problem(GlobalSearchProblem::Navigation::Kind kind, const QUuid &id,
                           DashboardSection section = DashboardSection::overview)
{
    GlobalSearchTarget target{GlobalSearchTarget::Kind::problem};
    target.problem.navigation = GlobalSearchProblem::Navigation{kind, id, section};
    return target;
}

} // namespace

class GlobalSearchModalTest : public QObject {
    Q_OBJECT
private slots:
    void keysWalkTheRankedHitsAndReturnRunsOne()
    {
        QList<Session> sessions{typed("alpha-db", SessionType::ssh, "h1"), typed("alpha", SessionType::ssh, "h2"),
                                typed("beta", SessionType::ssh, "h3")};
        QList<GlobalSearchTarget> ran;
        // The first callback supplies the sources for a snapshot, the second receives the target
        // of the hit that is run. Both refer to locals of this test, which outlive the modal
        // because they are declared before it.
        GlobalSearchModal modal({[&] {
                                     GlobalSearchSources s;
                                     s.sessions = sessions;
                                     return s;
                                 },
                                 [&](const GlobalSearchTarget &t) { ran << t; }});
        QSignalSpy dismissed(&modal, &GlobalSearchModal::dismissed);
        modal.resize(1000, 800);
        modal.show();
        QVERIFY(QTest::qWaitForWindowExposed(&modal));

        // Return with nothing typed runs nothing and keeps the modal.
        QTest::keyClick(modal.field(), Qt::Key_Return);
        // Down with no hits must not create a selection that a following Return could run.
        QTest::keyClick(modal.field(), Qt::Key_Down);
        QCOMPARE(ran.size(), 0);
        QCOMPARE(dismissed.size(), 0);

        QTest::keyClicks(modal.field(), "alpha");
        // "alpha" (exact) first, then "alpha-db", then the two monitors.
        QCOMPARE(modal.state().filteredResults().size(), 4);
        // The index goes 0, 1, 2 and back to 1, which is "alpha-db". The starting hit would not do
        // as the expected one, since it would also be run if the arrow keys had no effect.
        QTest::keyClick(modal.field(), Qt::Key_Down);
        QTest::keyClick(modal.field(), Qt::Key_Down);
        QTest::keyClick(modal.field(), Qt::Key_Up);
        QCOMPARE(modal.state().selectedIndex(), 1);
        // The caret is still behind the five typed letters: Up and Down go to the list and do not
        // move it in the field.
        QCOMPARE(modal.field()->cursorPosition(), 5);
        QTest::keyClick(modal.field(), Qt::Key_Return);
        QCOMPARE(ran.size(), 1);
        QCOMPARE(ran.first().session.name, QStringLiteral("alpha-db"));
        QCOMPARE(dismissed.size(), 1);
        // Running a hit also resets the palette, so the next opening starts with an empty field
        // and builds its hits from current data.
        QVERIFY(modal.field()->text().isEmpty());
        QVERIFY(!modal.state().hasSnapshot());
    }

    // The palette lies over the main window: the Return that runs a hit is spent there and never
    // reaches the window beneath.
    void returnThatRunsAHitStopsAtThePalette()
    {
        struct Window : QWidget {
            int returns = 0;
            // Qt offers a key event that a child leaves unaccepted to its parent, so a Return that
            // the palette let through would be counted here.
            void keyPressEvent(QKeyEvent *event) override
            {
                if (event->key() == Qt::Key_Return)
                    ++returns;
                QWidget::keyPressEvent(event);
            }
        } window;
        window.resize(1000, 800);
        QList<GlobalSearchTarget> ran;
        // Created with the window as parent, which puts the modal on the propagation path under
        // test and leaves its deletion to the window.
        auto *modal = new GlobalSearchModal({[] {
                                                 GlobalSearchSources s;
                                                 s.sessions = {typed("alpha", SessionType::ssh, "h1")};
                                                 return s;
                                             },
                                             [&](const GlobalSearchTarget &t) { ran << t; }},
                                            &window);
        modal->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        modal->field()->setFocus();
        QTest::keyClicks(modal->field(), "alpha");
        QTest::keyClick(modal->field(), Qt::Key_Return);
        // Both counts are needed: a window that saw no Return proves nothing unless the hit was
        // really run.
        QCOMPARE(ran.size(), 1);
        QCOMPARE(window.returns, 0);
    }

    void escapeClosesAndTheClearButtonKeepsTheSnapshot()
    {
        int builds = 0;
        // Counts how often sources are requested. The run callback stays empty because this test
        // never runs a hit.
        GlobalSearchModal modal({[&] {
                                     ++builds;
                                     return GlobalSearchSources{};
                                 },
                                 {}});
        QSignalSpy dismissed(&modal, &GlobalSearchModal::dismissed);
        modal.resize(1000, 800);
        modal.show();
        QTest::keyClicks(modal.field(), "zz");
        // "zz" matches neither of the two fixed monitoring entries, which are all that empty
        // sources provide, so the list is hidden instead of shown empty.
        QVERIFY(!modal.list()->isVisible());
        // Clearing the field is an empty query and not a reset: the build count is still 1 after
        // "glob" is typed.
        modal.field()->clear();
        QTest::keyClicks(modal.field(), "glob");
        QCOMPARE(builds, 1);
        QCOMPARE(modal.state().filteredResults().first().title, QStringLiteral("Global Overview"));
        QTest::keyClick(modal.field(), Qt::Key_Escape);
        QCOMPARE(dismissed.size(), 1);
        // Reopened, the hits are built afresh.
        QTest::keyClicks(modal.field(), "g");
        QCOMPARE(builds, 2);
    }

    // The rule under the search row shows only while something is typed, and it and the
    // footer's rule are half a point high: one pixel at half strength over the panel. The clear
    // button empties the field, hides the rule and the no-results line, and keeps the snapshot.
    void searchRowRuleNoResultsAndClearButton()
    {
        GlobalSearchModal modal({[] { return GlobalSearchSources{}; }, {}});
        modal.resize(1000, 650);
        modal.show();
        QVERIFY(QTest::qWaitForWindowExposed(&modal));
        // These widgets are looked up by object name, so renaming them in the modal makes the
        // lookup return null and fails the test on the next line.
        auto *rule = modal.findChild<QWidget *>("GlobalSearchRowHairline");
        auto *footer = modal.findChild<QWidget *>("GlobalSearchFooter");
        QVERIFY(rule && footer);
        QVERIFY(!rule->isVisible());
        QTest::keyClicks(modal.field(), "zz");
        QVERIFY(rule->isVisible());
        // Visibility counts as well as text, because a hidden label may still carry its last
        // message.
        const auto shown = [&modal](const QString &text) {
            for (const QLabel *label : modal.findChildren<QLabel *>())
                if (label->isVisible() && label->text() == text)
                    return true;
            return false;
        };
        QVERIFY(shown("No results for \"zz\""));
        // Leaves pending events time to run before the picture is taken.
        QTest::qWait(50);
        test::saveShot(modal, "global-search-no-results");
        const QImage shot = modal.grab().toImage();
        // Takes the pixel at the widget's horizontal middle, `y` rows below its top, translated
        // into the modal's coordinates. Widget coordinates are used directly as image coordinates,
        // which holds at a device pixel ratio of 1.
        const auto at = [&](QWidget *w, int y) { return shot.pixelColor(w->mapTo(&modal, QPoint(w->width() / 2, y))); };
        // #34373F at the given strength over the panel's #282929.
        const auto over = [](double strength, const QColor &drawn) {
            const auto mix = [strength](int line, int panel) { return line * strength + panel * (1 - strength); };
            return std::abs(drawn.red() - mix(0x34, 0x28)) <= 1.5 && std::abs(drawn.green() - mix(0x37, 0x29)) <= 1.5
                && std::abs(drawn.blue() - mix(0x3F, 0x29)) <= 1.5;
        };
        QVERIFY2(over(0.5, at(rule, 0)), qPrintable(at(rule, 0).name()));
        // The footer's line colour is itself at 40 %, and the half-point height halves that again
        // to 20 %.
        QVERIFY2(over(0.4 * 0.5, at(footer, 0)), qPrintable(at(footer, 0).name()));

        // Finds the clear button by type alone, so a second tool button in the modal could be
        // picked up in its place; it would then need a name here.
        auto *clear = modal.findChild<QToolButton *>();
        QVERIFY(clear && clear->isVisible());
        QTest::mouseClick(clear, Qt::LeftButton);
        QVERIFY(modal.field()->text().isEmpty());
        QVERIFY(!rule->isVisible() && !clear->isVisible());
        QVERIFY(!shown("No results for \"zz\""));
        // The snapshot outlives the click, in contrast to Escape, a backdrop click or a hit that
        // is run, which drop it.
        QVERIFY(modal.state().hasSnapshot());
        QVERIFY(footer->isVisible());
    }

    // The blue glow lies over the panel's edge and its outline, a little inside it as well as
    // outside, and is gone a little further out; the panel's middle shows none.
    void glowLiesOverThePanelsEdge()
    {
        GlobalSearchModal modal({[] { return GlobalSearchSources{}; }, {}});
        modal.resize(1000, 650);
        modal.show();
        QVERIFY(QTest::qWaitForWindowExposed(&modal));
        const QImage shot = modal.grab().toImage();
        const QRect panel = modal.panel()->geometry();
        // Twenty pixels below the top the sample line crosses the straight left edge, away from
        // the corner.
        const int y = panel.top() + 20;
        // Blue minus red isolates the glow from the greys around it. The panel's #282929 gives 41
        // - 40 = 1, which is why up to 2 counts as no glow and more than 8 as a visible one.
        const auto blueness = [&](int x) {
            const QColor c = shot.pixelColor(x, y);
            return c.blue() - c.red();
        };
        QVERIFY2(blueness(panel.left() + 2) > 8, qPrintable(QString::number(blueness(panel.left() + 2))));
        QVERIFY2(blueness(panel.left() - 4) > 8, qPrintable(QString::number(blueness(panel.left() - 4))));
        QVERIFY2(blueness(panel.left() - 30) <= 2, qPrintable(QString::number(blueness(panel.left() - 30))));
        QVERIFY2(blueness(panel.center().x()) <= 2, qPrintable(QString::number(blueness(panel.center().x()))));
        // Under the glow the outline, white at 35 % one and a half points wide: a whole pixel,
        // then one at half strength, then the panel.
        const auto red = [&](int x) { return shot.pixelColor(x, y).red(); };
        // White at 35 % over red 40 gives 40 + 215 * 0.35, about 115, and the half-covered pixel
        // beside it 40 + 215 * 0.175, about 78. The ranges leave room for the glow, which shifts
        // these values.
        QVERIFY2(red(panel.left()) >= 100 && red(panel.left()) <= 120, qPrintable(QString::number(red(panel.left()))));
        QVERIFY2(red(panel.left() + 1) >= 68 && red(panel.left() + 1) <= 86,
                 qPrintable(QString::number(red(panel.left() + 1))));
        QVERIFY(red(panel.left() + 2) < 50);
        test::saveShot(modal, "global-search-empty-query");
    }

    // A click on the dimmed backdrop closes the palette; one on the panel does not.
    void backdropClickCloses()
    {
        GlobalSearchModal modal({[] { return GlobalSearchSources{}; }, {}});
        QSignalSpy dismissed(&modal, &GlobalSearchModal::dismissed);
        modal.resize(1000, 650);
        modal.show();
        QVERIFY(QTest::qWaitForWindowExposed(&modal));
        QTest::keyClicks(modal.field(), "glob");
        // Both clicks are sent to the modal itself, so their position is what tells them apart.
        // This one is four pixels in from the panel's lower left corner, the next one far to the
        // left of the panel.
        QTest::mouseClick(&modal, Qt::LeftButton, {}, modal.panel()->geometry().bottomLeft() + QPoint(4, -4));
        QCOMPARE(dismissed.size(), 0);
        QTest::mouseClick(&modal, Qt::LeftButton, {}, QPoint(20, 600));
        QCOMPARE(dismissed.size(), 1);
        // A backdrop click resets the field and the snapshot just as Escape does.
        QVERIFY(modal.field()->text().isEmpty());
        QVERIFY(!modal.state().hasSnapshot());
    }

    void clickOnARowRunsItsHit()
    {
        QList<GlobalSearchTarget> ran;
        GlobalSearchModal modal({[] { return GlobalSearchSources{}; }, [&](const GlobalSearchTarget &t) { ran << t; }});
        modal.resize(1000, 800);
        modal.show();
        QVERIFY(QTest::qWaitForWindowExposed(&modal));
        QTest::keyClicks(modal.field(), "monitoring");
        // Ranks and rows differ, since the model groups the hits and puts header rows among them.
        // With empty sources "Refresh Monitoring" has rank 0 for its title and "Global Overview"
        // rank 1; rowOfRank finds where the latter is displayed.
        auto *model = static_cast<GlobalSearchListModel *>(modal.list()->model());
        const int row = model->rowOfRank(1); // "Global Overview", by category
        QVERIFY(row >= 0);
        // visualRect is in viewport coordinates, so the click has to go to the viewport and not to
        // the list, whose frame or margins could shift it.
        const QRect rect = modal.list()->visualRect(model->index(row));
        QTest::mouseClick(modal.list()->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(ran.size(), 1);
        QCOMPARE(ran.first().kind, GlobalSearchTarget::Kind::overview);
    }

    // In the modal's own list the pointer lights the hit under it, and only that one; leaving
    // the list puts the row back.
    void pointerLightsTheHitUnderIt()
    {
        GlobalSearchSources s;
        // Telnet sessions have no monitor hit, so three sessions give exactly three hits: the
        // selected one and the two that are compared.
        for (const char *name : {"prod-a", "prod-b", "prod-c"})
            s.sessions << typed(name, SessionType::telnet, QStringLiteral("h.example"));
        GlobalSearchModal modal({[s] { return s; }, {}});
        modal.resize(1000, 800);
        modal.show();
        QVERIFY(QTest::qWaitForWindowExposed(&modal));
        QTest::keyClicks(modal.field(), "prod");
        QListView *list = modal.list();
        auto *model = static_cast<GlobalSearchListModel *>(list->model());
        // Two hits that are not the selected one: no bar at their edge.
        QList<QRect> rows;
        // Skips the headers by their kind and the selected row by its role, and stops at two. The
        // rectangles stay valid because nothing changes the list afterwards.
        for (int row = 0; row < model->rowCount() && rows.size() < 2; ++row) {
            const QModelIndex index = model->index(row);
            if (GlobalSearchListModel::RowKind(index.data(GlobalSearchListModel::KindRole).toInt())
                    == GlobalSearchListModel::RowKind::hit
                && !index.data(GlobalSearchListModel::SelectedRole).toBool())
                rows << list->visualRect(index);
        }
        QCOMPARE(rows.size(), 2);
        // Thirty pixels from the right edge lies clear of the text and just left of the status
        // dot, which ends 26 pixels from that edge. Every call grabs the viewport again, so it
        // sees the current state.
        const auto fillAt = [&](const QRect &row) {
            return list->viewport()->grab().toImage().pixelColor(row.right() - 30, row.center().y());
        };
        const QColor rest(QStringLiteral("#282929"));
        QCOMPARE(fillAt(rows.first()), rest);
        QTest::mouseMove(list->viewport(), rows.first().center());
        // The hover takes effect as events are processed, so the check is repeated until the fill
        // changes. The other row is then read once to show that it stayed dark.
        QTRY_VERIFY2(fillAt(rows.first()) != rest, qPrintable(fillAt(rows.first()).name()));
        QCOMPARE(fillAt(rows.last()), rest);
        QTest::mouseMove(list->viewport(), rows.last().center());
        // Waiting for the first row to go dark again makes sure the move was handled before the
        // second row is read.
        QTRY_COMPARE(fillAt(rows.first()), rest);
        QVERIFY(fillAt(rows.last()) != rest);
    }

    // The rows as the list paints them: each session's dot in its state's colour, none on a
    // monitor hit; a long title wraps onto more lines while a long subtitle stays on one.
    void hitRowsPaintTheirDotAndWrapALongTitle()
    {
        const QString longTitle = "prod-disconnected payments gateway primary database replica in eu-west-1 behind "
                                  "the legacy load balancer that nobody dares to touch";
        const QHash<QString, ClusterConnectionVisualState> states{
            {"prod-healthy", ClusterConnectionVisualState::healthy},
            {"prod-connecting", ClusterConnectionVisualState::connecting},
            {longTitle, ClusterConnectionVisualState::disconnected},
            {"prod-unknown", ClusterConnectionVisualState::unknown}};
        // The panel's own colour for the monitor row means that nothing was painted where a dot
        // would be. Titles missing from this table are not sampled.
        const QHash<QString, QColor> dots{{"prod-healthy", QColor("#34C759")},
                                          {"prod-connecting", QColor("#F59E0B")},
                                          {longTitle, QColor("#F87171")},
                                          {"prod-unknown", QColor("#6E6E6E")},
                                          {"Monitor prod-healthy", QColor("#282929")}};
        GlobalSearchSources s;
        QHash<QUuid, ClusterConnectionVisualState> status;
        // A QHash has no fixed order, so the sessions can be listed differently from run to run.
        // The checks below therefore find rows by title and never by position.
        for (auto it = states.cbegin(); it != states.cend(); ++it) {
            // The healthy host's subtitle is far too long for one line.
            const QString host = it.key() == "prod-healthy"
                ? QString(40, u'h') + ".very.long.domain.example.com." + QString(60, u'x')
                : QStringLiteral("h.example");
            // Telnet hosts have no monitor hit: the list stays short enough to show whole.
            const bool monitored = it.key() == "prod-healthy" || it.key() == longTitle;
            s.sessions << typed(it.key(), monitored ? SessionType::ssh : SessionType::telnet, host);
            status.insert(s.sessions.last().id, it.value());
        }
        // Captures the finished table by value; every session in it has an entry, so the default
        // value is never used.
        s.sessionStatus = [status](const QUuid &id) { return std::optional(status.value(id)); };

        QWidget window;
        window.resize(1000, 900);
        GlobalSearchModal modal({[s] { return s; }, {}}, &window);
        window.show();
        modal.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::keyClicks(modal.field(), "prod");
        QListView *list = modal.list();
        const QImage painted = list->viewport()->grab().toImage();
        auto *model = static_cast<GlobalSearchListModel *>(list->model());
        QHash<QString, int> heights;
        int selectedRows = 0;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row);
            const QString title = index.data().toString();
            const QRect rect = list->visualRect(index);
            heights.insert(title, rect.height());
            // The selected hit wears a 3-wide #4A9EFF bar along its left edge.
            if (index.data(GlobalSearchListModel::SelectedRole).toBool()) {
                ++selectedRows;
                // One pixel in from the edge falls in the middle of the three-pixel bar.
                QCOMPARE(painted.pixelColor(rect.left() + 1, rect.center().y()), QColor("#4A9EFF"));
            }
            if (!dots.contains(title))
                continue;
            // A row scrolled partly out of the viewport would have its dot outside the grabbed
            // image, so full visibility is checked before the pixel is read.
            QVERIFY(list->viewport()->rect().contains(rect));
            // The dot's centre: 18 in from the right edge, then half the 8-wide dot.
            const QColor pixel = painted.pixelColor(rect.right() - 18 - 4, rect.center().y());
            QVERIFY2(pixel == dots.value(title),
                     qPrintable(title.left(20) + " painted " + pixel.name() + " for " + dots.value(title).name()));
        }
        QCOMPARE(selectedRows, 1);
        // Has to be the font the delegate uses for titles, because its line height is the measure
        // for a wrapped line.
        QFont titleFont;
        titleFont.setPixelSize(14);
        titleFont.setWeight(QFont::DemiBold);
        const int titleLine = QFontMetrics(titleFont).height();
        // Compared with a row whose title fits on one line, the long title must add at least one
        // more line; the 1 allows for rounding.
        QVERIFY2(heights.value(longTitle) >= heights.value("prod-unknown") + titleLine - 1,
                 qPrintable(QString::number(heights.value(longTitle))));
        // The healthy host's long subtitle adds no height, so it cannot have wrapped.
        QCOMPARE(heights.value("prod-healthy"), heights.value("prod-unknown"));
        // Pictures are written just when this variable names a directory; an ordinary run leaves
        // no files behind.
        const QString dir = qEnvironmentVariable("OBRE_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            window.grab().save(dir + "/global-search-long-title.png");
    }

    // The pointer over a hit lays white at 10 % over the whole row; a selected row under the
    // pointer keeps its blue bar on top of that layer.
    void hoveredRowIsLitUnderItsBar()
    {
        // A plain item model stands in for the list model: the delegate gets what it paints
        // through the roles set here, so no modal or search is needed.
        QStandardItemModel model;
        auto *item = new QStandardItem(QStringLiteral("prod-api"));
        item->setData(int(GlobalSearchListModel::RowKind::hit), GlobalSearchListModel::KindRole);
        item->setData(QStringLiteral("h.example"), GlobalSearchListModel::SubtitleRole);
        item->setData(QStringLiteral("terminal"), GlobalSearchListModel::IconRole);
        model.appendRow(item);
        SearchResultRowDelegate delegate;
        const QRect row(0, 0, 600, 60);
        // Paints the same row under given conditions. Selection travels in the model's role, hover
        // in the style option's state, and this is why the two are set in different places.
        const auto painted = [&](bool hovered, bool selected) {
            item->setData(selected, GlobalSearchListModel::SelectedRole);
            QStyleOptionViewItem option;
            option.rect = row;
            if (hovered)
                option.state |= QStyle::State_MouseOver;
            QImage image(row.size(), QImage::Format_ARGB32);
            // Starts from black, so an area the delegate failed to fill would not pass for the
            // panel's colour.
            image.fill(Qt::black);
            QPainter painter(&image);
            delegate.paint(&painter, option, model.index(0, 0));
            return image;
        };
        // Right of the text, where only the row's own fill shows.
        const QPoint blank(row.right() - 30, row.center().y());
        // The exact blend of white over the row's fill with alpha 26, which is 10 % of 255
        // rounded. Red becomes 40 + 215 * 26 / 255, about 62, and green and blue 41 + 214 * 26 /
        // 255, about 63.
        const QColor lit = QColor::fromRgbF(0x28 / 255.0 + (1 - 0x28 / 255.0) * 26 / 255.0,
                                            0x29 / 255.0 + (1 - 0x29 / 255.0) * 26 / 255.0,
                                            0x29 / 255.0 + (1 - 0x29 / 255.0) * 26 / 255.0);
        // At rest, fill and edge are both the panel's colour; under the pointer both are lit. In
        // the last case the edge must be the pure bar colour, as a bar drawn below the white layer
        // would come out lighter.
        const struct {
            bool hovered, selected;
            QColor fill, edge;
        } cases[]{{false, false, QColor(QStringLiteral("#282929")), QColor(QStringLiteral("#282929"))},
                  {true, false, lit, lit},
                  {true, true, lit, QColor(QStringLiteral("#4A9EFF"))}};
        for (const auto &c : cases) {
            const QImage image = painted(c.hovered, c.selected);
            // Allows two steps per channel, since blending in 8-bit colour rounds.
            const auto near = [](const QColor &a, const QColor &b) {
                return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2;
            };
            const QString label = QStringLiteral("hovered=%1 selected=%2").arg(c.hovered).arg(c.selected);
            QVERIFY2(near(image.pixelColor(blank), c.fill), qPrintable(label + u' ' + image.pixelColor(blank).name()));
            QVERIFY2(near(image.pixelColor(1, row.center().y()), c.edge),
                     qPrintable(label + u' ' + image.pixelColor(1, row.center().y()).name()));
        }
    }

    // A hit's symbol is muted grey, its title the primary text colour and its subtitle the
    // secondary one: the brightest pixel of each band is the colour it is drawn in.
    void hitTextAndSymbolWearTheirColours()
    {
        QStandardItemModel model;
        // Capital letters with broad, straight strokes offer pixels that are covered completely.
        // Thin glyphs might consist of blended edges alone and never reach the text colour.
        auto *item = new QStandardItem(QStringLiteral("WWWW MMMM HHHH"));
        item->setData(int(GlobalSearchListModel::RowKind::hit), GlobalSearchListModel::KindRole);
        item->setData(QStringLiteral("WWWW MMMM HHHH"), GlobalSearchListModel::SubtitleRole);
        item->setData(QStringLiteral("server.rack"), GlobalSearchListModel::IconRole);
        model.appendRow(item);
        SearchResultRowDelegate delegate;
        QStyleOptionViewItem option;
        // The height comes from the delegate's own size hint, so the bands below match a row as
        // the list would lay it out; the width is fixed at 600.
        option.rect = QRect(QPoint(0, 0), delegate.sizeHint(option, model.index(0, 0)).expandedTo(QSize(600, 0)));
        option.rect.setWidth(600);
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        {
            // The inner scope ends the painter before the image is read.
            QPainter painter(&image);
            delegate.paint(&painter, option, model.index(0, 0));
        }
        // Text is lighter than its background and its smoothed edges lie between the two, so the
        // lightest pixel in a band is one drawn at full strength.
        const auto brightest = [&](const QRect &band) {
            QColor best = image.pixelColor(band.topLeft());
            for (int y = band.top(); y <= band.bottom(); ++y)
                for (int x = band.left(); x <= band.right(); ++x)
                    if (image.pixelColor(x, y).lightness() > best.lightness())
                        best = image.pixelColor(x, y);
            return best;
        };
        // These bands repeat the delegate's layout: margins of 18 and 9, a symbol 24 wide, text
        // starting 36 in, and 2 pixels between title and subtitle. A change to that layout has to
        // be made here too, or a band would catch the neighbouring text.
        const QRect inner = option.rect.adjusted(18, 9, -18, -9);
        QFont title;
        title.setPixelSize(14);
        title.setWeight(QFont::DemiBold);
        const int titleHeight = QFontMetrics(title).height();
        const QRect symbolBand(inner.left(), inner.top(), 24, inner.height());
        const QRect titleBand(inner.left() + 36, inner.top(), 200, titleHeight);
        const QRect subtitleBand(inner.left() + 36, inner.top() + titleHeight + 2, 200,
                                 inner.height() - titleHeight - 2);
        QCOMPARE(brightest(symbolBand).name(), QStringLiteral("#6e6e6e"));
        QCOMPARE(brightest(titleBand).name(), QStringLiteral("#e8e8e8"));
        QCOMPARE(brightest(subtitleBand).name(), QStringLiteral("#a0a0a0"));
    }

    // Twenty hits over six categories: the list stops at its maximum height and scrolls.
    void twentyHitsInTheirGroups()
    {
        GlobalSearchSources s;
        // The searches for "prod" find 9 sessions, a monitor hit for these 5 SSH hosts, 2
        // clusters, 1 tunnel, 1 runbook and 2 problems, which adds up to 20. The fixed monitoring
        // entries do not contain the word.
        for (const char *name : {"prod-api-1", "prod-api-2", "prod-db-1", "prod-db-2", "prod-cache"})
            s.sessions << typed(name, SessionType::ssh, QString::fromLatin1(name) + ".example");
        s.sessions << typed("prod-switch", SessionType::telnet, "10.1.0.2")
                   << typed("prod-win-jump", SessionType::rdp, "10.1.0.9")
                   << typed("prod-win-2", SessionType::rdp, "10.1.0.10")
                   << typed("grafana", SessionType::web, "prod.grafana.example");
        const QList<ClusterConnectionVisualState> states{
            ClusterConnectionVisualState::healthy, ClusterConnectionVisualState::connecting,
            ClusterConnectionVisualState::disconnected, ClusterConnectionVisualState::healthy};
        QHash<QUuid, ClusterConnectionVisualState> status;
        for (int i = 0; i < s.sessions.size(); ++i)
            status.insert(s.sessions[i].id, states[i % states.size()]);
        s.sessionStatus = [status](const QUuid &id) { return std::optional(status.value(id)); };
        s.hostHealth = [](const Session &session) {
            return session.name.contains("db") ? HostHealthState::warning : HostHealthState::healthy;
        };
        for (const char *context : {"prod-eu", "prod-us"}) {
            KubernetesClusterRecord c;
            c.contextName = context;
            c.clusterName = QStringLiteral("eks-") + context;
            s.clusters << c;
        }
        TunnelConfig tunnel;
        tunnel.label = "prod-db tunnel";
        tunnel.localPort = "15432";
        tunnel.destinationAddress = "db.internal";
        tunnel.destinationPort = "5432";
        s.tunnels << tunnel;
        s.runbooks << GlobalSearchRunbook{QUuid::createUuid(), "Prod disk cleanup", "Frees space under /var",
                                          GlobalSearchRunbook::Category::disk};
        // The title "Pod crash loop" lacks the query, so this problem is found through its target
        // name "prod-api".
        s.problems << GlobalSearchProblem{QUuid::createUuid().toString(),
                                          "Pod crash loop",
                                          GlobalSearchProblem::Severity::warning,
                                          QString("prod-api"),
                                          {}}
                   << GlobalSearchProblem{QUuid::createUuid().toString(),
                                          "Disk 91% full on prod-db-1",
                                          GlobalSearchProblem::Severity::critical,
                                          QString("prod-db-1"),
                                          {}};

        QWidget window;
        window.resize(1400, 900);
        window.setStyleSheet("background: #191A1B;");
        GlobalSearchModal modal({[s] { return s; }, {}}, &window);
        window.show();
        modal.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::keyClicks(modal.field(), "prod");
        QCOMPARE(modal.state().filteredResults().size(), 20);
        // The telnet host adds no group of its own, as it is listed under "SSH".
        QCOMPARE(visibleCategories(modal.state().filteredResults()),
                 (QStringList{"SSH", "RDP", "Web", "Kubernetes", "Tunnels", "Runbooks", "Monitoring", "Problems"}));
        QVERIFY(modal.list()->height() <= 520);
        // A scroll range above zero shows that the rows need more height than the list was given.
        QVERIFY(modal.list()->verticalScrollBar()->maximum() > 0);
        QCOMPARE(modal.panel()->geometry().top(), 80);
        QCOMPARE(modal.panel()->width(), 700);
        QStringList labels;
        for (const QLabel *label : modal.findChildren<QLabel *>())
            labels << label->text();
        QVERIFY(labels.contains("20 results"));
        // The Kubernetes header shows the logo: its blue a fifth of the way to grey, its white wheel.
        auto *model = static_cast<GlobalSearchListModel *>(modal.list()->model());
        // The loop ends as soon as the header is found; its text is in capitals in the model,
        // unlike the category name "Kubernetes".
        int header = -1;
        for (int row = 0; row < model->rowCount() && header < 0; ++row)
            if (model->index(row).data().toString() == "KUBERNETES")
                header = row;
        QVERIFY(header >= 0);
        // The header may lie below the visible part, and the grab covers just what the viewport
        // shows, so it is scrolled to the top first.
        modal.list()->scrollTo(model->index(header), QAbstractItemView::PositionAtTop);
        const QRect headerRect = modal.list()->visualRect(model->index(header));
        const QImage icon = modal.list()->viewport()->grab(QRect(headerRect.left() + 20, headerRect.top() + 16, 20, 20)).toImage();
        // Tallies the colours in the icon's 20 by 20 square, leaving out the background so that it
        // cannot win as the most frequent one.
        QHash<QRgb, int> counts;
        bool white = false;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x) {
                const QColor c = icon.pixelColor(x, y);
                white = white || (c.red() > 230 && c.green() > 230 && c.blue() > 230);
                if (c != QColor("#282929"))
                    ++counts[c.rgb()];
            }
        // Begins with 0, which is no key in the tally as the grabbed pixels are opaque; its count
        // reads as 0 and the first entry replaces it.
        QRgb most = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > counts.value(most))
                most = it.key();
        // The grey of #326CE5 is about 104, so red becomes 50 * 0.8 + 104 * 0.2, about 61 or 0x3D.
        // The test takes the most frequent colour with a tolerance of 3, because edge pixels blend
        // with the wheel and the background.
        const QColor greyedBlue("#3D6BCC"); // #326CE5 with 20 % greyscale
        QVERIFY2(std::abs(qRed(most) - greyedBlue.red()) <= 3 && std::abs(qGreen(most) - greyedBlue.green()) <= 3
                     && std::abs(qBlue(most) - greyedBlue.blue()) <= 3,
                 qPrintable(QColor(most).name()));
        QVERIFY(white);
        if (const QString shots = qEnvironmentVariable("OBRE_SCREENSHOT_DIR"); !shots.isEmpty())
            window.grab().save(shots + "/global-search-kubernetes-header.png");
        // Undoes the scrolling done for the header. It does not touch the selection, which is
        // still at 0 and moves to 1 with the next key.
        modal.list()->scrollToTop();
        QTest::keyClick(modal.field(), Qt::Key_Down);
        const QString dir = qEnvironmentVariable("OBRE_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            window.grab().save(dir + "/global-search-20-hits.png");
        // Walking down scrolls the selected row into view.
        for (int i = 0; i < 16; ++i)
            QTest::keyClick(modal.field(), Qt::Key_Down);
        // One step before the screenshot and 16 after it make index 17.
        QCOMPARE(modal.state().selectedIndex(), 17);
        QVERIFY(modal.list()->verticalScrollBar()->value() > 0);
        if (!dir.isEmpty())
            window.grab().save(dir + "/global-search-20-hits-scrolled.png");
        // Down stops at the last hit.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(modal.field(), Qt::Key_Down);
        // Five more steps from 17 would lead to 22, but the last of 20 hits has index 19.
        QCOMPARE(modal.state().selectedIndex(), 19);
        // Scrolled to its end, the list keeps its 10 points of space under the last row.
        modal.list()->scrollToBottom();
        const QRect lastRow = modal.list()->visualRect(model->index(model->rowCount() - 1));
        // lastRow is relative to the viewport, so the viewport's offset in the list is subtracted
        // too. QRect::bottom() is the last pixel inside the row, hence the + 1 for the edge below
        // it.
        QCOMPARE(modal.list()->height() - modal.list()->viewport()->geometry().top() - (lastRow.bottom() + 1), 10);
        // In a 1000 by 650 window the list gives up height: the footer stays inside the window.
        window.resize(1000, 650);
        // Gives the modal the window's new size explicitly. The layout may follow later, so the
        // panel's lower edge is polled.
        modal.setGeometry(window.rect());
        QTRY_VERIFY2(modal.panel()->geometry().bottom() < 650, qPrintable(QString::number(modal.panel()->geometry().bottom())));
        QCOMPARE(modal.panel()->geometry().top(), 80);
        // The list shrinks to make room, yet it keeps at least 100 pixels to remain usable.
        QVERIFY(modal.list()->height() >= 100);
        if (!dir.isEmpty())
            window.grab().save(dir + "/global-search-20-hits-1000x650.png");
    }

    void sessionHitOfAWebSessionSelectsItsTab()
    {
        SearchWindow s;
        const Session web = typed("portal", SessionType::web, "portal.example");
        s.w.seed({web});
        // Starts from another section, so that finding the sessions section afterwards proves that
        // the hit switched to it.
        s.w.state->navigation().setSidebarSection(SidebarSection::files);
        GlobalSearchTarget target{GlobalSearchTarget::Kind::session};
        target.session = web;
        s.run(target);
        QCOMPARE(s.w.state->navigation().sidebarSection(), SidebarSection::sessions);
        QVERIFY(s.selectedTab());
        QCOMPARE(s.selectedTab()->kind(), TabKind::web);
        QCOMPARE(s.selectedTab()->session.id, web.id);

        // A web address that cannot open leaves the selection where it was.
        const Session broken = typed("broken", SessionType::web, "http://exa mple.com:notaport");
        target.session = broken;
        s.run(target);
        QCOMPARE(s.w.state->tabs().selectedTabId(), std::optional(web.id));
    }

    void clusterHitOpensItsWorkspace()
    {
        SearchWindow s;
        GlobalSearchTarget target{GlobalSearchTarget::Kind::cluster};
        // The target carries the record itself; the tab that opens takes over its id, which ties
        // it to the saved cluster.
        target.cluster = s.cluster;
        s.w.state->navigation().setSidebarSection(SidebarSection::files);
        s.run(target);
        // Opening the cluster's tab brings the sessions sidebar back beside it.
        QCOMPARE(s.w.state->navigation().sidebarSection(), SidebarSection::sessions);
        QCOMPARE(s.selectedTab()->kind(), TabKind::kubernetes);
        QCOMPARE(s.selectedTab()->id, s.cluster.id);
    }

    void tunnelsRunbookAndMonitoringHits()
    {
        SearchWindow s;
        // A reference to the live navigation, so every check below reads the state left by the
        // latest run.
        const Navigation &nav = s.w.state->navigation();
        s.run({GlobalSearchTarget::Kind::tunnels});
        QCOMPARE(nav.sidebarSection(), SidebarSection::tunnels);

        GlobalSearchTarget runbook{GlobalSearchTarget::Kind::runbook};
        // This id belongs to no saved project. Running the hit passes it to the navigation all the
        // same, so what is tested here is the selection and not a lookup.
        runbook.runbookId = QUuid::createUuid();
        s.run(runbook);
        QCOMPARE(nav.sidebarSection(), SidebarSection::runbooksV2);
        QCOMPARE(nav.selectedRunbookProjectId(), std::optional(runbook.runbookId));

        s.run({GlobalSearchTarget::Kind::overview});
        QCOMPARE(nav.sidebarSection(), SidebarSection::monitoring);
        QCOMPARE(nav.selectedMonitoringTarget(), MonitoringTarget::global());

        GlobalSearchTarget monitor{GlobalSearchTarget::Kind::monitor};
        // The monitored host is not seeded in the window either: its dashboard is addressed by the
        // session's id alone.
        monitor.session = typed("db", SessionType::ssh, "db");
        s.run(monitor);
        QCOMPARE(nav.selectedMonitoringTarget(), MonitoringTarget::host(monitor.session.id));
        QCOMPARE(nav.selectedMonitoringSection(), MonitoringSection::overview);
    }

    void refreshHitReturnsBeforeTheRefreshRuns()
    {
        SearchWindow s;
        s.w.state->navigation().setSidebarSection(SidebarSection::files);
        s.run({GlobalSearchTarget::Kind::refresh});
        QCOMPARE(s.w.state->navigation().sidebarSection(), SidebarSection::monitoring);
        // Read before any event is processed: the section has already changed while the refresh is
        // still pending. The next line runs the event loop until the refresh has been called, for
        // up to two minutes.
        QCOMPARE(s.refreshes, 0);
        QTRY_COMPARE_WITH_TIMEOUT(s.refreshes, 1, 120000);
    }

    void problemHitsFollowTheirTarget()
    {
        using Kind = GlobalSearchProblem::Navigation::Kind;
        SearchWindow s;
        const Navigation &nav = s.w.state->navigation();
        const QUuid host = QUuid::createUuid();
        // Passing the disk section, which differs from the helper's default, shows that the
        // section reaches the navigation.
        s.run(problem(Kind::hostDashboard, host, DashboardSection::disk));
        QCOMPARE(nav.selectedMonitoringTarget(), MonitoringTarget::host(host));
        QCOMPARE(nav.selectedMonitoringSection(), MonitoringSection::disk);

        const QUuid tunnel = QUuid::createUuid();
        s.run(problem(Kind::tunnel, tunnel));
        QCOMPARE(nav.selectedMonitoringTarget(), MonitoringTarget::tunnel(tunnel));

        const QUuid forward = QUuid::createUuid();
        s.run(problem(Kind::kubernetesPortForward, forward));
        // The window shows it (in the tunnels section) when it takes the request.
        QCOMPARE(s.w.state->navigation().take<PortForwardNavigation>(), PortForwardNavigation{forward});

        // A cluster that is no longer saved and a gone RDP session do nothing.
        const qsizetype tabs = s.w.state->tabs().activeTabs().size();
        s.run(problem(Kind::kubernetesCluster, QUuid::createUuid()));
        s.run(problem(Kind::rdpSession, QUuid::createUuid()));
        s.run({GlobalSearchTarget::Kind::problem});
        QCOMPARE(s.w.state->tabs().activeTabs().size(), tabs);
        // A pod problem carries the id of its cluster, so it opens the same tab as a cluster hit
        // would.
        s.run(problem(Kind::kubernetesPod, s.cluster.id));
        QCOMPARE(s.selectedTab()->id, s.cluster.id);

        const Session desk = typed("desk", SessionType::rdp, "10.0.0.5");
        // Seeded just now, since the unknown-session case above relies on an inventory without a
        // match.
        s.w.seed({desk});
        s.run(problem(Kind::rdpSession, desk.id));
        QCOMPARE(s.selectedTab()->kind(), TabKind::rdp);
    }

    // Detected Kubernetes issues are the search's problems: running one opens the cluster its
    // target names, pod or cluster alike; a cluster no longer saved opens nothing.
    void kubernetesIssuesAreProblemHits()
    {
        SearchWindow s;
        using Target = KubernetesIssueTarget;
        KubernetesIssueList issues;
        const QUuid gone = QUuid::createUuid();
        // The first issue points to a pod in the saved cluster, the second to a cluster under an
        // id that the store does not know. Severities are given as text here and must arrive as
        // enum values.
        issues.setIssues({
            {"k8s-crashloop-a",
             "kubernetes/prod-eu",
             s.cluster.id,
             "critical",
             "CrashLoopBackOff: api-0",
             {},
             {},
             {{"Cluster", "prod-eu"}},
             Target{Target::Kind::kubernetesPod, s.cluster.id, "shop", "api-0"}},
            {"k8s-failedjob-b",
             "kubernetes/old",
             gone,
             "warning",
             "Failed Job: backup",
             {},
             {},
             {},
             Target{Target::Kind::kubernetesCluster, gone, {}, {}}},
        });
        // The feeds hold pointers, so the stores they name must live until the sources have been
        // gathered. No issues store is set, which leaves the Kubernetes issues as the origin of
        // both problems.
        GlobalSearchFeeds feeds;
        feeds.kubernetes = &s.w.h.kubernetes;
        feeds.kubernetesIssues = &issues;
        const GlobalSearchSources sources = globalSearchSources(*s.w.state, feeds);
        QCOMPARE(sources.problems.size(), 2);
        using Nav = GlobalSearchProblem::Navigation;
        QCOMPARE(sources.problems[0].id, QString("k8s-crashloop-a"));
        QCOMPARE(sources.problems[0].severity, GlobalSearchProblem::Severity::critical);
        // Pod and namespace are not carried over: for the search a pod issue is reduced to its
        // kind and the id of the cluster to open.
        QCOMPARE(sources.problems[0].navigation, (Nav{Nav::Kind::kubernetesPod, s.cluster.id}));
        QCOMPARE(sources.problems[1].severity, GlobalSearchProblem::Severity::warning);
        QCOMPARE(sources.problems[1].navigation, (Nav{Nav::Kind::kubernetesCluster, gone}));

        // Two searches joined in a fixed order, so hits[0] is the issue of the unknown cluster and
        // hits[1] that of the saved one, whatever their rank would be in a common search.
        const QList<GlobalSearchResult> hits =
            resultsInCategory(rankGlobalSearch(buildGlobalSearchResults(sources), "backup"), "Problems")
            + resultsInCategory(rankGlobalSearch(buildGlobalSearchResults(sources), "crashloop"), "Problems");
        QCOMPARE(hits.size(), 2);
        QCOMPARE(hits[1].subtitle, QString("Critical"));
        const qsizetype tabs = s.w.state->tabs().activeTabs().size();
        s.run(hits[0].target);
        QCOMPARE(s.w.state->tabs().activeTabs().size(), tabs);
        s.run(hits[1].target);
        QCOMPARE(s.selectedTab()->id, s.cluster.id);
        QCOMPARE(s.selectedTab()->kind(), TabKind::kubernetes);
    }

    // The window's stores fill every hit: a monitor's health word is the host's snapshot over
    // the issues not ignored, the runbook projects are listed, and the problems are the issues
    // store's, ignored ones left out; a port-forward problem asks the window to show it.
    void theWindowsStoresFeedTheHits()
    {
        SearchWindow s;
        const Session web = typed("web-1", SessionType::ssh, "web.lab");
        const Session db = typed("db-1", SessionType::ssh, "db.lab");
        s.w.seed({web, db});
        // Both hosts get the same harmless reading, taken just now, so that any difference between
        // their health words must come from the issues.
        HostRuntimeMetrics reading;
        reading.cpuUsagePercent = 12;
        reading.collectedAt = QDateTime::currentDateTimeUtc();
        s.w.metrics.seed(web.id, MetricsProbeState::available(reading), std::nullopt);
        s.w.metrics.seed(db.id, MetricsProbeState::available(reading), std::nullopt);

        // Holds the defaults file and the runbook folder and removes both at the end of the test.
        // Declared ahead of the stores that use it, it is destroyed after them.
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath("defaults.ini"));
        // The ignored id is stored before the issues store is created and before any issue exists;
        // it names web-1's problem.
        defaults.setValue(IssuesStore::ignoredIdsKey(), QStringList{"disk-web"});
        IssuesStore issues(defaults);
        // The target host and the navigation are separate arguments, so an issue can concern one
        // thing and lead to another, as "disk-db" does.
        const auto issue = [](const QString &id, const Session &host, IssueNavigationTarget to) {
            AppIssue made;
            made.id = id;
            made.severity = IssueSeverity::critical;
            made.title = "Disk full on " + host.name;
            made.targetId = host.id;
            made.targetName = host.name;
            made.navigationTarget = to;
            return made;
        };
        const QUuid forward = QUuid::createUuid();
        issues.addFeed(IssueFeedStep::hostMetrics, [&] {
            return QList<AppIssue>{issue("disk-db", db, {IssueNavigationTarget::KubernetesPortForward{forward}}),
                                   issue("disk-web", web, {IssueNavigationTarget::HostDashboard{web.id}})};
        });
        // Collects the feed added above into the store; the lambda's references to the hosts and
        // the helper must still be valid at this point.
        issues.merge();

        // The folder is passed as a callback that owns its copy of the path.
        RunbookProjectStore runbooks([root = dir.filePath("Runbooks")] { return std::optional(root); });
        QVERIFY(runbooks.createProject("Rotate logs", "Keeps /var free", RunbookCategory::disk, RunbookRiskLevel::safe,
                                       RunbookEnvironmentPolicy::allowedEverywhere, RunbookSource::custom));

        // Begins with the window's own services and swaps in the two stores prepared here, so
        // sessions, metrics and reachability still come from the window.
        GlobalSearchFeeds feeds = GlobalSearchFeeds::of(s.w.state->services());
        feeds.issues = &issues;
        feeds.runbooks = &runbooks;
        // The sidebar's reachability dot: web-1 is being verified, db-1 is not watched.
        QObject probeOwner;
        // Reports a working network before the verifier is registered, so that web-1's state comes
        // from its probe and not from a missing connection.
        s.w.h.reachability->handlePathUpdate(true, "ethernet");
        s.w.h.reachability->registerVerifier(std::make_shared<UnansweredVerifier>(web.id), &probeOwner);
        const QList<GlobalSearchResult> all = buildGlobalSearchResults(globalSearchSources(*s.w.state, feeds));
        // Gives the status of the first hit with this title. A missing hit also yields nullopt,
        // which cannot be mistaken for either of the states expected below.
        const auto statusOf = [&](const QString &title) {
            for (const GlobalSearchResult &hit : all)
                if (hit.title == title)
                    return hit.status;
            return std::optional<ClusterConnectionVisualState>();
        };
        QCOMPARE(statusOf("web-1"), std::optional(ClusterConnectionVisualState::connecting));
        QCOMPARE(statusOf("db-1"), std::optional(ClusterConnectionVisualState::unknown));
        const auto subtitleOf = [&](const QString &title) {
            for (const GlobalSearchResult &hit : all)
                if (hit.title == title)
                    return hit.subtitle;
            return QString("<none>");
        };
        // web-1 stays healthy although a critical issue names it, because that issue is ignored.
        // db-1 has the same reading but turns critical through its own issue.
        QCOMPARE(subtitleOf("Monitor web-1"), QString("Healthy \u00B7 web.lab"));
        QCOMPARE(subtitleOf("Monitor db-1"), QString("Critical \u00B7 db.lab"));
        QCOMPARE(subtitleOf("Rotate logs"), QString("Disk \u00B7 Keeps /var free"));
        QCOMPARE(subtitleOf("Disk full on db-1"), QString("Critical \u00B7 db-1"));
        QCOMPARE(subtitleOf("Disk full on web-1"), QString("<none>"));

        const QList<GlobalSearchResult> problems = resultsInCategory(rankGlobalSearch(all, "disk full"), "Problems");
        // Both issues are titled "Disk full on ...", so a single hit shows that the ignored one is
        // absent from the ranking too.
        QCOMPARE(problems.size(), 1);
        s.run(problems.first().target);
        // The issue names db-1 as its target, yet running it requests the port forward: the
        // navigation target decides, not the host.
        QCOMPARE(s.w.state->navigation().take<PortForwardNavigation>(), std::optional(PortForwardNavigation{forward}));
    }
};

// The generated moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
OBRE_TEST(GlobalSearchModalTest)
#include "GlobalSearchModalTest.moc"
