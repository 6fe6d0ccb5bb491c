// The code editor's own right-click menu, as each host builds it, and Escape in the editor:
// with a menu or the find bar open it closes that and nothing else.
#include "EditorPageScript.h"
#include "SaveShot.h"
#include "TestRegistry.h"

#include "files/LocalTextFile.h"
#include "files/editor/EditorContextMenu.h"
#include "files/editor/MonacoHostStore.h"
#include "files/editor/ui/EditorHostView.h"
#include "files/editor/ui/EditorWebView.h"
#include "files/editor/ui/MonacoHost.h"
#include "files/ui/LocalTextFileTabView.h"
#include "sftp/ui/RemoteFileEditorView.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

#include <memory>

using namespace obre;

namespace {

// Namespace-scope initialisers run before main builds the application object, and Qt WebEngine
// takes custom URL schemes only before that point. Calling prepareEngine() from initTestCase would
// be too late, so that slot only checks the flag set here.
const bool menuEngineReady = [] {
    EditorWebView::prepareEngine();
    return true;
}();

// "Undo|Redo|-|…": the menu's titles in order, "-" for a separator.
QString titlesOf(const QMenu &menu)
{
    // Disabled items are listed like enabled ones, so this string shows which items exist and in
    // what order, not which can be used.
    QStringList titles;
    for (const QAction *action : menu.actions())
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return titles.join(u'|');
}

// Gives the first item with exactly this title, or null. Callers use the result unchecked, so they
// compare titlesOf() first: a missing item then ends the test at that comparison instead of at a
// null pointer.
QAction *entry(const QMenu &menu, const QString &title)
{
    for (QAction *action : menu.actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

const QString menuWithoutSave = QStringLiteral("Undo|Redo|-|Cut|Copy|Paste|-|Select All");
// Save brings its own separator. This string is built from the one above, which works because
// constants in one source file are initialised in the order they are written.
const QString menuWithSave = menuWithoutSave + QStringLiteral("|-|Save");

QString writeTextFile(const QTemporaryDir &dir, const QString &name, QFileDevice::Permissions permissions)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("port: 8080\n");
    file.close();
    // The permissions come last because a file without the owner's write bit could not be opened
    // for writing above.
    file.setPermissions(permissions);
    return path;
}

QPointer<QMenu> shownMenu()
{
    // The menu may be deleted as soon as it closes. A QPointer turns null then, so callers can go
    // on testing it.
    QPointer<QMenu> menu;
    const bool shown = QTest::qWaitFor(
        [&] {
            // A right-click reaches the page first and the menu follows later, hence the polling.
            // The cast gives null for a popup that is not a menu, and the wait goes on.
            menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        },
        test::editorPageDeadline);
    return shown ? menu : nullptr;
}

// Right-clicks the page's text where it shows `fragment`, as the user does.
void rightClickOn(EditorWebView &view, const QString &fragment)
{
    // Takes the first inner span containing the fragment and aims 4 px inside its left edge, at
    // half its height. The text must already be painted, or no span is found and the script yields
    // no point. The fragment goes unescaped into a single-quoted script string, so pass plain
    // words only.
    const QVariant at = test::runEditorScript(
        view.page(), QStringLiteral("(function(){var s=[].find.call(document.querySelectorAll('.view-line span span'),"
                                    "function(e){return e.textContent.indexOf('%1')>=0;});"
                                    "var r=s.getBoundingClientRect();return [r.left+4,r.top+r.height/2];})()")
                         .arg(fragment));
    const QVariantList xy = at.toList();
    // The web view hands its input to an inner widget. Following the focus proxies to the last one
    // finds the widget that takes the mouse event, and the point is then mapped from the view to
    // it.
    QWidget *surface = view.focusProxy() ? view.focusProxy() : &view;
    while (surface->focusProxy())
        surface = surface->focusProxy();
    const QPoint point = surface->mapFrom(&view, QPoint(qRound(xy.value(0).toDouble()), qRound(xy.value(1).toDouble())));
    QTest::mouseClick(surface, Qt::RightButton, {}, point);
}

} // namespace

// All but the last slot build menus directly with makeContextMenu() and read or trigger their
// actions, without showing them. The last one goes through real mouse and key events. A menu is a
// snapshot of the moment it was made, so a fresh one is built after each change of state.
class EditorContextMenuTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(menuEngineReady); }

    // Each item's state follows the page's state at the click; Save is there only when the
    // host can save.
    void itemsFollowTheEditorsState_data()
    {
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("undo");
        QTest::addColumn<bool>("redo");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QString>("enabled"); // the enabled items, in order
        QTest::newRow("editable, nothing selected") << false << false << false << true << "Paste|Select All";
        QTest::newRow("editable with a selection") << true << true << false << true << "Undo|Cut|Copy|Paste|Select All";
        // Redo stays enabled although the text is read-only: undo and redo follow their own flags.
        // Cut needs both a selection and an editable text, so it is missing here and in the first
        // row, for opposite reasons.
        QTest::newRow("read-only with a selection") << true << false << true << false << "Redo|Copy|Select All";
    }
    void itemsFollowTheEditorsState()
    {
        QFETCH(bool, selection);
        QFETCH(bool, undo);
        QFETCH(bool, redo);
        QFETCH(bool, editable);
        QFETCH(QString, enabled);
        OBRECodeEditor editor;
        // The caller owns the returned menu. No onSave is set on this editor, which is why the
        // titles end at Select All in each row.
        std::unique_ptr<QMenu> menu(editor.makeContextMenu({selection, undo, redo, editable, true}));
        QCOMPARE(titlesOf(*menu), menuWithoutSave);
        QStringList on;
        for (const QAction *action : menu->actions())
            if (!action->isSeparator() && action->isEnabled())
                on << action->text();
        QCOMPARE(on.join(u'|'), enabled);
    }

    // Save runs what the host set, once.
    void saveRunsTheHostsSaveOnce()
    {
        OBRECodeEditor editor;
        int saves = 0;
        // Set before the menu is built, since that is when Save is added or left out. The default
        // state passed below does not matter for it.
        editor.onSave = [&] { ++saves; };
        std::unique_ptr<QMenu> menu(editor.makeContextMenu({}));
        QCOMPARE(titlesOf(*menu), menuWithSave);
        // A disabled action ignores trigger(), so the count also proves that Save is enabled.
        entry(*menu, QStringLiteral("Save"))->trigger();
        QCOMPARE(saves, 1);
    }

    // The remote file editor offers Save only while its text is changed; choosing it saves once.
    void remoteEditorOffersSaveWhileChanged()
    {
        RemoteFileEditorView view(QStringLiteral("app.conf"), QStringLiteral("/etc/app.conf"), QStringLiteral("a=1\n"));
        QStringList saved;
        view.onSave = [&](const QString &text) { saved << text; };
        std::unique_ptr<QMenu> menu(view.editor()->makeContextMenu({}));
        QCOMPARE(titlesOf(*menu), menuWithoutSave);

        view.setEditedText(QStringLiteral("a=2\n"));
        menu.reset(view.editor()->makeContextMenu({}));
        QCOMPARE(titlesOf(*menu), menuWithSave);
        entry(*menu, QStringLiteral("Save"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(saved, QStringList{QStringLiteral("a=2\n")}, test::editorPageDeadline);
        // While the save runs, the next menu has no Save.
        menu.reset(view.editor()->makeContextMenu({}));
        QCOMPARE(titlesOf(*menu), menuWithoutSave);
        // A successful save makes "a=2" the unchanged text, so Save stays away although no save is
        // running any more.
        view.saveFinished(true);
        menu.reset(view.editor()->makeContextMenu({}));
        QCOMPARE(titlesOf(*menu), menuWithoutSave);
        QCOMPARE(saved.size(), 1);
    }

    // The local text-file tab: Save once edited and only for a file it may write; Save
    // writes the file once.
    void localFileTabOffersSaveForAnEditedWritableFile()
    {
        QTemporaryDir dir;
        // Declared before the tabs so that it is destroyed after them.
        MonacoHostStore store;
        const QString readOnlyPath = writeTextFile(dir, QStringLiteral("locked.yaml"), QFileDevice::ReadOwner);
        LocalTextFileTabView readOnly(test::localTextFileTab(readOnlyPath), store);
        readOnly.show();
        QTRY_VERIFY_WITH_TIMEOUT(!readOnly.isLoading(), test::editorPageDeadline);
        std::unique_ptr<QMenu> menu(readOnly.editor()->makeContextMenu({}));
        QCOMPARE(titlesOf(*menu), menuWithoutSave);

        const QString path = writeTextFile(dir, QStringLiteral("app.yaml"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        LocalTextFileTabView view(test::localTextFileTab(path), store);
        // The spy exists before the tab is shown, so it counts each save from the start.
        QSignalSpy finished(&view, &LocalTextFileTabView::saveFinished);
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), test::editorPageDeadline);
        menu.reset(view.editor()->makeContextMenu({}));
        QCOMPARE(titlesOf(*menu), menuWithoutSave);
        QVERIFY(test::typeInEditor(*view.editor(), QStringLiteral("port: 9090\n")));
        menu.reset(view.editor()->makeContextMenu({}));
        QCOMPARE(titlesOf(*menu), menuWithSave);
        entry(*menu, QStringLiteral("Save"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, test::editorPageDeadline);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("port: 9090\n"));
        menu.reset(view.editor()->makeContextMenu({}));
        QCOMPARE(titlesOf(*menu), menuWithoutSave);
        // Leaves time for a second save to finish, which the count below would then show.
        QTest::qWait(200);
        QCOMPARE(finished.size(), 1);
        // Locals are destroyed in reverse order, so without this `view`, declared after the menu,
        // would go first.
        menu.reset(); // before the views holding it
    }

    // A right-click in the page opens the menu over the text; its Copy copies the selection.
    // Escape closes the menu and then the find bar, each alone; only the next Escape leaves.
    void escapeClosesTheMenuOrTheFindBarOnly()
    {
        RemoteFileEditorView view(QStringLiteral("notes.txt"), QStringLiteral("/srv/notes.txt"),
                                  QStringLiteral("alpha beta\ngamma\n"));
        int closes = 0;
        int prompts = 0;
        view.onClose = [&] { ++closes; };
        // Answers in place of a dialog, which would block the test, and counts how often it was
        // asked.
        view.askUnsaved = [&](QWidget *, const QString &) {
            ++prompts;
            return RemoteFileEditorView::UnsavedAnswer::cancel;
        };
        view.resize(1000, 650);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(test::waitForPaintedEditor(*view.editor(), QStringLiteral("gamma")));
        EditorWebView &page = *view.editor()->host().webView();
        view.activateWindow();
        page.setFocus();

        // Monaco columns start at 1 and the end column is exclusive: 1 to 6 covers the five
        // letters of "alpha".
        test::runEditorScript(page.page(), QStringLiteral("monaco.editor.getEditors()[0].setSelection("
                                                          "new monaco.Range(1, 1, 1, 6)); true"));
        // The selection reaches the C++ side later. Clicking before it arrives could open a menu
        // with Copy disabled.
        QTRY_COMPARE_WITH_TIMEOUT(view.editor()->selectionLength(), qsizetype(5), test::editorPageDeadline);
        rightClickOn(page, QStringLiteral("alpha"));
        QPointer<QMenu> menu = shownMenu();
        QVERIFY(menu);
        QCOMPARE(titlesOf(*menu), menuWithoutSave);
        QVERIFY(entry(*menu, QStringLiteral("Copy"))->isEnabled());
        test::saveShot(view, QStringLiteral("editor-context-menu"));
        // Emptied first, so that "alpha" can only have come from this Copy.
        QApplication::clipboard()->clear();
        entry(*menu, QStringLiteral("Copy"))->trigger();
        // trigger() runs the action without closing the popup, which would otherwise still be open
        // at the next right-click.
        menu->close();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::clipboard()->text(), QStringLiteral("alpha"), test::editorPageDeadline);

        rightClickOn(page, QStringLiteral("gamma"));
        menu = shownMenu();
        QVERIFY(menu);
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!menu || !menu->isVisible(), test::editorPageDeadline);
        // An Escape that also reached the editor might close it a little later; the wait gives
        // that time to show up in `closes`.
        QTest::qWait(200);
        QCOMPARE(closes, 0);

        test::runEditorScript(page.page(),
                              QStringLiteral("monaco.editor.getEditors()[0].getAction('actions.find').run(); true"));
        // The page reports the open find bar asynchronously. Escape must wait for that, or it
        // would be taken as the one that leaves the editor.
        QTRY_VERIFY_WITH_TIMEOUT(page.holdsEscape(), test::editorPageDeadline);
        const QString findShown = QStringLiteral("!!document.querySelector('.find-widget.visible')");
        QVERIFY(test::runEditorScript(page.page(), findShown).toBool());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!page.holdsEscape(), test::editorPageDeadline);
        QVERIFY(!test::runEditorScript(page.page(), findShown).toBool());
        QCOMPARE(closes, 0);
        QCOMPARE(prompts, 0);

        // With neither menu nor find bar open, the same key now leaves. The text was never edited,
        // so no question about unsaved changes comes up.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(closes, 1, test::editorPageDeadline);
        QCOMPARE(prompts, 0);
    }
};

OBRE_TEST(EditorContextMenuTest)
#include "EditorContextMenuTest.moc"
