#include "AppTestSupport.h"
#include "SshdFixture.h"
#include "TestRegistry.h"
#include "app/ui/ContentView.h"
#include "app/ui/TerminalStackView.h"
#include "app/ui/chrome/UtilButton.h"
#include "ClippedWidgets.h"
#include "terminal/TerminalLaunch.h"
#include "terminal/ui/PasswordAwareTerminalView.h"
#include "platform/ui/LocalAuthDialog.h"
#include "terminal/ui/ProdTerminalGateView.h"
#include "terminal/ui/TerminalLauncher.h"
#include "terminal/ui/TerminalSearchBarView.h"
#include "terminal/ui/TerminalTabView.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <csignal>

using namespace obre;

namespace {

QString screenText(const TerminalView &view)
{
    const TerminalScreen &s = view.engine().screen();
    return s.text({{s.firstLineId(), 0}, {s.lastLineId(), s.columns() - 1}});
}

QWidget *paneOf(QWidget *tab)
{
    return tab && tab->parentWidget() ? tab->parentWidget()->parentWidget() : nullptr;
}

bool alive(pid_t pid)
{
    return pid > 0 && ::kill(pid, 0) == 0;
}

// The window as the program builds it: every terminal tab's pane is the real terminal tab.
struct Window {
    std::unique_ptr<ContentView> view;

    Window() : view(std::make_unique<ContentView>(apptest::makeAppState(), nullptr, ContentView::Options{}))
    {
        view->resize(1200, 800);
        view->show();
    }
    AppState &state() { return view->appState(); }
    // The tab's terminal, made inside its PROD gate once the gate lets it open.
    TerminalTabView *tab(const Session &s) const
    {
        QWidget *pane = view->terminalStack().pane(s.id);
        return pane ? pane->findChild<TerminalTabView *>() : nullptr;
    }
    PasswordAwareTerminalView *terminal(const Session &s) const
    {
        TerminalTabView *t = tab(s);
        return t ? t->terminalView() : nullptr;
    }
};

} // namespace

// Terminal panes survive tab switches, splits and section changes; a reconnect rebuilds only
// its own pane.
class TerminalStackTest : public QObject {
    Q_OBJECT

private slots:
    void localShellsSurviveSwitchesSplitsAndSections()
    {
        Window w;
        const Session a = apptest::localSession("a"), b = apptest::localSession("b"), c = apptest::localSession("c");
        for (const Session &s : {a, b, c})
            apptest::openTerminalTab(w.state(), s); // each shown once: its gate opens it
        QTRY_VERIFY(w.tab(a) && w.tab(b) && w.tab(c));
        QPointer<TerminalTabView> tabA = w.tab(a), tabB = w.tab(b), tabC = w.tab(c);
        QVERIFY(tabA && tabB && tabC);
        QTRY_VERIFY(w.terminal(a)->processId() > 0 && w.terminal(b)->processId() > 0 && w.terminal(c)->processId() > 0);
        const pid_t pidA = w.terminal(a)->processId(), pidB = w.terminal(b)->processId(), pidC = w.terminal(c)->processId();
        QWidget *const stack = &w.view->terminalStack();

        // Three tabs, the second selected: all exist, only the second shows and takes input.
        w.state().tabs().setSelectedTabId(b.id);
        QVERIFY(!tabA->isVisible() && tabB->isVisible() && !tabC->isVisible());
        QWidget *paneA = w.view->terminalStack().pane(a.id), *paneB = w.view->terminalStack().pane(b.id);
        QVERIFY(paneB->property("terminalActive").toBool() && !paneA->property("terminalActive").toBool());

        const auto unchanged = [&] {
            return tabA && tabB && tabC && w.terminal(a)->processId() == pidA && w.terminal(b)->processId() == pidB &&
                   w.terminal(c)->processId() == pidC && paneOf(tabA) == stack && paneOf(tabB) == stack &&
                   paneOf(tabC) == stack && alive(pidA) && alive(pidB) && alive(pidC);
        };
        for (const Session &s : {a, c, b, a})
            w.state().tabs().setSelectedTabId(s.id);
        QVERIFY(unchanged());
        QVERIFY(tabA->isVisible() && !tabB->isVisible());

        // Split a | b, then un-split.
        w.state().tabs().setSplitState(SplitPaneState{SplitPaneMode::terminal, a.id, b.id, 0.5});
        QVERIFY(tabA->isVisible() && tabB->isVisible() && !tabC->isVisible());
        QCOMPARE(w.view->terminalStack().pane(a.id)->geometry().y(), 28);
        QVERIFY(w.view->terminalStack().pane(a.id)->geometry().right() < w.view->terminalStack().pane(b.id)->geometry().left());
        w.state().tabs().setSplitState(std::nullopt);
        QVERIFY(unchanged());
        QVERIFY(tabA->isVisible() && !tabB->isVisible());

        // Another section hides the layer; coming back shows the same shells.
        w.state().navigation().setSidebarSection(SidebarSection::tunnels);
        QVERIFY(!w.view->terminalStack().isVisible());
        w.state().navigation().setSidebarSection(SidebarSection::sessions);
        QVERIFY(unchanged());
        QVERIFY(tabA->isVisible());

        // The shell still answers, typed through the sender the tab registered with the model.
        const TerminalTabState::Sender sender = w.state().terminals().sender(a.id);
        QVERIFY(sender);
        sender("echo still-$((40+2))\r");
        QTRY_VERIFY(screenText(*w.terminal(a)).contains("still-42"));

        // Reconnect rebuilds that one pane: a new shell for b, the others untouched.
        w.state().reconnectSession(b);
        QTRY_VERIFY(!tabB);
        QTRY_VERIFY(w.tab(b));
        QTRY_VERIFY(w.terminal(b)->processId() > 0);
        QVERIFY(w.terminal(b)->processId() != pidB);
        QTRY_VERIFY(!alive(pidB));
        QVERIFY(w.terminal(a)->processId() == pidA && w.terminal(c)->processId() == pidC);
        QVERIFY(w.tab(b)->isVisible());

        // Closing a tab ends its shell.
        w.state().closeTab(c.id, true);
        QTRY_VERIFY(!tabC);
        QTRY_VERIFY(!alive(pidC));
    }

    // An SSH tab against a real sshd on loopback keeps its ssh child across switches; a
    // reconnect starts a new one.
    void sshTabSurvivesSwitchesAndReconnects()
    {
        test::SshdFixture sshd;
        const auto started = sshd.start();
        QVERIFY2(started, qPrintable(started ? QString() : started.error()));
        QStringList leading = sshd.sshBaseArguments();
        leading.removeLast(); // the tab gives its own port
        leading.removeLast();
        leading += sshd.sshKeyArguments();
        leading += {"-o", "PubkeyAuthentication=yes"};
        apptest::root().terminalLaunch().ssh = {.leadingOptions = leading, .knownHostsPath = {}};
        const Session remote = apptest::sshSession("fixture", sshd.host(), sshd.port(), sshd.userName());
        const auto endMaster = qScopeGuard([&] {
            QProcess::execute("/usr/bin/ssh", {"-o", "ControlPath=" + TerminalLaunch::controlSocketPath(remote), "-O",
                                               "exit", "-p", QString::number(sshd.port()), sshd.host()});
            apptest::root().terminalLaunch().ssh = {};
        });

        Window w;
        const Session local = apptest::localSession("local");
        apptest::openTerminalTab(w.state(), remote);
        apptest::openTerminalTab(w.state(), local);
        w.state().tabs().setSelectedTabId(remote.id);
        QTRY_VERIFY(w.tab(remote));
        QTRY_VERIFY_WITH_TIMEOUT(w.terminal(remote)->isProcessRunning(), 20000);
        const pid_t sshPid = w.terminal(remote)->processId();
        QPointer<TerminalTabView> remoteTab = w.tab(remote);
        const TerminalTabState::Sender sender = w.state().terminals().sender(remote.id);
        QVERIFY(sender);
        sender("echo remote-$((6*7))\r");
        QTRY_VERIFY_WITH_TIMEOUT(screenText(*w.terminal(remote)).contains("remote-42"), 20000);

        for (const Session &s : {local, remote, local, remote}) {
            w.state().tabs().setSelectedTabId(s.id);
            QCOMPARE(remoteTab->isVisible(), s.id == remote.id);
        }
        QVERIFY(remoteTab && w.terminal(remote)->processId() == sshPid && alive(sshPid));

        w.state().reconnectSession(remote);
        QTRY_VERIFY(!remoteTab);
        QTRY_VERIFY(w.tab(remote));
        QTRY_VERIFY_WITH_TIMEOUT(w.terminal(remote)->isProcessRunning(), 20000);
        QVERIFY(w.terminal(remote)->processId() != sshPid);
        QTRY_VERIFY(!alive(sshPid));
    }

    // The terminal takes the focus when its tab becomes active, never on a relayout: text
    // being typed into another field stays there through a resize.
    void aFocusedFieldKeepsTheFocusThroughRelayouts()
    {
        Window w;
        const Session a = apptest::localSession("a"), b = apptest::localSession("b");
        apptest::openTerminalTab(w.state(), a);
        apptest::openTerminalTab(w.state(), b);
        w.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.view.get()));
        w.state().tabs().setSelectedTabId(a.id);
        QTRY_VERIFY(w.terminal(a));
        QTRY_COMPARE(QApplication::focusWidget(), w.terminal(a));

        w.terminal(a)->showFindBar();
        QLineEdit *field = w.terminal(a)->searchBarView()->searchField();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        w.view->resize(1000, 700);
        QTest::qWait(50);
        QCOMPARE(QApplication::focusWidget(), field);
        w.state().navigation().setSidebarVisible(false); // the panes are laid out again
        QTest::qWait(50);
        QCOMPARE(QApplication::focusWidget(), field);
        QTest::keyClicks(QApplication::focusWidget(), "needle");
        QCOMPARE(field->text(), QString("needle"));

        // Choosing the tab again is what moves the focus to a terminal.
        w.state().tabs().setSelectedTabId(b.id);
        QTRY_VERIFY(w.terminal(b));
        QTRY_COMPARE(QApplication::focusWidget(), w.terminal(b));
        w.state().tabs().setSelectedTabId(a.id);
        QTRY_COMPARE(QApplication::focusWidget(), w.terminal(a));
    }

    // Both sides of a terminal split take input, but the keyboard goes to the selected side
    // only: splitting next to a focused terminal leaves the keys with it.
    void splitFocusStaysWithTheSelectedSide()
    {
        Window w;
        const Session a = apptest::localSession("a"), b = apptest::localSession("b");
        apptest::openTerminalTab(w.state(), a);
        apptest::openTerminalTab(w.state(), b);
        w.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.view.get()));
        w.state().tabs().setSelectedTabId(a.id);
        QTRY_VERIFY(w.terminal(a) && w.terminal(b));
        QTRY_COMPARE(QApplication::focusWidget(), w.terminal(a));

        w.state().tabs().setSplitState(SplitPaneState{SplitPaneMode::terminal, a.id, b.id, 0.5});
        QVERIFY(w.tab(b)->isVisible());
        QTest::qWait(100); // any queued focus change has run
        QCOMPARE(QApplication::focusWidget(), w.terminal(a));
        w.view->resize(1000, 650);
        QTest::qWait(50);
        apptest::shoot(*w.view, "terminal-split-focus");

        w.state().tabs().setSelectedTabId(b.id);
        QTRY_COMPARE(QApplication::focusWidget(), w.terminal(b));
        w.state().tabs().setSelectedTabId(a.id);
        QTRY_COMPARE(QApplication::focusWidget(), w.terminal(a));
    }

    // The stack is brought up to date only when its own inputs change.
    void unrelatedChangesLeaveTheStackAlone()
    {
        Window w;
        apptest::openTerminalTab(w.state(), apptest::localSession("a"));
        const int updates = w.view->terminalStack().updateCount();
        w.state().navigation().setAddingSession(true);
        w.state().navigation().setDashboardVisible(!w.state().navigation().isDashboardVisible());
        QCOMPARE(w.view->terminalStack().updateCount(), updates);
        w.state().navigation().setSidebarVisible(false);
        QCOMPARE(w.view->terminalStack().updateCount(), updates + 1);
    }

    void emptyWorkspaceAndPanesWithoutTerminal()
    {
        Window w;
        QCOMPARE(w.view->terminalStack().shown(), TerminalStackView::Shown::panes); // the local session's tab
        apptest::closeAllTabs(w.state());
        QCOMPARE(w.view->terminalStack().shown(), TerminalStackView::Shown::welcome);
        // The welcome fills with one background, under its title as around it, as the window
        // draws it.
        auto *welcome = w.view->terminalStack().findChild<QWidget *>(QStringLiteral("WelcomeView"));
        QVERIFY(welcome && welcome->isVisible() && welcome->width() > 100);
        QLabel *title = nullptr;
        for (QLabel *label : welcome->findChildren<QLabel *>())
            if (label->text() == u"Welcome to OBRE")
                title = label;
        QVERIFY(title);
        const QImage picture = w.view->grab().toImage();
        for (const QPoint at : {QPoint(2, 2), QPoint(2, title->geometry().center().y()),
                                QPoint(welcome->width() - 3, welcome->height() - 3)}) {
            const QPoint inWindow = welcome->mapTo(w.view.get(), at);
            QCOMPARE(picture.pixelColor(inWindow * picture.devicePixelRatio()).name(), QStringLiteral("#191a1b"));
        }
        const QUuid web = w.state().openWebTab(QUrl("https://example.org/"), "example");
        QVERIFY(!web.isNull());
        QCOMPARE(w.view->terminalStack().shown(), TerminalStackView::Shown::empty);

        // A PROD SSH or Telnet session waits behind its gate: refused (no authenticator here),
        // no terminal.
        for (const SessionType type : {SessionType::ssh, SessionType::telnet}) {
            Session prod = apptest::sshSession("prod", "127.0.0.1", 1, "ops");
            prod.type = type;
            prod.environment = EnvironmentID::prod;
            apptest::openTerminalTab(w.state(), prod);
            auto *gate = qobject_cast<ProdTerminalGateView *>(w.view->terminalStack().pane(prod.id));
            QVERIFY(gate);
            QTRY_COMPARE(gate->gate().gateState(), ProdTerminalGate::GateState::denied);
            QVERIFY(!w.tab(prod));
        }
    }

    // In the smallest window the terminal beside the sidebar has the row: the right column
    // folds away rather than leave it a strip; opened by hand it lies over the terminal's
    // trailing edge and the terminal keeps its columns. A wide window has room for both.
    void terminalKeepsTheRowInTheSmallestWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1000x650") << QSize(1000, 650);
        QTest::newRow("1600x1000") << QSize(1600, 1000);
    }

    void terminalKeepsTheRowInTheSmallestWindow()
    {
        QFETCH(QSize, size);
        Window w;
        w.view->resize(size);
        QVERIFY(QTest::qWaitForWindowExposed(w.view.get()));
        QVERIFY(w.state().navigation().isDashboardVisible());
        const Session s = apptest::localSession("row");
        apptest::openTerminalTab(w.state(), s);
        QTRY_VERIFY(w.terminal(s) && w.terminal(s)->isVisible() && w.terminal(s)->engine().columns() > 0);
        QTest::qWait(600); // the column's slide
        test::settleLayouts();
        apptest::shoot(*w.view, QStringLiteral("terminal-row-%1x%2").arg(size.width()).arg(size.height()));
        PasswordAwareTerminalView *terminal = w.terminal(s);
        const int left = terminal->mapTo(w.view.get(), QPoint(0, 0)).x();
        const auto columns = [terminal] { return terminal->engine().columns(); };
        // The smallest window's row (beside the sidebar) holds some 65 columns; no column beside.
        QTRY_VERIFY2(columns() >= 60, qPrintable(QString::number(columns())));
        QVERIFY2(terminal->width() >= 0.6 * w.view->width(), qPrintable(QString::number(terminal->width())));

        if (size.width() > 1000)
            return;
        // The title bar's toggle tells the column is not on screen, and brings it.
        const int before = columns();
        auto *toggle = w.view->findChild<UtilButton *>(QStringLiteral("RightPanelToggle"));
        QVERIFY(toggle && toggle->isVisible());
        QVERIFY(!toggle->isActive());
        toggle->click();
        QTRY_VERIFY(toggle->isActive());
        QWidget *column = nullptr;
        QTRY_VERIFY((column = w.view->findChild<QWidget *>(QStringLiteral("RightDashboardContainer")))
                    && column->isVisible() && column->width() > 0);
        QTest::qWait(600);
        test::settleLayouts();
        apptest::shoot(*w.view, QStringLiteral("terminal-row-opened-%1x%2").arg(size.width()).arg(size.height()));
        QCOMPARE(columns(), before);
        QVERIFY(column->mapTo(w.view.get(), QPoint(0, 0)).x() > left);
        toggle->click();
        QTRY_VERIFY(!column->isVisible());
        QVERIFY(!toggle->isActive());
        QVERIFY(!w.state().navigation().isDashboardVisible());
    }

    // A remote desktop tab opened from the list asks for its password with the caret in the
    // field, also when opened by a double click: the window hands the keyboard back to the
    // field the tab had it in, not to the tab's frame.
    void rdpPasswordPromptTakesTheKeyboard()
    {
        Window w;
        w.view->resize(1000, 650);
        QVERIFY(QTest::qWaitForWindowExposed(w.view.get()));
        w.view->activateWindow();
        QTRY_VERIFY(w.view->isActiveWindow());
        Session desk = apptest::localSession(QStringLiteral("Desk"));
        desk.type = SessionType::rdp;
        desk.host = QStringLiteral("127.0.0.1");
        desk.port = 1;
        desk.username = QStringLiteral("ops");
        desk.environment = EnvironmentID::staging;
        w.state().addSession(desk);
        // The click on the list's row gave the list the keyboard.
        QListView *list = nullptr;
        for (auto *view : w.view->findChildren<QListView *>())
            if (view->isVisible() && view->model() && view->model()->rowCount() > 0)
                list = view;
        QVERIFY(list);
        list->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(list));
        w.state().openSession(desk);
        const auto field = [&w] {
            for (auto *f : w.view->findChildren<QLineEdit *>(QStringLiteral("RDPPasswordField")))
                if (f->isVisible())
                    return f;
            return static_cast<QLineEdit *>(nullptr);
        };
        QTRY_VERIFY(field());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field()));
        // A double click: its second press takes the keyboard back to the list, its release
        // opens the session again.
        list->setFocus(Qt::MouseFocusReason);
        w.state().openSession(desk);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field()));
        QTest::qWait(100);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field()));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("pw"));
        QCOMPARE(field()->text(), QStringLiteral("pw"));
        apptest::closeAllTabs(w.state());
    }

    // A PROD session's password prompt has the keyboard once it shows, also after the window
    // gave the keyboard to the tab just opened: what the user types goes into its field.
    void prodPasswordPromptTakesTheKeyboard()
    {
        LocalAuthenticator::setShared(std::make_unique<PasswordAuthenticator>([](QByteArray &password) {
            const bool right = password == "right";
            password.fill('\0');
            return right;
        }));
        const auto restore = qScopeGuard([] { LocalAuthenticator::setShared(nullptr); });
        Window w;
        w.view->resize(1000, 650);
        QVERIFY(QTest::qWaitForWindowExposed(w.view.get()));
        w.view->activateWindow();
        QTRY_VERIFY(w.view->isActiveWindow());
        Session prod = apptest::sshSession("prod", "127.0.0.1", 1, "ops");
        prod.environment = EnvironmentID::prod;
        apptest::openTerminalTab(w.state(), prod);
        const auto prompt = [] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<LocalAuthDialog *>(top); dialog && dialog->isVisible())
                    return dialog;
            return static_cast<LocalAuthDialog *>(nullptr);
        };
        QTRY_VERIFY(prompt());
        QPointer<LocalAuthDialog> dialog = prompt();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dialog->passwordField()));
        // A moment later the keyboard is still there.
        QTest::qWait(100);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dialog->passwordField()));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("wrong"));
        QCOMPARE(dialog->passwordField()->text(), QStringLiteral("wrong"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Asked again, the field has the keyboard again.
        QTRY_VERIFY(dialog->passwordField()->isEnabled() && dialog->passwordField()->text().isEmpty());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dialog->passwordField()));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("right"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Let in, the terminal has the keyboard: the user types on in the session.
        auto *gate = qobject_cast<ProdTerminalGateView *>(w.view->terminalStack().pane(prod.id));
        QVERIFY(gate);
        QTRY_COMPARE(gate->gate().gateState(), ProdTerminalGate::GateState::approved);
        QTRY_VERIFY(!dialog);
        QTRY_VERIFY(w.tab(prod));
        w.view->activateWindow(); // the window manager's part once the prompt is gone
        QTRY_VERIFY(w.view->isActiveWindow());
        QTRY_VERIFY2(QApplication::focusWidget() && w.tab(prod)->isAncestorOf(QApplication::focusWidget()),
                     QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        apptest::closeAllTabs(w.state());
    }
};

OBRE_TEST(TerminalStackTest)
#include "TerminalStackTest.moc"
