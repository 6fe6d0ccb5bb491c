/*
 * Reads a terminal view through its adapter: text fed to the view comes back as the adapter's last
 * line, and the driving flag set on the adapter shows on the view. A step run through the PTY
 * driver then reports its failure before run() returns and leaves that flag off. Last, the view is
 * destroyed under the adapter, which has to answer with null or empty values.
 */
#include "terminal/ui/ViewSessionTerminal.h"
#include "TestRegistry.h"
#include "terminal/TerminalPTYDriver.h"
#include "terminal/ui/PasswordAwareTerminalView.h"

#include <QTest>

using namespace obre;

// The remote features reach a terminal tab's view through the adapter.
class ViewSessionTerminalTest : public QObject {
    Q_OBJECT
private slots:
    void readsTheScreenAndHoldsTheViewWeakly()
    {
        auto view = std::make_unique<PasswordAwareTerminalView>();
        ViewSessionTerminal terminal(*view);
        view->feedText("first\r\n[sudo] password for ops: \r\n\r\n");
        QTRY_COMPARE(terminal.lastScreenLine().trimmed(), QString("[sudo] password for ops:"));
        terminal.setRunbookDriving(true);
        QVERIFY(view->isRunbookDriving && terminal.isRunbookDriving());

        // A step on a tab whose shell armed no bridge ends at once, and leaves the view alone.
        Session session;
        session.host = "db1";
        session.username = "ops";
        terminal.setRunbookDriving(false);
        TerminalPTYDriver driver(session, std::make_shared<ProcessSSHCommandRunner>());
        std::optional<TerminalStepOutcome> outcome;
        driver.run(&terminal, {"true", {}, {}}, {{}, {}, {}, [&](const TerminalStepOutcome &o) { outcome = o; }});
        QVERIFY(outcome && outcome->failure->startsWith("SSH terminal for ops@db1 has no OBRE session id"));
        QVERIFY(!view->isRunbookDriving);

        // The adapter outlives the view from here on, so the calls below reach it with nothing
        // behind.
        view.reset();
        QCOMPARE(terminal.lifetime(), nullptr);
        QCOMPARE(terminal.remoteSessionId(), std::nullopt);
        terminal.sendToChild("ignored");
    }
};

OBRE_TEST(ViewSessionTerminalTest)
#include "ViewSessionTerminalTest.moc"
