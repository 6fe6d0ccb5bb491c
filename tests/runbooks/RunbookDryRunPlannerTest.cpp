/*
 * Checks the text a dry run gives for one step, and the results and record made from a whole
 * pipeline. The table test turns a target name into a resolved target through the helpers, asks
 * the planner for the step's text and compares it line by line with two header lines plus the
 * row's body. The second test plans three steps against two targets, then hands those results to
 * the execution record, whose summary counts them. The tests share no state, since each builds its
 * own targets and steps.
 */
#include "TestRegistry.h"

#include "runbooks/execution/RunbookDryRunPlanner.h"

#include <QTest>

using namespace obre;
using namespace Qt::StringLiterals;

namespace {

// The display name "Web 1" and the session name "web-1" differ, so a comparison shows which one
// was printed: the header expects the first, the helm row for a session the second.
RunbookResolvedTarget sessionTarget(SessionType type, qint64 port, const QString &user)
{
    RunbookResolvedTarget target;
    target.id = QUuid::createUuid();
    target.kind = RunbookResolvedTarget::Kind::session;
    target.displayName = u"Web 1"_s;
    target.session.name = u"web-1"_s;
    target.session.host = u"10.0.0.5"_s;
    target.session.port = port;
    target.session.username = user;
    target.session.type = type;
    return target;
}

// Every kind gets the same display name and a different context name. The kubectl row expects
// "Prod cluster", so printing contextName there would fail.
RunbookResolvedTarget otherTarget(RunbookResolvedTarget::Kind kind)
{
    RunbookResolvedTarget target;
    target.id = QUuid::createUuid();
    target.kind = kind;
    target.displayName = u"Prod cluster"_s;
    target.contextName = u"kube-ctx"_s;
    return target;
}

RunbookResolvedTarget targetNamed(const QString &name)
{
    using K = RunbookResolvedTarget::Kind;
    if (name == u"cluster")
        return otherTarget(K::kubernetesCluster);
    if (name == u"here")
        return otherTarget(K::operatorLocal);
    // Port 22 with a type other than ssh: the missing connect line in the rdp row must come from
    // the session type, not from the port.
    if (name == u"rdp")
        return sessionTarget(SessionType::rdp, 22, u"ops"_s);
    if (name == u"telnet")
        return sessionTarget(SessionType::telnet, 23, u"ops"_s);
    if (name == u"ssh 0")
        return sessionTarget(SessionType::ssh, 0, {});
    // Any name not matched above, "ssh 22" included, ends here with port 22, so a new target name
    // needs its own case.
    return sessionTarget(SessionType::ssh, name == u"ssh 2222" ? 2222 : 22, u"ops"_s);
}

} // namespace

// What a dry run says it would do, per runtime and target, and the record it makes.
class RunbookDryRunPlannerTest : public QObject {
    Q_OBJECT

private slots:
    void planText_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<QString>("target"); // see targetNamed
        QTest::addColumn<QStringList>("body"); // the lines after the header
        // Shared by the bash, local, python and powershell rows; the other runtimes have their own
        // markers around the same "run it".
        const QStringList script{u"# --- BEGIN SCRIPT ---"_s, u"run it"_s, u"# --- END SCRIPT ---"_s};
        QTest::newRow("bash ssh 22") << u"bash"_s << u"ssh 22"_s
                                     << QStringList{u"# would connect via: ssh ops@10.0.0.5"_s} + script;
        // A port appears in the command only when it is neither 22 nor 0.
        QTest::newRow("bash ssh 2222") << u"bash"_s << u"ssh 2222"_s
                                       << QStringList{u"# would connect via: ssh -p 2222 ops@10.0.0.5"_s} + script;
        QTest::newRow("bash ssh 0 no user") << u"bash"_s << u"ssh 0"_s
                                            << QStringList{u"# would connect via: ssh 10.0.0.5"_s} + script;
        // Bash against a target that is not an ssh session has no connect line, so the body starts
        // at the script marker.
        QTest::newRow("bash rdp") << u"bash"_s << u"rdp"_s << script;
        QTest::newRow("bash telnet") << u"bash"_s << u"telnet"_s << script;
        QTest::newRow("bash cluster") << u"bash"_s << u"cluster"_s << script;
        QTest::newRow("local here") << u"local"_s << u"here"_s
                                    << QStringList{u"# would execute locally on this computer (no ssh child)"_s} + script;
        QTest::newRow("python ssh") << u"python"_s << u"ssh 22"_s
                                    << QStringList{u"# would connect via: ssh ops@10.0.0.5"_s,
                                                   u"# would pipe to: python3 -"_s} + script;
        // Unlike python on the same ssh target, powershell expects its dispatch line alone, with
        // no connect line before it.
        QTest::newRow("powershell ssh") << u"powershell"_s << u"ssh 22"_s
                                        << QStringList{u"# would dispatch via: powershell -NoProfile -Command -"_s} + script;
        QTest::newRow("kubectl cluster")
            << u"kubectl"_s << u"cluster"_s
            << QStringList{u"# would apply the following manifest via `kubectl apply -f -` in context: Prod cluster"_s,
                           u"# --- BEGIN MANIFEST ---"_s, u"run it"_s, u"# --- END MANIFEST ---"_s};
        QTest::newRow("helm here") << u"helm"_s << u"here"_s
                                   << QStringList{u"# would run helm in context: operator-local"_s,
                                                  u"# --- BEGIN VALUES / COMMAND ---"_s, u"run it"_s, u"# --- END ---"_s};
        QTest::newRow("helm session") << u"helm"_s << u"ssh 22"_s
                                      << QStringList{u"# would run helm in context: web-1"_s,
                                                     u"# --- BEGIN VALUES / COMMAND ---"_s, u"run it"_s, u"# --- END ---"_s};
        QTest::newRow("terraform") << u"terraform"_s << u"ssh 22"_s
                                   << QStringList{u"# would run terraform plan/apply against the resolved backend"_s,
                                                  u"# --- BEGIN HCL ---"_s, u"run it"_s, u"# --- END HCL ---"_s};
        QTest::newRow("ansible") << u"ansible"_s << u"here"_s
                                 << QStringList{u"# would dispatch playbook (no ansible-playbook invocation in dry mode)"_s,
                                                u"# --- BEGIN PLAYBOOK ---"_s, u"run it"_s, u"# --- END PLAYBOOK ---"_s};
        QTest::newRow("go") << u"go"_s << u"here"_s
                            << QStringList{u"# would compile + run go source (no toolchain invocation in dry mode)"_s,
                                           u"# --- BEGIN GO ---"_s, u"run it"_s, u"# --- END GO ---"_s};
    }
    void planText()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, target);
        QFETCH(QStringList, body);
        const RunbookResolvedTarget resolved = targetNamed(target);
        // The result of fromRaw is dereferenced unchecked, so each row must use a runtime name it
        // knows.
        const RunbookPipelineStep step = RunbookPipelineStep::make(u"Restart"_s, *runbookRuntimes.fromRaw(runtime), u"run it"_s);
        // The step index passed below is zero-based and the header counts from one: index 1 of 5
        // reads "step 2/5".
        const QStringList header{u"# DRY RUN — no spawn, no network, no side effects"_s,
                                 u"# step 2/5 — runtime=%1 target=%2"_s.arg(runtime, resolved.displayName)};
        // split keeps empty parts, so a stray blank line or a trailing newline in the plan adds an
        // element and fails the comparison.
        QCOMPARE(RunbookDryRunPlanner::stepPlanText(step, 1, 5, resolved).split(u'\n'), header + body);
    }

    void recordOfAPlannedRun()
    {
        RunbookPipeline pipeline;
        // The first step has neither title nor script, which exercises the fallback title and the
        // empty script body checked below.
        pipeline.steps << RunbookPipelineStep::make({}, RunbookRuntime::bash, {})
                       << RunbookPipelineStep::make(u"b"_s, RunbookRuntime::bash, u"{{input.x}}"_s)
                       << RunbookPipelineStep::make(u"c"_s, RunbookRuntime::go, u"x"_s);
        const QList targets{sessionTarget(SessionType::ssh, 22, u"ops"_s), otherTarget(RunbookResolvedTarget::Kind::operatorLocal)};
        const auto planned = RunbookDryRunPlanner::planTargetResults(pipeline, targets);
        QCOMPARE(planned.size(), 2);
        // Results keep the order of the targets: the local one was passed second.
        QCOMPARE(planned.at(1).targetKind, RunbookTargetKind::operatorLocal);
        for (const RunbookTargetResult &target : planned) {
            QCOMPARE(target.status, RunbookRunStatus::completed);
            QCOMPARE(target.stepResults.size(), 3);
            for (const RunbookStepResultV2 &step : target.stepResults) {
                QCOMPARE(step.status, RunbookStepStatus::success);
                QCOMPARE(step.exitCode, std::optional<qint64>(0));
                QCOMPARE(step.stdoutBytes, step.stdoutHead.toUtf8().size()); // em dashes count 3 bytes
                // Each em dash is one QChar but three bytes, so a byte count taken from the
                // string's size would fail here.
                QVERIFY(step.stdoutBytes > step.stdoutHead.size());
            }
        }
        const RunbookStepResultV2 &untitled = planned.first().stepResults.first();
        QCOMPARE(untitled.title, u"Untitled step 1"_s);
        QVERIFY(untitled.stdoutHead.endsWith(u"# --- BEGIN SCRIPT ---\n\n# --- END SCRIPT ---"_s)); // empty script line kept
        QVERIFY(planned.first().stepResults.at(1).stdoutHead.contains(u"\n{{input.x}}\n"_s)); // shown as stored

        RunbookProject project{QUuid::createUuid(), {}, {}};
        project.metadata.name = u"Rotate keys"_s;
        const QUuid id = QUuid::createUuid();
        const auto execution = RunbookDryRunPlanner::makeDryRunExecution(id, project, pipeline, {{u"x"_s, u"1"_s}}, {},
                                                                         u"abc123"_s, planned, QDateTime::currentDateTimeUtc());
        QCOMPARE(execution.id, id);
        QCOMPARE(execution.status, RunbookRunStatus::completed);
        // The step count is the pipeline's 3, not the 6 step results spread over two targets.
        QCOMPARE(execution.summary, u"DRY RUN — 2 target(s), 3 step(s), no side effects"_s);
        QCOMPARE(RunbookDryRunPlanner::makeDryRunExecution(id, project, {}, {}, {}, {}, {}, {}).summary,
                 u"DRY RUN — 0 target(s), 0 step(s), no side effects"_s);
    }
};

// The Q_OBJECT class is defined in this source file, so its generated moc code has to be included
// after it.
OBRE_TEST(RunbookDryRunPlannerTest)
#include "RunbookDryRunPlannerTest.moc"
