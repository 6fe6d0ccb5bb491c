// A built-in diagnostics runbook from the host's Runbooks tab: it runs against a real sshd,
// its health-check step asks the real health check service, and the verdict reaches the run's
// output, its record among the runs and the first-generation history.
#include "AppStateHarness.h"
#include "SaveShot.h"
#include "SshdFixture.h"
#include "TestRegistry.h"

#include "appstate/AppState.h"
#include "window/Navigation.h"
#include "runbooks/health/RunbookHealthChecks.h"
#include "model/TunnelsStore.h"
#include "monitoring/HostMetricsService.h"
#include "monitoring/MonitoringThresholds.h"
#include "platform/UserDefaults.h"
#include "runbooks/execution/RunbookChangeCoordinator.h"
#include "runbooks/execution/RunbookExecutionRegistry.h"
#include "runbooks/execution/RunbookFirstGenerationRecord.h"
#include "runbooks/legacy/RunbookExecutor.h"
#include "runbooks/legacy/RunbookStore.h"
#include "runbooks/store/RunbookProjectStore.h"
#include "runbooks/ui/OutputPane.h"
#include "runbooks/ui/RunbookLiveRunView.h"
#include "runbooks/ui/RunbookRightPanelTab.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"
#include "terminal/ReachabilityCoordinator.h"
#include "tunnels/TunnelManager.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// Flattens the run's groups of lines into one text for searching. Lines of one group stay in
// order, but groups follow each other as the container holds them, so a match says that a line was
// printed and not when.
QString linesText(const RunbookExecutionState &run)
{
    QStringList out;
    for (const auto &lines : run.streamingLines())
        for (const RunbookStreamLine &line : lines)
            out << line.line;
    return out.join(u'\n');
}

} // namespace

// One SSH server and one health check service are shared by the tests, while each test builds its
// own Bench with fresh stores, registry and executor. Histories and live runs therefore start
// empty in each test.
class RunbookBuiltInRunTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SshdFixture> m_sshd;
    // The order of these members matters: each is built from those above it, and they are
    // destroyed in reverse. The settings file lies in this folder, away from the user's own
    // settings.
    QTemporaryDir m_dir;
    UserDefaults m_defaults{m_dir.filePath(u"defaults.ini"_s)};
    MonitoringThresholdStore m_thresholds{m_defaults};
    HostMetricsService m_metrics;
    TunnelsStore m_tunnels;
    TunnelManager m_manager{m_tunnels};
    ReachabilityCoordinator m_reachability{{}};
    // Holds pointers to the members above, so it has to stay below them. The lambdas stand in for
    // parts of the application not set up here: no port forwards, no remote desktop sessions, and
    // a plain false.
    HealthCheckService m_health{{&m_metrics, &m_thresholds, &m_tunnels, &m_manager, &m_reachability,
                                 [] { return QList<kube::KubernetesPortForward>{}; }, [] { return false; },
                                 [] { return QList<LiveRDPSession>{}; }}};

    // Keeps the machine's own SSH setup out of the test. "-F /dev/null" skips the user's and the
    // system's configuration, host keys come from the fixture's file, and with no agent and
    // IdentitiesOnly just the fixture's key is offered. It reads the server fixture, so it can be
    // called only after initTestCase() has made it.
    BashSSHDriver::Options sshOptions() const
    {
        BashSSHDriver::Options o;
        o.knownHostsPath = m_sshd->knownHostsPath();
        o.leadingOptions = {u"-F"_s, u"/dev/null"_s, u"-o"_s, u"GlobalKnownHostsFile=/dev/null"_s, u"-o"_s,
                            u"IdentityAgent=none"_s, u"-i"_s, m_sshd->clientKeyPath(), u"-o"_s, u"IdentitiesOnly=yes"_s};
        return o;
    }

// Everything one test needs around a runbook run, kept in a temporary folder of its own. Members
// are destroyed from the bottom up, so the executor goes before the store it uses and the
// coordinator before the registry it points to.
struct Bench {
        QTemporaryDir dir;
        AppStateHarness harness;
        std::unique_ptr<AppState> app = harness.make();
        // The lambda captures this, so a Bench must stay where it was built. The path is the same
        // root the coordinator gets, and the registry's executions lie below it.
        RunbookProjectStore projects{[this] { return std::optional<QString>(dir.filePath(u"Runbooks"_s)); }};
        std::unique_ptr<RunbookExecutionRegistry> registry;
        std::unique_ptr<RunbookChangeCoordinator> coordinator;
        RunbookWorkspaceState workspace;
        RunbookStore store{dir.filePath(u"runbooks_v2.json"_s)};
        std::unique_ptr<RunbookExecutor> executor;
        Session host;

        // With attended false, the service that announces a question is left unset; nothing else
        // differs between the two kinds of Bench.
        Bench(const RunbookBuiltInRunTest &test, bool attended)
        {
            RunbookExecutionRegistry::Options options;
            options.executionsFolder = dir.filePath(u"Runbooks/executions"_s);
            // Audit events are swallowed, so a test run leaves none in a log.
            options.executorSettings.audit = [](const AuditEventInput &) {};
            registry = std::make_unique<RunbookExecutionRegistry>(options);
            RunbookChangeCoordinator::Options changeOptions;
            changeOptions.root = dir.filePath(u"Runbooks"_s);
            // A plain pointer, so the registry must be created before the coordinator and outlive
            // it.
            changeOptions.registry = registry.get();
            coordinator = std::make_unique<RunbookChangeCoordinator>(changeOptions);
            executor = std::make_unique<RunbookExecutor>(
                store, std::make_shared<RunbookSSHCommandTransport>(test.sshOptions()));
            RunbookExecutorServices legacy;
            // The step asks the service the test class owns, which lets a test put the same
            // question to it later and compare. The list of open tabs is empty.
            legacy.healthCheck = runbookHealthCheck(test.m_health, [] { return QList<WorkspaceTab>{}; });
            // The callback does nothing, and its presence is what counts: the tests answer through
            // the registry and need no notice that a question has come up.
            if (attended)
                legacy.confirmationRequested = [] {};
            executor->setServices(legacy);
            // Describes the fixture server as a saved host. The inventory receives a copy of this
            // session, so the fields are filled in before setSessions().
            host.name = u"fixture"_s;
            host.type = SessionType::ssh;
            host.host = test.m_sshd->host();
            host.port = test.m_sshd->port();
            host.username = test.m_sshd->userName();
            app->inventory().setSessions({host});
        }
        // Hands out plain pointers into the Bench. A tab must be declared after its Bench, so that
        // it is destroyed first.
        RunbookRightPanelTab::Services services()
        {
            return {app.get(), &workspace, &projects, registry.get(), coordinator.get(), &store, executor.get()};
        }
        // Returns the first runbook with that name. An unknown name aborts the whole test program,
        // which is why no return follows the loop.
        Runbook builtIn(const QString &name) const
        {
            for (const Runbook &runbook : store.allRunbooks())
                if (runbook.name == name)
                    return runbook;
            qFatal("no built-in runbook of that name");
        }
    };

private slots:
    // If the server doesn't start, the failed check here makes Qt Test skip the test functions, so
    // they can rely on m_sshd being set.
    void initTestCase()
    {
        m_sshd = std::make_unique<SshdFixture>(SshdFixture::Options{});
        const auto started = m_sshd->start();
        QVERIFY2(started, errorText(started));
    }
    void cleanupTestCase() { m_sshd.reset(); }

    // The tab offers the host's built-ins (not the tunnel's), Run starts Host Diagnostics on the
    // host at once and brings its run forward; the health check's verdict is in the output, the
    // run's record and the history, with the snapshot's commands beside it.
    void hostDiagnosticsFromTheHostTab()
    {
        Bench bench(*this, false);
        AppState *app = bench.app.get();
        RunbookExecutionRegistry &registry = *bench.registry;
        RunbookWorkspaceState &workspace = bench.workspace;
        RunbookStore &store = bench.store;
        const Session host = bench.host;

        // The output follows the newest run of any runbook while none is open.
        OutputPane output(workspace, std::nullopt, registry);
        RunbookRightPanelTab tab(host, bench.services());
        tab.resize(240, 650); // the dashboard column in a 1000-pixel window
        tab.show();
        // Positions are measured further down, and they mean little before the window has been
        // shown and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QVERIFY(tab.findChild<QLabel *>(u"noRunbooks"_s)); // no runbook project here
        QStringList offered;
        for (QWidget *row : tab.findChildren<QWidget *>(u"builtInRow"_s))
            offered << row->accessibleName();
        // Comparing the whole list also catches a wrong order and any runbook offered beyond these
        // four.
        QCOMPARE(offered, (QStringList{u"Host Diagnostics"_s, u"Disk Investigation"_s, u"GPU Diagnostics"_s,
                                       u"PROD Safety Checklist"_s}));
        saveShot(tab, u"host-tab-built-ins"_s);
        // The lines between the sections stand 12 in from either side.
        for (const QWidget *divider : tab.findChildren<QWidget *>(u"sectionDivider"_s)) {
            // Both positions are mapped to the tab, because the widgets may have different
            // parents. With a row at x = 8, say, the line has to start at 20.
            const QPoint left = divider->mapTo(&tab, QPoint(0, 0));
            QCOMPARE(left.x() - tab.findChild<QWidget *>(u"builtInRow"_s)->mapTo(&tab, QPoint(0, 0)).x(), 12);
        }
        // The loop above would pass without a single divider, so their presence is checked as
        // well.
        QVERIFY(!tab.findChildren<QWidget *>(u"sectionDivider"_s).isEmpty());
        // Everything fits the column's width: nothing is cut at its right edge.
        for (QWidget *pill : tab.findChildren<QWidget *>(u"builtInRunPill"_s))
            QVERIFY(pill->mapTo(&tab, QPoint(pill->width(), 0)).x() <= tab.width());

        // The tab is rebuilt as the run starts; it shows the run in flight there.
        bool inFlightShown = false;
        // Connected before the click, since the signal may come while the click is still being
        // handled. An empty list of runs leaves the flag alone, so the end of a run doesn't clear
        // it.
        connect(&registry, &RunbookExecutionRegistry::liveExecutionsChanged, &tab, [&] {
            if (!registry.liveExecutions().isEmpty()) {
                // The card turns a small spinner beside "Running…".
                const QWidget *card = tab.findChild<QWidget *>(u"inFlightRun"_s);
                inFlightShown = card && card->findChild<QWidget *>(u"inFlightSpinner"_s);
            }
        });
        // Set up before the run starts, so the signal can't be missed.
        QSignalSpy written(&registry, &RunbookExecutionRegistry::recordWritten);
        // The first pill belongs to the first row, Host Diagnostics. value(0) gives null when
        // there is none, which the next line turns into a failure and not a crash.
        QAbstractButton *run = tab.findChildren<QAbstractButton *>(u"builtInRunPill"_s).value(0);
        QVERIFY(run);
        QTest::mouseClick(run, Qt::LeftButton);
        QTRY_COMPARE(registry.liveExecutions().size(), 1);
        QVERIFY(inFlightShown);
        // Noted while the run is live, because its entry leaves this map at the end and the id is
        // needed to find it among the ended ones.
        const QUuid runId = registry.liveExecutions().firstKey();
        // Starting the run has to move the window by itself: to the runbooks section, with no
        // project selected, the focus on this very run and the output tab in front.
        QCOMPARE(app->navigation().sidebarSection(), SidebarSection::runbooksV2);
        QCOMPARE(app->navigation().selectedRunbookProjectId(), std::nullopt);
        QCOMPARE(app->navigation().take<RunbookLiveRunFocus>(), std::optional(RunbookLiveRunFocus{runId}));
        QCOMPARE(workspace.bottomPanelTab(), RunbookWorkspaceState::BottomTab::output);

        // While it runs, a second built-in is turned down in words.
        tab.runFirstGeneration(store.allRunbooks().value(0));
        // isHidden() tells whether the label itself was hidden, whatever the state of its parents.
        // The count below shows that the refused start left the first run alone and added none.
        QVERIFY(!tab.errorLabel()->isHidden());
        QCOMPARE(registry.liveExecutions().size(), 1);

        // Generous, because the run makes real SSH connections and executes a whole set of
        // commands on the machine.
        QTRY_VERIFY_WITH_TIMEOUT(registry.liveExecutions().isEmpty(), 120000);
        const auto ended = registry.endedExecutions().value(runId);
        QVERIFY(ended);
        // The record is awaited separately, as its signal need not have arrived when the run
        // leaves the live list.
        QTRY_COMPARE_WITH_TIMEOUT(written.size(), 1, 30000);
        QCOMPARE(written.first().at(0).toUuid(), runId);

        // What the health check service says of this host now is what the step recorded.
        const HealthCheckReport report = m_health.checkSession(host, {});
        // The verdict depends on the machine running the test, so no fixed result can be expected.
        // The service is asked again and its present answer serves as the measure.
        const RunbookHealthReport expected = runbookHealthReport(report);
        // Healthy maps to success and critical to failed; whatever else the service reports counts
        // as a warning.
        const RunbookStepStatus verdict = expected.overallStatus == RunbookHealthReport::Status::healthy
                                              ? RunbookStepStatus::success
                                          : expected.overallStatus == RunbookHealthReport::Status::critical
                                              ? RunbookStepStatus::failed
                                              : RunbookStepStatus::warning;
        const QString verdictLine = u"Health check verdict: "_s + RunbookFirstGenerationRecord::statusWord(verdict)
                                    + u" — "_s + report.summary;

        // The output: the verdict, the snapshot's commands ran on the host.
        const QString lines = linesText(*ended);
        QVERIFY2(lines.contains(verdictLine), qPrintable(lines));
        QVERIFY2(lines.contains(u"\u2705 Hostname"_s), qPrintable(lines));
        // Brings the pane up to date at once, so the checks below don't depend on when it would
        // next refresh.
        output.refreshNow();
        QCOMPARE(output.shownRun(), ended);
        QVERIFY2(output.outputView()->toPlainText().contains(verdictLine), qPrintable(output.outputView()->toPlainText()));

        // The run's view names the steps, though no project holds them.
        RunbookLiveRunView view(ended, {&registry, &bench.projects, &app->navigation()}, [] {});
        // The pointer is checked before it is followed. value() below yields an empty step if
        // there are too few, so a short list fails on its title.
        QVERIFY(view.pipeline());
        QCOMPARE(view.pipeline()->steps.value(0).title, u"Health Check"_s);
        QCOMPARE(view.pipeline()->steps.value(2).title, u"Open Host Monitoring"_s);

        // The record among the runs.
        QFile file(written.first().at(1).toString());
        // The path comes from the signal, so this reads what was really written to disk and not
        // the state in memory.
        QVERIFY(file.open(QIODevice::ReadOnly));
        const auto record = RunbookExecution::decode(file.readAll());
        QVERIFY(record);
        QCOMPARE(record->projectName, u"Host Diagnostics"_s);
        QCOMPARE(record->targetResults.size(), 1);
        QCOMPARE(record->targetResults.first().targetId, host.id);
        // A reference into the decoded record, which stays alive to the end of the function.
        const QList<RunbookStepResultV2> &steps = record->targetResults.first().stepResults;
        // A failed comparison leaves the function, so the indexes 0 to 2 used from here on are
        // within the list.
        QCOMPARE(steps.size(), 3);
        QCOMPARE(steps[0].title, u"Health Check"_s);
        QCOMPARE(steps[0].status, verdict);
        // Each single check must appear as "title: message", not just the overall verdict. The
        // summary closes the step's output.
        for (const RunbookHealthReport::Item &item : expected.checks)
            QVERIFY2(steps[0].stdoutHead.contains(item.title + u": "_s + item.message), qPrintable(steps[0].stdoutHead));
        QVERIFY(steps[0].stdoutHead.endsWith(report.summary));
        QCOMPARE(steps[1].status, RunbookStepStatus::success);
        QVERIFY2(steps[1].stdoutHead.contains(u"Filesystem"_s), qPrintable(steps[1].stdoutHead)); // df -hT
        QCOMPARE(record->status, ended->status());
        // The snapshot succeeded, so the health verdict alone sets the status of the run: a failed
        // check fails it and a warning marks it as such.
        QCOMPARE(record->status, verdict == RunbookStepStatus::success ? RunbookRunStatus::completed
                                 : verdict == RunbookStepStatus::failed ? RunbookRunStatus::failed
                                                                        : RunbookRunStatus::warning);

        // And the first-generation history.
        QCOMPARE(store.history().size(), 1);
        QCOMPARE(store.history().first().runbookName, u"Host Diagnostics"_s);
        QCOMPARE(store.history().first().stepResults.first().status, verdict);
    }

    // PROD Safety Checklist stops twice for the operator: its questions come up as the run's
    // confirmation and the answers given there move it on; an answer to another question is
    // refused. Without anyone to ask (a scheduled run) it stops at the first question.
    void questionsAreAnsweredInTheRun()
    {
        // Attended, so the run waits at a question where the unattended one further down fails.
        Bench bench(*this, true);
        RunbookExecutionRegistry &registry = *bench.registry;
        RunbookRightPanelTab tab(bench.host, bench.services());
        tab.runFirstGeneration(bench.builtIn(u"PROD Safety Checklist"_s));
        QCOMPARE(registry.liveExecutions().size(), 1);
        // Kept by value because the run is still read after it has left the live list.
        const auto run = registry.liveExecutions().first();
        QTRY_VERIFY_WITH_TIMEOUT(run->pendingConfirmation(), 30000);
        QCOMPARE(run->pendingConfirmation()->stepTitle, u"Confirm PROD Access"_s);
        QVERIFY(run->pendingConfirmation()->message.startsWith(u"You are about to verify your connection"_s));
        QCOMPARE(run->perTargetState().value(bench.host.id).status, RunbookRunStatus::waitingForUser);
        // A made-up id must be refused, and the real answer that follows shows that the question
        // was still open after the wrong one.
        QVERIFY(!registry.resolveConfirmation(run->executionId, QUuid::createUuid(), true));
        QVERIFY(registry.resolveConfirmation(run->executionId, run->pendingConfirmation()->id, true));
        // The run goes on in its own time, so either no question is pending or already the next
        // one; only the answered one must be gone.
        QVERIFY(!run->pendingConfirmation() || run->pendingConfirmation()->stepTitle != u"Confirm PROD Access"_s);

        QTRY_VERIFY_WITH_TIMEOUT(run->pendingConfirmation(), 60000);
        QCOMPARE(run->pendingConfirmation()->stepTitle, u"Final Confirmation"_s);
        // Taken while the second question is open, which proves that the command between the two
        // questions ran before it was asked.
        const QString beforeAnswer = linesText(*run);
        QVERIFY2(beforeAnswer.contains(u"✅ Who Am I"_s), qPrintable(beforeAnswer));
        QVERIFY2(beforeAnswer.contains(m_sshd->userName()), qPrintable(beforeAnswer)); // whoami ran there
        // Declining skips this step and does not fail it, so the run still ends as completed.
        QVERIFY(registry.resolveConfirmation(run->executionId, run->pendingConfirmation()->id, false));
        QTRY_VERIFY_WITH_TIMEOUT(registry.liveExecutions().isEmpty(), 30000);
        QCOMPARE(run->status(), RunbookRunStatus::completed);
        const RunbookRun recorded = bench.store.history().value(0);
        // The skipped step keeps its place in the history, giving three results, and this check
        // guards the indexes below.
        QCOMPARE(recorded.stepResults.size(), 3);
        QCOMPARE(recorded.stepResults[0].status, RunbookStepStatus::success);
        QCOMPARE(recorded.stepResults[2].status, RunbookStepStatus::skipped);
        QVERIFY(linesText(*run).contains(u"Skipped by user."_s));

        // Nobody to ask.
        Bench unattended(*this, false);
        // A second tab on a Bench with its own registry, so nothing of the first run can show up
        // here.
        RunbookRightPanelTab alone(unattended.host, unattended.services());
        alone.runFirstGeneration(unattended.builtIn(u"PROD Safety Checklist"_s));
        // Picked up right after the start, as the run may soon end and leave this list.
        const auto stopped = unattended.registry->liveExecutions().first();
        QTRY_VERIFY_WITH_TIMEOUT(unattended.registry->liveExecutions().isEmpty(), 30000);
        QCOMPARE(stopped->status(), RunbookRunStatus::failed);
        // The run has to end without leaving a question open that nobody could answer, and its
        // output has to give the reason.
        QVERIFY(!stopped->pendingConfirmation());
        QVERIFY2(linesText(*stopped).contains(u"nobody is attending this run"_s), qPrintable(linesText(*stopped)));
    }
};

// Registers the class with the test program. The generated file is included after it because the
// Q_OBJECT class is defined in this source file and must be complete by then.
OBRE_TEST(RunbookBuiltInRunTest)
#include "RunbookBuiltInRunTest.moc"
