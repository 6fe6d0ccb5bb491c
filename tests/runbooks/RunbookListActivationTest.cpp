// Clicks, double clicks and keyboard activation in every runbook list while the answer to
// them tears the list down and the list's own data change: nothing may run on a row or a list
// that is gone once Qt's handler returns.
#include "AppStateHarness.h"
#include "RunbookFedRegistry.h"
#include "RunProgram.h"
#include "RunbookTestSupport.h"
#include "TestRegistry.h"

#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"
#include "runbooks/execution/RunbookChangeCoordinator.h"
#include "runbooks/ui/RunbookBottomPanel.h"
#include "runbooks/ui/RunbookExplorerRow.h"
#include "runbooks/ui/RunbookExplorerView.h"
#include "runbooks/ui/RunbooksV2Sidebar.h"
#include "runbooks/ui/RunsPane.h"
#include "runbooks/ui/SidebarRowButton.h"

#include <QListView>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// The ways to activate a row. Each test slot runs once per gesture, because Qt delivers them
// through different handlers and a list may be torn down inside any of them.
enum class ActivationGesture { click, doubleClick, key };

// Shared by the three _data slots, so a gesture added here is tried on the runs, explorer and
// sidebar rows alike.
void addActivationGestures()
{
    QTest::addColumn<ActivationGesture>("gesture");
    QTest::newRow("click") << ActivationGesture::click;
    QTest::newRow("double click") << ActivationGesture::doubleClick;
    QTest::newRow("Return") << ActivationGesture::key;
}

// The gesture on `target` at `at` (its centre when null); a key goes to the focused widget.
void performGesture(ActivationGesture gesture, QWidget *target, QPoint at = {})
{
    // QPoint counts as null at (0, 0) too, so a caller cannot aim at the exact top left corner: it
    // gets the centre instead.
    if (at.isNull())
        at = target->rect().center();
    switch (gesture) {
    case ActivationGesture::click:
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        break;
    case ActivationGesture::doubleClick: // as the platform delivers one
        // The first click is sent in full before the double-click event, so a list that answers
        // single clicks has already been asked once when the second half arrives.
        QTest::mousePress(target, Qt::LeftButton, {}, at);
        QTest::mouseRelease(target, Qt::LeftButton, {}, at);
        QTest::mouseDClick(target, Qt::LeftButton, {}, at);
        QTest::mouseRelease(target, Qt::LeftButton, {}, at);
        break;
    case ActivationGesture::key:
        // The key event goes to the target itself. A caller that tests a list therefore passes the
        // list for a key, and its viewport for the mouse.
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        break;
    }
}

RunbookProject activationProject(const QString &name)
{
    // The project exists in memory with a fresh id, a folder of its own and a name. No pipeline is
    // saved for it.
    RunbookProject p{QUuid::createUuid(), makeTestFolder(u"rb-activation"_s), {}};
    p.metadata.name = name;
    return p;
}

// A saved run record of the project, so RUNS and HISTORY have rows from disk too.
RunbookExecution saveActivationRun(const QString &folder, const RunbookProject &project, QDateTime startedAt)
{
    RunbookExecution run;
    run.id = QUuid::createUuid();
    run.projectId = project.id;
    run.projectName = project.metadata.name;
    run.startedAt = startedAt;
    run.endedAt = startedAt.addSecs(2);
    run.status = RunbookRunStatus::completed;
    // Creates missing parent folders as well and succeeds when the folder is there already, so the
    // helper can be called before a registry has made it.
    QDir().mkpath(folder);
    // The file is named after the run's id without braces. qFatal ends the process, because
    // QVERIFY returns without a value and cannot be used in a function that returns a run.
    if (!writeRunbookFile(folder + u'/' + run.id.toString(QUuid::WithoutBraces) + u".json"_s, run.encode()))
        qFatal("could not save a run record");
    return run;
}

// Everything an explorer view needs, wired to one temporary folder. Members are destroyed in
// reverse order, so the model goes before the coordinator, registry, workspace and store it was
// built on, and the folder goes last. Keep that order when adding a member. The store's lambda
// holds `this`, so the object has to stay where it was made.
struct ActivationExplorer {
    QTemporaryDir dir;
    AppStateHarness harness;
    std::unique_ptr<AppState> app = harness.make();
    UserDefaults defaults{dir.filePath(u"defaults.conf"_s)};
    AuditLogStore audit{std::nullopt, defaults};
    RunbookProjectStore store{[this] { return std::optional<QString>(dir.filePath(u"Runbooks"_s)); }};
    RunbookWorkspaceState workspace;
    RunbookDrawerLayoutState layout;
    std::unique_ptr<RunbookExecutionRegistry> registry;
    std::unique_ptr<RunbookChangeCoordinator> changes;
    std::unique_ptr<RunbookExplorerModel> model;

    ActivationExplorer()
    {
        // The registry comes first because the coordinator takes a plain pointer to it, and the
        // model comes last because its live work is read from both. The executions folder lies
        // inside the store's root.
        RunbookExecutionRegistry::Options runs;
        runs.executionsFolder = executions();
        registry = std::make_unique<RunbookExecutionRegistry>(runs);
        RunbookChangeCoordinator::Options options;
        options.root = dir.filePath(u"Runbooks"_s);
        options.registry = registry.get();
        options.audit = &audit;
        changes = std::make_unique<RunbookChangeCoordinator>(options);
        model = std::make_unique<RunbookExplorerModel>(store, workspace,
                                                       RunbookExplorerModel::liveWorkOf(*changes, *registry));
    }
    QString executions() const { return dir.filePath(u"Runbooks/executions"_s); }
    // Saves a project whose bash steps are titled "step 1", "step 2" and so on. With zero steps an
    // empty pipeline is saved, which gives a runbook without step rows.
    RunbookProject create(const QString &name, int steps)
    {
        auto project = store.createProject(name, QString(), RunbookCategory::custom, RunbookRiskLevel::safe,
                                           RunbookEnvironmentPolicy::allowedEverywhere, RunbookSource::custom);
        RunbookPipeline pipeline;
        for (int i = 0; i < steps; ++i)
            pipeline.steps << RunbookPipelineStep::make(u"step %1"_s.arg(i + 1), RunbookRuntime::bash, u"true\n"_s);
        if (!project || !store.savePipeline(pipeline, *project))
            qFatal("could not make a project");
        // Read back from the store, so the caller sees the project as it stands after the pipeline
        // was saved and not the copy returned by createProject.
        return *store.project(project->id);
    }
};

} // namespace

// The slots share one pattern: connect to the navigation signal that a row's activation causes,
// destroy or replace the view inside that handler, perform the gesture, then wait for the view to
// be gone. A touch on the dead row or list after the handler shows up as a crash, so the pointers
// checked afterwards are QPointers or are looked up afresh.
class RunbookListActivationTest : public QObject {
    Q_OBJECT

private slots:
    void runsPaneRows_data() { addActivationGestures(); }
    // RUNS, alone and inside the bottom panel: the host drops the pane in answer to the row
    // (the root shows the run in place of the workbench) while a new run changes the rows.
    void runsPaneRows()
    {
        QFETCH(ActivationGesture, gesture);
        FedRegistry runs;
        AppStateHarness harness;
        auto app = harness.make();
        const RunbookProject project = activationProject(u"Restart web"_s);
        // Started a minute ago, so the live run begun on the next line is newer and takes row 0.
        saveActivationRun(runs.executions(), project, QDateTime::currentDateTimeUtc().addSecs(-60));
        auto live = runs.start(project, 2);

        QPointer<RunsPane> pane = new RunsPane(project, *app, *runs.registry);
        pane->resize(640, 240);
        pane->show();
        QSignalSpy loaded(pane.data(), &RunsPane::loaded);
        // The pane may have finished loading before the spy was attached. Waiting for the signal
        // alone would then run into the deadline.
        QVERIFY(pane->isLoaded() || loaded.wait(runDeadlineMs));
        // One row comes from the live run and one from the saved record.
        QCOMPARE(pane->rows().size(), 2);

        int asked = 0;
        // The pane is the connection's context, so deleting it also ends the connection. The
        // second half of this slot can then raise the same signal without running this handler
        // again.
        connect(&app->navigation(), &Navigation::requested, pane.data(), [&] {
            ++asked;
            (void)runs.start(project, 1);
            // Deletes the pane while the signal its own row caused is still being delivered.
            // Whatever the list does after that return must not use its members.
            delete pane.data();
        });
        QListView *list = pane->list();
        list->setCurrentIndex(list->model()->index(0, 0));
        // visualRect() is in viewport coordinates, so mouse gestures go to the viewport. Keys go
        // to the list.
        performGesture(gesture, gesture == ActivationGesture::key ? static_cast<QWidget *>(list) : list->viewport(),
                list->visualRect(list->model()->index(0, 0)).center());
        QTRY_VERIFY_WITH_TIMEOUT(pane.isNull(), runDeadlineMs);
        // A double click has to ask once as well, although it contains two presses.
        QCOMPARE(asked, 1);
        // The focus carries the id of the run that was in row 0 at the time of the gesture, not
        // that of the run started inside the handler.
        QCOMPARE(app->navigation().take<RunbookLiveRunFocus>()->runId, live->executionId);

        // In the panel: the row's answer switches the panel to another tab, which replaces the pane.
        RunbookWorkspaceState workspace;
        RunbookDrawerLayoutState layout;
        RunbookChangeCoordinator changes;
        layout.setBottomPanelOpen(true);
        workspace.setBottomPanelTab(RunbookWorkspaceState::BottomTab::runs);
        // Declared after the workspace, layout and coordinator that the panel refers to, so the
        // window and its panel are destroyed before them.
        QWidget window;
        window.resize(800, 600);
        auto *column = new QVBoxLayout(&window);
        auto *panel = new RunbookBottomPanel({workspace, *app, layout, *runs.registry, changes}, project, {}, &window);
        column->addWidget(panel);
        window.show();
        // pane() gives the widget of the tab now shown. The cast confirms that the runs tab is in
        // front before its list is used.
        auto *panelRuns = qobject_cast<RunsPane *>(panel->pane());
        QVERIFY(panelRuns);
        QSignalSpy panelLoaded(panelRuns, &RunsPane::loaded);
        QVERIFY(panelRuns->isLoaded() || panelLoaded.wait(runDeadlineMs));
        connect(&app->navigation(), &Navigation::requested, panel,
                [&] { workspace.setBottomPanelTab(RunbookWorkspaceState::BottomTab::problems); });
        QListView *panelList = panelRuns->list();
        const QModelIndex last = panelList->model()->index(0, 0);
        panelList->setCurrentIndex(last);
        performGesture(gesture, gesture == ActivationGesture::key ? static_cast<QWidget *>(panelList) : panelList->viewport(),
                panelList->visualRect(last).center());
        // The panel itself stays. Success means that its current pane is no longer the runs pane.
        QTRY_VERIFY_WITH_TIMEOUT(!qobject_cast<RunsPane *>(panel->pane()), runDeadlineMs);
        // Ends the runs started at the top and inside the first handler, so none is left working
        // once the slot returns.
        for (const auto &run : runs.registry->liveExecutions())
            runs.registry->cancel(run->executionId);
    }

    void explorerRows_data() { addActivationGestures(); }
    // The explorer's runbook, step and history rows: what each opens drops the whole view
    // while the store changes under it.
    void explorerRows()
    {
        QFETCH(ActivationGesture, gesture);
        ActivationExplorer s;
        // One project has two steps and the other none, and the saved run belongs to the first.
        // The rows under test are therefore found through the first project, while the second
        // serves as the other selection.
        const RunbookProject disk = s.create(u"Disk cleanup"_s, 2);
        const RunbookProject nginx = s.create(u"Restart nginx"_s, 0);
        saveActivationRun(s.executions(), disk, QDateTime::currentDateTimeUtc().addSecs(-30));

        enum class Row { project, step, history };
        // One fixture serves the three kinds of row, so the store gains a project on each pass.
        // Rows are found by what they carry, not by a fixed position.
        for (const Row which : {Row::project, Row::step, Row::history}) {
            // The project row and the history row select the other project; the step row opens.
            s.app->navigation().setSelectedRunbookProjectId(which == Row::step ? disk.id : nginx.id);
            QPointer<RunbookExplorerView> view;
            int answered = 0;
            // Reached by three routes: the callback given to the view for a step, and the two
            // navigation signals connected below. It counts the answers so that a gesture answered
            // twice is caught.
            const auto drop = [&] {
                ++answered;
                s.create(u"Another"_s, 1); // the list changes too
                delete view.data();
            };
            view = new RunbookExplorerView(RunbookExplorerView::Services{*s.model, s.app->navigation(), *s.changes,
                                                                         s.layout, &s.audit, s.executions()},
                                           [&](const QUuid &) { drop(); });
            view->setSectionShown(RunbookWorkspaceState::ExplorerSection::history, true);
            // An empty set means that no section is collapsed, so the rows searched for below are
            // shown.
            s.workspace.setCollapsedExplorerSections({});
            view->resize(300, 560);
            view->show();
            // Recent runs arrive after the view is built. The step pass also waits for the step
            // rows of the selected project.
            QTRY_VERIFY_WITH_TIMEOUT(!s.model->recentExecutions().isEmpty()
                                         && (which != Row::step || !view->stepRows().isEmpty()),
                                     runDeadlineMs);
            QTest::qWait(0); // the queued rebuild
            // A runbook row selects its runbook; a history row asks for its run.
            const auto connection =
                connect(&s.app->navigation(), &Navigation::selectedRunbookProjectIdChanged, view.data(), drop);
            // Both connections have the view as context, so the first signal to arrive deletes the
            // view and takes the other connection with it.
            const auto requested = connect(&s.app->navigation(), &Navigation::requested, view.data(), drop);
            RunbookExplorerRow *row = nullptr;
            if (which == Row::project) {
                // Found by project id, because the list also holds the second project and the ones
                // added by earlier passes.
                for (RunbookExplorerRow *candidate : view->projectRows())
                    if (candidate->property("projectId").toUuid() == disk.id)
                        row = candidate;
            } else if (which == Row::step) {
                row = view->stepRows().first();
            } else {
                // Told apart from the other explorer rows by object name. With one saved record
                // there is one run to show.
                for (RunbookExplorerRow *candidate : view->findChildren<RunbookExplorerRow *>())
                    if (candidate->objectName() == u"historyRow"_s)
                        row = candidate;
            }
            QVERIFY2(row, qPrintable(u"no row %1"_s.arg(int(which))));
            performGesture(gesture, row);
            QTRY_VERIFY_WITH_TIMEOUT(view.isNull(), runDeadlineMs);
            QCOMPARE(answered, 1);
            // Already ended if the view was deleted. Disconnecting again does nothing then, and it
            // keeps a later pass from being answered by an old handler.
            disconnect(connection);
            disconnect(requested);
        }
    }

    void sidebarRows_data() { addActivationGestures(); }
    // The sidebar's project and in-flight rows: opening a runbook drops the sidebar while the
    // run behind the in-flight row ends.
    void sidebarRows()
    {
        QFETCH(ActivationGesture, gesture);
        QTemporaryDir dir;
        RunbookProjectStore store{[&] { return std::optional<QString>(dir.filePath(u"Runbooks"_s)); }};
        auto created = store.createProject(u"Restart web"_s, QString(), RunbookCategory::custom,
                                           RunbookRiskLevel::safe, RunbookEnvironmentPolicy::allowedEverywhere,
                                           RunbookSource::custom);
        QVERIFY(created.has_value());
        FedRegistry runs;
        AppStateHarness harness;
        auto app = harness.make();
        for (const bool inFlight : {false, true}) {
            // A new run for each pass, since the handler of the pass before cancelled the last one
            // and the in-flight row needs a live run behind it.
            auto live = runs.start(*created, 1);
            QPointer<RunbooksV2Sidebar> sidebar = new RunbooksV2Sidebar(app->navigation(), store, *runs.registry);
            sidebar->resize(260, 500);
            sidebar->show();
            // The pass before left the project selected. Clearing the selection first makes the
            // row's click a real change, so the signal fires; it is done before connecting so that
            // the clearing itself does not delete the sidebar.
            app->navigation().setSelectedRunbookProjectId(std::nullopt);
            const auto connection =
                connect(&app->navigation(), &Navigation::selectedRunbookProjectIdChanged, sidebar.data(), [&] {
                    // Cancelling first changes the data behind the in-flight row while that row is
                    // still handling its click. Then the sidebar goes as well.
                    runs.registry->cancel(live->executionId);
                    delete sidebar.data();
                });
            SidebarRowButton *row = nullptr;
            // Both rows bear the same title, so nesting decides. A grandparent that is the sidebar
            // gives true, which matches on the in-flight pass; a project row gives false and
            // matches on the other pass.
            for (SidebarRowButton *candidate : sidebar->findChildren<SidebarRowButton *>())
                if (candidate->title() == u"Restart web"_s && candidate->isVisible()
                    && (candidate->parentWidget()->parentWidget() == sidebar.data()) == inFlight)
                    row = candidate; // in-flight rows sit in their section, project rows in a scroll area
            QVERIFY(row);
            // The key pass sends Space straight to the row, so the Return key of performGesture is
            // not used here.
            if (gesture == ActivationGesture::key)
                QTest::keyClick(row, Qt::Key_Space); // a button's own key
            else
                performGesture(gesture, row);
            QTRY_VERIFY_WITH_TIMEOUT(sidebar.isNull(), runDeadlineMs);
            disconnect(connection);
            // The selection has to survive the death of the sidebar that made it.
            QCOMPARE(app->navigation().selectedRunbookProjectId(), std::optional(created->id));
        }
    }
};

OBRE_TEST(RunbookListActivationTest)
#include "RunbookListActivationTest.moc"
