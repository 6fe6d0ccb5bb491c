#include "TestRegistry.h"
#include "platform/terminal/ui/TerminalView.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace obre;

namespace {

QProcessEnvironment bashEnvironment()
{
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH"));
    env.insert("HOME", QDir::homePath());
    env.insert("TERM", "xterm-256color");
    env.insert("PS1", "$ ");
    return env;
}

QString screenText(const TerminalEngine &engine)
{
    const TerminalScreen &s = engine.screen();
    return s.text({{s.firstLineId(), 0}, {s.lastLineId(), s.columns() - 1}});
}

QString screenText(const TerminalView &view)
{
    return screenText(view.engine());
}

// The view shown and focused with an interactive bash in it, once its prompt is there.
bool startBashAtItsPrompt(TerminalView &view, int columns, int rows)
{
    view.resize(view.sizeForGrid(columns, rows));
    view.show();
    view.setFocus();
    QCoreApplication::processEvents();
    if (!view.startProcess("/bin/bash", {"--noprofile", "--norc", "-i"}, bashEnvironment()))
        return false;
    return QTest::qWaitFor([&] { return screenText(view).startsWith(u'$'); }, 10000);
}

} // namespace

class TerminalPtyTest : public QObject {
    Q_OBJECT
private slots:
    void realBashTypesAndReadsBack()
    {
        TerminalView view;
        view.resize(view.sizeForGrid(80, 24));
        view.show();
        view.setFocus();
        QCoreApplication::processEvents();
        QSignalSpy finished(&view, &TerminalView::processFinished);
        QVERIFY(view.startProcess("/bin/bash", {"--noprofile", "--norc", "-i"}, bashEnvironment()).has_value());
        QVERIFY(view.isProcessRunning());
        // Copied text drops trailing blanks, so the prompt "$ " reads "$".
        QTRY_VERIFY_WITH_TIMEOUT(screenText(view).startsWith("$"), 10000);

        QTest::keyClicks(&view, "echo $((6*7)) done");
        QTest::keyClick(&view, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(screenText(view).contains("\n42 done\n$"), 10000);

        // The grid size reaches the child.
        view.resize(view.sizeForGrid(100, 30));
        QCoreApplication::processEvents();
        QCOMPARE(view.columns(), 100);
        QTest::keyClicks(&view, "stty size");
        QTest::keyClick(&view, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(screenText(view).contains("\n30 100\n"), 10000);

        // Colours and a full-screen program on the alternate screen, left again.
        QTest::keyClicks(
            &view, "printf '\\033[31mred\\033[0m\\n'; printf '\\033[?1049hALT'; sleep 0.3; printf '\\033[?1049l'");
        QTest::keyClick(&view, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(view.engine().isAlternateScreen(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!view.engine().isAlternateScreen(), 10000);
        const auto red =
            view.engine().screen().find("red", {view.engine().screen().lastLineId(), 0}, true, Qt::CaseSensitive);
        QVERIFY(red);
        TerminalLine scratch;
        QCOMPARE(view.engine().screen().line(red->start.line, scratch).cells[0].fg, TerminalColor::indexed(1));

        // Ctrl+C reaches the foreground job, and exit ends the shell.
        QTest::keyClicks(&view, "sleep 30");
        QTest::keyClick(&view, Qt::Key_Return);
        QTest::qWait(200);
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(screenText(view).contains("^C\n$"), 10000);
        QTest::keyClicks(&view, "exit 3");
        QTest::keyClick(&view, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QCOMPARE(finished.first().first().value<std::optional<int>>(), std::optional<int>(3));
        QVERIFY(!view.isProcessRunning());
    }

    // Under a flood the keys still reach the program at once: Ctrl+C ends it and the prompt
    // comes back, with everything printed before it on the screen.
    void ctrlCStopsAFloodAndThePromptReturns()
    {
        TerminalView view;
        QVERIFY(startBashAtItsPrompt(view, 120, 40));
        QTest::keyClicks(&view, "yes 'flood flood flood flood flood flood flood flood'");
        QTest::keyClick(&view, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(view.engine().screen().scrollback().count() > 5000, 20000);
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClicks(&view, "echo stopped-$?");
        QTest::keyClick(&view, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(screenText(view).contains("\nstopped-130\n$"), 20000);
        QVERIFY(view.isProcessRunning());
    }

    // ^C, ^Z or ^\\ inside a paste would end bash's bracketed read at once and run the rest
    // of the paste, its line break included, without Enter. Left out, the text stays on the
    // line until Enter, and TAB and line breaks still arrive.
    void pastedControlsRunNothing_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("^Z") << QStringLiteral("\x1a");
        QTest::newRow("^\\") << QStringLiteral("\x1c");
        QTest::newRow("^C") << QStringLiteral("\x03");
        QTest::newRow("^C and a blank") << QStringLiteral("\x03 ");
    }
    void pastedControlsRunNothing()
    {
        QFETCH(QString, control);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString marker = dir.filePath("m");
        TerminalView view;
        QVERIFY(startBashAtItsPrompt(view, 120, 30));

        QGuiApplication::clipboard()->setText("echo x" + control + "touch " + marker + "\n");
        QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(&view, Qt::Key_Return);
        // The whole paste was one command, run by Enter. Its output is awaited before the next
        // line is typed: keys typed while echo runs are echoed by the tty onto its output line.
        const QString echoed = "\nx" + QString(control).remove(control.front()) + "touch " + marker + "\n";
        QTRY_VERIFY2_WITH_TIMEOUT(screenText(view).contains(echoed), qPrintable(screenText(view)), 10000);
        QTest::keyClicks(&view, "echo done-$((20+1))");
        QTest::keyClick(&view, Qt::Key_Return);
        // The next prompt, not just the output, is awaited: bash turns bracketed paste back on
        // as it draws the prompt, and a paste before that would be read as typed keys.
        QTRY_VERIFY_WITH_TIMEOUT(screenText(view).contains("\ndone-21\n$"), 10000);
        QVERIFY(!QFile::exists(marker));

        QGuiApplication::clipboard()->setText("echo \"[p\tq]\" | cat -A\r\necho second-$((2+3))\n");
        view.paste();
        QTest::keyClick(&view, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(screenText(view).contains("\nsecond-5\n"), 10000);
        QVERIFY2(screenText(view).contains("\n[p^Iq]$\n"), qPrintable(screenText(view)));
    }

    void hiddenViewKeepsReadingAndSignalledEndHasNoCode()
    {
        TerminalView view;
        view.resize(view.sizeForGrid(60, 10));
        QSignalSpy finished(&view, &TerminalView::processFinished);
        // Never shown: output still reaches the screen model, and nothing is lost.
        QVERIFY(view.startProcess("/bin/sh", {"-c", "seq 1 5000; kill -9 $$"}, bashEnvironment()).has_value());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QCOMPARE(finished.first().first().value<std::optional<int>>(), std::nullopt);
        const TerminalScreen &s = view.engine().screen();
        QVERIFY(screenText(view).contains("\n4999\n5000"));
        QCOMPARE(s.lineText(s.firstLineId()), "1");
    }

    void closingTheViewEndsTheProcessGroup()
    {
        pid_t pid = 0;
        {
            TerminalView view;
            QVERIFY(view.startProcess("/bin/sleep", {"60"}, bashEnvironment()).has_value());
            pid = view.processId();
            QVERIFY(pid > 0);
            QCOMPARE(::kill(pid, 0), 0);
        }
        // Reaped from the event loop, not in the destructor.
        QTRY_COMPARE(::kill(pid, 0), -1);
    }

    // The session runs bash, not the view: bash keeps its pid while its view is destroyed and
    // another attaches, its output still reaches the screen (and the engine still answers it)
    // while no view shows it, and destroying the session reaps it.
    void sessionOutlivesItsViews()
    {
        QPointer<PtySession> session = new PtySession;
        pid_t pid = 0;
        {
            TerminalView first;
            first.attachSession(session);
            first.resize(first.sizeForGrid(70, 12));
            first.show();
            QVERIFY(
                first
                    .startProcess("/bin/bash",
                                  {"--noprofile", "--norc", "-c", "echo ready; while read -r x; do echo got-$x; done"},
                                  bashEnvironment())
                    .has_value());
            pid = first.processId();
            QVERIFY(pid > 0);
            QTRY_VERIFY_WITH_TIMEOUT(screenText(first).contains("ready"), 30000);
            QCOMPARE(session->engine().columns(), 70);
        }
        QVERIFY(session && session->isRunning());
        QCOMPARE(session->processId(), pid);
        QCOMPARE(::kill(pid, 0), 0);

        // Nobody shows it: output is parsed, and what the engine answers reaches bash.
        QSignalSpy sent(session.data(), &PtySession::dataSent);
        session->write("alone\r");
        QTRY_VERIFY_WITH_TIMEOUT(screenText(session->engine()).contains("got-alone"), 30000);
        session->receive("\x1b[c"); // a device-attributes query, as if bash had printed it
        QTRY_VERIFY_WITH_TIMEOUT(!sent.isEmpty() && sent.last().first().toByteArray().startsWith("\x1b[?"), 30000);

        TerminalView second;
        second.attachSession(session);
        QCOMPARE(second.processId(), pid);
        QVERIFY(screenText(second).contains("ready"));
        QCOMPARE(second.columns(), 70); // not laid out yet: the session keeps its grid
        second.sendText("again\r");
        QTRY_VERIFY_WITH_TIMEOUT(screenText(second).contains("got-again"), 30000);
        QCOMPARE(second.processId(), pid);

        delete session.data();
        QVERIFY(!session);
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) == -1 && errno == ESRCH, 30000);
        // The view stays usable, on a blank session of its own.
        QCOMPARE(second.processId(), 0);
        second.feedText("still here");
        QVERIFY(screenText(second).contains("still here"));
    }
};

OBRE_TEST(TerminalPtyTest)
#include "TerminalPtyTest.moc"
