// From Run to the run's record and back, with real bash on this computer and over the sshd
// fixture: the output streams into OUTPUT, stays in the record, and opens again from RUNS, also
// in a later launch (a HISTORY row selects its runbook only); a failed step says which step, its
// exit status and stderr.
#include "AppStateHarness.h"
#include "RunProgram.h"
#include "RunbookTestSupport.h"
#include "SaveShot.h"
#include "SshdFixture.h"
#include "TestExpected.h"
#include "TestRegistry.h"
#include "core/BackgroundPool.h"

#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"
#include "runbooks/drivers/RunbookDriverRegistry.h"
#include "runbooks/execution/RunbookChangeCoordinator.h"
#include "runbooks/execution/RunbookExecutionRegistry.h"
#include "runbooks/ui/OutputPane.h"
#include "runbooks/ui/RunbookExplorerRow.h"
#include "runbooks/ui/RunbookExplorerView.h"
#include "runbooks/ui/RunbookLiveRunView.h"
#include "runbooks/ui/RunbooksV2Root.h"
#include "runbooks/ui/RunsPane.h"
#include "runbooks/workbench/RunbookRecordRun.h"

#include <QListView>
#include <QThreadPool>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// Flattens the run's per-target lists of streamed lines into one list of texts. Lines stay grouped
// by target, so with several targets the result is not in time order; the callers look texts up
// with contains() and need no order.
QStringList outputLines(const RunbookExecutionState &run)
{
    QStringList lines;
    for (const auto &target : run.streamingLines())
        for (const RunbookStreamLine &line : target)
            lines << line.line;
    return lines;
}

} // namespace

class RunbookRunOutputTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SshdFixture> m_sshd;

private slots:
    void initTestCase()
    {
        // Started once for both data rows. A failure here makes Qt Test skip the test functions,
        // so runToRecord() can dereference m_sshd unchecked.
        m_sshd = std::make_unique<SshdFixture>(SshdFixture::Options{true, {}});
        const auto started = m_sshd->start();
        QVERIFY2(started, errorText(started));
    }
    void cleanupTestCase() { m_sshd.reset(); }

    void runToRecord_data()
    {
        QTest::addColumn<bool>("overSSH");
        QTest::newRow("bash on this computer") << false;
        QTest::newRow("bash over ssh") << true;
    }
    void runToRecord()
    {
        QFETCH(bool, overSSH);
        // Declared first so that it is destroyed last: the registries, the stores and the explorer
        // below work on paths inside this folder.
        QTemporaryDir dir;
        AppStateHarness harness;
        auto app = harness.make();
        BashSSHDriver::Options ssh;
        ssh.knownHostsPath = m_sshd->knownHostsPath();
        // Cuts ssh off from the computer's own setup: no user config, no global known hosts, no
        // agent, and no identity but the fixture's key. Without these a developer's ssh config or
        // loaded keys could change how the login goes.
        ssh.leadingOptions = {u"-F"_s, u"/dev/null"_s, u"-o"_s, u"GlobalKnownHostsFile=/dev/null"_s, u"-o"_s,
                              u"IdentityAgent=none"_s, u"-i"_s, m_sshd->clientKeyPath(), u"-o"_s,
                              u"IdentitiesOnly=yes"_s};
        // The options hold a plain pointer to this object and serve two registries, so it has to
        // outlive both.
        RunbookDriverRegistry drivers(ssh);
        const QString executions = dir.filePath(u"Runbooks/executions"_s);
        RunbookExecutionRegistry::Options options;
        options.drivers = &drivers;
        options.executionsFolder = executions;
        options.executorSettings.audit = [](const AuditEventInput &) {};
        auto registry = std::make_unique<RunbookExecutionRegistry>(options);

        RunbookProject project{QUuid::createUuid(), makeTestFolder(u"rb-output"_s), {}};
        project.metadata.name = u"Check host"_s;
        RunbookPipeline pipeline;
        // The first step writes to both streams and succeeds, the second writes to both and exits
        // with 3. So one run yields stdout, stderr, a passed step and a failed one, and ends as
        // failed.
        pipeline.steps << RunbookPipelineStep::make(u"uname"_s, RunbookRuntime::bash, u"echo kernel $(uname -s)\necho note >&2\n"_s)
                       << RunbookPipelineStep::make(u"disk"_s, RunbookRuntime::bash, u"echo checking\necho 'no space left' >&2\nexit 3\n"_s);
        RunbookResolvedTarget target;
        if (overSSH) {
            Session session;
            session.name = u"fixture"_s;
            session.host = m_sshd->host();
            session.port = m_sshd->port();
            session.username = m_sshd->userName();
            target = RunbookResolvedTarget::ofSession(session, {});
        } else {
            target.id = QUuid::createUuid();
            target.displayName = u"this computer"_s;
        }

        // OUTPUT follows the run while it streams.
        RunbookWorkspaceState workspace;
        OutputPane live(workspace, project, *registry);
        // Connected before start(), so a record saved at once is still counted.
        QSignalSpy written(registry.get(), &RunbookExecutionRegistry::recordWritten);
        auto run = registry->start(project, pipeline, {target}, {});
        QTRY_VERIFY_WITH_TIMEOUT(live.shownRun() == run, runDeadlineMs);
        // QSignalSpy::wait() reports just the signals that arrive while it waits, hence the look
        // at the count first. The status and the record file are read after this point, once the
        // run is over.
        QVERIFY(!written.isEmpty() || written.wait(runDeadlineMs)); // a quick run may be saved already
        QCOMPARE(run->status(), RunbookRunStatus::failed);
        const QStringList streamed = outputLines(*run);
        // The stderr text "note" and the added line "disk: exit code 3" stream along with stdout.
        // The live wording differs from the one checked after reopening, "disk: failed with exit
        // status 3".
        QVERIFY2(streamed.contains(u"kernel Linux"_s) && streamed.contains(u"note"_s)
                     && streamed.contains(u"no space left"_s) && streamed.contains(u"disk: exit code 3"_s),
                 qPrintable(streamed.join(u" | "_s)));

        // A pane made once the run has ended still shows it.
        OutputPane after(workspace, project, *registry);
        after.resize(1000, 650);
        after.show();
        after.refreshNow();
        QCOMPARE(after.shownRun(), run);
        const QString shown = after.outputView()->toPlainText();
        QVERIFY2(shown.contains(u"kernel Linux"_s) && shown.contains(u"disk: exit code 3"_s), qPrintable(shown));
        // Pictures are taken in the local row alone, so the ssh row does not save again under the
        // same names.
        if (!overSSH)
            saveShot(after, u"runbooks-output-after-run"_s);

        // The record keeps the failed step, its exit status and its stderr.
        const auto record = readRunRecord(executions, run->executionId);
        QVERIFY(record);
        QCOMPARE(record->targetResults.size(), 1);
        const auto &steps = record->targetResults[0].stepResults;
        QCOMPARE(steps.size(), 2);
        // An exact comparison: the trailing newline is kept, and the "note" this step sent to
        // stderr is not mixed in.
        QCOMPARE(steps[0].stdoutHead, u"kernel Linux\n"_s);
        QCOMPARE(steps[1].status, RunbookStepStatus::failed);
        QCOMPARE(steps[1].exitCode, std::optional<qint64>(3));
        QCOMPARE(steps[1].stderrHead, u"no space left\n"_s);

        // RUNS opens the run, also in a later launch (a new registry over the folder).
        auto later = std::make_unique<RunbookExecutionRegistry>(options);
        // The later registry has run nothing itself, so what the page shows of the run comes from
        // the saved record. The first registry stays alive beside it on the same folder.
        RunbooksV2Root root({later.get(), nullptr, &app->navigation()},
                            [](RunbooksV2Root::LaunchCallback, QWidget *parent) { return new QWidget(parent); });
        root.resize(1000, 650);
        root.show();
        RunsPane runs(project, *app, *later);
        runs.show();
        QSignalSpy loaded(&runs, &RunsPane::loaded);
        QVERIFY(runs.isLoaded() || loaded.wait(runDeadlineMs));
        QCOMPARE(runs.rows().size(), 1);
        if (!overSSH) {
            runs.resize(1000, 650);
            saveShot(runs, u"runbooks-runs-saved"_s);
        }
        QSignalSpy opened(&root, &RunbooksV2Root::recordOpened);
        QListView *list = runs.list();
        // A QListView takes mouse events on its viewport, and visualRect() is given in the
        // viewport's coordinates, so the click goes there, at the middle of row 0.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        QVERIFY(opened.wait(runDeadlineMs));
        QVERIFY(root.liveRunView());
        QCOMPARE(root.focusedExecution()->executionId, run->executionId);
        QCOMPARE(root.focusedExecution()->status(), RunbookRunStatus::failed);
        const QStringList reopened = outputLines(*root.focusedExecution());
        QVERIFY2(reopened.contains(u"kernel Linux"_s) && reopened.contains(u"no space left"_s)
                     && reopened.contains(u"disk: failed with exit status 3"_s),
                 qPrintable(reopened.join(u" | "_s)));
        // Asked again for the run it shows, the page keeps it: the request is cleared, nothing is read.
        const std::shared_ptr<RunbookExecutionState> shownRun = root.focusedExecution();
        opened.clear();
        app->navigation().request(RunbookLiveRunFocus{run->executionId});
        QVERIFY(!app->navigation().isWaiting<RunbookLiveRunFocus>());
        // A read started by mistake would finish in the pool and report through the event loop.
        // Draining both first gives it the chance to show up; checked at once, the two comparisons
        // below would prove little.
        QVERIFY(backgroundPool()->waitForDone(runDeadlineMs));
        QCoreApplication::processEvents();
        // Compares addresses. shownRun kept the old object alive meanwhile, so a newly read run
        // could not have the same one.
        QCOMPARE(root.focusedExecution(), shownRun);
        QVERIFY(opened.isEmpty());
        if (!overSSH)
            saveShot(root, u"runbooks-run-record"_s);
        root.dismiss();

        UserDefaults defaults{dir.filePath(u"defaults.conf"_s)};
        AuditLogStore audit{std::nullopt, defaults};
        RunbookProjectStore store{[&] { return std::optional<QString>(dir.filePath(u"Runbooks"_s)); }};
        RunbookChangeCoordinator::Options changeOptions;
        changeOptions.root = dir.filePath(u"Runbooks"_s);
        changeOptions.registry = later.get();
        changeOptions.audit = &audit;
        RunbookChangeCoordinator changes(changeOptions);
        RunbookExplorerModel model(store, workspace, RunbookExplorerModel::liveWorkOf(changes, *later));
        RunbookDrawerLayoutState layout;
        RunbookExplorerView explorer({model, app->navigation(), changes, layout, &audit, executions, later.get()},
                                     [](const QUuid &) {});
        explorer.setSectionShown(RunbookWorkspaceState::ExplorerSection::history, true);
        workspace.setCollapsedExplorerSections({});
        explorer.show();
        // The model gets the saved run some time after the view is shown; the event loop then has
        // one more turn before the row widget is looked up.
        QTRY_COMPARE_WITH_TIMEOUT(model.recentExecutions().size(), qsizetype(1), runDeadlineMs);
        QTest::qWait(0);
        RunbookExplorerRow *historyRow = nullptr;
        for (RunbookExplorerRow *row : explorer.findChildren<RunbookExplorerRow *>())
            if (row->objectName() == u"historyRow"_s)
                historyRow = row;
        QVERIFY(historyRow);
        if (!overSSH) {
            explorer.resize(300, 650);
            saveShot(explorer, u"runbooks-history"_s);
        }
        // A HISTORY row selects its run's runbook and opens nothing else.
        app->navigation().setSelectedRunbookProjectId(std::nullopt);
        // Emptied so that the checks after the click count just what the click causes. The
        // selection was reset for the same reason, since an old value could pass for a new one.
        opened.clear();
        QSignalSpy requests(&app->navigation(), &Navigation::requested);
        QTest::mouseClick(historyRow, Qt::LeftButton);
        QTRY_COMPARE(app->navigation().selectedRunbookProjectId(), std::optional(project.id));
        QVERIFY(requests.isEmpty());
        QVERIFY(opened.isEmpty());

        // A second run is counted in HISTORY once saved.
        pipeline.steps.removeLast();
        // With the failing step removed, "uname" alone is left and the run ends as completed. It
        // is started on the registry the history model was built with; one saved run plus this one
        // makes the 2 awaited below.
        auto second = later->start(project, pipeline, {target}, {});
        QSignalSpy secondWritten(later.get(), &RunbookExecutionRegistry::recordWritten);
        QVERIFY(!secondWritten.isEmpty() || secondWritten.wait(runDeadlineMs));
        QTRY_COMPARE_WITH_TIMEOUT(model.recentExecutions().size(), qsizetype(2), runDeadlineMs);
        QCOMPARE(second->status(), RunbookRunStatus::completed);
    }
};

OBRE_TEST(RunbookRunOutputTest)
#include "RunbookRunOutputTest.moc"
