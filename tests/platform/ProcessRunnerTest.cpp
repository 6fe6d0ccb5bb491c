/*
 * Runs real bash scripts through ProcessRunner and checks how their end is reported, what reaches
 * them, where their output goes and whether whole process groups die. Tests that need just the
 * result go through runToEnd(), which covers the blocking and the coroutine call with the same
 * request. Tests that act on a living child use Run, which starts a runner and gathers its signals
 * while the event loop turns. Their scripts print a line once they are ready, and the test waits
 * for it before it cancels.
 */
#include "platform/ProcessRunner.h"
#include "TestRegistry.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

using namespace obre;
using namespace std::chrono_literals;

// Lets the enum be a column type in the test tables. The macro has to stand outside every
// namespace, hence the full name.
Q_DECLARE_METATYPE(obre::ProcessExit)

namespace {

const QString bash = QStringLiteral("/bin/bash");

// A request for "bash -c text". Arguments appended later become the script's parameters, counted
// from $0 and not from $1.
ProcessSpec script(const QString &text)
{
    ProcessSpec spec;
    spec.program = bash;
    spec.arguments = {QStringLiteral("-c"), text};
    return spec;
}

// Runs the request to its end on the event loop and answers the result.
std::optional<ProcessResult> runToEnd(ProcessSpec spec, bool blocking)
{
    if (blocking)
        return ProcessRunner::runBlocking(spec);
    return QCoro::waitFor(ProcessRunner::run(std::move(spec)));
}

// True when the pid is gone or only a zombie waiting for its new parent to reap it.
bool pidEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The line reads like "1234 (bash) Z 1 ...". The name in parentheses may itself hold spaces or
    // a ")", so the last one counts: here it is at index 10 and the state letter at 12. If the
    // process vanishes before the read, the line is empty and the answer is false; the caller asks
    // again.
    const qsizetype paren = line.lastIndexOf(')');
    return paren > 0 && line.mid(paren + 2, 1) == "Z";
}

// A runner with what it streamed and how it ended.
struct Run {
    std::unique_ptr<ProcessRunner> runner;
    QByteArray output;
    qsizetype chunks = 0;
    std::optional<ProcessResult> result;

    // The signals are connected before start(), so no chunk and no early failure is missed. The
    // handlers keep this pointer, so a Run must stay where it was built.
    explicit Run(ProcessSpec spec)
        : runner(std::make_unique<ProcessRunner>(std::move(spec)))
    {
        QObject::connect(runner.get(), &ProcessRunner::standardOutputReady, [this](const QByteArray &chunk) {
            output += chunk;
            ++chunks;
        });
        QObject::connect(runner.get(), &ProcessRunner::finished,
                         [this](const ProcessResult &finished) { result = finished; });
        runner->start();
    }
    // Counts line ends, so a line that has arrived only in part does not count yet. The wait keeps
    // the event loop turning, without which no chunk would be delivered, and answers false after
    // 60 seconds.
    bool waitForLines(int count) const
    {
        return QTest::qWaitFor([&] { return output.count('\n') >= count; }, 60000);
    }
    // Only for scripts that print nothing but numbers, as other text would turn into 0. Call it
    // after waitForLines(), or the last id may still be cut short.
    QList<qint64> pids() const
    {
        QList<qint64> list;
        for (const QByteArray &line : output.split('\n'))
            if (!line.isEmpty())
                list << line.toLongLong();
        return list;
    }
};

} // namespace

class ProcessRunnerTest : public QObject {
    Q_OBJECT

private slots:
    void exitIsClassified_data()
    {
        QTest::addColumn<bool>("blocking");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<ProcessExit>("exit");
        QTest::addColumn<int>("code");
        for (const bool blocking : {false, true}) {
            const char *mode = blocking ? "blocking" : "async";
            // A time-out of 0 stands in the rows that end by themselves. They must not be reported
            // as timed out, so 0 cannot mean a limit that is reached at once.
            QTest::addRow("%s: exit 0", mode) << blocking << bash << "exit 0" << 0 << ProcessExit::exited << 0;
            QTest::addRow("%s: exit 3", mode) << blocking << bash << "exit 3" << 0 << ProcessExit::exited << 3;
            // $$ is the shell's own id, so bash ends itself by the signal. As in the other rows
            // without a regular exit, the expected code is -1.
            QTest::addRow("%s: killed by a signal", mode)
                << blocking << bash << "kill -SEGV $$" << 0 << ProcessExit::crashed << -1;
            QTest::addRow("%s: outlives its time-out", mode)
                << blocking << bash << "sleep 1000" << 300 << ProcessExit::timedOut << -1;
            QTest::addRow("%s: no such program", mode)
                << blocking << "/nonexistent/obre-program" << "" << 0 << ProcessExit::failedToStart << -1;
        }
    }
    void exitIsClassified()
    {
        QFETCH(bool, blocking);
        QFETCH(QString, program);
        QFETCH(QString, text);
        QFETCH(int, timeoutMs);
        QFETCH(ProcessExit, exit);
        QFETCH(int, code);
        ProcessSpec spec = script(text);
        spec.program = program;
        spec.timeout = std::chrono::milliseconds(timeoutMs);
        spec.killGrace = 100ms;
        const auto result = runToEnd(spec, blocking);
        QVERIFY(result);
        QCOMPARE(result->exit, exit);
        QCOMPARE(result->exitCode, code);
        // Ending normally is not enough: "exit 3" counts as exited, yet not as succeeded.
        QCOMPARE(result->succeeded(), exit == ProcessExit::exited && code == 0);
        // The error text belongs to a failed start alone; a crash or a time-out leaves it empty.
        QCOMPARE(result->errorText.isEmpty(), exit != ProcessExit::failedToStart);
    }

    // Arguments reach the program as they are; environment, folder and input are the request's.
    void requestReachesTheChild_data()
    {
        QTest::addColumn<bool>("blocking");
        QTest::newRow("async") << false;
        QTest::newRow("blocking") << true;
    }
    void requestReachesTheChild()
    {
        QFETCH(bool, blocking);
        QTemporaryDir folder;
        ProcessSpec spec = script(QStringLiteral("printf '%s|' \"$@\"; echo; echo \"$OBRE_VALUE\"; pwd; cat; "
                                                 "echo oops >&2; exit 4"));
        // "name" becomes $0 and so is missing from "$@" and from the expected output. The last
        // argument would create a file if a shell ever evaluated it; it must come back letter for
        // letter, and the folder must still be empty at the end.
        spec.arguments << QStringLiteral("name") << QStringLiteral("two words") << QStringLiteral("$(touch x); rm -rf y");
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("OBRE_VALUE"), QStringLiteral("from the caller"));
        spec.environment = environment;
        spec.workingDirectory = folder.path();
        // cat reads until its input ends, so the script gets past it only if the runner closes the
        // pipe after writing this.
        spec.input = QByteArray("given input\n");
        const auto result = runToEnd(spec, blocking);
        QVERIFY(result);
        QCOMPARE(result->exit, ProcessExit::exited);
        QCOMPARE(result->exitCode, 4);
        // The canonical path is expected because the temporary folder may be reached through a
        // symbolic link, which the child's pwd resolves.
        QCOMPARE(QString::fromUtf8(result->standardOutput),
                 QStringLiteral("two words|$(touch x); rm -rf y|\nfrom the caller\n%1\ngiven input\n")
                     .arg(QDir(folder.path()).canonicalPath()));
        QCOMPARE(result->standardError, QByteArray("oops\n"));
        QVERIFY(QDir(folder.path()).isEmpty());
    }

    void outputRouting_data()
    {
        QTest::addColumn<ProcessOutput>("output");
        QTest::addColumn<QByteArray>("standardOutput");
        QTest::addColumn<QByteArray>("standardError");
        QTest::newRow("separate") << ProcessOutput::separate << QByteArray("out\n") << QByteArray("err\n");
        QTest::newRow("merged") << ProcessOutput::merged << QByteArray("out\nerr\n") << QByteArray();
        QTest::newRow("no errors") << ProcessOutput::noErrors << QByteArray("out\n") << QByteArray();
        QTest::newRow("none") << ProcessOutput::none << QByteArray() << QByteArray();
    }
    void outputRouting()
    {
        QFETCH(ProcessOutput, output);
        QFETCH(QByteArray, standardOutput);
        QFETCH(QByteArray, standardError);
        for (const bool blocking : {false, true}) {
            ProcessSpec spec = script(QStringLiteral("echo out; sleep 0.05; echo err >&2"));
            spec.output = output;
            const auto result = runToEnd(spec, blocking);
            QVERIFY(result && result->succeeded());
            QCOMPARE(result->standardOutput, standardOutput);
            QCOMPARE(result->standardError, standardError);
        }
    }

    // Many megabytes on both pipes at once never stall the child, and streamed output arrives
    // in chunks without being kept.
    void bigOutput()
    {
        // The two writes follow each other, and each is about 122 times the 65,536 bytes a Linux
        // pipe holds by default. The child can only finish if the runner empties both pipes while
        // it runs.
        const QString text = QStringLiteral("head -c 8000000 /dev/zero; head -c 8000000 /dev/zero >&2");
        for (const bool blocking : {false, true}) {
            ProcessSpec spec = script(text);
            spec.timeout = 120s;
            const auto result = runToEnd(spec, blocking);
            QVERIFY(result && result->succeeded());
            QCOMPARE(result->standardOutput.size(), 8000000);
            QCOMPARE(result->standardError.size(), 8000000);
        }
        ProcessSpec streamed = script(QStringLiteral("head -c 20000000 /dev/zero"));
        // The chunks still arrive through the signal, all 20,000,000 bytes of them, but the
        // result's own copy must stay empty.
        streamed.keepOutput = false;
        Run run(streamed);
        QVERIFY(QTest::qWaitFor([&] { return run.result.has_value(); }, 120000));
        QVERIFY(run.result->succeeded());
        QCOMPARE(run.output.size(), 20000000);
        QVERIFY(run.chunks > 1);
        QVERIFY(run.result->standardOutput.isEmpty());
    }

    // Each way of ending a child ends its whole group, also a group that ignores SIGTERM (after
    // the grace); the child's own exit code no longer counts.
    void endingKillsTheWholeGroup_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("ignoresTerm");
        QTest::addColumn<ProcessExit>("exit");
        for (const bool ignoresTerm : {false, true}) {
            const char *kind = ignoresTerm ? ", SIGTERM ignored" : "";
            QTest::addRow("cancel%s", kind) << "cancel" << ignoresTerm << ProcessExit::cancelled;
            QTest::addRow("time-out%s", kind) << "timeout" << ignoresTerm << ProcessExit::timedOut;
            QTest::addRow("owner destroyed%s", kind) << "destroy" << ignoresTerm << ProcessExit::cancelled;
        }
    }
    void endingKillsTheWholeGroup()
    {
        QFETCH(QString, how);
        QFETCH(bool, ignoresTerm);
        QFETCH(ProcessExit, exit);
        // Prints the shell's id, then that of the sleep in the background, and waits. An ignored
        // signal stays ignored in child processes, so with the trap neither of the two reacts to
        // SIGTERM. The 5 at the end is a code that must not turn the result into a normal exit.
        ProcessSpec spec = script(QStringLiteral("%1 echo $$; sleep 1000 & echo $!; wait; exit 5")
                                      .arg(ignoresTerm ? QStringLiteral("trap '' TERM;") : QString()));
        spec.killGrace = 200ms;
        // Long enough for the script to print both ids first, even on a loaded machine.
        if (how == u"timeout")
            spec.timeout = 5s;
        Run run(spec);
        QVERIFY(run.waitForLines(2));
        const QList<qint64> pids = run.pids();
        QCOMPARE(pids.size(), 2);
        // The runner's id is that of the shell itself, with no other process in between.
        QCOMPARE(run.runner->processId(), pids[0]);

        if (how == u"cancel")
            run.runner->cancel();
        // With the runner gone nobody reports a result, so this way is judged only by both
        // processes having ended.
        if (how == u"destroy") {
            run.runner.reset();
        } else {
            QVERIFY(QTest::qWaitFor([&] { return run.result.has_value(); }, 60000));
            QCOMPARE(run.result->exit, exit);
            QVERIFY(!run.runner->isRunning());
        }
        // Polled, because the kernel may take a moment to end the processes, and the sleep is not
        // the runner's direct child.
        QTRY_VERIFY_WITH_TIMEOUT(pidEnded(pids[0]) && pidEnded(pids[1]), 60000);
    }

    // The group is asked politely first: a child that handles SIGTERM gets to say goodbye.
    void endingSendsTermFirst()
    {
        // The sleep runs in the background because bash holds a trap back until a foreground
        // command ends, whereas a signal breaks off wait at once. "ready" is printed after the
        // trap is set, so a cancel that follows it always meets the handler.
        ProcessSpec spec = script(QStringLiteral("trap 'echo goodbye; exit 0' TERM; echo ready; sleep 1000 & wait"));
        // Far longer than the handler needs, so the forced kill cannot cut the goodbye short.
        spec.killGrace = 60s;
        Run run(spec);
        QVERIFY(run.waitForLines(1));
        run.runner->cancel();
        QVERIFY(QTest::qWaitFor([&] { return run.result.has_value(); }, 60000));
        // The handler exits with 0, but the cancel decides how the end is classified. What the
        // child wrote after the cancel is still part of the output.
        QCOMPARE(run.result->exit, ProcessExit::cancelled);
        QCOMPARE(run.result->standardOutput, QByteArray("ready\ngoodbye\n"));
    }
};

OBRE_TEST(ProcessRunnerTest)
#include "ProcessRunnerTest.moc"
