/*
 * Drives a session list panel over an in-memory inventory window and checks its rows, clicks,
 * menus, drags and painting, above all for Kubernetes clusters and the connectivity rows below
 * clusters and sessions. Most tests change a store, read the model back as text lines through
 * rows(), then click a row and look at the navigation state, the tabs or the stores. Others grab
 * the list or call the row painter on an image and compare pixels with colours blended by hand.
 * Row numbers shift whenever a section or tree opens, so they are usually looked up again after a
 * change.
 */
#include "ClusterRecords.h"
#include "DiagnosticCapture.h"
#include "InventoryFixture.h"
#include "SaveShot.h"
#include "SidebarTestActions.h"
#include "TestRegistry.h"

#include "core/ClusterConnectionVisualState.h"
#include "sessionlist/ConnectivityRows.h"
#include "sessionlist/ui/ClusterRowPainter.h"
#include "sessionlist/ui/SessionListPanel.h"
#include "sessionlist/ui/SessionRowDelegate.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

#include <cmath>

using namespace obre;
using namespace obre::test;

namespace {

using Kind = SessionListModel::RowKind;

// A window with its session list shown, over the window's own cluster store.
struct ShownList {
    // The window is declared before the panel because the panel is built from its state and
    // cluster store. Members are destroyed in reverse order, so the panel goes first and does not
    // outlive them.
    InventoryWindow w;
    SessionListPanel panel{*w.state, nullptr, nullptr, &w.h.kubernetes};

    // The clusters are set after the panel exists, since members are constructed before this body
    // runs. The tests therefore also rely on the panel following its store.
    explicit ShownList(const QList<KubernetesClusterRecord> &clusters = {})
    {
        w.h.kubernetes.setClusters(clusters);
        panel.resize(320, 900);
        panel.show();
    }
    // The rectangle is in viewport coordinates, the same that the click points and the grabbed
    // viewport images use.
    QRect rectOf(int row) { return panel.listView()->visualRect(panel.model().index(row, 0)); }
};

// The rows as "kind title (count)" lines, headers with their count.
QStringList rows(const SessionListModel &model)
{
    // Exactly one line is added per model row, so an index into this list is also a row number.
    // Tests depend on that when they read rows(model)[n] and then click row n.
    QStringList lines;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        const Kind kind = Kind(index.data(SessionListModel::KindRole).toInt());
        const QString title = index.data(Qt::DisplayRole).toString();
        // There is no default branch, so a compiler can warn about a kind that is not handled. A
        // kind without a line would shift the lines that follow it against the model's rows.
        switch (kind) {
        case Kind::favoritesHeader:
        case Kind::groupHeader:
        case Kind::subgroupHeader:
            lines << QStringLiteral("# %1 (%2)").arg(title).arg(index.data(SessionListModel::CountRole).toInt());
            break;
        case Kind::session:
            lines << QStringLiteral("s ") + title;
            break;
        case Kind::sessionFiles:
            lines << QStringLiteral("  files");
            break;
        case Kind::sessionConnectivity:
            lines << QStringLiteral("  connectivity %1/%2")
                         .arg(index.data(SessionListModel::RunningRole).toInt())
                         .arg(index.data(SessionListModel::CountRole).toInt());
            break;
        case Kind::cluster:
            lines << QStringLiteral("k ") + title;
            break;
        case Kind::clusterConnectivity:
            lines << QStringLiteral("  forwards %1/%2")
                         .arg(index.data(SessionListModel::RunningRole).toInt())
                         .arg(index.data(SessionListModel::CountRole).toInt());
            break;
        case Kind::clusterTree:
            lines << QStringLiteral("  t ") + title;
            break;
        case Kind::spacer:
            lines << QStringLiteral("  spacer");
            break;
        }
    }
    return lines;
}

// A Kubernetes port forward to the cluster in the given state.
UnifiedTunnel forwardTo(const KubernetesClusterRecord &cluster, TunnelLifecycleState::Case state)
{
    // A new id is made on every call, so several forwards to one cluster count as separate ones.
    // Callers that need another sort of tunnel replace the metadata afterwards.
    UnifiedTunnel forward;
    forward.id = QUuid::createUuid();
    forward.label = cluster.contextName + QStringLiteral(" forward");
    forward.state = {state, 0, {}};
    forward.metadata = KubernetesForwardMetadata{cluster.id, cluster.clusterName, QStringLiteral("default"),
                                                 QStringLiteral("service"), QStringLiteral("web")};
    return forward;
}

// `colour` at `opacity` over `below`.
QColor on(const QColor &colour, double opacity, const QColor &below)
{
    // Adding 0.5 before the cut to int rounds to the nearest value. Red 249 at 0.10 over 25 gives
    // 24.9 + 22.5 + 0.5 = 47.9, so 47.
    const auto mix = [&](int a, int b) { return int(a * opacity + b * (1 - opacity) + 0.5); };
    return QColor(mix(colour.red(), below.red()), mix(colour.green(), below.green()), mix(colour.blue(), below.blue()));
}

// How many pixels of `area` in the image are within `tolerance` of the colour.
int pixelsNear(const QImage &image, const QRect &area, const QColor &colour, int tolerance = 12)
{
    // QRect's right() and bottom() name the last pixel inside, hence the inclusive loops. A pixel
    // counts when all three channels are within the tolerance, so a tolerance of 0 asks for the
    // exact colour.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            n += std::abs(pixel.red() - colour.red()) <= tolerance && std::abs(pixel.green() - colour.green()) <= tolerance
                && std::abs(pixel.blue() - colour.blue()) <= tolerance;
        }
    return n;
}

// The colour seen where `colour` at `opacity` lies over the list's background.
QColor over(const QColor &colour, double opacity)
{
    // The ground is fixed to the list's own background, so this suits only rows without a hover or
    // selection fill; on() takes the ground as an argument.
    const QColor ground(QStringLiteral("#191A1B"));
    const auto mix = [&](int a, int b) { return int(a * opacity + b * (1 - opacity) + 0.5); };
    return QColor(mix(colour.red(), ground.red()), mix(colour.green(), ground.green()),
                  mix(colour.blue(), ground.blue()));
}

} // namespace

class SessionListClustersTest : public QObject {
    Q_OBJECT
private slots:
    // A starred cluster is listed under the favourites and again in its environment, and only the
    // second place counts towards the group. "PROD (3)" is the session api plus the two prod
    // clusters, and "eu (2)" is api plus prod-eu.
    void clustersStandInTheirEnvironmentAndFavourites()
    {
        InventoryWindow w;
        w.seed({sessionIn("api", "PROD", "eu")});
        w.state->inventory().addSubgroup("eu", "PROD");
        w.h.kubernetes.setClusters({clusterIn("prod-eu", EnvironmentID::prod, "eu", true),
                                    clusterIn("prod-us", EnvironmentID::prod), clusterIn("lab", EnvironmentID::dev)});
        SessionListPanel panel(*w.state, nullptr, nullptr, &w.h.kubernetes);
        const QStringList lines = rows(panel.model());
        // Favourites first (the starred cluster), then the groups with clusters after sessions.
        QCOMPARE(lines.mid(0, 2), (QStringList{"# FAVORITES (1)", "k prod-eu"}));
        const qsizetype prod = lines.indexOf("# PROD (3)");
        // The index must be above 0, not just found, because the favourites header stands before
        // the first group.
        QVERIFY(prod > 0);
        QCOMPARE(lines.mid(prod, 5), (QStringList{"# PROD (3)", "# eu (2)", "s api", "k prod-eu", "k prod-us"}));
        QVERIFY(lines.contains("# DEV (1)"));
        QVERIFY(lines.contains("k lab"));
    }

    // A cluster is an entry of its group's (or subgroup's) content: it stands past the guides,
    // which run beside it; each guide stops 4 short of its content's top and bottom.
    void clustersStandBesideTheirGuides()
    {
        // The records are chosen to give each kind of place in a group: a lone entry (lab), the
        // first and last entries of a group (web and prod-us), and a cluster that ends a subgroup
        // (prod-eu).
        InventoryWindow w;
        w.seed({sessionIn("web", "PROD"), sessionIn("api", "PROD", "eu")});
        w.state->inventory().addSubgroup("eu", "PROD");
        w.h.kubernetes.setClusters({clusterIn("prod-eu", EnvironmentID::prod, "eu"),
                                    clusterIn("prod-us", EnvironmentID::prod), clusterIn("lab", EnvironmentID::dev)});
        SessionListPanel panel(*w.state, nullptr, nullptr, &w.h.kubernetes);
        panel.resize(320, 650);
        panel.show();
        // The pixels are only worth reading once the window has been shown and its rows laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        saveShot(panel, "session-list-cluster-guides");
        QListView *list = panel.listView();
        const SessionListModel &model = panel.model();
        const QImage image = list->viewport()->grab().toImage();
        // Gives the first row with that title, or -1, which the loop over the spots turns into a
        // named failure before sampling.
        const auto rowOf = [&](const QString &title) {
            for (int row = 0; row < model.rowCount(); ++row)
                if (model.index(row, 0).data(Qt::DisplayRole).toString() == title)
                    return row;
            return -1;
        };
        const QColor surface(0x19, 0x1A, 0x1B);
        const auto blend = [&](const QColor &tint, double alpha) {
            return QColor::fromRgbF(float(surface.redF() * (1 - alpha) + tint.redF() * alpha),
                                    float(surface.greenF() * (1 - alpha) + tint.greenF() * alpha),
                                    float(surface.blueF() * (1 - alpha) + tint.blueF() * alpha));
        };
        // Blending may round differently in the painter and in the test, so a difference of 2 per
        // channel is accepted.
        const auto near = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
                && std::abs(a.blue() - b.blue()) <= 2;
        };
        // The pixel x points in from the row's left, at the row's top (dy >= 0) or bottom (dy < 0).
        const auto at = [&](const QString &title, int x, int dy) {
            const QRect rect = list->visualRect(model.index(rowOf(title), 0));
            return image.pixelColor(rect.left() + x, dy >= 0 ? rect.top() + dy : rect.bottom() + 1 + dy);
        };
        // The tint is read from the model's own role, so the check concerns where and how strongly
        // a guide is drawn, not which colour the environment has.
        const auto colorOf = [&](const QString &title) {
            return QColor(model.index(rowOf(title), 0).data(SessionListModel::ColorRole).toString());
        };
        const QColor dev = colorOf("lab");
        const QColor prod = colorOf("prod-us");

        struct Spot {
            const char *what;
            QString row;
            int x;
            int dy;
            QColor expected;
        };
        // Three columns matter here: x = 20 crosses the group's guide at 0.3, x = 40 the
        // subgroup's at 0.15, and x = 28 the edge bar of a cluster directly in its group at 0.55.
        // A dy of 1 or -2 falls inside the gap of 4 at the ends of a guide.
        const QList<Spot> spots{
            {"lone entry: guide beside it", "lab", 20, 15, blend(dev, 0.3)},
            {"lone entry: guide starts 4 down", "lab", 20, 1, surface},
            {"lone entry: guide ends 4 up", "lab", 20, -2, surface},
            {"entry stands past the guide", "lab", 2, 15, surface},
            {"entry's own edge past the guide", "lab", 28, 15, blend(dev, 0.55)},
            {"subgroup cluster: group guide", "prod-eu", 20, 15, blend(prod, 0.3)},
            {"subgroup cluster: subgroup guide", "prod-eu", 40, 15, blend(prod, 0.15)},
            {"subgroup content ends 4 up", "prod-eu", 40, -2, surface},
            {"group guide runs on past the subgroup", "prod-eu", 20, -2, blend(prod, 0.3)},
            {"middle of the content: no gap", "api", 20, 1, blend(prod, 0.3)},
            {"group's last entry: guide ends 4 up", "prod-us", 20, -2, surface},
            {"group's first entry: guide starts 4 down", "web", 20, 1, surface},
        };
        for (const Spot &spot : spots) {
            QVERIFY2(rowOf(spot.row) >= 0, spot.what);
            const QColor seen = at(spot.row, spot.x, spot.dy);
            QVERIFY2(near(seen, spot.expected),
                     qPrintable(QString("%1: %2, not %3").arg(spot.what, seen.name(), spot.expected.name())));
        }
    }

    // Follows one cluster through opening, navigating and collapsing. The first click both expands
    // the tree in the list and selects a tab whose id is the cluster's own id.
    void clickingAClusterShowsItsTreeAndOpensItsWorkspace()
    {
        const KubernetesClusterRecord lab = clusterIn("lab", EnvironmentID::dev);
        ShownList list({lab});
        InventoryWindow &w = list.w;
        SessionListPanel &panel = list.panel;
        SessionListModel &model = panel.model();

        // The row is looked up from the id because group headers stand before it.
        panel.clickRow(model.rowOfCluster(lab.id), {});
        QCOMPARE(w.state->tabs().selectedTab()->id, lab.id);
        QStringList lines = rows(model);
        const qsizetype at = lines.indexOf("k lab");
        // The tree starts right below the cluster, so Overview is at +1 and Workloads at +4; the
        // offsets used further down rest on this order.
        QCOMPARE(lines.mid(at + 1, 4), (QStringList{"  t Overview", "  t Applications", "  t Nodes", "  t Workloads"}));
        QCOMPARE(lines.count(), rows(model).count());
        // The tree has no menu of its own: a right click on it opens the list's.
        QMenu treeMenu;
        panel.fillRowMenu(treeMenu, model.rowOfCluster(lab.id) + 1);
        QCOMPARE(treeMenu.actions().size(), 1);
        QCOMPARE(treeMenu.actions().constFirst()->text(), QStringLiteral("New Session…"));
        treeMenu.actions().constFirst()->trigger();
        // Triggering the entry shows that it is wired up and not just labelled. The flag is then
        // put back so that the rest of the test starts from a plain list.
        QVERIFY(w.state->navigation().isAddingSession());
        w.state->navigation().setAddingSession(false);
        // A hairline separates the tree from its cluster's row.
        {
            QTest::qWait(20); // the list lays its rows out after the change
            const QImage image = panel.listView()->viewport()->grab().toImage();
            const QRect overview = list.rectOf(model.rowOfCluster(lab.id) + 1);
            // The hairline shows as a top pixel line that is lighter than the fill 3 pixels
            // further down; the margin of 2 keeps rounding from passing as a line.
            const QPoint top(overview.center().x(), overview.top());
            QVERIFY2(image.pixelColor(top).red() > image.pixelColor(top + QPoint(0, 3)).red() + 2,
                     qPrintable(image.pixelColor(top).name()));
        }

        // An expander lists its pages; a page goes through the model's navigation, with the
        // two lines around it.
        const int workloads = model.rowOfCluster(lab.id) + 4;
        // Opening Workloads inserts its pages below it, with Pods two rows further on.
        panel.clickRow(workloads, {});
        QCOMPARE(rows(model)[workloads + 2], QStringLiteral("  t Pods"));
        // Capturing starts after the expander was clicked, so the five lines belong to the click
        // on Pods alone.
        DiagnosticCapture capture;
        panel.clickRow(workloads + 2, {});
        QCOMPARE(w.h.kubernetes.navSelection(),
                 std::optional(KubernetesNavigationSelection{lab.id, K8sResource::pods}));
        // The click line, the model's own "activate" ENTER, AFTER and EXIT lines, the after line.
        QCOMPARE(capture.lines().size(), 5);
        for (const DiagnosticLine &line : capture.lines())
            QCOMPARE(line.tag, QStringLiteral("K8sNav"));
        QVERIFY(capture.lines()[0].text.startsWith("kind=inlineTree.item click clusterId="));
        QVERIFY(capture.lines()[1].text.startsWith("activate ENTER "));
        QVERIFY(capture.lines()[3].text.startsWith("activate EXIT "));
        // The log shortens the cluster id to its first eight characters in upper case, followed by
        // the page name.
        QVERIFY(capture.lines()[4].text.endsWith("afterSel=" + lab.id.toString(QUuid::WithoutBraces).toUpper().left(8)
                                                 + "/Pods"));
        QVERIFY(model.index(workloads + 2, 0).data(SessionListModel::ActiveRole).toBool());
        // Runs only when a screenshot folder is given. The second click closes the section again,
        // so the checks below see the same list with and without it.
        if (const QString dir = qEnvironmentVariable("OBRE_SCREENSHOT_DIR"); !dir.isEmpty()) {
            panel.clickRow(workloads + 12, {}); // Config, with its wrapping titles
            panel.grab().save(dir + "/sidebar-cluster-tree.png");
            panel.clickRow(workloads + 12, {});
        }

        // Collapsing the cluster drops its tree and selects nothing; expanding again selects it
        // and starts with every section closed.
        QList<std::optional<QUuid>> selections;
        // Installed only now, so the list records the collapse and the second expansion but not
        // the earlier clicks.
        panel.setOnSelectCluster([&](const std::optional<QUuid> &id) { selections << id; });
        panel.clickRow(model.rowOfCluster(lab.id), {});
        QVERIFY(!rows(model).contains("  t Overview"));
        QVERIFY(selections.isEmpty());
        panel.clickRow(model.rowOfCluster(lab.id), {});
        // Workloads had been open before the collapse, so a remembered section would bring Pods
        // back here.
        QVERIFY(!rows(model).contains("  t Pods"));
        QCOMPARE(selections, QList<std::optional<QUuid>>{lab.id});
    }

    // Opening a section of a cluster low in a long list rebuilds the list; the rows the user
    // scrolled to stay where they were, though the keyboard cursor sits on a row out of sight.
    void openingASectionKeepsTheScrolledPlace()
    {
        QList<KubernetesClusterRecord> clusters;
        // The number is padded to two digits, giving "lab-00" to "lab-29", so the names have the
        // same order as text and as numbers.
        for (int i = 0; i < 30; ++i)
            clusters << clusterIn(QStringLiteral("lab-%1").arg(i, 2, 10, QChar('0')), EnvironmentID::dev);
        ShownList list(clusters);
        SessionListPanel &panel = list.panel;
        SessionListModel &model = panel.model();
        panel.resize(320, 400);
        const QUuid last = clusters.last().id;
        panel.clickRow(model.rowOfCluster(last), {});
        // The cursor is put on the first row on purpose. A rebuild that scrolled to the current
        // row would jump to the top, and the test would notice.
        panel.listView()->setCurrentIndex(model.index(0, 0));
        QScrollBar *bar = panel.listView()->verticalScrollBar();
        // The scroll range is known only after the list has laid out its rows, which happens in
        // the event loop.
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        // The value is compared, not the maximum: opening the section adds rows and may raise the
        // maximum, while the view must stay where it was. The cluster's y position confirms it on
        // screen.
        const int scrolled = bar->value();
        const int clusterY = list.rectOf(model.rowOfCluster(last)).top();

        const int workloads = model.rowOfCluster(last) + 4;
        QCOMPARE(rows(model)[workloads], QStringLiteral("  t Workloads"));
        panel.clickRow(workloads, {});
        QCOMPARE(rows(model)[workloads + 2], QStringLiteral("  t Pods"));
        QCOMPARE(bar->value(), scrolled);
        QCOMPARE(list.rectOf(model.rowOfCluster(last)).top(), clusterY);
    }

    // An expander's chevron turns between right and down as its section opens and closes.
    void expanderChevronTurns()
    {
        const KubernetesClusterRecord lab = clusterIn("lab", EnvironmentID::dev);
        ShownList list({lab});
        SessionListPanel &panel = list.panel;
        SessionListModel &model = panel.model();
        panel.clickRow(model.rowOfCluster(lab.id), {});
        const int workloads = model.rowOfCluster(lab.id) + 4;
        // The cast is unchecked, so it holds only as long as the panel installs a
        // SessionRowDelegate on its list.
        auto *delegate = static_cast<SessionRowDelegate *>(panel.listView()->itemDelegate());
        const auto turn = [&] { return delegate->chevronTurn(model.index(workloads, 0)); };
        // No value means that no turn is running. A click must start one at once, and QTRY_COMPARE
        // then lets the event loop run until it has ended, both when opening and when closing.
        QCOMPARE(turn(), std::nullopt);
        panel.clickRow(workloads, {});
        QVERIFY(turn().has_value());
        QTRY_COMPARE(turn(), std::nullopt);
        panel.clickRow(workloads, {});
        QVERIFY(turn().has_value());
        QTRY_COMPARE(turn(), std::nullopt);
    }

    // A long context name first shrinks from 13 px towards 82 % of it, and only then is cut.
    void clusterNameShrinksBeforeItIsCut()
    {
        const QString name = QStringLiteral("gke_payments-prod_europe-west1_primary");
        // The very large width gives the font without any shrinking; the size is then set by hand
        // to measure the name at exactly that size.
        const auto widthAt = [&](int size) {
            QFont f = ClusterRowPainter::clusterNameFont(name, 100000, false);
            f.setPixelSize(size);
            return QFontMetrics(f).horizontalAdvance(name);
        };
        // 82 % of 13 is 10.66, rounded up to 11, so the sizes in play are 13, 12 and 11.
        const int smallest = int(std::ceil(13 * 0.82));
        QVERIFY(widthAt(12) < widthAt(13));
        const struct {
            int width;
            int size;
        } cases[] = {{widthAt(13), 13}, {widthAt(12), 12}, {widthAt(smallest), smallest}, {widthAt(smallest) / 2, smallest}};
        // The first three widths are exactly what the name needs at that size, so a font one step
        // smaller would be wrong. The last is half of what size 11 needs: the size stays at 11 and
        // the cutting of the text takes over.
        for (const auto &c : cases)
            QCOMPARE(ClusterRowPainter::clusterNameFont(name, c.width, false).pixelSize(), c.size);
    }

    // A starred cluster stands twice, both entries expanded together; each entry's tree keeps
    // its own open sections.
    void bothEntriesOfAStarredClusterExpandTogetherWithTheirOwnSections()
    {
        const KubernetesClusterRecord lab = clusterIn("lab", EnvironmentID::dev, {}, true);
        ShownList list({lab});
        SessionListModel &model = list.panel.model();
        // The rows come in list order, so first() is the entry under the favourites and last() the
        // one in the group.
        const QList<int> entries = model.rowsOfCluster(lab.id);
        QCOMPARE(entries.size(), 2);
        list.panel.clickRow(entries.last(), {});
        QCOMPARE(rows(model).count("  t Workloads"), 2);

        // Workloads opened in the favourites' tree only.
        const int favouritesWorkloads = model.rowsOfCluster(lab.id).first() + 4;
        QCOMPARE(rows(model)[favouritesWorkloads], QStringLiteral("  t Workloads"));
        list.panel.clickRow(favouritesWorkloads, {});
        const QStringList lines = rows(model);
        // Two trees are showing but only one lists Pods, and the next check ties it to the
        // favourites' tree.
        QCOMPARE(lines.count("  t Pods"), 1);
        QCOMPARE(lines[favouritesWorkloads + 2], QStringLiteral("  t Pods"));
    }

    // The click point decides what happens: inside the star it flips isStarred and leaves the
    // cluster collapsed. The tooltip is read before and after, as its text depends on the state.
    void theStarTogglesTheFavouriteWithoutOpening()
    {
        const KubernetesClusterRecord lab = clusterIn("lab", EnvironmentID::dev);
        ShownList list({lab});
        InventoryWindow &w = list.w;
        SessionListPanel &panel = list.panel;
        // The star says what a click on it does.
        const auto starTip = [&](int row) {
            // The short wait lets the list lay out its rows, since the star's place is worked out
            // from the row's rectangle.
            QTest::qWait(20);
            const QPoint star = ClusterRowPainter::clusterStar(list.rectOf(row)).center();
            QWidget *viewport = panel.listView()->viewport();
            QHelpEvent help(QEvent::ToolTip, star, viewport->mapToGlobal(star));
            // sendEvent delivers the event before it returns, so the tooltip's text can be read
            // straight away without a real pointer or its delay.
            QApplication::sendEvent(viewport, &help);
            const QString text = QToolTip::text();
            QToolTip::hideText();
            return text;
        };
        const int row = panel.model().rowOfCluster(lab.id);
        QCOMPARE(starTip(row), QStringLiteral("Add to Favorites"));
        panel.clickRow(row, {}, ClusterRowPainter::clusterStar(list.rectOf(row)).center());
        QVERIFY(w.h.kubernetes.clusters().first().isStarred);
        QVERIFY(!panel.model().isClusterExpanded(lab.id));
        QCOMPARE(rows(panel.model()).first(), QStringLiteral("# FAVORITES (1)"));
        // Starring added a favourites section at the top, so the cluster's row has to be looked up
        // once more.
        QCOMPARE(starTip(panel.model().rowOfCluster(lab.id)), QStringLiteral("Remove from Favorites"));
    }

    // A cluster row's look by selection, pointer and star: the fill, the 2-point edge bar in
    // its environment's colour until it is selected, and the star, which shows only while the
    // cluster is starred or under the pointer.
    void clusterRowLook_data()
    {
        // The expected colours are the finished blends on the row's own fill. The edge colour at
        // 0.55 is therefore worked out over the hover fill in the hovered row and over the plain
        // ground elsewhere.
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("starred");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("edge");
        QTest::addColumn<QColor>("star"); // invalid: no star at all
        const QColor ground("#191A1B");
        const QColor hoverFill("#33373E");
        const QColor prod("#E74C3C");
        const QColor selectedFill = on(QColor("#F97316"), 0.10, ground);
        QTest::newRow("resting") << false << false << false << ground << on(prod, 0.55, ground) << QColor();
        QTest::newRow("hovered") << false << true << false << hoverFill << on(prod, 0.55, hoverFill)
                                 << QColor("#6E6E6E");
        QTest::newRow("starred") << false << false << true << ground << on(prod, 0.55, ground) << QColor("#F59E0B");
        QTest::newRow("selected") << true << false << false << selectedFill << QColor("#F59E0B") << QColor();
        QTest::newRow("selected, hovered") << true << true << false << selectedFill << QColor("#F59E0B")
                                           << QColor("#6E6E6E");
    }
    // Paints one row into an image with no list around it, so the pointer and selection states are
    // plain arguments and data roles. The checks go from the fill to the edge, the chevron and the
    // star, and later ones measure against the fill found first.
    void clusterRowLook()
    {
        QFETCH(bool, selected);
        QFETCH(bool, hovered);
        QFETCH(bool, starred);
        QFETCH(QColor, fill);
        QFETCH(QColor, edge);
        QFETCH(QColor, star);
        // A plain item model is enough, as the painter reads what it needs from the roles of the
        // index it is given.
        QStandardItemModel model;
        auto *item = new QStandardItem;
        item->setData(QVariant::fromValue(clusterIn("prod-eu", EnvironmentID::prod, {}, starred)),
                      SessionListModel::ClusterRole);
        item->setData(selected, SessionListModel::ActiveRole);
        item->setData(false, SessionListModel::ExpandedRole);
        model.appendRow(item);
        const QRect rect(0, 0, 300, ClusterRowPainter::clusterRowHeight());
        QImage image(rect.size(), QImage::Format_RGB32);
        image.fill(QColor("#191A1B"));
        {
            // The inner block ends the painter before any pixel is read from the image.
            QPainter painter(&image);
            ClusterRowPainter::paintCluster(&painter, rect, model.index(0, 0), hovered,
                                            ClusterConnectionVisualState::unknown, 0);
        }
        const auto near = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
                && std::abs(a.blue() - b.blue()) <= 2;
        };
        const QColor seenFill = image.pixelColor(rect.width() / 2, 2);
        QVERIFY2(near(seenFill, fill), qPrintable(seenFill.name()));
        // Columns 0 and 1 must both show the edge colour and column 2 the fill again, which pins
        // the width of the bar from both sides.
        for (const int x : {0, 1}) {
            const QColor seenEdge = image.pixelColor(x, rect.height() / 2);
            QVERIFY2(near(seenEdge, edge), qPrintable(seenEdge.name()));
        }
        QCOMPARE(image.pixelColor(2, rect.height() / 2).name(), seenFill.name()); // 2 points wide
        // The chevron between the star and the dot: the accent at 70 % on a selected row, grey otherwise.
        const QColor chevron = selected ? on(QColor("#F97316"), 0.7, fill) : QColor("#6E6E6E");
        // Works inwards from the right edge. For the 300-wide row, right() is 299, and taking off
        // 12, 12, 6 and 9 gives a box that starts at column 260 and ends at 268.
        const QRect chevronBox(rect.right() - 12 - 12 - 6 - 9, rect.center().y() - 4, 9, 9);
        const auto closer = [&](const QRect &box, const QColor &colour) {
            // The distance is the sum of the three channel differences. From the ground #191A1B to
            // the grey #6E6E6E it is 85 + 84 + 83 = 252, so a pixel counts when it is less than
            // 126 away from the grey.
            const auto distance = [](const QColor &a, const QColor &b) {
                return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
            };
            int n = 0; // smoothed strokes: pixels at least half way from the fill to the colour
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    n += distance(image.pixelColor(x, y), colour) * 2 < distance(seenFill, colour);
            return n;
        };
        QVERIFY2(closer(chevronBox, chevron) >= 3, qPrintable(QString::number(closer(chevronBox, chevron))));
        const QRect starBox = ClusterRowPainter::clusterStar(rect);
        // An invalid colour means that the star is not drawn. Each pixel of its box must then
        // equal the fill exactly, and there is no colour left to look for, hence the early return.
        if (!star.isValid()) {
            QCOMPARE(pixelsNear(image, starBox, seenFill, 0), starBox.width() * starBox.height());
            return;
        }
        // The star's thin, smoothed strokes: pixels at least half way from the fill to its colour.
        const auto distance = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        int strokes = 0;
        for (int y = starBox.top(); y <= starBox.bottom(); ++y)
            for (int x = starBox.left(); x <= starBox.right(); ++x)
                strokes += distance(image.pixelColor(x, y), star) * 2 < distance(seenFill, star);
        QVERIFY2(strokes >= 6, qPrintable(QString::number(strokes)));
    }

    // Opens a file browser tab for a session, checks the row this adds below the session, and
    // closes it through the mark on that row. Pinning the tab first shows that the pin neither
    // blocks the closing nor stays behind.
    void filesRowOpensAndClosesTheSessionsBrowser()
    {
        ShownList list;
        InventoryWindow &w = list.w;
        SessionListPanel &panel = list.panel;
        const Session db = sessionIn("db", "DEV");
        // Seeded after the panel was built, so the row appears only if the panel follows the
        // inventory.
        w.seed({db});
        w.state->openSFTPTab(db);
        // Closing the session's file browsers from the list takes a pinned one too.
        QList<QUuid> browsers;
        for (const WorkspaceTab &tab : w.state->tabs().activeTabs())
            if (tab.kind() == TabKind::sftp)
                browsers << tab.id;
        QCOMPARE(browsers.size(), 1);
        w.state->tabs().setPinnedTabIds({browsers.first()});
        // The files row stands directly below its session while a file browser is open for it.
        const int files = panel.model().rowOfSession(db.id) + 1;
        QCOMPARE(rows(panel.model())[files], QStringLiteral("  files"));
        QVERIFY(panel.model().index(files, 0).data(SessionListModel::ActiveRole).toBool());

        const QRect rect = list.rectOf(files);
        // Drawn: the active row's accent bar at its edge; the close mark only while hovered.
        {
            const QModelIndex index = panel.model().index(files, 0);
            // The row's rectangle is moved to the origin, so the painted image holds just this row
            // and the button's box can be used on it without an offset.
            const QRect area(QPoint(), rect.size());
            const auto paint = [&](bool hovered) {
                QImage image(area.size(), QImage::Format_RGB32);
                image.fill(QColor(0x19, 0x1A, 0x1B));
                QPainter painter(&image);
                ClusterRowPainter::paintFiles(&painter, area, index, hovered);
                return image;
            };
            const QRect box = ClusterRowPainter::filesCloseButton(area);
            const auto marked = [&](const QImage &image) {
                // The pixel just left of the box supplies the background, so the same test works
                // for the still and the hovered fill.
                const QColor ground = image.pixelColor(box.left() - 1, box.top());
                for (int y = box.top(); y <= box.bottom(); ++y)
                    for (int x = box.left(); x <= box.right(); ++x)
                        if (image.pixelColor(x, y) != ground)
                            return true;
                return false;
            };
            const QImage still = paint(false);
            QCOMPARE(still.pixelColor(0, area.height() / 2), QColor(0xF5, 0x9E, 0x0B));
            QVERIFY(!marked(still));
            QVERIFY(marked(paint(true)));
        }
        // This time the button is located in the row's real place in the list, because the tooltip
        // event and the click use viewport coordinates.
        const QPoint close = ClusterRowPainter::filesCloseButton(rect).center();
        QHelpEvent help(QEvent::ToolTip, close, panel.listView()->viewport()->mapToGlobal(close));
        QApplication::sendEvent(panel.listView()->viewport(), &help);
        QCOMPARE(QToolTip::text(), QStringLiteral("Close Files"));
        panel.clickRow(files, {}, close);
        QVERIFY(std::none_of(w.state->tabs().activeTabs().cbegin(), w.state->tabs().activeTabs().cend(),
                             [](const WorkspaceTab &t) { return t.kind() == TabKind::sftp; }));
        // The pin is stored apart from the tab, so it is checked separately that closing took it
        // away.
        QVERIFY(!w.state->tabs().pinnedTabIds().contains(browsers.first()));
    }

    // The star on a session row is tested first, then the badge for an open tab. The badge goes by
    // where a session connects, not by its id, so opening a tab for one session marks its twin
    // too.
    void sessionRowStarAndOpenTabBadge()
    {
        ShownList list;
        InventoryWindow &w = list.w;
        SessionListPanel &panel = list.panel;
        Session a = sessionIn("a", "DEV");
        Session twin = sessionIn("twin", "DEV"); // same host, port and user
        twin.host = a.host;
        twin.port = a.port;
        // The twin's user name differs from the other at most in case, and it still has to share
        // the badge.
        twin.username = a.username.toUpper();
        w.seed({a, twin});
        const int row = panel.model().rowOfSession(a.id);
        const QRect rect = list.rectOf(row);
        // The count is taken before the click, so a tab opened by a click meant for the star would
        // be noticed.
        const qsizetype tabs = w.state->tabs().activeTabs().size();
        panel.clickRow(row, {}, SessionRowDelegate::starRect(rect, true).center());
        QCOMPARE(w.state->tabs().activeTabs().size(), tabs); // the star opens nothing
        QVERIFY(std::any_of(w.state->inventory().sessions().cbegin(), w.state->inventory().sessions().cend(),
                            [&](const Session &s) { return s.id == a.id && s.isFavorite; }));

        // The row is looked up on each call, as a change of the inventory may have moved it.
        const auto openKind = [&](const Session &s) {
            return panel.model().index(panel.model().rowOfSession(s.id), 0).data(SessionListModel::OpenTabKindRole);
        };
        QVERIFY(!openKind(a).isValid());
        w.state->openSFTPTab(a);
        QCOMPARE(openKind(a).toInt(), int(TabKind::sftp));
        QCOMPARE(openKind(twin).toInt(), int(TabKind::sftp)); // it connects where a does
    }

    // A session row draws the session's own icon (its host's distribution, the Windows logo of a
    // remote desktop) and, selected or not, its environment's colour along its leading edge; a
    // cluster row draws its provider's logo, the Kubernetes logo for a cluster of none.
    void rowsDrawTheirOwnIcons()
    {
        KubernetesClusterRecord eks = clusterIn("shop-eks", EnvironmentID::dev);
        eks.cloudProvider = KubernetesClusterRecord::CloudProvider::eks;
        ShownList list({eks, clusterIn("lab", EnvironmentID::dev)});
        InventoryWindow &w = list.w;
        SessionListPanel &panel = list.panel;
        const Session ubuntu = sessionIn("web-1", "DEV");
        const Session desktop = sessionIn("desk", "DEV", {}, SessionType::rdp);
        w.seed({ubuntu, desktop});
        // The distribution reaches the row through the host inventory under the session's id; the
        // session record itself does not name it.
        HostInventory inventory;
        inventory.id = ubuntu.id;
        inventory.distro = QStringLiteral("Ubuntu 22.04.4 LTS");
        w.inventory.setInventory(ubuntu.id, inventory);
        // The list needs a turn of the event loop to lay out and paint the changed rows before
        // they are grabbed.
        QTest::qWait(20);
        const QImage image = panel.listView()->viewport()->grab().toImage();
        // Only the leading 60 pixels are searched, which hold the edge bar and the icon, so the
        // rest of the row cannot add to the counts.
        const auto iconArea = [&](const QRect &row) { return QRect(row.left(), row.top(), 60, row.height()); };
        const QRect ubuntuRow = list.rectOf(panel.model().rowOfSession(ubuntu.id));
        const QRect desktopRow = list.rectOf(panel.model().rowOfSession(desktop.id));
        QVERIFY(pixelsNear(image, iconArea(ubuntuRow), QColor("#E95420")) > 20);
        QVERIFY(pixelsNear(image, iconArea(desktopRow), QColor("#2A8CE0")) > 20);
        // A count of zero for the other row's icon colour shows that the icons are not mixed up,
        // which the lower bounds alone would not.
        QCOMPARE(pixelsNear(image, iconArea(ubuntuRow), QColor("#2A8CE0")), 0);
        // The bar runs along the height of the row, so nearly one pixel per line has to match; 4
        // lines are left for its ends, and the tolerance is tightened to 3.
        const QColor devEdge = over(QColor(environmentColorHex(EnvironmentID::dev)), 0.55);
        QVERIFY(pixelsNear(image, iconArea(ubuntuRow), devEdge, 3) >= ubuntuRow.height() - 4);

        // The second cluster was built inside the constructor call and its id was not kept, so it
        // is read back from the store by position.
        const KubernetesClusterRecord &lab = w.h.kubernetes.clusters().at(1);
        const int eksRow = panel.model().rowOfCluster(eks.id);
        const int labRow = panel.model().rowOfCluster(lab.id);
        // The 21-point mark is the row's tallest part, with 6 above and below it.
        QCOMPARE(list.rectOf(eksRow).height(), 6 + 21 + 6);
        // Unselected cluster rows draw their mark at 0.65.
        const QColor awsOrange = over(QColor("#FF9900"), 0.65);
        // Rows at rest lie on the plain background, so blending over it gives the colour to
        // expect; the full-strength logo blue would be too far off to match.
        const QColor kubernetesBlue = over(QColor("#326CE5"), 0.65);
        QVERIFY(pixelsNear(image, iconArea(list.rectOf(eksRow)), awsOrange) > 10);
        QCOMPARE(pixelsNear(image, iconArea(list.rectOf(eksRow)), kubernetesBlue), 0);
        QVERIFY(pixelsNear(image, iconArea(list.rectOf(labRow)), kubernetesBlue) > 40);
        if (const QString dir = qEnvironmentVariable("OBRE_SCREENSHOT_DIR"); !dir.isEmpty())
            panel.grab().save(dir + "/sidebar-row-icons.png");
    }

    // The badge depends on both numbers: none for a single running one, one number when several
    // all run, and otherwise running/total. The tooltips depend on the total first, so a single
    // entry offers to open it whether or not it runs.
    void connectivityBadges_data()
    {
        QTest::addColumn<int>("running");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("badge"); // empty: none
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("clusterTooltip");
        QTest::newRow("one running") << 1 << 1 << ""
                                     << "Open connectivity"
                                     << "Open Port Forwards";
        QTest::newRow("one stopped") << 0 << 1 << "0/1"
                                     << "Open connectivity"
                                     << "Open Port Forwards";
        QTest::newRow("all running") << 3 << 3 << "3"
                                     << "3 of 3 endpoints active"
                                     << "3 of 3 port forwards active";
        QTest::newRow("some running") << 2 << 3 << "2/3"
                                      << "2 of 3 endpoints active"
                                      << "2 of 3 port forwards active";
    }
    void connectivityBadges()
    {
        QFETCH(int, running);
        QFETCH(int, total);
        QFETCH(QString, badge);
        QFETCH(QString, tooltip);
        QFETCH(QString, clusterTooltip);
        // A missing badge and an empty text compare as equal here, which lets the table write
        // "none" as an empty string.
        QCOMPARE(connectivityBadgeText(running, total).value_or(QString()), badge);
        QCOMPARE(sessionConnectivityTooltip(running, total), tooltip);
        QCOMPARE(clusterConnectivityTooltip(running, total), clusterTooltip);
    }

    // A click on the connectivity row acts by the number of tunnels: with several it only opens
    // the tunnels section, with one it also asks for that tunnel to be revealed. The test runs
    // through both by shrinking the store from three tunnels to one.
    void connectivityRowCountsRunningTunnelsAndLeadsToThem()
    {
        InventoryWindow w;
        const Session db = sessionIn("db", "DEV");
        w.seed({db});
        QList<TunnelConfig> tunnels{tunnelTo("a", db.id), tunnelTo("b", db.id), tunnelTo("c", db.id)};
        w.h.tunnels.setTunnels(tunnels);
        using State = TunnelLifecycleState::Case;
        // Active and reconnecting count as running and failed does not, which makes the 2/3 below.
        w.h.tunnelManager.lifecycleStates.insert(tunnels[0].id, {State::active, 0, {}});
        w.h.tunnelManager.lifecycleStates.insert(tunnels[1].id, {State::reconnecting, 1, {}});
        w.h.tunnelManager.lifecycleStates.insert(tunnels[2].id, {State::failed, 0, "refused"});
        SessionListPanel panel(*w.state, nullptr, nullptr, &w.h.kubernetes);
        // The tunnel sources are connected after the panel is built; the connectivity row comes
        // from them.
        panel.setTunnelSources(w.h.tunnels, w.h.tunnelManager);
        const int row = panel.model().rowOfSession(db.id) + 1;
        QCOMPARE(rows(panel.model())[row], QStringLiteral("  connectivity 2/3"));
        QCOMPARE(panel.model().index(row, 0).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("2 of 3 endpoints active"));
        // The screenshot needs more rows than the test, so the clusters and the file browser tab
        // are added here and removed again at the end of the block. The row number found above
        // must still hold afterwards.
        if (const QString dir = qEnvironmentVariable("OBRE_SCREENSHOT_DIR"); !dir.isEmpty()) {
            w.state->openSFTPTab(db);
            w.h.kubernetes.setClusters({clusterIn("prod-eu", EnvironmentID::prod, {}, true),
                                        clusterIn("staging-a-very-long-context-name", EnvironmentID::staging)});
            panel.resize(320, 560);
            panel.show();
            QVERIFY(QTest::qWaitForWindowExposed(&panel));
            panel.grab().save(dir + "/sidebar-child-rows.png");
            w.h.kubernetes.setClusters({});
            w.state->closeTab(w.state->tabs().selectedTabId().value(), true);
        }

        // Several tunnels: the tunnels section, no tunnel asked for; one: the window is asked to
        // reveal that tunnel (it does so in ContentViewTest), and the row is then active.
        panel.clickRow(row, {});
        QCOMPARE(w.state->navigation().sidebarSection(), SidebarSection::tunnels);
        // Only looks whether a request is waiting; take() further down also removes it.
        QVERIFY(!w.state->navigation().isWaiting<TunnelNavigation>());
        QVERIFY(!panel.model().index(row, 0).data(SessionListModel::ActiveRole).toBool());
        // The tunnel that stays is the active one, so the row keeps its place and later reads 1/1.
        w.h.tunnels.setTunnels({tunnels[0]});
        panel.clickRow(row, {});
        const std::optional<TunnelNavigation> reveal = w.state->navigation().take<TunnelNavigation>();
        QVERIFY(reveal);
        QCOMPARE(reveal->tunnelId, tunnels[0].id);
        // The test plays the window's part here: it selects the tunnel that the request names, and
        // that selection is what makes the row active.
        w.state->navigation().setSelectedConnectivity(
            ConnectivitySelection{ConnectivitySelection::Kind::ssh, reveal->tunnelId});
        QCOMPARE(rows(panel.model())[row], QStringLiteral("  connectivity 1/1"));
        QVERIFY(panel.model().index(row, 0).data(SessionListModel::ActiveRole).toBool());
    }

    // Each session's connectivity is every saved tunnel naming it, in the store's order, a
    // direct tunnel that still names one included; a tunnel naming no session is under none.
    void connectivityGroupsTheTunnelsBySession()
    {
        InventoryWindow w;
        const Session db = sessionIn("db", "DEV");
        const Session web = sessionIn("web", "DEV");
        w.seed({db, web});
        // Carries a direct address and a session id at once. The grouping goes by the session id,
        // so the tunnel must still appear under db.
        TunnelConfig direct = tunnelTo("direct", db.id);
        direct.useDirectHost = true;
        direct.directHost = "10.0.0.5";
        const QList<TunnelConfig> tunnels{tunnelTo("a", db.id), tunnelTo("b", web.id), direct,
                                          tunnelTo("loose", std::nullopt)};
        w.h.tunnels.setTunnels(tunnels);
        SessionListPanel panel(*w.state, nullptr, nullptr, &w.h.kubernetes);
        panel.setTunnelSources(w.h.tunnels, w.h.tunnelManager);
        const QHash<QUuid, QList<HostTunnel>> &bySession = panel.model().inputs().hostTunnels;
        // Four tunnels give two keys. The one without a session gets no entry, not even one under
        // a null id.
        QCOMPARE(bySession.size(), 2);
        const auto ids = [](const QList<HostTunnel> &list) {
            QList<QUuid> out;
            for (const HostTunnel &t : list)
                out << t.id;
            return out;
        };
        // The order follows the store, with "a" first and "direct" third there, and the tunnel of
        // the other session between them is left out.
        QCOMPARE(ids(bySession.value(db.id)), (QList<QUuid>{tunnels[0].id, direct.id}));
        QCOMPARE(ids(bySession.value(web.id)), QList<QUuid>{tunnels[1].id});
        // No lifecycle state was set for these tunnels, and a tunnel without one counts as not
        // running.
        QCOMPARE(rows(panel.model())[panel.model().rowOfSession(db.id) + 1], QStringLiteral("  connectivity 0/2"));
    }

    // Under a cluster with port forwards stands its Connectivity row, counting the running
    // ones (a web UI's forward or an SSH tunnel is not one of them). It is active while the
    // tunnels section shows one of them or the cluster's workspace its port forwards; a click
    // shows its only forward in the tunnels section, with several the workspace's forwards.
    void clusterConnectivityRowLeadsToItsPortForwards()
    {
        const KubernetesClusterRecord lab = clusterIn("lab", EnvironmentID::dev);
        const KubernetesClusterRecord quiet = clusterIn("quiet", EnvironmentID::dev);
        ShownList list({lab, quiet});
        InventoryWindow &w = list.w;
        SessionListModel &model = list.panel.model();
        using State = TunnelLifecycleState::Case;
        // Both of these start as ordinary active forwards to lab and then get other metadata.
        // Being active, they would raise the count to 4/5 if the grouping did not look at the
        // metadata.
        UnifiedTunnel webUI = forwardTo(lab, State::active);
        KubernetesWebUIMetadata webUIOfLab;
        webUIOfLab.clusterId = lab.id;
        webUI.metadata = webUIOfLab;
        UnifiedTunnel ssh = forwardTo(lab, State::active);
        ssh.metadata = SshTunnelMetadata{};
        QList<UnifiedTunnel> forwards{forwardTo(lab, State::active), forwardTo(lab, State::reconnecting),
                                      forwardTo(lab, State::failed), webUI, ssh};
        // The source captures the list by reference, so a later change to forwards followed by
        // rebuild() is all that is needed to feed new data to the panel.
        w.h.connectivity.addSource([&forwards] { return forwards; });
        w.h.connectivity.rebuild();
        QStringList lines = rows(model);
        const qsizetype at = lines.indexOf("k lab");
        // The cluster without forwards follows directly, which shows that it gets no connectivity
        // row of its own.
        QCOMPARE(lines.mid(at, 3), (QStringList{"k lab", "  forwards 2/3", "k quiet"}));
        // A plain model index holds only until the model changes, so after the click just its row
        // number is used to ask for a fresh one.
        const QModelIndex row = model.index(int(at) + 1, 0);
        QCOMPARE(row.data(Qt::ToolTipRole).toString(), "2 of 3 port forwards active");
        QCOMPARE(row.data(SessionListModel::ColorRole).toString(), model.index(model.rowOfCluster(lab.id), 0).data(SessionListModel::ColorRole).toString());
        QVERIFY(!row.data(SessionListModel::ActiveRole).toBool());
        if (const QString dir = qEnvironmentVariable("OBRE_SCREENSHOT_DIR"); !dir.isEmpty())
            list.panel.grab().save(dir + "/sidebar-cluster-forwards.png");

        list.panel.clickRow(row.row(), {});
        QCOMPARE(w.h.kubernetes.navSelection(),
                 std::optional(KubernetesNavigationSelection{lab.id, K8sResource::portForwards}));
        QVERIFY(model.index(row.row(), 0).data(SessionListModel::ActiveRole).toBool());

        // The first forward keeps its id, which the requests checked below are compared with.
        forwards = {forwards.first()};
        w.h.connectivity.rebuild();
        QCOMPARE(rows(model)[row.row()], "  forwards 1/1");
        QCOMPARE(model.index(row.row(), 0).data(Qt::ToolTipRole).toString(), "Open Port Forwards");
        // The workspace still shows its port forwards from the earlier click, and that alone would
        // keep the row active.
        w.h.kubernetes.setNavSelection(std::nullopt);
        QVERIFY(!model.index(row.row(), 0).data(SessionListModel::ActiveRole).toBool());
        list.panel.clickRow(row.row(), {});
        // take() removes the request as well, so the check after the web UI click cannot pick up
        // this one.
        QCOMPARE(w.state->navigation().take<PortForwardNavigation>(), PortForwardNavigation{forwards.first().id});
        // A lone Kubernetes web UI is selected in the tunnels section instead.
        SessionListInputs webUIOnly = model.inputs();
        // Only the source of the entry is changed, in a copy of the model's inputs, so the same id
        // and row lead to a different target when clicked.
        webUIOnly.clusterForwards[lab.id].first().source = TunnelSource::kubernetesWebUI;
        model.setInputs(webUIOnly);
        list.panel.clickRow(row.row(), {});
        QCOMPARE(w.state->navigation().selectedConnectivity(),
                 std::optional(ConnectivitySelection::kubernetesWebUI(forwards.first().id)));
        QVERIFY(!w.state->navigation().take<PortForwardNavigation>());
        // The row is active only when two things agree: the sidebar shows the tunnels section and
        // the selection names one of the cluster's forwards. The checks set both, then take the
        // section away again.
        w.state->navigation().setSidebarSection(SidebarSection::tunnels);
        w.state->navigation().setSelectedConnectivity(
            ConnectivitySelection{ConnectivitySelection::Kind::kubernetes, forwards.first().id});
        QVERIFY(model.index(row.row(), 0).data(SessionListModel::ActiveRole).toBool());
        // The same forward still chosen, but the sidebar showing another section.
        w.state->navigation().setSidebarSection(SidebarSection::sessions);
        QVERIFY(!model.index(row.row(), 0).data(SessionListModel::ActiveRole).toBool());

        forwards.clear();
        w.h.connectivity.rebuild();
        QVERIFY(!rows(model).contains("  forwards 0/0"));
        // With the last forward gone the row itself disappears, so the next cluster moves up to
        // directly below lab.
        QCOMPARE(rows(model).indexOf("k quiet"), at + 1);
    }

    void clusterDragsCarryTheirIdAndDropIntoAnEnvironment()
    {
        InventoryWindow w;
        // The subgroup is created first, so that the drop has a real target below STAGING.
        w.state->inventory().addSubgroup("eu", "STAGING");
        const KubernetesClusterRecord lab = clusterIn("lab", EnvironmentID::dev);
        w.h.kubernetes.setClusters({lab});
        SessionListPanel panel(*w.state, nullptr, nullptr, &w.h.kubernetes);
        const QString payload = panel.dragText(panel.model().rowOfCluster(lab.id));
        QCOMPARE(payload, "cluster://" + lab.id.toString(QUuid::WithoutBraces).toUpper());
        // The test takes ownership of the mime data, as no drag is started that would do so.
        const std::unique_ptr<QMimeData> drag(panel.dragMimeData(panel.model().rowOfCluster(lab.id)));
        QCOMPARE(drag->text(), payload);

        QVERIFY(!panel.dropText(payload, "Apps", {})); // a custom label holds no clusters
        // Set up before the drop, so that it is in place when the question about the move appears;
        // it also records the titles of the dialogs it answered.
        DialogAnswerer answer("STAGING");
        QVERIFY(panel.dropText(payload, "STAGING", "eu"));
        // dropText only reports that the drop was accepted. The move waits for the answer to the
        // question, so the new environment is awaited with the event loop running.
        QTRY_COMPARE_WITH_TIMEOUT(w.h.kubernetes.clusters().first().environmentId, EnvironmentID::staging, 120000);
        QCOMPARE(w.h.kubernetes.clusters().first().subgroup, QStringLiteral("eu"));
        QCOMPARE(answer.titles, QStringList{"Move Session to STAGING?"});
    }
};

OBRE_TEST(SessionListClustersTest)
#include "SessionListClustersTest.moc"
