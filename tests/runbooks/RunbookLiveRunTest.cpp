// What the live-run view, the target picker and the change timeline derive from their inputs:
// the classifier of ssh and sudo failures, the run's counters and focus, the step a target's
// detail speaks of, the picker's rows and the run targets they resolve to, and the timeline's
// list of changes.
#include "RunProgram.h"
#include "RunbookTestSupport.h"
#include "SshdFixture.h"
#include "TestRegistry.h"

#include "runbooks/ui/RunbookTargetsPanel.h"
#include "runbooks/workbench/RunbookLiveRun.h"
#include "runbooks/workbench/RunbookQuickOpenRows.h"
#include "runbooks/workbench/RunbookStatusBarText.h"
#include "runbooks/workbench/RunbookStderrDiagnosis.h"
#include "runbooks/workbench/RunbookTargetEntries.h"
#include "runbooks/review/RunbookChangeReviewText.h"
#include "runbooks/workbench/RunbookTimelineChanges.h"

#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace Qt::StringLiterals;

// Lets a RunbookRuntime travel through QVariant as a column of targetsByRuntime_data.
Q_DECLARE_METATYPE(obre::RunbookRuntime)

namespace {

// Builds one line of output. A null step id, the default, marks a line that belongs to no step.
RunbookStreamLine line(RunbookStreamLine::Stream stream, const QString &text, const QUuid &stepId = {})
{
    RunbookStreamLine l;
    l.stream = stream;
    l.line = text;
    l.stepId = stepId;
    return l;
}

// Fills in the fields that resolving and filtering look at. The id stays as a default Session
// carries it, and the tests use it to tell sessions apart.
Session session(const QString &name, SessionType type, EnvironmentID environment)
{
    Session s;
    s.name = name;
    s.type = type;
    s.environment = environment;
    return s;
}

} // namespace

// Most slots feed hand-made values to plain functions and need neither window nor network. The
// exception is the slot that starts a local ssh server to check the classifier against real
// messages.
class RunbookLiveRunTest : public QObject {
    Q_OBJECT
private slots:
    void classifierReadsSshAndSudoMessages_data()
    {
        // An empty action stands for a diagnosis without an action button, and "Step failed" is
        // the title for text that is not recognised.
        QTest::addColumn<QString>("stderr");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("action");

        // The full banner ends in the same "verification failed" line that the next row sends
        // alone. Both must give the same title, so neither the banner nor its absence matters.
        const QString changed = QStringLiteral(
            "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\n"
            "@    WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!     @\n"
            "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\n"
            "IT IS POSSIBLE THAT SOMEONE IS DOING SOMETHING NASTY!\n"
            "Host key for 127.0.0.1 has changed and you have requested strict checking.\n"
            "Host key verification failed.");
        QTest::newRow("changed key under accept-new") << changed << "SSH host key changed" << "";
        QTest::newRow("verification failed alone")
            << "Host key verification failed." << "SSH host key changed" << "";
        // The timeout line by itself means "Host unreachable", as a later row shows. Here it comes
        // first in the text and still loses, so the order of the rules decides and not the order
        // of the lines.
        QTest::newRow("verification failed wins over a timeout")
            << "ssh: connect to host 10.0.0.9 port 22: Connection timed out\nHost key verification failed."
            << "SSH host key changed" << "";
        // The extra "No ED25519 host key is known" line turns the same closing line from a changed
        // key into an unknown one. That is the case where trusting and retrying is offered.
        QTest::newRow("unknown key under strict checking")
            << "No ED25519 host key is known for db-1 and you have requested strict checking.\n"
               "Host key verification failed."
            << "SSH host key not trusted" << "Retry & trust";
        // With another key type the text falls through to "Step failed", even though its last line
        // alone would read as a changed key. Loosening the match to any key type would change this
        // result and offer the retry.
        QTest::newRow("unknown key of another type") << "No ECDSA host key is known for db-1 and you have "
                                                        "requested strict checking.\nHost key verification failed."
                                                     << "Step failed" << "";
        QTest::newRow("sudo without a terminal")
            << "sudo: a terminal is required to read the password; either use the -S option to read from standard "
               "input or configure an askpass helper\nsudo: a password is required"
            << "Step needs an interactive terminal" << "Open SSH tab";
        QTest::newRow("sudo password required") << "sudo: a password is required"
                                                << "Step needs an interactive terminal" << "Open SSH tab";
        QTest::newRow("sudo no tty") << "sudo: no tty present and no askpass program specified"
                                     << "Step needs an interactive terminal" << "Open SSH tab";
        // The words "password is required" are not enough. Without sudo in the text, an ordinary
        // error must not send the user to a terminal.
        QTest::newRow("password is required without sudo")
            << "error: password is required for this operation" << "Step failed" << "";
        // The ssh refusal lists methods in brackets after "Permission denied". The row below has
        // the same two words from rm about a file, and that must not ask for new credentials.
        QTest::newRow("publickey and password refused")
            << "deploy@10.0.0.5: Permission denied (publickey,password)." << "Authentication rejected"
            << "Re-authenticate";
        QTest::newRow("permission denied on a file")
            << "rm: cannot remove '/etc/hosts': Permission denied" << "Step failed" << "";
        // This row and the two after it are different reasons from the same connect message, and
        // they share one title and one action.
        QTest::newRow("timeout") << "ssh: connect to host 10.0.0.9 port 22: Connection timed out"
                                 << "Host unreachable" << "Back to workspace";
        QTest::newRow("no route") << "ssh: connect to host 10.0.0.9 port 22: No route to host"
                                  << "Host unreachable" << "Back to workspace";
        QTest::newRow("network down") << "ssh: connect to host 10.0.0.9 port 22: Network is unreachable"
                                      << "Host unreachable" << "Back to workspace";
        // A title can be recognised and still have no action: the card then explains without
        // offering a button.
        QTest::newRow("command not found") << "bash: line 1: htop: command not found"
                                           << "Command not found on target" << "";
        // An ssh error that the classifier does not know, so a message from ssh alone does not
        // make the host unreachable.
        QTest::newRow("name resolution")
            << "ssh: Could not resolve hostname db-9.invalid: Name or service not known" << "Step failed" << "";
        QTest::newRow("empty") << "" << "Step failed" << "";
    }
    void classifierReadsSshAndSudoMessages()
    {
        QFETCH(QString, stderr);
        QFETCH(QString, title);
        QFETCH(QString, action);
        const StderrDiagnosis diagnosis = diagnoseStderr(stderr);
        QCOMPARE(diagnosis.title, title);
        // failureActionLabel works from the title alone, so rewording a title in the classifier
        // without the label's rule would lose the button. A missing label is compared as an empty
        // string.
        QCOMPARE(failureActionLabel(diagnosis.title).value_or(QString()), action);
        // Remediation text is present exactly when the title is a recognised one. Code that
        // dereferences it can rely on that.
        QCOMPARE(diagnosis.remediation.has_value(), title != u"Step failed");
    }

    // What a real ssh client says to a real sshd on 127.0.0.1, classified as a run would see it.
    void classifierReadsARealSshClient()
    {
        SshdFixture sshd;
        // Without a server nothing below can be checked, so the slot fails at once with the reason
        // from the fixture.
        if (const auto started = sshd.start(); !started)
            QFAIL(qPrintable(started.error()));
        QTemporaryDir dir;
        // Runs one real ssh command and keeps its exit code and the title given to its stderr, the
        // two things the checks below compare.
        const auto diagnose = [&](const QStringList &command, const QStringList &options) {
            const ProgramResult result = sshd.runSsh(command, options);
            return std::pair{result.exitCode, diagnoseStderr(QString::fromUtf8(result.standardError)).title};
        };
        const auto knownHosts = [&](const QString &name, const QString &line) {
            const QString path = dir.filePath(name);
            // The file object is local, so it is flushed and closed on return, before ssh opens
            // the path.
            QFile file(path);
            (void)file.open(QIODevice::WriteOnly);
            file.write(line.toUtf8());
            return path;
        };
        // Another key recorded for the server: the host was re-keyed since the first connect.
        const QString otherKey = dir.filePath(u"other"_s);
        // The empty -N argument means no passphrase. Without it ssh-keygen would stop and ask for
        // one.
        QVERIFY(runProgram(u"ssh-keygen"_s, {u"-q"_s, u"-t"_s, u"ed25519"_s, u"-N"_s, QString(), u"-f"_s, otherKey}).ok());
        // A public key file holds type, key and comment, separated by blanks. Fields 0 to 1 keep
        // the type and key, which is what a known-hosts line needs after the host.
        const QString otherPublic = QString::fromUtf8(obre::test::readFile(otherKey + u".pub"_s)).section(u' ', 0, 1);
        // The host field is taken from the fixture's own line, so it is written just as ssh will
        // look it up, port included.
        const QString address = sshd.knownHostsLine().section(u' ', 0, 0);
        const QString rekeyed = knownHosts(u"rekeyed"_s, address + u' ' + otherPublic + u'\n');
        const QString empty = knownHosts(u"empty"_s, {});
        // accept-new records the key of an unknown host but still refuses one that differs from
        // the recorded key. The same options therefore fail on the re-keyed file and succeed on
        // the empty one.
        const auto acceptNew = [](const QString &file) {
            return QStringList{u"-o"_s, u"UserKnownHostsFile="_s + file, u"-o"_s, u"StrictHostKeyChecking=accept-new"_s};
        };

        auto [exit, title] = diagnose({u"true"_s}, acceptNew(rekeyed));
        // ssh exits with 255 for errors of its own and otherwise passes on the remote command's
        // code.
        QCOMPARE(exit, 255);
        QCOMPARE(title, u"SSH host key changed"_s);
        QVERIFY(!failureActionLabel(title));
        // Sets no checking mode of its own, so the fixture's options apply. An empty file then
        // means an unknown key, not a changed one.
        std::tie(exit, title) = diagnose({u"true"_s}, {u"-o"_s, u"UserKnownHostsFile="_s + empty});
        QCOMPARE(title, u"SSH host key not trusted"_s);
        QCOMPARE(failureActionLabel(title), u"Retry & trust"_s);
        // Which is what running again under first-connect trust mends.
        QCOMPARE(diagnose({u"true"_s}, acceptNew(empty)).first, 0);
        std::tie(exit, title) = diagnose({u"true"_s}, {u"-l"_s, u"obre-no-such-user"_s}); // a key nobody accepts
        QCOMPARE(exit, 255);
        QCOMPARE(title, u"Authentication rejected"_s);
        // The connection works this time. 127 is the remote shell's code for a command it cannot
        // find, passed through by ssh.
        std::tie(exit, title) = diagnose({u"obre-no-such-command"_s}, {});
        QCOMPARE(exit, 127);
        QCOMPARE(title, u"Command not found on target"_s);
    }

    void changedKeyCardSaysSo()
    {
        const StderrDiagnosis diagnosis = diagnoseStderr(QStringLiteral("Host key verification failed."));
        // The first sentence is checked on its own, because it has to carry the message without
        // the rest of the detail.
        QVERIFY(firstSentence(diagnosis.detail).contains(u"has changed"));
        // A changed key gets no retry button, so the advice must not tell the user to run again
        // either.
        QVERIFY(!diagnosis.remediation->contains(u"Run again"));
    }

    void firstSentences_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("two sentences") << "The step exited non-zero. Scan the log below for details."
                                       << "The step exited non-zero.";
        // Blanks and tabs at the ends are trimmed, and a missing full stop is added.
        QTest::newRow("no full stop") << "  no stop here\t" << "no stop here.";
        // The stop is added even to nothing, so empty text gives a lone full stop. A caller that
        // wants no text at all has to check for that first.
        QTest::newRow("empty") << "" << ".";
        // The empty piece before the first stop is skipped, so the result is the first sentence
        // that has words in it.
        QTest::newRow("leading stop") << ". Then this. And more" << "Then this.";
        // The underscores and the apostrophes do not end the sentence; the stop followed by a
        // blank does. The unfinished second sentence is dropped.
        QTest::newRow("stops in a name") << "The target's host key wasn't in obre_known_hosts. Obre now uses"
                                         << "The target's host key wasn't in obre_known_hosts.";
    }
    void firstSentences()
    {
        QFETCH(QString, text);
        QFETCH(QString, sentence);
        QCOMPARE(firstSentence(text), sentence);
    }

    void stderrTextSkipsOtherStreams()
    {
        using S = RunbookStreamLine::Stream;
        // Output and echo lines lie between the two error lines. The result joins the error lines
        // in their order with one newline and leaves no gap for those skipped.
        QCOMPARE(stderrText({line(S::stdOut, QStringLiteral("ok")), line(S::stdErr, QStringLiteral("a")),
                             line(S::echo, QStringLiteral("$ x")), line(S::stdErr, QStringLiteral("b"))}),
                 QStringLiteral("a\nb"));
        QCOMPARE(stderrText({}), QString());
        // The first two actions send the user elsewhere to put something right, so a retry stays
        // on offer beside them. "Retry & trust" already is a retry, and "Back to workspace" leaves
        // the run.
        QVERIFY(failureActionLeavesRetry(QStringLiteral("Open SSH tab")));
        QVERIFY(failureActionLeavesRetry(QStringLiteral("Re-authenticate")));
        QVERIFY(!failureActionLeavesRetry(QStringLiteral("Retry & trust")));
        QVERIFY(!failureActionLeavesRetry(QStringLiteral("Back to workspace")));
    }

    // Counters, ordering and the focus rule over a run that grows while it is watched.
    void countersOrderAndFocus()
    {
        RunbookExecutionState run(QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("p"),
                                  QDateTime::currentDateTimeUtc());
        // A run without targets has nothing to focus on.
        QCOMPARE(RunbookLiveRun::refocusTarget(std::nullopt, run), std::nullopt);
        const QUuid web = QUuid::createUuid(), db = QUuid::createUuid(), api = QUuid::createUuid();
        // The targets are added in the order web, Db, api, so neither the insertion order nor its
        // reverse could pass the ordering check below.
        run.beginTarget(web, QStringLiteral("web"), 2);
        QCOMPARE(RunbookLiveRun::refocusTarget(std::nullopt, run), web);
        run.beginTarget(db, QStringLiteral("Db"), 2);
        run.beginTarget(api, QStringLiteral("api"), 2);
        QStringList names;
        for (const auto &t : RunbookLiveRun::sortedTargets(run))
            names << t.state.targetName;
        // "Db" comes before "api" because the capital letter has the lower code. A comparison that
        // ignored case would put api first.
        QCOMPARE(names, (QStringList{u"Db"_s, u"api"_s, u"web"_s}));
        // A standing focus is kept even when another target fails; a lost one goes to the failure.
        run.endTarget(api, RunbookRunStatus::failed);
        run.endTarget(web, RunbookRunStatus::warning);
        run.endTarget(db, RunbookRunStatus::completed);
        QCOMPARE(RunbookLiveRun::refocusTarget(web, run), web);
        // The random id belongs to no target, so the old focus counts as lost and moves to the
        // failed target, not to web, which was added first.
        QCOMPARE(RunbookLiveRun::refocusTarget(QUuid::createUuid(), run), api);
        QCOMPARE(RunbookLiveRun::refocusTarget(std::nullopt, run), api);
        // Of the three ended targets, db is counted as done and api as failed. The warning on web
        // adds to neither count, so the two need not sum to the number of ended targets.
        QCOMPARE(RunbookLiveRun::doneCount(run), 1);
        QCOMPARE(RunbookLiveRun::failedCount(run), 1);
    }

    // The failure card's step is the step that failed, not the pipeline's first.
    void shownStepIsTheTargetsStep()
    {
        RunbookPipeline pipeline;
        for (const char *title : {"check", "drain", "restart"})
            pipeline.steps << RunbookPipelineStep::make(QString::fromLatin1(title), RunbookRuntime::bash,
                                                        QStringLiteral("echo %1").arg(QString::fromLatin1(title)));
        const auto &steps = pipeline.steps;
        RunbookExecutionState run(QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("p"),
                                  QDateTime::currentDateTimeUtc());
        // One target for each source of the answer: the last step handled, the step of the latest
        // output, and the fallback for a target that has shown nothing yet.
        const QUuid failed = QUuid::createUuid(), running = QUuid::createUuid(), fresh = QUuid::createUuid();
        run.beginTarget(failed, QStringLiteral("a"), 3);
        run.beginTarget(running, QStringLiteral("b"), 3);
        run.beginTarget(fresh, QStringLiteral("c"), 3);
        using S = RunbookStreamLine::Stream;
        // The failed target gets through all three steps, so its last handled step is "restart".
        // Taking the pipeline's first step would show "check".
        for (const auto &step : steps.first(3)) {
            run.appendLine(failed, line(S::stdOut, QStringLiteral("x"), step.id));
            run.stepHandled(failed, step.id);
        }
        // A rollback line after the failure does not move the failed step.
        run.appendLine(failed, line(S::stdErr, QStringLiteral("rolled back"), QUuid::createUuid()));
        run.endTarget(failed, RunbookRunStatus::failed);
        // Step one is handled and a line has come from step two, so the target is in the middle of
        // "drain", which has not been reported as handled.
        run.stepHandled(running, steps[0].id);
        run.appendLine(running, line(S::stdOut, QStringLiteral("draining"), steps[1].id));

        QCOMPARE(RunbookLiveRun::shownStep(run, failed, pipeline)->title, u"restart"_s);
        QCOMPARE(RunbookLiveRun::shownStep(run, running, pipeline)->title, u"drain"_s);
        // No line and no handled step: the pipeline's first step is shown.
        QCOMPARE(RunbookLiveRun::shownStep(run, fresh, pipeline)->title, u"check"_s);
        // Without a pipeline, or with one that has no steps, there is no title to look up, so the
        // result is empty even though the target has a failed step.
        QVERIFY(!RunbookLiveRun::shownStep(run, failed, std::nullopt));
        QVERIFY(!RunbookLiveRun::shownStep(run, failed, RunbookPipeline{}));
    }

    void lineCounts()
    {
        // Zero has a word of its own, and one takes the singular.
        QCOMPARE(RunbookLiveRun::lineCountText(0), u"none"_s);
        QCOMPARE(RunbookLiveRun::lineCountText(1), u"1 line"_s);
        QCOMPARE(RunbookLiveRun::lineCountText(12), u"12 lines"_s);
    }

    // Which sessions and clusters resolve to which run targets.
    void targetsResolve()
    {
        const Session ssh = session(QStringLiteral("web-1"), SessionType::ssh, EnvironmentID::staging);
        const Session rdp = session(QStringLiteral("win-1"), SessionType::rdp, EnvironmentID::prod);
        const Session telnet = session(QStringLiteral("switch"), SessionType::telnet, EnvironmentID::dev);
        const Session local = session(QStringLiteral("Local"), SessionType::local, EnvironmentID::dev);
        const RunbookClusterChoice devCluster{QUuid::createUuid(), QStringLiteral("kind-dev")};
        const RunbookClusterChoice prodCluster{QUuid::createUuid(), QStringLiteral("eks-prod")};
        const QList<Session> sessions{ssh, rdp, telnet, local};
        const QList<RunbookClusterChoice> clusters{devCluster, prodCluster};

        // Eight identities go in, and six targets are expected. The local session resolves to
        // nothing, and the last id matches no session.
        const QSet<TargetIdent> all{TargetIdent::operatorLocal(), TargetIdent::session(ssh.id),
                                    TargetIdent::session(rdp.id), TargetIdent::session(telnet.id),
                                    TargetIdent::session(local.id), TargetIdent::cluster(devCluster.id),
                                    TargetIdent::cluster(prodCluster.id), TargetIdent::session(QUuid::createUuid())};
        const QList<RunbookResolvedTarget> targets = RunbookTargets::resolveTargets(all, sessions, clusters);

        // The parts of a resolved target that decide where a step may run and how it is labelled.
        struct Expect {
            QString name;
            RunbookResolvedTarget::Kind kind;
            EnvironmentID environment;
            RunbookCapabilities capabilities;
        };
        using C = RunbookRuntimeCapability;
        using K = RunbookResolvedTarget::Kind;
        // A QSet has no order, so the order here must come from elsewhere: this computer, then the
        // sessions as listed, then the clusters as listed. Telnet counts as a Linux host just like
        // ssh, and each target carries one capability.
        const QList<Expect> expected{
            {u"operator (this computer)"_s, K::operatorLocal, EnvironmentID::dev, {C::operatorLocal}},
            {u"web-1"_s, K::session, EnvironmentID::staging, {C::linuxHost}},
            {u"win-1"_s, K::session, EnvironmentID::prod, {C::windowsHost}},
            {u"switch"_s, K::session, EnvironmentID::dev, {C::linuxHost}},
            // A cluster runs as PROD whatever its name or record says.
            {u"kind-dev"_s, K::kubernetesCluster, EnvironmentID::prod, {C::kubernetesCluster}},
            {u"eks-prod"_s, K::kubernetesCluster, EnvironmentID::prod, {C::kubernetesCluster}},
        };
        // Checked before the loop, which indexes both lists with the same counter.
        QCOMPARE(targets.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QCOMPARE(targets[i].displayName, expected[i].name);
            QVERIFY(targets[i].kind == expected[i].kind);
            QCOMPARE(targets[i].environment, expected[i].environment);
            QVERIFY2(targets[i].capabilities == expected[i].capabilities, qPrintable(expected[i].name));
        }
        // Index 4 is the first cluster. Its name doubles as the context name.
        QCOMPARE(targets[4].clusterId, devCluster.id);
        QCOMPARE(targets[4].contextName, u"kind-dev"_s);
        // This computer keeps one id from resolution to resolution.
        QCOMPARE(targets[0].id, RunbookTargets::operatorLocalTargetId());
        // The id is the same with no sessions and no clusters at hand, so it depends on neither
        // list. A saved target for this computer could not be found again if it changed.
        QCOMPARE(RunbookTargets::resolveTargets({TargetIdent::operatorLocal()}, {}, {}).first().id, targets[0].id);
    }

    // A change reopened from an earlier launch runs on its frozen targets as they stand now:
    // one whose session or cluster is gone resolves to nothing.
    void frozenTargetsResolveAsTheyAreNow()
    {
        const Session ssh = session(QStringLiteral("web-1"), SessionType::ssh, EnvironmentID::staging);
        const RunbookClusterChoice cluster{QUuid::createUuid(), QStringLiteral("eks-prod")};
        const QList<RunbookResolvedTarget> opened = RunbookTargets::resolveTargets(
            {TargetIdent::operatorLocal(), TargetIdent::session(ssh.id), TargetIdent::cluster(cluster.id)}, {ssh},
            {cluster});
        QCOMPARE(opened.size(), 3);
        for (const RunbookResolvedTarget &target : opened) {
            // The frozen form is what a change keeps. It is resolved against the present lists and
            // must come back with the same id, kind and environment while the session or cluster
            // still exists.
            const RunbookChangeTarget frozen = RunbookChangeTarget::of(target);
            const auto now = RunbookTargets::resolveFrozenTarget(frozen, {ssh}, {cluster});
            QVERIFY2(now && now->id == target.id && now->kind == target.kind && now->environment == target.environment,
                     qPrintable(target.displayName));
            // This computer is in neither list, so it cannot go missing, and the check with empty
            // lists is left out for it.
            if (target.kind != RunbookResolvedTarget::Kind::operatorLocal)
                QCOMPARE(RunbookTargets::resolveFrozenTarget(frozen, {}, {}), std::nullopt);
        }
        // Index 1 is the session, after this computer. The result carries the session from the
        // list passed in now.
        QCOMPARE(RunbookTargets::resolveFrozenTarget(RunbookChangeTarget::of(opened[1]), {ssh}, {cluster})->session.id,
                 ssh.id);
    }

    // A step's runtime decides which targets can be ticked: only those it can run on.
    void targetsByRuntime_data()
    {
        QTest::addColumn<RunbookRuntime>("runtime");
        QTest::addColumn<QStringList>("offered");
        // Fixes the column types in one place, so the table below passes plain values.
        const auto row = [](const char *name, RunbookRuntime runtime, QStringList offered) {
            QTest::newRow(name) << runtime << offered;
        };
        // The Windows session is missing from the shell-like runtimes, while telnet counts the
        // same as ssh.
        row("bash", RunbookRuntime::bash, {u"this computer"_s, u"ssh"_s, u"telnet"_s});
        row("python", RunbookRuntime::python, {u"this computer"_s, u"ssh"_s, u"telnet"_s});
        row("go", RunbookRuntime::go, {u"this computer"_s, u"ssh"_s, u"telnet"_s});
        // PowerShell swaps the two hosts for the Windows session and keeps this computer.
        row("powershell", RunbookRuntime::powershell, {u"this computer"_s, u"rdp"_s});
        row("terraform", RunbookRuntime::terraform, {u"this computer"_s});
        row("local", RunbookRuntime::local, {u"this computer"_s});
        // The cluster runtimes are the ones that leave out this computer: a step of theirs runs
        // against a chosen cluster.
        row("kubectl", RunbookRuntime::kubectl, {u"cluster"_s});
        row("helm", RunbookRuntime::helm, {u"cluster"_s});
    }

    void targetsByRuntime()
    {
        QFETCH(RunbookRuntime, runtime);
        QFETCH(QStringList, offered);
        const QList<Session> sessions{session(u"ssh"_s, SessionType::ssh, EnvironmentID::dev),
                                      session(u"rdp"_s, SessionType::rdp, EnvironmentID::dev),
                                      session(u"telnet"_s, SessionType::telnet, EnvironmentID::dev)};
        const QList<RunbookClusterChoice> clusters{{QUuid::createUuid(), u"cluster"_s}};
        RunbookPipeline pipeline;
        pipeline.steps << RunbookPipelineStep::make(u"step"_s, runtime, u"true"_s);
        const RunbookCapabilities needs = RunbookTargetsPanel::pipelineCapabilities(pipeline);

        QStringList clickable;
        // The loop keeps the order of candidates(): this computer, sessions, clusters. The
        // expected lists follow it.
        for (const TargetEntry &entry : RunbookTargets::candidates(sessions, clusters))
            if (RunbookTargets::isCompatible(entry, needs))
                clickable << (entry.id.kind == TargetIdent::Kind::operatorLocal ? u"this computer"_s : entry.title);
        QCOMPARE(clickable, offered);

        // A pipeline of bash and PowerShell steps offers both kinds of host.
        pipeline.steps << RunbookPipelineStep::make(u"win"_s, RunbookRuntime::powershell, u"dir"_s);
        // Index 2 is the Windows session, after this computer and ssh. It meets one of the two
        // host needs and that is enough: a target need not be able to run the whole pipeline.
        QVERIFY(RunbookTargets::isCompatible(RunbookTargets::candidates(sessions, {})[2],
                                             RunbookTargetsPanel::pipelineCapabilities(pipeline)));
    }

    // Rows, filters, compatibility and the ticks that no longer fit.
    void pickerRows()
    {
        const Session ssh = session(QStringLiteral("Web Prod"), SessionType::ssh, EnvironmentID::prod);
        const Session rdp = session(QStringLiteral("win"), SessionType::rdp, EnvironmentID::dev);
        const Session web = session(QStringLiteral("grafana"), SessionType::web, EnvironmentID::dev);
        const RunbookClusterChoice cluster{QUuid::createUuid(), QStringLiteral("gke-prod")};
        const QList<TargetEntry> entries = RunbookTargets::candidates({ssh, rdp, web}, {cluster});
        QStringList titles;
        for (const auto &e : entries)
            titles << e.title;
        // Three sessions and a cluster give four rows with this computer, because the web session
        // is not a place where a step can run.
        QCOMPARE(titles, (QStringList{u"This computer (operator-local)"_s, u"Web Prod"_s, u"win"_s, u"gke-prod"_s}));

        // A missing environment means that no chip is chosen. Both filters have to match for a row
        // to stay.
        const auto visible = [&](std::optional<EnvironmentID> env, const QString &query) {
            QStringList out;
            for (const auto &e : entries)
                if (RunbookTargets::matchesFilters(e, env, query))
                    out << e.title;
            return out;
        };
        // A cluster has no environment: the chips hide it, even one named for production.
        QCOMPARE(visible(EnvironmentID::prod, {}), (QStringList{u"Web Prod"_s}));
        QVERIFY(!entries[3].environment);
        // With no chip chosen, a cluster is found by its name like the rest.
        QCOMPARE(visible(std::nullopt, u"PROD"_s), (QStringList{u"Web Prod"_s, u"gke-prod"_s}));
        // The query is not trimmed here. A single blank is searched for as it stands and finds the
        // titles that contain one, so "win" and "gke-prod" drop out.
        QCOMPARE(visible(std::nullopt, u" "_s), (QStringList{u"This computer (operator-local)"_s, u"Web Prod"_s}));
        QCOMPARE(visible(EnvironmentID::staging, {}), QStringList());
        // Case as the user's language reads it: a sharp s is the same letters as "SS".
        const TargetEntry street = RunbookTargets::candidates({session(u"Hauptstraße 1"_s, SessionType::ssh,
                                                                       EnvironmentID::dev)}, {})[1];
        QVERIFY(RunbookTargets::matchesFilters(street, std::nullopt, u"STRASSE"_s));
        // The sharp s equals two letters, so one S is not enough. This shows that the letter is
        // folded and not simply ignored.
        QVERIFY(!RunbookTargets::matchesFilters(street, std::nullopt, u"STRASE"_s));

        using C = RunbookRuntimeCapability;
        // A pipeline that needs nothing in particular fits any target, a cluster included.
        QVERIFY(RunbookTargets::isCompatible(entries[3], {}));
        QVERIFY(RunbookTargets::isCompatible(entries[2], {C::windowsHost}));
        QVERIFY(!RunbookTargets::isCompatible(entries[1], {C::windowsHost}));
    }

    void timelineLists()
    {
        const QUuid project = QUuid::createUuid();
        // A fixed time, so the order below depends on the minutes given to each change and not on
        // how fast the test runs.
        const QDateTime t0 = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
        const auto change = [&](const QString &name, const QUuid &projectId, int minutes) {
            RunbookChange c;
            c.id = QUuid::createUuid();
            c.displayName = name;
            c.projectId = projectId;
            c.updatedAt = t0.addSecs(minutes * 60);
            return c;
        };
        RunbookChange shared = change(u"both"_s, project, 1);
        // The live copy has the same id but is ten minutes on and executing, while the stored copy
        // stands at one minute. The list has to show the change once, in the live form.
        RunbookChange liveCopy = shared;
        liveCopy.updatedAt = t0.addSecs(600);
        liveCopy.state = RunbookChangeState::executing;
        const RunbookChange old = change(u"old but touched"_s, project, 5);
        const RunbookChange other = change(u"other"_s, QUuid::createUuid(), 7);
        const QMap<QUuid, RunbookChange> live{{liveCopy.id, liveCopy}};
        const QList<RunbookChange> persisted{shared, other, old};

        const auto names = [](const QList<RunbookChange> &changes) {
            QStringList out;
            for (const auto &c : changes)
                out << c.displayName;
            return out;
        };
        // Newest first, by minutes: 10, 7, 5. The persisted list has them in another order, and
        // the stored copy of "both" would have come last at minute 1.
        QCOMPARE(names(RunbookTimeline::allChanges(live, persisted, std::nullopt)),
                 (QStringList{u"both"_s, u"other"_s, u"old but touched"_s}));
        const auto mine = RunbookTimeline::allChanges(live, persisted, project);
        QCOMPARE(names(mine), (QStringList{u"both"_s, u"old but touched"_s}));
        // The stored copy is still in its first state, so this proves that the live one was kept.
        QVERIFY(mine.first().state == RunbookChangeState::executing);
        QVERIFY(RunbookTimeline::allChanges({}, {}, std::nullopt).isEmpty());
    }

    // Each state's symbol, pill label, colour and the stored name its transition rows show.
    void timelineStateLooks_data()
    {
        QTest::addColumn<RunbookChangeState>("state");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("stored");
        using S = RunbookChangeState;
        // Draft and cancelled share a colour, and approved and completed share both symbol and
        // colour. There the label is what tells the states apart, so it cannot be dropped from the
        // pill.
        QTest::newRow("draft") << S::draft << u"circle.dashed"_s << u"Draft"_s << u"#6E6E6E"_s << u"draft"_s;
        QTest::newRow("blast radius") << S::blastRadius << u"eye.fill"_s << u"Reviewing blast radius"_s
                                      << u"#818CF8"_s << u"blastRadius"_s;
        QTest::newRow("pending approval") << S::pendingApproval << u"hand.raised.fill"_s << u"Pending approval"_s
                                          << u"#F59E0B"_s << u"pendingApproval"_s;
        QTest::newRow("approved") << S::approved << u"checkmark.circle.fill"_s << u"Approved"_s << u"#4ADE80"_s
                                  << u"approved"_s;
        QTest::newRow("executing") << S::executing << u"arrow.clockwise"_s << u"Executing"_s << u"#64B5F6"_s
                                   << u"executing"_s;
        QTest::newRow("completed") << S::completed << u"checkmark.circle.fill"_s << u"Completed"_s << u"#4ADE80"_s
                                   << u"completed"_s;
        QTest::newRow("failed") << S::failed << u"xmark.circle.fill"_s << u"Failed"_s << u"#F87171"_s << u"failed"_s;
        QTest::newRow("cancelled") << S::cancelled << u"minus.circle.fill"_s << u"Cancelled"_s << u"#6E6E6E"_s
                                   << u"cancelled"_s;
    }
    void timelineStateLooks()
    {
        QFETCH(RunbookChangeState, state);
        QFETCH(QString, symbol);
        QFETCH(QString, label);
        QFETCH(QString, colour);
        QFETCH(QString, stored);
        QCOMPARE(RunbookTimeline::stateSymbol(state), symbol);
        QCOMPARE(RunbookChangeReviewText::stateDisplayName(state), label);
        QCOMPARE(RunbookTimeline::stateColorHex(state), colour);
        // The stored name is the raw value, not the label: "blastRadius" beside "Reviewing blast
        // radius". Changing a label leaves stored changes readable; changing the raw name would
        // not.
        QCOMPARE(runbookChangeStates.toRaw(state), stored);
    }

    void statusBarTexts()
    {
        namespace T = RunbookStatusBarText;
        QCOMPARE(T::countText(1, u"step"_s), u"1 step"_s);
        // The plural is used for every count but one, zero included. Unlike the line count of a
        // live run, zero is written as a number.
        QCOMPARE(T::countText(0, u"step"_s), u"0 steps"_s);
        QCOMPARE(T::countText(12, u"target"_s), u"12 targets"_s);
        QCOMPARE(T::categoryName(RunbookCategory::diagnostics), u"Diagnostics"_s);
        // An abbreviation keeps its capitals, so the name cannot be made by raising the first
        // letter of the raw value.
        QCOMPARE(T::categoryName(RunbookCategory::gpu), u"GPU"_s);
        QCOMPARE(T::lifecycleName(RunbookLifecycleStage::validated), u"validated"_s);
        const QUuid mine = QUuid::createUuid();
        // This run belongs to another project, so a live run alone must not mark the project as
        // running.
        auto run = std::make_shared<RunbookExecutionState>(QUuid::createUuid(), QUuid::createUuid(), u"x"_s,
                                                           QDateTime::currentDateTimeUtc());
        QMap<QUuid, std::shared_ptr<RunbookExecutionState>> live{{run->executionId, run}};
        QVERIFY(!T::isProjectRunning(mine, live));
        // With no project selected there is nothing that could be running.
        QVERIFY(!T::isProjectRunning(std::nullopt, live));
        auto own = std::make_shared<RunbookExecutionState>(QUuid::createUuid(), mine, u"x"_s,
                                                           QDateTime::currentDateTimeUtc());
        // A dry run counts as running too.
        own->setDryRun(true);
        live.insert(own->executionId, own);
        QVERIFY(T::isProjectRunning(mine, live));
    }

    // The palette's filter: trimmed, any case, title then project then runtime name; the
    // extension is not searched.
    void quickOpenFilter_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("titles");
        // Blanks are trimmed to an empty query, which keeps the rows in the order given.
        QTest::newRow("blank") << u"  "_s << QStringList{u"check"_s, u"step"_s, u"Restart"_s, u"plan"_s};
        QTest::newRow("capitals") << u"BASH"_s << QStringList{u"check"_s, u"step"_s};
        // The powershell row is found through its runtime name, since neither "Restart" nor "Web"
        // contains "sh".
        QTest::newRow("sh in runtimes") << u"sh"_s << QStringList{u"check"_s, u"step"_s, u"Restart"_s};
        // "plan" is a terraform step, yet "tf" finds nothing. The language picker does search
        // extensions, so the two filters cannot share one rule.
        QTest::newRow("extension not searched") << u"tf"_s << QStringList{};
        QTest::newRow("project name") << u"infra"_s << QStringList{u"plan"_s};
        QTest::newRow("untitled") << u"step"_s << QStringList{u"step"_s};
    }
    void quickOpenFilter()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, titles);
        const QUuid web = QUuid::createUuid(), infra = QUuid::createUuid();
        // Three rows belong to one project and one to another, so a hit on the project name can be
        // told from a hit on a title or runtime.
        const QList<QuickOpenStepRow> rows{
            {{}, web, u"Web"_s, QUuid::createUuid(), u"check"_s, RunbookRuntime::bash},
            {{}, web, u"Web"_s, QUuid::createUuid(), u"step"_s, RunbookRuntime::bash},
            {{}, web, u"Web"_s, QUuid::createUuid(), u"Restart"_s, RunbookRuntime::powershell},
            {{}, infra, u"Infra"_s, QUuid::createUuid(), u"plan"_s, RunbookRuntime::terraform},
        };
        QStringList got;
        for (const auto &row : RunbookQuickOpenRows::filter(rows, query))
            got << row.stepTitle;
        QCOMPARE(got, titles);
        // The arguments are the current row, the step and the number of rows. Stepping back from
        // row 0 of 4 gives 3, and stepping on from row 3 gives 0.
        QCOMPARE(RunbookQuickOpenRows::moved(0, -1, 4), 3);
        QCOMPARE(RunbookQuickOpenRows::moved(3, 1, 4), 0);
        // With no rows the result stays 0, so the wrap must not divide by the count before
        // checking it.
        QCOMPARE(RunbookQuickOpenRows::moved(0, 1, 0), 0);
    }
};

OBRE_TEST(RunbookLiveRunTest)
#include "RunbookLiveRunTest.moc"
