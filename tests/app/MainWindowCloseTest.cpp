#include "AppTestSupport.h"
#include "EditorPageScript.h"
#include "TestRegistry.h"
#include "app/ui/MainWindow.h"
#include "files/editor/ui/EditorPagesCatchUp.h"
#include "identity/IdentityState.h"
#include "platform/Keychain.h"

#include <QTest>

using namespace obre;
using namespace obre::test;

namespace {

// The editor page's scheme is declared before the application object exists.
const bool engineReady = [] {
    EditorWebView::prepareEngine();
    return true;
}();

} // namespace

// Closing the program while an editor page has not yet told of the last keystrokes.
class MainWindowCloseTest : public QObject {
    Q_OBJECT

    MemoryKeychain m_store;

private slots:
    void initTestCase() { QVERIFY(engineReady); }

    // No editor open: nothing to wait for, and nothing runs.
    void nothingToCatchUpWithoutAnEditor()
    {
        bool ran = false;
        QVERIFY(!catchUpEditorPages([&] { ran = true; }));
        QTest::qWait(20);
        QVERIFY(!ran);
    }

    // The page tells of an edit a moment after it (longer for a long text): the window closes
    // only once every editor has handed over what its page holds.
    void closeWaitsForTheLastKeystrokes()
    {
        OBREIdentityState identity(nullptr, OBREAuthSessionKeychain("com.obre.auth", &m_store), nullptr,
                                   [] { return QDateTime::currentDateTimeUtc(); },
                                   OBREIdentityState::Phase::notConfigured("none"));
        MainWindow window(identity, {{}, &apptest::makeAppState, apptest::services(), apptest::settingsPages()});
        auto *editor = new OBRECodeEditor(&window);
        editor->setGeometry(0, 0, 600, 400);
        const QString original = QStringLiteral("port=1\n") + QStringLiteral("line\n").repeated(220000);
        editor->setDocument({original, EditorLanguage::plainText, true, std::nullopt});
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(editor->host().webView(), editorPageDeadline);
        QWebEnginePage *page = editor->host().webView()->page();
        const QString length = QStringLiteral("typeof monaco !== 'undefined' && monaco.editor.getEditors().length > 0"
                                              " ? monaco.editor.getEditors()[0].getModel().getValueLength() : -1");
        QTRY_COMPARE_WITH_TIMEOUT(runEditorScript(page, length).toInt(), int(original.size()), editorPageDeadline);

        QStringList told;
        bool shownWhenTold = false;
        connect(editor, &EditorHostView::contentChanged, this, [&](const QString &text) {
            told << text;
            shownWhenTold = window.isVisible();
        });
        runEditorScript(page, QStringLiteral("monaco.editor.getEditors()[0].executeEdits('test',"
                                             "[{range: new monaco.Range(1,1,1,1), text: '# '}]); true"));
        QVERIFY(told.isEmpty()); // the page has not told of it yet
        window.close();
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), editorPageDeadline);
        QVERIFY(!told.isEmpty());
        QVERIFY(shownWhenTold);
        QCOMPARE(told.last().left(9), QStringLiteral("# port=1\n"));
    }
};

OBRE_TEST(MainWindowCloseTest)
#include "MainWindowCloseTest.moc"
