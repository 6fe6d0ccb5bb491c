/*
 * Drives the automation operation store against a test Kubernetes server and checks what it
 * reports: its catalog, preflight, figures, run results, history and hand-offs to the change
 * review. A test first shapes the server or the saved clusters, then starts a run. A cluster run
 * goes on asynchronously, so its outcome is read after waiting for it to settle; start, stop and
 * reset change the status at once and are checked without a wait. Each test builds its own
 * fixture, so no clusters, runs or history file pass from one to the next.
 */
#include "TestRegistry.h"

#include "AutomationFixture.h"
#include "automation/ui/AutomationPages.h"
#include "automation/ui/AutomationStyle.h"

#include <QLabel>

#include <QFile>
#include <QSignalSpy>

using namespace obre;
using namespace obre::test;
using Fixture = AutomationFixture;
using Severity = OperationFinding::Severity;
using Result = OperationRun::Result;

class AutomationOperationStoreTest : public QObject {
    Q_OBJECT

private slots:
    // Checks both ends of the catalog: one saved cluster gives one operation, and removing the
    // cluster takes the operation and its pin away.
    void catalogFollowsTheSavedClusters()
    {
        Fixture f;
        QCOMPARE(f.store->operations().size(), 1);
        const Operation op = f.inspection();
        QCOMPARE(op.title, "Inspect Cluster Health");
        QCOMPARE(op.target, OperationTarget::cluster(f.record.id, "prod-eu-1"));
        QCOMPARE(op.environment.riskTier, EnvironmentRiskTier::production);
        QCOMPARE(op.id, clusterInspection(f.record).id); // stable, so its history stays attached
        // No history is made up and nothing is recommended; the first cluster's inspection is
        // pinned.
        QVERIFY(f.store->recentRuns().isEmpty());
        QCOMPARE(f.store->pinnedOperationIDs(), QList<QUuid>{op.id});
        QVERIFY(!f.store->recommendedOperation());
        QCOMPARE(f.store->summary(op.id).successLabel(), "no runs yet");
        // Before connecting, preflight and figures do not claim anything.
        for (const PreflightItem &item : f.store->preflight(op))
            QCOMPARE(item.result, PreflightItem::Result::unknown);
        QVERIFY(!f.store->figures(op).known);

        // The spy is attached after the checks above, so it counts just what setClusters causes.
        // The size is read without running the event loop, so the signal has to be emitted before
        // setClusters returns.
        QSignalSpy changed(f.store.get(), &AutomationOperationStore::operationsChanged);
        f.kubernetes.setClusters({});
        QCOMPARE(changed.size(), 1);
        QVERIFY(f.store->operations().isEmpty());
        QVERIFY(f.store->pinnedOperationIDs().isEmpty());
    }

    // A cluster's churn changes its targets' state many times a second: the first change is told
    // at once, the rest of the burst once more after it, not once each.
    void targetStateIsToldOnceABurst()
    {
        Fixture f;
        QSignalSpy told(f.store.get(), &AutomationOperationStore::targetStateChanged);
        // The twenty signals go out without a return to the event loop. The count of 1 after the
        // loop is therefore the immediate notice for the first signal, and the second notice can
        // come only once QTRY_COMPARE lets events run.
        for (int i = 0; i < 20; ++i)
            emit f.kubernetes.kindRowsChanged(f.record.id, K8sResource::pods, {});
        QCOMPARE(told.size(), 1);
        QTRY_COMPARE(told.size(), 2);
    }

    // The automation workspace of the saved clusters: one environment per cluster with its risk
    // tier, the selected operation's selected; the inspector shows that one.
    void workspaceFollowsTheClustersAndTheSelection()
    {
        Fixture f;
        KubernetesClusterRecord dev;
        dev.contextName = QStringLiteral("dev-1");
        dev.clusterName = QStringLiteral("dev-1");
        dev.environmentId = EnvironmentID::dev;
        dev.serverURL = f.record.serverURL;
        f.kubernetes.setClusters({f.record, dev});
        // Held by reference on purpose: the checks further down read the same object again after
        // the selection and the clusters have changed.
        const AutomationWorkspaceStore &workspaces = f.store->workspaces();
        QCOMPARE(workspaces.workspaces().size(), 1);
        const AutomationWorkspace workspace = workspaces.workspaces().first();
        QCOMPARE(workspaces.selectedWorkspaceID(), std::optional(workspace.id));
        QCOMPARE(workspace.name, QStringLiteral("Saved clusters"));
        // The environments come in the order the clusters were given to setClusters. The outer
        // parentheses keep the commas inside the braces from splitting the macro's arguments.
        QCOMPARE(workspace.environments,
                 (QList<WorkspaceEnvironment>{{f.record.id, "prod-eu-1", EnvironmentRiskTier::production},
                                              {dev.id, "dev-1", EnvironmentRiskTier::development}}));
        QVERIFY(!workspaces.selectedEnvironment());

        // Selecting an operation is what selects an environment: the one whose id is that of the
        // operation's cluster. Before this line nothing was selected, although the workspace
        // itself was.
        f.store->selectOperation(clusterInspection(dev).id);
        QCOMPARE(workspaces.selectedEnvironment(),
                 std::optional(WorkspaceEnvironment{dev.id, "dev-1", EnvironmentRiskTier::development}));
        AutomationOperationInspectorView inspector(*f.store);
        QStringList texts;
        for (const QLabel *label : inspector.findChildren<QLabel *>())
            texts << label->text();
        // The tier's word is taken from the style function rather than written out, so rewording
        // it there does not break this test.
        QVERIFY2(texts.contains("dev-1") && texts.contains(automationui::riskTierLook(EnvironmentRiskTier::development).word),
                 qPrintable(texts.join(u'|')));

        // Removes the cluster whose operation is selected, so the selection has to be dropped and
        // not left pointing at a missing environment.
        f.kubernetes.setClusters({f.record});
        QCOMPARE(f.store->workspaces().workspaces().first().environments.size(), 1);
        QVERIFY(!workspaces.selectedEnvironment()); // its operation is gone with the cluster
    }

    void healthyClusterHasNoFindings()
    {
        Fixture f;
        f.store->selectOperation(f.inspection().id);
        f.store->startRun(f.inspection());
        // Read before any event is handled: startRun itself moves the status to running.
        QCOMPARE(f.store->runStatus().kind, OperationRunStatus::Kind::running);
        QVERIFY(f.waitSettled());
        const OperationRun run = f.lastRun();
        QCOMPARE(run.result, Result::succeeded);
        QVERIFY(f.problems().isEmpty());
        QCOMPARE(run.checksRun(), int(clusterHealthChecks().size()));
        // A check that finds nothing wrong adds one healthy finding, so a clean run has as many
        // healthy findings as checks, 8 of 8.
        QCOMPARE(run.healthyFindings, int(clusterHealthChecks().size()));
        QCOMPARE(run.actor, "ada@example.org");
        // Cuts the headline at the first " in ", so the comparison does not depend on the text
        // after it.
        QCOMPARE(verdictHeadline(run, 8).section(" in ", 0, 0), "Inspection complete · 8 checks");
        QCOMPARE(verdictDetail(run), "8 healthy. No remediation suggested.");

        // The figures and preflight come from the live state the run refreshed.
        const ClusterFigures figures = f.store->figures(f.inspection());
        QVERIFY(figures.known);
        QCOMPARE(figures.nodesReady, 2);
        QCOMPARE(figures.nodesTotal, 2);
        QCOMPARE(figures.pods, 6);
        QCOMPARE(figures.podsRunning, 6);
        QCOMPARE(figures.openIssues, 0);
        for (const PreflightItem &item : f.store->preflight(f.inspection()))
            QCOMPARE(item.result, PreflightItem::Result::passed);
    }

    // Three broken objects trip three different checks. The test follows them through the
    // findings, the counts, the cluster figures and the recommendation.
    void problemsAreFoundWithTheirObjects()
    {
        Fixture f;
        f.server.server.upsert(crashLoopingPod("payments", "payments-api-0"));
        f.server.server.upsert(pod("payments", "payments-worker-0", {{"phase", "Pending"}}));
        f.server.server.upsert(failedJob("ops", "nightly-backup"));
        f.store->startRun(f.inspection());
        QVERIFY(f.waitSettled());
        // The critical finding comes before the warnings. Each entry reads severity, kind and
        // name, then namespace.
        QCOMPARE(f.problems(), (QStringList{"critical Pod/payments-api-0 payments", "warning Pod/payments-worker-0 payments",
                                           "warning Job/nightly-backup ops"}));
        const OperationRun run = f.lastRun();
        // Partial covers a run that finished with findings as well as one with a check that could
        // not run; a success needs neither.
        QCOMPARE(run.result, Result::partial);
        QCOMPARE(run.criticalFindings, 1);
        QCOMPARE(run.warningFindings, 2);
        // Of the 8 checks, three found a problem, which leaves 8 - 3 = 5 healthy findings.
        QCOMPARE(run.healthyFindings, 5);
        const OperationFinding &loop = f.store->liveFindings().first();
        QCOMPARE(loop.check, "CrashLoopBackOff");
        QCOMPARE(loop.evidence.value("Restarts"), "7");
        QVERIFY(loop.message.contains("crash-looping"));
        QCOMPARE(verdictHeadline(run, 8).section(" in ", 0, 0), "Inspection complete · 3 findings");
        const ClusterFigures figures = f.store->figures(f.inspection());
        // Open issues add up both severities: 1 critical + 2 warnings = 3.
        QCOMPARE(figures.openIssues, 3);
        // Two pods are in trouble but the difference is 1, because the crash-looping pod still
        // counts as running.
        QCOMPARE(figures.pods - figures.podsRunning, 1); // the pending worker
        QCOMPARE(f.store->recommendedOperation(), f.inspection());
    }

    // The operation is recommended while its newest run found something, warnings alone
    // included, and no longer once a newer run comes back clean.
    void recommendationFollowsTheNewestRun_data()
    {
        QTest::addColumn<QString>("problem"); // the pod that goes wrong, if any
        QTest::addColumn<int>("critical");
        QTest::addColumn<int>("warnings");
        QTest::newRow("warnings only") << "pending" << 0 << 1;
        QTest::newRow("critical") << "crash-looping" << 1 << 0;
        QTest::newRow("clean") << QString() << 0 << 0;
    }
    // Called once for each row of the data function, whose column names must match the QFETCH
    // names. A row with a problem makes two runs, one with the bad pod and one after its removal;
    // the clean row ends after the first.
    void recommendationFollowsTheNewestRun()
    {
        QFETCH(QString, problem);
        QFETCH(int, critical);
        QFETCH(int, warnings);
        Fixture f;
        // Both branches use the same namespace and pod name, so the one remove call further down
        // serves either row.
        if (problem == "pending")
            f.server.server.upsert(pod("payments", "payments-worker-0", {{"phase", "Pending"}}));
        else if (!problem.isEmpty())
            f.server.server.upsert(crashLoopingPod("payments", "payments-worker-0"));
        f.store->startRun(f.inspection());
        QVERIFY(f.waitSettled());
        QCOMPARE(f.lastRun().criticalFindings, critical);
        QCOMPARE(f.lastRun().warningFindings, warnings);
        QCOMPARE(f.store->recommendedOperation().has_value(), !problem.isEmpty());
        if (problem.isEmpty())
            return;
        QVERIFY(f.server.server.remove("pods", "payments", "payments-worker-0"));
        f.store->resetRun();
        f.store->startRun(f.inspection());
        QVERIFY(f.waitSettled());
        QCOMPARE(f.lastRun().result, Result::succeeded);
        QVERIFY(!f.store->recommendedOperation());
    }

    // A kind the credentials may not list leaves its check not run; the run cannot claim
    // success and its verdict names the check.
    void forbiddenKindLeavesItsCheckNotRun()
    {
        Fixture f;
        // The key is the resource's plural name and its API group. It is set before the run
        // starts, so the run's own listing of jobs is the one refused.
        f.server.server.failResource.insert(QStringLiteral("jobs.batch"), 403);
        f.store->startRun(f.inspection());
        QVERIFY(f.waitSettled());
        const OperationRun run = f.lastRun();
        QCOMPARE(run.result, Result::partial);
        // The refused check counts as not run and adds no healthy finding: 7 run + 1 not run = 8.
        QCOMPARE(run.checksRun(), 7);
        QCOMPARE(run.checksNotRun(), 1);
        // Searches by each check's state through the projection. The iterator is dereferenced
        // below without a test against the end, which relies on the comparison above having found
        // exactly one check not run.
        const auto notRun = std::ranges::find(run.checks, OperationCheck::State::notRun, &OperationCheck::state);
        QCOMPARE(notRun->name, "Failed jobs");
        QCOMPARE(notRun->detail, "jobs: no access");
        QCOMPARE(verdictDetail(run), "7 healthy · 1 check not run: Failed jobs (jobs: no access). Review findings "
                                     "above; remediation operations live in the catalog.");
        const QList<PreflightItem> preflight = f.store->preflight(f.inspection());
        QCOMPARE(preflight[1].result, PreflightItem::Result::failed);
        QCOMPARE(preflight[1].detail, "no access to jobs");
    }

    void unreachableClusterFails()
    {
        Fixture f;
        // Has to come before startRun, since the run is what tries to reach the cluster.
        f.params.serverURL.setPort(closedPort());
        f.store->startRun(f.inspection());
        QVERIFY(f.waitSettled());
        const OperationRun run = f.lastRun();
        QCOMPARE(run.result, Result::failed);
        // The message falls back to an empty string because a missing error is one of the cases it
        // has to report.
        QVERIFY2(run.error && run.error->startsWith("Cluster unreachable"), qPrintable(run.error.value_or("")));
        // The API server check comes first and its failure halts the run, so 1 of the 8 checks has
        // run and there is a single finding.
        QCOMPARE(run.checksRun(), 1);
        QCOMPARE(f.problems().size(), 1);
        QVERIFY(f.problems().first().startsWith("critical API server"));
        QVERIFY(verdictHeadline(run, 8).startsWith("Inspection halted · "));
    }

    // Other targets have nothing to check: the run ends "not checked", never succeeded.
    void nonClusterTargetIsNotChecked()
    {
        Fixture f;
        const QList<OperationTarget> targets{OperationTarget::host(QUuid::createUuid(), "db-1"),
                                             OperationTarget::tunnel(QUuid::createUuid(), "bastion"),
                                             OperationTarget::workspace()};
        for (const OperationTarget &target : targets) {
            Operation op = f.inspection();
            // A fresh id gives each target a history of its own, so the summary below counts this
            // run alone.
            op.id = QUuid::createUuid();
            op.target = target;
            f.store->startRun(op);
            // Checked without waiting: with nothing to ask a server, the run ends inside startRun.
            QVERIFY(f.settled());
            QCOMPARE(f.lastRun().result, Result::notChecked);
            QCOMPARE(f.lastRun().findingsCount, 0);
            QVERIFY(f.store->liveFindings().isEmpty());
            QCOMPARE(verdictDetail(f.lastRun()), "No checks for this target; nothing was looked at.");
            QCOMPARE(f.store->summary(op.id).succeededRuns, 0);
        }
    }

    // A new run leaves the old one behind with a newer generation: the old one is recorded
    // as cancelled and never touches the new run's status or findings.
    void runAgainAndStopDoNotLetTheOldRunClobber()
    {
        Fixture f;
        f.server.server.upsert(crashLoopingPod("payments", "payments-api-0"));
        const Operation op = f.inspection();
        f.store->startRun(op);
        // The start time tells the runs apart: if the second startRun had begun a new run, it
        // would have changed.
        const QDateTime firstStart = f.store->runStatus().startedAt;
        f.store->startRun(op); // ignored while running
        QCOMPARE(f.store->runStatus().startedAt, firstStart);
        f.store->resetRun();
        f.store->startRun(op);
        QCOMPARE(f.store->runStatus().kind, OperationRunStatus::Kind::running);
        // The one record is the abandoned run, written by the reset; the new run is not recorded
        // until it settles.
        QCOMPARE(f.store->recentRuns().size(), 1);
        QCOMPARE(f.store->recentRuns().first().result, Result::cancelled);
        QVERIFY(f.waitSettled());
        QCOMPARE(f.lastRun().result, Result::partial);
        QCOMPARE(f.problems(), QStringList{"critical Pod/payments-api-0 payments"});
        QCOMPARE(f.store->recentRuns().size(), 2);

        // Stop settles at once; the refresh it was waiting for lands later and changes nothing.
        f.store->startRun(op);
        // No event is handled between start and stop, so no check can have finished; hence the 0
        // of 8 in the headline.
        f.store->stop();
        QVERIFY(f.settled());
        QCOMPARE(f.lastRun().result, Result::cancelled);
        QCOMPARE(verdictHeadline(f.lastRun(), 8).section(" · ", 0, 0), "Inspection stopped at 0 of 8 checks");
        // Waits for the refresh to end, then 50 ms more for handlers still queued, so that a late
        // result would show in the checks that follow.
        QVERIFY(QTest::qWaitFor([&] { return !f.kubernetes.isRefreshing(f.record.id); }, kDeadline));
        QTest::qWait(50);
        QCOMPARE(f.lastRun().result, Result::cancelled);
        QVERIFY(f.store->liveFindings().isEmpty());
        // The three records are the reset run, the one that completed with findings and the
        // stopped one.
        QCOMPARE(f.store->recentRuns().size(), 3);

        // Leaving the settled run for another operation empties it.
        f.store->selectOperation(op.id);
        QVERIFY(f.settled());
        f.store->selectOperation(std::nullopt);
        QCOMPARE(f.store->runStatus().kind, OperationRunStatus::Kind::idle);
    }

    // The history is the real runs, kept across starts; an unreadable file is left alone.
    void historyIsKeptAndABadFileIsNotOverwritten()
    {
        Fixture f;
        f.store->startRun(f.inspection());
        QVERIFY(f.waitSettled());
        const OperationRun run = f.lastRun();
        // Replaces the store with a new one over the same directory, so what it knows of the run
        // comes from the file. The run was copied first, to compare it in full.
        f.makeStore();
        QCOMPARE(f.store->recentRuns(), QList<OperationRun>{run});
        QCOMPARE(f.store->summary(f.inspection().id).successLabel(), "1/1 ✓");

        const QString path = f.dir.filePath("automation-runs.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Well-formed JSON whose run has a number for an id, so it is the content that is refused
        // and not the syntax.
        file.write("{\"runs\": [{\"id\": 1}]}");
        // Closing flushes the bytes before the new store reads them, and lets the same object be
        // reopened for reading below.
        file.close();
        f.makeStore();
        QVERIFY(f.store->runsFileProblem());
        QVERIFY(f.store->recentRuns().isEmpty());
        // A host run ends inside startRun, so a write of the history would already have been
        // attempted when the file is read back.
        Operation host = f.inspection();
        host.target = OperationTarget::host(QUuid::createUuid(), "db-1");
        f.store->startRun(host);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("{\"runs\": [{\"id\": 1}]}"));
    }

    // A verb that changes something is planned and handed to the change review, not run.
    void changingVerbsArePlannedNotRun()
    {
        Fixture f;
        // Declared before the store whose callback refers to it, so it is destroyed after the
        // store.
        QList<PlannedOperation> handed;
        AutomationOperationStore::Options options;
        options.actor = [] { return QStringLiteral("ada@example.org"); };
        // Returning no text means the change was accepted; a returned text would be the reason it
        // was refused.
        options.changeReview = [&handed](const PlannedOperation &planned) -> std::optional<QString> {
            handed.append(planned);
            return std::nullopt;
        };
        AutomationOperationStore store(f.kubernetes, options);
        for (OperationVerb verb : {OperationVerb::restart, OperationVerb::drain, OperationVerb::upgrade}) {
            Operation op = clusterInspection(f.record);
            op.verb = verb;
            store.startRun(op);
            // Planning leaves the status idle, so the next verb in the loop is not ignored as it
            // would be during a run.
            QCOMPARE(store.runStatus().kind, OperationRunStatus::Kind::idle);
        }
        QCOMPARE(handed.size(), 3);
        // Plans are kept in the order they were started, so index 1 is the drain.
        QCOMPARE(handed[1].operation.verb, OperationVerb::drain);
        QCOMPARE(handed[1].actor, "ada@example.org");
        QCOMPARE(store.plannedOperations(), handed);
        QVERIFY(store.recentRuns().isEmpty());
        // The server saw no write, so a plan stays with the review and does not reach the cluster.
        QVERIFY(f.server.server.writes.isEmpty());
    }
};

// The .moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file;
// without it the class's meta-object code would be missing at link time.
OBRE_TEST(AutomationOperationStoreTest)
#include "AutomationOperationStoreTest.moc"
