/*
 * Drives cluster operations through the whole change path and checks what reaches the cluster.
 * openAutomationChange turns an operation into a stored runbook project and a draft change; the
 * coordinator then takes it through blast radius, approval request and approval, and
 * executeThroughGate asks the gate before the registry starts a run whose driver launches kubectl.
 * Other tests enter lower down, at the registry or at the driver itself. The cluster is a test
 * server named in a kubeconfig in the fixture's temporary folder, so effects are read back from
 * the server's objects, writes and requests. Runs finish asynchronously, so tests wait on the
 * event loop before they look at results.
 */
#include "RunProgram.h"
#include "TestRegistry.h"

#include "AutomationFixture.h"
#include "automation/AutomationChangeReview.h"
#include "automation/KubectlStepDriver.h"
#include "kubernetes/client/K8sDebugLog.h"
#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"
#include "runbooks/execution/RunbookExecutionRegistry.h"

#include <QCoro/QCoroTask>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace obre::test {

using namespace Qt::StringLiterals;

// The change review as the program has it: a project store, a run registry whose kubectl steps
// run the real kubectl with the cluster's kubeconfig, and the coordinator, all under one folder.
struct ReviewFixture {
    // Members are built in this order and destroyed in reverse. root comes first because defaults
    // and the constructor build paths from it; the registry holds a pointer to drivers, and the
    // coordinator holds pointers to the registry and audit, so each has to be declared after what
    // it points to.
    QString root = makeTestFolder(u"automation-review"_s);
    UserDefaults defaults{root + u"/defaults.conf"_s};
    AuditLogStore audit{std::nullopt, defaults};
    RunbookDriverRegistry drivers;
    std::unique_ptr<RunbookExecutionRegistry> registry;
    // The folder is looked up through this at call time, which is sound because the fixture can be
    // neither copied nor moved: it has unique_ptr members and its own destructor.
    RunbookProjectStore projects{[this] { return std::optional(root); }};
    std::unique_ptr<RunbookChangeCoordinator> coordinator;
    // Read when the gate is asked, not when the coordinator is built, so a test can switch between
    // refusing and passing on the same change.
    bool gateAnswer = true;
    // Tells a refusal by the gate from one that came earlier: the count rises only when the
    // coordinator got as far as asking.
    int gateAsked = 0;

    explicit ReviewFixture(const QString &kubeconfig)
    {
        // The factory makes a new driver on each call and keeps its own copy of the path, since it
        // is called after the constructor's parameter is gone.
        drivers.setDriver(RunbookRuntime::kubectl, RunbookResolvedTarget::Kind::kubernetesCluster, [kubeconfig] {
            KubectlStepDriver::Options options;
            // The cluster id is ignored: whichever cluster a step names, kubectl gets the one
            // kubeconfig for the test server.
            options.kubeconfigPath = [kubeconfig](const QUuid &) { return kubeconfig; };
            return std::make_shared<KubectlStepDriver>(options);
        });
        RunbookExecutionRegistry::Options registryOptions;
        registryOptions.drivers = &drivers;
        registryOptions.executionsFolder = root + u"/executions"_s;
        registry = std::make_unique<RunbookExecutionRegistry>(registryOptions);
        RunbookChangeCoordinator::Options options;
        options.root = root;
        options.registry = registry.get();
        options.audit = &audit;
        // Counts before it answers, so a refused attempt is counted as well. The body awaits
        // nothing, so the answer is ready without a turn of the event loop.
        options.prodGate = [this](QString) -> QCoro::Task<bool> {
            ++gateAsked;
            co_return gateAnswer;
        };
        coordinator = std::make_unique<RunbookChangeCoordinator>(options);
    }
    ~ReviewFixture()
    {
        // keys() is a list of its own, so the loop is not disturbed when cancel changes the
        // registry. The wait that follows gives cancelled runs time to leave while the drivers and
        // the folder still exist; this matters most when a failed check returns from a test in
        // mid-run.
        for (const QUuid &id : registry->liveExecutions().keys())
            registry->cancel(id);
        (void)QTest::qWaitFor([this] { return registry->liveExecutions().isEmpty(); }, kDeadline);
    }

    // Runs the event loop until the gate and the start are done, so tests can call it like a plain
    // function. Success means that the run was started, not that it ended: the state it returns
    // goes on changing afterwards.
    RunbookChangeResult<std::shared_ptr<RunbookExecutionState>> execute(const QUuid &changeId,
                                                                        const RunbookProject &project)
    {
        return QCoro::waitFor(coordinator->executeThroughGate(changeId, project, true)).result;
    }
};

// A kubeconfig (JSON) naming the test server under the saved cluster's context.
QString kubeconfigFor(const KubernetesTestServer &server, const QString &context, const QString &folder)
{
    // kubectl accepts this because JSON is also valid YAML. The authority's certificate goes in as
    // base64 of the whole file, the form that certificate-authority-data requires, and lets
    // kubectl verify the server's TLS certificate.
    const QJsonObject config{
        {"apiVersion", "v1"},
        {"kind", "Config"},
        {"clusters",
         QJsonArray{QJsonObject{{"name", "test"},
                                {"cluster", QJsonObject{{"server", server.baseUrl().toString()},
                                                        {"certificate-authority-data",
                                                         QString::fromLatin1(readBytes(k8sCertificates().caCertificatePath())
                                                                                 .toBase64())}}}}}},
        {"users", QJsonArray{QJsonObject{{"name", "user"}, {"user", QJsonObject{{"token", "static-token"}}}}}},
        {"contexts",
         QJsonArray{QJsonObject{{"name", context}, {"context", QJsonObject{{"cluster", "test"}, {"user", "user"}}}}}},
        {"current-context", context}};
    const QString path = folder + u"/kubeconfig.json"_s;
    QFile file(path);
    // This function returns a value, so QVERIFY, which expands to a bare return, cannot be used;
    // qFatal ends the program instead.
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    // The file is flushed and closed when QFile goes out of scope on return, so kubectl finds
    // complete content under the returned path.
    file.write(QJsonDocument(config).toJson());
    return path;
}

Operation restartOf(const KubernetesClusterRecord &cluster, const QString &ns, const QString &name)
{
    // Every call gives a fresh id, so two restarts of the same workload are equal in target and
    // title but not in id. The runbook reuse checked in planningRefusalsAndApproval therefore
    // cannot rest on the operation's id.
    Operation operation;
    operation.id = QUuid::createUuid();
    operation.title = u"Restart "_s + name;
    operation.verb = OperationVerb::restart;
    operation.domain = OperationDomain::operationsIncident;
    operation.target = OperationTarget::workload(cluster.id, cluster.contextName, ns, name, u"Deployment"_s);
    return operation;
}

class AutomationChangeReviewTest : public QObject {
    Q_OBJECT

    bool restartedInServer(AutomationFixture &f)
    {
        // kubectl rollout restart works by writing this annotation into the pod template, so its
        // presence in the server's own object shows that the command arrived. A missing
        // Deployment, or one without annotations, counts as not restarted.
        const auto web = f.server.server.object(u"deployments.apps"_s, u"shop"_s, u"web"_s);
        return web && web->value("spec")["template"]["metadata"]["annotations"].toObject().contains(
                          "kubectl.kubernetes.io/restartedAt");
    }

private slots:
    void initTestCase()
    {
        // A failure in initTestCase makes Qt Test skip the other tests of the class, so a missing
        // kubectl gives this one message and not a series of failed runs.
        QVERIFY2(K8sDebugLog::kubectlPath(), "kubectl is missing: scripts/install-deps installs it");
    }

    // A Deployment short of ready replicas is offered a restart; the restart becomes a change in
    // review and reaches the cluster only once the change is approved and the PROD gate passed.
    void restartRunsOnlyFromAnApprovedChange()
    {
        // f is declared before review in these tests, so review goes first at the end and cancels
        // its runs while the server is still there to answer them.
        AutomationFixture f;
        ReviewFixture review(kubeconfigFor(f.server.server, f.record.contextName, f.dir.path()));
        QJsonObject web = *f.server.server.object(u"deployments.apps"_s, u"shop"_s, u"web"_s);
        // Two replicas with one ready leaves the Deployment one short, which is the condition for
        // the restart offer.
        web["status"] = QJsonObject{{"replicas", 2}, {"readyReplicas", 1}};
        f.server.server.upsert(web);

        QList<AutomationChange> opened;
        // A second automation store over the same clusters. Unlike f.store it has a changeReview
        // hook, and it is declared after everything the hook captures by reference, so it is
        // destroyed before them.
        AutomationOperationStore::Options options;
        options.actor = [] { return u"ada@example.org"_s; };
        options.changeReview = [&](const PlannedOperation &planned) -> std::optional<QString> {
            auto change = openAutomationChange(planned, *f.kubernetes.cluster(planned.operation.target.id),
                                               review.projects, *review.coordinator);
            // Returned text is the reason why no change was opened; an empty optional reports
            // success. The store shows the outcome through planningProblem, which has to stay
            // empty below.
            if (!change)
                return change.error().description();
            opened.append(*change);
            return std::nullopt;
        };
        AutomationOperationStore store(f.kubernetes, options);
        // The first operation takes the direct route and settles as a run. Waiting for that keeps
        // its running state from being mistaken for one caused by the restart further down.
        store.startRun(store.operations().value(0));
        QVERIFY(QTest::qWaitFor([&] { return store.runStatus().kind == OperationRunStatus::Kind::settled; }, kDeadline));

        // The catalog follows the Deployments within a few hundred milliseconds.
        QTRY_COMPARE(store.operations(OperationDomain::operationsIncident).size(), 1);
        const Operation restart = store.operations(OperationDomain::operationsIncident).first();
        QCOMPARE(restart.title, u"Restart web"_s);
        QCOMPARE(restart.target.label(), u"Deployment/web"_s);
        QCOMPARE(restart.environment.riskTier, EnvironmentRiskTier::production);

        // Counted just before the restart, since the first operation has already been run.
        // Planning a change must leave this number as it is.
        const qsizetype runs = store.recentRuns().size();
        store.startRun(restart);
        QVERIFY(store.runStatus().kind != OperationRunStatus::Kind::running);
        QCOMPARE(store.recentRuns().size(), runs);
        QCOMPARE(store.planningProblem(), std::nullopt);
        QCOMPARE(opened.size(), 1);
        const QUuid changeId = opened.first().changeId;
        const RunbookProject project = opened.first().project;
        // This is a copy of the change as it stood in draft. Later states are read from what the
        // coordinator returns, because the copy does not follow them.
        RunbookChange change = review.coordinator->liveChanges().value(changeId);
        QCOMPARE(change.state, RunbookChangeState::draft);
        // The target Deployment web in namespace shop becomes deployment/web with an explicit
        // --namespace shop. value(0) yields an empty step if there is none, so a missing step
        // fails the comparison and does not crash.
        QCOMPARE(change.pipelineSnapshot.steps.value(0).script, u"kubectl rollout restart deployment/web --namespace shop"_s);
        QCOMPARE(change.targetSnapshot.value(0).environment, std::optional(EnvironmentID::prod));
        QVERIFY(review.projects.project(project.id));

        using Case = RunbookChangeError::Case;
        // Not approved: nothing runs, in draft or while the approval is pending.
        QCOMPARE(review.execute(changeId, project).error().kind, Case::notApproved);
        // The callback answers every id with an empty list, so the blast radius is worked out
        // without any earlier executions.
        QVERIFY(review.coordinator->computeBlastRadius(changeId, [](const QUuid &) { return QList<RunbookExecution>{}; }));
        QCOMPARE(review.coordinator->requestApproval(changeId)->state, RunbookChangeState::pendingApproval);
        QCOMPARE(review.execute(changeId, project).error().kind, Case::notApproved);
        // Two attempts have been refused by now and neither asked the gate: approval is checked
        // first, so nobody is asked to authenticate for a change that may not run.
        QCOMPARE(review.gateAsked, 0);

        // Approved, but the PROD gate refused: still nothing runs.
        QCOMPARE(review.coordinator->approve(changeId)->state, RunbookChangeState::approved);
        review.gateAnswer = false;
        // The refusal leaves the change approved, which is why the next attempt below succeeds
        // with the same id and no second approval.
        QCOMPARE(review.execute(changeId, project).error().kind, Case::prodAuthenticationRequired);
        QVERIFY(registryIsIdle(review));
        // Covers everything since the fixture was made, including the first operation's run. The
        // test's own upsert of web does not count as a write.
        QVERIFY(f.server.server.writes.isEmpty());
        QVERIFY(!restartedInServer(f));

        review.gateAnswer = true;
        const auto run = review.execute(changeId, project);
        QVERIFY2(run, run ? "" : qPrintable(run.error().description()));
        // The run is over when its change leaves the live ones. The shared pointer in run keeps
        // the execution state readable after that.
        QVERIFY(QTest::qWaitFor([&] { return !review.coordinator->liveChanges().contains(changeId); }, kDeadline));
        const RunbookExecutionState &state = **run;
        QVERIFY2(state.status() == RunbookRunStatus::completed, qPrintable(outputOf(state)));
        QVERIFY(outputOf(state).contains(u"deployment.apps/web restarted"_s));
        QVERIFY(restartedInServer(f));
        // Four attempts, two questions: the one refused by the gate and the one it let through.
        QCOMPARE(review.gateAsked, 2);
    }

    // A kubectl step's values reach kubectl as its words, never through a shell: a value with
    // blanks, quotes and a substitution is one argument, exactly as given; one that would start
    // an option the line did not write is refused before kubectl runs.
    void placeholdersReachKubectlAsWords()
    {
        AutomationFixture f;
        ReviewFixture review(kubeconfigFor(f.server.server, f.record.contextName, f.dir.path()));
        // This test starts runs on the registry directly, so no change, approval or gate is
        // involved and only the handling of values is tested.
        const auto project = review.projects.createProject(u"Values"_s, {}, RunbookCategory::recovery,
                                                           RunbookRiskLevel::safe, RunbookEnvironmentPolicy::allowedEverywhere,
                                                           RunbookSource::custom);
        QVERIFY(project);
        RunbookResolvedTarget target;
        target.id = f.record.id;
        target.displayName = f.record.contextName;
        target.kind = RunbookResolvedTarget::Kind::kubernetesCluster;
        target.clusterId = f.record.id;
        target.contextName = f.record.contextName;
        // The restart and annotate scripts below name no namespace, so finding their effect on web
        // in shop shows that the target's namespace was applied.
        target.clusterNamespace = u"shop"_s;
        target.environment = EnvironmentID::dev;
        const auto runToEnd = [&](const QString &script, const QMap<QString, QString> &inputs) {
            RunbookPipeline pipeline;
            pipeline.steps << RunbookPipelineStep::make(u"kubectl"_s, RunbookRuntime::kubectl, script);
            auto state = review.registry->start(*project, pipeline, {target}, inputs);
            // QVERIFY's bare return does not compile in a lambda that returns a value, hence the
            // inner lambda. On a timeout the failure is recorded and the state is still returned,
            // so the caller's next check runs too.
            [&] { QVERIFY(QTest::qWaitFor([&] { return registryIsIdle(review); }, kDeadline)); }();
            return state;
        };

        // The key workload fills {{input.workload}}, giving the single word deployment/web.
        auto state = runToEnd(u"kubectl rollout restart deployment/{{input.workload}}"_s, {{u"workload"_s, u"web"_s}});
        QVERIFY2(state->status() == RunbookRunStatus::completed, qPrintable(outputOf(*state)));
        QVERIFY(restartedInServer(f));

        const QString marker = f.dir.path() + u"/ran"_s;
        // A shell would split this at the blanks, end the command at the semicolon, run touch and
        // expand the variable. The annotation must come back character for character, and the
        // marker file must not exist.
        const QString note = u"two words; $(touch %1) 'q' \"${OBRE_V_1}\""_s.arg(marker);
        state = runToEnd(u"kubectl annotate deployment/web note={{input.note}} --overwrite"_s, {{u"note"_s, note}});
        QVERIFY2(state->status() == RunbookRunStatus::completed, qPrintable(outputOf(*state)));
        const auto web = f.server.server.object(u"deployments.apps"_s, u"shop"_s, u"web"_s);
        QCOMPARE(web->value("metadata")["annotations"]["note"].toString(), note);
        QVERIFY(!QFile::exists(marker));

        const qsizetype requests = f.server.server.http().requests().size();
        // Here the value is a whole word that starts with two dashes, whereas the note above sat
        // behind the fixed text note=. The unchanged request count shows that the server was not
        // contacted for it.
        state = runToEnd(u"kubectl get pods -n {{input.ns}}"_s, {{u"ns"_s, u"--server=https://127.0.0.1:1"_s}});
        QCOMPARE(state->status(), RunbookRunStatus::failed);
        QCOMPARE(f.server.server.http().requests().size(), requests);
    }

    // Wherever the cluster runs, an automation change waits for a person's approval; a verb
    // without a change here is refused with its reason and opens nothing.
    void planningRefusalsAndApproval()
    {
        AutomationFixture f;
        ReviewFixture review(kubeconfigFor(f.server.server, f.record.contextName, f.dir.path()));
        // Only this copy is marked dev; the saved cluster stays prod. openAutomationChange is
        // given the copy, so the change is planned for a dev cluster.
        KubernetesClusterRecord dev = f.record;
        dev.environmentId = EnvironmentID::dev;
        const auto opened = openAutomationChange({restartOf(dev, u"shop"_s, u"cart"_s), u"ada"_s, {}}, dev,
                                                 review.projects, *review.coordinator);
        QVERIFY(opened);
        QVERIFY(review.coordinator->computeBlastRadius(opened->changeId,
                                                       [](const QUuid &) { return QList<RunbookExecution>{}; }));
        QCOMPARE(review.coordinator->requestApproval(opened->changeId)->state, RunbookChangeState::pendingApproval);
        // Planning the same operation again reuses its runbook.
        QVERIFY(openAutomationChange({restartOf(dev, u"shop"_s, u"cart"_s), u"ada"_s, {}}, dev, review.projects,
                                     *review.coordinator));
        QCOMPARE(review.projects.projects().size(), 1);

        Operation drain = restartOf(dev, u"shop"_s, u"cart"_s);
        // The drain differs from the accepted restart in its verb, not in its target, so the
        // refusal can only come from the verb.
        drain.verb = OperationVerb::drain;
        const auto refused = openAutomationChange({drain, u"ada"_s, {}}, dev, review.projects, *review.coordinator);
        QVERIFY(!refused);
        QCOMPARE(refused.error().description(), u"There is no change to plan for drain of Deployment/cart."_s);
        // Two openings of the same restart made two changes that share one runbook, and the
        // refused drain added none.
        QCOMPARE(review.coordinator->liveChanges().size(), 2);
    }

    // The driver runs on the target's cluster: a namespace named in the command wins over the
    // target's, and a flag that would pick another cluster or identity is refused unrun.
    void driverKeepsToItsTarget_data()
    {
        // The column runs says whether kubectl is expected to be launched. In kubectl, -s is the
        // short form of --server, so that row covers the short spelling of a forbidden flag.
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("runs");
        QTest::newRow("namespace in the command") << u"kubectl rollout restart deployment/web --namespace shop"_s << true;
        QTest::newRow("another context") << u"kubectl --context=other rollout restart deployment/web"_s << false;
        QTest::newRow("another server") << u"kubectl -s https://127.0.0.1:1 get pods"_s << false;
        QTest::newRow("a manifest") << u"apiVersion: v1\nkind: ConfigMap\n"_s << false;
    }

    void driverKeepsToItsTarget()
    {
        QFETCH(QString, script);
        QFETCH(bool, runs);
        AutomationFixture f;
        KubectlStepDriver::Options options;
        const QString kubeconfig = kubeconfigFor(f.server.server, f.record.contextName, f.dir.path());
        options.kubeconfigPath = [kubeconfig](const QUuid &) { return kubeconfig; };
        KubectlStepDriver driver(options);
        RunbookDriverRequest request;
        request.step = RunbookPipelineStep::make(u"step"_s, RunbookRuntime::kubectl, script);
        request.scriptBody = script;
        request.target.kind = RunbookResolvedTarget::Kind::kubernetesCluster;
        request.target.clusterId = f.record.id;
        request.target.contextName = f.record.contextName;
        request.target.displayName = f.record.contextName;
        // validate reports no problem for any row, including those that are refused. The refusal
        // comes out of run as a finished event that carries a failure, so both outcomes are
        // awaited in the same way.
        QVERIFY(!driver.validate(request));
        // Declared before run, so the list the callback appends to outlives the handle of the run.
        QList<RunbookDriverEvent> events;
        auto run = driver.run(request, [&events](const RunbookDriverEvent &event) { events.append(event); });
        QVERIFY(QTest::qWaitFor(
            [&] { return !events.isEmpty() && events.last().kind == RunbookDriverEvent::Kind::finished; }, kDeadline));
        const RunbookDriverEvent end = events.last();
        if (runs) {
            QCOMPARE(end.exitCode, std::optional<qint32>(0));
            QVERIFY(restartedInServer(f));
        } else {
            QCOMPARE(end.failure->kind, RunbookDriverFailure::Case::launchFailed);
            QVERIFY(f.server.server.writes.isEmpty());
            // Deployments are served under /apis/apps, so a restart that had slipped through would
            // show up here even if it had failed before writing.
            QVERIFY(std::ranges::none_of(f.server.server.http().requests(),
                                         [](const HttpRequest &r) { return r.path.startsWith("/apis/apps"); }));
        }
    }

    void commandWords_data()
    {
        QTest::addColumn<QString>("script");
        // An empty optional means the script is not a single kubectl command. An empty list is a
        // different answer: kubectl with no arguments, as in the row named bare.
        QTest::addColumn<std::optional<QStringList>>("words");
        QTest::newRow("command") << u"kubectl rollout restart deployment/web"_s
                                 << std::optional(QStringList{"rollout", "restart", "deployment/web"});
        // Quotes group and then disappear: note="two words" becomes the one word note=two words.
        QTest::newRow("quoted") << u"kubectl annotate pod/a note=\"two words\""_s
                                << std::optional(QStringList{"annotate", "pod/a", "note=two words"});
        QTest::newRow("bare") << u"kubectl"_s << std::optional(QStringList{});
        QTest::newRow("manifest") << u"apiVersion: v1\nkind: ConfigMap\n"_s << std::optional<QStringList>();
        QTest::newRow("two lines") << u"kubectl get pods\nkubectl get nodes"_s << std::optional<QStringList>();
        QTest::newRow("other program") << u"helm list"_s << std::optional<QStringList>();
    }

    // Scripts split as arguments, never through a shell; a script made from words gives them back.
    void commandWords()
    {
        QFETCH(QString, script);
        QFETCH(std::optional<QStringList>, words);
        QCOMPARE(KubectlStepDriver::commandWords(script), words);
        // The round trip compares words, not script text, since quoting may be spelled
        // differently. For note=two words, commandScript has to protect the blank or the word
        // would come back as two.
        if (words)
            QCOMPARE(KubectlStepDriver::commandWords(KubectlStepDriver::commandScript(*words)), words);
    }

private:
    static QString outputOf(const RunbookExecutionState &state)
    {
        // Joins the lines of all targets, one target after another, to search them or to explain a
        // failed check.
        QStringList lines;
        for (const QList<RunbookStreamLine> &target : state.streamingLines())
            for (const RunbookStreamLine &line : target)
                lines << line.line;
        return lines.join(u'\n');
    }
    static bool registryIsIdle(ReviewFixture &review) { return review.registry->liveExecutions().isEmpty(); }
};

} // namespace obre::test

using obre::test::AutomationChangeReviewTest;
// The class with Q_OBJECT is defined in a source file, so its moc output has to be included below
// it.
OBRE_TEST(AutomationChangeReviewTest)
#include "AutomationChangeReviewTest.moc"
