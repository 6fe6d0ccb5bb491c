/*
 * Follows menu commands from an item or a key to their effect. One group of tests triggers items
 * and looks at what is posted or what the focused widget does; another posts the notifications
 * itself and looks at what the observer changes, so the two halves are checked apart. The
 * notification centre, the clipboard, the user defaults and the stores are shared by the whole
 * process, so connections must end with their test and the clipboard is set or cleared before a
 * result is read from it. Editing items go by the keyboard focus, so these tests wait until the
 * focus has arrived before they trigger anything.
 */
#include "AppTestSupport.h"
#include "EditorPageScript.h"
#include "TestRegistry.h"
#include "app/MenuCommands.h"
#include "app/ui/MenuBar.h"
#include "kubernetes/store/KubernetesStore.h"
#include "console/AppLogger.h"
#include "model/NotificationNames.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "terminal/ui/PasswordAwareTerminalView.h"
#include "terminal/ui/TerminalSearchBarView.h"
#include "sessionimport/SSHImageImportState.h"
#include "sessionimport/SSHImportState.h"
#include "sessionimport/ui/ImageUploadStepView.h"
#include "sessionimport/ui/ScreenshotImportWizard.h"
#include "sessionimport/ui/SSHImportWizard.h"
#include "sessionimport/ui/UploadStepView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QScopeGuard>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>

using namespace obre;

// Menu items reach the window only as notifications; the window's observer turns each into
// one change of its model or a shared store.
class MenuCommandBusTest : public QObject {
    Q_OBJECT

    static QAction *action(QMenuBar &bar, const QString &title)
    {
        // The search covers all descendants, so items inside submenus are found too. The text must
        // match exactly, down to the … character in a title such as "Search…".
        for (QAction *a : bar.findChildren<QAction *>())
            if (a->text() == title)
                return a;
        // An unknown title gives null. Most callers trigger the result directly, so they depend on
        // the title being in the menu.
        return nullptr;
    }

    // The window with the menu bar over the terminal, which has the focus.
    static void showFocused(QMainWindow &window, PasswordAwareTerminalView *terminal)
    {
        buildMenuBar(*window.menuBar(), NotificationCenter::shared(), [] {}, [] {});
        // The window takes ownership of the terminal, so the callers create it with new and do not
        // delete it.
        window.setCentralWidget(terminal);
        window.resize(600, 400);
        window.show();
        // A failing check returns from this helper only, not from the test that called it. Callers
        // therefore ask QTest::currentTestFailed() before they go on.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Keyboard focus needs an active window, so activation comes first, and both may take a
        // few events to arrive.
        window.activateWindow();
        terminal->setFocus();
        QTRY_VERIFY(terminal->hasFocus());
    }

private slots:
    // On the screenshot import's upload step the Edit menu's Paste (and its key) reaches the
    // step, which takes the focus when it is shown, and the wizard around it: text gives the
    // notice, a picture moves on.
    void editPasteReachesTheScreenshotUpload()
    {
        // Declared before the window, so it outlives the wizard that is built on it.
        std::unique_ptr<AppState> state = apptest::makeAppState();
        QMainWindow window;
        buildMenuBar(*window.menuBar(), NotificationCenter::shared(), [] {}, [] {});
        auto *wizard = new SSHScreenshotImportWizard(*state, [] {});
        window.setCentralWidget(wizard);
        window.resize(900, 720);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        auto *upload = qobject_cast<ImageUploadStepView *>(wizard->stepView());
        QVERIFY(upload);
        // The focus may be on the step or on a widget inside it. isAncestorOf() is false for the
        // widget itself, hence the second case.
        QTRY_VERIFY(upload->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == upload);
        QGuiApplication::clipboard()->setText("web-01");
        action(*window.menuBar(), "Paste")->trigger();
        QCOMPARE(upload->pasteNotice(), QString("Clipboard does not contain an image"));
        // With the focus on the wizard around the step as well.
        wizard->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), wizard);
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QGuiApplication::clipboard()->setImage(picture);
        action(*window.menuBar(), "Paste")->trigger();
        // Compared without a wait: triggering the item runs the paste through to the change of
        // step before it returns.
        QCOMPARE(wizard->state().step(), ImageImportStep::detect);
        QCOMPARE(wizard->state().imageName(), QString("clipboard"));
        // The picture is still being worked on after the step has changed. The test lets that end
        // before the window and the state go out of scope.
        QTRY_VERIFY_WITH_TIMEOUT(!wizard->state().isProcessing(), 120000);
    }

    // On the CSV import's upload step the Edit menu's Paste loads the clipboard's text.
    void editPasteReachesTheCsvUpload()
    {
        std::unique_ptr<AppState> state = apptest::makeAppState();
        QMainWindow window;
        buildMenuBar(*window.menuBar(), NotificationCenter::shared(), [] {}, [] {});
        auto *wizard = new SSHImportWizard(*state, [] {});
        window.setCentralWidget(wizard);
        window.resize(900, 720);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        // The focus is put on the wizard and not on its step, so the paste has to find its way to
        // the step from there.
        wizard->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), wizard);
        QVERIFY(qobject_cast<UploadStepView *>(wizard->stepView()));
        // A header line and one record, enough for the parser to give a result.
        QGuiApplication::clipboard()->setText("host,port\nweb-01,22\n");
        action(*window.menuBar(), "Paste")->trigger();
        // Pasted text has no file of its own, so this name shows that the contents came from the
        // clipboard.
        QCOMPARE(wizard->state().fileName(), QString("clipboard.csv"));
        QVERIFY(wizard->state().parseResult());
    }

    // Every shortcut leaves plain Ctrl keys to a focused terminal.
    void shortcutsNeverTakeAPlainCtrlKey()
    {
        for (const MenuCommand &command : menuCommands()) {
            if (command.shortcut.isEmpty())
                continue;
            // A key sequence can hold several combinations; the first is the key press that a
            // focused terminal would lose.
            const QKeyCombination keys = command.shortcut[0];
            const Qt::KeyboardModifiers mods = keys.keyboardModifiers();
            // The whole set of modifiers is compared, so Ctrl+Shift+F passes, being Control and
            // Shift together, while Ctrl+F would fail. A key with no modifier fails as well, as
            // the terminal needs it for typing.
            QVERIFY2(mods != Qt::ControlModifier && mods != Qt::NoModifier, qPrintable(command.title));
            // Reached only by commands that have a shortcut, since the others were skipped above.
            if (command.kind == MenuCommand::Kind::post)
                QVERIFY(command.target.startsWith("com.ferrun.obre.") && command.target.endsWith("Requested"));
        }
    }

    // Rows for itemPostsItsRequest(), which Qt Test runs once for each. Drawer and console have
    // separate names for open and close, while the bookmarks bar has a single one to toggle it.
    void itemPostsItsRequest_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::newRow("new session") << "New Session…" << NotificationNames::newSessionRequested;
        QTest::newRow("close tab") << "Close Tab" << NotificationNames::closeActiveTabRequested;
        QTest::newRow("drawer open") << "Open K8s Bottom Drawer" << NotificationNames::k8sDrawerOpenRequested;
        QTest::newRow("drawer close") << "Close K8s Bottom Drawer" << NotificationNames::k8sDrawerCloseRequested;
        QTest::newRow("console open") << "Open Debug Console" << NotificationNames::consoleOpenRequested;
        QTest::newRow("console close") << "Close Debug Console" << NotificationNames::consoleCloseRequested;
        QTest::newRow("bookmarks") << "Toggle Session Bookmarks Bar" << NotificationNames::toggleBookmarksBarRequested;
    }

    // Triggers one item and records everything posted meanwhile. The whole list is compared, so an
    // item that posts twice, or posts another request besides its own, fails too.
    void itemPostsItsRequest()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QMenuBar bar;
        buildMenuBar(bar, NotificationCenter::shared(), [] {}, [] {});
        QStringList posted;
        // Ends the connection with the test: the shared centre lives on, and the lambda refers to
        // the local list. Declared after that list, this object is destroyed before it.
        QObject owner;
        connect(&NotificationCenter::shared(), &NotificationCenter::posted, &owner,
                [&](const QString &n, const QVariantMap &) { posted << n; });
        QAction *item = action(bar, title);
        QVERIFY(item);
        item->trigger();
        QCOMPARE(posted, QStringList{name});
    }

    // The observer's reactions: set, not toggle, except the bookmarks bar.
    void observerChangesTheWindowState()
    {
        // The observer works on this state, so the state is made first and destroyed last.
        auto state = apptest::makeAppState();
        MenuBarCommandsObserver observer(*state, nullptr);
        NotificationCenter &center = NotificationCenter::shared();
        namespace N = NotificationNames;

        center.post(N::newSessionRequested);
        QVERIFY(state->navigation().isAddingSession());

        // Posted twice on purpose: a toggle would be closed again after the second time, so an
        // open drawer shows that the request sets the state.
        for (int i = 0; i < 2; ++i)
            center.post(N::k8sDrawerOpenRequested);
        QVERIFY(apptest::root().kubernetesStore().isDrawerOpen());
        center.post(N::k8sDrawerCloseRequested);
        QVERIFY(!apptest::root().kubernetesStore().isDrawerOpen());

        for (int i = 0; i < 2; ++i)
            center.post(N::consoleOpenRequested);
        QVERIFY(AppLogger::shared().isVisible());
        center.post(N::consoleCloseRequested);
        QVERIFY(!AppLogger::shared().isVisible());

        // The setting may hold either value when the test starts, and a missing one reads as true.
        // The checks therefore compare with the value found here, and the second toggle brings it
        // back.
        const QString key = MenuBarCommandsObserver::bookmarksBarKey;
        const bool before = UserDefaults::standard().boolOr(key, true);
        center.post(N::toggleBookmarksBarRequested);
        QCOMPARE(UserDefaults::standard().boolOr(key, true), !before);
        center.post(N::toggleBookmarksBarRequested);
        QCOMPARE(UserDefaults::standard().boolOr(key, true), before);

        // Close Tab: nothing without a selection; a pinned tab stays; the selected tab closes.
        center.post(N::closeActiveTabRequested);
        const Session first = apptest::localSession("one");
        const Session second = apptest::localSession("two");
        apptest::openTerminalTab(*state, first);
        apptest::openTerminalTab(*state, second);
        // With the second tab pinned, the request leaves the count at 2.
        state->tabs().setPinnedTabIds({second.id});
        center.post(N::closeActiveTabRequested);
        QCOMPARE(state->tabs().activeTabs().size(), 2);
        // The first tab is not pinned. With it selected, the count falls from 2 to 1 and the
        // pinned tab is the one left.
        state->tabs().setSelectedTabId(first.id);
        center.post(N::closeActiveTabRequested);
        QCOMPARE(state->tabs().activeTabs().size(), 1);
        QCOMPARE(state->tabs().activeTabs().first().id, second.id);
    }

    // A window that is gone hears nothing.
    void observerGoesWithItsWindow()
    {
        auto state = apptest::makeAppState();
        {
            // The inner scope destroys the observer before the request is posted, while the state
            // lives on and can still be asked.
            MenuBarCommandsObserver observer(*state, nullptr);
        }
        NotificationCenter::shared().post(NotificationNames::newSessionRequested);
        QVERIFY(!state->navigation().isAddingSession());
    }

    // Editing items act on the focused widget.
    void editingActionsReachTheFocusedWidget()
    {
        QLineEdit edit;
        edit.setText("hello");
        edit.show();
        edit.activateWindow();
        edit.setFocus();
        // The item looks for the focused widget when it is triggered, so the focus must have
        // arrived by then.
        QTRY_COMPARE(QApplication::focusWidget(), &edit);
        QMenuBar bar;
        // This bar is in no window with the field, so the item can find the field only through the
        // application's focus.
        buildMenuBar(bar, NotificationCenter::shared(), [] {}, [] {});
        action(bar, "Select All")->trigger();
        QCOMPARE(edit.selectedText(), QString("hello"));
    }

    // The terminal is no text field, yet Edit → Select All and Copy reach it too.
    void editingActionsReachAFocusedTerminal()
    {
        QMainWindow window;
        auto *terminal = new PasswordAwareTerminalView;
        showFocused(window, terminal);
        if (QTest::currentTestFailed())
            return;
        // Gives the terminal something to select without a shell behind it.
        terminal->receive("uptime: 3 days");
        // A known text, so that whatever was on the clipboard earlier cannot pass for the copy.
        QGuiApplication::clipboard()->setText("before");
        action(*window.menuBar(), "Select All")->trigger();
        // Select All may take in more than this line, so the text is looked for inside the
        // selection and not compared as a whole.
        QVERIFY(terminal->selectedText().contains("uptime: 3 days"));
        action(*window.menuBar(), "Copy")->trigger();
        QVERIFY(QGuiApplication::clipboard()->text().contains("uptime: 3 days"));
    }

    // The code editor and a web page are no text fields either: Select All, Copy, Paste and Cut
    // from the Edit menu reach the page that has the focus.
    void editingActionsReachTheFocusedPage()
    {
        QMainWindow window;
        auto *editor = new OBRECodeEditor;
        editor->setDocument({QStringLiteral("port: 8080"), EditorLanguage::yaml, true, std::nullopt});
        buildMenuBar(*window.menuBar(), NotificationCenter::shared(), [] {}, [] {});
        window.setCentralWidget(editor);
        window.resize(700, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The editor's page loads asynchronously. Editing commands make sense only once it has
        // painted the document.
        QVERIFY(test::waitForPaintedEditor(*editor, QStringLiteral("port")));
        window.activateWindow();
        editor->setFocus();
        // The focus lands on a widget inside the editor, not on the editor itself.
        QTRY_VERIFY(editor->isAncestorOf(QApplication::focusWidget()));

        // Starts with the document's text and then follows what the page reports. Edits happen in
        // the page and are told later by signal, so each result below is waited for.
        QString text = editor->document().text;
        connect(editor, &EditorHostView::contentChanged, this, [&](const QString &now) { text = now; });
        action(*window.menuBar(), "Select All")->trigger();
        // 10 is the length of "port: 8080", and later 5 is that of "gamma". The wait also makes
        // sure the selection is there before the next command uses it.
        QTRY_COMPARE_WITH_TIMEOUT(editor->selectionLength(), qsizetype(10), test::editorPageDeadline);
        // Emptied first, so the text found below can only come from Copy.
        QGuiApplication::clipboard()->clear();
        action(*window.menuBar(), "Copy")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QString("port: 8080"), test::editorPageDeadline);
        QGuiApplication::clipboard()->setText("gamma");
        action(*window.menuBar(), "Paste")->trigger();
        // Everything was still selected, so the pasted word replaces the text. Without the
        // selection the old text would remain beside it.
        QTRY_COMPARE_WITH_TIMEOUT(text, QString("gamma"), test::editorPageDeadline);
        action(*window.menuBar(), "Select All")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(editor->selectionLength(), qsizetype(5), test::editorPageDeadline);
        action(*window.menuBar(), "Cut")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(text, QString(), test::editorPageDeadline);

        // A web page: its own selection and copy.
        auto *page = new QWebEngineView;
        bool loaded = false;
        connect(page, &QWebEngineView::loadFinished, this, [&](bool ok) { loaded = ok; });
        page->setHtml(QStringLiteral("<p>web words</p>"));
        // Takes the place of the editor, which the window owned and now disposes of, so the editor
        // must not be used after this.
        window.setCentralWidget(page);
        QTRY_VERIFY_WITH_TIMEOUT(loaded, test::editorPageDeadline);
        page->setFocus();
        QTRY_VERIFY(page->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == page);
        QGuiApplication::clipboard()->clear();
        action(*window.menuBar(), "Select All")->trigger();
        action(*window.menuBar(), "Copy")->trigger();
        // Copying a paragraph can bring a line break along, which trimmed() removes. Only the end
        // result is waited for, as the page carries out both commands in order.
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text().trimmed(), QString("web words"),
                                  test::editorPageDeadline);
    }

    // A focused terminal used to take Ctrl+Shift+F for its find bar, so the window's search
    // never opened: each key has one meaning, and the Edit menu shows both.
    void searchAndFindInTerminalHaveAKeyEach()
    {
        QMainWindow window;
        auto *terminal = new PasswordAwareTerminalView;
        showFocused(window, terminal);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(action(*window.menuBar(), "Search…")->shortcut(), QKeySequence("Ctrl+Shift+F"));
        QCOMPARE(action(*window.menuBar(), "Find in Terminal…")->shortcut(), QKeySequence("Ctrl+Shift+G"));

        QStringList posted;
        QObject owner;
        connect(&NotificationCenter::shared(), &NotificationCenter::posted, &owner,
                [&](const QString &n, const QVariantMap &) { posted << n; });
        // The key goes to the terminal itself, so the request is posted only if the terminal lets
        // it through to the menu's shortcut.
        QTest::keyClick(terminal, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(posted, QStringList{globalSearchRequested});
        // The find bar may not have been made at all yet, and a null pointer counts as not shown.
        QVERIFY(!terminal->searchBarView() || !terminal->searchBarView()->isVisible());

        QTest::keyClick(terminal, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(terminal->searchBarView() && terminal->searchBarView()->isVisible());
        // The menu item reaches the terminal that has the focus.
        terminal->searchBarView()->hide();
        // The menu item goes by the focus, so the terminal gets it back after its bar has been
        // hidden.
        terminal->setFocus();
        QTRY_VERIFY(terminal->hasFocus());
        action(*window.menuBar(), "Find in Terminal…")->trigger();
        QVERIFY(terminal->searchBarView()->isVisible());
        // Still the one entry from the first key: opening the find bar, by key or by menu, posts
        // nothing.
        QCOMPARE(posted, QStringList{globalSearchRequested});
    }

    // Without a browser the help item used to do nothing (a line on standard error only).
    void helpWithoutABrowserShowsItsAddress()
    {
        const QByteArray path = qgetenv("PATH");
        // PATH belongs to the whole process, so it is put back even when a check fails and returns
        // early.
        const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
        // With this value no program can be found through PATH, which is how the test makes
        // opening the help address fail.
        qputenv("PATH", "/nonexistent");
        QMenuBar bar;
        buildMenuBar(bar, NotificationCenter::shared(), [] {}, [] {});
        action(bar, "Obre Help")->trigger();
        const auto shown = [] {
            // The menu does not hand the box out, so it is looked for by object name among the
            // top-level windows. The result stays null until the box is visible.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == "HelpNotOpened" && w->isVisible())
                    return qobject_cast<QMessageBox *>(w);
            // Both returns of a lambda must have the same type, hence the cast.
            return static_cast<QMessageBox *>(nullptr);
        };
        // trigger() has already returned here, so the box must be shown without blocking; a box
        // that ran its own event loop would hang the test.
        QTRY_VERIFY(shown());
        QMessageBox *box = shown();
        QVERIFY(box->informativeText().contains(productHelpAddress()));
        box->close();
    }
};

OBRE_TEST(MenuCommandBusTest)
#include "MenuCommandBusTest.moc"
