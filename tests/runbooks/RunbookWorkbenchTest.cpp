// The runbook workbench over a real registry running bash on this computer: open a runbook,
// edit a step in the code editor, review, approve and execute it; the snapshot a change runs;
// the one pipeline the explorer, editor and workbench share; the search, the language picker,
// the SSH retry; the new-runbook page; the shortcuts and palette commands.
#include "AppStateHarness.h"
#include "EditorPageScript.h"
#include "FailedRunRecord.h"
#include "RunProgram.h"
#include "RunbookTestSupport.h"
#include "SaveShot.h"
#include "TestRegistry.h"

#include "appstate/AppState.h"
#include "files/editor/MonacoHostStore.h"
#include "files/editor/ui/EditorHostView.h"
#include "files/editor/ui/EditorWebView.h"
#include "files/editor/ui/MonacoHost.h"
#include "logging/AuditLogStore.h"
#include "model/NotificationNames.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/terminal/ui/TerminalView.h"
#include "platform/ui/DesignFont.h"
#include "runbooks/execution/RunbookChangeCoordinator.h"
#include "runbooks/execution/RunbookExecutionRegistry.h"
#include "runbooks/ui/OutputPane.h"
#include "runbooks/ui/RunbookLiveRunView.h"
#include "runbooks/workbench/RunbookRecordRun.h"
#include "runbooks/ui/RunbookAuditPane.h"
#include "runbooks/ui/RunbookBottomPanel.h"
#include "runbooks/ui/RunbookCommandPalette.h"
#include "runbooks/ui/RunbookEditorTabsView.h"
#include "runbooks/ui/RunbookExplorerRow.h"
#include "runbooks/ui/RunbookExplorerView.h"
#include "runbooks/ui/RunbookGlobalSearchView.h"
#include "runbooks/ui/RunbookLanguageQuickPick.h"
#include "runbooks/ui/RunbookRDPSessionPane.h"
#include "runbooks/ui/RunbookSSHSessionPane.h"
#include "runbooks/ui/RunbookTargetPickerView.h"
#include "runbooks/ui/RunbookPipelineDiagramView.h"
#include "runbooks/ui/RunbookRightPanelTab.h"
#include "runbooks/ui/RunbookRunInputsSheet.h"
#include "runbooks/ui/RunbookNewProjectTabView.h"
#include "runbooks/ui/RunbookColumnRail.h"
#include "runbooks/ui/RunbookTargetsPanel.h"
#include "runbooks/ui/RunbookWorkbenchActionBar.h"
#include "runbooks/ui/RunbookWorkspaceView.h"
#include "runbooks/ui/RunbookQuickOpen.h"
#include "runbooks/ui/RunbookStatusBar.h"
#include "runbooks/ui/RunbookWorkbenchFrame.h"
#include "runbooks/ui/RunRowLayout.h"
#include "runbooks/ui/RunsPane.h"
#include "runbooks/workbench/RunbookAuditRows.h"
#include "runbooks/workbench/RunbookHostRunbooks.h"
#include "runbooks/workbench/RunbookNewRunbook.h"
#include "runbooks/workbench/RunbookPaletteCommands.h"
#include "runbooks/workbench/RunbookRunInputs.h"
#include "runbooks/workbench/RunbookWorkbenchModel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGraphicsEffect>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QJsonArray>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QPropertyAnimation>
#include <QShortcut>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

// Drives the runbook workbench the way an operator does, with key presses, clicks and typed text,
// and checks the outcome where it lands: in the shared workspace state, the saved pipeline file,
// the change coordinator or the execution registry. Many tests build a Bench, which owns those
// services over a temporary folder, and then act on a RunbookWorkspaceView or on a bare
// RunbookWorkbenchModel fed by the same services. Control runs from selecting a project, through
// choosing targets and opening a change, to a real bash run whose marker file or record is read
// back. Work that passes through the web editor, a process or a queued rebuild is polled with a
// deadline, while plain comparisons right after an action pin down what must happen at once. The
// view and the model hold plain pointers into the Bench, so they must go before it does.
Q_DECLARE_METATYPE(obre::RunbookInputVar)

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// The helper compares nothing itself, so a changed look fails a test just where an assertion
// beside the call measures it. Two turns are what the queued rows and their children need, and the
// third leaves one to spare.
void shot(QWidget &widget, const QString &name)
{
    // Rows rebuilt on a queued turn, and the children they add show on the turn after.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    saveShot(widget, name);
}

// The workbench's editor tabs once their code editor has loaded the active step's script.
RunbookEditorTabsView *loadedEditor(RunbookWorkspaceView &view, const QString &script)
{
    // The cast gives null when another page is showing, such as the welcome page or a change
    // review, and the short circuit then returns null at once instead of using up the deadline.
    // The web view is created some time after the page, so its pointer is polled before it is
    // used.
    auto *tabs = qobject_cast<RunbookEditorTabsView *>(view.page());
    if (!tabs || !QTest::qWaitFor([&] { return tabs->editor()->host().webView() != nullptr; }, editorPageDeadline))
        return nullptr;
    QWebEnginePage *page = tabs->editor()->host().webView()->page();
    // Until the page has loaded its library and made an editor, the script answers null, which
    // does not equal the non-empty scripts the tests pass. Comparing the text, and not just
    // waiting for an editor, also covers the case where the editor exists but still holds another
    // step's script.
    const bool loaded = QTest::qWaitFor(
        [&] {
            return runEditorScript(page, u"typeof monaco !== 'undefined' && monaco.editor.getEditors().length > 0 "
                                          "? monaco.editor.getEditors()[0].getModel().getValue() : null"_s)
                       .toString() == script;
        },
        editorPageDeadline);
    return loaded ? tabs : nullptr;
}

// Replaces the script in the code editor as typing would.
void typeScript(RunbookEditorTabsView &tabs, const QString &script)
{
    // QJsonDocument takes an array or an object at its top, not a bare string, so the script
    // travels as a one-element array and is indexed with [0] on the other side. The encoding
    // escapes quotes and line feeds: a script of a, line feed, b becomes ["a\nb"], which is a
    // valid literal inside the JavaScript source.
    const QString quoted = QString::fromUtf8(QJsonDocument(QJsonArray{script}).toJson(QJsonDocument::Compact));
    // Replaces the whole text of the first editor's model. The call returns when the page has the
    // text, not when the workbench has heard of it, so a test that reads the step's draft must
    // poll for it. The closing true gives the script a plain result to hand back.
    runEditorScript(tabs.editor()->host().webView()->page(),
                    u"monaco.editor.getEditors()[0].getModel().setValue("_s + quoted + u"[0]); true"_s);
}

RunbookPipelineStep plannedStep(const QString &title, RunbookRuntime runtime, const QString &script)
{
    return RunbookPipelineStep::make(title, runtime, script);
}

// Gives null when there is no such child, which is why the waits test the pointer before the
// button's state. A hidden child is found just as well as a shown one, so being found says nothing
// about being on screen. The tests look a button up again after a change of state instead of
// keeping the old pointer.
QAbstractButton *button(QWidget &root, const QString &name)
{
    return root.findChild<QAbstractButton *>(name);
}

// One window's workbench over its own folder: the project store, a registry whose bash steps
// really run on this computer, the change coordinator, and the shared workbench state.
struct Bench {
    // Members are destroyed in reverse order, so the folder, declared first, is removed last,
    // after the store, the registry and the coordinator that work inside it. Moving this member
    // down would take the files away under objects that are still alive.
    QTemporaryDir dir;
    AppStateHarness harness;
    std::unique_ptr<AppState> app = harness.make();
    // The folder is looked up through this when the store asks for it, so a Bench must stay at the
    // address where it was built: a moved or copied one would leave the store reading the old
    // object.
    RunbookProjectStore store{[this] { return std::optional<QString>(dir.filePath(u"Runbooks"_s)); }};
    UserDefaults defaults{dir.filePath(u"defaults.conf"_s)};
    AuditLogStore audit{std::nullopt, defaults};
    // The coordinator is given this registry's plain pointer, and the audit log's too. Declared
    // after both, it is destroyed before either. A test that swaps in its own coordinator relies
    // on the same order.
    std::unique_ptr<RunbookExecutionRegistry> registry;
    std::unique_ptr<RunbookChangeCoordinator> coordinator;
    // The workspace and layout state belong to the Bench and not to the view. A test can therefore
    // destroy one view, build a second and find the open change, the selected targets and the step
    // drafts as the first one left them.
    RunbookWorkspaceState workspace;
    RunbookDrawerLayoutState layout;
    MonacoHostStore editors;
    RunbookBottomPanel::SessionPanes panes; // none: the SSH and RDP tabs say they are not available
    RunbookProject project;

    // Builds a project with the given steps on disk and then reloads the store, so that a test
    // starts from what a fresh read would list. A failed save ends the program through qFatal; a
    // QVERIFY here would return from the constructor alone and the test would go on over a project
    // without its steps.
    explicit Bench(QList<RunbookPipelineStep> steps = {})
    {
        RunbookExecutionRegistry::Options options;
        // Run records go below the same temporary root as the projects. Tests ask the registry for
        // this folder when they read a record back or plant one of their own.
        options.executionsFolder = dir.filePath(u"Runbooks/executions"_s);
        // The executor's own audit events are dropped here, while the coordinator writes to the
        // Bench's audit log, so a test that looked for executor events in that log would find
        // none.
        options.executorSettings.audit = [](const AuditEventInput &) {};
        registry = std::make_unique<RunbookExecutionRegistry>(options);
        RunbookChangeCoordinator::Options changeOptions;
        changeOptions.root = dir.filePath(u"Runbooks"_s);
        changeOptions.registry = registry.get();
        changeOptions.audit = &audit;
        coordinator = std::make_unique<RunbookChangeCoordinator>(changeOptions);
        // The project is made as safe, allowed in each environment and with no approval asked for.
        // A change on it therefore goes from its blast radius straight to Execute. Tests that need
        // the approval step or the production gate rewrite the metadata first.
        project = *store.createProject(u"Write marker"_s, {}, RunbookCategory::custom, RunbookRiskLevel::safe,
                                       RunbookEnvironmentPolicy::allowedEverywhere, RunbookSource::custom);
        RunbookPipeline pipeline;
        pipeline.steps = steps;
        if (!store.savePipeline(pipeline, project))
            qFatal("savePipeline failed");
        store.reload();
    }

    std::unique_ptr<RunbookWorkspaceView> view()
    {
        // The last argument, the callback that takes a run, does nothing, so these tests follow
        // runs through the registry or the model's runStarted signal. Build the Bench's panes and
        // replace its coordinator before this call, since the view receives them as it is
        // constructed.
        auto view = std::make_unique<RunbookWorkspaceView>(
            RunbookWorkspaceView::Services{app.get(), &workspace, &layout, &store, registry.get(), coordinator.get(),
                                           &editors, panes},
            [](std::shared_ptr<RunbookExecutionState>) {});
        // This width leaves room for the explorer, the editor and the targets column in one row.
        // The tests of the folded layout resize their own host to about 683 instead.
        view->resize(1180, 720);
        view->show();
        return view;
    }

    QString marker(const QString &name) const { return dir.filePath(name); }
    // The marker's path is wrapped in single quotes, so blanks in the temporary folder's name do
    // not split it. The step leaves the file holding "first" and a line feed if its script really
    // ran, and no file if it did not, which tells a real run from a dry one.
    RunbookPipelineStep writeStep(const QString &file) const
    {
        return RunbookPipelineStep::make(u"write"_s, RunbookRuntime::bash, u"echo first > '"_s + marker(file) + u"'\n"_s);
    }

    // Approval is asked for on dev, the environment that this computer counts as when it is picked
    // as a target, so the change stops at pendingApproval between its blast radius and its run.
    // Call it before the project is opened in a view, since the metadata is rewritten on disk.
    void requireApprovalOnDev()
    {
        project.metadata.requiresApprovalFor = {EnvironmentID::dev};
        writeMetadata(project);
    }
    // Writes the metadata file directly and then reloads, so that the store's own list carries the
    // new values; changing the Bench's project copy alone would not reach it. The QVERIFY returns
    // from this helper alone: after a failed write the test is marked as failed, yet its remaining
    // lines still run.
    void writeMetadata(const RunbookProject &p)
    {
        QVERIFY(writeRunbookFile(p.filePath(RunbookProjectStore::metadataFileName),
                                 QJsonDocument(p.metadata.toJson()).toJson()));
        store.reload();
    }
    // The inventory is set as a whole list, so the sessions already there are read first and
    // written back with the new one. The returned copy carries the same id as the stored session,
    // and tests use that id to name it as a target.
    Session addSession(const QString &name, SessionType type)
    {
        Session session;
        session.name = name;
        session.type = type;
        session.host = u"127.0.0.1"_s;
        QList<Session> sessions = app->inventory().sessions();
        sessions << session;
        app->inventory().setSessions(sessions);
        return session;
    }
};

std::shared_ptr<RunbookExecutionState> onlyRun(RunbookExecutionRegistry &registry)
{
    // Gives null both for no live run and for two or more, so a test that expects one run also
    // fails when a second was started by mistake. The registry moves finished runs to another
    // list, so ask while the run can still be live.
    const auto &runs = registry.liveExecutions();
    return runs.size() == 1 ? runs.first() : nullptr;
}

// Until the connection goes, a new project's pipeline file can't be written: a folder stands in
// its place.
QMetaObject::Connection blockPipelineWrites(RunbookProjectStore &store)
{
    // The slot runs while the store announces a new project, before that project's pipeline is
    // saved, so the save finds a folder where its file should go. Each project the store lists is
    // treated this way, also one that was there before. Disconnecting stops further blocking but
    // leaves the folders, so a test must remove them before it saves or reads there.
    return QObject::connect(&store, &RunbookProjectStore::projectsChanged, &store, [&store] {
        for (const RunbookProject &p : store.projects()) {
            QFile::remove(p.filePath(RunbookProjectStore::pipelineFileName));
            // The folder is given a child so that it is not empty and can't simply be replaced by
            // a file. A repeated signal changes nothing: removing a file fails on a folder, and
            // mkpath accepts a path that exists.
            QDir().mkpath(p.filePath(RunbookProjectStore::pipelineFileName) + u"/x"_s);
        }
    });
}

} // namespace

class RunbookWorkbenchTest : public QObject {
    Q_OBJECT
private slots:
    // Open a runbook, edit its step, Ctrl+R, then the footer takes the change through its blast
    // radius, approval and execution; the edited script runs on the reviewed target.
    void reviewApproveExecute()
    {
        // The saved step starts as a bare "true", without the word "edited". Finding that word
        // later, in the change's snapshot and in the saved file, can then come from nothing but
        // the text typed into the code editor.
        Bench bench({RunbookPipelineStep::make(u"write"_s, RunbookRuntime::bash, u"true\n"_s)});
        bench.requireApprovalOnDev();
        auto view = bench.view();
        QCOMPARE(view->currentPage(), u"welcome"_s);
        QVERIFY(!view->actionBar()->isVisible());
        shot(*view, u"workbench-welcome"_s);

        // Selecting a project id in the navigation is what opens a runbook. The page, the active
        // step and the explorer follow within the same call, so the lines after it compare at once
        // without polling.
        bench.app->navigation().setSelectedRunbookProjectId(bench.project.id);
        QCOMPARE(view->currentPage(), u"editor"_s);
        QCOMPARE(bench.workspace.activeStepId(), view->model().pipeline().steps.first().id);
        QVERIFY(qobject_cast<RunbookExplorerView *>(view->explorer()));
        RunbookEditorTabsView *tabs = loadedEditor(*view, u"true\n"_s);
        QVERIFY(tabs);
        const QString edited = u"echo edited > '"_s + bench.marker(u"out"_s) + u"'\necho written; echo slow disk >&2\n"_s;
        typeScript(*tabs, edited);
        // The page reports an edit to the workbench with a delay, and the draft is filed under the
        // step's id. Waiting here separates the case of an edit that has already arrived from the
        // case of keys pressed right after typing, which has a test of its own.
        QTRY_COMPARE_WITH_TIMEOUT(bench.workspace.stepDrafts().value(view->model().pipeline().steps.first().id), edited,
                                  editorPageDeadline);
        QVERIFY(view->actionBar()->content().isEmpty()); // no target chosen yet

        // The picker's first entry is this computer, as the next line confirms. Choosing a target
        // is what fills the action bar: with none selected its content was empty just above.
        view->targetsPanel()->picker()->toggleEntry(view->targetsPanel()->picker()->allEntries().first());
        QCOMPARE(bench.workspace.selectedTargets(), QSet<TargetIdent>{TargetIdent::operatorLocal()});
        QCOMPARE(view->targetsPanel()->countLabel()->text(), u"· 1 selected"_s);
        QCOMPARE(view->actionBar()->content(), u"run"_s);
        shot(*view, u"workbench-editor"_s);
        // Over the new-runbook page the bar keeps Dry Run and Run; only a change review takes it.
        bench.workspace.setWorkbenchOverlay(RunbookWorkspaceState::WorkbenchOverlay::newRunbook());
        QCOMPARE(view->actionBar()->content(), u"run"_s);
        bench.workspace.setWorkbenchOverlay(std::nullopt);

        // Shortcuts are delivered to an active window. Without this wait the key press could
        // arrive before the window has the focus and be lost.
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QTest::keyClick(view.get(), Qt::Key_R, Qt::ControlModifier);
        // The review opens once the editor has handed over what it holds.
        QTRY_COMPARE_WITH_TIMEOUT(view->currentPage(), u"changeReview"_s, editorPageDeadline);
        QCOMPARE(view->actionBar()->content(), u"review"_s);
        // The id is kept now because the overlay is cleared once the change runs, while the
        // coordinator's entry is still needed to follow the change to its end.
        const QUuid changeId = bench.workspace.workbenchOverlay()->changeId;
        // The review tab works out the blast radius as it shows.
        QTRY_COMPARE(bench.coordinator->liveChanges()[changeId].state, RunbookChangeState::blastRadius);
        // The title shows that the approval rule on dev was taken into account. A project without
        // that rule offers Execute at this same state.
        QCOMPARE(view->model().reviewButton(changeId).title, u"Submit for Approval"_s);
        // The edited script was saved and frozen into the change.
        QVERIFY(bench.coordinator->liveChanges()[changeId].pipelineSnapshot.steps.first().script.contains(u"edited"));
        QVERIFY(bench.store.loadPipeline(bench.project)->steps.first().script.contains(u"edited"));
        QTRY_VERIFY(button(*view, u"reviewPrimaryButton"_s));
        shot(*view, u"workbench-review"_s);
        // The footer's Cancel is the quieter of the two: a smaller title than the primary's.
        const auto titleSize = [&](const QString &name) {
            // A button without a title label counts as size 0, so a missing label shows up as a
            // failed comparison with 12 or 13 and not as a crash.
            const auto *title = button(*view, name)->findChild<QLabel *>(u"title"_s);
            return title ? title->font().pixelSize() : 0;
        };
        QCOMPARE(titleSize(u"cancelReviewButton"_s), 12);
        QCOMPARE(titleSize(u"reviewPrimaryButton"_s), 13);
        // Where the bar has room: Cancel is 96 wide before its 14-point sides, the primary 150 with its own.
        QCOMPARE(button(*view, u"cancelReviewButton"_s)->width(), 96 + 2 * 14);
        QCOMPARE(button(*view, u"cancelReviewButton"_s)->height(), 38);
        QVERIFY(button(*view, u"reviewPrimaryButton"_s)->width() >= 150);

        // Return presses the footer's button there and then, not after a press animation.
        QTest::keyClick(view.get(), Qt::Key_Return);
        QCOMPARE(bench.coordinator->liveChanges()[changeId].state, RunbookChangeState::pendingApproval);
        // The footer may be between two rebuilds, so the pointer is tested before its state. The
        // button is disabled here because the operator has not yet confirmed approving the change
        // themselves.
        QTRY_VERIFY(button(*view, u"reviewPrimaryButton"_s) && !button(*view, u"reviewPrimaryButton"_s)->isEnabled());
        QCOMPARE(view->model().reviewButton(changeId), (RunbookReviewButton{u"Approve & Execute"_s,
                                                                           u"checkmark.seal.fill"_s, false}));
        // The confirmation is what opens the way. The reason given on the next line is recorded
        // but may stay empty, as the test of failing and retried reviews shows.
        bench.workspace.setReviewSelfApproveConfirmed(true);
        bench.workspace.setReviewApprovalReason(u"routine"_s);
        QTRY_VERIFY(button(*view, u"reviewPrimaryButton"_s) && button(*view, u"reviewPrimaryButton"_s)->isEnabled());
        button(*view, u"reviewPrimaryButton"_s)->click();

        // The overlay closes once the run has been started, so from here the registry must hold
        // exactly one run. The opened bottom panel is part of the same step.
        QTRY_VERIFY(!bench.workspace.workbenchOverlay());
        QVERIFY(bench.layout.isBottomPanelOpen());
        QCOMPARE(view->currentPage(), u"editor"_s);
        const auto run = onlyRun(*bench.registry);
        QVERIFY(run);
        QTRY_VERIFY_WITH_TIMEOUT(run->status() == RunbookRunStatus::completed, runDeadlineMs);
        QCOMPARE(readFile(bench.marker(u"out"_s)), "edited\n"_ba);
        // A finished change leaves the live list by itself. This is polled because the coordinator
        // learns of the run's end after the run's own status has changed.
        QTRY_VERIFY(!bench.coordinator->liveChanges().contains(changeId));
        // The run's output reached TERMINAL, its standard error marked as errors.
        const auto terminalLine = [&](const QString &text, bool isError) {
            return std::ranges::any_of(bench.workspace.terminalLines(), [&](const auto &line) {
                return line.text.endsWith(u"] "_s + text) && line.isError == isError;
            });
        };
        QTRY_VERIFY(terminalLine(u"written"_s, false) && terminalLine(u"slow disk"_s, true));
        bench.workspace.setBottomPanelTab(RunbookWorkspaceState::BottomTab::terminal);
        shot(*view, u"workbench-after-run"_s);
        view->model().handlePaletteCommand(u"clearTerminal"_s);
        QVERIFY(bench.workspace.terminalLines().isEmpty());
    }

    // A change whose review was left (or that an earlier launch left open) is taken up again
    // from its row under CHANGES; a change that is running only shows its timeline.
    void changeRowReopensAReviewThatWasLeft()
    {
        // The step sleeps for a minute so that the change is still running when its row is clicked
        // for the second time. The run is cancelled at the end and its sleep is not waited out.
        Bench bench({RunbookPipelineStep::make(u"wait"_s, RunbookRuntime::bash, u"sleep 60\n"_s)});
        RunbookResolvedTarget local;
        local.id = QUuid::createUuid();
        local.displayName = u"this computer"_s;
        const RunbookPipeline pipeline = *bench.store.loadPipeline(bench.project);
        // The change is opened through the coordinator before any view exists, which leaves it as
        // a draft that no workbench has shown. That is the state a change has when its review was
        // left early.
        const auto left = bench.coordinator->openChange(bench.project, pipeline, {local}, u"Left review"_s);
        QVERIFY(left);
        // An empty set of collapsed sections means that the sections are unfolded, so the row
        // under CHANGES is really visible and can be clicked.
        bench.workspace.setCollapsedExplorerSections({});
        auto view = bench.view();
        // Looks for a visible row by the text of one of its labels and starts over at each call,
        // because the explorer may rebuild its rows between two polls and an older pointer would
        // no longer hold.
        const auto rowOf = [&view](const QString &name) -> RunbookExplorerRow * {
            for (RunbookExplorerRow *row : view->findChildren<RunbookExplorerRow *>())
                for (const QLabel *label : row->findChildren<QLabel *>())
                    if (row->isVisible() && label->text() == name)
                        return row;
            return nullptr;
        };
        RunbookExplorerRow *row = nullptr;
        // The inner parentheses make this a deliberate assignment inside the macro. It is repeated
        // at each poll, so the pointer that the click uses comes from the latest lookup. The same
        // form is used for panes, labels and records further down.
        QTRY_VERIFY((row = rowOf(u"Left review"_s)));
        QTest::mouseClick(row, Qt::LeftButton);
        QTRY_COMPARE(view->currentPage(), u"changeReview"_s);
        QCOMPARE(bench.workspace.workbenchOverlay()->changeId, left->id);
        QCOMPARE(bench.app->navigation().selectedRunbookProjectId(), bench.project.id);
        QCOMPARE(bench.workspace.bottomPanelTab(), RunbookWorkspaceState::BottomTab::timeline);
        // Taken on from there to its run.
        QTRY_COMPARE(bench.coordinator->liveChanges()[left->id].state, RunbookChangeState::blastRadius);
        // The project asks for no approval, so a single step forward takes the change from its
        // blast radius to its run and closes the overlay.
        view->model().advanceReview(left->id);
        QTRY_VERIFY_WITH_TIMEOUT(!bench.workspace.workbenchOverlay(), runDeadlineMs);
        QCOMPARE(bench.coordinator->liveChanges()[left->id].state, RunbookChangeState::executing);

        // The tab is moved away from the timeline first, since the earlier click had left it
        // there. Otherwise the check below would hold even if the second click did nothing.
        bench.workspace.setBottomPanelTab(RunbookWorkspaceState::BottomTab::output);
        QTRY_VERIFY((row = rowOf(u"Left review"_s)));
        QTest::mouseClick(row, Qt::LeftButton);
        QTRY_COMPARE(bench.workspace.bottomPanelTab(), RunbookWorkspaceState::BottomTab::timeline);
        QVERIFY(!bench.workspace.workbenchOverlay());
        // Cancelling and then waiting for the live list to empty keeps the sleeping bash process
        // from outliving the Bench and its folder.
        bench.registry->cancel(*bench.coordinator->liveChanges()[left->id].executionId);
        QTRY_VERIFY_WITH_TIMEOUT(bench.registry->liveExecutions().isEmpty(), runDeadlineMs);
    }

    // A change runs the targets it was reviewed with, also when the workbench that opened it is
    // gone and the selection has changed since.
    void executionRunsTheReviewedTargets()
    {
        // The Bench starts without steps because the script needs a path inside the Bench's own
        // folder, which exists only once the Bench does. The pipeline is therefore saved
        // afterwards and loaded when the project is selected.
        Bench bench;
        RunbookPipeline pipeline;
        pipeline.steps << bench.writeStep(u"snap"_s);
        QVERIFY(bench.store.savePipeline(pipeline, bench.project));
        bench.app->navigation().setSelectedRunbookProjectId(bench.project.id);
        bench.workspace.setSelectedTargets({TargetIdent::operatorLocal()});
        QUuid changeId;
        {
            // The inner scope destroys the first view together with its model, so nothing the
            // model kept in memory can help the second one. The change's id is carried out in a
            // variable of the outer scope.
            auto view = bench.view();
            view->model().openChangeReview();
            QTRY_VERIFY_WITH_TIMEOUT(bench.workspace.workbenchOverlay(), editorPageDeadline);
            changeId = bench.workspace.workbenchOverlay()->changeId;
            QCOMPARE(view->model().pendingReviewTargets().size(), 1);
        }
        // With the selection emptied and the new model holding no pending targets, the single
        // target of the run can come from nothing but the snapshot stored in the change.
        bench.workspace.setSelectedTargets({});
        auto rebuilt = bench.view();
        QCOMPARE(rebuilt->currentPage(), u"changeReview"_s);
        QVERIFY(rebuilt->model().pendingReviewTargets().isEmpty());
        QTRY_COMPARE(bench.coordinator->liveChanges()[changeId].state, RunbookChangeState::blastRadius);
        QTRY_VERIFY(button(*rebuilt, u"reviewPrimaryButton"_s));
        QCOMPARE(rebuilt->model().reviewButton(changeId).title, u"Execute"_s);
        button(*rebuilt, u"reviewPrimaryButton"_s)->click();
        QTRY_VERIFY(onlyRun(*bench.registry));
        const auto run = onlyRun(*bench.registry);
        QTRY_VERIFY_WITH_TIMEOUT(run->status() == RunbookRunStatus::completed, runDeadlineMs);
        // One entry shows that the run went to the one target the change was opened with, although
        // the selection is empty by now. The marker read on the next line shows that the step ran
        // there.
        QCOMPARE(run->perTargetState().size(), 1);
        QCOMPARE(readFile(bench.marker(u"snap"_s)), "first\n"_ba);
    }

    // Targets that can't run the steps are dropped with a warning; none left opens nothing.
    // Cancel ends a change that has not run; the dry run contacts nothing and opens no change.
    void reviewEdges()
    {
        // PowerShell is the runtime here because the host chosen below can't run it, which makes
        // the selection valid as a target but useless for this runbook.
        Bench bench({RunbookPipelineStep::make(u"services"_s, RunbookRuntime::powershell, u"Get-Service"_s)});
        bench.app->navigation().setSelectedRunbookProjectId(bench.project.id);
        Session ssh;
        ssh.name = u"web-1"_s;
        ssh.host = u"127.0.0.1"_s;
        QList<Session> sessions = bench.app->inventory().sessions();
        sessions << ssh;
        bench.app->inventory().setSessions(sessions);
        bench.workspace.setSelectedTargets({TargetIdent::session(ssh.id)});
        // The model alone: the workbench's picker would untick the target that can't run.
        RunbookWorkbenchModel model({&bench.workspace, &bench.layout, &bench.store, bench.registry.get(),
                                     bench.coordinator.get(),
                                     [&] { return bench.app->navigation().selectedRunbookProjectId(); },
                                     [&](const QSet<TargetIdent> &selected) {
                                         // Selected ids go through the picker's own resolving
                                         // function, so the kinds and capabilities the model
                                         // judges are the real ones and not values made up for the
                                         // test. No cluster source is given, hence the null.
                                         return RunbookTargetPickerView::resolveTargets(selected, bench.app->inventory(),
                                                                                        nullptr);
                                     }});
        model.loadPipelineIfNeeded();
        model.openChangeReview();
        QCOMPARE(bench.workspace.problems().size(), 1);
        QCOMPARE(bench.workspace.problems().first().title,
                 u"1 target(s) skipped — runtime not supported by their kind"_s);
        QCOMPARE(bench.workspace.problems().first().severity, RunbookWorkspaceState::Problem::Severity::warning);
        QVERIFY(!bench.workspace.workbenchOverlay());
        QVERIFY(bench.coordinator->liveChanges().isEmpty());
        // With the same unsuitable selection the dry run starts nothing. The list of problems
        // still has a single entry afterwards, so it does not grow with this second attempt.
        model.startDryRun();
        QVERIFY(bench.registry->liveExecutions().isEmpty());
        QCOMPARE(bench.workspace.problems().size(), 1);

        RunbookPipeline bash;
        bash.steps << bench.writeStep(u"dry"_s);
        // The PowerShell steps are replaced by a bash step on disk. The view made on the next line
        // has a model of its own, which loads this new pipeline, while the first model still holds
        // the old one.
        QVERIFY(bench.store.savePipeline(bash, bench.project));
        auto view = bench.view();
        bench.workspace.setSelectedTargets({TargetIdent::operatorLocal()});
        view->model().openChangeReview();
        const QUuid changeId = bench.workspace.workbenchOverlay()->changeId;
        button(*view, u"cancelReviewButton"_s)->click();
        QVERIFY(!bench.workspace.workbenchOverlay());
        QVERIFY(!bench.coordinator->liveChanges().contains(changeId));

        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        // The run starts once the editor has handed over what it holds, and may be over by then.
        std::shared_ptr<RunbookExecutionState> run;
        // The signal is connected before the key is pressed and keeps the run alive through a
        // shared pointer. A dry run can finish before the first poll, and looking through the live
        // runs would then miss it.
        connect(&view->model(), &RunbookWorkbenchModel::runStarted, this, [&](auto started) { run = started; });
        QTest::keyClick(view.get(), Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(run, editorPageDeadline);
        QVERIFY(run->isDryRun());
        QTRY_VERIFY_WITH_TIMEOUT(run->status() == RunbookRunStatus::completed, runDeadlineMs);
        // The step would have written this file, so its absence shows that the script was planned
        // and not executed, although the run itself ended as completed.
        QVERIFY(!QFile::exists(bench.marker(u"dry"_s)));
        QVERIFY(bench.coordinator->liveChanges().isEmpty());
    }

    // Run during a review opens a second change and shows it; the first stays as it was. The
    // change takes the unsaved script, and the draft stays. A failed execute keeps the review
    // open with its reason and the change approved, so the next press executes; an empty reason
    // is no reason. Cancel leaves a change that is running alone and closes the review.
    void reviewFooterFailsRetriesAndCancels()
    {
        Bench bench({RunbookPipelineStep::make(u"wait"_s, RunbookRuntime::bash, u"sleep 60\n"_s)});
        bench.project.metadata.environmentPolicy = RunbookEnvironmentPolicy::requireProdAuth;
        bench.project.metadata.requiresApprovalFor = {EnvironmentID::prod};
        bench.writeMetadata(bench.project);
        // The gate captures this flag by reference and reads it when it is asked, so setting the
        // flag to true later lets the same change through on its next attempt without building
        // anything anew.
        bool gateAllows = false;
        RunbookChangeCoordinator::Options options;
        options.root = bench.dir.filePath(u"Runbooks"_s);
        options.registry = bench.registry.get();
        options.audit = &bench.audit;
        options.prodGate = [&gateAllows](QString) -> QCoro::Task<bool> {
            const bool allowed = gateAllows;
            co_return allowed;
        };
        // The new coordinator takes the place of the Bench's own before the model is made, because
        // the model keeps a plain pointer to whichever coordinator it is given. Replacing it later
        // would leave the model pointing at a destroyed object.
        bench.coordinator = std::make_unique<RunbookChangeCoordinator>(options);
        bench.app->navigation().setSelectedRunbookProjectId(bench.project.id);
        bench.workspace.setSelectedTargets({TargetIdent::operatorLocal()});
        RunbookResolvedTarget prod;
        prod.id = QUuid::createUuid();
        prod.displayName = u"this computer"_s;
        // The target counts as production, so the approval rule and the gate apply, but its
        // capability is that of this computer, so the sleeping step can really run. The resolving
        // function below returns this target whatever is selected.
        prod.environment = EnvironmentID::prod;
        prod.capabilities = {RunbookRuntimeCapability::operatorLocal};
        RunbookWorkbenchModel model({&bench.workspace, &bench.layout, &bench.store, bench.registry.get(),
                                     bench.coordinator.get(),
                                     [&] { return bench.app->navigation().selectedRunbookProjectId(); },
                                     [&](const QSet<TargetIdent> &) { return QList<RunbookResolvedTarget>{prod}; }});
        model.loadPipelineIfNeeded();
        const QUuid stepId = model.pipeline().steps.first().id;
        // The draft is set in the shared state without saving, so the comparison with the snapshot
        // below tells whether the change took the unsaved text or the file's older one.
        bench.workspace.setStepDraft(stepId, u"sleep 61\n"_s);
        RunbookChangeCoordinator &coordinator = *bench.coordinator;

        model.openChangeReview();
        QVERIFY(bench.workspace.workbenchOverlay());
        const QUuid first = bench.workspace.workbenchOverlay()->changeId;
        QCOMPARE(coordinator.liveChanges()[first].pipelineSnapshot.steps.first().script, u"sleep 61\n"_s);
        QCOMPARE(bench.workspace.stepDrafts().value(stepId), u"sleep 61\n"_s);
        // The first change is moved one state on, to its blast radius. It then differs from a
        // fresh draft, and a second change that disturbed it would show up as a changed state.
        model.advanceReview(first);
        QCOMPARE(coordinator.liveChanges()[first].state, RunbookChangeState::blastRadius);

        // Opening again while a change is shown does not reuse or close the first one: the overlay
        // moves to a new id. Both stay in the coordinator's live list.
        model.openChangeReview();
        const QUuid second = bench.workspace.workbenchOverlay()->changeId;
        QVERIFY(second != first);
        QCOMPARE(coordinator.liveChanges()[first].state, RunbookChangeState::blastRadius);
        // The button's title follows the change's state through this test: Compute Impact for a
        // draft, Submit for Approval at the blast radius, Execute once approved and Close,
        // disabled, while it runs. The third value is whether the button can be pressed.
        QCOMPARE(model.reviewButton(second), (RunbookReviewButton{u"Compute Impact"_s, u"gauge.medium"_s, true}));
        model.advanceReview(second);
        QCOMPARE(model.reviewButton(second),
                 (RunbookReviewButton{u"Submit for Approval"_s, u"hand.raised.fill"_s, true}));
        model.advanceReview(second);
        QCOMPARE(coordinator.liveChanges()[second].state, RunbookChangeState::pendingApproval);
        bench.workspace.setReviewSelfApproveConfirmed(true);
        // The reason is set to an empty text on purpose. Further down the stored approval has no
        // reason at all, so an empty text is turned into an absent one before it is recorded.
        bench.workspace.setReviewApprovalReason(QString());

        // The PROD gate refuses: approved, not running, the review open with the reason.
        model.advanceReview(second);
        // Approval and execution happen in one press, and approval comes first. When the gate then
        // refuses, the approval is kept and just the start fails, so the state is approved, the
        // overlay stays open and the registry has no run.
        QTRY_VERIFY(bench.workspace.reviewErrorMessage());
        QCOMPARE(*bench.workspace.reviewErrorMessage(),
                 RunbookChangeError::of(RunbookChangeError::Case::prodAuthenticationRequired, second).description());
        QCOMPARE(coordinator.liveChanges()[second].state, RunbookChangeState::approved);
        QCOMPARE(coordinator.liveChanges()[second].approval->reason, std::nullopt);
        QCOMPARE(bench.workspace.workbenchOverlay()->changeId, second);
        QVERIFY(!bench.layout.isBottomPanelOpen());
        QVERIFY(bench.registry->liveExecutions().isEmpty());
        QCOMPARE(model.reviewButton(second), (RunbookReviewButton{u"Execute"_s, u"play.fill"_s, true}));

        // The second press finds the change already approved and goes straight to executing. The
        // error text of the refused attempt is cleared on the way, as checked below.
        gateAllows = true;
        model.advanceReview(second);
        QTRY_VERIFY(!bench.workspace.workbenchOverlay());
        QCOMPARE(coordinator.liveChanges()[second].state, RunbookChangeState::executing);
        QVERIFY(bench.layout.isBottomPanelOpen());
        QCOMPARE(bench.workspace.reviewErrorMessage(), std::nullopt);
        // The first change has sat at its blast radius through the failure and the retry of the
        // second, so the steps of one change do not reach into the other.
        QCOMPARE(coordinator.liveChanges()[first].state, RunbookChangeState::blastRadius);

        // Back in the running change's review, Cancel only closes it.
        bench.workspace.setWorkbenchOverlay(
            RunbookWorkspaceState::WorkbenchOverlay::changeReview(second, bench.project.id));
        QCOMPARE(model.reviewButton(second), (RunbookReviewButton{u"Close"_s, u"xmark"_s, false}));
        // Cancelling from the view of a running change closes the overlay and leaves the run
        // alone; the state stays executing. Ending the run takes the registry's cancel with the
        // change's execution id, as done below.
        model.cancelReview(second);
        QVERIFY(!bench.workspace.workbenchOverlay());
        QCOMPARE(coordinator.liveChanges()[second].state, RunbookChangeState::executing);
        bench.registry->cancel(*coordinator.liveChanges()[second].executionId);
        QTRY_VERIFY_WITH_TIMEOUT(bench.registry->liveExecutions().isEmpty(), runDeadlineMs);
        // The same call on a change that has not run removes it from the live list. The first
        // change was still at its blast radius, so this is the other branch of the cancel rule.
        model.cancelReview(first);
        QVERIFY(!coordinator.liveChanges().contains(first));
    }

    // A runbook selected before the store lists it opens once it is listed: its steps, not an
    // empty pipeline that Save would write over them.
    void selectedRunbookListedLaterOpens()
    {
        Bench bench;
        auto view = bench.view();
        // A second store over the same folder creates a project behind the back of the Bench's
        // store. The Bench's list does not change until it reloads, which gives the moment when a
        // project is selected but not yet listed.
        RunbookProjectStore elsewhere{[&] { return std::optional<QString>(bench.dir.filePath(u"Runbooks"_s)); }};
        elsewhere.reload();
        const auto late = elsewhere.createProject(u"Made elsewhere"_s, {}, RunbookCategory::custom,
                                                  RunbookRiskLevel::safe, RunbookEnvironmentPolicy::allowedEverywhere,
                                                  RunbookSource::custom);
        QVERIFY(late.has_value());
        RunbookPipeline pipeline;
        pipeline.steps << RunbookPipelineStep::make(u"first"_s, RunbookRuntime::bash, u"true\n"_s);
        QVERIFY(elsewhere.savePipeline(pipeline, *late).has_value());

        bench.app->navigation().setSelectedRunbookProjectId(late->id);
        // For a project the store does not list, the model stays empty and the welcome page stays
        // up, so there is no editor in which an empty pipeline could be changed or saved.
        QVERIFY(view->model().pipeline().steps.isEmpty());
        QCOMPARE(view->currentPage(), u"welcome"_s);
        // The reload makes the store announce its projects. The workbench then opens the runbook
        // that was already selected, with no new selection needed.
        bench.store.reload();
        QCOMPARE(view->currentPage(), u"editor"_s);
        QCOMPARE(view->model().pipeline().steps.size(), 1);
        QCOMPARE(bench.workspace.activeStepId(), std::optional(pipeline.steps.first().id));
        // Saving right after the late opening must leave the one step on disk. Had the model kept
        // the empty pipeline from before the reload, this save would have written zero steps.
        view->model().saveNow();
        QCOMPARE(bench.store.loadPipeline(*late)->steps.size(), 1);
    }

    // The working copy follows the selected runbook: the same runbook again keeps the open tabs
    // and what was loaded; another one replaces the copy without saving the first, closes its
    // tabs and opens its own first step; one without a pipeline file has no tabs and no
    // problem; no runbook empties it all.
    void workingCopyFollowsTheSelectedRunbook()
    {
        const RunbookPipelineStep one = RunbookPipelineStep::make(u"one"_s, RunbookRuntime::bash, u"true\n"_s);
        const RunbookPipelineStep two = RunbookPipelineStep::make(u"two"_s, RunbookRuntime::bash, u"false\n"_s);
        Bench bench({one, two});
        const auto make = [&](const QString &name) {
            return *bench.store.createProject(name, {}, RunbookCategory::custom, RunbookRiskLevel::safe,
                                              RunbookEnvironmentPolicy::allowedEverywhere, RunbookSource::custom);
        };
        const RunbookProject other = make(u"Other"_s);
        RunbookPipeline otherPipeline;
        otherPipeline.steps << RunbookPipelineStep::make(u"b1"_s, RunbookRuntime::python, u"print(1)\n"_s);
        QVERIFY(bench.store.savePipeline(otherPipeline, other).has_value());
        const RunbookProject bare = make(u"Bare"_s);
        // The pipeline file is removed to stand for a runbook that has none. This differs from a
        // file that is there but can't be read: the missing one gives an empty pipeline and adds
        // no problem to the list.
        QVERIFY(QFile::remove(bare.filePath(RunbookProjectStore::pipelineFileName)));
        bench.store.reload();

        // The model asks for the selected id through a lambda that reads this variable, so
        // assigning to it and calling loadPipelineIfNeeded stands for a new selection without any
        // navigation or view.
        std::optional<QUuid> selected = bench.project.id;
        RunbookWorkbenchModel model({&bench.workspace, &bench.layout, &bench.store, bench.registry.get(),
                                     bench.coordinator.get(), [&] { return selected; }, {}});
        model.loadPipelineIfNeeded();
        QCOMPARE(model.pipelineLoadedForProjectId(), std::optional(bench.project.id));
        QCOMPARE(bench.workspace.openStepIds(), QList<QUuid>{one.id});
        QCOMPARE(bench.workspace.activeStepId(), std::optional(one.id));

        bench.workspace.openStep(two.id);
        // An unsaved draft is planted on the first runbook's step. It must survive the switch to
        // another runbook in the shared state, and it must not reach the first runbook's file.
        bench.workspace.setStepDraft(one.id, u"echo unsaved\n"_s);
        // A second call for the same id loads nothing anew: both tabs stay open, in the order one,
        // two, and the second remains active. Loading again would have reset the tabs to the first
        // step alone.
        model.loadPipelineIfNeeded();
        QCOMPARE(bench.workspace.openStepIds(), (QList<QUuid>{one.id, two.id}));
        QCOMPARE(bench.workspace.activeStepId(), std::optional(two.id));
        QCOMPARE(model.pipeline().steps.size(), 2);

        // The switch swaps the pipeline and the tabs together. Drafts are filed by step id, so the
        // one for the first runbook does no harm here and is still found when that runbook is
        // opened again.
        selected = other.id;
        model.loadPipelineIfNeeded();
        QCOMPARE(model.pipelineLoadedForProjectId(), std::optional(other.id));
        QCOMPARE(model.pipeline().steps.size(), 1);
        QCOMPARE(bench.workspace.openStepIds(), QList<QUuid>{otherPipeline.steps.first().id});
        QCOMPARE(bench.workspace.stepDrafts().value(one.id), u"echo unsaved\n"_s);
        QCOMPARE(bench.store.loadPipeline(bench.project)->steps.first().script, u"true\n"_s);

        const qsizetype problems = bench.workspace.problems().size();
        selected = bare.id;
        model.loadPipelineIfNeeded();
        QCOMPARE(model.pipelineLoadedForProjectId(), std::optional(bare.id));
        QVERIFY(model.pipeline().steps.isEmpty());
        QVERIFY(bench.workspace.openStepIds().isEmpty());
        QCOMPARE(bench.workspace.activeStepId(), std::nullopt);
        QCOMPARE(bench.workspace.problems().size(), problems);

        // The first runbook is loaded again so that there is something to clear when the selection
        // is then dropped. The final state must equal RunbookPipeline::empty() with no project id
        // and no tabs.
        selected = bench.project.id;
        model.loadPipelineIfNeeded();
        selected.reset();
        model.loadPipelineIfNeeded();
        QCOMPARE(model.pipelineLoadedForProjectId(), std::nullopt);
        QCOMPARE(model.pipeline(), RunbookPipeline::empty());
        QVERIFY(bench.workspace.openStepIds().isEmpty());
        QCOMPARE(bench.workspace.activeStepId(), std::nullopt);
    }

    // The review keeps the targets that some step's runtime can run on (the runtimes' kinds
    // together), warns once with the number dropped, and opens nothing when none is left.
    void reviewKeepsTargetsAStepCanRunOn_data()
    {
        QTest::addColumn<QList<RunbookRuntime>>("runtimes");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QString>("warning");
        const QString skipped = u" target(s) skipped — runtime not supported by their kind"_s;
        // The rows judge four targets: two Linux hosts, this computer and a cluster. kubectl twice
        // still keeps the cluster alone and drops 3. bash and helm together cover the four, so
        // there is no warning. PowerShell keeps this computer and drops 3. The last row leaves the
        // cluster out, so helm drops the remaining 3 and keeps nothing.
        QTest::newRow("kubectl: the cluster alone")
            << QList<RunbookRuntime>{RunbookRuntime::kubectl, RunbookRuntime::kubectl} << QStringList{u"cluster"_s}
            << u"3"_s + skipped;
        QTest::newRow("bash and helm: every kind")
            << QList<RunbookRuntime>{RunbookRuntime::bash, RunbookRuntime::helm}
            << QStringList{u"web-1"_s, u"web-2"_s, u"local"_s, u"cluster"_s} << QString();
        QTest::newRow("powershell: this computer alone")
            << QList<RunbookRuntime>{RunbookRuntime::powershell} << QStringList{u"local"_s} << u"3"_s + skipped;
        QTest::newRow("helm, no cluster chosen") << QList<RunbookRuntime>{RunbookRuntime::helm} << QStringList{}
                                                 << u"3"_s + skipped;
    }

    void reviewKeepsTargetsAStepCanRunOn()
    {
        QFETCH(QList<RunbookRuntime>, runtimes);
        QFETCH(QStringList, kept);
        QFETCH(QString, warning);
        QList<RunbookPipelineStep> steps;
        for (const RunbookRuntime runtime : runtimes)
            steps << RunbookPipelineStep::make(u"step"_s, runtime, u"true\n"_s);
        Bench bench(steps);
        bench.app->navigation().setSelectedRunbookProjectId(bench.project.id);
        using C = RunbookRuntimeCapability;
        // A cluster target also needs its cluster id and a context name, so the helper fills them
        // in for that kind. Ids are new for each target, and the tests tell the targets apart by
        // their names.
        const auto target = [](const QString &name, RunbookResolvedTarget::Kind kind, RunbookCapabilities capabilities) {
            RunbookResolvedTarget t;
            t.id = QUuid::createUuid();
            t.displayName = name;
            t.kind = kind;
            t.capabilities = capabilities;
            if (kind == RunbookResolvedTarget::Kind::kubernetesCluster) {
                t.clusterId = QUuid::createUuid();
                t.contextName = u"ctx"_s;
            }
            return t;
        };
        // The tag is compared with a QByteArray, which compares the characters; two plain char
        // pointers would be compared by address. Just the row without a cluster takes the other
        // path.
        const bool withCluster = QTest::currentDataTag() != QByteArray("helm, no cluster chosen");
        QList<RunbookResolvedTarget> resolved{
            target(u"web-1"_s, RunbookResolvedTarget::Kind::session, {C::linuxHost}),
            target(u"web-2"_s, RunbookResolvedTarget::Kind::session, {C::linuxHost}),
            target(u"local"_s, RunbookResolvedTarget::Kind::operatorLocal, {C::operatorLocal, C::macOSHost})};
        if (withCluster)
            resolved << target(u"cluster"_s, RunbookResolvedTarget::Kind::kubernetesCluster, {C::kubernetesCluster});
        RunbookWorkbenchModel model({&bench.workspace, &bench.layout, &bench.store, bench.registry.get(),
                                     bench.coordinator.get(),
                                     [&] { return bench.app->navigation().selectedRunbookProjectId(); },
                                     [&](const QSet<TargetIdent> &) { return resolved; }});
        model.loadPipelineIfNeeded();
        model.openChangeReview();
        QStringList warnings;
        for (const RunbookWorkspaceState::Problem &problem : bench.workspace.problems())
            if (problem.severity == RunbookWorkspaceState::Problem::Severity::warning)
                warnings << problem.title;
        // Compares the whole list of warnings, so a runbook with two kubectl steps must still give
        // one warning for its dropped targets and not one for each step.
        QCOMPARE(warnings, warning.isEmpty() ? QStringList{} : QStringList{warning});
        // With nothing left to run on, neither an overlay nor a change may exist. The test ends
        // here, because the lines below read the change behind the overlay.
        if (kept.isEmpty()) {
            QVERIFY(!bench.workspace.workbenchOverlay());
            QVERIFY(bench.coordinator->liveChanges().isEmpty());
            return;
        }
        QVERIFY(bench.workspace.workbenchOverlay());
        const RunbookChange change = bench.coordinator->liveChanges().value(bench.workspace.workbenchOverlay()->changeId);
        QStringList names;
        for (const RunbookChangeTarget &t : change.targetSnapshot)
            names << t.displayName;
        // The names are compared as an ordered list, so filtering must also keep the remaining
        // targets in the order in which they were resolved.
        QCOMPARE(names, kept);
        model.cancelReview(change.id);
    }

    // A save that fails leaves the review with the pipeline the operator sees, drafts included:
    // the targets are judged by its steps, not by what the disk reads back after the failure.
    void failedSaveJudgesTargetsByTheShownPipeline()
    {
        Bench bench({RunbookPipelineStep::make(u"pods"_s, RunbookRuntime::kubectl, u"get pods\n"_s)});
        bench.app->navigation().setSelectedRunbookProjectId(bench.project.id);
        RunbookResolvedTarget host;
        host.id = QUuid::createUuid();
        host.displayName = u"web-1"_s;
        host.kind = RunbookResolvedTarget::Kind::session;
        host.capabilities = {RunbookRuntimeCapability::linuxHost};
        RunbookResolvedTarget cluster;
        cluster.id = QUuid::createUuid();
        cluster.displayName = u"cluster"_s;
        cluster.kind = RunbookResolvedTarget::Kind::kubernetesCluster;
        cluster.clusterId = QUuid::createUuid();
        cluster.contextName = u"ctx"_s;
        cluster.capabilities = {RunbookRuntimeCapability::kubernetesCluster};
        RunbookWorkbenchModel model({&bench.workspace, &bench.layout, &bench.store, bench.registry.get(),
                                     bench.coordinator.get(),
                                     [&] { return bench.app->navigation().selectedRunbookProjectId(); },
                                     [&](const QSet<TargetIdent> &) { return QList<RunbookResolvedTarget>{host, cluster}; }});
        model.loadPipelineIfNeeded();
        bench.workspace.setStepDraft(model.pipeline().steps.first().id, u"get nodes\n"_s);
        // The runbook's own file can't be written any more, nor read back.
        const QString metadata = bench.project.filePath(RunbookProjectStore::metadataFileName);
        // Replacing the metadata file with a folder that has a child makes writing the project
        // fail and reading it back fail as well. The pipeline in memory and the draft are then all
        // the model has to go by.
        QVERIFY(QFile::remove(metadata));
        QVERIFY(QDir().mkpath(metadata + u"/x"_s));

        model.openChangeReview();
        QStringList warnings;
        for (const RunbookWorkspaceState::Problem &problem : bench.workspace.problems())
            if (problem.severity == RunbookWorkspaceState::Problem::Severity::warning)
                warnings << problem.title;
        // The step uses kubectl, so the Linux host is dropped and the cluster stays: one skipped,
        // one kept. Judging by a pipeline read back after the failed save would not give this
        // result, as that read has no steps to offer.
        QCOMPARE(warnings, QStringList{u"1 target(s) skipped — runtime not supported by their kind"_s});
        QVERIFY(bench.workspace.workbenchOverlay());
        const RunbookChange change = bench.coordinator->liveChanges().value(bench.workspace.workbenchOverlay()->changeId);
        // The snapshot holds the draft's "get nodes" although the save did not succeed, so the
        // operator is shown the text they typed and not the older "get pods".
        QCOMPARE(change.pipelineSnapshot.steps.first().script, u"get nodes\n"_s);
        QCOMPARE(change.targetSnapshot.size(), 1);
        QCOMPARE(change.targetSnapshot.first().displayName, u"cluster"_s);
        model.cancelReview(change.id);
    }

    // While the open project's run is live, Stop takes Run's place and cancels it: the running
    // step's program ends and the run ends cancelled; then Run is back.
    void stopEndsTheLiveRun()
    {
        // The step writes the process id of its own bash into this file before it sleeps. With
        // that id the test can check that the process is gone, which the run's status alone would
        // not prove.
        const QString pidFile = makeTestFolder(u"workbench-stop"_s) + u"/pid"_s;
        Bench bench({RunbookPipelineStep::make(u"wait"_s, RunbookRuntime::bash,
                                               u"echo $$ > %1\nsleep 600\n"_s.arg(pidFile))});
        bench.app->navigation().setSelectedRunbookProjectId(bench.project.id);
        bench.workspace.setSelectedTargets({TargetIdent::operatorLocal()});
        auto view = bench.view();
        QTRY_VERIFY(button(*view, u"runButton"_s) && button(*view, u"runButton"_s)->isVisible());
        RunbookResolvedTarget local;
        local.id = QUuid::createUuid();
        local.kind = RunbookResolvedTarget::Kind::operatorLocal;
        local.displayName = u"this computer"_s;
        // The run is started through the registry and not through the Run button, so the button
        // must change because the open project has a live run, whoever began it.
        const auto run = bench.registry->start(bench.project, *bench.store.loadPipeline(bench.project), {local}, {});
        // Waiting for the id also makes sure that the script has begun. Pressing Stop earlier
        // could cancel a run that has no process yet, and the check of the process below would
        // then mean nothing.
        const qint64 pid = waitForPidFile(pidFile);
        QVERIFY(pid > 0);
        QTRY_VERIFY(button(*view, u"stopRunButton"_s) && button(*view, u"stopRunButton"_s)->isVisible());
        // Run may be hidden or may no longer exist while Stop is shown. Both count as out of the
        // way, so the check accepts either.
        QVERIFY(!button(*view, u"runButton"_s) || !button(*view, u"runButton"_s)->isVisible());
        QTest::mouseClick(button(*view, u"stopRunButton"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(run->status() == RunbookRunStatus::cancelled, runDeadlineMs);
        // The status can change before the process has ended, so the two are polled one after the
        // other. The sleep of 600 seconds is far longer than the deadline, so the process can't
        // have finished by itself.
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), runDeadlineMs);
        QTRY_VERIFY(button(*view, u"runButton"_s) && button(*view, u"runButton"_s)->isVisible());
    }

    // In a window about 1000 wide the workbench gets what the app's sidebar leaves (684 at
    // 1000, 708 at the default 1024) and its centre what the explorer and the inspector leave:
    // the Dry Run and Run buttons, then the review's Cancel and its primary button, are whole
    // there, their titles too.
    void actionBarButtonsAreWholeInASmallWindow_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::newRow("1000") << 1000;
        QTest::newRow("1024") << 1024;
    }

    void actionBarButtonsAreWholeInASmallWindow()
    {
        QFETCH(int, windowWidth);
        RunbookPipeline pipeline;
        pipeline.steps << plannedStep(u"disk"_s, RunbookRuntime::bash, u"df -h /var"_s);
        Bench bench(pipeline.steps);
        bench.app->navigation().setSelectedRunbookProjectId(bench.project.id);
        bench.workspace.setSelectedTargets({TargetIdent::operatorLocal()});
        // In a host of that size, as the window holds it: a view that asks for more is cut.
        QWidget host;
        auto *hostLayout = new QVBoxLayout(&host);
        hostLayout->setContentsMargins(0, 0, 0, 0);
        // Without this setting the layout would enlarge the host to the view's minimum size, and a
        // view asking for too much room would go unnoticed. With it the view is cut at the host's
        // edge, and the checks below can see that.
        hostLayout->setSizeConstraint(QLayout::SetNoConstraint);
        // Adding the view to the layout makes the host its parent, which deletes it, so the unique
        // pointer gives it up. The host is declared after the Bench and is destroyed first, taking
        // the view with it while its services still exist.
        RunbookWorkspaceView *view = bench.view().release();
        hostLayout->addWidget(view);
        // A window of 1000 leaves 1000 - 316 = 684 for the workbench and one of 1024 leaves 708.
        host.resize(windowWidth - 316, 650);
        host.show();
        // A control counts as whole when its rectangle lies inside the host, when its visible
        // region equals its full rectangle so that nothing covers or clips it, and when its title
        // label has at least the width it asks for. A missing control or title counts as not
        // whole.
        const auto whole = [&host](const QWidget *control) {
            if (!control || !control->isVisible())
                return false;
            const QRect inHost(control->mapTo(&host, QPoint(0, 0)), control->size());
            // Its title too: not cut inside the button.
            const auto *title = control->findChild<QLabel *>(u"title"_s);
            return host.rect().contains(inHost) && control->visibleRegion() == QRegion(control->rect()) && title
                   && title->width() >= title->sizeHint().width();
        };
        QTRY_VERIFY(button(*view, u"runButton"_s) && button(*view, u"runButton"_s)->isVisible());
        shot(host, u"workbench-small-window"_s);
        QTRY_VERIFY(whole(button(*view, u"runButton"_s)));
        QVERIFY(whole(button(*view, u"dryRunButton"_s)));
        // Pressing Run swaps the bar's content for the footer of the change review, so the same
        // narrow bar is measured a second time with the other pair of buttons.
        button(*view, u"runButton"_s)->click();
        QTRY_VERIFY(whole(button(*view, u"reviewPrimaryButton"_s)));
        QVERIFY(whole(button(*view, u"cancelReviewButton"_s)));
    }

    // Dry Run and Run as the bar draws them: symbol, title, tooltip, sides and box of each, in a
    // bar with room for both at their full widths.
    void runButtonsWearTheirLook()
    {
        Bench bench({RunbookPipelineStep::make(u"one"_s, RunbookRuntime::bash, u"true\n"_s)});
        bench.app->navigation().setSelectedRunbookProjectId(bench.project.id);
        bench.workspace.setSelectedTargets({TargetIdent::operatorLocal()});
        auto view = bench.view();
        // The bar gives up width when space is short, so full widths and the gap between the
        // buttons can be checked just in a wide view.
        view->resize(1400, 650);
        view->show();
        QTRY_VERIFY(button(*view, u"runButton"_s) && button(*view, u"runButton"_s)->isVisible());
        const QWidget *bar = view->actionBar();
        QCOMPARE(bar->minimumHeight(), 56);
        QCOMPARE(bar->layout()->contentsMargins(), QMargins(20, 10, 20, 10));
        QCOMPARE(bar->layout()->spacing(), 10);

        // One row holds what is expected of one button. A null border means that no border colour
        // is checked, and a least width of 0 means that the width may be anything.
        struct Look {
            const char *name, *symbol;
            int symbolWeight;
            const char *title;
            QFont::Weight titleWeight;
            const char *content, *fill, *border; // border: none for a clear one
            int side, leastWidth;
            QString tip;
        };
        const Look looks[] = {
            {"dryRunButton", "magnifyingglass", QFont::DemiBold, "Dry Run", QFont::Medium, "#e8e8e8", "#191a1b",
             "#34373f", 14, 0, u"Preview what would run \u2014 no target contact, no side effects (Ctrl+Alt+R)"_s},
            {"runButton", "play.fill", QFont::Bold, "Run", QFont::DemiBold, "#ffffff", "#f97316", nullptr, 18, 130,
             u"Open Change Review (Ctrl+R)"_s},
        };
        // Each button is found by its object name, and its parts by the names symbol and title.
        // The message passed to QVERIFY2 tells which of the two buttons failed, since the loop's
        // line is the same for both.
        for (const Look &want : looks) {
            QAbstractButton *b = button(*view, QString::fromLatin1(want.name));
            QVERIFY2(b, want.name);
            QCOMPARE(b->toolTip(), want.tip);
            QCOMPARE(b->minimumHeight(), 38);
            QVERIFY2(b->width() >= want.leastWidth, want.name);
            QCOMPARE(b->layout()->contentsMargins().left(), want.side);
            QCOMPARE(b->layout()->contentsMargins().right(), want.side);
            QCOMPARE(b->layout()->spacing(), 6);
            const auto *symbol = b->findChild<QLabel *>(u"symbol"_s);
            QVERIFY(symbol);
            QCOMPARE(symbol->property("symbolName").toString(), QString::fromLatin1(want.symbol));
            QCOMPARE(symbol->property("symbolWeight").toInt(), want.symbolWeight);
            QCOMPARE(symbol->width(), 11);
            const auto *title = b->findChild<QLabel *>(u"title"_s);
            QVERIFY(title);
            QCOMPARE(title->text(), QString::fromLatin1(want.title));
            QCOMPARE(title->font().pixelSize(), 13);
            QCOMPARE(title->font().weight(), want.titleWeight);
            QCOMPARE(title->palette().color(QPalette::WindowText).name(), QString::fromLatin1(want.content));
            const QImage drawn = b->grab().toImage();
            // The colours are read at the middle of the width, away from the rounded corners. The
            // fourth row down lies in the padding above the title and gives the fill, and the top
            // row gives the border where one is expected.
            QCOMPARE(drawn.pixelColor(drawn.width() / 2, 4).name(), QString::fromLatin1(want.fill));
            if (want.border)
                QCOMPARE(drawn.pixelColor(drawn.width() / 2, 0).name(), QString::fromLatin1(want.border));
        }
        // Dry Run comes first, 10 points before Run.
        const QWidget *dry = button(*view, u"dryRunButton"_s);
        const QWidget *run = button(*view, u"runButton"_s);
        // The gap is the left edge of Run less the right edge of Dry Run. A Dry Run at 100 and 90
        // wide would put Run at 200. The order is checked too, since a swapped pair would give a
        // negative number.
        QCOMPARE(run->x() - (dry->x() + dry->width()), 10);
    }

    // Dry Run's result is in OUTPUT: per target what each step would run and with which driver,
    // and the refusal a real run would meet, which fails the dry run.
    void dryRunShowsItsPlanInOutput()
    {
        RunbookPipeline pipeline;
        // The plan has one step this computer can run and one it can't. The dry run must list the
        // first, show the refusal for the second and end as failed, just as a real run would be
        // refused.
        pipeline.steps << plannedStep(u"disk"_s, RunbookRuntime::bash, u"df -h /var\necho checked"_s)
                       << plannedStep(u"report"_s, RunbookRuntime::python, u"print('load')"_s);
        Bench bench(pipeline.steps);
        bench.app->navigation().setSelectedRunbookProjectId(bench.project.id);
        bench.workspace.setSelectedTargets({TargetIdent::operatorLocal()});
        auto view = bench.view();
        view->resize(1000, 650);
        QTRY_VERIFY(button(*view, u"dryRunButton"_s) && button(*view, u"dryRunButton"_s)->isVisible());
        std::shared_ptr<RunbookExecutionState> run;
        // Connected before the click for the same reason as in the other dry run: the run can be
        // over before the first poll, and the signal hands over the object itself.
        connect(&view->model(), &RunbookWorkbenchModel::runStarted, this, [&](auto started) { run = started; });
        button(*view, u"dryRunButton"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(run, editorPageDeadline);
        QTRY_VERIFY_WITH_TIMEOUT(run->status() == RunbookRunStatus::failed, runDeadlineMs);
        QVERIFY(bench.layout.isBottomPanelOpen());
        QCOMPARE(bench.workspace.bottomPanelTab(), RunbookWorkspaceState::BottomTab::output);
        OutputPane *pane = nullptr;
        // The pane exists before it shows this run, so the condition also waits until the run it
        // displays is the one just started. The explicit refresh after it replaces waiting for the
        // pane's own update.
        QTRY_VERIFY((pane = view->bottomPanel()->findChild<OutputPane *>()) && pane->shownRun() == run);
        pane->refreshNow();
        const QString text = pane->outputView()->toPlainText();
        // The expected pieces are searched one by one, so the text around them may change. The
        // refused step's script is among them: the plan shows the script as well as the reason it
        // would not run. On failure the missing piece is printed above the whole text.
        for (const QString &expected :
             {u"# step 1/2 — runtime=bash target=operator (this computer)"_s,
              u"# driver: local bash on this computer"_s, u"df -h /var"_s, u"echo checked"_s,
              u"# step 2/2 — runtime=python target=operator (this computer)"_s,
              u"Run refused: This step's runtime (python) can't run against a operator-local target. Remove operator "
              u"(this computer) from the run, or change the step's runtime."_s, u"print('load')"_s})
            QVERIFY2(text.contains(expected), qPrintable(expected + u"\n---\n"_s + text));
        QCOMPARE(pane->headerStatusText(), u"FAILED"_s);
        shot(*view, u"workbench-dry-run"_s);
    }

    // A run whose step puts a placeholder where bash would run its value ends before any
    // target is contacted; its record, opened as the run's view, names the step and the line.
    void aRefusedPlaceholderNamesItsStepAndLine()
    {
        Bench bench({plannedStep(u"restart"_s, RunbookRuntime::bash,
                                 u"echo restarting\neval \"{{output.unit}}\"\n"_s)});
        bench.app->navigation().setSelectedRunbookProjectId(bench.project.id);
        bench.workspace.setSelectedTargets({TargetIdent::operatorLocal()});
        auto view = bench.view();
        QTRY_VERIFY(button(*view, u"runButton"_s) && button(*view, u"runButton"_s)->isVisible());
        button(*view, u"runButton"_s)->click();
        QTRY_COMPARE(view->model().reviewButton(bench.workspace.workbenchOverlay()->changeId).title, u"Execute"_s);
        button(*view, u"reviewPrimaryButton"_s)->click();
        // The run is looked for among the ended ones, because it is refused before a target is
        // contacted and may leave the live list before anyone can look there.
        QTRY_VERIFY(!bench.registry->endedExecutions().isEmpty());
        const auto run = bench.registry->endedExecutions().first();
        QCOMPARE(run->status(), RunbookRunStatus::failed);
        const QString reason = u"line 2: {{output.unit}} stands in an argument of eval, where bash would run its "
                               "value as code: no value may go there"_s;
        std::optional<RunbookExecution> record;
        // The record is written apart from the change of the run's status, so the file is polled.
        // The value(0) lookups after it give an empty entry for a missing one, which fails the
        // comparisons with a readable difference.
        QTRY_VERIFY((record = readRunRecord(bench.registry->executionsFolder(), run->executionId)).has_value());
        const RunbookStepResultV2 step = record->targetResults.value(0).stepResults.value(0);
        QCOMPARE(step.title, u"restart"_s);
        QCOMPARE(step.stderrHead, u"PREFLIGHT LINT — rejected before dispatch\n"_s + reason);

        // The view is built from the stored record and not from the live run, so the step's name,
        // the line and the headline must all come out of what was saved.
        RunbookLiveRunView runView(runStateFromRecord(*record), {bench.registry.get(), &bench.store, nullptr}, {});
        runView.resize(1000, 650);
        runView.show();
        runView.refresh();
        QTRY_VERIFY(runView.focusedTargetId());
        // The failure card tells the refusal, not a step that exited non-zero.
        QLabel *title = nullptr;
        QTRY_VERIFY((title = runView.findChild<QLabel *>(u"diagnosisTitle"_s)));
        QCOMPARE(title->text(), u"Rejected before dispatch"_s);
        QCOMPARE(runView.findChild<QLabel *>(u"diagnosisDetail"_s)->text(), u"restart: "_s + reason);
        // The step's result card belongs to the details of a target and exists after they have
        // been opened and the view has refreshed. The focused target is known by now, as waited
        // for above.
        runView.toggleDetails(*runView.focusedTargetId());
        runView.refresh();
        QWidget *result = nullptr;
        QTRY_VERIFY((result = runView.findChild<QWidget *>(u"stepResultCard"_s)));
        QCOMPARE(result->findChild<QLabel *>(u"headline"_s)->text(), u"Rejected before dispatch"_s);
        // The general wording for a failed step speaks of a non-zero exit. No process ran here, so
        // that phrase must not appear in the card.
        QVERIFY(!result->findChild<QLabel *>(u"description"_s)->text().contains(u"non-zero"_s));
        shot(runView, u"workbench-refused-placeholder"_s);
        QTRY_VERIFY(runView.logBox() && runView.logBox()->toPlainText().contains(reason));
        runView.resize(1600, 1000);
        shot(runView, u"workbench-refused-placeholder-1600"_s);
    }

    // A runbook with inputs asks for their values before the review: a secret is typed blind,
    // a required one left empty keeps the review from opening and says so; the values given
    // reach the step as data and the record keeps the secret masked. A dry run asks again,
    // offering what was given before except the secret.
    void runInputsAreAskedForAndReachTheSteps()
    {
        // The step starts with an empty script because the real one needs a path in the Bench's
        // folder. The pipeline is loaded, completed with script and inputs, saved and reloaded
        // before the project is opened.
        Bench bench({plannedStep(u"write"_s, RunbookRuntime::bash, QString())});
        RunbookPipeline pipeline = *bench.store.loadPipeline(bench.project);
        // The placeholders stand without quotes of their own, so the script depends on the values
        // being put in as single words. The second command prints the token on purpose, to give
        // the masking of output something to work on.
        pipeline.steps.first().script = u"printf '%s|%s|%s\\n' {{input.region}} {{input.token}} {{input.mode}} > '"_s
                                        + bench.marker(u"inputs"_s) + u"'\necho token={{input.token}}\n"_s;
        RunbookInputVar region;
        region.key = u"region"_s;
        region.label = u"Region"_s;
        region.required = true;
        region.help = u"Where the marker is written for"_s;
        RunbookInputVar token;
        token.key = u"token"_s;
        token.label = u"Token"_s;
        token.kind = RunbookInputVar::Kind::secret;
        token.required = true;
        RunbookInputVar mode;
        mode.key = u"mode"_s;
        mode.label = u"Mode"_s;
        // The choice has a default and is not filled in by the test, so "safe" at the end of the
        // marker line shows that the default travelled through the sheet to the step.
        mode.kind = RunbookInputVar::Kind::choice;
        mode.options = {u"fast"_s, u"safe"_s};
        mode.defaultValue = u"safe"_s;
        pipeline.inputs = {region, token, mode};
        QVERIFY(bench.store.savePipeline(pipeline, bench.project));
        bench.store.reload();
        bench.app->navigation().setSelectedRunbookProjectId(bench.project.id);
        bench.workspace.setSelectedTargets({TargetIdent::operatorLocal()});
        auto view = bench.view();
        view->resize(1000, 650);
        QTRY_VERIFY(button(*view, u"runButton"_s) && button(*view, u"runButton"_s)->isVisible());
        button(*view, u"runButton"_s)->click();
        RunbookRunInputsSheet *sheet = nullptr;
        // The sheet comes between the Run button and the change. Until it is answered there is no
        // overlay and no live change, as the two lines after this one check.
        QTRY_VERIFY((sheet = qobject_cast<RunbookRunInputsSheet *>(view->runInputsSheet())));
        QVERIFY(!bench.workspace.workbenchOverlay());
        QVERIFY(bench.coordinator->liveChanges().isEmpty());
        auto *regionField = qobject_cast<QLineEdit *>(sheet->field(u"region"_s));
        auto *tokenField = qobject_cast<QLineEdit *>(sheet->field(u"token"_s));
        auto *modeField = qobject_cast<QComboBox *>(sheet->field(u"mode"_s));
        QVERIFY(regionField && tokenField && modeField);
        QCOMPARE(tokenField->echoMode(), QLineEdit::Password);
        QCOMPARE(modeField->currentText(), u"safe"_s);

        // The token is filled and the region left empty, so that exactly the missing one is named.
        // The sheet stays open with what was typed, and the second press below needs nothing but
        // the region.
        tokenField->setText(u"s3cr3t"_s);
        sheet->startButton()->click();
        QLabel *problem = sheet->findChild<QLabel *>(u"problem:region"_s);
        QVERIFY(problem && problem->isVisible());
        QCOMPARE(problem->text(), u"Region needs a value"_s);
        QVERIFY(sheet->isVisible());
        QVERIFY(bench.coordinator->liveChanges().isEmpty());
        // A value that holds quotes and a command stays one word of data.
        regionField->setText(u"eu 'west' $(touch pwned)"_s);
        saveShot(*sheet, u"workbench-run-inputs"_s);
        sheet->startButton()->click();
        QTRY_VERIFY(!view->runInputsSheet());
        QTRY_VERIFY(bench.workspace.workbenchOverlay());
        const QUuid changeId = bench.workspace.workbenchOverlay()->changeId;
        QTRY_COMPARE(view->model().reviewButton(changeId).title, u"Execute"_s);
        // The snapshot keeps the placeholder and not the value. The secret is put in when the step
        // runs, so it can't be read from the change that is stored.
        QVERIFY(!bench.coordinator->liveChanges()[changeId].pipelineSnapshot.steps.first().script.contains(u"s3cr3t"_s));
        button(*view, u"reviewPrimaryButton"_s)->click();
        QTRY_VERIFY(!bench.registry->endedExecutions().isEmpty());
        const auto run = bench.registry->endedExecutions().first();
        QCOMPARE(run->status(), RunbookRunStatus::completed);
        // The marker holds the region with its quotes and its command text unchanged, then the
        // token, then the mode, with one bar between them. Had the shell split the first value,
        // printf would have filled its three places differently.
        QCOMPARE(readFile(bench.marker(u"inputs"_s)), "eu 'west' $(touch pwned)|s3cr3t|safe\n"_ba);
        // Had the shell run the command inside the value, a file of this name could have been left
        // in the working directory. The marker above already shows the text arriving as data, and
        // this looks for the side effect.
        QVERIFY(!QFile::exists(QDir::current().filePath(u"pwned"_s)));
        std::optional<RunbookExecution> record;
        QTRY_VERIFY((record = readRunRecord(bench.registry->executionsFolder(), run->executionId)).has_value());
        QCOMPARE(record->inputValues.value(u"token"_s), u"<redacted-secret>"_s);
        QCOMPARE(record->inputValues.value(u"region"_s), u"eu 'west' $(touch pwned)"_s);
        // The secret the step printed is masked in its output, live and kept.
        const RunbookStepResultV2 printed = record->targetResults.value(0).stepResults.value(0);
        QVERIFY2(printed.stdoutHead.contains(u"token="_s) && !printed.stdoutHead.contains(u"s3cr3t"_s),
                 qPrintable(printed.stdoutHead));
        // The lines kept in memory for the live view are checked as well as the record, since the
        // two are separate copies of the output. The word "token=" in the record proves that the
        // line was printed and only its value hidden.
        for (const auto &lines : run->streamingLines())
            for (const RunbookStreamLine &line : lines)
                QVERIFY2(!line.line.contains(u"s3cr3t"_s), qPrintable(line.line));

        button(*view, u"dryRunButton"_s)->click();
        QTRY_VERIFY((sheet = qobject_cast<RunbookRunInputsSheet *>(view->runInputsSheet())));
        QCOMPARE(sheet->startButton()->text(), u"Dry Run"_s);
        // The second sheet offers the region that was given for the real run but an empty field
        // for the token, so a secret has to be typed again each time.
        QCOMPARE(qobject_cast<QLineEdit *>(sheet->field(u"region"_s))->text(), u"eu 'west' $(touch pwned)"_s);
        QCOMPARE(qobject_cast<QLineEdit *>(sheet->field(u"token"_s))->text(), QString());
        // Turning the sheet away must leave nothing behind: no run is started, also not with the
        // values it was offering.
        sheet->reject();
        QTRY_VERIFY(!view->runInputsSheet());
        QCOMPARE(bench.registry->liveExecutions().size(), 0);
    }

    // What keeps typed values from starting a run.
    void runInputChecks_data()
    {
        QTest::addColumn<RunbookInputVar>("input");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("problem"); // empty: none
        // The base row has a key, a label and the required flag. Two copies add a default and a
        // Vault reference, and each of these alone is enough to make an empty field acceptable.
        RunbookInputVar required;
        required.key = u"k"_s;
        required.label = u"Ticket"_s;
        required.required = true;
        RunbookInputVar withDefault = required;
        withDefault.defaultValue = u"OPS-1"_s;
        RunbookInputVar fromVault = required;
        fromVault.defaultVaultRef = SecretRef{u"kv"_s, u"app"_s, u"t"_s};
        // This input is given no label, so its messages fall back on the key and read "k must be a
        // number", while the labelled ones say Ticket or Mode.
        RunbookInputVar number;
        number.key = u"k"_s;
        number.kind = RunbookInputVar::Kind::number;
        RunbookInputVar choice;
        choice.key = u"k"_s;
        choice.label = u"Mode"_s;
        choice.kind = RunbookInputVar::Kind::choice;
        choice.options = {u"fast"_s, u"safe"_s};
        QTest::newRow("required, empty") << required << QString() << u"Ticket needs a value"_s;
        QTest::newRow("required, default fills") << withDefault << QString() << QString();
        QTest::newRow("required, Vault fills") << fromVault << QString() << QString();
        // A sign and a decimal point are accepted. The two rows after it show that the whole text
        // must be a number: a command behind the 2 is refused, and so is a blank in front of it.
        QTest::newRow("number") << number << u"-2.5"_s << QString();
        QTest::newRow("not a number") << number << u"2 && reboot"_s << u"k must be a number"_s;
        QTest::newRow("number with blanks") << number << u" 2"_s << u"k must be a number"_s;
        QTest::newRow("an option") << choice << u"fast"_s << QString();
        QTest::newRow("no option") << choice << u"rapid"_s << u"Mode must be one of: fast, safe"_s;
        QTest::newRow("optional, empty") << choice << QString() << QString();
    }
    void runInputChecks()
    {
        QFETCH(RunbookInputVar, input);
        QFETCH(QString, value);
        QFETCH(QString, problem);
        const QMap<QString, QString> values{{input.key, value}};
        // One input and its value are checked alone, so at most the first message matters and an
        // empty list stands for no problem.
        const QList<RunbookRunInputs::Problem> problems = RunbookRunInputs::check({input}, values);
        QCOMPARE(problems.isEmpty() ? QString() : problems.first().message, problem);
        // An empty field is left to the run's own default.
        QCOMPARE(RunbookRunInputs::runValues({input}, values).contains(input.key), !value.isEmpty());
    }

    // A run refused before any target began shows why, in the run view and in OUTPUT.
    void aRefusedRunSaysWhy()
    {
        Bench bench({plannedStep(u"report"_s, RunbookRuntime::python, u"print('x')"_s)});
        bench.app->navigation().setSelectedRunbookProjectId(bench.project.id);
        bench.workspace.setSelectedTargets({TargetIdent::operatorLocal()});
        // The state is made by hand, with a refusal and a failed status and no targets at all.
        // This is the shape of a run that was turned away before it began, without depending on
        // what made the registry refuse.
        auto state = std::make_shared<RunbookExecutionState>(QUuid::createUuid(), bench.project.id, u"Write marker"_s,
                                                             QDateTime::currentDateTimeUtc());
        state->setRefusal({u"Run refused"_s, u"the input \"Ticket\" needs a value"_s});
        state->setStatus(RunbookRunStatus::failed);
        RunbookLiveRunView runView(state, {bench.registry.get(), &bench.store, nullptr}, {});
        runView.resize(1000, 650);
        runView.show();
        runView.refresh();
        // A run without targets could look as if it were still starting. With a refusal set, the
        // view must show the reason and not the waiting state.
        QVERIFY(!runView.findChild<QWidget *>(u"warmingUp"_s));
        QLabel *title = nullptr;
        QTRY_VERIFY((title = runView.findChild<QLabel *>(u"diagnosisTitle"_s)));
        QCOMPARE(title->text(), u"Run refused"_s);
        QCOMPARE(runView.findChild<QLabel *>(u"diagnosisDetail"_s)->text(), u"the input \"Ticket\" needs a value"_s);
        shot(runView, u"workbench-refused-run"_s);

        // The same refusal through the registry reaches OUTPUT.
        auto view = bench.view();
        QTRY_VERIFY(button(*view, u"runButton"_s) && button(*view, u"runButton"_s)->isVisible());
        bench.workspace.setSelectedTargets({TargetIdent::operatorLocal()});
        RunbookResolvedTarget local;
        local.id = QUuid::createUuid();
        local.displayName = u"operator (this computer)"_s;
        // Here the registry refuses for a real reason: the pipeline's only step is Python, which
        // can't run on this computer as a target. The run object is returned all the same and
        // carries the refusal.
        const auto started = bench.registry->start(bench.project, view->model().pipeline(), {local}, {});
        QTRY_VERIFY_WITH_TIMEOUT(started->status() == RunbookRunStatus::failed, runDeadlineMs);
        QVERIFY(started->refusal());
        view->model().openBottomPanelOn(RunbookWorkspaceState::BottomTab::output);
        OutputPane *pane = nullptr;
        QTRY_VERIFY((pane = view->bottomPanel()->findChild<OutputPane *>()) && pane->shownRun() == started);
        pane->refreshNow();
        QVERIFY2(pane->outputView()->toPlainText().startsWith(u"Run refused: "_s),
                 qPrintable(pane->outputView()->toPlainText()));
    }

    // The diagram: a box per step joined by arrows, the line count as split at line feeds, the
    // active step marked; a click opens the step.
    void pipelineDiagram()
    {
        QCOMPARE(RunbookPipelineDiagramView::scriptBadge(QString()), u"empty"_s);
        QCOMPARE(RunbookPipelineDiagramView::scriptBadge(u"uptime"_s), u"1 line"_s);
        // Splitting at line feeds gives a, b and an empty last piece, so the badge counts 3. One
        // word without a line feed counts 1, and an empty script gets the word "empty" instead of
        // a count.
        QCOMPARE(RunbookPipelineDiagramView::scriptBadge(u"a\nb\n"_s), u"3 lines"_s);
        QCOMPARE(RunbookPipelineDiagramView::indexText(0), u"01"_s);
        // The number shown is the index plus one, padded to two digits: 0 gives "01" and 99 gives
        // "100", so a third digit is not cut off.
        QCOMPARE(RunbookPipelineDiagramView::indexText(99), u"100"_s);

        // The three steps cover the different boxes: an ordinary one, one without title and
        // script, and one with two lines and no line feed at the end, which gives "2 lines".
        Bench bench({RunbookPipelineStep::make(u"check"_s, RunbookRuntime::bash, u"uptime\n"_s),
                     RunbookPipelineStep::make(QString(), RunbookRuntime::kubectl, QString()),
                     RunbookPipelineStep::make(u"values"_s, RunbookRuntime::helm, u"a: 1\nb: 2"_s)});
        bench.app->navigation().setSelectedRunbookProjectId(bench.project.id);
        auto view = bench.view();
        view->model().handlePaletteCommand(u"openPipeline"_s);
        auto *diagram = view->bottomPanel()->findChild<RunbookPipelineDiagramView *>();
        QVERIFY(diagram);
        const auto boxes = diagram->findChildren<QAbstractButton *>(u"stepBox"_s);
        QCOMPARE(boxes.size(), 3);
        // Arrows stand between boxes and not after the last, so three boxes have two connectors.
        QCOMPARE(diagram->findChildren<QWidget *>(u"connector"_s).size(), 2);
        QCOMPARE(boxes[0]->property("active"), QVariant(true));
        QCOMPARE(boxes[1]->findChild<QLabel *>(u"title"_s)->text(), u"Untitled"_s);
        QCOMPARE(boxes[1]->findChild<QLabel *>(u"subtitle"_s)->text(), u".yaml · kubectl"_s);
        QCOMPARE(boxes[1]->findChild<QWidget *>(u"scriptBadge"_s)->findChild<QLabel *>()->text(), u"empty"_s);
        // The step's number stands out from the script's badge: 10-point semibold against 9-point medium.
        const QLabel *number = boxes[1]->findChild<QWidget *>(u"indexBadge"_s)->findChild<QLabel *>();
        QCOMPARE(number->text(), u"02"_s);
        QCOMPARE(designSize(number->font()), 10.0);
        QCOMPARE(number->font().weight(), QFont::DemiBold);
        const QLabel *lines = boxes[2]->findChild<QWidget *>(u"scriptBadge"_s)->findChild<QLabel *>();
        QCOMPARE(lines->text(), u"2 lines"_s);
        QCOMPARE(designSize(lines->font()), 9.0);
        QCOMPARE(lines->font().weight(), QFont::Medium);
        QCOMPARE(boxes[2]->cursor().shape(), Qt::PointingHandCursor);
        shot(*view, u"workbench-diagram"_s);
        boxes[2]->click();
        QCOMPARE(bench.workspace.activeStepId(), view->model().pipeline().steps[2].id);
        // The diagram is looked up again after the click, since opening a step may have replaced
        // the view or its boxes. The marked box is polled for the same reason.
        diagram = view->bottomPanel()->findChild<RunbookPipelineDiagramView *>();
        QTRY_COMPARE(diagram->findChildren<QAbstractButton *>(u"stepBox"_s)[2]->property("active"), QVariant(true));

        // A row wider than its pane moves sideways under an ordinary wheel.
        RunbookPipeline longer;
        for (int i = 0; i < 6; ++i)
            longer.steps << RunbookPipelineStep::make(u"step"_s, RunbookRuntime::bash, u"true"_s);
        // Passing no model gives the diagram without a workbench behind it. The click further down
        // must then do nothing, and the boxes may not promise otherwise through a hand cursor.
        RunbookPipelineDiagramView wide(longer, nullptr);
        // Without the workbench a box is only a picture: no hand over it, and a click opens nothing.
        const auto loose = wide.findChildren<QAbstractButton *>(u"stepBox"_s);
        QCOMPARE(loose.size(), 6);
        QVERIFY(std::ranges::none_of(loose, [](QAbstractButton *b) { return b->property("active").toBool(); }));
        QVERIFY(!loose[0]->testAttribute(Qt::WA_SetCursor));
        loose[0]->click();
        wide.resize(400, 200);
        wide.show();
        auto *scroll = wide.findChild<QScrollArea *>();
        QTRY_VERIFY(scroll->horizontalScrollBar()->maximum() > 0);
        const QPointF at(100, 50);
        // The event carries a plain vertical wheel step of -120 and no horizontal part. The scroll
        // bar that moves is the horizontal one, so the view itself turns one direction into the
        // other.
        QWheelEvent down(at, scroll->viewport()->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(scroll->viewport(), &down);
        QVERIFY(scroll->horizontalScrollBar()->value() > 0);
        shot(wide, u"workbench-diagram-row"_s);

        // A title longer than its box keeps to one line inside the 200-point box, cut with "…".
        RunbookPipeline named;
        named.steps << RunbookPipelineStep::make(u"Drain every node of the eu-west pool before the kernel upgrade"_s,
                                                 RunbookRuntime::local, u"true"_s);
        RunbookPipelineDiagramView long_(named, nullptr);
        long_.resize(500, 200);
        long_.show();
        auto *box = long_.findChild<QAbstractButton *>(u"stepBox"_s);
        QTRY_COMPARE(box->width(), 200);
        for (const auto &[name, colour] : {std::pair{"title", "#E8E8E8"}, std::pair{"subtitle", "#6E6E6E"}}) {
            auto *line = box->findChild<QLabel *>(QString::fromLatin1(name));
            QCOMPARE(line->palette().color(line->foregroundRole()), QColor(QString::fromLatin1(colour)));
            // The text must end more than 11 points before the box's right edge, and the line
            // after it checks that the shown text fits its label. Together they tell a title that
            // was shortened from one that runs out of its box or is clipped.
            QTRY_VERIFY2(line->geometry().right() < box->width() - 11, name);
            QVERIFY2(line->fontMetrics().horizontalAdvance(line->text()) <= line->width(), name);
        }
        QVERIFY(box->findChild<QLabel *>(u"title"_s)->text().endsWith(QChar(0x2026)));
        QCOMPARE(box->findChild<QLabel *>(u"subtitle"_s)->text(), u".sh · Local (this computer)"_s);
        // The runtime's 2-point stripe lies over the border: both of its columns are the accent.
        const QImage picture = box->grab().toImage();
        // Columns 0 and 1 at mid height must both have the accent colour, which shows that the
        // stripe covers the border instead of starting beside it. Column 3 must already be
        // something else, so the stripe is not wider than intended.
        for (int x : {0, 1})
            QCOMPARE(picture.pixelColor(x, picture.height() / 2).name(), u"#4ade80"_s);
        QVERIFY(picture.pixelColor(3, picture.height() / 2).name() != u"#4ade80"_s);
        shot(long_, u"workbench-diagram-long-title"_s);

        // A pipeline without steps draws a title and a hint in place of boxes. The labels are
        // found by their text, since they are compared for size and spacing.
        RunbookPipelineDiagramView empty({}, nullptr);
        QVERIFY(empty.findChildren<QLabel *>().size() >= 2);
        const auto labels = empty.findChildren<QLabel *>();
        const auto labelled = [&labels](const QString &text) {
            const auto found = std::ranges::find_if(labels, [&text](QLabel *l) { return l->text() == text; });
            return found == labels.end() ? nullptr : *found;
        };
        QLabel *title = labelled(u"Pipeline is empty"_s);
        QLabel *hint = labelled(u"Add a step in the Explorer to see it here."_s);
        QVERIFY(title && hint);
        QCOMPARE(designSize(title->font()), 12.0);
        QCOMPARE(designSize(hint->font()), 10.5);
        QCOMPARE(empty.findChild<QWidget *>(u"emptyState"_s)->layout()->spacing(), 8);
        empty.resize(600, 240);
        shot(empty, u"workbench-diagram-empty"_s);
    }

    // The audit tab lists the runbook events of the open project as they are recorded, newest
    // first, with the result's badge; other categories and projects stay out.
    void auditTab()
    {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(u"defaults.conf"_s));
        AuditLogStore audit(std::nullopt, defaults);
        const QUuid mine = QUuid::createUuid();
        const RunbookProject project{mine, dir.path(), {}};
        // Records one event whose project is given as its target id. Leaving the target empty
        // makes an event that belongs to no project, and the message is derived from the action so
        // that each row can be told from the others.
        const auto record = [&](AuditCategory category, const QString &action, std::optional<QUuid> target,
                                AuditResult result) {
            audit.log(category, action, AuditSeverity::info, AuditTargetType::runbook, target, u"Restart web"_s,
                      u"prod"_s, std::nullopt, std::nullopt, action + u" happened"_s, {}, result);
        };
        RunbookAuditPane pane(project, audit);
        pane.resize(640, 300);
        pane.show();
        // The empty state: 12-point title, 10.5-point note, 8 points apart.
        const auto labelNamed = [&](const QString &text) -> QLabel * {
            for (QLabel *l : pane.findChildren<QLabel *>())
                if (l->text() == text)
                    return l;
            return nullptr;
        };
        QLabel *emptyTitle = labelNamed(u"No audit events yet"_s);
        QLabel *emptyNote = labelNamed(u"Runbook lifecycle events land here as they occur."_s);
        QVERIFY(emptyTitle && emptyNote);
        QCOMPARE(designSize(emptyTitle->font()), 12.0);
        QCOMPARE(designSize(emptyNote->font()), 10.5);
        QCOMPARE(emptyTitle->parentWidget()->layout()->spacing(), 8);
        // Of these five events two belong in the list: the run and the finish of this project. The
        // others fail one condition each: a session event, a runbook event of another project and
        // one with no project id.
        record(AuditCategory::runbook, u"runbook.run"_s, mine, AuditResult::started);
        record(AuditCategory::session, u"session.open"_s, mine, AuditResult::success);
        record(AuditCategory::runbook, u"runbook.edit"_s, QUuid::createUuid(), AuditResult::success);
        record(AuditCategory::runbook, u"runbook.run"_s, std::nullopt, AuditResult::success);
        record(AuditCategory::runbook, u"runbook.finish"_s, mine, AuditResult::failure);
        QTRY_COMPARE(pane.findChildren<QWidget *>(u"auditRow"_s).size(), 2);
        QCoreApplication::processEvents();
        const auto rows = pane.findChildren<QWidget *>(u"auditRow"_s);
        QStringList badges;
        QStringList actions;
        for (QWidget *row : rows) {
            actions << row->findChild<QLabel *>(u"action"_s)->text();
            badges << row->findChild<QWidget *>(u"resultBadge"_s)->findChild<QLabel *>()->text();
        }
        QCOMPARE(actions, (QStringList{u"runbook.finish"_s, u"runbook.run"_s}));
        QCOMPARE(badges, (QStringList{u"FAIL"_s, u"START"_s}));
        shot(pane, u"workbench-audit"_s);
        // Without a project to narrow it, the selection takes the runbook events of any project,
        // the one without a target included. That leaves out the session event alone, so 5 - 1 =
        // 4.
        QCOMPARE(RunbookAuditRows::select(audit.recentEvents(), std::nullopt).size(), 4);

        // Of more than 300 events the newest 300 are listed; rows are built as they come into
        // view, and the last one has no divider after it.
        for (int i = 0; i < 320; ++i)
            record(AuditCategory::runbook, u"runbook.step.%1"_s.arg(i), mine, AuditResult::success);
        // Lists replaced along the way are deleted later, by a posted event of this type.
        // Delivering those events now removes them, so the count of one list on the next line sees
        // the current one and not leftovers.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the lists built before
        QCOMPARE(pane.findChildren<QScrollArea *>(u"auditList"_s).size(), 1);
        QVERIFY(pane.builtRowCount() > 0);
        QVERIFY2(pane.builtRowCount() < 100, qPrintable(QString::number(pane.builtRowCount())));
        auto *scroll = pane.findChild<QScrollArea *>(u"auditList"_s);
        // Moving to the end makes the pane build further rows, which makes the list longer, so
        // this is repeated until 300 rows exist. The limit of 400 rounds ends the loop if rows
        // stop coming.
        for (int i = 0; i < 400 && pane.builtRowCount() < 300; ++i) {
            QCoreApplication::processEvents();
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        }
        QCOMPARE(pane.builtRowCount(), 300);
        const auto built = pane.findChildren<QWidget *>(u"auditRow"_s);
        QCOMPARE(built.size(), 300);
        // With a divider between neighbours and none after the last, 300 rows have 299.
        QCOMPARE(pane.findChildren<QWidget *>(u"auditDivider"_s).size(), 299);
        // A divider is a rule half a point high: #34373F at 35 % over the list, drawn one pixel
        // high at half that strength.
        QWidget *divider = pane.findChild<QWidget *>(u"auditDivider"_s);
        QCOMPARE(divider->height(), 1);
        const QColor ruled = divider->parentWidget()->grab(divider->geometry()).toImage().pixelColor(divider->width() / 2, 0);
        const auto over = [](int line, int ground) { return ground + (line - ground) * 0.35 * 0.5; };
        // For red this gives 0x19 = 25 as ground and 0x34 = 52 as line: 25 + 27 * 0.35 * 0.5 =
        // 29.7. A drawn value within 1 of that passes, which leaves room for rounding.
        QVERIFY2(qAbs(ruled.red() - over(0x34, 0x19)) <= 1 && qAbs(ruled.green() - over(0x37, 0x1A)) <= 1
                     && qAbs(ruled.blue() - over(0x3F, 0x1B)) <= 1,
                 qPrintable(ruled.name()));
        pane.resize(1000, 650);
        scroll->verticalScrollBar()->setValue(0);
        shot(pane, u"workbench-audit-list"_s);
        QCOMPARE(built.first()->findChild<QLabel *>(u"action"_s)->text(), u"runbook.step.319"_s);
        // The project has 322 runbook events by now, 2 from before and 320 numbered from 0 to 319.
        // The newest 300 run from 319 down to 20, so the older two and the numbers 0 to 19 are
        // left out.
        QCOMPARE(built.last()->findChild<QLabel *>(u"action"_s)->text(), u"runbook.step.20"_s);
    }

    // A denied event: the action in amber and the "DENY" badge; no target name gives no "· "
    // part, and the environment shows upper-cased.
    void auditRowOfADeniedEvent()
    {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(u"defaults.conf"_s));
        AuditLogStore audit(std::nullopt, defaults);
        audit.log(AuditCategory::runbook, u"runbook.run"_s, AuditSeverity::debug, AuditTargetType::runbook,
                  QUuid::createUuid(), std::nullopt, u"prod"_s, std::nullopt, std::nullopt, u"refused"_s, {},
                  AuditResult::denied);
        // No project is given, so the pane shows the event although its target id is a random one
        // that belongs to no project here.
        RunbookAuditPane pane(std::nullopt, audit);
        pane.resize(640, 300);
        pane.show();
        QWidget *row = nullptr;
        QTRY_VERIFY((row = pane.findChild<QWidget *>(u"auditRow"_s)));
        auto *action = row->findChild<QLabel *>(u"action"_s);
        QCOMPARE(action->palette().color(QPalette::WindowText), QColor(0xF5, 0x9E, 0x0B));
        QCOMPARE(row->findChild<QWidget *>(u"resultBadge"_s)->findChild<QLabel *>()->text(), u"DENY"_s);
        QStringList texts;
        for (QLabel *label : row->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.contains(u"PROD"_s), qPrintable(texts.join(u'|')));
        // The target's name is missing from the event, and a label made of the separator alone
        // would start with a dot and a blank. None may do so, which shows that the separator is
        // dropped together with the name.
        QVERIFY2(std::ranges::none_of(texts, [](const QString &t) { return t.startsWith(u"· "_s); }),
                 qPrintable(texts.join(u'|')));
    }

    // A long target name is cut on its one line: the row never grows past the pane, so the
    // result badge stays in sight at the trailing edge.
    void auditRowWithALongTargetKeepsItsBadgeInSight()
    {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(u"defaults.conf"_s));
        AuditLogStore audit(std::nullopt, defaults);
        audit.log(AuditCategory::runbook, u"runbook_started"_s, AuditSeverity::info, AuditTargetType::runbook,
                  QUuid::createUuid(), u"deploy-api-with-a-rather-long-name-for-the-diagram-and-then-some-more"_s,
                  u"dev"_s, std::nullopt, std::nullopt, u"started"_s, {}, AuditResult::success);
        RunbookAuditPane pane(std::nullopt, audit);
        pane.resize(420, 300);
        pane.show();
        QWidget *row = nullptr;
        QTRY_VERIFY((row = pane.findChild<QWidget *>(u"auditRow"_s)));
        QWidget *badge = row->findChild<QWidget *>(u"resultBadge"_s);
        QTRY_VERIFY(badge->isVisible());
        // The badge's place is translated into the pane's own coordinates, because its position by
        // itself is relative to the row. A row wider than the pane would put the badge's right
        // edge past 420.
        const QRect inPane(badge->mapTo(&pane, QPoint(0, 0)), badge->size());
        QVERIFY2(inPane.right() < pane.width(), qPrintable(u"badge ends at %1 of %2"_s.arg(inPane.right()).arg(pane.width())));
    }

    // A message of more than two lines shows its first two, not a middle part.
    void auditMessageShowsItsFirstTwoLines()
    {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(u"defaults.conf"_s));
        AuditLogStore audit(std::nullopt, defaults);
        audit.log(AuditCategory::runbook, u"runbook.run"_s, AuditSeverity::info, AuditTargetType::runbook,
                  QUuid::createUuid(), u"Restart web"_s, std::nullopt, std::nullopt, std::nullopt,
                  u"line one\nline two\nline three\nline four"_s, {}, AuditResult::success);
        RunbookAuditPane pane(std::nullopt, audit);
        pane.resize(640, 300);
        pane.show();
        QLabel *message = nullptr;
        QTRY_VERIFY((message = pane.findChild<QLabel *>(u"message"_s)));
        QCoreApplication::processEvents();
        // The expected picture is drawn by a plain label holding just the first two lines, with
        // the font, palette, alignment and size of the real one. Comparing pictures shows which
        // lines are visible, which the label's text can't tell.
        QLabel firstTwo(u"line one\nline two"_s);
        firstTwo.setFont(message->font());
        firstTwo.setPalette(message->palette());
        firstTwo.setForegroundRole(message->foregroundRole());
        firstTwo.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        firstTwo.setWordWrap(true);
        firstTwo.setFixedSize(message->size());
        const auto picture = [](QWidget &label) {
            QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            // Both labels are drawn on a transparent image without their window background, so a
            // difference in what lies behind them does not count.
            label.render(&image, {}, {}, QWidget::DrawChildren);
            return image;
        };
        // A label lower than two lines would give two equal but cut pictures, so its height is
        // checked before they are compared.
        QVERIFY(message->height() >= 2 * message->fontMetrics().height());
        QCOMPARE(picture(*message), picture(firstTwo));
        shot(pane, u"workbench-audit-long-message"_s);
    }

    // The palette: Ctrl+Shift+P shows it; typing narrows the list by title or subtitle in the
    // list's order; Return runs the first match and closes; the query stays; Escape leaves it
    // open, a click on the backdrop closes it.
    void commandPalette()
    {
        QCOMPARE(RunbookPaletteCommands::all().size(), 24);
        QCOMPARE(RunbookPaletteCommands::filtered(u"  "_s).size(), 24);
        // The key texts the rows show, in list order (a display only; the targets toggle shows none).
        QStringList keys;
        for (const RunbookPaletteCommand &c : RunbookPaletteCommands::all())
            if (c.shortcut)
                keys << c.id + u'=' + *c.shortcut;
        QCOMPARE(keys, (QStringList{u"runbookRun=Ctrl+R"_s, u"quickOpen=Ctrl+P"_s, u"globalSearch=Ctrl+Alt+F"_s,
                                    u"togglePanel=Ctrl+J"_s, u"closeTab=Ctrl+W"_s, u"reopenTab=Ctrl+Shift+T"_s,
                                    u"saveAll=Ctrl+S"_s}));
        const auto ids = [](const QString &query) {
            QStringList out;
            for (const RunbookPaletteCommand &c : RunbookPaletteCommands::filtered(query))
                out << c.id;
            return out;
        };
        // The query is trimmed and compared without regard to case, so " VIEW: t" finds the titles
        // with "view: t" in them. The results keep the order of the full list and are not ranked
        // by how well they match.
        QCOMPARE(ids(u" VIEW: t"_s), (QStringList{u"toggleTargets"_s, u"togglePanel"_s, u"openTerminal"_s,
                                                  u"openTimeline"_s}));
        QCOMPARE(ids(u"fuzzy"_s), QStringList{u"quickOpen"_s}); // by its subtitle
        QVERIFY(ids(u"openAudit"_s).isEmpty());                   // ids are not searched
        QVERIFY(ids(u"Ctrl+S"_s).isEmpty());                      // nor shortcut texts
        QCOMPARE(ids(u"run"_s), (QStringList{u"runbookCreate"_s, u"runbookRun"_s, u"runbookAddStep"_s,
                                             u"runbookLanguage"_s, u"quickOpen"_s, u"globalSearch"_s,
                                             u"openExplorer"_s, u"toggleTargets"_s, u"togglePanel"_s,
                                             u"openRuns"_s}));
        // Spaces and tabs around the query go; a line break is part of it.
        QCOMPARE(ids(u"\t step \t"_s), (QStringList{u"runbookAddStep"_s, u"runbookLanguage"_s, u"quickOpen"_s,
                                                     u"globalSearch"_s}));
        // A line feed is not trimmed away, so it becomes part of the search text and no title or
        // subtitle contains it.
        QVERIFY(ids(u"step\n"_s).isEmpty());

        Bench bench({RunbookPipelineStep::make(u"one"_s, RunbookRuntime::bash, u"true\n"_s)});
        bench.app->navigation().setSelectedRunbookProjectId(bench.project.id);
        auto view = bench.view();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QVERIFY(!view->palette()->isVisible());
        QTest::keyClick(view.get(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(view->palette()->isVisible());
        // It fades in, and out again below.
        QVERIFY(view->palette()->findChild<QPropertyAnimation *>(u"motionFadeIn"_s, Qt::FindDirectChildrenOnly));
        QTRY_VERIFY(view->palette()->queryField()->hasFocus());
        QTest::keyClicks(view->palette()->queryField(), u"pipeline"_s);
        // The text is kept in the workspace state as it is typed. That is why it is still there
        // when the palette is opened a second time.
        QCOMPARE(bench.workspace.paletteQuery(), u"pipeline"_s);
        QTRY_COMPARE(view->palette()->findChildren<QAbstractButton *>(u"paletteRow"_s).size(), 2);
        // The picture once the fade has ended, so that the card shows.
        QTRY_VERIFY_WITH_TIMEOUT(!view->palette()->graphicsEffect(), 5000);
        shot(*view, u"workbench-palette"_s);
        QTest::keyClick(view->palette()->queryField(), Qt::Key_Return);
        QVERIFY(!bench.workspace.isPaletteVisible());
        QVERIFY(!view->palette()->isVisible());
        // The palette itself is hidden at once, so that the keyboard goes back to the workbench,
        // and the fading is done by a separate label placed directly in the view.
        QVERIFY(view->findChild<QLabel *>(u"motionFadeOut"_s, Qt::FindDirectChildrenOnly));
        QCOMPARE(bench.workspace.bottomPanelTab(), RunbookWorkspaceState::BottomTab::diagram); // "View: Pipeline"
        QVERIFY(bench.layout.isBottomPanelOpen());

        bench.workspace.setPaletteVisible(true);
        QCOMPARE(view->palette()->queryField()->text(), u"pipeline"_s);
        // The kept query is still in the field, so this makes it "pipelinezzz", which matches
        // nothing. Return must then run nothing and leave the palette open.
        QTest::keyClicks(view->palette()->queryField(), u"zzz"_s);
        QTRY_VERIFY(view->palette()->findChild<QLabel *>(u"noCommands"_s));
        QTest::keyClick(view->palette()->queryField(), Qt::Key_Return);
        QVERIFY(bench.workspace.isPaletteVisible());
        QTest::keyClick(view->palette()->queryField(), Qt::Key_Escape); // no key of its own
        QVERIFY(bench.workspace.isPaletteVisible());
        // A spot near the palette's upper left corner lies on the backdrop outside the card, so
        // this is a click beside the card and not on it.
        QTest::mouseClick(view->palette(), Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!bench.workspace.isPaletteVisible());
    }

    // Return in the query runs the palette's command even where the workbench has a Return key of
    // its own (the review footer's primary button), and that key stays untouched.
    void paletteReturnWinsOverTheWorkbenchReturnKey()
    {
        RunbookWorkspaceState workspace;
        QWidget window;
        window.resize(900, 600);
        int footerPresses = 0;
        // This shortcut stands for the footer's Return key. It belongs to the same window as the
        // palette, so both could claim the key, and the counter shows which one got it.
        auto *footerKey = new QShortcut(QKeySequence(Qt::Key_Return), &window);
        connect(footerKey, &QShortcut::activated, &window, [&footerPresses] { ++footerPresses; });
        QStringList dispatched;
        RunbookCommandPalette palette(workspace, [&dispatched](const RunbookPaletteCommand &c) { dispatched << c.id; },
                                      &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        workspace.setPaletteVisible(true);
        QTRY_VERIFY(palette.queryField()->hasFocus());
        // The words occur in the subtitle of the command that adds a step, and its id is the one
        // expected below.
        QTest::keyClicks(palette.queryField(), u"quick pick"_s);
        QTest::keyClick(palette.queryField(), Qt::Key_Return);
        QCOMPARE(dispatched, QStringList{u"runbookAddStep"_s});
        QVERIFY(!workspace.isPaletteVisible());
        QCOMPARE(footerPresses, 0);
        // With the palette closed the workbench's key works as before.
        QTest::keyClick(&window, Qt::Key_Return);
        QCOMPARE(footerPresses, 1);
    }

    // The palette fades in whole: midway its rows show at half opacity over the window, as read
    // from what the window shows, rather than the window showing through the list.
    void paletteFadesInWithItsRows()
    {
        RunbookWorkspaceState workspace;
        QWidget window;
        window.resize(1000, 650);
        QPalette light = window.palette();
        // The window is made white so that the colour shining through a half-faded palette is
        // known and can be calculated.
        light.setColor(QPalette::Window, Qt::white);
        window.setPalette(light);
        window.setAutoFillBackground(true);
        RunbookCommandPalette palette(workspace, {}, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        workspace.setPaletteVisible(true);
        auto *fade = palette.findChild<QPropertyAnimation *>(u"motionFadeIn"_s);
        QVERIFY(fade);
        // Its first frames reach the window as they would after the key; then it is held midway.
        QTest::qWait(50);
        // The animation is paused and moved to the middle of its duration, so the picture does not
        // depend on how fast the machine draws.
        fade->pause();
        fade->setCurrentTime(fade->duration() / 2);
        // The opacity is read from the effect and not assumed to be one half, since the easing may
        // give another value at half the time.
        const double opacity = palette.graphicsEffect()->property("opacity").toDouble();
        const QList<QWidget *> rows = palette.findChildren<QWidget *>(u"paletteRow"_s);
        QVERIFY(rows.size() > 1);
        // A spot of the second row clear of its texts: the list's own fill.
        const QPoint at = rows[1]->mapTo(&window, QPoint(rows[1]->width() * 3 / 5, 3));
        const auto shown = [&] { return window.screen()->grabWindow(window.winId()).toImage().pixelColor(at); };
        // The expected colour is the fill mixed with white: at an opacity of 0.5 a channel of 25
        // gives 25 * 0.5 + 255 * 0.5 = 140. A list that stayed unfaded would show 25, and one that
        // was not yet drawn 255.
        const auto mixed = [&](int channel) { return int(std::lround(channel * opacity + 255 * (1 - opacity))); };
        const QColor fill(0x19, 0x1A, 0x1B);
        const auto midway = [&] {
            const QColor c = shown();
            return std::abs(c.red() - mixed(fill.red())) <= 6 && std::abs(c.blue() - mixed(fill.blue())) <= 6;
        };
        // The screen is read again at each poll because the window system may show the held frame
        // a little later. Red and blue may be off by up to 6.
        QTRY_VERIFY2_WITH_TIMEOUT(midway(), qPrintable(shown().name()), 5000);
        saveShot(window.screen()->grabWindow(window.winId()).toImage(), u"palette-fade-midway"_s);
        // Moving the animation to its end lets it finish, after which the effect is taken off and
        // the same spot shows the plain fill without any mixing.
        fade->setCurrentTime(fade->duration());
        QTRY_VERIFY_WITH_TIMEOUT(!palette.graphicsEffect(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(shown(), fill, 5000);
    }

    // A click runs the row it lands on, not the highlighted one; the escape icon closes without
    // running anything. Either way the query stays for the next time.
    void paletteRowsAndEscapeIconByClick()
    {
        RunbookWorkspaceState workspace;
        QWidget window;
        window.resize(1000, 650);
        QStringList dispatched;
        RunbookCommandPalette palette(workspace, [&dispatched](const RunbookPaletteCommand &c) { dispatched << c.id; },
                                      &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        workspace.setPaletteQuery(u"run"_s);
        workspace.setPaletteVisible(true);
        QList<QAbstractButton *> rows;
        // The query "run" has ten matches, and the third is the command that adds a step. Clicking
        // it while the first row is highlighted tells the clicked row from the highlighted one.
        QTRY_COMPARE((rows = palette.findChildren<QAbstractButton *>(u"paletteRow"_s)).size(), 10);
        QVERIFY(rows[0]->property("highlighted").toBool());
        QTest::mouseClick(rows[2], Qt::LeftButton);
        QCOMPARE(dispatched, QStringList{u"runbookAddStep"_s});
        QVERIFY(!workspace.isPaletteVisible());
        QCOMPARE(workspace.paletteQuery(), u"run"_s);

        workspace.setPaletteVisible(true);
        auto *escape = palette.findChild<QAbstractButton *>(u"paletteClose"_s);
        QTRY_VERIFY(escape->isVisible());
        QTest::mouseClick(escape, Qt::LeftButton);
        QVERIFY(!workspace.isPaletteVisible());
        // Still one command after the escape icon was pressed, so closing this way dispatches
        // nothing. The count is from the earlier click.
        QCOMPARE(dispatched.size(), 1);
        QCOMPARE(palette.queryField()->text(), u"run"_s);
    }

    // The card is cut to its rounded shape and outlined all round, along its list too: the
    // list's fill neither squares the lower corners nor hides the outline.
    void paletteCardKeepsItsRoundedOutline()
    {
        RunbookWorkspaceState workspace;
        QWidget window;
        window.resize(1000, 650);
        QPalette light = window.palette();
        light.setColor(QPalette::Window, Qt::white);
        window.setPalette(light);
        window.setAutoFillBackground(true);
        RunbookCommandPalette palette(workspace, {}, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        workspace.setPaletteQuery(u"runbook"_s);
        workspace.setPaletteVisible(true);
        QTRY_VERIFY_WITH_TIMEOUT(!palette.graphicsEffect(), 5000);
        auto *card = palette.findChild<QWidget *>(u"paletteCard"_s);
        const QList<QWidget *> rows = palette.findChildren<QWidget *>(u"paletteRow"_s);
        QVERIFY(card && rows.size() > 1);
        const auto pixel = [&](QPoint inCard) {
            // The point is given relative to the card and translated to the window, whose picture
            // is taken from the screen. What is measured is thus what finally shows, after the
            // list has been drawn over the card.
            return window.screen()->grabWindow(window.winId()).toImage().pixelColor(card->mapTo(&window, inCard));
        };
        const auto near = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8
                && std::abs(a.blue() - b.blue()) <= 8;
        };
        const QColor line(0x34, 0x37, 0x3F);
        const int bottom = card->height() - 1;
        // The height of the second row's middle is used, so the left and right edges are tested
        // beside the list, where its fill could cover the outline.
        const int beside = rows[1]->mapTo(card, rows[1]->rect().center()).y();
        QTRY_VERIFY2_WITH_TIMEOUT(near(pixel({0, beside}), line), qPrintable(pixel({0, beside}).name()), 5000);
        QVERIFY2(near(pixel({card->width() - 1, beside}), line), qPrintable(pixel({card->width() - 1, beside}).name()));
        QVERIFY2(near(pixel({card->width() / 2, bottom}), line), qPrintable(pixel({card->width() / 2, bottom}).name()));
        // Outside the lower corners' curve the backdrop shows, far lighter than the card.
        QVERIFY2(pixel({0, bottom}).red() > 0x80, qPrintable(pixel({0, bottom}).name()));
        QVERIFY2(pixel({card->width() - 1, bottom}).red() > 0x80, qPrintable(pixel({card->width() - 1, bottom}).name()));
        saveShot(window.screen()->grabWindow(window.winId()).toImage(), u"palette-card-outline"_s);
    }

    // The host's Runbooks tab lists a runbook by its declared capabilities alone, at any
    // lifecycle stage and for a host of any session type, in the store's order.
    void hostTabListsByCapability()
    {
        Bench bench({RunbookPipelineStep::make(u"check"_s, RunbookRuntime::bash, u"true\n"_s)});
        using C = RunbookRuntimeCapability;
        const struct {
            const char *name;
            RunbookLifecycleStage stage;
            RunbookCapabilities capabilities;
            bool listed;
        } cases[] = {
            {"archived, none declared", RunbookLifecycleStage::archived, {}, true},
            {"draft, linux and cluster", RunbookLifecycleStage::draft, {C::linuxHost, C::kubernetesCluster}, true},
            {"ready, operator only", RunbookLifecycleStage::ready, {C::operatorLocal}, false},
            {"production, cluster only", RunbookLifecycleStage::production, {C::kubernetesCluster}, false},
        };
        // The Bench's own project declares no capabilities and is therefore listed as well, so it
        // is part of the expected set from the start.
        QSet<QString> listed{bench.project.metadata.name};
        for (const auto &c : cases) {
            if (c.listed)
                listed.insert(QString::fromUtf8(c.name));
            auto project = *bench.store.createProject(QString::fromUtf8(c.name), {}, RunbookCategory::custom,
                                                      RunbookRiskLevel::safe,
                                                      RunbookEnvironmentPolicy::allowedEverywhere, RunbookSource::custom);
            project.metadata.lifecycleStage = c.stage;
            project.metadata.runtimeCapabilities = c.capabilities;
            bench.writeMetadata(project);
            // The answer must be the same for the three session types: a runbook is listed when it
            // declares nothing or names Linux hosts among its capabilities. One for this computer
            // or for clusters alone is not.
            for (const SessionType type : {SessionType::ssh, SessionType::rdp, SessionType::local}) {
                Session host;
                host.type = type;
                QVERIFY2(RunbookHostRunbooks::isListed(project, host) == c.listed, c.name);
            }
        }
        QStringList expected;
        // The expected names are gathered by walking the store's list, so the comparison also
        // fixes their order and not just which ones appear.
        for (const RunbookProject &project : bench.store.projects())
            if (listed.contains(project.metadata.name))
                expected << project.metadata.name;
        const Session desk = bench.addSession(u"desk"_s, SessionType::rdp);
        const RunbookRightPanelTab::Services services{bench.app.get(), &bench.workspace, &bench.store,
                                                      bench.registry.get(), bench.coordinator.get()};
        RunbookRightPanelTab tab(desk, services);
        QStringList shown;
        for (const QAbstractButton *row : tab.findChildren<QAbstractButton *>(u"runbookRow"_s))
            shown << row->text();
        QCOMPARE(shown, expected);

        // A name far wider than the column is cut on its line: every Run pill keeps its place.
        auto wide = *bench.store.createProject(u"deploy-"_s + QString(80, u'x'), u"a description as long as "_s
                                                   + QString(60, u'y'),
                                               RunbookCategory::custom, RunbookRiskLevel::safe,
                                               RunbookEnvironmentPolicy::allowedEverywhere, RunbookSource::custom);
        bench.writeMetadata(wide);
        RunbookRightPanelTab narrow(desk, services);
        narrow.resize(240, 700);
        narrow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&narrow));
        const QList<QAbstractButton *> pills = narrow.findChildren<QAbstractButton *>(u"runPill"_s);
        QCOMPARE(pills.size(), expected.size() + 1);
        for (const QAbstractButton *pill : pills)
            QTRY_VERIFY2(pill->mapTo(&narrow, QPoint(pill->width(), 0)).x() <= narrow.width(),
                         qPrintable(u"a Run pill ends at %1 in a tab %2 wide"_s
                                        .arg(pill->mapTo(&narrow, QPoint(pill->width(), 0)).x())
                                        .arg(narrow.width())));
    }

    // Run opens the change review for the runbook on that host in the workbench and starts
    // nothing by itself; an RDP host is a Windows target, so a Python runbook can't run there.
    void hostTabRunGoesThroughReview()
    {
        Bench bench({RunbookPipelineStep::make(u"check"_s, RunbookRuntime::python, u"print(1)\n"_s)});
        const Session web = bench.addSession(u"web-1"_s, SessionType::ssh);
        const Session desk = bench.addSession(u"desk"_s, SessionType::rdp);
        const RunbookRightPanelTab::Services services{bench.app.get(), &bench.workspace, &bench.store,
                                                      bench.registry.get(), bench.coordinator.get()};
        RunbookRightPanelTab tab(web, services);
        tab.resize(320, 400);
        tab.show();
        const auto rows = tab.findChildren<QAbstractButton *>(u"runbookRow"_s);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()->text(), u"Write marker"_s);
        // The row under the pointer lights up.
        const auto rowFill = [&] { return rows.first()->grab().toImage().pixelColor(2, rows.first()->height() / 2); };
        QTest::mouseMove(rows.first(), QPoint(2, 2));
        QTRY_VERIFY(rows.first()->underMouse());
        QCOMPARE(rowFill(), QColor(u"#191A1B"_s));
        shot(tab, u"host-runbooks-tab"_s);

        // The pill creates a change in its draft state for this one host and moves the navigation
        // to the workbench. The registry stays empty, since running takes further steps there.
        button(tab, u"runPill"_s)->click();
        QVERIFY(!tab.errorLabel()->isVisible());
        QVERIFY(bench.registry->liveExecutions().isEmpty());
        QCOMPARE(bench.coordinator->liveChanges().size(), 1);
        const RunbookChange change = bench.coordinator->liveChanges().first();
        QCOMPARE(change.state, RunbookChangeState::draft);
        QCOMPARE(change.targetSnapshot.size(), 1);
        QCOMPARE(change.targetSnapshot.first().targetId, web.id);
        QCOMPARE(bench.app->navigation().sidebarSection(), SidebarSection::runbooksV2);
        QCOMPARE(bench.app->navigation().selectedRunbookProjectId(), bench.project.id);
        // The view is made after the click and still opens on the change, because the overlay is
        // kept in the workspace state and not in a view.
        auto view = bench.view();
        QCOMPARE(view->currentPage(), u"changeReview"_s);
        QCOMPARE(bench.workspace.workbenchOverlay()->changeId, change.id);

        RunbookRightPanelTab rdp(desk, services);
        QVERIFY(RunbookHostRunbooks::isListed(bench.project, desk)); // it declares no capabilities
        button(rdp, u"runPill"_s)->click();
        // This tab was never shown, so isVisible would be false for its label in either case.
        // isHidden asks for the label's own state and works without a window.
        QVERIFY(!rdp.errorLabel()->isHidden());
        QCOMPARE(rdp.errorLabel()->text(), u"This runbook has no step that can run on desk."_s);
        QCOMPARE(bench.coordinator->liveChanges().size(), 1);
        // A bash runbook is meant for Windows hosts too, but nothing runs a shell script over RDP.
        RunbookPipeline bashOnly;
        bashOnly.steps << RunbookPipelineStep::make(u"check"_s, RunbookRuntime::bash, u"true\n"_s);
        QVERIFY(bench.store.savePipeline(bashOnly, *bench.store.project(bench.project.id)));
        // The label is hidden by hand so that its return proves the second press was judged again,
        // since the message is the same as before.
        rdp.errorLabel()->hide();
        button(rdp, u"runPill"_s)->click();
        QVERIFY(!rdp.errorLabel()->isHidden());
        QCOMPARE(rdp.errorLabel()->text(), u"This runbook has no step that can run on desk."_s);
        QCOMPARE(bench.coordinator->liveChanges().size(), 1);

        // A pipeline that can't be decoded: Run starts nothing and changes nothing, and says why.
        QFile broken(bench.project.filePath(u"pipeline.json"_s));
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("{ not json");
        broken.close();
        // The navigation is set to another section and to no project, so that the checks at the
        // end can show that a failed press left it alone.
        bench.app->navigation().setSidebarSection(SidebarSection::sessions);
        bench.app->navigation().setSelectedRunbookProjectId(std::nullopt);
        RunbookRightPanelTab unreadable(web, services);
        button(unreadable, u"runPill"_s)->click();
        QVERIFY(!unreadable.errorLabel()->isHidden());
        QVERIFY2(unreadable.errorLabel()->text().startsWith(u"Couldn't read the runbook's pipeline: "_s),
                 qPrintable(unreadable.errorLabel()->text()));
        QCOMPARE(bench.coordinator->liveChanges().size(), 1);
        QCOMPARE(bench.app->navigation().sidebarSection(), SidebarSection::sessions);
        QCOMPARE(bench.app->navigation().selectedRunbookProjectId(), std::nullopt);
    }

    // A run on the host stands under IN FLIGHT once it has begun there, while the registry
    // holds it, and on no other host's tab; it goes by the run's key for the host alone.
    void hostTabShowsRunsInFlightThere()
    {
        Bench bench({RunbookPipelineStep::make(u"wait"_s, RunbookRuntime::bash, u"sleep 60\n"_s)});
        const Session web = bench.addSession(u"web-1"_s, SessionType::ssh);
        const Session other = bench.addSession(u"web-2"_s, SessionType::ssh);
        const RunbookRightPanelTab::Services services{bench.app.get(), &bench.workspace, &bench.store,
                                                      bench.registry.get(), bench.coordinator.get()};
        RunbookRightPanelTab tab(web, services);
        RunbookRightPanelTab otherTab(other, services);
        // The tabs are not on screen here, so a card counts when it would be visible if its tab
        // were shown. Hidden cards are passed over.
        const auto cards = [](const RunbookRightPanelTab &shown) {
            QList<const QWidget *> out;
            for (const QWidget *card : shown.findChildren<QWidget *>(u"inFlightRun"_s))
                if (card->isVisibleTo(&shown))
                    out << card;
            return out;
        };
        QVERIFY(cards(tab).isEmpty());
        // This computer runs the steps, under the host's id.
        RunbookResolvedTarget onHost;
        // The run's target carries the session's id but is otherwise this computer's default, so
        // the step can run here while the registry files it under the host. The tab goes by that
        // id.
        onHost.id = web.id;
        onHost.displayName = web.name;
        const auto run = bench.registry->start(bench.project, *bench.store.loadPipeline(bench.project), {onHost}, {},
                                               std::nullopt, nullptr, false);
        QTRY_COMPARE_WITH_TIMEOUT(cards(tab).size(), 1, runDeadlineMs);
        QStringList texts;
        for (const QLabel *label : cards(tab).first()->findChildren<QLabel *>())
            texts << label->text();
        QCOMPARE(texts, QStringList({bench.project.metadata.name, u"Running\u2026"_s}));
        // The second host's tab uses the same services and sees the same registry, so an empty
        // list there shows that the run is matched by host and not just by runbook.
        QVERIFY(cards(otherTab).isEmpty());
        tab.resize(320, 400);
        shot(tab, u"host-runbooks-in-flight"_s);
        bench.registry->cancel(run->executionId);
        QTRY_VERIFY_WITH_TIMEOUT(cards(tab).isEmpty(), runDeadlineMs);
    }

    // A click on the row (not its pill) opens the project in the workbench and starts nothing;
    // the library link opens the workbench with no project; each row's badge names its stage.
    void hostTabRowAndLibraryNavigate()
    {
        Bench bench({RunbookPipelineStep::make(u"check"_s, RunbookRuntime::bash, u"true\n"_s)});
        bench.project.metadata.lifecycleStage = RunbookLifecycleStage::validated;
        bench.writeMetadata(bench.project);
        const Session web = bench.addSession(u"web-1"_s, SessionType::ssh);
        const RunbookRightPanelTab::Services services{bench.app.get(), &bench.workspace, &bench.store,
                                                      bench.registry.get(), bench.coordinator.get()};
        RunbookRightPanelTab tab(web, services);
        tab.resize(320, 400);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QAbstractButton *row = button(tab, u"runbookRow"_s);
        QStringList rowTexts;
        for (const QLabel *label : row->findChildren<QLabel *>())
            rowTexts << label->text();
        QVERIFY2(rowTexts.contains(u"Validated"_s), qPrintable(rowTexts.join(u", "_s)));
        // The section keeps 8 above and below its items and 6 between them; the divider and
        // the footer follow it without spacing.
        const auto top = [&](const QWidget *w) { return w->mapTo(&tab, QPoint(0, 0)).y(); };
        const auto bottom = [&](const QWidget *w) { return top(w) + w->height(); };
        const QLabel *header = nullptr;
        for (const QLabel *label : tab.findChildren<QLabel *>())
            if (label->text() == u"AVAILABLE"_s)
                header = label;
        QVERIFY(header);
        const QWidget *divider = tab.findChild<QWidget *>(u"sectionDivider"_s);
        // From top to bottom: 8 before the caption, 6 between it and the row, 8 before the
        // divider, and the library link right at the divider's lower edge. The first is polled,
        // since the layout may still be settling.
        QTRY_COMPARE(top(header), 8);
        QCOMPARE(top(row) - bottom(header), 6);
        QCOMPARE(top(divider) - bottom(row), 8);
        QCOMPARE(top(button(tab, u"openLibrary"_s)), bottom(divider));
        // The divider is a faint white line (15 %) over the column, not the panels' border grey.
        const QColor lineColour =
            tab.grab().toImage().pixelColor(divider->mapTo(&tab, QPoint(divider->width() / 2, 0)));
        const QColor column = tab.grab().toImage().pixelColor(divider->mapTo(&tab, QPoint(divider->width() / 2, -2)));
        for (const auto &[shown, under] : {std::pair{lineColour.red(), column.red()}, std::pair{lineColour.green(), column.green()},
                                           std::pair{lineColour.blue(), column.blue()}})
            QVERIFY2(qAbs(shown - (under + (255 - under) * 0.15)) <= 1.5, qPrintable(lineColour.name()));

        // The click is placed 4 points from the left edge, away from the pill on the same row,
        // because the two do different things.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(4, row->height() / 2));
        QCOMPARE(bench.app->navigation().selectedRunbookProjectId(), bench.project.id);
        QCOMPARE(bench.app->navigation().sidebarSection(), SidebarSection::runbooksV2);
        QVERIFY(bench.coordinator->liveChanges().isEmpty());
        QVERIFY(bench.registry->liveExecutions().isEmpty());

        // The section is changed back first, so that the link has to switch it again and can't
        // pass on what the row's click had set.
        bench.app->navigation().setSidebarSection(SidebarSection::sessions);
        button(tab, u"openLibrary"_s)->click();
        QCOMPARE(bench.app->navigation().sidebarSection(), SidebarSection::runbooksV2);
        QCOMPARE(bench.app->navigation().selectedRunbookProjectId(), std::nullopt);

        using S = RunbookLifecycleStage;
        const struct {
            S stage;
            const char *label;
            const char *colour;
        } stages[] = {{S::draft, "Draft", "#94a3b8"},        {S::validated, "Validated", "#64b5f6"},
                      {S::ready, "Ready", "#4ade80"},        {S::production, "Production", "#22d3ee"},
                      {S::deprecated, "Deprecated", "#f59e0b"}, {S::archived, "Archived", "#6e6e6e"}};
        for (const auto &s : stages) {
            QCOMPARE(RunbookHostRunbooks::lifecycleLabel(s.stage), QString::fromUtf8(s.label));
            QCOMPARE(RunbookHostRunbooks::lifecycleColor(s.stage).name(), QString::fromUtf8(s.colour));
        }
    }

    // With git on for the project, the status bar's commit is the project's real HEAD; none
    // without a repository.
    void statusBarCommit()
    {
        Bench bench({RunbookPipelineStep::make(u"one"_s, RunbookRuntime::bash, u"true\n"_s)});
        bench.project.metadata.gitEnabled = true;
        bench.writeMetadata(bench.project);
        const QString folder = bench.project.folderPath;
        const auto git = [&](const QStringList &args) {
            QProcess process;
            process.setWorkingDirectory(folder);
            // The name and address are passed on the command line, so the commit does not depend
            // on a git configuration of the user running the test. The output is trimmed, as
            // rev-parse ends its answer with a line feed.
            process.start(u"git"_s, QStringList{u"-c"_s, u"user.name=t"_s, u"-c"_s, u"user.email=t@t"_s} + args);
            process.waitForFinished();
            return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        };
        git({u"init"_s, u"-q"_s});
        git({u"add"_s, u"-A"_s});
        git({u"commit"_s, u"-qm"_s, u"start"_s});
        const QString head = git({u"rev-parse"_s, u"--short=12"_s, u"HEAD"_s});
        QCOMPARE(head.size(), 12);
        auto view = bench.view();
        bench.app->navigation().setSelectedRunbookProjectId(bench.project.id);
        // The commit is looked up after the project is opened and arrives later, so it is polled.
        // Deselecting clears it at once, which the plain comparison below relies on.
        QTRY_COMPARE(bench.workspace.gitCommitShort(), std::optional<QString>(head));
        bench.app->navigation().setSelectedRunbookProjectId(std::nullopt);
        QCOMPARE(bench.workspace.gitCommitShort(), std::nullopt);
    }

    // The workbench's keys: Ctrl+J and Ctrl+Alt+B flip the panels, Ctrl+S writes the drafts,
    // Ctrl+W closes the step, Ctrl+Shift+P the palette; a focused terminal keeps Ctrl+R.
    void shortcuts()
    {
        Bench bench({RunbookPipelineStep::make(u"one"_s, RunbookRuntime::bash, u"true\n"_s)});
        bench.app->navigation().setSelectedRunbookProjectId(bench.project.id);
        bench.workspace.setSelectedTargets({TargetIdent::operatorLocal()});
        auto view = bench.view();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        // The starting state is remembered instead of assumed. Ctrl+J and Ctrl+Alt+J are each
        // pressed twice, so both must flip the panel and bring it back to this value.
        const bool bottom = bench.layout.isBottomPanelOpen();
        QTest::keyClick(view.get(), Qt::Key_J, Qt::ControlModifier);
        QCOMPARE(bench.layout.isBottomPanelOpen(), !bottom);
        QTest::keyClick(view.get(), Qt::Key_J, Qt::ControlModifier);
        QCOMPARE(bench.layout.isBottomPanelOpen(), bottom);
        QTest::keyClick(view.get(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(bench.layout.isBottomPanelOpen(), !bottom);
        QTest::keyClick(view.get(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(bench.layout.isBottomPanelOpen(), bottom);
        QTest::keyClick(view.get(), Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(bench.workspace.isGlobalSearchVisible());
        QTest::keyClick(view.get(), Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(!bench.workspace.isGlobalSearchVisible());
        QTest::keyClick(view.get(), Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(!bench.layout.isTargetsPanelOpen());
        // The layout state changes with the key, while the column is still sliding, so its
        // visibility is polled. The selected target is kept although the column is gone.
        QTRY_VERIFY(!view->targetsPanel()->isVisible()); // once it has slid out
        QCOMPARE(bench.workspace.selectedTargets().size(), 1);
        QTest::keyClick(view.get(), Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(view->targetsPanel()->isVisible());
        // The header's look: the spaced small-caps title and the small hide chevron.
        const auto *targetsTitle = view->targetsPanel()->findChild<QLabel *>(u"targetsTitle"_s);
        QVERIFY(targetsTitle && targetsTitle->text() == u"TARGETS"_s);
        // The spacing is stored in steps of 1/64: 0.6 becomes 38/64 = 0.594, which is within the
        // 0.02 allowed.
        QVERIFY(qAbs(targetsTitle->font().letterSpacing() - 0.6) < 0.02); // Qt keeps it in 1/64 steps
        QCOMPARE(targetsTitle->font().letterSpacingType(), QFont::AbsoluteSpacing);
        QCOMPARE(button(*view->targetsPanel(), u"hideTargets"_s)->iconSize(), QSize(11, 11));
        QCOMPARE(button(*view->targetsPanel(), u"hideTargets"_s)->toolTip(), u"Hide Targets"_s);
        button(*view->targetsPanel(), u"hideTargets"_s)->click();
        QVERIFY(!bench.layout.isTargetsPanelOpen());
        QCOMPARE(bench.workspace.selectedTargets().size(), 1);

        const QUuid step = view->model().pipeline().steps.first().id;
        bench.workspace.setStepDraft(step, u"echo saved\n"_s);
        QTest::keyClick(view.get(), Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(bench.store.loadPipeline(bench.project)->steps.first().script, u"echo saved\n"_s,
                                  editorPageDeadline);
        // Saving writes the draft to the file but does not remove it from the shared state, so a
        // draft being present does not mean that it is unsaved.
        QVERIFY(bench.workspace.stepDrafts().contains(step));
        QTest::keyClick(view.get(), Qt::Key_W, Qt::ControlModifier);
        QVERIFY(!bench.workspace.activeStepId());
        QTest::keyClick(view.get(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(bench.workspace.isPaletteVisible());
        QTest::keyClick(view.get(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!bench.workspace.isPaletteVisible());

        // The terminal is placed in the view as a child and given the focus. Ctrl+R has a meaning
        // of its own in a shell, so the workbench must let the key through to it.
        auto *terminal = new TerminalView(view.get());
        terminal->show();
        terminal->setFocus();
        QTRY_VERIFY(terminal->hasFocus());
        QTest::keyClick(terminal, Qt::Key_R, Qt::ControlModifier);
        QVERIFY(!bench.workspace.workbenchOverlay());
        terminal->clearFocus();
        view->setFocus();
        // The same key is sent again once the terminal has lost the focus. Now the change opens,
        // so the focus alone made the difference.
        QTest::keyClick(view.get(), Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(bench.workspace.workbenchOverlay(), editorPageDeadline);
    }

    // Palette commands by id: each does its one thing; unknown ids nothing.
    void paletteCommands()
    {
        Bench bench({RunbookPipelineStep::make(u"one"_s, RunbookRuntime::bash, u"true\n"_s)});
        bench.app->navigation().setSelectedRunbookProjectId(bench.project.id);
        auto view = bench.view();
        RunbookWorkbenchModel &model = view->model();
        using Tab = RunbookWorkspaceState::BottomTab;
        model.handlePaletteCommand(u"openAudit"_s);
        QVERIFY(bench.layout.isBottomPanelOpen());
        QCOMPARE(bench.workspace.bottomPanelTab(), Tab::audit);
        model.handlePaletteCommand(u"openPipeline"_s);
        QCOMPARE(bench.workspace.bottomPanelTab(), Tab::diagram);
        model.handlePaletteCommand(u"togglePanel"_s);
        QVERIFY(!bench.layout.isBottomPanelOpen());

        model.handlePaletteCommand(u"addStep"_s);
        QCOMPARE(model.pipeline().steps.size(), 2);
        // The new step is read from the file and not from the model, which shows that adding a
        // step saves it straight away with its starter script.
        const RunbookPipelineStep added = bench.store.loadPipeline(bench.project)->steps.last();
        QCOMPARE(added.title, u"New step"_s);
        QCOMPARE(added.script, u"#!/usr/bin/env bash\nset -euo pipefail\necho hello\n"_s);
        QCOMPARE(bench.workspace.activeStepId(), added.id);
        model.handlePaletteCommand(u"closeTab"_s);
        // The added step was the active tab, so closing it must make another one active or none.
        // Reopening takes it out of the list of closed tabs, as checked below.
        QVERIFY(bench.workspace.activeStepId() != added.id);
        model.handlePaletteCommand(u"reopenTab"_s);
        QCOMPARE(bench.workspace.activeStepId(), added.id);
        QVERIFY(!bench.workspace.recentlyClosed().contains(added.id));
        // A second add makes another step of the same title, saved with the step defaults.
        model.handlePaletteCommand(u"runbookAddStep"_s);
        const QList<RunbookPipelineStep> saved = bench.store.loadPipeline(bench.project)->steps;
        QCOMPARE(saved.size(), 3);
        QCOMPARE(saved.last().title, u"New step"_s);
        QVERIFY(saved.last().id != added.id);
        QCOMPARE(saved.last().runtime, RunbookRuntime::bash);
        QCOMPARE(saved.last().timeoutSeconds, 300);
        QCOMPARE(saved.last().expectedExitCodes, QList<qint64>{0});
        QCOMPARE(bench.workspace.activeStepId(), saved.last().id);
        // Ids match exactly, letter case included.
        model.handlePaletteCommand(u"OpenAudit"_s);
        QVERIFY(!bench.layout.isBottomPanelOpen());
        QCOMPARE(bench.workspace.bottomPanelTab(), Tab::diagram);
        // Without a project no step is added.
        bench.app->navigation().setSelectedRunbookProjectId(std::nullopt);
        model.handlePaletteCommand(u"runbookAddStep"_s);
        QCOMPARE(bench.store.loadPipeline(bench.project)->steps.size(), 3);
        bench.app->navigation().setSelectedRunbookProjectId(bench.project.id);

        model.handlePaletteCommand(u"openChanges"_s);
        QVERIFY(!bench.workspace.collapsedExplorerSections().contains(RunbookWorkspaceState::ExplorerSection::changes));
        const auto before = bench.workspace.workbenchOverlay();
        model.handlePaletteCommand(u"noSuchCommand"_s);
        // The overlay is compared with its value before the unknown id. No command fell back to a
        // default action.
        QCOMPARE(bench.workspace.workbenchOverlay(), before);
        model.handlePaletteCommand(u"runbookCreate"_s);
        QCOMPARE(view->currentPage(), u"newRunbook"_s);
    }

    // Each "open…" command opens the bottom panel on its own tab (from closed, and from open on
    // another tab); the flags and sections the other commands set.
    void paletteOpensPanelsAndSections()
    {
        Bench bench({RunbookPipelineStep::make(u"one"_s, RunbookRuntime::bash, u"true\n"_s)});
        bench.app->navigation().setSelectedRunbookProjectId(bench.project.id);
        auto view = bench.view();
        RunbookWorkbenchModel &model = view->model();
        using Tab = RunbookWorkspaceState::BottomTab;
        const QList<std::pair<QString, Tab>> tabs{
            {u"openProblems"_s, Tab::problems}, {u"openOutput"_s, Tab::output}, {u"openTerminal"_s, Tab::terminal},
            {u"openSSH"_s, Tab::ssh},           {u"openRDP"_s, Tab::rdp},       {u"openAudit"_s, Tab::audit},
            {u"openTimeline"_s, Tab::timeline}, {u"openRuns"_s, Tab::runs},     {u"openPipeline"_s, Tab::diagram},
        };
        // The nine commands are run from a closed panel and from an open one. In both cases the
        // result must be an open panel on the named tab, so these commands do not toggle.
        for (const bool startOpen : {false, true})
            for (const auto &[id, tab] : tabs) {
                bench.layout.setBottomPanelOpen(startOpen);
                // Another tab is selected first, the problems tab for the runs command and the
                // runs tab for the others, so that the expected tab is never the one already
                // showing.
                bench.workspace.setBottomPanelTab(tab == Tab::runs ? Tab::problems : Tab::runs);
                model.handlePaletteCommand(id);
                QVERIFY2(bench.layout.isBottomPanelOpen(), qPrintable(id));
                QVERIFY2(bench.workspace.bottomPanelTab() == tab, qPrintable(id));
            }

        const bool targetsOpen = bench.layout.isTargetsPanelOpen();
        model.handlePaletteCommand(u"toggleTargets"_s);
        QCOMPARE(bench.layout.isTargetsPanelOpen(), !targetsOpen);
        model.handlePaletteCommand(u"toggleTargets"_s);
        QCOMPARE(bench.layout.isTargetsPanelOpen(), targetsOpen);

        model.handlePaletteCommand(u"quickOpen"_s);
        QVERIFY(bench.workspace.isQuickOpenVisible());
        using Section = RunbookWorkspaceState::ExplorerSection;
        bench.workspace.setCollapsedExplorerSections({Section::runbooks, Section::history, Section::problems});
        model.handlePaletteCommand(u"openExplorer"_s);
        model.handlePaletteCommand(u"openHistory"_s);
        // Of the three folded sections the two commands have unfolded theirs, and the third keeps
        // its state. Repeating the first command changes nothing, so it unfolds and does not
        // toggle.
        QCOMPARE(bench.workspace.collapsedExplorerSections(), EnumSet<Section>{Section::problems});
        model.handlePaletteCommand(u"openExplorer"_s);
        QCOMPARE(bench.workspace.collapsedExplorerSections(), EnumSet<Section>{Section::problems});
    }

    // The commands of the editor and the terminal: save all writes the drafts to the file,
    // reopen brings the closed steps back newest first, clear empties the terminal, search
    // only ever shows, run opens the review, the language command the picker of the step.
    void paletteEditorAndTerminalCommands()
    {
        Bench bench({RunbookPipelineStep::make(u"one"_s, RunbookRuntime::bash, u"true\n"_s),
                     RunbookPipelineStep::make(u"two"_s, RunbookRuntime::bash, u"true\n"_s)});
        bench.app->navigation().setSelectedRunbookProjectId(bench.project.id);
        bench.workspace.setSelectedTargets({TargetIdent::operatorLocal()});
        auto view = bench.view();
        RunbookWorkbenchModel &model = view->model();
        const QUuid one = model.pipeline().steps.at(0).id;
        const QUuid two = model.pipeline().steps.at(1).id;

        bench.workspace.setStepDraft(one, u"echo kept\n"_s);
        model.handlePaletteCommand(u"saveAll"_s);
        QTRY_COMPARE_WITH_TIMEOUT(bench.store.loadPipeline(bench.project)->steps.first().script, u"echo kept\n"_s,
                                  editorPageDeadline);

        bench.workspace.openStep(one);
        bench.workspace.openStep(two);
        // Step one is closed before step two, so two is the most recent. Reopening takes the
        // latest first and then goes back to one, which is also the active step for the language
        // command below.
        bench.workspace.closeStep(one);
        bench.workspace.closeStep(two);
        model.handlePaletteCommand(u"reopenTab"_s);
        QCOMPARE(bench.workspace.activeStepId(), two);
        model.handlePaletteCommand(u"reopenTab"_s);
        QCOMPARE(bench.workspace.activeStepId(), one);

        model.handlePaletteCommand(u"runbookLanguage"_s);
        QVERIFY(bench.workspace.isLanguagePickerVisible());
        QCOMPARE(bench.workspace.languagePickerTargetStepId(), std::optional(one));
        bench.workspace.setLanguagePickerVisible(false);

        bench.workspace.setTerminalLines(
            {RunbookWorkspaceState::TerminalLine{QUuid::createUuid(), QDateTime::currentDateTimeUtc(), u"$ ls"_s}});
        model.handlePaletteCommand(u"clearTerminal"_s);
        QVERIFY(bench.workspace.terminalLines().isEmpty());

        // Run twice, the command leaves the search visible both times, whereas the keyboard
        // shortcut for it toggles.
        for (int i = 0; i < 2; ++i) {
            model.handlePaletteCommand(u"globalSearch"_s);
            QVERIFY(bench.workspace.isGlobalSearchVisible());
        }

        QVERIFY(!bench.workspace.workbenchOverlay());
        model.handlePaletteCommand(u"run"_s);
        QTRY_VERIFY_WITH_TIMEOUT(bench.workspace.workbenchOverlay(), editorPageDeadline);
    }

    // Welcome → New Runbook (or the new-runbook request) → the page; Create makes the project with the language's starter
    // and opens it; a blank name does nothing; Cancel returns to where it was.
    void newRunbookPage()
    {
        Bench bench;
        auto view = bench.view();
        button(*view, u"newRunbookButton"_s)->click();
        QCOMPARE(view->currentPage(), u"newRunbook"_s);
        auto *page = qobject_cast<RunbookNewProjectTabView *>(view->page());
        QVERIFY(page);
        QVERIFY(!page->createButton()->isEnabled());
        // The three field captions, upper-cased and letter-spaced.
        QStringList captions;
        for (const QLabel *caption : page->findChildren<QLabel *>(u"fieldCaption"_s)) {
            captions << caption->text();
            // Half a point is exactly 32/64, so the tolerance matters little here. It is the same
            // check as for the title of the targets column.
            QVERIFY(qAbs(caption->font().letterSpacing() - 0.5) < 0.02); // Qt keeps it in 1/64 steps
        }
        QCOMPARE(captions, (QStringList{u"RUNBOOK NAME"_s, u"LANGUAGE"_s, u"FIRST STEP"_s}));
        // The header strip's bottom line runs beside the tab chip but not under it.
        {
            QWidget *strip = page->findChild<QWidget *>(u"headerStrip"_s);
            const QWidget *chip = page->findChild<QWidget *>(u"tabChip"_s);
            QVERIFY(strip && chip);
            // The last pixel row of the strip is read in two places: under the middle of the chip
            // it must have the page's fill, so the chip seems joined to the page, and near the
            // right end it must not, as the line is there.
            const QImage image = strip->grab().toImage();
            const int bottom = image.height() - 1;
            QCOMPARE(image.pixelColor(chip->geometry().center().x(), bottom), QColor(0x19, 0x1A, 0x1B));
            QVERIFY(image.pixelColor(image.width() - 4, bottom) != QColor(0x19, 0x1A, 0x1B));
        }
        // A name of blanks is refused silently: no project is added to the one the Bench made, and
        // no error is shown. The disabled button alone tells the operator.
        page->nameField()->setText(u"   "_s);
        QTest::keyClick(page->nameField(), Qt::Key_Return);
        QCOMPARE(bench.store.projects().size(), 1);
        QVERIFY(!page->errorLabel()->isVisible());
        // Line breaks are blank too.
        page->nameField()->setText(u" \n\t\r\n "_s);
        QVERIFY(!page->createButton()->isEnabled());
        QTest::keyClick(page->nameField(), Qt::Key_Return);
        QCOMPARE(bench.store.projects().size(), 1);
        // The language row names the editor's language shortcut (a label only).
        const QLabel *shortcutHint = page->languageButton()->findChild<QLabel *>(u"languageShortcutHint"_s);
        QVERIFY(shortcutHint && shortcutHint->isVisibleTo(page));
        QCOMPARE(shortcutHint->text(), u"Ctrl+Shift+M"_s);
        button(*page, u"cancelButton"_s)->click();
        QCOMPARE(view->currentPage(), u"welcome"_s);

        // The notification is the other way to this page, from outside the workbench, and is
        // delivered within the call.
        bench.app->services().notifications->post(NotificationNames::runbookNewRunbookRequested);
        QCOMPARE(view->currentPage(), u"newRunbook"_s);
        page = qobject_cast<RunbookNewProjectTabView *>(view->page());
        page->nameField()->setText(u"  deploy-api "_s);
        // The step's name is left blank, so the fixed name is used: the saved step is called
        // "step1" further down. The runbook's name loses the blanks around it.
        page->firstStepField()->setText(u" "_s);
        // The language row opens the picker over the page; Escape closes the picker alone.
        page->languageButton()->click();
        QVERIFY(page->languagePicker() && page->languagePicker()->isVisible());
        QVERIFY(page->languagePicker()->findChild<QPropertyAnimation *>(u"motionFadeIn"_s, Qt::FindDirectChildrenOnly));
        QTRY_VERIFY(page->languagePicker()->field()->hasFocus());
        QTest::keyClick(page->languagePicker()->field(), Qt::Key_Escape);
        // The picker's pointer becomes null when it has closed, while a separate widget still
        // fades out over the page. The page itself must remain, so Escape may not travel on to it.
        QTRY_VERIFY(!page->languagePicker());
        QVERIFY(page->findChild<QWidget *>(u"motionFadeOut"_s)); // the picker fades out over the page
        QCOMPARE(view->currentPage(), u"newRunbook"_s);
        page->languageButton()->click();
        QTRY_VERIFY(page->languagePicker()->field()->hasFocus());
        QTest::keyClicks(page->languagePicker()->field(), u"go"_s);
        // The page is narrower than the picker's usual width: the panel fits inside it.
        const QWidget *panel = page->languagePicker()->findChild<QWidget *>(u"overlayPanel"_s);
        // The panel is compared with the page's rectangle and not with the window's, since the
        // picker lies over the page alone and must give up some of its usual width here.
        QTRY_VERIFY(page->rect().contains(panel->geometry()));
        shot(*view, u"workbench-new-runbook-language"_s);
        QTest::keyClick(page->languagePicker()->field(), Qt::Key_Return);
        QTRY_VERIFY(!page->languagePicker());
        shot(*view, u"workbench-new-runbook"_s);
        QVERIFY(page->createButton()->isEnabled());
        page->createButton()->click();
        QCOMPARE(bench.store.projects().size(), 2);
        // Creating also selects the new project, so its id is taken from the navigation. The
        // editor then shows that project's first step without any further action.
        const auto created = *bench.store.project(*bench.app->navigation().selectedRunbookProjectId());
        QCOMPARE(created.metadata.name, u"deploy-api"_s);
        const RunbookPipeline pipeline = *bench.store.loadPipeline(created);
        QCOMPARE(pipeline.steps.size(), 1);
        QCOMPARE(pipeline.steps.first().title, u"step1"_s);
        QCOMPARE(pipeline.steps.first().runtime, RunbookRuntime::go);
        QCOMPARE(pipeline.steps.first().script,
                 u"package main\n\nimport \"fmt\"\n\nfunc main() {\n    fmt.Println(\"hello\")\n}\n"_s);
        QCOMPARE(view->currentPage(), u"editor"_s);
        QCOMPARE(view->model().pipeline().steps.first().id, pipeline.steps.first().id);
    }

    // Create writes one custom project whose one step carries the starter script of its
    // language with the fixed step settings, whatever the language; the page shows the
    // language's extension after the step name.
    void newRunbookWritesItsLanguagesStarter_data()
    {
        QTest::addColumn<int>("runtimeIndex");
        QTest::addColumn<QString>("stepName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("extension");
        const QString bash = u"#!/usr/bin/env bash\nset -euo pipefail\n"_s;
        // The columns are the language, the typed step name, the title it becomes, the starter
        // script and the shown extension. Names are trimmed, and a blank one, be it empty or a
        // line feed, becomes "step1". The row for the local language expects the same script as
        // bash.
        QTest::newRow("bash") << int(RunbookRuntime::bash) << u"step1"_s << u"step1"_s << bash << u".sh"_s;
        QTest::newRow("local shares bash") << int(RunbookRuntime::local) << u"  prep  "_s << u"prep"_s << bash << u".sh"_s;
        QTest::newRow("python") << int(RunbookRuntime::python) << u"run it"_s << u"run it"_s
                                << u"#!/usr/bin/env python3\n"_s << u".py"_s;
        QTest::newRow("powershell") << int(RunbookRuntime::powershell) << u"ps"_s << u"ps"_s
                                    << u"# PowerShell script\n$ErrorActionPreference = 'Stop'\n"_s << u".ps1"_s;
        QTest::newRow("terraform") << int(RunbookRuntime::terraform) << u"\n"_s << u"step1"_s
                                   << u"terraform {\n  required_version = \">= 1.0\"\n}\n"_s << u".tf"_s;
        QTest::newRow("ansible") << int(RunbookRuntime::ansible) << u"play"_s << u"play"_s
                                 << u"- hosts: all\n  tasks:\n"_s << u".yml"_s;
        QTest::newRow("kubectl") << int(RunbookRuntime::kubectl) << u"apply"_s << u"apply"_s
                                 << u"apiVersion: v1\nkind: ConfigMap\nmetadata:\n  name: example\n"_s << u".yaml"_s;
        QTest::newRow("helm") << int(RunbookRuntime::helm) << u""_s << u"step1"_s << u"# Helm values overrides\n"_s
                              << u".yaml"_s;
        QTest::newRow("go") << int(RunbookRuntime::go) << u"main"_s << u"main"_s
                            << u"package main\n\nimport \"fmt\"\n\nfunc main() {\n    fmt.Println(\"hello\")\n}\n"_s
                            << u".go"_s;
    }
    void newRunbookWritesItsLanguagesStarter()
    {
        QFETCH(int, runtimeIndex);
        const auto runtime = RunbookRuntime(runtimeIndex);
        QFETCH(QString, stepName);
        QFETCH(QString, title);
        QFETCH(QString, script);
        QFETCH(QString, extension);
        Bench bench;
        auto view = bench.view();
        button(*view, u"newRunbookButton"_s)->click();
        auto *page = qobject_cast<RunbookNewProjectTabView *>(view->page());
        QVERIFY(page);
        page->setRuntime(runtime);
        QCOMPARE(page->findChild<QLabel *>(u"stepExtension"_s)->text(), extension);
        // Blanks and the line feed at the ends go, while the two blanks inside the name are kept,
        // as compared below.
        page->nameField()->setText(u" nightly  backup \n"_s);
        page->firstStepField()->setText(stepName);
        // Return is pressed in the step's field and not in the name field, so the form is sent
        // from there too. Selecting the new project and clearing the overlay have happened by the
        // time the key press returns.
        QTest::keyClick(page->firstStepField(), Qt::Key_Return);

        const auto id = bench.app->navigation().selectedRunbookProjectId();
        QVERIFY(id);
        QCOMPARE(bench.workspace.workbenchOverlay(), std::nullopt);
        const RunbookProject created = *bench.store.project(*id);
        QCOMPARE(created.metadata.name, u"nightly  backup"_s);
        QCOMPARE(created.metadata.description, QString());
        QCOMPARE(created.metadata.category, RunbookCategory::custom);
        QCOMPARE(created.metadata.riskLevel, RunbookRiskLevel::safe);
        QCOMPARE(created.metadata.environmentPolicy, RunbookEnvironmentPolicy::allowedEverywhere);
        QCOMPARE(created.metadata.source, RunbookSource::custom);
        const RunbookPipeline pipeline = *bench.store.loadPipeline(created);
        QCOMPARE(pipeline.steps.size(), 1);
        RunbookPipeline expected;
        RunbookPipelineStep step;
        // The id is made anew for each step and can't be known beforehand, so it is copied from
        // the result. The other fields are set by hand, which makes the comparison of whole
        // pipelines notice any other difference.
        step.id = pipeline.steps.first().id;
        step.title = title;
        step.runtime = runtime;
        step.script = script;
        step.timeoutSeconds = 300;
        step.retries = 0;
        step.retryBackoffSeconds = 5;
        step.stopOnFailure = true;
        step.expectedExitCodes = {0};
        step.condition = RunbookCondition::always();
        step.riskLevel = RunbookRiskLevel::safe;
        expected.steps = {step};
        QCOMPARE(pipeline, expected);
        QVERIFY(!pipeline.steps.first().scriptFile && !pipeline.steps.first().requiresConfirmation
                && !pipeline.steps.first().evidenceCapture && pipeline.version == 1 && !pipeline.rollback
                && pipeline.runPolicy.kind == RunbookRunPolicy::Kind::sequential);
    }

    // Return is the page's default action: from a text field or with the focus on one of the
    // page's buttons it makes exactly one project.
    void newRunbookReturnCreatesOnce_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::newRow("name field") << u"name"_s;
        QTest::newRow("language button") << u"language"_s;
        QTest::newRow("cancel button") << u"cancel"_s;
    }
    void newRunbookReturnCreatesOnce()
    {
        QFETCH(QString, focus);
        Bench bench;
        auto view = bench.view();
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        button(*view, u"newRunbookButton"_s)->click();
        auto *page = qobject_cast<RunbookNewProjectTabView *>(view->page());
        QVERIFY(page);
        const qsizetype before = bench.store.projects().size();
        page->nameField()->setText(u"api"_s);
        // The three controls have different classes, so each is cast to QWidget to give the
        // conditional expression one type.
        QWidget *target = focus == u"name" ? static_cast<QWidget *>(page->nameField())
                          : focus == u"language" ? static_cast<QWidget *>(page->languageButton())
                                                 : static_cast<QWidget *>(button(*page, u"cancelButton"_s));
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        // The key goes to the focused control. On the cancel button it must still create the
        // runbook, and on the language button it must not open the picker.
        QTest::keyClick(target, Qt::Key_Return);
        // Exactly one more project: the control with the focus and the page's default action could
        // both react to the same key, and two projects would be the result.
        QCOMPARE(bench.store.projects().size(), before + 1);
        QVERIFY(bench.app->navigation().selectedRunbookProjectId());
        QCOMPARE(bench.workspace.workbenchOverlay(), std::nullopt);
    }

    // A pipeline that did not save leaves its project behind, empty, and says why; Create
    // again makes a further project of its own.
    void newRunbookRetryMakesAFurtherProject()
    {
        QTemporaryDir dir;
        RunbookProjectStore store{[&] { return std::optional<QString>(dir.filePath(u"Runbooks"_s)); }};
        const auto block = blockPipelineWrites(store);
        RunbookNewRunbook creator(store);
        // The project is created first and its pipeline saved afterwards. With the save blocked
        // the call returns an error text, yet the project is already in the store, as the count
        // shows.
        const auto failed = creator.create(u"api"_s, u"deploy"_s, RunbookRuntime::python);
        QVERIFY(!failed);
        QVERIFY(!failed.error().isEmpty());
        QCOMPARE(store.projects().size(), 1);
        const RunbookProject leftBehind = store.projects().first();
        QObject::disconnect(block);
        // The folder that stood in the pipeline file's place is removed, so the project left
        // behind simply has no pipeline file. Reading it at the end gives an empty pipeline and
        // not an error.
        QVERIFY(QDir(leftBehind.filePath(RunbookProjectStore::pipelineFileName)).removeRecursively());
        const auto created = creator.create(u"api"_s, u"deploy"_s, RunbookRuntime::python);
        QVERIFY(created);
        // A second call with the same name does not take up the project left behind but makes one
        // with an id of its own, so two projects of the same name exist.
        QVERIFY(created->id != leftBehind.id);
        store.reload();
        QCOMPARE(store.projects().size(), 2);
        QCOMPARE(store.loadPipeline(*created)->steps.first().script, u"#!/usr/bin/env python3\n"_s);
        QVERIFY(store.project(leftBehind.id));
        QVERIFY(store.loadPipeline(leftBehind)->steps.isEmpty());
    }

    // On the page: the failed save shows the store's text and the page stays with what was
    // typed; each further Create is another project.
    void newRunbookPageShowsAFailedSave()
    {
        Bench bench;
        auto view = bench.view();
        button(*view, u"newRunbookButton"_s)->click();
        auto *page = qobject_cast<RunbookNewProjectTabView *>(view->page());
        QVERIFY(page);
        // Blocking begins after the page is open and acts when the store announces the new
        // project. Each press therefore runs into the failed save anew.
        const auto block = blockPipelineWrites(bench.store);
        page->nameField()->setText(u"api"_s);
        const qsizetype before = bench.store.projects().size();
        for (qsizetype attempt = 1; attempt <= 2; ++attempt) {
            page->createButton()->click();
            QCOMPARE(bench.store.projects().size(), before + attempt);
            QCOMPARE(view->currentPage(), u"newRunbook"_s);
            // The page is the same object after each failure, so what was typed is still in it.
            // Nothing is selected either, since the half-made project must not be opened.
            QCOMPARE(view->page(), page);
            QVERIFY(page->errorLabel()->isVisibleTo(page));
            QVERIFY(!page->errorLabel()->text().isEmpty());
            QCOMPARE(bench.app->navigation().selectedRunbookProjectId(), std::nullopt);
            QCOMPARE(page->nameField()->text(), u"api"_s);
        }
        QObject::disconnect(block);
    }

    // A retry under another name makes the project under that name; the one left behind keeps
    // its own name.
    void newRunbookRetryUnderAnotherName()
    {
        QTemporaryDir dir;
        RunbookProjectStore store{[&] { return std::optional<QString>(dir.filePath(u"Runbooks"_s)); }};
        const auto block = blockPipelineWrites(store);
        RunbookNewRunbook creator(store);
        QVERIFY(!creator.create(u"api"_s, u"deploy"_s, RunbookRuntime::bash));
        QObject::disconnect(block);
        const RunbookProject leftBehind = store.projects().first();
        QVERIFY(QDir(leftBehind.filePath(RunbookProjectStore::pipelineFileName)).removeRecursively());

        const auto renamed = creator.create(u" payments "_s, u"deploy"_s, RunbookRuntime::bash);
        QVERIFY(renamed);
        QVERIFY(renamed->id != leftBehind.id);
        QCOMPARE(renamed->metadata.name, u"payments"_s);
        store.reload();
        QCOMPARE(store.projects().size(), 2);
        // The names are told apart by id: the failed attempt keeps "api", and the second, trimmed,
        // is "payments". The store was reloaded before, so both names come from disk.
        for (const RunbookProject &p : store.projects())
            QCOMPARE(p.metadata.name, p.id == leftBehind.id ? u"api"_s : u"payments"_s);
    }

    // The editor page tells of an edit a moment after it is made: Save, Run and a switch of
    // step right after typing still take the last keystrokes, each to its own step.
    void saveRunAndSwitchRightAfterTypingKeepTheLastKeystrokes()
    {
        Bench bench({RunbookPipelineStep::make(u"one"_s, RunbookRuntime::bash, u"true\n"_s),
                     RunbookPipelineStep::make(u"two"_s, RunbookRuntime::bash, u"false\n"_s)});
        bench.app->navigation().setSelectedRunbookProjectId(bench.project.id);
        bench.workspace.setSelectedTargets({TargetIdent::operatorLocal()});
        auto view = bench.view();
        const QUuid one = view->model().pipeline().steps[0].id;
        const QUuid two = view->model().pipeline().steps[1].id;
        RunbookEditorTabsView *tabs = loadedEditor(*view, u"true\n"_s);
        QVERIFY(tabs);
        QVERIFY(QTest::qWaitForWindowActive(view.get()));

        // There is deliberately no wait between the typing and the key press. The draft has not
        // arrived yet, so saving has to ask the editor for its current text first.
        typeScript(*tabs, u"echo saved\n"_s);
        QTest::keyClick(view.get(), Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(bench.store.loadPipeline(bench.project)->steps[0].script, u"echo saved\n"_s,
                                  editorPageDeadline);

        // The same race with Run: the new text must be in the change's snapshot, and the text
        // saved a moment ago would be the wrong one.
        typeScript(*tabs, u"echo reviewed\n"_s);
        QTest::keyClick(view.get(), Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(view->currentPage(), u"changeReview"_s, editorPageDeadline);
        const QUuid changeId = bench.workspace.workbenchOverlay()->changeId;
        QCOMPARE(bench.coordinator->liveChanges()[changeId].pipelineSnapshot.steps[0].script, u"echo reviewed\n"_s);
        button(*view, u"cancelReviewButton"_s)->click();

        // The change review had replaced the editor page, so the tabs are fetched again and waited
        // for until they show the draft. The earlier pointer belongs to a page that may be gone.
        tabs = loadedEditor(*view, u"echo reviewed\n"_s);
        QVERIFY(tabs);
        typeScript(*tabs, u"echo switched\n"_s);
        // The step is switched while the last edit is still on its way. The text must be filed
        // under the step it was typed in, although another one is active when it arrives.
        bench.workspace.openStep(two);
        QTRY_COMPARE_WITH_TIMEOUT(bench.workspace.stepDrafts().value(one), u"echo switched\n"_s, editorPageDeadline);
        QTRY_COMPARE_WITH_TIMEOUT(runEditorScript(tabs->editor()->host().webView()->page(),
                                                  u"monaco.editor.getEditors()[0].getModel().getValue()"_s)
                                      .toString(),
                                  u"false\n"_s, editorPageDeadline);
        // The second step either has no draft or has one equal to its own script. The lookup's
        // default makes both pass, and just text from the first step would fail.
        QCOMPARE(bench.workspace.stepDrafts().value(two, u"false\n"_s), u"false\n"_s);
    }

    // The explorer, the editor tabs and the workbench work on one pipeline: a step renamed in
    // the explorer and a script typed in the editor are both saved by Ctrl+S, neither writes
    // over the other; a step added through the explorer's language picker is the workbench's
    // too. A pipeline that can't be read leaves nothing of the runbook opened before.
    void explorerEditorAndWorkbenchShareOnePipeline()
    {
        Bench bench({RunbookPipelineStep::make(u"one"_s, RunbookRuntime::bash, u"true\n"_s)});
        bench.app->navigation().setSelectedRunbookProjectId(bench.project.id);
        auto view = bench.view();
        auto *explorer = qobject_cast<RunbookExplorerView *>(view->explorer());
        QVERIFY(explorer);
        const QUuid step = view->model().pipeline().steps.first().id;
        RunbookEditorTabsView *tabs = loadedEditor(*view, u"true\n"_s);
        QVERIFY(tabs);
        QTRY_COMPARE(explorer->stepRows().size(), 1);
        shot(*view, u"workbench-explorer-editor"_s);

        typeScript(*tabs, u"echo typed\n"_s);
        // The draft is waited for before renaming, so that an unsaved script and a changed title
        // exist side by side. The save that follows must then contain both.
        QTRY_COMPARE_WITH_TIMEOUT(bench.workspace.stepDrafts().value(step), u"echo typed\n"_s, editorPageDeadline);
        explorer->beginRename(step);
        QLineEdit *rename = nullptr;
        QTRY_VERIFY((rename = explorer->findChild<QLineEdit *>(u"renameField"_s)));
        rename->selectAll();
        QTest::keyClicks(rename, u"renamed"_s);
        QTest::keyClick(rename, Qt::Key_Return);
        QCOMPARE(view->model().pipeline().steps.first().title, u"renamed"_s);
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QTest::keyClick(view.get(), Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(bench.store.loadPipeline(bench.project)->steps.first().script, u"echo typed\n"_s,
                                  editorPageDeadline);
        QCOMPARE(bench.store.loadPipeline(bench.project)->steps.first().title, u"renamed"_s);
        // Ctrl+S with the name still being typed saves that name the first time.
        explorer->beginRename(step);
        QTRY_VERIFY((rename = explorer->findChild<QLineEdit *>(u"renameField"_s)));
        rename->selectAll();
        QTest::keyClicks(rename, u"named"_s);
        // The key is sent to the field in which the name is still being typed. It has to finish
        // the renaming first and then save, and the file is compared at once, without polling.
        QTest::keyClick(rename, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(bench.store.loadPipeline(bench.project)->steps.first().title, u"named"_s);
        QVERIFY(!explorer->isRenaming());

        // The step is added by way of the explorer's row and the language picker, yet the model,
        // the file and the active tab must all know of it, since they share one pipeline.
        QTest::mouseClick(explorer->findChild<RunbookExplorerRow *>(u"addScriptRow"_s), Qt::LeftButton);
        QTRY_VERIFY(view->languagePicker() && view->languagePicker()->isVisible());
        auto *picker = qobject_cast<RunbookLanguageQuickPick *>(view->languagePicker());
        QTRY_VERIFY(picker->field()->hasFocus());
        QTest::keyClicks(picker->field(), u"python"_s);
        QTest::keyClick(picker->field(), Qt::Key_Return);
        QTRY_VERIFY(!view->languagePicker());
        QCOMPARE(view->model().pipeline().steps.size(), 2);
        QCOMPARE(view->model().pipeline().steps[1].runtime, RunbookRuntime::python);
        QCOMPARE(bench.store.loadPipeline(bench.project)->steps.size(), 2);
        QCOMPARE(bench.workspace.activeStepId(), view->model().pipeline().steps[1].id);

        // Another runbook whose pipeline file is not JSON: the problem is listed and nothing
        // of the first runbook stays to be reviewed under the second one's name.
        const RunbookProject broken = *bench.store.createProject(
            u"Broken"_s, {}, RunbookCategory::custom, RunbookRiskLevel::safe, RunbookEnvironmentPolicy::allowedEverywhere,
            RunbookSource::custom);
        // The file is there but holds no JSON, unlike the runbook without a file, which counts as
        // empty. Here a problem is listed, and the explorer says that the runbook could not be
        // read.
        QVERIFY(writeRunbookFile(broken.filePath(RunbookProjectStore::pipelineFileName), "not json"));
        bench.workspace.setSelectedTargets({TargetIdent::operatorLocal()});
        bench.app->navigation().setSelectedRunbookProjectId(broken.id);
        QVERIFY(std::ranges::any_of(bench.workspace.problems(), [](const RunbookWorkspaceState::Problem &problem) {
            return problem.title.startsWith(u"Failed to load pipeline: ");
        }));
        QVERIFY(view->model().pipeline().steps.isEmpty());
        QVERIFY2(explorer->noticeText().startsWith(u"The runbook could not be read: "_s), qPrintable(explorer->noticeText()));
        // A target is selected, so the selection is not what prevents the change. It is refused
        // because the pipeline could not be loaded, and calling openChangeReview directly must not
        // get round that.
        QVERIFY(!view->model().canReview());
        view->model().openChangeReview();
        QVERIFY(bench.coordinator->liveChanges().isEmpty());
        // Nor does an edit write the empty stand-in over the unreadable file.
        QVERIFY(!view->model().explorer().appendStep(RunbookPipelineStep::make(u"added"_s, RunbookRuntime::bash, u"true\n"_s)));
        QFile file(broken.filePath(RunbookProjectStore::pipelineFileName));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("not json"));
        QVERIFY(explorer->noticeText().startsWith(u"The runbook could not be read: "_s));
    }

    // In a 1000x650 window (the workbench gets 684 of it) the targets column, unfolded from
    // its rail, and the search palette show every text whole: no label narrower than its text,
    // none past the window.
    void targetsColumnAndSearchAreWholeInASmallWindow()
    {
        Bench bench({RunbookPipelineStep::make(u"one"_s, RunbookRuntime::bash, u"uptime\n"_s)});
        Session web;
        web.name = u"payments-web"_s;
        web.host = u"127.0.0.1"_s;
        web.environment = EnvironmentID::prod;
        bench.app->inventory().setSessions({web});
        bench.app->navigation().setSelectedRunbookProjectId(bench.project.id);
        QWidget host;
        auto *hostLayout = new QVBoxLayout(&host);
        hostLayout->setContentsMargins(0, 0, 0, 0);
        hostLayout->setSizeConstraint(QLayout::SetNoConstraint);
        RunbookWorkspaceView *view = bench.view().release();
        hostLayout->addWidget(view);
        host.resize(684, 650);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTRY_VERIFY(view->searchIndex().isReady());
        // Collects the texts of labels that are too narrow for their text, stick out of the host
        // or are partly covered from the side. Icons, empty labels and labels scrolled fully out
        // of sight are passed over, and wrapped ones are not judged by their one-line width.
        const auto cutLabels = [&host](const QWidget *root) {
            QStringList cut;
            for (const QLabel *label : root->findChildren<QLabel *>()) {
                if (!label->isVisibleTo(&host) || label->text().isEmpty() || !label->pixmap().isNull())
                    continue;
                // A row scrolled out of its list is not cut; one shown is whole across.
                const QRegion shown = label->visibleRegion();
                if (shown.isEmpty())
                    continue;
                const QRect inHost(label->mapTo(&host, QPoint(0, 0)), label->size());
                const bool narrow = !label->wordWrap() && label->width() < label->sizeHint().width();
                if (narrow || inHost.left() < 0 || inHost.right() >= host.width()
                    || shown.boundingRect().width() != label->width())
                    cut << label->text();
            }
            return cut;
        };
        QTRY_VERIFY(!view->targetsPanel()->findChildren<QLabel *>(u"title"_s).isEmpty());
        QTRY_VERIFY(view->targetsRail()->isVisible());
        // At this width the targets column is folded away, so its rail's button has to bring it
        // back before its labels can be measured.
        view->targetsRail()->button()->click();
        QTRY_VERIFY(view->targetsPanel()->isVisible());
        shot(host, u"workbench-targets-1000"_s);
        QStringList cut = cutLabels(view->targetsPanel());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u" | "_s)));

        view->model().handlePaletteCommand(u"globalSearch"_s);
        auto *search = qobject_cast<RunbookGlobalSearchView *>(view->globalSearch());
        QVERIFY(search && search->isVisible());
        QVERIFY(search->findChild<QPropertyAnimation *>(u"motionFadeIn"_s, Qt::FindDirectChildrenOnly));
        QTest::keyClicks(search->field(), u"uptime"_s);
        // The script line is the one place where the word occurs, so one hit is expected. The
        // index was waited for above; searching before it is ready could give an empty list.
        QTRY_COMPARE(search->hits().size(), 1);
        shot(host, u"workbench-search-1000"_s);
        cut = cutLabels(search);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u" | "_s)));
        search->cancel();

        bench.workspace.setPaletteVisible(true);
        QTRY_VERIFY(view->palette()->isVisible());
        shot(host, u"workbench-palette-1000"_s);
        cut = cutLabels(view->palette());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u" | "_s)));
    }

    // At the window's smallest size (the workbench gets 683 of 1000x650) and at 1600x1000: the
    // bottom panel's tabs keep their titles whole and apart, the RUNS rows are as tall as their two lines with no text over another,
    // and the targets column, its buttons too, is whole inside the window.
    void bottomPanelAndTargetsAreWhole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1000x650") << QSize(1000 - 317, 650);
        QTest::newRow("1600x1000") << QSize(1600 - 317, 1000);
    }

    void bottomPanelAndTargetsAreWhole()
    {
        QFETCH(QSize, size);
        Bench bench({RunbookPipelineStep::make(u"one"_s, RunbookRuntime::bash, u"uptime\n"_s)});
        Session web;
        web.name = u"payments-web-eu-west"_s;
        web.host = u"127.0.0.1"_s;
        web.type = SessionType::ssh;
        bench.app->inventory().setSessions({web});
        RunbookPipeline pipeline;
        pipeline.steps = {RunbookPipelineStep::make(u"one"_s, RunbookRuntime::bash, u"uptime\n"_s)};
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Two failed runs are written as records, 4 and 90 minutes old, so that the list has two
        // rows with different ages to lay out. The same time is passed to the layout below.
        for (const int minutes : {4, 90})
            QVERIFY(writeFailedRun(bench.registry->executionsFolder(), bench.project, pipeline, web,
                                   {RunbookStepStatus::failed}, now.addSecs(-60 * minutes)));
        bench.app->navigation().setSelectedRunbookProjectId(bench.project.id);
        bench.workspace.setSelectedTargets({TargetIdent::session(web.id)});
        bench.layout.setBottomPanelOpen(true);
        bench.workspace.setBottomPanelTab(RunbookWorkspaceState::BottomTab::runs);
        QWidget host;
        auto *hostLayout = new QVBoxLayout(&host);
        hostLayout->setContentsMargins(0, 0, 0, 0);
        hostLayout->setSizeConstraint(QLayout::SetNoConstraint);
        RunbookWorkspaceView *view = bench.view().release();
        hostLayout->addWidget(view);
        host.resize(size);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        RunsPane *runs = nullptr;
        QTRY_VERIFY((runs = view->bottomPanel()->findChild<RunsPane *>()) && runs->rows().size() == 2);
        QTRY_VERIFY(!view->targetsPanel()->findChildren<QLabel *>(u"title"_s).isEmpty());
        const auto inHost = [&host](const QWidget *widget) {
            return QRect(widget->mapTo(&host, QPoint(0, 0)), widget->size());
        };
        shot(host, u"workbench-bottom-panel-"_s + QString::fromLatin1(QTest::currentDataTag()));

        // Tabs: each as wide as its title, none over the next; the selected one in view.
        const auto buttons = view->bottomPanel()->tabButtons();
        QCOMPARE(buttons.size(), 8);
        QWidget *strip = view->bottomPanel()->findChild<QWidget *>(u"tabStrip"_s);
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            const RunbookBottomTabButton *tab = buttons[i];
            // A tab needs its text's width and 20 points more. Below that the title would be cut
            // or touch its neighbour.
            QVERIFY2(tab->width() >= 20 + tab->fontMetrics().horizontalAdvance(tab->text()), qPrintable(tab->text()));
            if (i > 0)
                QVERIFY(tab->geometry().left() > buttons[i - 1]->geometry().right());
        }
        // The selected tab is the seventh of eight, so in the narrow window the strip may have to
        // scroll before it is fully in view.
        RunbookBottomTabButton *selected = buttons[6];
        QCOMPARE(selected->text(), u"RUNS"_s);
        const auto inStrip = [strip](const QWidget *tab) {
            return strip->rect().contains(QRect(tab->mapTo(strip, QPoint(0, 0)), tab->size()));
        };
        QTRY_VERIFY(inStrip(selected));
        QVERIFY(!selected->isPartlyHidden());
        // A tab the strip shows only in part draws no cut title.
        for (const RunbookBottomTabButton *tab : buttons)
            QVERIFY2(tab->isPartlyHidden() != inStrip(tab), qPrintable(tab->text()));
        QVERIFY(host.rect().contains(inHost(view->bottomPanel()->closeButton())));

        // Runs rows: as tall as their text, apart, every text inside its row and clear of the
        // scroll bar.
        QListView *list = runs->list();
        QRect previous;
        for (int i = 0; i < runs->rows().size(); ++i) {
            const QRect rowRect = list->visualRect(list->model()->index(i, 0));
            QVERIFY(rowRect.height() >= RunRowLayout::rowHeight());
            // Each row's rectangle is compared with the one before it. The first is compared with
            // an empty rectangle, which intersects nothing.
            QVERIFY(!rowRect.intersects(previous));
            previous = rowRect;
            // The rows are painted and have no child labels, so the places of their texts come
            // from the layout function. It is given the rectangle the list really uses and the
            // same time as the records.
            const RunRowLayout layout = RunRowLayout::of(runs->rows()[i], rowRect, now);
            for (const RunRowLayout::Text &text : layout.texts) {
                QVERIFY2(rowRect.contains(text.rect) && list->viewport()->rect().contains(text.rect),
                         qPrintable(text.text));
                for (const RunRowLayout::Text &other : layout.texts)
                    QVERIFY2(&other == &text || !other.rect.intersects(text.rect), qPrintable(text.text));
            }
        }

        // The targets column and every text in it: inside the window, as wide as its text;
        // where it is folded, once its rail's button has brought it back.
        if (view->targetsRail()->isVisible())
            view->targetsRail()->button()->click();
        QTRY_VERIFY(view->targetsPanel()->isVisible());
        QVERIFY(host.rect().contains(inHost(view->targetsPanel())));
        QStringList cut;
        for (const QAbstractButton *control : view->targetsPanel()->findChildren<QAbstractButton *>()) {
            if (!control->isVisibleTo(&host) || control->text().isEmpty())
                continue;
            if (control->width() < control->sizeHint().width() || !host.rect().contains(inHost(control))
                || control->visibleRegion() != QRegion(control->rect()))
                cut << control->text();
        }
        for (const QLabel *label : view->targetsPanel()->findChildren<QLabel *>()) {
            if (!label->isVisibleTo(&host) || label->text().isEmpty() || label->wordWrap())
                continue;
            if (label->width() < label->sizeHint().width() || !host.rect().contains(inHost(label)))
                cut << label->text();
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u" | "_s)));
        QVERIFY(!view->targetsPanel()->findChild<QAbstractButton *>(u"clearSelection"_s)->visibleRegion().isEmpty());

        // The action bar beside or under it is whole, nothing over its buttons: the targets
        // ticked, Run takes the click and its review shows with no column over it.
        shot(host, u"workbench-targets-run-"_s + QString::fromLatin1(QTest::currentDataTag()));
        auto *run = view->actionBar()->findChild<QAbstractButton *>(u"runButton"_s);
        QVERIFY(run && run->isVisibleTo(&host));
        for (const QAbstractButton *control : view->actionBar()->findChildren<QAbstractButton *>()) {
            if (control->isVisibleTo(&host))
                QVERIFY2(host.rect().contains(inHost(control)) && control->visibleRegion() == QRegion(control->rect()),
                         qPrintable(control->objectName()));
        }
        // The mouse click goes to the button's middle while the targets column may be unfolded.
        // That the change opens shows that the column did not stand in the way.
        QTest::mouseClick(run, Qt::LeftButton);
        QTRY_COMPARE(view->currentPage(), u"changeReview"_s);
        QVERIFY(!view->targetsRail()->isVisible() || !view->targetsPanel()->isVisible());
    }

    // Too narrow for both side columns (683 of a 1000x650 window), the workbench folds them
    // to rails and the editor takes the rest. Each way back unfolds one column over the editor
    // and folds the other: its rail's button, the palette, Ctrl+Alt+B, Escape inside it, a
    // press on the dimmed editor. Wide again, both stand in the row as they were left wide.
    void sideColumnsFoldInANarrowWorkbench()
    {
        Bench bench({RunbookPipelineStep::make(u"one"_s, RunbookRuntime::bash, u"uptime\n"_s)});
        bench.app->navigation().setSelectedRunbookProjectId(bench.project.id);
        QWidget host;
        auto *hostLayout = new QVBoxLayout(&host);
        hostLayout->setContentsMargins(0, 0, 0, 0);
        hostLayout->setSizeConstraint(QLayout::SetNoConstraint);
        RunbookWorkspaceView *view = bench.view().release();
        hostLayout->addWidget(view);
        host.resize(683, 650);
        host.show();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        RunbookDrawerLayoutState &layout = bench.layout;
        QWidget *explorer = view->explorer();
        QWidget *targets = view->targetsPanel();
        QWidget *editor = view->findChild<QWidget *>(u"editorArea"_s);
        QWidget *scrim = view->findChild<QWidget *>(u"columnScrim"_s);
        QTRY_VERIFY(layout.isNarrow());
        QVERIFY(layout.isTargetsPanelOpen() == false && !explorer->isVisible() && !targets->isVisible());
        QVERIFY(view->explorerRail()->isVisible() && view->targetsRail()->isVisible());
        // The editor gets the width less the two rails and one point more: nothing is kept free
        // for the folded columns.
        QTRY_COMPARE(editor->width(), 683 - 2 * RunbookColumnRail::railWidth - 1);
        const auto unfolded = [&] {
            return std::pair{explorer->isVisible(), targets->isVisible()};
        };

        // The history section is folded inside a folded column. The palette command must undo
        // both, or the section would open out of sight.
        bench.workspace.setCollapsedExplorerSections({RunbookWorkspaceState::ExplorerSection::history});
        view->model().handlePaletteCommand(u"openHistory"_s);
        QCOMPARE(unfolded(), std::pair(true, false));
        QVERIFY(bench.workspace.collapsedExplorerSections().isEmpty());
        QVERIFY(view->explorerRail()->button()->isChecked() && scrim->isVisible());
        // The unfolded explorer starts right beside its rail and lies over the editor at the
        // editor's height, so the editor keeps its own width underneath.
        QCOMPARE(explorer->geometry(), QRect(RunbookColumnRail::railWidth, 0, view->explorerWidth(), editor->height()));
        QTest::keyClick(&host, Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
        // Opening the targets closes the explorer in the same step: in the narrow layout one
        // column at most is unfolded. Pressing the key again folds the targets and brings nothing
        // back.
        QCOMPARE(unfolded(), std::pair(false, true));
        QCOMPARE(targets->geometry().right(), view->width() - RunbookColumnRail::railWidth - 1);
        QTest::keyClick(&host, Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(unfolded(), std::pair(false, false));
        QVERIFY(!scrim->isVisible());

        view->explorerRail()->button()->click();
        QCOMPARE(unfolded(), std::pair(true, false));
        view->explorerRail()->button()->click();
        QCOMPARE(unfolded(), std::pair(false, false));
        view->targetsRail()->button()->click();
        QCOMPARE(unfolded(), std::pair(false, true));
        // It keeps to the editor area as the bottom panel opens under it.
        const int tall = editor->height();
        layout.setBottomPanelOpen(true);
        QTRY_VERIFY(editor->height() < tall);
        QCOMPARE(targets->geometry().bottom(), editor->geometry().bottom());
        layout.setBottomPanelOpen(false);
        // The press lands on the dimmed area, near its upper left corner and far from the targets
        // column at the right, and folds the column.
        QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(unfolded(), std::pair(false, false));
        view->targetsRail()->button()->click();
        targets->setFocus();
        QTRY_VERIFY(targets->hasFocus());
        QTest::keyClick(targets, Qt::Key_Escape);
        QCOMPARE(unfolded(), std::pair(false, false));

        // Widened with the explorer unfolded: back in the row, the targets open as left wide.
        view->explorerRail()->button()->click();
        host.resize(1283, 1000);
        QTRY_VERIFY(!layout.isNarrow());
        // The narrow layout reported the targets as closed, but this did not overwrite what was
        // chosen in the wide one, so the column is open again after widening.
        QVERIFY(layout.isTargetsPanelOpen());
        QVERIFY(!view->explorerRail()->isVisible() && !view->targetsRail()->isVisible() && !scrim->isVisible());
        QTRY_COMPARE(targets->width(), RunbookWorkspaceView::targetsWidth);
        QTRY_COMPARE(explorer->geometry(), QRect(0, 0, RunbookWorkspaceView::defaultExplorerWidth, view->height()));
        QCOMPARE(editor->width(), 1283 - RunbookWorkspaceView::defaultExplorerWidth - 5 - RunbookWorkspaceView::targetsWidth);
        QVERIFY(targets->isVisible());
    }

    // In a narrow workbench the explorer unfolded over the editor folds when a step is opened
    // from it, but a double click on a step renames it there: the explorer stays for the field.
    void doubleClickRenamesInAnUnfoldedExplorer()
    {
        Bench bench({RunbookPipelineStep::make(u"one"_s, RunbookRuntime::bash, u"uptime\n"_s)});
        bench.app->navigation().setSelectedRunbookProjectId(bench.project.id);
        QWidget host;
        auto *hostLayout = new QVBoxLayout(&host);
        hostLayout->setContentsMargins(0, 0, 0, 0);
        RunbookWorkspaceView *view = bench.view().release();
        hostLayout->addWidget(view);
        host.resize(683, 650);
        host.show();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        QTRY_VERIFY(bench.layout.isNarrow());
        auto *explorer = qobject_cast<RunbookExplorerView *>(view->explorer());
        QVERIFY(explorer);
        view->explorerRail()->button()->click();
        QTRY_VERIFY(explorer->isVisible());
        QTRY_COMPARE(explorer->stepRows().size(), 1);

        // A double click as the window system gives it: a click, then the second press.
        QTest::mouseClick(explorer->stepRows()[0], Qt::LeftButton);
        QTest::mouseDClick(explorer->stepRows()[0], Qt::LeftButton);
        QTRY_VERIFY(explorer->findChild<QLineEdit *>(u"renameField"_s));
        // Twice the double-click interval is waited, so a fold held back by the first click would
        // have happened by now. The explorer still being there shows that it was called off.
        QTest::qWait(2 * QApplication::doubleClickInterval());
        QVERIFY(explorer->isVisible());
        QVERIFY(explorer->isRenaming());
        QLineEdit *field = explorer->findChild<QLineEdit *>(u"renameField"_s);
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_Escape);
        QTRY_VERIFY(!explorer->isRenaming());
        QVERIFY(explorer->isVisible());

        // A single click opens the step and folds the explorer to show it.
        QTRY_COMPARE(explorer->stepRows().size(), 1);
        // This time no second press follows, so the fold comes after the interval has passed, and
        // it is polled for.
        QTest::mouseClick(explorer->stepRows()[0], Qt::LeftButton);
        QTRY_VERIFY(!explorer->isVisible());
        QCOMPARE(bench.workspace.activeStepId(), std::optional(view->model().pipeline().steps[0].id));
    }

    // The search over every runbook from the palette: typing finds a script line in another
    // runbook and Return opens that runbook at that step. The language picker from the palette
    // changes the active step's language; without an active step it does not open.
    void globalSearchAndLanguagePicker()
    {
        Bench bench({RunbookPipelineStep::make(u"one"_s, RunbookRuntime::bash, u"true\n"_s)});
        const RunbookProject other = *bench.store.createProject(
            u"Rotate logs"_s, {}, RunbookCategory::custom, RunbookRiskLevel::safe,
            RunbookEnvironmentPolicy::allowedEverywhere, RunbookSource::custom);
        RunbookPipeline pipeline;
        pipeline.steps << RunbookPipelineStep::make(u"first"_s, RunbookRuntime::bash, u"uptime\n"_s)
                       << RunbookPipelineStep::make(u"compress"_s, RunbookRuntime::bash, u"logrotate -f /etc/x\n"_s);
        QVERIFY(bench.store.savePipeline(pipeline, other));
        bench.app->navigation().setSelectedRunbookProjectId(bench.project.id);
        auto view = bench.view();
        // The index covers all runbooks and is built in the background. Searching earlier could
        // miss the runbook that was saved just above.
        QTRY_VERIFY(view->searchIndex().isReady());

        view->model().handlePaletteCommand(u"globalSearch"_s);
        auto *search = qobject_cast<RunbookGlobalSearchView *>(view->globalSearch());
        QVERIFY(search && search->isVisible());
        QVERIFY(search->findChild<QPropertyAnimation *>(u"motionFadeIn"_s, Qt::FindDirectChildrenOnly));
        QTRY_VERIFY(search->field()->hasFocus());
        QTest::keyClicks(search->field(), u"logrotate"_s);
        QTRY_COMPARE(search->hits().size(), 1);
        shot(*view, u"workbench-search"_s);
        // Return opens the runbook of the hit and the step in which it was found, here the second
        // of two, and not the runbook's first step as a plain selection would.
        QTest::keyClick(search->field(), Qt::Key_Return);
        QTRY_VERIFY(!view->globalSearch());
        QCOMPARE(bench.app->navigation().selectedRunbookProjectId(), std::optional(other.id));
        QCOMPARE(bench.workspace.activeStepId(), std::optional(pipeline.steps[1].id));
        QCOMPARE(view->model().pipeline().steps.size(), 2);

        view->model().handlePaletteCommand(u"runbookLanguage"_s);
        auto *picker = qobject_cast<RunbookLanguageQuickPick *>(view->languagePicker());
        QVERIFY(picker && picker->isVisible());
        QVERIFY(picker->findChild<QPropertyAnimation *>(u"motionFadeIn"_s, Qt::FindDirectChildrenOnly));
        QTRY_VERIFY(picker->field()->hasFocus());
        shot(*view, u"workbench-language-picker"_s);
        QTest::keyClicks(picker->field(), u"pyth"_s);
        QTest::keyClick(picker->field(), Qt::Key_Return);
        QTRY_VERIFY(!view->languagePicker());
        QCOMPARE(bench.store.loadPipeline(other)->steps[1].runtime, RunbookRuntime::python);
        QCOMPARE(view->model().pipeline().steps.size(), 2);
        // Opened again, it highlights the step's language; Escape changes nothing.
        view->model().handlePaletteCommand(u"runbookLanguage"_s);
        picker = qobject_cast<RunbookLanguageQuickPick *>(view->languagePicker());
        QVERIFY(picker);
        // The picker's highlighted row is the position of Python in its own list of languages, so
        // the choice made before is read back from the step.
        QCOMPARE(picker->selectedIndex(), int(RunbookLanguageQuickPick::allRuntimes.indexOf(RunbookRuntime::python)));
        QTRY_VERIFY(picker->field()->hasFocus());
        QTest::keyClick(picker->field(), Qt::Key_Escape);
        QTRY_VERIFY(!view->languagePicker());
        QCOMPARE(bench.store.loadPipeline(other)->steps[1].runtime, RunbookRuntime::python);

        // Closing the tab could make another step active, so the active step is also cleared. The
        // command then has no step to work on and opens nothing.
        bench.workspace.closeStep(*bench.workspace.activeStepId());
        bench.workspace.setActiveStepId(std::nullopt);
        view->model().handlePaletteCommand(u"runbookLanguage"_s);
        QVERIFY(!view->languagePicker());
    }

    // In the workbench's frame the quick open, the search over every runbook and the language
    // picker cover the status bar too and lie in that order, a later one above an earlier one,
    // whichever was opened first.
    void overlaysCoverTheFrameInTheirOrder()
    {
        Bench bench({RunbookPipelineStep::make(u"one"_s, RunbookRuntime::bash, u"true\n"_s)});
        bench.app->navigation().setSelectedRunbookProjectId(bench.project.id);
        auto *view = new RunbookWorkspaceView({bench.app.get(), &bench.workspace, &bench.layout, &bench.store,
                                               bench.registry.get(), bench.coordinator.get(), &bench.editors,
                                               bench.panes},
                                              [](std::shared_ptr<RunbookExecutionState>) {});
        RunbookWorkbenchFrame frame(view, {&bench.workspace, &bench.app->navigation(), &bench.store, bench.registry.get()});
        // The overlays get the frame as their host instead of the view, which makes them cover the
        // status bar too. This is set before any of them is opened.
        view->setOverlayHost(&frame);
        frame.resize(1000, 650);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // For widgets the order of a parent's children is their stacking order, with later ones on
        // top, so the position in that list can be compared.
        const auto stackedAt = [&](QWidget *overlay) { return frame.children().indexOf(overlay); };

        bench.workspace.setGlobalSearchVisible(true);
        QVERIFY(view->globalSearch());
        QCOMPARE(view->globalSearch()->geometry(), frame.rect());
        // The quick open is shown second and would normally lie on top. The search, opened
        // earlier, must be raised above it again, and the check is repeated after 50 ms in case a
        // later event turns the order round.
        bench.workspace.setQuickOpenVisible(true);
        QVERIFY(frame.quickOpen()->isVisible());
        QTRY_VERIFY(stackedAt(view->globalSearch()) > stackedAt(frame.quickOpen()));
        QTest::qWait(50);
        QVERIFY(stackedAt(view->globalSearch()) > stackedAt(frame.quickOpen()));
        bench.workspace.setLanguagePickerTargetStepId(bench.workspace.activeStepId());
        bench.workspace.setLanguagePickerVisible(true);
        QVERIFY(view->languagePicker());
        QTRY_VERIFY(stackedAt(view->languagePicker()) > stackedAt(view->globalSearch()));
        frame.resize(1100, 700);
        // The overlays follow when the frame is resized, also while two of them are open. The
        // first is polled and the second can then be compared directly.
        QTRY_COMPARE(view->languagePicker()->geometry(), frame.rect());
        QCOMPARE(view->globalSearch()->geometry(), frame.rect());
        frame.resize(1000, 650);
        QTest::qWait(400); // the fades have ended
        shot(frame, u"workbench-overlays-over-status-bar"_s);
    }

    // A step over SSH waits for a new login: the workbench opens its runbook, chooses the
    // session and shows the SSH tab with the banner over that session's terminal; Retry Step
    // clears the request and reviews a change of the whole runbook against that session. A
    // request for a session that is gone is dropped.
    void sshRetryReviewsTheWholeRunbook()
    {
        Bench bench({RunbookPipelineStep::make(u"update"_s, RunbookRuntime::bash, u"true\n"_s),
                     RunbookPipelineStep::make(u"upgrade"_s, RunbookRuntime::bash, u"true\n"_s)});
        Session web;
        web.name = u"web-1"_s;
        web.host = u"127.0.0.1"_s;
        web.username = u"ops"_s;
        bench.app->inventory().setSessions({web});
        const RunbookPipeline pipeline = *bench.store.loadPipeline(bench.project);
        // The stored run has its first step done and its second failed. Retrying must still cover
        // both steps, so the record's progress must not shorten the new change.
        const auto record = writeFailedRun(bench.registry->executionsFolder(), bench.project, pipeline, web,
                                           {RunbookStepStatus::success, RunbookStepStatus::failed},
                                           QDateTime::currentDateTimeUtc());
        QVERIFY(record);

        // A terminal that does nothing takes the place of the real one. It still has to own an
        // object, since the interface hands one out.
        struct QuietTerminal final : InteractiveTerminal {
            void setCredentialSession(std::optional<Session>) override {}
            void setOnPtyExitObserved(std::function<void(std::optional<qint32>)>) override {}
            void feed(const QString &) override {}
            QObject *object() override { return &holder; }
            QObject holder;
        };
        // The second function stands for the login and reports success at once, so a session
        // counts as connected without any network.
        InteractiveSSHRegistry terminals([] { return std::make_shared<QuietTerminal>(); },
                                         [](Session, std::shared_ptr<InteractiveTerminal>) -> QCoro::Task<bool> {
                                             co_return true;
                                         });
        // The panes are filled in before the view is made, because the view is given them as it is
        // constructed. Each terminal is drawn as a plain label naming user and host.
        bench.panes.sshTerminals = &terminals;
        bench.panes.terminalViews = [](const std::shared_ptr<InteractiveSSHSession> &live, QWidget *parent) {
            return new QLabel(u"terminal of "_s + live->key.user + u'@' + live->key.host, parent);
        };
        bench.panes.rdp = RDPTabServices{};
        auto view = bench.view();
        QCOMPARE(view->currentPage(), u"welcome"_s);

        // Setting the request does the navigation within the call: the runbook, the target, the
        // panel and its tab are compared right after it without polling.
        bench.app->navigation().setPendingRunbookSSHRetry(RunbookSSHRetryContext{web.id, bench.project.id, record->id});
        QCOMPARE(bench.app->navigation().selectedRunbookProjectId(), std::optional(bench.project.id));
        QVERIFY(bench.workspace.selectedTargets().contains(TargetIdent::session(web.id)));
        QVERIFY(bench.layout.isBottomPanelOpen());
        QCOMPARE(bench.workspace.bottomPanelTab(), RunbookWorkspaceState::BottomTab::ssh);
        auto *pane = view->bottomPanel()->findChild<RunbookSSHSessionPane *>();
        QVERIFY(pane);
        QTRY_VERIFY(pane->findChild<QPushButton *>(u"retryStep"_s));
        QCOMPARE(pane->visibleSessions().size(), 1);
        // The panel has slid open before its button is clicked.
        QTRY_COMPARE(view->bottomPanel()->height(), int(std::lround(bench.layout.height())));
        shot(*view, u"workbench-ssh-retry"_s);

        QTest::mouseClick(pane->findChild<QPushButton *>(u"retryStep"_s), Qt::LeftButton);
        QTRY_COMPARE(view->currentPage(), u"changeReview"_s);
        QVERIFY(!bench.app->navigation().pendingRunbookSSHRetry());
        const RunbookChange change = bench.coordinator->liveChanges().value(bench.workspace.workbenchOverlay()->changeId);
        // Two steps are in the snapshot, in their saved order, although the first had succeeded in
        // the recorded run.
        QCOMPARE(change.pipelineSnapshot.steps.size(), 2);
        QCOMPARE(change.pipelineSnapshot.steps.first().title, u"update"_s);
        QCOMPARE(change.pipelineSnapshot.steps.last().title, u"upgrade"_s);
        QCOMPARE(change.targetSnapshot.size(), 1);
        QCOMPARE(change.targetSnapshot.first().targetId, web.id);
        view->model().cancelReview(change.id);

        view->model().openBottomPanelOn(RunbookWorkspaceState::BottomTab::rdp);
        QVERIFY(view->bottomPanel()->findChild<RunbookRDPSessionPane *>());

        // The runbook is gone by the time the operator retries: no change, and the Problems
        // tab says why the banner went away.
        QVERIFY(bench.store.deleteProject(*bench.store.project(bench.project.id)));
        bench.app->navigation().setPendingRunbookSSHRetry(RunbookSSHRetryContext{web.id, bench.project.id, record->id});
        QCOMPARE(bench.workspace.bottomPanelTab(), RunbookWorkspaceState::BottomTab::ssh);
        QTRY_VERIFY((pane = view->bottomPanel()->findChild<RunbookSSHSessionPane *>())
                    && pane->findChild<QPushButton *>(u"retryStep"_s));
        // The number of live changes is noted before the press, so the check afterwards can tell
        // that none was added whatever else is open.
        const auto liveBefore = bench.coordinator->liveChanges().size();
        QTest::mouseClick(pane->findChild<QPushButton *>(u"retryStep"_s), Qt::LeftButton);
        QTRY_VERIFY(std::ranges::any_of(bench.workspace.problems(), [](const RunbookWorkspaceState::Problem &problem) {
            return problem.title.startsWith(u"The runbook could not be retried"_s);
        }));
        QVERIFY(!bench.app->navigation().pendingRunbookSSHRetry());
        QVERIFY(!bench.workspace.workbenchOverlay());
        QCOMPARE(bench.coordinator->liveChanges().size(), liveBefore);

        bench.app->navigation().setSelectedRunbookProjectId(std::nullopt);
        // The session id is a new one that the inventory does not know. The request is cleared
        // straight away, and no runbook is selected for it.
        bench.app->navigation().setPendingRunbookSSHRetry(
            RunbookSSHRetryContext{QUuid::createUuid(), bench.project.id, record->id});
        QVERIFY(!bench.app->navigation().pendingRunbookSSHRetry());
        QVERIFY(!bench.app->navigation().selectedRunbookProjectId());
    }

    // The targets column keeps "This computer (operator-local)" whole: a title too long for
    // one line takes a second; one too long for two ends in "…" and names itself in its tooltip.
    // Dragging the band right of the explorer sets its width from where the drag began,
    // kept between 220 and 420, however many moves the drag is made of.
    void explorerHandleDragsWithinItsBounds_data()
    {
        QTest::addColumn<QList<int>>("moves");
        QTest::addColumn<int>("width");
        // The width starts at 240 and each move is measured from the start of the drag. 120 gives
        // 360 and 500 would give 740, held at 420. -500 is held at 220. After 100 the last move of
        // 60 gives 300.
        QTest::newRow("far right stops at 420") << QList<int>{120, 500} << 420;
        QTest::newRow("far left stops at 220") << QList<int>{-500} << 220;
        QTest::newRow("out and back again") << QList<int>{10, 25, 50, 30, 0} << 240;
        QTest::newRow("the last move counts") << QList<int>{100, 60} << 300;
        // 400 is held at 420, and then 150 gives 240 + 150 = 390. Counting from the held width or
        // adding the moves up would give another number.
        QTest::newRow("past the end and back in") << QList<int>{400, 150} << 390;
    }

    void explorerHandleDragsWithinItsBounds()
    {
        QFETCH(QList<int>, moves);
        QFETCH(int, width);
        Bench bench;
        auto view = bench.view();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QCOMPARE(view->explorerWidth(), 240);
        auto *handle = view->findChild<QWidget *>(u"explorerResizeHandle"_s);
        QVERIFY(handle && handle->isVisible());
        QCOMPARE(handle->cursor().shape(), Qt::SizeHorCursor);
        // The band moves with the explorer's edge: the drag is measured in the window.
        const QPoint start = handle->mapToGlobal(handle->rect().center());
        const auto send = [&](QEvent::Type type, int dx, Qt::MouseButtons held) {
            const QPointF global = start + QPoint(dx, 0);
            // The local position is worked out anew for each event from the fixed screen position,
            // as the window system would do it. Sending the event directly keeps the real pointer
            // out of the test.
            QMouseEvent event(type, handle->mapFromGlobal(global), global, Qt::LeftButton, held, Qt::NoModifier);
            QApplication::sendEvent(handle, &event);
        };
        send(QEvent::MouseButtonPress, 0, Qt::LeftButton);
        for (const int dx : moves)
            send(QEvent::MouseMove, dx, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, moves.last(), Qt::NoButton);
        QCOMPARE(view->explorerWidth(), width);
        QCOMPARE(view->findChild<RunbookExplorerView *>()->width(), width);
        // A pointer crossing the band without a button held changes nothing.
        send(QEvent::MouseMove, 80, Qt::NoButton);
        QCOMPARE(view->explorerWidth(), width);
    }

    void targetTitlesAreNotCut()
    {
        // There are two titles: this computer, which is listed without being in the inventory, and
        // a session with a name too long for two lines.
        Bench bench;
        Session longName;
        longName.name = u"payments-database-primary-replica-eu-west-1-availability-zone-b"_s;
        longName.host = u"127.0.0.1"_s;
        bench.app->inventory().setSessions({longName});
        auto view = bench.view();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QList<QLabel *> titles;
        QTRY_VERIFY((titles = view->targetsPanel()->findChildren<QLabel *>(u"title"_s)).size() == 2);
        for (QLabel *title : titles) {
            const QStringList lines = title->text().split(u'\n');
            QVERIFY(lines.size() <= 2);
            // The line breaks are part of the label's text, so each line is measured by itself
            // against the label's width, and their number against its height.
            for (const QString &line : lines)
                QVERIFY2(title->fontMetrics().horizontalAdvance(line) <= title->width(), qPrintable(line));
            QVERIFY(lines.size() * title->fontMetrics().lineSpacing() <= title->height());
        }
        // The break may fall anywhere between words, so it is turned back into a blank before
        // comparing. The title must be complete, with nothing cut off.
        QCOMPARE(titles[0]->text().replace(u'\n', u' '), u"This computer (operator-local)"_s);
        QCOMPARE(titles[1]->text().count(u'\n'), 1);
        QVERIFY(titles[1]->text().endsWith(u"…"_s));
        QCOMPARE(titles[1]->toolTip(), longName.name);
        shot(*view->targetsPanel(), u"workbench-targets"_s);

        const QFont font(u"DejaVu Sans"_s, 10);
        const QFontMetrics metrics(font);
        QCOMPARE(RunbookTargetPickerView::rowTitleLines(u"short"_s, font, 200), u"short"_s);
        // The width allowed is that of "one tw", so the full text does not fit. The break is made
        // at the blank and replaces it, and the second word is kept whole.
        QCOMPARE(RunbookTargetPickerView::rowTitleLines(u"one two"_s, font, metrics.horizontalAdvance(u"one tw"_s)),
                 u"one\ntwo"_s);
        // A name without spaces is broken where the width ends.
        const QStringList unbroken =
            RunbookTargetPickerView::rowTitleLines(u"abcdefghijklmnopqrstuvwxyz"_s, font, metrics.horizontalAdvance(u"abcdefghijklmnop"_s))
                .split(u'\n');
        // Sixteen letters fit on a line, so the 26 need two lines and nothing is left out. Joining
        // the two pieces gives the name back, so no letter is lost or doubled at the break and no
        // sign is added.
        QCOMPARE(unbroken.size(), 2);
        QCOMPARE(unbroken[0] + unbroken[1], u"abcdefghijklmnopqrstuvwxyz"_s);
    }
};

OBRE_TEST(RunbookWorkbenchTest)
#include "RunbookWorkbenchTest.moc"
