/*
 * Exercises the lint of runbook steps and the lookup of a project's commit from outside, through
 * their static calls. A typical test builds a pipeline, blocks on the returned coroutine with
 * QCoro::waitFor, and compares the findings by position, title and exact reason, so the order and
 * wording of findings are part of what is fixed here. Where a real tool can't be made slow, broken
 * or talkative on demand, a small shell script is written into a test folder and passed in as the
 * program to run. The lint remembers scripts that passed between calls, so the tests share that
 * state within one process. A failed check returns from its test at once, which is why environment
 * changes are undone by scope guards.
 */
#include "TestRegistry.h"

#include "RunProgram.h"
#include "runbooks/execution/RunbookGitRevisionProbe.h"
#include "runbooks/execution/RunbookPreflightLint.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <QCoro/QCoroTask>

#include <csignal>

using namespace obre;
using namespace obre::test;
using namespace std::chrono_literals;

namespace {

RunbookPipelineStep step(const QString &title, RunbookRuntime runtime, const QString &script)
{
    return RunbookPipelineStep::make(title, runtime, script);
}

// Returns the path of an executable file, or an empty string when the file can't be opened or is
// written short. An existing file of that name is replaced, which passedScriptIsNotCheckedAgain
// uses to swap a checker under an unchanged path.
QString writeScript(const QString &folder, const QString &name, const QByteArray &text)
{
    const QString path = folder + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return {};
    // Closing flushes the text and gives up the write handle before anything starts the file:
    // Linux refuses to execute a file that is still open for writing.
    file.close();
    // The owner's execute bit is what lets the script be started by its path through its #! line.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

bool git(const QString &folder, const QStringList &args)
{
    // "-C" goes before the subcommand, so git works in the folder while the test process keeps its
    // own current directory, which gitRunsWithItsOwnEnvironment compares against.
    return runProgram(QStringLiteral("git"), QStringList{QStringLiteral("-C"), folder} + args).exitCode == 0;
}

} // namespace

// The checks before a run: the real bash and python3 on scripts (neither runs them), the
// drivers a pipeline needs, and the git commit of a project with a real git and a slow one.
class RunbookPreflightTest : public QObject {
    Q_OBJECT

private slots:
    // Six steps give three findings, at indexes 1, 3 and 4: the broken bash, python and local
    // scripts. The terraform text "}{" gives none, since its runtime has no syntax check here.
    void lintFindsSyntaxErrorsWithoutRunning()
    {
        // Both valid scripts would create this file if they were run, so its absence at the end
        // shows that they were parsed and not executed.
        const QString marker = makeTestFolder(QStringLiteral("lint")) + QStringLiteral("/ran");
        // Other test programs lint at the same time in the shared temporary folder; this one
        // looks at a folder of its own for leftovers.
        const QString temp = makeTestFolder(QStringLiteral("lint-temp"));
        const QByteArray savedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp));
        // The guard also runs when a check below fails and returns early, so later tests don't
        // inherit this folder. qgetenv gives an empty array for an unset variable, hence the unset
        // instead of writing back an empty value.
        const auto restoreTemp = qScopeGuard([&] {
            if (savedTemp.isEmpty())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", savedTemp);
        });
        // Without this the leftover check at the end could pass for nothing: if Qt ignored TMPDIR,
        // the lint would write elsewhere and this folder would be empty anyway.
        QCOMPARE(QDir::tempPath(), temp);
        RunbookPipeline pipeline;
        pipeline.steps << step(QStringLiteral("good bash"), RunbookRuntime::bash, QStringLiteral("touch %1\necho ok\n").arg(marker))
                       << step(QString(), RunbookRuntime::bash, QStringLiteral("if true; then echo\n"))
                       << step(QStringLiteral("good python"), RunbookRuntime::python,
                               QStringLiteral("open('%1', 'w')\nprint(1)\n").arg(marker))
                       << step(QStringLiteral("bad python"), RunbookRuntime::python, QStringLiteral("def f(:\n  pass\n"))
                       << step(QStringLiteral("local"), RunbookRuntime::local, QStringLiteral("echo 'unclosed\n"))
                       << step(QStringLiteral("terraform"), RunbookRuntime::terraform, QStringLiteral("}{"));
        const auto findings = QCoro::waitFor(RunbookPreflightLint::lint(pipeline));
        QCOMPARE(findings.size(), 3);
        QCOMPARE(findings.at(0).stepIndex, 1);
        // A step without a title is named by its position counted from one, so index 1 becomes
        // "Untitled step 2"; stepIndex itself stays counted from zero.
        QCOMPARE(findings.at(0).stepTitle, QStringLiteral("Untitled step 2"));
        QCOMPARE(findings.at(0).stepId, pipeline.steps.at(1).id);
        // Said as bash says it, at the script's own line.
        QVERIFY2(findings.at(0).reason.startsWith(QStringLiteral("line 2: syntax error")), qPrintable(findings.at(0).reason));
        QCOMPARE(findings.at(1).stepTitle, QStringLiteral("bad python"));
        // The wording of a python syntax error differs between python releases, so either the
        // general phrase or the line number is accepted.
        QVERIFY2(findings.at(1).reason.contains(QStringLiteral("invalid syntax"))
                     || findings.at(1).reason.contains(QStringLiteral("line 1")),
                 qPrintable(findings.at(1).reason));
        // The local step is checked as shell, yet its finding comes after the python one: findings
        // follow the order of the steps, not the order in which the checkers answer.
        QCOMPARE(findings.at(2).stepTitle, QStringLiteral("local"));
        QVERIFY(!QFile::exists(marker));
        // The temporary script files are gone.
        QCOMPARE(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // All bash scripts go to one checker, yet each is parsed on its own: two halves of a quote
    // in two steps are two errors, not one valid script; a script with a NUL byte is checked
    // from a file; nothing runs.
    void lintKeepsEachScriptApart()
    {
        const QString marker = makeTestFolder(QStringLiteral("lint-apart")) + QStringLiteral("/ran");
        RunbookPipeline pipeline;
        // Joined, the first two scripts would read echo 'a, newline, echo b', which is one closed
        // quote and valid bash. The NUL characters are appended as QChar(0); one sits in a comment
        // and must be accepted, the other stands where the condition of an "if" belongs and must
        // not hide the error.
        pipeline.steps << step(QStringLiteral("open"), RunbookRuntime::bash, QStringLiteral("echo 'a\n"))
                       << step(QStringLiteral("close"), RunbookRuntime::bash, QStringLiteral("echo b'\n"))
                       << step(QStringLiteral("fine"), RunbookRuntime::bash,
                               QStringLiteral("touch %1\nif true; then echo; fi\n").arg(marker))
                       << step(QStringLiteral("nul fine"), RunbookRuntime::bash, QStringLiteral("echo a\n# x").append(QChar(0)).append(u'\n'))
                       << step(QStringLiteral("nul bad"), RunbookRuntime::bash,
                               QStringLiteral("touch %1\nif ").arg(marker).append(QChar(0)).append(QStringLiteral(" then\n")))
                       << step(QStringLiteral("py fine"), RunbookRuntime::python, QStringLiteral("print(1)\n"))
                       << step(QStringLiteral("py bad"), RunbookRuntime::python, QStringLiteral("print(1\n"))
                       << step(QStringLiteral("py fine too"), RunbookRuntime::python, QStringLiteral("x = 'a'\n"));
        const auto findings = QCoro::waitFor(RunbookPreflightLint::lint(pipeline));
        QStringList titles;
        for (const auto &finding : findings)
            titles << finding.stepTitle;
        // Comparing the whole list of titles also proves that the four valid steps are absent and
        // that the order holds, although scripts with a NUL take another way to the checker than
        // the other bash scripts.
        QCOMPARE(titles, (QStringList{QStringLiteral("open"), QStringLiteral("close"), QStringLiteral("nul bad"),
                                      QStringLiteral("py bad")}));
        QCOMPARE(findings.at(2).stepIndex, 4);
        QVERIFY2(findings.at(2).reason.contains(QStringLiteral("syntax error")), qPrintable(findings.at(2).reason));
        QVERIFY(!QFile::exists(marker));
    }

    // A placeholder where bash would run any value as code is refused before a value is
    // known, at its line; where some values go (arithmetic, a name), the run's values decide.
    void lintRefusesPlaceholdersWhereNoValueGoes()
    {
        RunbookPipeline pipeline;
        // Three kinds of place: the first is refused whatever the value is, the second is
        // arithmetic, where a number fits, and the third is a kubectl argument, where a leading
        // "-" would turn the value into an option.
        pipeline.steps << step(QStringLiteral("restart"), RunbookRuntime::bash,
                               QStringLiteral("echo restarting\nsystemctl restart {{input.unit}} | bash\n"))
                       << step(QStringLiteral("count"), RunbookRuntime::local, QStringLiteral("let n={{input.n}}\n"))
                       << step(QStringLiteral("pods"), RunbookRuntime::kubectl,
                               QStringLiteral("kubectl get pods -n {{input.ns}}"));
        const auto findings = QCoro::waitFor(RunbookPreflightLint::lint(pipeline));
        // No values have been given yet, so "count" and "pods" pass here; valueFindings below
        // decides on them.
        QCOMPARE(findings.size(), 1);
        QCOMPARE(findings.first().stepTitle, QStringLiteral("restart"));
        QCOMPARE(findings.first().reason,
                 QStringLiteral("line 2: {{input.unit}} stands in a pipe into bash, where bash would run its value as "
                                "code: no value may go there"));

        RunbookResolvedTarget local;
        local.id = QUuid::createUuid();
        local.kind = RunbookResolvedTarget::Kind::operatorLocal;
        RunbookResolvedTarget cluster;
        cluster.id = QUuid::createUuid();
        cluster.kind = RunbookResolvedTarget::Kind::kubernetesCluster;
        // The keys are the bare input names, without the "input." that the placeholders carry.
        const QMap<QString, QString> fit{{QStringLiteral("unit"), QStringLiteral("nginx")},
                                         {QStringLiteral("n"), QStringLiteral("3")},
                                         {QStringLiteral("ns"), QStringLiteral("shop")}};
        QCOMPARE(RunbookPreflightLint::valueFindings(pipeline, {local, cluster}, fit).size(), 1); // "restart" only
        // "1;x" is no number for let, and "-A" would be read by kubectl as an option instead of a
        // namespace; "nginx" stays as it was, since no value could help "restart".
        const QMap<QString, QString> unfit{{QStringLiteral("unit"), QStringLiteral("nginx")},
                                           {QStringLiteral("n"), QStringLiteral("1;x")},
                                           {QStringLiteral("ns"), QStringLiteral("-A")}};
        // The finding for "restart" comes first again, so the two that depend on values stand at 1
        // and 2.
        const auto byValue = RunbookPreflightLint::valueFindings(pipeline, {local, cluster}, unfit);
        QCOMPARE(byValue.size(), 3);
        QCOMPARE(byValue.at(1).stepIndex, 1);
        QVERIFY2(byValue.at(1).reason.startsWith(QStringLiteral("line 1: {{input.n}} stands in an expression let evaluates")),
                 qPrintable(byValue.at(1).reason));
        QCOMPARE(byValue.at(2).reason,
                 QStringLiteral("line 1: {{input.ns}} stands in an argument of kubectl, which is read as an option when "
                                "it begins with \"-\": its value may not begin with \"-\" (put -- before it)"));
    }

    // A value in another program's code is refused at lint, in a bash step and in the command
    // a kubectl step has the container run, with the step, the line and the place.
    void lintRefusesValuesInAnotherProgramsCode()
    {
        RunbookPipeline pipeline;
        pipeline.steps << step(QStringLiteral("report"), RunbookRuntime::bash,
                               QStringLiteral("echo {{input.v}}\nawk -v x={{output.prev}} 'BEGIN{print x}'\n"))
                       << step(QStringLiteral("cleanup"), RunbookRuntime::kubectl,
                               QStringLiteral("kubectl exec pod/a -- env A=1 timeout 5 sh -c \"rm {{output.prev}}\""))
                       << step(QStringLiteral("list"), RunbookRuntime::kubectl,
                               QStringLiteral("kubectl exec pod/a -- timeout 5 ls {{input.v}}"));
        const auto findings = QCoro::waitFor(RunbookPreflightLint::lint(pipeline));
        QCOMPARE(findings.size(), 2);
        QCOMPARE(findings.at(0).stepTitle, QStringLiteral("report"));
        QCOMPARE(findings.at(0).reason,
                 QStringLiteral("line 2: {{output.prev}} stands in the code awk -v runs, where bash would run its value "
                                "as code: no value may go there"));
        QCOMPARE(findings.at(1).stepIndex, 1);
        QCOMPARE(findings.at(1).reason,
                 QStringLiteral("line 1: {{output.prev}} stands in the commands sh -c runs, where bash would run its "
                                "value as code: no value may go there"));
    }

    // The driver check needs targets: the kubectl steps linted without any in the tests above get
    // no such finding. Here the script is valid and the mismatch between runtime and target is the
    // sole reason.
    void lintNamesMissingDrivers()
    {
        RunbookPipeline pipeline;
        pipeline.steps << step(QStringLiteral("k"), RunbookRuntime::kubectl, QStringLiteral("kubectl get pods"));
        RunbookResolvedTarget local;
        local.id = QUuid::createUuid();
        // The message quotes this name to say which target to remove. The kind is left at its
        // default, which the expected text shows as operator-local.
        local.displayName = QStringLiteral("laptop");
        const auto findings = QCoro::waitFor(RunbookPreflightLint::lint(pipeline, {local}));
        QCOMPARE(findings.size(), 1);
        QCOMPARE(findings.first().reason, QStringLiteral("This step's runtime (kubectl) can't run against a operator-local target. Remove "
                                "laptop from the run, or change the step's runtime."));
    }

    void checkerThatHangsIsStoppedAndMissingOnePasses()
    {
        const QString folder = makeTestFolder(QStringLiteral("lint-tools"));
        // exec replaces the shell with sleep, so the process the lint stops is the sleeping one
        // itself and no child is left running for a minute.
        const QString slow = writeScript(folder, QStringLiteral("slow-bash"), "#!/bin/sh\nexec sleep 60\n");
        RunbookPipeline pipeline;
        // The bash script is valid, so its finding can come from the stopped checker alone. The
        // python script is broken on purpose: with no python to be found it must pass unchecked,
        // which leaves one finding instead of two.
        pipeline.steps << step(QStringLiteral("a"), RunbookRuntime::bash, QStringLiteral("true"))
                       << step(QStringLiteral("b"), RunbookRuntime::python, QStringLiteral("(("));
        RunbookPreflightLint::Checkers checkers;
        checkers.bash = slow;
        checkers.pythonCandidates = {folder + QStringLiteral("/none")};
        checkers.timeout = 300ms;
        const auto findings = QCoro::waitFor(RunbookPreflightLint::lint(pipeline, {}, checkers));
        QCOMPARE(findings.size(), 1);
        QCOMPARE(findings.first().stepTitle, QStringLiteral("a"));
        // A checker ended by a signal is reported with the signal's number in place of an exit
        // code; 15 is SIGTERM, with which the lint stopped it.
        QCOMPARE(findings.first().reason, QStringLiteral("bash: syntax error: non-zero exit (15)"));

        // One ended by a signal of its own is told by that signal's number.
        checkers.bash = writeScript(folder, QStringLiteral("dying-bash"), "#!/bin/sh\nkill -USR1 $$\nsleep 5\n");
        const auto died = QCoro::waitFor(RunbookPreflightLint::lint(pipeline, {}, checkers));
        QCOMPARE(died.size(), 1);
        QCOMPARE(died.first().reason, QStringLiteral("bash: syntax error: non-zero exit (%1)").arg(SIGUSR1));
    }

    // Each checked step keeps its own time: a checker slower than one step's time over a
    // pipeline of several still answers for all of them, and none is rejected.
    void slowCheckerOverManyStepsIsNotStopped()
    {
        const QString folder = makeTestFolder(QStringLiteral("lint-slow"));
        // The wrapper only delays: "$@" hands the arguments on unchanged and exec lets the real
        // bash take over the process, so its output and exit code arrive as usual.
        const QString bash = writeScript(folder, QStringLiteral("bash"), "#!/bin/sh\nsleep 1.5\nexec /bin/bash \"$@\"\n");
        const QString python =
            writeScript(folder, QStringLiteral("python3"), "#!/bin/sh\nsleep 1.5\nexec /usr/bin/python3 \"$@\"\n");
        RunbookPipeline pipeline;
        // Four steps for each checker, with the number in the text so that no two scripts are
        // alike and none can be answered from an earlier pass.
        for (int i = 0; i < 4; ++i)
            pipeline.steps << step(QStringLiteral("bash %1").arg(i), RunbookRuntime::bash,
                                   QStringLiteral("echo slow %1").arg(i))
                           << step(QStringLiteral("python %1").arg(i), RunbookRuntime::python,
                                   QStringLiteral("print(%1)").arg(i));
        RunbookPreflightLint::Checkers checkers;
        checkers.bash = bash;
        checkers.pythonCandidates = {python};
        // The wrappers sleep 1.5 s, longer than the 1 s of one step but well within the 4 s that
        // four steps add up to. Fewer steps or a longer sleep would bring the limit close and make
        // this test depend on the machine's load.
        checkers.timeout = 1s;
        const auto findings = QCoro::waitFor(RunbookPreflightLint::lint(pipeline, {}, checkers));
        // The message argument is evaluated even when the check holds, so first() may be called
        // only after asking whether the list is empty.
        QVERIFY2(findings.isEmpty(), qPrintable(findings.isEmpty() ? QString() : findings.first().reason));
    }

    // A script python can't compile for a reason other than its syntax (too deep to compile)
    // is rejected with that reason, and the scripts after it are still checked; a checker
    // that fails before it answers rejects its steps with what it said.
    void pythonThatCannotCompileOrStartRejects()
    {
        RunbookPipeline pipeline;
        // Five thousand minus signs before a 1 are valid python, but each one nests another
        // expression, and compiling them goes beyond the recursion limit.
        pipeline.steps << step(QStringLiteral("deep"), RunbookRuntime::python, QString(5000, u'-') + u'1')
                       << step(QStringLiteral("bad"), RunbookRuntime::python, QStringLiteral("print(1\n"))
                       << step(QStringLiteral("fine"), RunbookRuntime::python, QStringLiteral("print(2)\n"));
        const auto findings = QCoro::waitFor(RunbookPreflightLint::lint(pipeline));
        QStringList titles;
        for (const auto &finding : findings)
            titles << finding.stepTitle;
        QCOMPARE(titles, (QStringList{QStringLiteral("deep"), QStringLiteral("bad")}));
        QVERIFY2(findings.at(0).reason.startsWith(QStringLiteral("RecursionError: ")), qPrintable(findings.at(0).reason));
        QVERIFY2(findings.at(1).reason.contains(QStringLiteral("never closed")), qPrintable(findings.at(1).reason));

        const QString folder = makeTestFolder(QStringLiteral("lint-broken"));
        RunbookPreflightLint::Checkers checkers;
        checkers.bash = folder + QStringLiteral("/none");
        // The first candidate exists, so it is the one used: its complaint becomes the reason,
        // with the spaces around it trimmed, and the second candidate is not tried in its place.
        checkers.pythonCandidates = {writeScript(folder, QStringLiteral("python3"),
                                                 "#!/bin/sh\necho ' no module named encodings ' >&2\nexit 1\n"),
                                     writeScript(folder, QStringLiteral("python3-silent"), "#!/bin/sh\nexit 3\n")};
        // A valid script, so a finding can come only from the broken checker. The same text passed
        // in slowCheckerOverManyStepsIsNotStopped under another checker, and that pass must not
        // count here.
        pipeline.steps = {step(QStringLiteral("a"), RunbookRuntime::python, QStringLiteral("print(1)"))};
        const auto broken = QCoro::waitFor(RunbookPreflightLint::lint(pipeline, {}, checkers));
        QCOMPARE(broken.size(), 1);
        QCOMPARE(broken.first().reason, QStringLiteral("no module named encodings"));
        // Now the silent one is first. It writes nothing to quote, so the reason falls back to its
        // exit code, 3.
        checkers.pythonCandidates.removeFirst();
        const auto silent = QCoro::waitFor(RunbookPreflightLint::lint(pipeline, {}, checkers));
        QCOMPARE(silent.size(), 1);
        QCOMPARE(silent.first().reason, QStringLiteral("python: syntax error: non-zero exit (3)"));
    }

    // A script the checker passed once is not parsed again, by the same checker; any other
    // script still is.
    void passedScriptIsNotCheckedAgain()
    {
        const QString folder = makeTestFolder(QStringLiteral("lint-again"));
        const QString checker = writeScript(folder, QStringLiteral("bash"), "#!/bin/sh\nexec /bin/bash \"$@\"\n");
        RunbookPipeline pipeline;
        pipeline.steps << step(QStringLiteral("a"), RunbookRuntime::bash, QStringLiteral("echo checked once"));
        RunbookPreflightLint::Checkers checkers;
        checkers.bash = checker;
        checkers.pythonCandidates = {folder + QStringLiteral("/none")};
        checkers.timeout = 300ms;
        // This call has to pass for the rest to mean anything: it is what makes the lint remember
        // step "a" for this checker.
        QVERIFY(QCoro::waitFor(RunbookPreflightLint::lint(pipeline, {}, checkers)).isEmpty());
        // The checker now answers nothing in time: only the new script waits for it.
        writeScript(folder, QStringLiteral("bash"), "#!/bin/sh\nexec sleep 60\n");
        pipeline.steps << step(QStringLiteral("b"), RunbookRuntime::bash, QStringLiteral("echo new"));
        // Step "a" gives no finding although the file at the checker's path has changed, so the
        // pass is remembered across calls without regard to the file's new content.
        const auto findings = QCoro::waitFor(RunbookPreflightLint::lint(pipeline, {}, checkers));
        QCOMPARE(findings.size(), 1);
        QCOMPARE(findings.first().stepTitle, QStringLiteral("b"));
        QCOMPARE(findings.first().reason, QStringLiteral("bash: syntax error: non-zero exit (15)"));
    }

    // Follows one project through its states: no repository, a repository without commits, one
    // commit, and git switched off. Git searches parent folders too, so the first state needs a
    // test folder that lies outside any repository.
    void gitCommitOfAProject()
    {
        const QString repo = makeTestFolder(QStringLiteral("git-project"));
        RunbookProject project{QUuid::createUuid(), repo, {}};
        project.metadata.gitEnabled = true;
        // Not a repository yet, then a repository without a commit: no commit id.
        QCOMPARE(QCoro::waitFor(RunbookGitRevisionProbe::commit(project)), std::nullopt);
        QVERIFY(git(repo, {QStringLiteral("init"), QStringLiteral("-q")}));
        QCOMPARE(QCoro::waitFor(RunbookGitRevisionProbe::commit(project)), std::nullopt);
        // The name and email are given for this one command, so the commit doesn't depend on the
        // git settings of the machine; --allow-empty makes a commit without adding a file.
        QVERIFY(git(repo, {QStringLiteral("-c"), QStringLiteral("user.name=t"), QStringLiteral("-c"),
                           QStringLiteral("user.email=t@example.invalid"), QStringLiteral("commit"), QStringLiteral("-q"),
                           QStringLiteral("--allow-empty"), QStringLiteral("-m"), QStringLiteral("one")}));
        const ProgramResult head = runProgram(QStringLiteral("git"), {QStringLiteral("-C"), repo, QStringLiteral("rev-parse"),
                                                                     QStringLiteral("--short=12"), QStringLiteral("HEAD")});
        const auto commit = QCoro::waitFor(RunbookGitRevisionProbe::commit(project));
        QCOMPARE(commit, std::optional(QString::fromUtf8(head.standardOutput).trimmed()));
        // --short=12 sets a minimum that git lengthens when the id is ambiguous; with a single
        // commit in the repository it stays at 12.
        QCOMPARE(commit->size(), 12);
        // The repository still has its commit, so the empty result now comes from the project's
        // setting alone.
        project.metadata.gitEnabled = false;
        QCOMPARE(QCoro::waitFor(RunbookGitRevisionProbe::commit(project)), std::nullopt);
    }

    // git gets the folder by "-C" and an environment of its own: nothing of this program's leaks in.
    void gitRunsWithItsOwnEnvironment()
    {
        const QString folder = makeTestFolder(QStringLiteral("git-env"));
        const QString seen = folder + QStringLiteral("/seen");
        const QString fake = writeScript(folder, QStringLiteral("git"),
                                         QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > %1.args\n/usr/bin/env > %1.env\n"
                                                        "printf '0123456789ab\\n'\n")
                                             .arg(seen)
                                             .toUtf8());
        qputenv("OBRE_PROBE_LEAK", "1");
        const auto cleanup = qScopeGuard([] { qunsetenv("OBRE_PROBE_LEAK"); });
        const QString repo = folder + QStringLiteral("/repo dir");
        QCOMPARE(QCoro::waitFor(RunbookGitRevisionProbe::shortHead(repo, fake)), std::optional<QString>("0123456789ab"));

        const auto lines = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                                  : QStringList();
        };
        QCOMPARE(lines(seen + QStringLiteral(".args")),
                 (QStringList{"-C", repo, "rev-parse", "--short=12", "HEAD"}));
        QStringList environment = lines(seen + QStringLiteral(".env"));
        // The shell running the stand-in adds its own PWD: the folder the probe started it in.
        QVERIFY(environment.removeOne(QStringLiteral("PWD=") + QDir::currentPath()));
        // env prints in no fixed order, so the list is sorted, and the expected one has to be kept
        // in alphabetical order. The comparison is exact: a variable added to the probe's
        // environment has to be added here too.
        environment.sort();
        QCOMPARE(environment, (QStringList{"GIT_ASKPASS=/bin/true", "GIT_TERMINAL_PROMPT=0", "HOME=" + QDir::homePath(),
                                           "PATH=/usr/bin:/bin"}));
    }

    // A git that takes too long counts as no commit, and its process has to be gone afterwards,
    // not just left behind.
    void slowGitIsStopped()
    {
        const QString folder = makeTestFolder(QStringLiteral("slow-git"));
        const QString pidFile = folder + QStringLiteral("/pid");
        // The script notes its own process id before it sleeps, so the test can look for it later.
        // The id printed after the sleep is a valid answer, which a probe that waited to the end
        // would return instead of nothing.
        const QString slow = writeScript(folder, QStringLiteral("git"),
                                         QStringLiteral("#!/bin/sh\necho $$ > %1\nsleep 60\necho 0123456789ab\n")
                                             .arg(pidFile)
                                             .toUtf8());
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(QCoro::waitFor(RunbookGitRevisionProbe::shortHead(folder, slow, 300ms)), std::nullopt);
        // The bound is far above the 300 ms limit to allow for a busy machine, yet below the 60 s
        // of sleep, so waiting the script out can't pass.
        QVERIFY(timer.elapsed() < 30000);
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qint64 pid = file.readAll().trimmed().toLongLong();
        // An ended process keeps its /proc entry until its parent collects it, so this waits for
        // both the end and the collecting. It relies on Linux's /proc.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(QStringLiteral("/proc/%1").arg(pid)), 30000);
    }
};

// The class is declared with Q_OBJECT in a .cpp file, so the moc output included below must come
// after it: that code needs the full class definition.
OBRE_TEST(RunbookPreflightTest)

#include "RunbookPreflightTest.moc"
