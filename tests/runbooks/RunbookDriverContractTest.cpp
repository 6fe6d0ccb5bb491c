/*
 * Checks how runbook steps reach their targets, without running one: drivers are asked just for
 * their validation, arguments and texts. Small builders make a session, a cluster and a local
 * target, which the slots hand to the registry, the drivers and the placeholder functions.
 * Placeholders take two paths: fillScriptPlaceholders writes variable references into the script
 * and returns the values beside it, while substituteTargetPlaceholders and fillCommandWords put
 * the values into their result. Refusals come back as errors in place of a result. The slots share
 * no state, so a new one has to build its own targets.
 */
#include "TestRegistry.h"

#include "runbooks/drivers/BashLocalDriver.h"
#include "runbooks/drivers/BashSSHDriver.h"
#include "runbooks/drivers/RunbookDriverRegistry.h"
#include "runbooks/drivers/BashPlaceholderScan.h"
#include "runbooks/drivers/RunbookPlaceholders.h"

#include <QSet>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace obre;
using namespace Qt::StringLiterals;

using Inputs = QMap<QString, QString>;
// Qt Test keeps table cells by meta-type, so the types used as columns are declared here, at
// global scope and before their first use in addColumn and QFETCH. The alias Inputs keeps the
// comma of the QMap type out of the macro's argument.
Q_DECLARE_METATYPE(RunbookResolvedTarget)
Q_DECLARE_METATYPE(Inputs)

namespace {

// Gives a session that passes the ssh driver's checks. Tests vary the host and port through the
// parameters and change other fields, such as name or username, on the returned copy.
Session demoSession(const QString &host = QStringLiteral("web-1.example"), qint64 port = 22)
{
    Session s;
    s.name = QStringLiteral("web one");
    s.host = host;
    s.port = port;
    s.username = QStringLiteral("deploy");
    s.environment = EnvironmentID::staging;
    return s;
}

RunbookResolvedTarget sessionRunTarget(const Session &s = demoSession())
{
    RunbookResolvedTarget t = RunbookResolvedTarget::ofSession(s, {});
    // The target says prod while demoSession says staging. The "session" row of placeholders_data
    // expects <staging>, so a mix-up of the two environments shows there.
    t.environment = EnvironmentID::prod; // the session's own environment wins
    return t;
}

// The id is new on each call, so two calls give two different targets even with the same
// namespace. The environment is not set here.
RunbookResolvedTarget clusterRunTarget(const QString &ns = {})
{
    RunbookResolvedTarget t;
    t.id = QUuid::createUuid();
    t.displayName = QStringLiteral("prod-eu");
    t.kind = RunbookResolvedTarget::Kind::kubernetesCluster;
    t.clusterId = QUuid::createUuid();
    t.contextName = QStringLiteral("ctx-eu");
    t.clusterNamespace = ns;
    return t;
}

// Also gets a new id on each call. Tests that call it twice may compare the display name, which is
// fixed, but not the targets themselves.
RunbookResolvedTarget localRunTarget()
{
    RunbookResolvedTarget t;
    t.id = QUuid::createUuid();
    t.displayName = QStringLiteral("this computer");
    t.kind = RunbookResolvedTarget::Kind::operatorLocal;
    t.environment = EnvironmentID::dev;
    return t;
}

} // namespace

// The driver contract: the emitter's one finish under threads, the registry's table, the
// fixed texts, the SSH driver's arguments and command line, and placeholders that stay data.
class RunbookDriverContractTest : public QObject {
    Q_OBJECT

private slots:
    void emitterFinishesOnceUnderThreads()
    {
        // A race may stay hidden in a single run, so the whole contest is repeated 200 times, each
        // time with a new emitter and new counters.
        for (int round = 0; round < 200; ++round) {
            // The counters are atomic because the handlers below may run on whichever of the eight
            // threads calls the emitter, and the main thread reads them afterwards.
            std::atomic<int> finishedEvents = 0;
            std::atomic<int> afterFinish = 0;
            std::atomic<int> cleanups = 0;
            std::atomic<bool> seenFinish = false;
            RunbookDriverEmitter emitter([&](const RunbookDriverEvent &event) {
                if (event.kind == RunbookDriverEvent::Kind::finished) {
                    ++finishedEvents;
                    // Set while the finished event is being handled. An event handled later finds
                    // the flag set and is counted in afterFinish, which has to stay at 0.
                    seenFinish = true;
                } else if (seenFinish) {
                    ++afterFinish;
                }
            });
            std::atomic<int> earlyCleanups = 0; // before the consumer saw the end
            // The cleanup is registered before a thread exists, so no finish can come ahead of it.
            // It has to run after the consumer has handled the finished event; if it ran first,
            // seenFinish would still be false and the run would count as early.
            emitter.setOnFinish([&] {
                if (!seenFinish)
                    ++earlyCleanups;
                ++cleanups;
            });
            // Holds the threads at the start until the last one exists. Without it the first could
            // send its 50 events before the others are created, and little would overlap.
            std::atomic<bool> go = false;
            std::vector<std::thread> threads;
            for (int t = 0; t < 8; ++t) {
                threads.emplace_back([&, t] {
                    while (!go)
                        std::this_thread::yield();
                    for (int i = 0; i < 50; ++i) {
                        // The four even threads call finish in their 26th pass and then go on
                        // emitting for 24 more, while the odd ones emit all 50 times. That gives
                        // four competing finishes and many events that may come after the winning
                        // one.
                        if (t % 2 == 0 && i == 25)
                            emitter.finish(t, std::nullopt);
                        else
                            emitter.emitEvent(RunbookDriverEvent::stdOut(QByteArray::number(i)));
                    }
                });
            }
            go = true;
            // Joining comes before the checks so that the counts are final, and before the end of
            // the round because the threads use its local variables by reference.
            for (auto &thread : threads)
                thread.join();
            // Four finish calls have to leave one finished event, nothing after it and one cleanup
            // that was not early.
            QCOMPARE(finishedEvents.load(), 1);
            QCOMPARE(afterFinish.load(), 0);
            QCOMPARE(cleanups.load(), 1);
            QCOMPARE(earlyCleanups.load(), 0);
        }
    }

    void emitAfterFinishIsDropped()
    {
        QList<RunbookDriverEvent> events;
        int cleanups = 0;
        RunbookDriverEmitter emitter([&](const RunbookDriverEvent &event) { events << event; });
        emitter.setOnFinish([&] { ++cleanups; });
        emitter.emitEvent(RunbookDriverEvent::command(QStringLiteral("ssh")));
        // The first finish decides the outcome. The second, with exit code 0, neither replaces the
        // timeout nor runs the cleanup again, and the late stdErr is dropped. Four calls therefore
        // leave two events.
        emitter.finish(std::nullopt, RunbookDriverFailure::timedOut());
        emitter.finish(0, std::nullopt);
        emitter.emitEvent(RunbookDriverEvent::stdErr("late"));
        QCOMPARE(events, (QList{RunbookDriverEvent::command(QStringLiteral("ssh")),
                                RunbookDriverEvent::finished(std::nullopt, RunbookDriverFailure::timedOut())}));
        QCOMPARE(cleanups, 1);
    }

    void registryTable()
    {
        RunbookDriverRegistry registry;
        const auto target = sessionRunTarget();
        // A session target gets a new driver on each call. Both are kept while they are compared:
        // if the first were freed, its address could be used again and two separate drivers would
        // look like one.
        auto first = registry.driver(RunbookRuntime::bash, target);
        auto second = registry.driver(RunbookRuntime::bash, target);
        QVERIFY(first && second);
        QVERIFY(first != second);
        QVERIFY(dynamic_cast<BashSSHDriver *>(first.get()));
        const auto local = registry.driver(RunbookRuntime::bash, localRunTarget());
        QVERIFY(dynamic_cast<BashLocalDriver *>(local.get()));
        // The local driver is shared: the same one comes back although localRunTarget makes a
        // target with another id each time.
        QCOMPARE(registry.driver(RunbookRuntime::bash, localRunTarget()), local);
        // Goes through each runtime with each kind of target. Just bash on a session or on the
        // local machine has a driver; the other pairs give a null pointer. A new driver needs this
        // condition widened.
        for (RunbookRuntime runtime : runbookRuntimes.values()) {
            for (const auto &t : {sessionRunTarget(), clusterRunTarget(), localRunTarget()}) {
                const bool expected = runtime == RunbookRuntime::bash && t.kind != RunbookResolvedTarget::Kind::kubernetesCluster;
                QCOMPARE(bool(registry.driver(runtime, t)), expected);
            }
        }

        // Three steps and two targets make six pairs. Bash on the session has a driver, and step c
        // repeats the runtime of step b, so its two texts are not listed again. Three lines
        // remain, ordered by step and then by target.
        RunbookPipeline pipeline;
        pipeline.steps << RunbookPipelineStep::make(QStringLiteral("a"), RunbookRuntime::bash, {})
                       << RunbookPipelineStep::make(QStringLiteral("b"), RunbookRuntime::python, {})
                       << RunbookPipelineStep::make(QStringLiteral("c"), RunbookRuntime::python, {});
        QCOMPARE(RunbookDriverRegistry::missingDrivers(pipeline, {sessionRunTarget(), clusterRunTarget()}),
                 (QStringList{QStringLiteral("This step's runtime (bash) can't run against a Kubernetes cluster "
                                             "target. Remove prod-eu from the run, or change the step's runtime."),
                              QStringLiteral("This step's runtime (python) can't run against a SSH session target. "
                                             "Remove web one from the run, or change the step's runtime."),
                              QStringLiteral("This step's runtime (python) can't run against a Kubernetes cluster "
                                             "target. Remove prod-eu from the run, or change the step's runtime.")}));
        QCOMPARE(RunbookDriverRegistry::missingDriverText(RunbookRuntime::go, localRunTarget()),
                 QStringLiteral("This step's runtime (go) can't run against a operator-local target. Remove %1 from "
                                "the run, or change the step's runtime.")
                     .arg(localRunTarget().displayName));
    }

    // A target is its id: renamed or re-resolved, it is the same target in a set.
    void targetsAreTheirIds()
    {
        const RunbookResolvedTarget target = sessionRunTarget();
        RunbookResolvedTarget renamed = target;
        renamed.displayName = QStringLiteral("renamed");
        renamed.environment = EnvironmentID::prod;
        RunbookResolvedTarget other = target;
        // This copy differs from the target in its id alone, the reverse of renamed, which differs
        // in everything changed but keeps the id.
        other.id = QUuid::createUuid();
        QVERIFY(renamed == target && !(other == target));
        // Equal targets need equal hashes for the same seed; otherwise a QSet could look in
        // another bucket and keep both target and renamed. Of the three targets put in below, two
        // remain.
        QCOMPARE(qHash(renamed, 7), qHash(target, 7));
        const QSet<RunbookResolvedTarget> targets{target, renamed, other};
        QCOMPARE(targets.size(), 2);
    }

    void fixedTexts()
    {
        // This text writes the kind as the identifier kubernetesCluster, whereas the registry's
        // text for a missing driver says "Kubernetes cluster".
        QCOMPARE(RunbookDriverError::unsupportedTarget(QStringLiteral("bash"), RunbookTargetKind::kubernetesCluster)
                     .description(),
                 QStringLiteral("bash steps cannot target kubernetesCluster"));
        QCOMPARE(RunbookDriverError::sessionUnavailable(QStringLiteral("host is empty")).description(),
                 QStringLiteral("Session unavailable: host is empty"));
        QCOMPARE(RunbookDriverError::missingBinary(QStringLiteral("kubectl")).description(),
                 QStringLiteral("kubectl not found on PATH"));
        QCOMPARE(RunbookDriverError::scriptUnavailable(QStringLiteral("scripts/rotate.sh"), QStringLiteral("not readable"))
                     .description(),
                 QStringLiteral("Script 'scripts/rotate.sh' unavailable: not readable"));
        QCOMPARE(RunbookDriverError::kubeContextUnavailable(QStringLiteral("no kubeconfig is saved for prod-eu"))
                     .description(),
                 QStringLiteral("Kubernetes context unavailable: no kubeconfig is saved for prod-eu"));

        // The checks below follow the order in which validate looks: the kind of target, then the
        // host, then the username. The first problem found is the one reported.
        BashSSHDriver driver;
        RunbookDriverRequest request;
        request.target = localRunTarget();
        QCOMPARE(driver.validate(request),
                 RunbookDriverError::unsupportedTarget(QStringLiteral("bash"), RunbookTargetKind::operatorLocal));
        // Host and username are both empty here, and the host is named. Once the host is filled in
        // on the same request, the username is reported.
        Session empty = demoSession(QString());
        empty.username.clear();
        request.target = sessionRunTarget(empty);
        QCOMPARE(driver.validate(request), RunbookDriverError::sessionUnavailable(QStringLiteral("host is empty")));
        request.target.session.host = QStringLiteral("h");
        QCOMPARE(driver.validate(request), RunbookDriverError::sessionUnavailable(QStringLiteral("username is empty")));

        // A driver whose tool is not there says which.
        BashSSHDriver::Options noSsh;
        // The error names the tool, ssh, and not the configured path.
        noSsh.program = QStringLiteral("/nonexistent/ssh");
        request.target = sessionRunTarget();
        QCOMPARE(BashSSHDriver(noSsh).validate(request), RunbookDriverError::missingBinary(QStringLiteral("ssh")));
        // The local bash driver checks the target alone: a bash that is not there ends its run
        // as a launch failure instead.
        BashLocalDriver::Options noBash;
        noBash.bash = QStringLiteral("/nonexistent/bash");
        request.target = localRunTarget();
        QCOMPARE(BashLocalDriver(noBash).validate(request), std::nullopt);
        QCOMPARE(BashLocalDriver().validate(request), std::nullopt);
    }

    void sshArguments_data()
    {
        QTest::addColumn<qint64>("port");
        QTest::addColumn<qint64>("timeout");
        QTest::addColumn<QStringList>("tail");
        QTest::addColumn<QString>("connect");
        QTest::addColumn<qint64>("stop");
        const QString dest = QStringLiteral("deploy@web-1.example");
        const QString remote = QStringLiteral("bash -s");
        // Each row is named after its port. Ports 22, 0 and -1 add no -p, so the tail is just the
        // destination and the remote command. The connect timeout follows the step's limit but
        // stays between 5 and 15 seconds: 0 gives 5, 10 gives 10 and 300 gives 15.
        QTest::newRow("22") << qint64(22) << qint64(0) << QStringList{dest, remote} << QStringLiteral("ConnectTimeout=5")
                            << qint64(1);
        QTest::newRow("0") << qint64(0) << qint64(10) << QStringList{dest, remote} << QStringLiteral("ConnectTimeout=10")
                           << qint64(10);
        QTest::newRow("-1") << qint64(-1) << qint64(10) << QStringList{dest, remote} << QStringLiteral("ConnectTimeout=10")
                            << qint64(10);
        // A port other than the default puts -p and the number ahead of the destination. The limit
        // of 300 seconds is cut to 15 for connecting, but the step itself may still run for 300.
        QTest::newRow("2222") << qint64(2222) << qint64(300)
                              << QStringList{QStringLiteral("-p"), QStringLiteral("2222"), dest, remote}
                              << QStringLiteral("ConnectTimeout=15") << qint64(300);
    }

    void sshArguments()
    {
        QFETCH(qint64, port);
        QFETCH(qint64, timeout);
        QFETCH(QStringList, tail);
        QFETCH(QString, connect);
        BashSSHDriver driver(BashSSHDriver::Options{QStringLiteral("/usr/bin/ssh"), false, QStringLiteral("/kh"), {}, {}, {}});
        const auto target = BashSSHDriver::target(demoSession(QStringLiteral("web-1.example"), port));
        QVERIFY(target);
        // The arguments need the step's limit turned into a connect timeout first; the raw limit
        // is used again below for stopAfter, which has no upper bound of 15.
        const QStringList args = driver.arguments(*target, BashSSHDriver::connectTimeoutSeconds(timeout));
        // The lists are compared whole, so the order of the options counts too. With accept-new,
        // ssh stores the key of an unknown host and refuses a changed one. BatchMode=yes makes ssh
        // fail where it would otherwise ask for a password.
        const QStringList expected = QStringList{QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=accept-new"),
                                                 QStringLiteral("-o"), QStringLiteral("UserKnownHostsFile=/kh"),
                                                 QStringLiteral("-o"), connect,
                                                 QStringLiteral("-o"), QStringLiteral("ForwardAgent=no"),
                                                 QStringLiteral("-o"), QStringLiteral("ForwardX11=no"),
                                                 QStringLiteral("-o"), QStringLiteral("ServerAliveInterval=10"),
                                                 QStringLiteral("-o"), QStringLiteral("BatchMode=yes")}
            + tail;
        QCOMPARE(args, expected);
        // The step is stopped at its time limit, and never before a second has passed.
        QFETCH(qint64, stop);
        QCOMPARE(driver.stopAfter(timeout), std::chrono::seconds(stop));

        // A leading dash, a blank or a line feed in the host leaves the target empty. As arguments
        // takes a target, no command line can be built from such a host.
        for (const QString &hostile : {QStringLiteral("-oProxyCommand=sh"), QStringLiteral("a b"), QStringLiteral("x\ny")})
            QVERIFY(!BashSSHDriver::target(demoSession(hostile)));
    }

    void commandText()
    {
        RunbookDriverRequest request;
        request.target = sessionRunTarget(demoSession(QStringLiteral("web-1.example"), 2222));
        // Lines are counted by splitting at the feeds, so "a\nb\n" gives a, b and an empty third.
        // By the same rule an empty body counts as one line.
        request.scriptBody = QStringLiteral("a\nb\n");
        // TOKEN is set both as an environment variable and as a credential. The command text lists
        // the variables in key order and then the credentials delivered as variables, hence A,
        // TOKEN, TOKEN, with each value masked. K and P are delivered in other ways and do not
        // appear.
        request.interpolatedEnvVars = {{QStringLiteral("TOKEN"), QStringLiteral("v1")}, {QStringLiteral("A"), QStringLiteral("v2")}};
        request.resolvedSecrets = {
            {QStringLiteral("TOKEN"), {QStringLiteral("TOKEN"), Credential::DeliveryMode::envVar, QStringLiteral("s1")}},
            {QStringLiteral("K"), {QStringLiteral("K"), Credential::DeliveryMode::kubectlToken, QStringLiteral("s2")}},
            {QStringLiteral("P"), {QStringLiteral("P"), Credential::DeliveryMode::sshAskpass, QStringLiteral("s3")}}};
        QCOMPARE(BashSSHDriver::commandText(request),
                 QStringLiteral("A=*** TOKEN=*** TOKEN=*** ssh -p 2222 deploy@web-1.example bash -s (3 lines on stdin)"));
        request.scriptBody.clear();
        QVERIFY(BashSSHDriver::commandText(request).endsWith(QStringLiteral("(1 line on stdin)")));

        // Values travel on ssh's standard input, never on its command line; the credential wins.
        const auto input = BashSSHDriver::remoteInput(request);
        QVERIFY(input);
        // TOKEN is exported once, with the credential's s1 in place of v1. The script follows in a
        // brace group, which bash reads to its end before running it, so a command that reads
        // standard input cannot swallow script lines still to come.
        QVERIFY(input->startsWith("export A='v2'\nexport TOKEN='s1'\n{ "));
        // Credentials for kubectl or for ssh's own prompt are not sent to the remote shell.
        QVERIFY(!input->contains("s2") && !input->contains("s3"));
        // The label takes the first eight digits of the id, in upper case.
        request.correlationId = QUuid(QStringLiteral("{0a1b2c3d-0000-0000-0000-000000000000}"));
        QCOMPARE(BashSSHDriver::logLabel(request), QStringLiteral("rb[web-1.example|0A1B2C3D]"));
    }

    // Which value each placeholder stands for, per kind of target. The script refers to the
    // values (shown here as <value>); it never holds them.
    void placeholders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<RunbookResolvedTarget>("target");
        QTest::addColumn<Inputs>("inputs");
        QTest::addColumn<QString>("expected");
        const Inputs none;
        // Placeholders that do not fit the kind of target are left as written, here
        // {{cluster.name}}. The environment is the session's staging, not the target's prod.
        QTest::newRow("session") << QStringLiteral("echo {{host.name}} {{host.hostname}} {{host.username}} {{host.port}} {{host.environment}} {{cluster.name}}")
                                 << sessionRunTarget(demoSession(QStringLiteral("web-1.example"), 2222)) << none
                                 << QStringLiteral("echo <web one> <web-1.example> <deploy> <2222> <staging> {{cluster.name}}");
        // The other way round: a cluster target fills the cluster names and leaves host.name and
        // host.hostname standing.
        QTest::newRow("cluster") << QStringLiteral("echo {{host.hostname}} {{host.name}} {{cluster.name}} {{cluster.context}} {{cluster.namespace}}")
                                 << clusterRunTarget(QStringLiteral("payments")) << none
                                 << QStringLiteral("echo {{host.hostname}} {{host.name}} <prod-eu> <ctx-eu> <payments>");
        // A target with no namespace of its own gets "default", even one that is not a cluster.
        QTest::newRow("default namespace") << QStringLiteral("echo {{cluster.namespace}}") << localRunTarget() << none
                                           << QStringLiteral("echo <default>");
        // The local computer has a name and an environment but no hostname or port, so two of the
        // four stay.
        QTest::newRow("local") << QStringLiteral("echo {{host.name}} {{host.hostname}} {{host.port}} {{host.environment}}")
                               << localRunTarget() << none
                               << QStringLiteral("echo <this computer> {{host.hostname}} {{host.port}} <dev>");
        // An input is found just under the prefix input., so {{region}} and {{param.region}} stay
        // although the key region exists.
        QTest::newRow("quote") << QStringLiteral("echo {{input.region}} {{region}} {{param.region}}") << localRunTarget()
                               << Inputs{{QStringLiteral("region"), QStringLiteral("it's")}}
                               << QStringLiteral("echo <it's> {{region}} {{param.region}}");
        // The key is there with an empty value, so the placeholder is filled with nothing and not
        // left standing.
        QTest::newRow("empty value") << QStringLiteral("x={{input.a}}") << localRunTarget()
                                     << Inputs{{QStringLiteral("a"), QString()}} << QStringLiteral("x=<>");
        // Filling is a single pass. The value of a looks like a placeholder for b, yet it arrives
        // as that text, and $(id) in b is data as well.
        QTest::newRow("not expanded again")
            << QStringLiteral("echo {{input.a}} {{input.b}}") << localRunTarget()
            << Inputs{{QStringLiteral("a"), QStringLiteral("{{input.b}}")}, {QStringLiteral("b"), QStringLiteral("$(id)")}}
            << QStringLiteral("echo <{{input.b}}> <$(id)>");
        Session hostileName = demoSession();
        // The name mixes a semicolon, backquotes, a command substitution and single quotes. It has
        // to come through unchanged as one value.
        hostileName.name = QStringLiteral("x; rm -rf ~ `id` $(id) 'q'");
        QTest::newRow("hostile session name") << QStringLiteral("echo {{host.name}}") << sessionRunTarget(hostileName) << none
                                              << QStringLiteral("echo <x; rm -rf ~ `id` $(id) 'q'>");
        // The second {{ comes before a closing }}, so {{input.a is plain text and {{host.name}} is
        // still filled.
        QTest::newRow("unclosed") << QStringLiteral("echo {{input.a {{host.name}}") << localRunTarget() << none
                                  << QStringLiteral("echo {{input.a <this computer>");
        QTest::newRow("one variable per placeholder") << QStringLiteral("echo {{input.a}}{{input.a}}") << localRunTarget()
                                                      << Inputs{{QStringLiteral("a"), QStringLiteral("1")}}
                                                      << QStringLiteral("echo <1><1>");
    }

    void placeholders()
    {
        QFETCH(QString, text);
        QFETCH(RunbookResolvedTarget, target);
        QFETCH(Inputs, inputs);
        QFETCH(QString, expected);
        const auto filled = fillScriptPlaceholders(text, target, inputs, {});
        QVERIFY(filled);
        QString shown = filled->script;
        // Swaps each reference, its double quotes included, for <value>, so a reference written
        // without quotes would not match and the row would fail. The closing brace and quote in
        // the pattern keep OBRE_V_1 from matching the start of OBRE_V_10.
        for (auto it = filled->variables.cbegin(); it != filled->variables.cend(); ++it)
            shown.replace(QStringLiteral("\"${%1}\"").arg(it.key()), u'<' + it.value() + u'>');
        QCOMPARE(shown, expected);
    }

    // An input and an output of the same key fill their own placeholders, in the script and
    // in an environment variable's value alike.
    void inputAndOutputOfOneKey()
    {
        const Inputs inputs{{u"unit"_s, u"from input"_s}};
        const Inputs outputs{{u"unit"_s, u"from output"_s}};
        const auto script = fillScriptPlaceholders(u"echo {{input.unit}} {{output.unit}}"_s, localRunTarget(), inputs,
                                                   outputs);
        QVERIFY(script);
        // The map lists its values by variable name, so this also fixes that the first placeholder
        // in the text gets the lower name.
        QCOMPARE(script->variables.values(), (QStringList{u"from input"_s, u"from output"_s}));
        // This function returns text, not references: values of inputs and outputs come back in
        // single quotes, while target values such as the namespace go in as they are.
        QCOMPARE(substituteTargetPlaceholders(u"{{input.unit}}/{{output.unit}}/{{cluster.namespace}}"_s,
                                              localRunTarget(), inputs, outputs),
                 u"'from input'/'from output'/default"_s);
        // With two empty maps only the target's placeholders and the namespace are filled.
        QCOMPARE(substituteTargetPlaceholders(u"{{host.name}} {{input.unit}} {{output.unit}} {{cluster.namespace}}"_s,
                                              localRunTarget(), {}, {}),
                 u"this computer {{input.unit}} {{output.unit}} default"_s);
        // A placeholder right after a brace of the value's own is still found.
        QCOMPARE(substituteTargetPlaceholders(u"{{{host.name}}} {{{{input.unit}}}} {{x}}"_s, localRunTarget(), inputs,
                                              {}),
                 u"{this computer} {{'from input'}} {{x}}"_s);
    }

    // How the reference is written for the place the placeholder stands in, and the places
    // where none holds.
    void placeholderReferences_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty: refused
        // Outside quotes the reference brings its own, so that bash does not split the value at
        // blanks or expand wildcards in it.
        QTest::newRow("bare") << QStringLiteral("echo {{input.v}}") << QStringLiteral("echo \"${OBRE_V_1}\"");
        // Inside double quotes further quotes would close the string, so the bare reference is
        // enough.
        QTest::newRow("double quotes") << QStringLiteral("echo \"a {{input.v}} b\"") << QStringLiteral("echo \"a ${OBRE_V_1} b\"");
        // Nothing expands between single quotes. The string is closed, the reference added in
        // double quotes and the string opened again, which bash joins into one word.
        QTest::newRow("single quotes") << QStringLiteral("echo 'a {{input.v}} b'") << QStringLiteral("echo 'a '\"${OBRE_V_1}\"' b'");
        QTest::newRow("comment") << QStringLiteral("# restart {{input.v}}\ntrue") << QStringLiteral("# restart ${OBRE_V_1}\ntrue");
        // In a here-document bash expands variables but treats quotes as text, so added quotes
        // would show up in the output. After the EOF line the quoted form is back.
        QTest::newRow("here-document") << QStringLiteral("cat <<EOF\n'{{input.v}}'\nEOF\necho {{input.v}}")
                                       << QStringLiteral("cat <<EOF\n'${OBRE_V_1}'\nEOF\necho \"${OBRE_V_1}\"");
        // A command substitution starts quoting anew, even within double quotes, so the reference
        // needs quotes of its own.
        QTest::newRow("command substitution in quotes") << QStringLiteral("echo \"$(printf %s {{input.v}})\"")
                                                        << QStringLiteral("echo \"$(printf %s \"${OBRE_V_1}\")\"");
        // Bash evaluates the text of an arithmetic expression after expansion, and a subscript in
        // it can run a command. Quotes do not prevent that, so the placeholder is refused, as it
        // is in the numeric test, subscript, substring, let and declare -i rows below.
        QTest::newRow("arithmetic") << QStringLiteral("echo $(( {{input.v}} + 1 ))") << QString();
        QTest::newRow("arithmetic command") << QStringLiteral("(( n = {{input.v}} ))") << QString();
        // Quoting the delimiter turns expansion off in the body, so a reference would be printed
        // as it is written.
        QTest::newRow("quoted here-document") << QStringLiteral("cat <<'EOF'\n{{input.v}}\nEOF") << QString();
        // Works like the single quotes above, but the string has to be reopened with $' so that
        // later escapes keep their meaning.
        QTest::newRow("ANSI-C quotes") << QStringLiteral("echo $'a\\t{{input.v}}'") << QStringLiteral("echo $'a\\t'\"${OBRE_V_1}\"$''");
        QTest::newRow("test of text") << QStringLiteral("[[ {{input.v}} == x ]]") << QStringLiteral("[[ \"${OBRE_V_1}\" == x ]]");
        // In [[ ]] the -eq operator evaluates both sides as arithmetic, while == in the row above
        // compares text. The operator decides here, not the quotes around the placeholder.
        QTest::newRow("numeric test") << QStringLiteral("[[ \"{{input.v}}\" -eq 1 ]]") << QString();
        QTest::newRow("array subscript") << QStringLiteral("echo \"${a[{{input.v}}]}\"") << QString();
        // The refusal ends with the here-document: text after the delimiter line is filled as
        // usual.
        QTest::newRow("after a quoted here-document") << QStringLiteral("cat <<'EOF'\n$x\nEOF\necho {{input.v}}")
                                                      << QStringLiteral("cat <<'EOF'\n$x\nEOF\necho \"${OBRE_V_1}\"");
        QTest::newRow("substring offset") << QStringLiteral("echo \"${s:{{input.v}}}\"") << QString();
        QTest::newRow("let") << QStringLiteral("let n={{input.v}}") << QString();
        QTest::newRow("integer variable") << QStringLiteral("declare -i n; n={{input.v}}") << QString();
        // After >& the value itself would decide whether bash copies a descriptor or opens a file.
        QTest::newRow("descriptor") << QStringLiteral("echo hi >&{{input.v}}") << QString();
        // eval reads its arguments as script again, so the value would become code however it is
        // quoted.
        QTest::newRow("eval") << QStringLiteral("eval {{input.v}}") << QString();
        QTest::newRow("name read assigns") << QStringLiteral("read -r {{input.v}}")
                                           << QStringLiteral("read -r \"${OBRE_V_1}\"");
        // The word after :- is quoted separately when the expansion itself stands outside quotes.
        QTest::newRow("default value") << QStringLiteral("echo ${a:-{{input.v}}}")
                                       << QStringLiteral("echo ${a:-\"${OBRE_V_1}\"}");
    }
    // Values reach the shell through export lines: a control character in one is quoted, never
    // sent raw to the terminal the script is typed into.
    void exportLinesQuoteControls_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("line");
        // Without control characters the value goes in single quotes. A quote within it closes the
        // string, adds an escaped quote and opens the string again.
        QTest::newRow("plain") << QStringLiteral("it's") << QStringLiteral("export V='it'\\''s'\n");
        // One control character switches the whole value to the $'...' form, where escape and tab
        // become \x1b and \x09 and the quote becomes \'.
        QTest::newRow("escape and tab") << QStringLiteral("a\x1b[2J\tb'") << QStringLiteral("export V=$'a\\x1b[2J\\x09b\\''\n");
        QTest::newRow("DEL") << QStringLiteral("a\x7f") << QStringLiteral("export V=$'a\\x7f'\n");
        // U+009B is two bytes in UTF-8, and both are escaped. The 2 that follows stays a character
        // of its own, because bash reads at most two hex digits after \x.
        QTest::newRow("C1 CSI") << QStringLiteral("a\u009b2Jb") << QStringLiteral("export V=$'a\\xc2\\x9b2Jb'\n");
        // Marks the edges of the range: U+0080 and U+009F are escaped, while U+00A0, just past it,
        // is written as it is.
        QTest::newRow("C1 bounds") << QStringLiteral("\u0080\u009f\u00a0") << QStringLiteral("export V=$'\\xc2\\x80\\xc2\\x9f\u00a0'\n");
    }
    void exportLinesQuoteControls()
    {
        QFETCH(QString, value);
        QFETCH(QString, line);
        QCOMPARE(exportLines({{QStringLiteral("V"), value}}), line);
    }

    void placeholderReferences()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The input v is the one value given, so its variable is OBRE_V_1 in each row of the
        // table.
        const auto filled = fillScriptPlaceholders(text, localRunTarget(), {{QStringLiteral("v"), QStringLiteral("x")}}, {});
        if (expected.isEmpty()) {
            // The error text has to name the placeholder and the place it stands in. The return is
            // needed because a refused result holds no script for the checks below to read.
            QVERIFY(!filled);
            QVERIFY(filled.error().description().startsWith(QStringLiteral("{{input.v}} stands in ")));
            return;
        }
        QVERIFY(filled);
        QCOMPARE(filled->script, expected);
        // The value is found in the variables alone; the script above holds just the reference to
        // it.
        QCOMPARE(filled->variables, (QMap<QString, QString>{{QStringLiteral("OBRE_V_1"), QStringLiteral("x")}}));
    }

    // A placeholder's name holds no "{{": the one inside it is the placeholder, so no two
    // placeholders share text (two that did cut the script apart in the wrong places).
    void placeholdersShareNoText()
    {
        // The second input's key is the very text between the first {{ and the first }}. Were that
        // taken as one name, y would be filled in; instead {{input.a stays as text and both uses
        // of {{input.v}} share one variable.
        const auto filled = fillScriptPlaceholders(u"echo {{input.a{{input.v}} {{input.v}}"_s, localRunTarget(),
                                                   {{u"v"_s, u"x"_s}, {u"a{{input.v"_s, u"y"_s}}, {});
        QVERIFY(filled);
        QCOMPARE(filled->script, u"echo {{input.a\"${OBRE_V_1}\" \"${OBRE_V_1}\""_s);
        QCOMPARE(filled->variables, (QMap<QString, QString>{{u"OBRE_V_1"_s, u"x"_s}}));
    }

    // Text bash reads twice (an array subscript in an expansion's word) holds each placeholder
    // once: the uses come in the order of the text and share none of it.
    void placeholdersReadTwiceAreOneUse()
    {
        // The literal is broken up because a C++ hex escape has no length limit and could take in
        // the character after it. Bytes that are not valid UTF-8 become replacement characters in
        // fromUtf8, so the scanner gets a proper QString.
        const QString script = QString::fromUtf8(QByteArrayLiteral("unset[n\x01""\x01""put.v}=}\" \"${a[\xff""\xff""\xff""\x11""@\xfb""]=:{{i~\x01""put.v]=}\" \"${a[\xff""p[ -v[@]:{{in\x01""\x01""put.v}=}\" \"${a[\xff""\xff""\xff""\x11""@\xfb""]=:{{iv[@]:{{in\x01""\x01""put.v]=}\" \"${a[\xff""\xff""\xff""\x11""@\xfb""]=:{{inp[ -~[@]:{{in\x01""\x01""put.v}=}\" \"${a[\xff""\xff""\xff""\x11""@\xfb""]=:{{input.v}}"));
        // The predicate accepts whatever name is found, so no use is left out for being unknown.
        const QList<BashPlaceholderUse> uses = scanBashPlaceholders(script, [](QStringView) { return true; });
        // With an empty list the loop below would check nothing and still pass.
        QVERIFY(!uses.isEmpty());
        // Each use has to start at or after the end of the one before it. This proves both the
        // order and that none overlap; two uses that touch are allowed.
        for (qsizetype u = 1; u < uses.size(); ++u)
            QVERIFY(uses[u].start >= uses[u - 1].end);
        // Filled or refused, the script is cut only where its uses stand.
        (void)fillScriptPlaceholders(script, [](const QString &) { return std::optional<QString>(u"x"_s); });
    }

    // A kubectl line is split as a program's arguments before the values go in: a value stays
    // one word whatever it holds, and may not begin an option the line did not write.
    void commandWords_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("words"); // empty: refused
        // Holds blanks, a semicolon, a command substitution, both kinds of quotes and even the
        // text of a reference. In the accepted rows it has to arrive as a single argument or as
        // part of one.
        const QString hostile = QStringLiteral("two words; $(touch x) 'q' \"${OBRE_V_1}\"");
        QTest::newRow("a word of its own") << QStringLiteral("kubectl get pods -n {{input.v}}") << hostile
                                           << QStringList{u"kubectl"_s, u"get"_s, u"pods"_s, u"-n"_s, hostile};
        QTest::newRow("inside a word") << QStringLiteral("kubectl annotate pod/a note={{input.v}}") << hostile
                                       << QStringList{u"kubectl"_s, u"annotate"_s, u"pod/a"_s, u"note="_s + hostile};
        QTest::newRow("inside quotes") << QStringLiteral("kubectl annotate pod/a \"note={{input.v}} x\"") << hostile
                                       << QStringList{u"kubectl"_s, u"annotate"_s, u"pod/a"_s, u"note="_s + hostile + u" x"_s};
        // The line itself writes the dash that starts this word, so a value with a dash of its own
        // just continues it: -l-x.
        QTest::newRow("an option written") << QStringLiteral("kubectl get pods -l{{input.v}}") << u"-x"_s
                                           << QStringList{u"kubectl"_s, u"get"_s, u"pods"_s, u"-l-x"_s};
        // Here the word is the value alone, and its dashes would make it an option of kubectl. The
        // same value would be allowed after --, as the next row shows with -la.
        QTest::newRow("an option not written") << QStringLiteral("kubectl get pods -n {{input.v}}")
                                               << u"--kubeconfig=/tmp/k"_s << QStringList{};
        QTest::newRow("after --") << QStringLiteral("kubectl exec pod/a -- ls {{input.v}}") << u"-la"_s
                                  << QStringList{u"kubectl"_s, u"exec"_s, u"pod/a"_s, u"--"_s, u"ls"_s, u"-la"_s};
        QTest::newRow("a NUL") << QStringLiteral("kubectl get pods -n {{input.v}}") << u"a"_s + QChar(0) + u"b"_s
                               << QStringList{};
        // The value would choose the program to run, so it is refused although "ls" itself is
        // harmless. The refusal comes from the position, not from the value.
        QTest::newRow("the command a container runs") << QStringLiteral("kubectl exec pod/a -- {{input.v}}") << u"ls"_s
                                                      << QStringList{};
        QTest::newRow("the commands of sh -c") << QStringLiteral("kubectl exec pod/a -- sh -c {{input.v}}") << u"ls"_s
                                               << QStringList{};
        // The code after -c is fixed and the value comes after it, reaching the shell as $1, which
        // is data.
        QTest::newRow("an argument of sh -c") << QStringLiteral("kubectl exec pod/a -- sh -c \"ls $1\" sh {{input.v}}")
                                              << hostile
                                              << QStringList{u"kubectl"_s, u"exec"_s, u"pod/a"_s, u"--"_s, u"sh"_s,
                                                             u"-c"_s, u"ls $1"_s, u"sh"_s, hostile};
        // The command the container runs is judged as in a bash script: behind wrappers, in an
        // interpreter's code, after global options.
        for (const char *code : {"exec pod/a -- env sh -c \"ls {{input.v}}\"", "exec pod/a -- env A=1 sh -c {{input.v}}",
                                 "exec pod/a -- timeout 5 sh -c {{input.v}}", "exec pod/a -- nice sh -c {{input.v}}",
                                 "exec pod/a -- busybox sh -c {{input.v}}", "exec pod/a -- nohup setsid sh -c {{input.v}}",
                                 "debug node/a -it --image=busybox -- chroot /host sh -c {{input.v}}",
                                 "exec pod/a -- python3 -c {{input.v}}", "exec pod/a -- perl -e \"print {{input.v}}\"",
                                 "exec pod/a -- awk \"BEGIN{system({{input.v}})}\"", "exec pod/a -- ./tool {{input.v}}",
                                 "-n shop exec pod/a -- sh -c {{input.v}}", "--context=eu run x --image=busybox -- sh -c {{input.v}}",
                                 "create job j --image=busybox -- sh -c {{input.v}}", "exec pod/a -- env {{input.v}}"})
            QTest::newRow(code) << u"kubectl "_s + QString::fromUtf8(code) << u"ls"_s << QStringList{};
        // Same rule behind env and an assignment: the code is written in the line and the value is
        // read as sys.argv[1].
        QTest::newRow("an argument of python3 -c")
            << QStringLiteral("kubectl exec pod/a -- env A=1 python3 -c \"import sys; print(sys.argv[1])\" {{input.v}}") << hostile
            << QStringList{u"kubectl"_s, u"exec"_s, u"pod/a"_s, u"--"_s, u"env"_s, u"A=1"_s, u"python3"_s, u"-c"_s,
                           u"import sys; print(sys.argv[1])"_s, hostile};
        // timeout and its 5 are passed over to find cat, whose argument is data. An argument to
        // ./tool, in the loop above, is refused.
        QTest::newRow("behind timeout") << QStringLiteral("kubectl exec pod/a -- timeout 5 cat {{input.v}}") << hostile
                                        << QStringList{u"kubectl"_s, u"exec"_s, u"pod/a"_s, u"--"_s, u"timeout"_s, u"5"_s,
                                                       u"cat"_s, hostile};
    }
    void commandWords()
    {
        QFETCH(QString, line);
        QFETCH(QString, value);
        QFETCH(QStringList, words);
        const auto filled = fillCommandWords(line, clusterRunTarget(QStringLiteral("shop")), {{u"v"_s, value}}, {});
        // The lint refuses, before the values are known, what no value may fill.
        const auto linted = refusedCommandPlaceholder(line);
        if (words.isEmpty()) {
            QVERIFY(!filled);
            QCOMPARE(filled.error().line, 1);
            // The two refusals agree just when the position is at fault. For the value starting
            // with --kubeconfig and the one with a NUL, filling fails while the lint finds
            // nothing.
            QCOMPARE(linted.has_value(), filled.error().kind == RunbookPlaceholderError::Case::runsAsCode);
            return;
        }
        // The conditions in the messages matter: the text may be built even when the check passes,
        // and then there is no refusal to ask for its location.
        QVERIFY2(!linted, linted ? qPrintable(linted->located()) : "");
        QVERIFY2(filled, qPrintable(filled ? QString() : filled.error().located()));
        QCOMPARE(*filled, words);
    }

    // A value holding a NUL would be cut short there by the shell, the environment or the
    // program's arguments: it is refused wherever it would go.
    void aValueWithANulIsRefused()
    {
        const QString value = u"a"_s + QChar(0) + u"b"_s;
        const auto script = fillScriptPlaceholders(u"printf %s {{input.v}}"_s, localRunTarget(), {{u"v"_s, value}}, {});
        QVERIFY(!script);
        QCOMPARE(script.error().kind, RunbookPlaceholderError::Case::nulCharacter);
        // located() puts the line number before the description, counting from 1.
        QCOMPARE(script.error().located(), u"line 1: the value of {{input.v}} holds a NUL character, which no shell "
                                           "variable or argument can carry: it would be cut short there"_s);
        // A value meant for an environment variable goes through the other function, which has to
        // refuse it with the same kind of error.
        const auto variable = substituteTargetPlaceholders(u"{{input.v}}"_s, localRunTarget(), {{u"v"_s, value}}, {});
        QVERIFY(!variable);
        QCOMPARE(variable.error().kind, RunbookPlaceholderError::Case::nulCharacter);
        // One in a comment too: the value is a variable of the script all the same.
        QVERIFY(!fillScriptPlaceholders(u"true # {{input.v}}"_s, localRunTarget(), {{u"v"_s, value}}, {}));
    }

    void placeholdersRefuseWhatTheValidatorRefuses()
    {
        // Covers a host with shell text, one that starts like an option and an empty one. The
        // error names the field, so the user can tell which part of the session to change.
        for (const QString &host : {QStringLiteral("x; rm -rf ~"), QStringLiteral("-oProxyCommand=id"), QString()}) {
            const auto filled = fillScriptPlaceholders(QStringLiteral("ping {{host.hostname}}"),
                                                       sessionRunTarget(demoSession(host)), {}, {});
            QVERIFY2(!filled, qPrintable(host));
            QCOMPARE(filled.error().problem.field, QStringLiteral("host"));
            QVERIFY(filled.error().description().startsWith(QStringLiteral("the target's host is refused: ")));
        }
        // The script asks just for an input, yet the bad username is enough to refuse it: the
        // target is checked as soon as the text holds a placeholder, whichever one that is.
        Session badUser = demoSession();
        badUser.username = QStringLiteral("root -i");
        QVERIFY(!fillScriptPlaceholders(QStringLiteral("{{input.a}}"), sessionRunTarget(badUser), {}, {}));
        QVERIFY(!substituteTargetPlaceholders(QStringLiteral("{{input.a}}"), sessionRunTarget(badUser), {}, {}));
        // Text without a placeholder needs no target value.
        QCOMPARE(fillScriptPlaceholders(QStringLiteral("uptime"), sessionRunTarget(badUser), {}, {})->script,
                 QStringLiteral("uptime"));
        QCOMPARE(substituteTargetPlaceholders(QStringLiteral("uptime"), sessionRunTarget(badUser), {}, {}),
                 QStringLiteral("uptime"));
        // A variable's value takes target values as they are (the value is handed over whole).
        QCOMPARE(substituteTargetPlaceholders(QStringLiteral("{{host.hostname}}:{{input.a}}"), sessionRunTarget(), {{QStringLiteral("a"), QStringLiteral("b")}},
                                              {}),
                 QStringLiteral("web-1.example:'b'"));
    }
};

OBRE_TEST(RunbookDriverContractTest)

#include "RunbookDriverContractTest.moc"
