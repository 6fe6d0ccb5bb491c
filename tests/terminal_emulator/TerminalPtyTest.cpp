#include "TestRegistry.h"
#include "platform/terminal/ui/TerminalView.h"

#include <QSocketNotifier>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace obre;

namespace {

// bash in a pseudo-terminal wired to a view: output into receive(), dataToChild into the
// master, the grid size onto the terminal.
class PtyBash {
public:
    explicit PtyBash(TerminalView &view) : m_view(view)
    {
        struct winsize size {};
        size.ws_row = ushort(view.rows());
        size.ws_col = ushort(view.columns());
        m_pid = forkpty(&m_fd, nullptr, nullptr, &size);
        if (m_pid == 0) {
            setenv("TERM", "xterm-256color", 1);
            setenv("PS1", "$ ", 1);
            unsetenv("PROMPT_COMMAND");
            execl("/bin/bash", "bash", "--noprofile", "--norc", "-i", static_cast<char *>(nullptr));
            _exit(127);
        }
        fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
            char buffer[65536];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0)
                m_view.receive(QByteArrayView(buffer, n));
            else if (n == 0 || errno != EAGAIN)
                m_notifier->setEnabled(false);
        });
        m_connections << QObject::connect(&view, &TerminalView::dataToChild, [this](const QByteArray &bytes) {
            (void)!::write(m_fd, bytes.constData(), size_t(bytes.size()));
        });
        m_connections << QObject::connect(&view, &TerminalView::sizeChanged, [this](int columns, int rows) {
            struct winsize ws {};
            ws.ws_row = ushort(rows);
            ws.ws_col = ushort(columns);
            ioctl(m_fd, TIOCSWINSZ, &ws);
        });
    }
    ~PtyBash()
    {
        for (const auto &c : m_connections)
            QObject::disconnect(c);
        m_notifier.reset();
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool started() const { return m_pid > 0; }
    // Waits for the child to end by itself; true when it did.
    bool waitForExit(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return true;
            }
            QTest::qWait(20);
        }
        return false;
    }

private:
    TerminalView &m_view;
    pid_t m_pid = -1;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QList<QMetaObject::Connection> m_connections;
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
        QVERIFY(bash.started());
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
        QTest::keyClicks(&view, "printf '\\033[31mred\\033[0m\\n'; printf '\\033[?1049hALT'; sleep 0.3; printf '\\033[?1049l'");
        QTest::keyClick(&view, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(view.engine().isAlternateScreen(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!view.engine().isAlternateScreen(), 10000);
        const auto red = view.engine().screen().find("red", {view.engine().screen().lastLineId(), 0}, true,
                                                     Qt::CaseSensitive);
        QVERIFY(red);
        TerminalLine scratch;
        QCOMPARE(view.engine().screen().line(red->start.line, scratch).cells[0].fg, TerminalColor::indexed(1));

        // Ctrl+C reaches the foreground job, and exit ends the shell.
        QTest::keyClicks(&view, "sleep 30");
        QTest::keyClick(&view, Qt::Key_Return);
        QTest::qWait(200);
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(screenText(view).contains("^C\n$"), 10000);
        QTest::keyClicks(&view, "exit");
        QTest::keyClick(&view, Qt::Key_Return);
        QVERIFY(bash.waitForExit(10000));
    }
};

OBRE_TEST(TerminalPtyTest)
#include "TerminalPtyTest.moc"
