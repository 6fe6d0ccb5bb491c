#include "platform/PtyProcess.h"
#include "TestHome.h"
#include "TestRegistry.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <memory>
#include <unistd.h>

using namespace obre;

namespace {

// Collects a process's output and its end.
struct PtyRun {
    PtyProcess process;
    QByteArray output;
    std::optional<std::pair<int, int>> result;
    QByteArray outputAtFinish;

    PtyRun()
    {
        QObject::connect(&process, &PtyProcess::dataReceived, [this](const QByteArray &data) { output += data; });
        QObject::connect(&process, &PtyProcess::finished, [this](int code, int signal) {
            result = {code, signal};
            outputAtFinish = output;
        });
    }
    bool waitForOutput(const QByteArray &text, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return output.contains(text); }, timeoutMs);
    }
    bool waitForFinished(int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return result.has_value(); }, timeoutMs);
    }
};

QProcessEnvironment minimalEnvironment()
{
    QProcessEnvironment env;
    env.insert("PATH", "/usr/bin:/bin");
    env.insert("TERM", "xterm-256color");
    return env;
}

// True when the pid is gone or only a zombie waiting for its new parent.
bool processGone(pid_t pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype paren = line.lastIndexOf(')');
    return paren > 0 && line.mid(paren + 2, 1) == "Z";
}

// A pid once seen gone stays gone: the suite starts many processes, and the system may give
// the number to a new one before the check is looked at again.
struct Latch {
    bool seen = false;
    bool operator()(bool now) { return seen = seen || now; }
};

// Whether the process has set SIGHUP to be ignored (the SigIgn mask in its status).
bool ignoresHangup(pid_t pid)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigIgn:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16) & (1ull << (SIGHUP - 1));
    return false;
}

} // namespace

class PtyProcessTest : public QObject {
    Q_OBJECT
private slots:
    void runsTheProgramWithExactlyTheGivenArgumentsAndEnvironment()
    {
        PtyRun run;
        QProcessEnvironment env;
        env.insert("ONLY", "this");
        env.insert("SPACED", "a b");
        QVERIFY(run.process.start("/usr/bin/env", {}, env).has_value());
        QVERIFY(run.process.pid() > 0);
        QVERIFY(run.waitForFinished());
        QCOMPARE(run.result->first, 0);
        QStringList lines = QString::fromUtf8(run.output).split("\r\n", Qt::SkipEmptyParts);
        lines.sort();
        QCOMPARE(lines, (QStringList{"ONLY=this", "SPACED=a b"}));

        // Arguments reach the program one by one; nothing is interpreted by a shell.
        PtyRun args;
        const QStringList arguments{"-c", R"(printf '<%s>' "$@")", "bash", "a b", "$(id)", "'; rm -rf /'", ""};
        QVERIFY(args.process.start("bash", arguments, minimalEnvironment()).has_value());
        QVERIFY(args.waitForFinished());
        QCOMPARE(args.output, QByteArray("<a b><$(id)><'; rm -rf /'><>"));
    }

    void catEchoesInputAndEndsOnEndOfFile()
    {
        PtyRun run;
        QVERIFY(run.process.start("/bin/cat", {}, minimalEnvironment()).has_value());
        run.process.write("hello pty\n");
        QVERIFY(run.waitForOutput("hello pty\r\nhello pty\r\n")); // the terminal's echo, then cat
        run.process.write("\x04");
        QVERIFY(run.waitForFinished());
        QCOMPARE(*run.result, std::make_pair(0, 0));
        QVERIFY(!run.process.isRunning());
        QCOMPARE(run.process.pid(), 0);
    }

    void theTerminalHasItsSizeAndUtf8Mode()
    {
        PtyRun run;
        QVERIFY(run.process
                    .start("bash", {"-c", "stty size; stty -a | grep -o -- '-*iutf8'; read line; stty size"},
                           minimalEnvironment(), QSize(80, 24))
                    .has_value());
        QVERIFY(run.waitForOutput("24 80\r\n"));
        QVERIFY(run.waitForOutput("iutf8\r\n"));
        QVERIFY(!run.output.contains("-iutf8")); // UTF-8 line editing is on
        QVERIFY(run.process.resize(QSize(132, 43)));
        QCOMPARE(run.process.size(), QSize(132, 43));
        run.process.write("\n");
        QVERIFY(run.waitForOutput("43 132\r\n"));
        QVERIFY(run.waitForFinished());
    }

    void reportsExitCodeAndSignal_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("exitSignal");
        QTest::newRow("success") << "exit 0" << 0 << 0;
        QTest::newRow("failure") << "exit 3" << 3 << 0;
        QTest::newRow("killed by signal") << "kill -TERM $$" << 128 + SIGTERM << int(SIGTERM);
    }
    void reportsExitCodeAndSignal()
    {
        QFETCH(QString, script);
        QFETCH(int, exitCode);
        QFETCH(int, exitSignal);
        PtyRun run;
        QVERIFY(run.process.start("bash", {"-c", script}, minimalEnvironment()).has_value());
        QVERIFY(run.waitForFinished());
        QCOMPARE(run.result->first, exitCode);
        QCOMPARE(run.result->second, exitSignal);
        QCOMPARE(run.process.exitCode(), exitCode);
    }

    void everyByteArrivesBeforeFinished()
    {
        PtyRun run;
        QVERIFY(run.process
                    .start("bash", {"-c", "head -c 1000000 /dev/zero | tr '\\0' x; printf END"}, minimalEnvironment())
                    .has_value());
        QVERIFY(run.waitForFinished(15000));
        QCOMPARE(run.outputAtFinish.count('x'), 1000000);
        QVERIFY(run.outputAtFinish.endsWith("END"));
    }

    void refusesWhatItCannotStart_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("workingDirectory");
        QTest::addColumn<PtyError>("error");
        QTest::newRow("missing path") << "/nonexistent/program" << QString() << PtyError::ProgramNotFound;
        QTest::newRow("not on PATH") << "obre-no-such-program" << QString() << PtyError::ProgramNotFound;
        QTest::newRow("missing folder") << "/bin/true"
                                        << "/nonexistent/folder" << PtyError::StartFailed;
    }
    void refusesWhatItCannotStart()
    {
        QFETCH(QString, program);
        QFETCH(QString, workingDirectory);
        QFETCH(PtyError, error);
        PtyProcess process;
        const auto started = process.start(program, {}, minimalEnvironment(), QSize(80, 24), workingDirectory);
        QVERIFY(!started.has_value());
        QCOMPARE(started.error(), error);
        QVERIFY(!process.isRunning());
        QVERIFY(!process.errorText().isEmpty());
    }

    void startsInTheWorkingDirectory()
    {
        PtyRun run;
        const QString folder = test::TestHome::current().root();
        QVERIFY(run.process.start("/bin/pwd", {}, minimalEnvironment(), QSize(80, 24), folder).has_value());
        QVERIFY(run.waitForFinished());
        QCOMPARE(QString::fromUtf8(run.output.trimmed()), folder);
    }

    // The shell and a background job both ignore SIGHUP and SIGTERM: only the SIGKILL after
    // the grace period ends them, and it reaches the whole group.
    void stopEndsTheWholeProcessGroup()
    {
        PtyRun run;
        const QString script = "trap '' HUP TERM; sleep 300 & echo bg=$!; while :; do sleep 0.05; done";
        QVERIFY(run.process.start("bash", {"-c", script}, minimalEnvironment()).has_value());
        QVERIFY(run.waitForOutput("\r\n"));
        const pid_t background = run.output.mid(run.output.indexOf("bg=") + 3).trimmed().toInt();
        QVERIFY(background > 0);
        QVERIFY(!processGone(background));

        run.process.stop(200);
        QVERIFY(run.waitForFinished());
        QCOMPARE(run.result->second, int(SIGKILL));
        Latch backgroundGone;
        QTRY_VERIFY(backgroundGone(processGone(background)));
    }

    // The destructor returns at once, even though the shell ignores the hangup; the shell
    // and its job are killed and reaped later, from the event loop.
    void destructorEndsTheWholeProcessGroupWithoutWaiting()
    {
        auto run = std::make_unique<PtyRun>();
        QVERIFY(
            run->process.start("bash", {"-c", "trap '' HUP TERM; sleep 300 & echo bg=$!; wait"}, minimalEnvironment())
                .has_value());
        QVERIFY(run->waitForOutput("\r\n"));
        const pid_t shell = run->process.pid();
        const pid_t background = run->output.mid(run->output.indexOf("bg=") + 3).trimmed().toInt();
        run.reset();
        QVERIFY(!processGone(shell));
        Latch shellGone, backgroundGone, shellReaped;
        QTRY_VERIFY_WITH_TIMEOUT(shellGone(processGone(shell)), 120000);
        QTRY_VERIFY_WITH_TIMEOUT(backgroundGone(processGone(background)), 120000);
        QTRY_VERIFY_WITH_TIMEOUT(shellReaped(!QFile::exists(QString("/proc/%1").arg(shell))),
                                 120000); // reaped: no zombie left
    }

    // Jobs in process groups of their own hear the hangup even when the shell does not pass it
    // on (it ignores it here, and is killed after the grace period); a stopped job is woken to
    // hear it. A job started with nohup ignores the hangup and goes on.
    void hangupReachesEveryJobOfTheSessionButNohup_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("stop") << false;
        QTest::newRow("destructor") << true;
    }

    void hangupReachesEveryJobOfTheSessionButNohup()
    {
        QFETCH(bool, destroy);
        auto run = std::make_unique<PtyRun>();
        const QString script = "set -m; sleep 300 & echo job=$!; sleep 300 & kill -STOP $!; echo stopped=$!; "
                               "nohup sleep 300 >/dev/null 2>&1 & echo nohup=$!; trap '' HUP TERM; echo ready; wait";
        QVERIFY(run->process.start("bash", {"-c", script}, minimalEnvironment()).has_value());
        QVERIFY(run->waitForOutput("ready"));
        const auto pidAfter = [&](const QByteArray &name) {
            const qsizetype at = run->output.indexOf(name + "=") + name.size() + 1;
            return pid_t(run->output.mid(at, run->output.indexOf('\r', at) - at).toInt());
        };
        const pid_t job = pidAfter("job");
        const pid_t stopped = pidAfter("stopped");
        const pid_t detached = pidAfter("nohup");
        QVERIFY(job > 0 && stopped > 0 && detached > 0);
        QVERIFY(::getpgid(job) != run->process.pid() && ::getpgid(stopped) != run->process.pid());
        // The shell prints its pid before nohup in the child got to ignore the hangup.
        QTRY_VERIFY_WITH_TIMEOUT(ignoresHangup(detached), 120000);

        if (destroy) {
            run.reset();
        } else {
            run->process.stop(200);
            QVERIFY(run->waitForFinished(120000));
        }
        Latch jobGone, stoppedGone, detachedGone;
        QTRY_VERIFY_WITH_TIMEOUT(jobGone(processGone(job)) && stoppedGone(processGone(stopped)), 120000);
        QVERIFY(!processGone(detached));
        ::kill(detached, SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(detachedGone(processGone(detached)), 120000);
    }
};

OBRE_TEST(PtyProcessTest)
#include "PtyProcessTest.moc"
