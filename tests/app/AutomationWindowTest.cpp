/*
 * Runs whole ContentView windows on the shared test services, with runbook and automation stores
 * of the test's own put in their place. Stores are made first, then the services that point to
 * them, then the view, so the view is destroyed before what it uses. Tests act through menu items,
 * notifications, navigation and mouse clicks, and find the resulting pages with visible() and
 * showsText(), mostly inside QTRY macros because pages appear and settle over several event loop
 * turns. The cluster store, the workbench overlay and the drawer layout belong to the shared root
 * and outlive a test, so scope guards reset them.
 */
#include "AppTestSupport.h"
#include "RunProgram.h"
#include "TestRegistry.h"

#include "automation/ui/AutomationChangeHandOff.h"
#include "app/ui/ContentView.h"
#include "app/ui/MenuBar.h"
#include "automation/ui/AutomationOperationCatalogView.h"
#include "automation/ui/AutomationPages.h"
#include "automation/ui/AutomationWorkspaceView.h"
#include "automation/ui/OperationRunSurfaceView.h"
#include "kubernetes/models/Deployment.h"
#include "kubernetes/store/KubernetesStore.h"
#include "model/NotificationNames.h"
#include "platform/NotificationCenter.h"
#include "runbooks/execution/RunbookChangeCoordinator.h"
#include "runbooks/store/RunbookProjectStore.h"
#include "runbooks/ui/RunbookChangeReviewTabView.h"
#include "runbooks/ui/RunbookColumnRail.h"
#include "runbooks/ui/RunbookNewProjectTabView.h"
#include "runbooks/ui/RunbookTargetsPanel.h"
#include "runbooks/ui/RunbookWorkspaceView.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QScopeGuard>
#include <QToolButton>
#include <QTest>

using namespace obre;
using namespace Qt::StringLiterals;

// The automation area as a user reaches it: the View menu's item chooses its section, the
// catalog and workspace show the saved clusters' operations, and a changing operation's Run
// opens its change in the runbook workbench's review.
class AutomationWindowTest : public QObject {
    Q_OBJECT

    static QAction *menuItem(QMenuBar &bar, const QString &title)
    {
        // The search is recursive, so items inside menus are found too. The title has to match the
        // action's whole text, and null comes back when none does.
        for (QAction *action : bar.findChildren<QAction *>())
            if (action->text() == title)
                return action;
        return nullptr;
    }

    // Returns the first descendant of type T that is on show, or null. A widget under a hidden
    // parent does not count as visible, so pages kept in the background are passed over; callers
    // poll with it until a page has come up. The default null name matches widgets of whatever
    // object name.
    template<typename T>
    static T *visible(QWidget &root, const QString &name = {})
    {
        for (T *widget : root.findChildren<T *>(name))
            if (widget->isVisible())
                return widget;
        return nullptr;
    }

    // Looks at labels below the root only, not at button texts or the root itself, and matches
    // part of a label with case respected.
    static bool showsText(QWidget &root, const QString &text)
    {
        for (const QLabel *label : root.findChildren<QLabel *>())
            if (label->isVisible() && label->text().contains(text))
                return true;
        return false;
    }

    // The labels under `root` shown cut: narrower than their text, past the window's edges or
    // partly covered. Labels scrolled out of sight are not counted.
    static QStringList cutWords(QWidget &window, QWidget &root)
    {
        QStringList cut;
        for (const QLabel *label : root.findChildren<QLabel *>()) {
            // A label with a pixmap is a picture and has no words to cut.
            if (!label->isVisible() || label->text().isEmpty() || !label->pixmap().isNull())
                continue;
            // The visible region leaves out what parents clip and what other widgets cover; it is
            // empty for a label scrolled fully out of sight.
            const QRegion shown = label->visibleRegion();
            if (shown.isEmpty())
                continue;
            const QRect inWindow(label->mapTo(&window, QPoint(0, 0)), label->size());
            // A label that wraps may well be narrower than its size hint, so only labels on a
            // single line are measured this way.
            const bool narrow = !label->wordWrap() && label->width() < label->sizeHint().width();
            // A label 80 wide whose right 20 are covered has a visible region 60 wide; 60 is not
            // 80, so its text is listed. Only widths are compared here: a label cut at its top or
            // bottom by a scroll area is not reported by this test.
            if (narrow || !window.rect().contains(inWindow) || shown.boundingRect().width() != label->width())
                cut << label->text();
        }
        return cut;
    }

private slots:
    void menuItemReachesTheAreaAndRunOpensTheReview()
    {
        KubernetesStore &clusters = apptest::root().kubernetesStore();
        KubernetesClusterRecord cluster;
        cluster.contextName = u"prod-eu-1"_s;
        cluster.environmentId = EnvironmentID::prod;
        clusters.setClusters({cluster});
        kube::Deployment web;
        web.metadata = kube::ObjectMeta{};
        web.metadata->uid = u"web-uid"_s;
        web.metadata->name = u"web"_s;
        web.metadata->namespaceName = u"shop"_s;
        web.spec = kube::DeploymentSpec{};
        // Three replicas are wanted and one is ready. From this deployment the catalog is expected
        // to offer Restart web, and the command checked at the end takes its name and namespace
        // from here.
        web.spec->replicas = 3;
        web.status = kube::DeploymentStatus{};
        web.status->readyReplicas = 1;
        clusters.mergeListing(cluster.id, QList<kube::Deployment>{web});
        // Declared before the stores and the view, so it runs after they are destroyed and no view
        // is left to react to the emptied cluster list.
        const auto cleanup = qScopeGuard([&] {
            clusters.removeState(cluster.id);
            clusters.setClusters({});
            apptest::root().runbookWorkspace().setWorkbenchOverlay(std::nullopt);
        });

        const QString root = test::makeTestFolder(u"automation-window"_s);
        RunbookProjectStore projects([root] { return std::optional(root); });
        RunbookChangeCoordinator::Options reviewOptions;
        reviewOptions.root = root;
        RunbookChangeCoordinator coordinator(reviewOptions);
        AppStateServices services = apptest::services();
        services.runbookProjects = &projects;
        services.runbookChanges = &coordinator;
        services.runbookWorkspace = &apptest::root().runbookWorkspace();
        // Breaks a circle: the automation store needs a way to the window, the services need the
        // store, and the window's AppState needs the services. The lambda holds this variable by
        // reference, so it yields null until the view exists and its AppState from then on.
        AppState *window = nullptr;
        AutomationOperationStore::Options options;
        options.changeReview = automationChangeReview(services, [&window] { return window; });
        AutomationOperationStore automation(clusters, options);
        services.automationOperations = &automation;

        ContentView view(std::make_unique<AppState>(services), nullptr, ContentView::Options{});
        window = &view.appState();
        view.resize(1000, 650);
        view.show();
        QMenuBar bar;
        // The bar is handed the notification centre and two empty callbacks but not the view, so
        // the test also covers how a menu choice finds its window.
        buildMenuBar(bar, *services.notifications, [] {}, [] {});
        QAction *item = menuItem(bar, u"Automation Operations"_s);
        QVERIFY(item);
        QCOMPARE(item->shortcut(), QKeySequence(u"Ctrl+Shift+O"_s));
        item->trigger();
        QCOMPARE(view.appState().navigation().sidebarSection(), SidebarSection::runbooks);
        AutomationOperationCatalogView *catalog = nullptr;
        // The assignment sits inside the polled expression, so each try looks again and the
        // pointer is set once the catalog shows. The inner parentheses mark the assignment as
        // intended.
        QTRY_VERIFY((catalog = visible<AutomationOperationCatalogView>(view)));
        QTRY_VERIFY(visible<AutomationWorkspaceView>(view));
        QVERIFY(showsText(*catalog, u"Inspect Cluster Health"_s));
        QVERIFY(showsText(*catalog, u"Restart web"_s));
        QCoreApplication::processEvents();
        apptest::shoot(view, u"automation-landing"_s);

        // Looks the row up afresh at each call, so no pointer to a row is kept across the runs and
        // page changes below. It copies the catalog pointer, so it has to be defined after the
        // catalog was found, and it returns null when no row shows the title.
        const auto rowOf = [catalog](const QString &title) -> QPushButton * {
            for (QPushButton *candidate : catalog->findChildren<QPushButton *>(u"catalogRow"_s))
                if (showsText(*candidate, title))
                    return candidate;
            return nullptr;
        };
        // An inspection runs on the spot; without a kubeconfig its verdict says the cluster
        // could not be reached.
        QVERIFY(rowOf(u"Inspect Cluster Health"_s));
        QTest::mouseClick(rowOf(u"Inspect Cluster Health"_s), Qt::LeftButton);
        QTRY_VERIFY(visible<AutomationOperationDetailView>(view));
        // The page's Run is laid out after the page itself shows.
        QPushButton *inspect = nullptr;
        QTRY_VERIFY((inspect = visible<QPushButton>(view, u"runButton"_s)));
        QTest::mouseClick(inspect, Qt::LeftButton);
        QTRY_VERIFY(visible<OperationRunSurfaceView>(view));
        // The run does real work in the background and may take far longer than the usual five
        // seconds of QTRY, hence two minutes. Only a settled run has a verdict to look for in the
        // next step.
        QTRY_VERIFY_WITH_TIMEOUT(automation.runStatus().kind == OperationRunStatus::Kind::settled, 120000);
        QTRY_VERIFY(showsText(view, u"Inspection halted"_s));
        apptest::shoot(view, u"automation-run-settled"_s);

        // The remediation's row selects it; its page says the run plans a reviewed change.
        QTest::mouseClick(rowOf(u"Restart web"_s), Qt::LeftButton);
        QTRY_VERIFY(visible<AutomationOperationDetailView>(view));
        QTRY_VERIFY(showsText(view, u"plans the change for the change review"_s));
        apptest::shoot(view, u"automation-restart-detail"_s);

        QPushButton *run = nullptr;
        QTRY_VERIFY((run = visible<QPushButton>(view, u"runButton"_s)));
        QTest::mouseClick(run, Qt::LeftButton);
        // The menu item chose the runbooks section; Run on a changing operation moves the window
        // on to runbooksV2, where the workbench and its review page are.
        QTRY_COMPARE(view.appState().navigation().sidebarSection(), SidebarSection::runbooksV2);
        RunbookWorkspaceView *workbench = nullptr;
        QTRY_VERIFY((workbench = visible<RunbookWorkspaceView>(view)) && workbench->currentPage() == u"changeReview");
        QTRY_VERIFY(visible<RunbookChangeReviewTabView>(view));
        // One click makes exactly one change, which is why first() below is certain to be the one
        // just planned.
        QCOMPARE(coordinator.liveChanges().size(), 1);
        // Opened for review, not run: its impact is computed as the page shows, nothing more.
        const RunbookChange change = coordinator.liveChanges().first();
        // Two states are accepted because the impact may or may not have been worked out by now.
        // The missing execution id is what shows that nothing was started.
        QVERIFY(change.state == RunbookChangeState::draft || change.state == RunbookChangeState::blastRadius);
        QVERIFY(!change.executionId);
        QTRY_VERIFY(showsText(view, u"kubectl rollout restart deployment/web --namespace shop"_s));
        apptest::shoot(view, u"automation-change-in-review"_s);
        QVERIFY(automation.planningProblem() == std::nullopt);
    }

    // At 1000×650 the New Runbook form's buttons and the automation page's Run button are whole
    // inside the window, with the sidebar and the inspector at their widths.
    void controlsAreWholeAt1000By650()
    {
        KubernetesStore &clusters = apptest::root().kubernetesStore();
        KubernetesClusterRecord cluster;
        cluster.contextName = u"prod-eu-1"_s;
        clusters.setClusters({cluster});
        // There is no deployment in this test, so unlike the one above it has no cluster state to
        // remove, just the list and the overlay.
        const auto cleanup = qScopeGuard([&] {
            clusters.setClusters({});
            apptest::root().runbookWorkspace().setWorkbenchOverlay(std::nullopt);
        });
        const QString root = test::makeTestFolder(u"automation-window-sizes"_s);
        RunbookProjectStore projects([root] { return std::optional(root); });
        AppStateServices services = apptest::services();
        services.runbookProjects = &projects;
        services.runbookWorkspace = &apptest::root().runbookWorkspace();
        AutomationOperationStore automation(clusters, AutomationOperationStore::Options{});
        services.automationOperations = &automation;
        ContentView view(std::make_unique<AppState>(services), nullptr, ContentView::Options{});
        view.resize(1000, 650);
        view.show();
        // Visible regions mean something only once the window is on screen, so the checks below
        // wait for it.
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // True only when the control lies inside the window and each of its pixels is uncovered:
        // the visible region has to equal the full rectangle. Null and hidden controls give false,
        // so a failed visible() lookup can be passed straight in, and QTRY can go on polling.
        const auto whole = [&view](const QWidget *control) {
            if (!control || !control->isVisible())
                return false;
            const QRect inWindow(control->mapTo(&view, QPoint(0, 0)), control->size());
            return view.rect().contains(inWindow) && control->visibleRegion() == QRegion(control->rect());
        };
        // The section is chosen before the notification is posted, so that the workbench is
        // already the window's area when the new runbook is asked for.
        view.appState().navigation().setSidebarSection(SidebarSection::runbooksV2);
        services.notifications->post(NotificationNames::runbookNewRunbookRequested);
        RunbookNewProjectTabView *page = nullptr;
        QTRY_VERIFY((page = visible<RunbookNewProjectTabView>(view)));
        // Create is waited for until it is enabled, and the form is given a name first so that it
        // can be.
        page->nameField()->setText(u"deploy-api"_s);
        QTRY_VERIFY(page->createButton() && page->createButton()->isEnabled());
        QTRY_VERIFY2(whole(page->createButton()), "Create");
        QVERIFY2(whole(visible<QAbstractButton>(*page, u"cancelButton"_s)), "Cancel");
        // The explorer is folded to its rail there: its button brings it back over the page.
        auto *workbench = visible<RunbookWorkspaceView>(view);
        QVERIFY(workbench);
        QAbstractButton *showExplorer = workbench->explorerRail()->button();
        QVERIFY2(whole(showExplorer), "Show Explorer");
        QTest::mouseClick(showExplorer, Qt::LeftButton);
        // This heading belongs to the explorer, so its showing means that the explorer is unfolded
        // and its labels can be measured.
        QTRY_VERIFY(showsText(view, u"PROBLEMS"_s));
        const QStringList cut = cutWords(view, *workbench->explorer());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u" | "_s)));
        apptest::shoot(view, u"size-new-runbook"_s);
        // The rail's button is a toggle: the same click that brought the explorer out folds it
        // again, which clears the way for the automation page.
        QTest::mouseClick(showExplorer, Qt::LeftButton);
        QTRY_VERIFY(!workbench->explorer()->isVisible());

        QMenuBar bar;
        buildMenuBar(bar, *services.notifications, [] {}, [] {});
        menuItem(bar, u"Automation Operations"_s)->trigger();
        AutomationOperationCatalogView *catalog = nullptr;
        QTRY_VERIFY((catalog = visible<AutomationOperationCatalogView>(view)));
        QPushButton *row = nullptr;
        for (QPushButton *candidate : catalog->findChildren<QPushButton *>(u"catalogRow"_s))
            if (showsText(*candidate, u"Inspect Cluster Health"_s))
                row = candidate;
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton);
        QTRY_VERIFY(visible<AutomationOperationDetailView>(view));
        // The lookup is inside the polled expression, so a button that is laid out late, or
        // replaced meanwhile, is still found.
        QTRY_VERIFY2(whole(visible<QPushButton>(view, u"runButton"_s)), "Run");
        // The page fits its width once the window's columns have come to rest (the right column
        // moves on a spring): nothing to scroll sideways.
        QTRY_COMPARE(visible<AutomationOperationDetailView>(view)->horizontalScrollBar()->maximum(), 0);
        apptest::shoot(view, u"size-automation-detail"_s);
    }

    // The runbook workbench in a small and a large window. Small, the editor takes most of the
    // window's width: the explorer and the targets fold to rails whose buttons bring each back
    // over the editor with its words whole. Large, both stand beside the editor at full width.
    void workbenchGivesTheEditorMostOfTheWidth_data()
    {
        // Feeds the test of the same name without _data, once for each row. Column names and types
        // have to match its QFETCH lines, and the row names also end up in the names of its
        // screenshots.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("folded");
        QTest::newRow("1000x650") << QSize(1000, 650) << true;
        QTest::newRow("1600x1000") << QSize(1600, 1000) << false;
    }

    void workbenchGivesTheEditorMostOfTheWidth()
    {
        QFETCH(QSize, size);
        QFETCH(bool, folded);
        const QString root = test::makeTestFolder(u"automation-window-workbench"_s);
        RunbookProjectStore projects([root] { return std::optional(root); });
        QVERIFY(projects.createProject(u"deploy-api"_s, {}, RunbookCategory::custom, RunbookRiskLevel::safe,
                                       RunbookEnvironmentPolicy::allowedEverywhere, RunbookSource::custom));
        // The list is read again after the project was made, because the test later takes the
        // first project's id and the workbench needs one to open in its editor.
        projects.reload();
        AppStateServices services = apptest::services();
        services.runbookProjects = &projects;
        services.runbookWorkspace = &apptest::root().runbookWorkspace();
        // The targets column open as the program starts (an earlier window may have left the
        // shared layout narrow, where opening it would unfold it).
        RunbookDrawerLayoutState &layout = apptest::root().runbookDrawerLayout();
        layout.setNarrow(false);
        layout.setTargetsPanelOpen(true);
        // The layout is shared with later windows. The guard is declared before the view and so
        // runs after the view is gone, when no resize can set it narrow again.
        const auto cleanup = qScopeGuard([&layout] { layout.setNarrow(false); });
        ContentView view(std::make_unique<AppState>(services), nullptr, ContentView::Options{});
        view.resize(size);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.appState().navigation().setSidebarSection(SidebarSection::runbooksV2);
        // Choosing a project is what takes the workbench to its editor page, which the wait below
        // expects.
        view.appState().navigation().setSelectedRunbookProjectId(projects.projects().first().id);
        RunbookWorkspaceView *workbench = nullptr;
        QTRY_VERIFY((workbench = visible<RunbookWorkspaceView>(view)) && workbench->currentPage() == u"editor");
        QWidget *editor = workbench->findChild<QWidget *>(u"editorArea"_s);
        // The window's columns come to rest (the right one moves on a spring).
        QRect last;
        // Counts polls in a row with an unchanged editor rectangle; a move starts the count again.
        // Widths of 500, 510, 510 give 0, 0, 1, and ten are needed, so a short pause in the
        // movement does not pass for rest.
        int still = 0;
        QVERIFY(QTest::qWaitFor([&] {
            const QRect now(editor->mapTo(&view, QPoint(0, 0)), editor->size());
            still = now == last ? still + 1 : 0;
            last = now;
            return still >= 10;
        }));
        QTRY_COMPARE(layout.isNarrow(), folded);
        // At a window width of 1000 the editor needs at least 501, as 500 * 2 is not more than
        // 1000. The message carries the width that was found.
        if (folded)
            QTRY_VERIFY2(editor->width() * 2 > view.width(), qPrintable(QString::number(editor->width())));
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        apptest::shoot(view, u"workbench-"_s + tag);

        const auto inWindow = [&view](const QWidget *widget) {
            return QRect(widget->mapTo(&view, QPoint(0, 0)), widget->size());
        };
        QWidget *explorer = workbench->explorer();
        QWidget *targets = workbench->targetsPanel();
        if (!folded) {
            // Beside the editor, as they always stood.
            QVERIFY(!workbench->explorerRail()->isVisible() && !workbench->targetsRail()->isVisible());
            QVERIFY(explorer->isVisible() && targets->isVisible());
            // The explorer is compared at once, while the targets column gets time to reach its
            // width, as it is the one that moves on a spring.
            QCOMPARE(explorer->width(), RunbookWorkspaceView::defaultExplorerWidth);
            QTRY_COMPARE(targets->width(), RunbookWorkspaceView::targetsWidth);
            // QRect::right() is the last column inside the rectangle, not the one after it. An
            // explorer at 0 with width 240 ends at 239, so an editor starting at 240 passes, and
            // sharing a single column fails.
            QVERIFY(inWindow(explorer).right() < inWindow(editor).left());
            QVERIFY(inWindow(targets).left() > inWindow(editor).right());
            for (QWidget *column : {explorer, targets}) {
                const QStringList cut = cutWords(view, *column);
                QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u" | "_s)));
            }
            // The search over every runbook covers the whole workbench, its status bar too.
            RunbookWorkspaceState &workspace = apptest::root().runbookWorkspace();
            workspace.setGlobalSearchVisible(true);
            // The search flag is part of the shared workspace, so it is turned off even when a
            // check below returns early.
            const auto closeSearch = qScopeGuard([&workspace] { workspace.setGlobalSearchVisible(false); });
            QWidget *search = workbench->globalSearch();
            QVERIFY(search && search->parentWidget());
            QCOMPARE(search->parentWidget()->objectName(), u"RunbookWorkbenchFrame"_s);
            // geometry() is in the parent's coordinates, so it equals the parent's rect() only
            // when the search starts at the frame's corner and fills it.
            QCOMPARE(search->geometry(), search->parentWidget()->rect());
            // What follows is about rails and the dimmed editor, which the large window does not
            // have.
            return;
        }
        QVERIFY(!explorer->isVisible() && !targets->isVisible());
        // Each rail's button brings its column back over the editor, one at a time, whole.
        for (auto [rail, column] : {std::pair{workbench->explorerRail(), explorer}, std::pair{workbench->targetsRail(), targets}}) {
            // The explorer comes first and the targets second. The order matters, since the checks
            // after the loop expect the targets column to be the one left open.
            QVERIFY(rail->isVisible() && view.rect().contains(inWindow(rail->button())));
            QTest::mouseClick(rail->button(), Qt::LeftButton);
            QTRY_VERIFY(column->isVisible());
            QVERIFY(rail->button()->isChecked());
            QVERIFY(view.rect().contains(inWindow(column)));
            // Visible states that differ mean exactly one column is open. In the second pass this
            // shows that opening the targets folded the explorer, although nobody pressed its
            // button again.
            QVERIFY(explorer->isVisible() != targets->isVisible());
            const QStringList cut = cutWords(view, *column);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u" | "_s)));
            apptest::shoot(view, u"workbench-"_s + tag + u"-"_s + rail->objectName());
        }
        QVERIFY(showsText(*targets, u"TARGETS"_s));
        // A press on the dimmed editor folds the column again.
        QWidget *scrim = workbench->findChild<QWidget *>(u"columnScrim"_s);
        // The scrim is the dimmed layer over the editor; it has to be up as long as a column is
        // open.
        QVERIFY(scrim && scrim->isVisible());
        QTest::mouseClick(scrim, Qt::LeftButton, {}, scrim->rect().center());
        QTRY_VERIFY(!targets->isVisible());
        // Column, scrim and rail button have to agree after the press: a button left checked would
        // show a folded column as open.
        QVERIFY(!scrim->isVisible() && !workbench->targetsRail()->button()->isChecked());
    }
};

OBRE_TEST(AutomationWindowTest)
#include "AutomationWindowTest.moc"
