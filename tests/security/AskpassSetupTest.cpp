/*
 * Makes real askpass materials and follows them from creation through use to removal. Without a
 * password a setup is only a filtered environment; with one it also has a private folder holding a
 * script `a` and a named pipe `p`, and a writer that feeds the password into the pipe once. The
 * tests run the script or read the pipe themselves, then watch the delivery state move from
 * waiting to delivered, aborted, timed out or failed. Since the console log is shared, each test
 * passes its own labels to find its own lines.
 */
#include "ConsoleLines.h"
#include "TestRegistry.h"
#include "security/AskpassSetup.h"

#include "console/AppLogger.h"
#include "platform/AppPaths.h"
#include "platform/ProcessRunner.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

using namespace obre;

namespace {

// Runs the askpass script as ssh would and returns what it printed (nothing when it failed).
std::optional<QByteArray> runAskpassScript(const AskpassSetup &setup, int timeoutMs = 5000)
{
    // Opening a pipe that has no writer blocks, so a script that hangs is killed at the timeout
    // and counts as a failure. The second wait lets the killed process end before QProcess is
    // destroyed.
    QProcess script;
    script.start(setup.env.value("SSH_ASKPASS"), {});
    if (!script.waitForFinished(timeoutMs)) {
        script.kill();
        script.waitForFinished();
        return std::nullopt;
    }
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    if (script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0)
        return std::nullopt;
    return script.readAllStandardOutput();
}

// Polls the state while the event loop keeps running, and gives false if the expected state is not
// reached in time.
bool waitForDelivery(const AskpassSetup &setup, AskpassDelivery expected, int timeoutMs = 5000)
{
    return QTest::qWaitFor([&] { return setup.delivery() == expected; }, timeoutMs);
}

} // namespace

class AskpassSetupTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test. The deadline is a static setting, so the 200 ms set by
    // writerGivesUpWhenNobodyAsks would otherwise carry over into the tests after it.
    void init() { AskpassSetup::setWriterDeadlineMs(15000); }

    void keyOnlyCopiesTheAllowListOnly()
    {
        // The variables must be set before make(), which reads the process environment.
        // SSH_ASKPASS and LD_PRELOAD are not on the allow list and so must not reach the child.
        // The socket path does not exist, which gives agentSocketExists=false and socket=absent in
        // the log lines below.
        qputenv("SSH_ASKPASS", "/tmp/evil");
        qputenv("SSH_AUTH_SOCK", "/nonexistent/agent.sock");
        qputenv("SSH_AUTH_SOCK_IDENTITY", "work-key");
        qputenv("LD_PRELOAD", "/tmp/x.so");
        const AskpassSetup setup = AskpassSetup::make(QString(), "probe");
        qunsetenv("SSH_ASKPASS");
        qunsetenv("SSH_AUTH_SOCK_IDENTITY");
        qunsetenv("LD_PRELOAD");

        QVERIFY(!setup.tempDirURL);
        QCOMPARE(setup.delivery(), AskpassDelivery::none);
        // This proves that nothing outside the list got through; the two comparisons after it
        // prove that listed variables keep their values.
        for (auto it = setup.env.cbegin(); it != setup.env.cend(); ++it)
            QVERIFY2(AskpassSetup::allowList().contains(it.key()), qPrintable(it.key()));
        QCOMPARE(setup.env.value("SSH_AUTH_SOCK"), QString("/nonexistent/agent.sock"));
        QCOMPARE(setup.env.value("HOME"), qEnvironmentVariable("HOME"));
        // SSH_AUTH_SOCK_IDENTITY is written to the log but is not on the allow list printed in the
        // same line: it is reported, not forwarded.
        const QString buildLine =
            "[probe] AskpassProvider.build — authMode=key-only(no-askpass) SSH_AUTH_SOCK=/nonexistent/agent.sock "
            "agentSocketExists=false SSH_AUTH_SOCK_IDENTITY=work-key "
            "envAllowList=HOME,PATH,USER,LOGNAME,TMPDIR,LANG,LC_ALL,TERM,SSH_AUTH_SOCK NOTE: SSH_AUTH_SOCK IS forwarded "
            "— agent-backed keys (incl. hardware tokens) are reachable in the subprocess";
        const QString keyOnlyLine =
            "[probe] key-only path: no SSH_ASKPASS created. SSH subprocess will attempt pubkey via agent (socket=absent) "
            "and identity files. With stdin=/dev/null, interactive password prompt is impossible. If pubkey fails, auth "
            "will fail with 'Permission denied'.";
        // Pending events run first, so that log entries delivered through the event loop are in
        // the list before it is searched.
        QCoreApplication::processEvents();
        const QList<LogMessage> &logs = AppLogger::shared().logs();
        const auto built = std::find_if(logs.cbegin(), logs.cend(),
                                        [&](const LogMessage &m) { return m.text == buildLine; });
        QVERIFY2(built != logs.cend(), qPrintable(test::consoleTexts().join('\n')));
        QCOMPARE(built->category, LogCategory::info);
        QCOMPARE(built->source, LogSource::security);
        // The key-only line must directly follow the build line; the end check comes first so that
        // a missing entry is not dereferenced.
        QVERIFY(std::next(built) != logs.cend());
        QCOMPARE(std::next(built)->text, keyOnlyLine);
        setup.cleanup("probe"); // nothing to remove, nothing logged
        QVERIFY(!test::consoleMentions("[probe] askpass materials removed."));
        qunsetenv("SSH_AUTH_SOCK");
    }

    // Materials that cannot be made are said as an error and leave the key-only environment
    // and nothing on disk: here the folder's name would be longer than the system takes.
    void unmakeableMaterialsFallBackToKeysOnly()
    {
        QTemporaryDir root;
        QString deep = root.path();
        // Grows the path to about 4080 characters, in names of at most 200 because a single name
        // may not exceed 255. From a 20-character root, 20 rounds add 201 each and reach 4040;
        // room is then 39, and the last round ends at 4080. "/obre" still fits below Linux's limit
        // of 4096, but the materials folder inside it does not.
        for (qsizetype room = 4080 - deep.size() - 1; room > 0; room = 4080 - deep.size() - 1) {
            deep += '/' + QString(std::min<qsizetype>(room, 200), 'd');
            QVERIFY(QDir().mkdir(deep));
        }
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        // The long path is in force only around make(), because the runtime folder is taken from
        // this variable and other tests create theirs there as well.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(deep));
        const AskpassSetup setup = AskpassSetup::make("pw", "deep");
        qputenv("XDG_RUNTIME_DIR", runtime);

        QVERIFY(!setup.tempDirURL);
        QCOMPARE(setup.delivery(), AskpassDelivery::none);
        QVERIFY(!setup.env.contains("SSH_ASKPASS"));
        // DISPLAY is set only together with SSH_ASKPASS, so finding either one would mean a
        // half-built password environment.
        QVERIFY(!setup.env.contains("DISPLAY"));
        QCOMPARE(QDir(deep + "/obre").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), QStringList());
        QCoreApplication::processEvents();
        const QList<LogMessage> &logs = AppLogger::shared().logs();
        const auto failed = std::find_if(logs.cbegin(), logs.cend(), [](const LogMessage &m) {
            // The system's own text for the error is used, so the comparison does not depend on
            // its wording.
            return m.text == "[deep] askpass dir creation failed: " + QString::fromLocal8Bit(strerror(ENAMETOOLONG));
        });
        QVERIFY2(failed != logs.cend(), qPrintable(test::consoleTexts().join('\n')));
        QCOMPARE(failed->category, LogCategory::error);
        QCOMPARE(failed->source, LogSource::security);
        QVERIFY(!test::consoleMentions("[deep] askpass writer started"));
    }

    void passwordIsHandedOverOnceThroughAPrivatePipe()
    {
        // Spaces, quotes and a dollar sign would be changed if the password ever passed through
        // shell parsing. The script only copies bytes from the pipe, so they must arrive as they
        // are.
        const QString password = "correct horse 'battery' $staple";
        const AskpassSetup setup = AskpassSetup::make(password, "files");
        QVERIFY(setup.tempDirURL);
        const QString dir = *setup.tempDirURL;
        QVERIFY(dir.startsWith(AppPaths::runtimeDirectory() + "/mm_"));

        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(dir).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0700u);
        // QDir::System is needed for the pipe `p` to be listed, as Qt counts FIFOs as system
        // files.
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                 (QStringList{"a", "p"}));
        QCOMPARE(::stat(QFile::encodeName(dir + "/p").constData(), &info), 0);
        QVERIFY(S_ISFIFO(info.st_mode));
        QCOMPARE(info.st_mode & 0777, 0600u);
        QCOMPARE(::stat(QFile::encodeName(dir + "/a").constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0700u);
        QFile script(dir + "/a");
        QVERIFY(script.open(QIODevice::ReadOnly));
        QCOMPARE(script.readAll(), "#!/bin/sh\ncat '" + QFile::encodeName(dir) + "/p'\n");

        QCOMPARE(setup.env.value("SSH_ASKPASS"), dir + "/a");
        // With "force", ssh uses the askpass program even when it has a terminal. Releases that do
        // not know this variable want DISPLAY to be set, for which any value will do.
        QCOMPARE(setup.env.value("SSH_ASKPASS_REQUIRE"), QString("force"));
        QCOMPARE(setup.env.value("DISPLAY"), QString("dummy:0"));
        for (const QString &value : setup.env)
            QVERIFY(!value.contains(password));

        // The writer adds a newline to the password. A failed run shows up as "<failed>" in the
        // comparison instead of an empty optional being dereferenced.
        QCOMPARE(runAskpassScript(setup).value_or("<failed>"), password.toUtf8() + "\n");
        // Cleanup has not been called yet, so the failure of the second ask comes from the
        // password being spent and not from cleanup().
        QVERIFY(waitForDelivery(setup, AskpassDelivery::delivered));
        // Read once: asking again fails at once instead of handing the password out twice.
        QCOMPARE(runAskpassScript(setup), std::nullopt);

        setup.cleanup("files");
        QVERIFY(!QFileInfo::exists(dir));
        QVERIFY(test::consoleMentions("[files] askpass writer started — waiting for SSH askpass invocation."));
        QTRY_VERIFY(test::consoleMentions("[files] askpass writer delivered credential to askpass script."));
        QVERIFY(test::consoleMentions("[files] askpass materials removed."));
        QVERIFY(!test::consoleMentions(password));
    }

    void materialsGoWhenTheChildEnds()
    {
        const AskpassSetup setup = AskpassSetup::make("pw", "child");
        ProcessSpec askpass;
        askpass.program = "/bin/sh";
        // The child's shell expands the variable, so the output "pw" also proves that
        // processEnvironment() carried the script's path.
        askpass.arguments = {"-c", "\"$SSH_ASKPASS\""};
        askpass.environment = setup.processEnvironment();
        ProcessRunner child(askpass);
        setup.cleanupWhenFinished(child, "child");
        // The spy is in place before start(), so that a child that ends quickly is not missed.
        QSignalSpy childEnded(&child, &ProcessRunner::finished);
        child.start();
        QVERIFY(childEnded.wait(60000));
        QCOMPARE(childEnded.first().first().value<ProcessResult>().standardOutput, QByteArray("pw\n"));
        QVERIFY(!QFileInfo::exists(*setup.tempDirURL));

        const AskpassSetup unstarted = AskpassSetup::make("pw", "child");
        askpass.program = "/nonexistent/ssh";
        ProcessRunner missing(askpass);
        unstarted.cleanupWhenFinished(missing, "child");
        QSignalSpy missingEnded(&missing, &ProcessRunner::finished);
        missing.start();
        // A failed start may be reported from within start() itself. wait() sees only later
        // signals, so the count is checked first.
        QVERIFY(missingEnded.count() == 1 || missingEnded.wait(60000));
        QCOMPARE(missingEnded.first().first().value<ProcessResult>().exit, ProcessExit::failedToStart);
        QVERIFY(!QFileInfo::exists(*unstarted.tempDirURL));

        // A runner deleted while its child still runs takes the materials with it.
        const AskpassSetup orphaned = AskpassSetup::make("pw", "orphan");
        askpass.program = "/bin/sh";
        // The sleep far outlasts the steps below, so the child cannot have ended by itself before
        // its runner is deleted.
        askpass.arguments = {"-c", "sleep 30"};
        askpass.killGrace = std::chrono::milliseconds(0);
        auto *running = new ProcessRunner(askpass);
        orphaned.cleanupWhenFinished(*running, "orphan");
        running->start();
        QTRY_VERIFY(running->isRunning());
        QVERIFY(QFileInfo::exists(*orphaned.tempDirURL));
        delete running;
        QVERIFY(!QFileInfo::exists(*orphaned.tempDirURL));
    }

    void cleanupBeforeTheAskAbortsTheWriter()
    {
        const AskpassSetup setup = AskpassSetup::make("pw", "tunnel");
        // Copies share one writer and one folder: cleanup through the copy must show in the
        // original's state.
        const AskpassSetup copy = setup;
        QCOMPARE(setup.delivery(), AskpassDelivery::waiting);
        copy.cleanup("tunnel");
        QVERIFY(!QFileInfo::exists(*setup.tempDirURL));
        // One second is far below the 15-second deadline, so the writer has to end because of the
        // cleanup and not by timing out.
        QVERIFY(waitForDelivery(setup, AskpassDelivery::aborted, 1000));
        QTRY_VERIFY(test::consoleMentions("[tunnel] askpass writer aborted — resources removed before invocation."));
    }

    void writerGivesUpWhenNobodyAsks()
    {
        // Set before make(), which starts the writer. 200 ms leaves ample room within the 3000 ms
        // wait below.
        AskpassSetup::setWriterDeadlineMs(200);
        const AskpassSetup setup = AskpassSetup::make("pw", "probe2");
        QVERIFY(waitForDelivery(setup, AskpassDelivery::timedOut, 3000));
        QTRY_VERIFY(test::consoleMentions("[probe2] askpass writer timed out — SSH used key-based authentication."));
        setup.cleanup("probe2");
    }

    void partialWriteIsAFailure()
    {
        // More than a pipe holds, and a reader that stops after a few bytes.
        const QString password(300000, 'x');
        // A Linux pipe holds 65536 bytes by default, so most of the 300000 are still unwritten
        // when the reader leaves, and the rest of the write has nowhere to go.
        const AskpassSetup setup = AskpassSetup::make(password, "partial");
        QProcess reader;
        // The word after the command string becomes $0, which hands over the pipe's path without
        // quoting it into the script.
        reader.start("/bin/sh", {"-c", "head -c 10 \"$0\" >/dev/null", *setup.tempDirURL + "/p"});
        QVERIFY(reader.waitForFinished(5000));
        QVERIFY(waitForDelivery(setup, AskpassDelivery::failed));
        QTRY_VERIFY(test::consoleMentions("[partial] askpass writer failed"));
        QVERIFY(!test::consoleMentions("[partial] askpass writer delivered"));
        setup.cleanup("partial");
    }
};

OBRE_TEST(AskpassSetupTest)
#include "AskpassSetupTest.moc"
