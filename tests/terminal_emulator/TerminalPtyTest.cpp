#include "TestRegistry.h"
#include "platform/PtyProcess.h"
#include "platform/terminal/ui/TerminalView.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QTest>

using namespace obre;

namespace {

// bash on a pseudo-terminal wired to a view: output into receive(), dataToChild into the
// child, the grid size onto the terminal.
struct PtyBash {
    PtyProcess process;
    bool finished = false;

    explicit PtyBash(TerminalView &view)
    {
        QObject::connect(&process, &PtyProcess::dataReceived, &view,
                         [&view](const QByteArray &bytes) { view.receive(bytes); });
        QObject::connect(&view, &TerminalView::dataToChild, &process, &PtyProcess::write);
        QObject::connect(&view, &TerminalView::sizeChanged, &process,
                         [this](int columns, int rows) { process.resize(QSize(columns, rows)); });
        QObject::connect(&process, &PtyProcess::finished, &process, [this] { finished = true; });
        QProcessEnvironment env;
        env.insert("PATH", qEnvironmentVariable("PATH"));
        env.insert("HOME", QDir::homePath());
        env.insert("TERM", "xterm-256color");
        env.insert("PS1", "$ ");
        started = process.start("/bin/bash", {"--noprofile", "--norc", "-i"}, env, QSize(view.columns(), view.rows()))
                      .has_value();
    }
    bool started = false;
};

QString screenText(const TerminalView &view)
{
    const TerminalScreen &s = view.engine().screen();
    return s.text({{s.firstLineId(), 0}, {s.lastLineId(), s.columns() - 1}});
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
        PtyBash bash(view);
        QVERIFY(bash.started);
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
        QTRY_VERIFY_WITH_TIMEOUT(bash.finished, 10000);
        QCOMPARE(bash.process.exitCode(), 3);
    }
};

OBRE_TEST(TerminalPtyTest)
#include "TerminalPtyTest.moc"
