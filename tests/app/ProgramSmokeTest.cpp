/*
 * Runs the built program as separate processes and judges it from outside, by its merged output,
 * exit status and reaction to signals. Each test starts instances through one helper, which keeps
 * them in a shared list, and then polls their output for a log line before taking the next step.
 * Waiting for "Window shown" comes first because a later start or a signal is meant to meet an
 * instance that is already up. The cleanup step empties the list after each test, so no instance
 * carries over into the next.
 */
#include "TestHome.h"
#include "TestRegistry.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <memory>

// Starts the real program offscreen in the test's throwaway home.
class ProgramSmokeTest : public QObject {
    Q_OBJECT

    std::vector<std::unique_ptr<QProcess>> m_started;

    // The returned reference stays valid when further programs are started: the vector may move
    // its pointers, but the QProcess objects stay where they are on the heap. It dangles once
    // cleanup() clears the list.
    QProcess &startProgram(const QStringList &arguments = {})
    {
        auto process = std::make_unique<QProcess>();
        process->setProgram(QStringLiteral(OBRE_PROGRAM));
        process->setArguments(arguments);
        process->setProcessChannelMode(QProcess::MergedChannels);
        // setProcessEnvironment() replaces the whole environment, so the copy keeps what the test
        // process has set, and instances started in one test share it.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process->setProcessEnvironment(env);
        process->start();
        m_started.push_back(std::move(process));
        return *m_started.back();
    }

    // Polls while running the event loop, until the text turns up or the time is over. Pass the
    // same buffer for the whole life of a process, since output already read can't be read again.
    static bool waitForLine(QProcess &process, const QByteArray &line, QByteArray &seen, int timeoutMs = 15000)
    {
        return QTest::qWaitFor(
            [&] {
                // Appending matters because a line can arrive in two pieces: "[App] Win" and then
                // "dow shown" match only once joined.
                seen += process.readAll();
                return seen.contains(line);
            },
            timeoutMs);
    }

private slots:
    void init() { QVERIFY(QFile::exists(QStringLiteral(OBRE_PROGRAM))); }

    // Every program a test started is stopped, by its pid, whatever the outcome.
    void cleanup()
    {
        // A failed QVERIFY returns from the test at once, so stopping programs at the end of a
        // test body would be skipped.
        for (auto &process : m_started) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        m_started.clear();
    }

    void startsHandsOverALaterStartAndQuitsOnSigterm()
    {
        QProcess &first = startProgram();
        QByteArray firstOutput;
        QVERIFY2(waitForLine(first, "[App] Window shown", firstOutput), firstOutput.constData());

        // The whole address is one argument, hence the "1 argument(s)" expected from the first
        // instance.
        QProcess &second = startProgram({"obre://auth/callback?code=secret-code&state=s1"});
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(!second.readAll().contains("Window shown"));
        QVERIFY2(waitForLine(first, "[App] Received 1 argument(s) from a later start", firstOutput),
                 firstOutput.constData());
        QVERIFY(!firstOutput.contains("secret-code"));

        ::kill(pid_t(first.processId()), SIGTERM);
        QVERIFY(first.waitForFinished(15000));
        // Picks up what was written between the last poll and the exit, where the closing message
        // is expected.
        firstOutput += first.readAll();
        // A process ended by an unhandled SIGTERM would report CrashExit, so this shows the signal
        // was handled.
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        QVERIFY2(firstOutput.contains("[App] Exited cleanly"), firstOutput.constData());
    }

    // The desktop entry the run script writes takes an "obre://" address from the real
    // xdg-open, in its generic mode (no desktop environment), to the running program.
    void desktopEntryHandsALinkToTheRunningProgram()
    {
        QProcess &first = startProgram();
        QByteArray output;
        QVERIFY2(waitForLine(first, "[App] Window shown", output), output.constData());

        QProcess registering;
        registering.setProcessChannelMode(QProcess::MergedChannels);
        registering.start(QStringLiteral(OBRE_SCRIPTS_DIR "/register-url-handler"), {QStringLiteral(OBRE_BUILD_DIR)});
        QVERIFY(registering.waitForFinished(60000));
        QVERIFY2(registering.exitCode() == 0, registering.readAll().constData());

        QProcess xdgOpen;
        xdgOpen.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name :
             {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
              "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG", "BROWSER"})
            env.remove(QString::fromLatin1(name));
        env.insert("DISPLAY", ":0"); // xdg-open asks the handler only when a display is named
        env.insert("QT_QPA_PLATFORM", "offscreen");
        xdgOpen.setProcessEnvironment(env);
        // If xdg-open isn't installed, the path is empty, the start fails and the next check fails
        // the test.
        xdgOpen.start(QStandardPaths::findExecutable("xdg-open"), {"obre://auth/callback?code=from-xdg-open&state=s2"});
        QVERIFY(xdgOpen.waitForFinished(60000));
        QVERIFY2(xdgOpen.exitStatus() == QProcess::NormalExit && xdgOpen.exitCode() == 0,
                 xdgOpen.readAll().constData());
        // A zero exit code from xdg-open doesn't prove delivery; the running program's own output
        // does.
        QVERIFY2(waitForLine(first, "[App] Received 1 argument(s) from a later start", output), output.constData());
    }

    // A program that died without cleaning up leaves its lock and socket behind; the next
    // start still becomes the running one.
    void startsAfterACrashedInstance()
    {
        QProcess &crashed = startProgram();
        QByteArray output;
        QVERIFY(waitForLine(crashed, "[App] Window shown", output));
        // kill() sends SIGKILL, which can't be caught, so no shutdown code runs. Waiting for the
        // end ensures the next start doesn't meet a live instance.
        crashed.kill();
        QVERIFY(crashed.waitForFinished(5000));

        QProcess &next = startProgram();
        QByteArray nextOutput;
        QVERIFY2(waitForLine(next, "[App] Window shown", nextOutput), nextOutput.constData());
        ::kill(pid_t(next.processId()), SIGINT);
        QVERIFY(next.waitForFinished(15000));
        QCOMPARE(next.exitCode(), 0);
    }
};

OBRE_TEST(ProgramSmokeTest)
#include "ProgramSmokeTest.moc"
