// A first-generation runbook's health-check step asks the real health check service and keeps
// its verdict: the step's status, one line per check and the summary, in the run's record.
#include "RunProgram.h"
#include "TestRegistry.h"

#include "runbooks/health/RunbookHealthChecks.h"
#include "model/TunnelsStore.h"
#include "monitoring/HostMetricsService.h"
#include "monitoring/IssuesStore.h"
#include "monitoring/MonitoringThresholds.h"
#include "platform/UserDefaults.h"
#include "runbooks/legacy/RunbookBuiltIns.h"
#include "runbooks/legacy/RunbookStore.h"
#include "terminal/ReachabilityCoordinator.h"
#include "tunnels/TunnelManager.h"

#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace Qt::StringLiterals;

namespace {

// A health-check step never runs a command.
class NoTransport final : public RunbookRemoteCommandTransport {
public:
    // Counts the calls that reach the transport; runWith reads it after the run and warns when it
    // is not 0.
    int calls = 0;
    std::shared_ptr<RunbookDriverRun> run(const Session &, const QString &, qint64, Done done) override
    {
        ++calls;
        RunbookRemoteOutcome outcome;
        // The answer is given before run() returns and with a non-zero exit code, so a step that
        // came here by mistake would be told at once and not leave the run waiting for a reply.
        outcome.exitCode = 1;
        done(outcome);
        return {};
    }
};

} // namespace

// Both tests use the one fixture object, so tunnels, tabs and tunnel states set by one are not
// reset for the next. The order of the members matters: each is built from those above it and
// destroyed before them.
class RunbookHealthCheckStepTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Kept inside the temporary directory, which must therefore be declared first; the user's own
    // settings are not touched.
    UserDefaults m_defaults{m_dir.filePath(u"defaults.ini"_s)};
    MonitoringThresholdStore m_thresholds{m_defaults};
    HostMetricsService m_metrics;
    TunnelsStore m_tunnels;
    TunnelManager m_manager{m_tunnels};
    ReachabilityCoordinator m_reachability{{}};
    // Read through a lambda when a check asks for it. It stays false in both tests, which is what
    // makes the PROD host below count as locked.
    bool m_prodUnlocked = false;
    // Takes the addresses of the members above, so it has to be declared after them. The port
    // forward and RDP sources give empty lists: no check here can depend on a live one.
    HealthCheckService m_service{{&m_metrics, &m_thresholds, &m_tunnels, &m_manager, &m_reachability,
                                  [] { return QList<kube::KubernetesPortForward>{}; }, [this] { return m_prodUnlocked; },
                                  [] { return QList<LiveRDPSession>{}; }}};
    // Handed to the step through a lambda and not to the service's constructor, so a test can fill
    // it just before it runs the step.
    QList<WorkspaceTab> m_tabs;

    // Wraps a single health-check step in a runbook. Only the health check service is set, so the
    // step's result is the whole of the run's.
    RunbookRun runHealthCheck(const RunbookExecutionTarget &target, RunbookStore &store)
    {
        RunbookExecutorServices services;
        services.healthCheck = runbookHealthCheck(m_service, [this] { return m_tabs; });
        RunbookStep step;
        step.type = RunbookStepType::healthCheck;
        step.title = u"Health Check"_s;
        Runbook runbook;
        runbook.name = u"Check"_s;
        runbook.steps << step;
        return runWith(runbook, target, store, services);
    }

    // Runs a runbook to its end and gives back the run. Trouble is only logged, because QVERIFY
    // and QCOMPARE return without a value and cannot stand in a function that returns one; the
    // callers' comparisons then decide.
    RunbookRun runWith(const Runbook &runbook, const RunbookExecutionTarget &target, RunbookStore &store,
                       const RunbookExecutorServices &services)
    {
        auto transport = std::make_shared<NoTransport>();
        RunbookExecutor executor(store, transport);
        executor.setServices(services);
        if (!executor.run(runbook, target, {}, RunbookTrigger::manual))
            qWarning() << "run not accepted";
        // qWaitFor keeps the event loop turning, so answers that arrive through it can end the
        // run; it gives up after 60000 ms, one minute.
        if (!QTest::qWaitFor([&] { return !executor.isRunning(); }, 60000))
            qWarning() << "run did not end";
        if (transport->calls != 0)
            qWarning() << "the health check ran a command";
        // Returned by value: the executor is local and is gone once this function returns.
        return *executor.activeRun();
    }

private slots:
    // The verdict follows the report: healthy passes, a warning warns, a critical check fails;
    // every check is one line of the step's output and the run's record keeps them.
    void verdictIsRecorded()
    {
        Session host;
        host.name = u"web-1"_s;
        host.host = u"127.0.0.1"_s;
        host.type = SessionType::ssh;
        // The tab carries this very host, and that open tab is what the expected SFTP line
        // reports.
        m_tabs = {WorkspaceTab::make(QUuid::createUuid(), host, TabKind::sftp)};

        RunbookStore store(m_dir.filePath(u"runbooks_v2.json"_s));
        RunbookRun run = runHealthCheck(RunbookExecutionTarget::host(host), store);
        RunbookStepResult result = run.stepResults.value(0);
        // The SSH line is only informational (see its sign below), and the step still succeeds:
        // information does not lower the verdict.
        QCOMPARE(result.status, RunbookStepStatus::success);
        const QStringList lines = result.output.value_or(QString()).split(u'\n');
        // One line per check, in the order of the report: SSH at 0, SFTP at 1. Of the SSH line
        // only the beginning is compared.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[1], u"\u2705 SFTP Reachable: An SFTP tab is currently open for this session."_s);
        QVERIFY2(lines[0].startsWith(u"\u2139\uFE0F SSH Reachable: "_s), qPrintable(lines[0]));
        // The expected summary is made by asking the same service directly with the same host and
        // tabs, so its wording is not repeated here.
        QCOMPARE(result.parsedSummary, std::optional(HealthCheckService::summary(
                                           m_service.checkSession(host, m_tabs).checks)));
        QCOMPARE(store.history().value(0).stepResults.value(0).output, result.output);

        // PROD, locked: the PROD Auth check warns.
        host.environment = EnvironmentID::prod;
        result = runHealthCheck(RunbookExecutionTarget::host(host), store).stepResults.value(0);
        QCOMPARE(result.status, RunbookStepStatus::warning);
        QVERIFY(result.output->endsWith(
            u"\u26A0\uFE0F PROD Auth: PROD authentication required — unlock to allow connections."_s));

        // A tunnel whose process failed.
        TunnelConfig tunnel;
        tunnel.label = u"db"_s;
        tunnel.localPort = u"15432"_s;
        tunnel.destinationAddress = u"10.0.0.9"_s;
        tunnel.destinationPort = u"5432"_s;
        // The tunnel is put in the store and its failed state straight into the manager's map, so
        // the failure is there without starting a process.
        m_tunnels.setTunnels({tunnel});
        m_manager.lifecycleStates.insert(tunnel.id, TunnelLifecycleState::failed(u"bind failed"_s));
        run = runHealthCheck(RunbookExecutionTarget::tunnel(tunnel), store);
        result = run.stepResults.value(0);
        QCOMPARE(result.status, RunbookStepStatus::failed);
        QVERIFY2(result.output->contains(u"\u274C SSH Process: Tunnel failed: bind failed"_s), qPrintable(*result.output));
        QCOMPARE(run.status, RunbookRunStatus::failed);
        // One record for each run made with this store: the healthy one, the warning and the
        // failed tunnel, so 3.
        QCOMPARE(store.history().size(), 3);
    }

    // Tunnel Recovery's issue scan counts the tunnel's active issues in the issue list, rebuilt
    // for the step (an issue its feed reports now is counted at once); ignored issues and other
    // targets' are left out. A global target counts the issues without a target; without an
    // issue list the step is skipped.
    void issueScanCountsTheTargetsActiveIssues()
    {
        TunnelConfig tunnel;
        tunnel.label = u"db"_s;
        tunnel.localPort = u"15433"_s;
        tunnel.destinationAddress = u"10.0.0.9"_s;
        tunnel.destinationPort = u"5432"_s;
        m_tunnels.setTunnels({tunnel});
        // The id serves as the title too; an empty target makes a global issue.
        const auto issue = [](const QString &id, std::optional<QUuid> target) {
            AppIssue made;
            made.id = id;
            made.title = id;
            made.targetId = target;
            return made;
        };
        QList<AppIssue> reported;
        // Written to the same defaults the issue store is built on. Its feed still reports this
        // issue, so leaving it out is the store's work and not the feed's.
        m_defaults.setValue(IssuesStore::ignoredIdsKey(), QStringList{u"ignored"_s});
        IssuesStore issues(m_defaults);
        // The feed holds a reference to the list, which is filled only afterwards. A count taken
        // from what the feed gave when it was added would be 0.
        issues.addFeed(IssueFeedStep::tunnels, [&reported] { return reported; });
        // Of the five issues, three name the tunnel; one of these is ignored, which leaves the 2
        // expected below. "elsewhere" has another target, and "global" is the 1 counted for the
        // global run.
        reported = {issue(u"down"_s, tunnel.id), issue(u"zombie"_s, tunnel.id), issue(u"ignored"_s, tunnel.id),
                    issue(u"elsewhere"_s, QUuid::createUuid()), issue(u"global"_s, std::nullopt)};

        RunbookExecutorServices services;
        services.healthCheck = runbookHealthCheck(m_service, [this] { return m_tabs; });
        services.countActiveIssues = runbookIssueCount([&issues] { return &issues; });
        RunbookStore store(m_dir.filePath(u"issue-scan.json"_s));
        // Iterators from separate calls are compared, which needs builtInRunbooks() to refer to
        // the same list each time.
        const auto recovery = std::ranges::find(builtInRunbooks(), u"Tunnel Recovery"_s, &Runbook::name);
        QVERIFY(recovery != builtInRunbooks().end());
        const RunbookRun run = runWith(*recovery, RunbookExecutionTarget::tunnel(tunnel), store, services);
        // Looked up by title, since the built-in runbook has other steps whose results do not
        // matter here.
        const auto scan = std::ranges::find(run.stepResults, u"Scan for Related Issues"_s, &RunbookStepResult::title);
        QVERIFY(scan != run.stepResults.end());
        QCOMPARE(scan->status, RunbookStepStatus::success);
        QCOMPARE(scan->output, std::optional(u"Issue scan complete. Found 2 active issues for this target."_s));
        QCOMPARE(scan->parsedSummary, std::optional(u"2 issues"_s));

        Runbook scanOnly;
        scanOnly.name = u"Scan"_s;
        RunbookStep step;
        step.type = RunbookStepType::issueScan;
        step.title = u"Scan"_s;
        scanOnly.steps << step;
        // The same feed and store, now for a target without an id; the count of 1 also brings out
        // the singular wording.
        RunbookStepResult global =
            runWith(scanOnly, RunbookExecutionTarget::global(), store, services).stepResults.value(0);
        QCOMPARE(global.output, std::optional(u"Issue scan complete. Found 1 active issue for this target."_s));
        QCOMPARE(global.parsedSummary, std::optional(u"1 issue"_s));

        // The counting service is still set but finds no store, so the skip comes from the missing
        // list itself.
        services.countActiveIssues = runbookIssueCount([] { return static_cast<IssuesStore *>(nullptr); });
        const RunbookStepResult skipped =
            runWith(scanOnly, RunbookExecutionTarget::global(), store, services).stepResults.value(0);
        QCOMPARE(skipped.status, RunbookStepStatus::skipped);
        QCOMPARE(skipped.output, std::optional(u"Issue scan is not available."_s));
    }
};

// The class has Q_OBJECT in a .cpp file, so the moc output must be included after it, as the next
// line does.
OBRE_TEST(RunbookHealthCheckStepTest)
#include "RunbookHealthCheckStepTest.moc"
