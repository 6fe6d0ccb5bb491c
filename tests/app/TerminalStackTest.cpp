#include "AppTestSupport.h"
#include "TestRegistry.h"
#include "app/ui/ContentView.h"
#include "app/ui/TerminalStackView.h"
#include "platform/terminal/ui/TerminalView.h"

#include <QPointer>
#include <QProcessEnvironment>
#include <QTest>

#include <csignal>

using namespace obre;

namespace {

// Until the terminal tab's own view is in the window, a terminal emulator running a real
// local bash stands in for each pane.
QWidget *bashPane(const Session &, QWidget *parent)
{
    auto *view = new TerminalView(parent);
    QProcessEnvironment env;
    env.insert("PATH", "/usr/bin:/bin");
    env.insert("TERM", "xterm-256color");
    env.insert("HOME", QDir::homePath());
    if (!view->startProcess("/bin/bash", {"--noprofile", "--norc"}, env))
        qWarning("bash did not start");
    return view;
}

QString screenText(TerminalView *view)
{
    const auto &screen = view->engine().screen();
    QString text;
    for (qint64 id = screen.screenTopId(); id <= screen.lastLineId(); ++id)
        text += screen.lineText(id) + '\n';
    return text;
}

bool alive(pid_t pid)
{
    return pid > 0 && ::kill(pid, 0) == 0;
}

} // namespace

// Terminal panes survive tab switches, splits and section changes; a reconnect rebuilds only
// its own pane.
class TerminalStackTest : public QObject {
    Q_OBJECT

    struct Window {
        std::unique_ptr<ContentView> view;
        AppState &state() { return view->appState(); }
        TerminalView *pane(const Session &s) { return qobject_cast<TerminalView *>(view->terminalStack().pane(s.id)); }
    };

    static Window window()
    {
        Window w;
        w.view = std::make_unique<ContentView>(apptest::makeAppState(), nullptr, ContentView::Options{&bashPane, {}});
        w.view->resize(1200, 800);
        w.view->show();
        return w;
    }

private slots:
    void panesSurviveSwitchesSplitsAndSections()
    {
        Window w = window();
        const Session a = apptest::localSession("a"), b = apptest::localSession("b"), c = apptest::localSession("c");
        for (const Session &s : {a, b, c})
            apptest::openTerminalTab(w.state(), s);
        QPointer<TerminalView> paneA = w.pane(a), paneB = w.pane(b), paneC = w.pane(c);
        QVERIFY(paneA && paneB && paneC);
        QTRY_VERIFY(paneA->processId() > 0 && paneB->processId() > 0);
        const pid_t pidA = paneA->processId(), pidB = paneB->processId(), pidC = paneC->processId();
        QWidget *const stack = &w.view->terminalStack();

        // Three tabs, the second selected: all exist, only the second shows.
        w.state().setSelectedTabId(b.id);
        QVERIFY(!paneA->isVisible() && paneB->isVisible() && !paneC->isVisible());
        QVERIFY(paneB->property("terminalActive").toBool());

        const auto unchanged = [&] {
            return paneA && paneB && paneC && paneA->processId() == pidA && paneB->processId() == pidB &&
                   paneC->processId() == pidC && paneA->parentWidget() == stack && paneB->parentWidget() == stack &&
                   paneC->parentWidget() == stack && alive(pidA) && alive(pidB) && alive(pidC);
        };
        for (const Session &s : {a, c, b, a})
            w.state().setSelectedTabId(s.id);
        QVERIFY(unchanged());
        QVERIFY(paneA->isVisible() && !paneB->isVisible());

        // Split a | b, then un-split.
        w.state().setSplitState(SplitPaneState{SplitPaneMode::terminal, a.id, b.id, 0.5});
        QVERIFY(paneA->isVisible() && paneB->isVisible() && !paneC->isVisible());
        QCOMPARE(paneA->geometry().y(), 28);
        QVERIFY(paneA->geometry().right() < paneB->geometry().left());
        w.state().setSplitState(std::nullopt);
        QVERIFY(unchanged());
        QVERIFY(paneA->isVisible() && !paneB->isVisible());

        // Another section hides the layer; coming back shows the same shells.
        w.state().setSidebarSection(SidebarSection::tunnels);
        QVERIFY(!w.view->terminalStack().isVisible());
        w.state().setSidebarSection(SidebarSection::sessions);
        QVERIFY(unchanged());
        QVERIFY(paneA->isVisible());

        // The shell still answers after all that.
        paneA->sendText("echo still-$((40+2))\r");
        QTRY_VERIFY(screenText(paneA).contains("still-42"));

        // Reconnect rebuilds that one pane: a new shell for b, the others untouched.
        w.state().reconnectSession(b);
        QTRY_VERIFY(!paneB);
        TerminalView *newB = w.pane(b);
        QVERIFY(newB);
        QTRY_VERIFY(newB->processId() > 0);
        QVERIFY(newB->processId() != pidB);
        QTRY_VERIFY(!alive(pidB));
        QVERIFY(paneA->processId() == pidA && paneC->processId() == pidC);
        QVERIFY(newB->isVisible());

        // Closing a tab ends its shell.
        w.state().closeTab(c.id, true);
        QTRY_VERIFY(!paneC);
        QTRY_VERIFY(!alive(pidC));
    }

    // The stack is brought up to date only when its own inputs change.
    void unrelatedChangesLeaveTheStackAlone()
    {
        Window w = window();
        apptest::openTerminalTab(w.state(), apptest::localSession("a"));
        const int updates = w.view->terminalStack().updateCount();
        w.state().setAddingSession(true);
        w.state().setDashboardVisible(!w.state().isDashboardVisible());
        QCOMPARE(w.view->terminalStack().updateCount(), updates);
        w.state().setSidebarVisible(false);
        QCOMPARE(w.view->terminalStack().updateCount(), updates + 1);
    }

    void emptyWorkspace()
    {
        Window w = window();
        QCOMPARE(w.view->terminalStack().shown(), TerminalStackView::Shown::panes); // the local session's tab
        apptest::closeAllTabs(w.state());
        QCOMPARE(w.view->terminalStack().shown(), TerminalStackView::Shown::welcome);
        const QUuid web = w.state().openWebTab(QUrl("https://example.org/"), "example");
        QVERIFY(!web.isNull());
        QCOMPARE(w.view->terminalStack().shown(), TerminalStackView::Shown::empty);
    }
};

OBRE_TEST(TerminalStackTest)
#include "TerminalStackTest.moc"
