// The editor page in a real web engine: readiness, text both ways, saving through the page,
// a page that does not answer, a page whose process dies, and pictures of the tab.
#include "EditorPageScript.h"
#include "SaveShot.h"
#include "TestRegistry.h"

#include "files/LocalTextFile.h"
#include "files/editor/EditorDocumentStore.h"
#include "files/editor/MonacoHostStore.h"
#include "files/editor/ui/EditorHostView.h"
#include "files/editor/ui/EditorWebView.h"
#include "files/editor/ui/MonacoHost.h"
#include "files/ui/LocalTextFileTabView.h"
#include "platform/ui/HairlineOutline.h"
#include "files/editor/EditorClipboardController.h"
#include "sftp/ui/RemoteFileEditorView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace obre;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// The scheme is declared before the application object exists.
const bool engineReady = [] {
    EditorWebView::prepareEngine();
    return true;
}();

constexpr int pageDeadline = 60000; // catches a hang only

QVariant runScript(QWebEnginePage *page, const QString &script)
{
    std::optional<QVariant> result;
    page->runJavaScript(script, [&](const QVariant &value) { result = value; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, pageDeadline))
        return QStringLiteral("no result");
    return *result;
}

// True once the page's editor shows text on screen.
bool waitForPaintedText(QWebEnginePage *page, const QString &fragment)
{
    const QString probe = QStringLiteral("(function(){var v=document.querySelector('.view-lines');"
                                         "return !!v && v.textContent.indexOf(%1) >= 0;})()")
                              .arg(QStringLiteral("'") + fragment + QStringLiteral("'"));
    return QTest::qWaitFor([&] { return runScript(page, probe).toBool(); }, pageDeadline);
}

QString makeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes, mode_t mode)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

// Shows the tab and waits until its file is loaded and its text painted; none on a hang.
QWebEnginePage *showLoaded(LocalTextFileTabView &view, QSize size, const QString &fragment)
{
    QSignalSpy ready(view.editor(), &EditorHostView::ready);
    view.resize(size);
    view.show();
    if (!QTest::qWaitFor([&] { return !ready.isEmpty() && !view.isLoading(); }, pageDeadline))
        return nullptr;
    QWebEnginePage *page = view.editor()->host().webView()->page();
    return waitForPaintedText(page, fragment) ? page : nullptr;
}

// Shows the remote editor and waits until its page paints the text; none on a hang.
QWebEnginePage *showRemote(RemoteFileEditorView &view, const QString &fragment)
{
    view.resize(700, 300);
    view.show();
    auto *editor = view.findChild<EditorHostView *>();
    if (!editor || !QTest::qWaitFor([&] { return editor->host().webView() != nullptr; }, pageDeadline))
        return nullptr;
    QWebEnginePage *page = editor->host().webView()->page();
    return waitForPaintedText(page, fragment) ? page : nullptr;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// "notes.txt" holding "keep me" in a tab of its own, its editor shown and "typed" typed over
// the whole document.
struct TypedFile {
    QTemporaryDir dir;
    QString path = makeFile(dir, QStringLiteral("notes.txt"), "keep me\n", 0644);
    MonacoHostStore store;
    LocalTextFileTabView view{test::localTextFileTab(path), store};
    QWebEnginePage *page = nullptr;

    bool type()
    {
        page = showLoaded(view, QSize(700, 400), QStringLiteral("keep"));
        if (!page)
            return false;
        runScript(page, QStringLiteral("monaco.editor.getEditors()[0].getModel().setValue('typed'); true"));
        return QTest::qWaitFor([this] { return view.isDirty(); }, pageDeadline);
    }
};

} // namespace

class EditorPageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(engineReady); }

    // ready → text set → an edit made in the page → the tab marks it → Ctrl+S saves it,
    // keeping the file's mode.
    void editAndSaveThroughThePage()
    {
        QTemporaryDir dir;
        const QString path = makeFile(dir, QStringLiteral("secret.yaml"), "token: abc\n", 0600);
        MonacoHostStore store;
        LocalTextFileTabView view(test::localTextFileTab(path), store);
        QWebEnginePage *page = showLoaded(view, QSize(900, 500), QStringLiteral("token"));
        QVERIFY(page);
        QCOMPARE(runScript(page, QStringLiteral("monaco.editor.getEditors()[0].getModel().getLanguageId()")).toString(),
                 QStringLiteral("yaml"));
        QVERIFY(!view.isDirty());
        // A clean file is not written back: saving does nothing until there is an edit.
        QSignalSpy saved(&view, &LocalTextFileTabView::saveFinished);
        view.save();

        runScript(page, QStringLiteral("monaco.editor.getEditors()[0].executeEdits('test',"
                                       "[{range: new monaco.Range(1,1,1,1), text: '# edited\\n'}]); true"));
        QTRY_VERIFY_WITH_TIMEOUT(view.isDirty(), pageDeadline);
        QCOMPARE(view.editedText(), QStringLiteral("# edited\ntoken: abc\n"));

        view.activateWindow();
        view.editor()->setFocus();
        QTest::keyClick(&view, Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!saved.isEmpty(), pageDeadline);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().first().toBool(), true);
        QCOMPARE(contents(path), QByteArray("# edited\ntoken: abc\n"));
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        QCOMPARE(int(st.st_mode & 07777), 0600);
        QVERIFY(!view.isDirty());
        QCOMPARE(view.saveStatus(), std::optional<QString>(QStringLiteral("Saved")));
        // The status fades in over 0.15 s and, 2.5 s on, out again before it goes.
        auto *status = view.findChild<QLabel *>(QStringLiteral("saveStatus"));
        QVERIFY(status && status->isVisible());
        QCOMPARE(view.saveStatusShown().target().toDouble(), 1.0);
        QCOMPARE(view.saveStatusShown().motion().durationMs, 150);
        QCOMPARE(view.saveStatusShown().motion().curve, Motion::Curve::easeInOut);
        QTRY_VERIFY_WITH_TIMEOUT(!view.saveStatus(), pageDeadline);
        QCOMPARE(view.saveStatusShown().target().toDouble(), 0.0);
        QTRY_VERIFY_WITH_TIMEOUT(!status->isVisible(), pageDeadline);

        // Clearing the whole document saves an empty file: empty is a text, not a failure.
        runScript(page, QStringLiteral("monaco.editor.getEditors()[0].getModel().setValue(''); true"));
        QTRY_VERIFY_WITH_TIMEOUT(view.isDirty(), pageDeadline);
        saved.clear();
        view.save();
        QTRY_VERIFY_WITH_TIMEOUT(!saved.isEmpty(), pageDeadline);
        QCOMPARE(contents(path), QByteArray());
    }

    // Ctrl+S right after typing saves the last keystrokes, which the page tells of a moment
    // later (longer for a long text).
    void saveRightAfterTypingTakesTheLastKeystrokes()
    {
        QTemporaryDir dir;
        const QByteArray original = "port=1\n" + QByteArray("line\n").repeated(220000);
        const QString path = makeFile(dir, QStringLiteral("app.conf"), original, 0644);
        MonacoHostStore store;
        LocalTextFileTabView view(test::localTextFileTab(path), store);
        QWebEnginePage *page = showLoaded(view, QSize(900, 500), QStringLiteral("port"));
        QVERIFY(page);
        QSignalSpy saved(&view, &LocalTextFileTabView::saveFinished);
        runScript(page, QStringLiteral("monaco.editor.getEditors()[0].executeEdits('test',"
                                       "[{range: new monaco.Range(1,1,1,1), text: '# '}]); true"));
        view.save();
        QTRY_VERIFY_WITH_TIMEOUT(!saved.isEmpty(), pageDeadline);
        QCOMPARE(saved.first().first().toBool(), true);
        QCOMPARE(contents(path), "# " + original);
    }

    // A long document reaches the page by its one-time address and comes back unchanged:
    // multi-byte text, CRLF line ends, a byte-order mark, control characters.
    void longDocumentsRoundTripExactly()
    {
        QString text(QChar(0xFEFF));
        const QString line = QStringLiteral("caf\u00e9 \u20ac \U0001D11E \u65e5\u672c \\\" </script> ")
            + QString::fromUtf8("\x01\x02\x07\x08\t\x0B\x0C\x1B\x7F") + QChar(0xFFFD) + QChar(0x85)
            + QStringLiteral(" ${x} %s \r\n");
        while (text.size() < 3 * EditorProtocol::inlineTextLimit)
            text += QString::number(text.size()) + u' ' + line;
        OBRECodeEditor editor;
        QSignalSpy ready(&editor, &EditorHostView::ready);
        editor.resize(700, 300);
        editor.show();
        editor.setDocument({text, EditorLanguage::plainText, true, QStringLiteral("obre-monaco://round-trip")});
        QTRY_VERIFY_WITH_TIMEOUT(!ready.isEmpty(), pageDeadline);
        QWebEnginePage *page = editor.host().webView()->page();
        QVERIFY(waitForPaintedText(page, QStringLiteral("caf")));
        QCOMPARE(runScript(page, QStringLiteral("monaco.editor.getEditors()[0].getModel().getLineCount()")).toInt(),
                 text.count(u'\n') + 1);
        std::optional<EditorTextResult> back;
        editor.currentText([&](const EditorTextResult &t) { back = t; });
        QTRY_VERIFY_WITH_TIMEOUT(back.has_value(), pageDeadline);
        QVERIFY(back->has_value());
        QCOMPARE(back->value().size(), text.size());
        QVERIFY(back->value() == text);
    }

    // Every message stays within the host's 1 MiB: a script error with a huge message still
    // arrives, cut short, instead of being dropped as too large.
    void hugeScriptErrorsArriveCutShort()
    {
        OBRECodeEditor editor;
        QSignalSpy ready(&editor, &EditorHostView::ready);
        editor.resize(700, 300);
        editor.show();
        editor.setDocument({QStringLiteral("short"), EditorLanguage::plainText, true,
                            QStringLiteral("obre-monaco://errors")});
        QTRY_VERIFY_WITH_TIMEOUT(!ready.isEmpty(), pageDeadline);
        EditorBridge &bridge = editor.host().webView()->bridge();
        QList<EditorTransportEvent> seen;
        auto previous = bridge.onTransport;
        bridge.onTransport = [&seen, previous](const EditorTransportEvent &event) {
            seen.append(event);
            if (previous)
                previous(event);
        };
        QWebEnginePage *page = editor.host().webView()->page();
        runScript(page, QStringLiteral("window.dispatchEvent(new ErrorEvent('error', {message: "
                                       "'boom ' + '\u00e9'.repeat(600000), filename: 'x.js', lineno: 3})); true"));
        const auto scriptError = [&]() -> const EditorEvent::JSConsoleError * {
            for (const EditorTransportEvent &event : seen)
                if (const auto *error = std::get_if<EditorEvent::JSConsoleError>(&event))
                    return error;
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(scriptError() != nullptr, pageDeadline);
        QVERIFY(scriptError()->message.startsWith(QStringLiteral("boom \u00e9")));
        QVERIFY(scriptError()->message.size() < 600000);
        QCOMPARE(scriptError()->source, std::optional<QString>(QStringLiteral("x.js:3")));
        for (const EditorTransportEvent &event : seen)
            QVERIFY(!std::holds_alternative<EditorEvent::PayloadTooLarge>(event));
        bridge.onTransport = previous;
    }

    // One page shown a short text, a long one and short ones again: each text replaces the one
    // before (a text of the same length too), a long text is painted with its tokens coloured
    // but without bracket-pair colours, and a short text gets those colours back.
    void bracketColoursFollowTheTextsLength()
    {
        const QString shortText = QStringLiteral("spec: {ports: [80, {name: web}]}\n");
        QString longText = QStringLiteral("head: {first: [1, 2]}\n");
        while (longText.size() <= 256 * 1024)
            longText += QStringLiteral("key-%1: [value, {of: %1}]\n").arg(longText.size());
        const QString sameLength = QStringLiteral("spec: {ports: [81, {name: api}]}\n");
        QCOMPARE(sameLength.size(), shortText.size());

        MonacoHostStore store;
        PersistentMonacoView editor(QStringLiteral("brackets"), store);
        editor.resize(700, 300);
        editor.show();
        QWebEnginePage *page = editor.host().webView()->page();
        // Nothing (no answer) until the page's editor shows a model.
        const QString state = QStringLiteral(
            "(function(){if(typeof monaco==='undefined'||!monaco.editor.getEditors().length"
            "||!monaco.editor.getEditors()[0].getModel())return '';"
            "var e=monaco.editor.getEditors()[0], v=document.querySelector('.view-lines');"
            "return [e.getModel().getValue().length, v.textContent.indexOf('%1') >= 0,"
            " !!v.querySelector('span span:not(.mtk1)'), !!v.querySelector('[class*=\"bracket-highlighting-\"]')]"
            ".join(' ');})()");
        const struct {
            const char *name;
            const QString &text;
            const char *fragment;
            bool bracketColours;
        } steps[] = {
            {"short", shortText, "ports", true},
            {"long", longText, "head", false},
            {"short again", shortText, "ports", true},
            {"same length", sameLength, "api", true},
        };
        for (const auto &step : steps) {
            editor.setDocument({step.text, EditorLanguage::yaml, false, QStringLiteral("obre-monaco://brackets")});
            const QString expected =
                QStringLiteral("%1 true true %2").arg(step.text.size()).arg(step.bracketColours ? u"true" : u"false");
            QString seen;
            (void)QTest::qWaitFor(
                [&] { return (seen = runScript(page, state.arg(QLatin1StringView(step.fragment))).toString()) == expected; },
                pageDeadline);
            QVERIFY2(seen == expected, qPrintable(QStringLiteral("%1: %2").arg(QLatin1StringView(step.name), seen)));
        }
    }

    // A document address serves its text once, and only to the editor page itself.
    void documentAddressesAreReadOnce()
    {
        OBRECodeEditor editor;
        QSignalSpy ready(&editor, &EditorHostView::ready);
        editor.show();
        editor.setDocument({QStringLiteral("x"), EditorLanguage::plainText, true, std::nullopt});
        QTRY_VERIFY_WITH_TIMEOUT(!ready.isEmpty(), pageDeadline);
        QWebEnginePage *page = editor.host().webView()->page();
        EditorDocumentStore &documents = EditorWebView::documentStore();
        const auto readTwice = [&](QWebEnginePage *from, const QString &nonce) {
            runScript(from, QStringLiteral("window.readResults = []; (function read(n) {"
                                           "var r = new XMLHttpRequest(); r.open('GET', '%1');"
                                           "r.onload = function () { readResults.push('read ' + r.responseText); next(); };"
                                           "r.onerror = function () { readResults.push('failed'); next(); };"
                                           "function next() { if (n > 1) read(n - 1); }"
                                           "r.send(); })(2); true")
                                .arg(EditorDocumentStore::address(nonce).toString()));
            QVariant results;
            (void)QTest::qWaitFor(
                [&] { return (results = runScript(from, QStringLiteral("readResults"))).toList().size() == 2; },
                pageDeadline);
            return results.toStringList();
        };

        const QString nonce = documents.offer("the text");
        QCOMPARE(readTwice(page, nonce), (QStringList{"read the text", "failed"}));
        QVERIFY(!documents.contains(nonce));

        QWebEnginePage other(&EditorWebView::profile());
        QSignalSpy loaded(&other, &QWebEnginePage::loadFinished);
        other.setHtml(QStringLiteral("<p>elsewhere</p>"), QUrl(QStringLiteral("https://example.com/")));
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), pageDeadline);
        const QString kept = documents.offer("not for you");
        QCOMPARE(readTwice(&other, kept), (QStringList{"failed", "failed"}));
        QVERIFY(documents.contains(kept));
        documents.withdraw(kept);
    }

    // The page answers the commands no host of this program sends yet, each as the envelope
    // says: a ping with its nonce, a search with its counts, a content request with its nonce
    // and the text; a command of another protocol version is dropped.
    void pageAnswersEveryCommand()
    {
        OBRECodeEditor editor;
        QSignalSpy ready(&editor, &EditorHostView::ready);
        editor.show();
        editor.setDocument({QStringLiteral("alpha beta alpha"), EditorLanguage::plainText, true, std::nullopt});
        QTRY_VERIFY_WITH_TIMEOUT(!ready.isEmpty(), pageDeadline);
        QWebEnginePage *page = editor.host().webView()->page();
        QVERIFY(waitForPaintedText(page, QStringLiteral("beta")));
        runScript(page, QStringLiteral("window.sentTexts = []; (function () { var post = window.obreBridgePost;"
                                       " window.obreBridgePost = function (t) { sentTexts.push(t); post(t); }; })();"
                                       " window.send = function (kind, payload, version) {"
                                       " window.obreEditor.dispatch({protocolVersion: version || 1, messageKind: kind,"
                                       " payload: payload}); }; true"));
        // The answers of one command, parsed, once they came.
        const auto answersTo = [&](const QString &command, const QString &kind) {
            runScript(page, QStringLiteral("sentTexts = []; ") + command + QStringLiteral("; true"));
            QVariantList found;
            (void)QTest::qWaitFor(
                [&] {
                    found = runScript(page, QStringLiteral("sentTexts.map(function (t) { return JSON.parse(t); })"
                                                           ".filter(function (m) { return m.messageKind === '%1'; })")
                                                .arg(kind))
                                .toList();
                    return !found.isEmpty();
                },
                2000);
            return found;
        };

        auto answers = answersTo(QStringLiteral("send('ping', {nonce: 'n-7'})"), QStringLiteral("pong"));
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers[0].toMap()[u"protocolVersion"_s].toInt(), 1);
        QCOMPARE(answers[0].toMap()[u"payload"_s].toMap()[u"nonce"_s].toString(), u"n-7"_s);

        answers = answersTo(QStringLiteral("send('find', {query: 'alpha'})"), QStringLiteral("findUpdated"));
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers[0].toMap()[u"payload"_s].toMap()[u"matches"_s].toInt(), 2);
        QCOMPARE(answers[0].toMap()[u"payload"_s].toMap()[u"current"_s].toInt(), 1);

        answers = answersTo(QStringLiteral("send('goto', {line: 1, column: 7})"), QStringLiteral("selectionChanged"));
        QVERIFY(!answers.isEmpty());
        const QVariantMap at = answers.last().toMap()[u"payload"_s].toMap();
        QCOMPARE(at[u"line"_s].toInt(), 1);
        QCOMPARE(at[u"column"_s].toInt(), 7);
        QCOMPARE(at[u"hasSelection"_s].toBool(), false);

        answers = answersTo(QStringLiteral("send('requestContent', {nonce: 'r-1'})"), QStringLiteral("contentChanged"));
        QCOMPARE(answers.size(), 1);
        const QVariantMap content = answers[0].toMap()[u"payload"_s].toMap();
        QCOMPARE(content[u"nonce"_s].toString(), u"r-1"_s);
        QCOMPARE(content[u"text"_s].toString(), u"alpha beta alpha"_s);
        QVERIFY(content.contains(u"revision"_s));

        runScript(page, QStringLiteral("send('setReadOnly', {readOnly: false}); true"));
        QTRY_COMPARE_WITH_TIMEOUT(
            runScript(page, QStringLiteral("monaco.editor.getEditors()[0].getOption(monaco.editor.EditorOption.readOnly)"))
                .toBool(),
            false, pageDeadline);

        QVERIFY(answersTo(QStringLiteral("send('ping', {nonce: 'n-8'}, 2)"), QStringLiteral("pong")).isEmpty());
    }

    // A page that never answers: the request fails, nothing is written.
    void contentRequestWithoutAnswerFails()
    {
        TypedFile typed;
        QVERIFY(typed.type());
        const QString &path = typed.path;
        LocalTextFileTabView &view = typed.view;
        QWebEnginePage *page = typed.page;
        runScript(page, QStringLiteral("(function(){var d=window.obreEditor.dispatch;"
                                       "window.obreEditor.dispatch=function(e){if(e.messageKind!=='requestContent')d(e);};"
                                       "return true;})()"));
        view.editor()->host().engine().setContentTimeout(300ms);

        std::optional<EditorTextResult> result;
        view.editor()->currentText([&](const EditorTextResult &text) { result = text; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), pageDeadline);
        QCOMPARE(*result, EditorTextResult(std::unexpected(EditorTextError::noAnswer)));

        QSignalSpy saved(&view, &LocalTextFileTabView::saveFinished);
        view.save();
        QTRY_VERIFY_WITH_TIMEOUT(!saved.isEmpty(), pageDeadline);
        QCOMPARE(saved.first().first().toBool(), false);
        QCOMPARE(view.saveStatus(), std::optional<QString>(QStringLiteral("Save failed: The editor did not answer.")));
        QCOMPARE(contents(path), QByteArray("keep me\n"));
        QVERIFY(view.isDirty());
    }

    // A page answering with an empty text while the tab knows of edits: the edits are saved,
    // not an empty file.
    void anEmptyAnswerSavesTheKnownEdits()
    {
        TypedFile typed;
        QVERIFY(typed.type());
        const QString &path = typed.path;
        LocalTextFileTabView &view = typed.view;
        QWebEnginePage *page = typed.page;
        runScript(page, QStringLiteral("(function(){var post=window.obreBridgePost;"
                                       "window.obreBridgePost=function(t){var m=JSON.parse(t);"
                                       "if(m.messageKind==='contentChanged'&&m.payload.nonce!==undefined){"
                                       "m.payload.text='';t=JSON.stringify(m);}post(t);};return true;})()"));

        QSignalSpy saved(&view, &LocalTextFileTabView::saveFinished);
        view.save();
        QTRY_VERIFY_WITH_TIMEOUT(!saved.isEmpty(), pageDeadline);
        QCOMPARE(saved.first().first().toBool(), true);
        QCOMPARE(contents(path), QByteArray("typed"));
        QVERIFY(!view.isDirty());
    }

    // The page's process dies: the host loads it again and the document comes back.
    void recoversFromACrashedPage()
    {
        MonacoHostStore store;
        PersistentMonacoView editor(QStringLiteral("crash-test"), store);
        QSignalSpy ready(&editor, &EditorHostView::ready);
        editor.resize(600, 300);
        editor.show();
        editor.setDocument({QStringLiteral("echo survived"), EditorLanguage::shell, true, QStringLiteral("obre-monaco://crash")});
        QTRY_VERIFY_WITH_TIMEOUT(!ready.isEmpty(), pageDeadline);
        QWebEnginePage *page = editor.host().webView()->page();
        QVERIFY(waitForPaintedText(page, QStringLiteral("survived")));

        QSignalSpy reloaded(&editor.host(), &MonacoHost::pageReloaded);
        const qint64 pid = page->renderProcessPid();
        QVERIFY(pid > 0);
        ready.clear();
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!reloaded.isEmpty(), pageDeadline);
        QTRY_VERIFY_WITH_TIMEOUT(!ready.isEmpty(), pageDeadline);
        QVERIFY(waitForPaintedText(page, QStringLiteral("survived")));
        std::optional<EditorTextResult> text;
        editor.currentText([&](const EditorTextResult &t) { text = t; });
        QTRY_VERIFY_WITH_TIMEOUT(text.has_value(), pageDeadline);
        QCOMPARE(*text, EditorTextResult(QStringLiteral("echo survived")));
        QCOMPARE(editor.host().reloadsInARow(), 0);
    }

    // However the page's process ended, the page is blank: the recovery runs once each time,
    // and a view without one stays as it is.
    void everyEndOfThePageProcessRunsTheRecovery()
    {
        EditorWebView view;
        emit view.page()->renderProcessTerminated(QWebEnginePage::CrashedTerminationStatus, 11);
        int recoveries = 0;
        view.onProcessTerminated = [&recoveries] { ++recoveries; };
        for (const auto status : {QWebEnginePage::NormalTerminationStatus, QWebEnginePage::AbnormalTerminationStatus,
                                  QWebEnginePage::CrashedTerminationStatus, QWebEnginePage::KilledTerminationStatus})
            emit view.page()->renderProcessTerminated(status, 0);
        QCOMPARE(recoveries, 4);
    }

    // A persistent editor keeps its page across views; releasing the key ends it.
    void hostsOutliveViewsUntilReleased()
    {
        MonacoHostStore store;
        QPointer<EditorWebView> page;
        {
            PersistentMonacoView first(QStringLiteral("k"), store);
            page = first.host().webView();
        }
        QVERIFY(page);
        QVERIFY(!page->parentWidget());
        {
            PersistentMonacoView second(QStringLiteral("k"), store);
            QCOMPARE(second.host().webView(), page.data());
            PersistentMonacoView third(QStringLiteral("k"), store);
            QCOMPARE(page->parentWidget(), &third); // the one made last shows it
        }
        store.releaseHost(QStringLiteral("k"));
        QVERIFY(!page);
    }

    // The Kubernetes workspace makes the drawer's and the ConfigMap preview's pages once per
    // run, keeping a host that a view already made.
    void kubernetesSurfacesArePrewarmedOnce()
    {
        const QString drawer = QStringLiteral("drawer-yaml");
        const QString preview = QStringLiteral("configmap-preview");
        MonacoHostStore store;
        std::shared_ptr<MonacoHost> shown;
        {
            PersistentMonacoView view(drawer, store);
            shown = MonacoHost::forKey(store, drawer);
        }
        MonacoHost::prewarmKubernetesSurfaces(store);
        QVERIFY(store.k8sSurfacesPrewarmed);
        QCOMPARE(store.hosts.size(), 2);
        QVERIFY(MonacoHost::forKey(store, drawer) == shown);
        const std::shared_ptr<MonacoHost> warmed = MonacoHost::forKey(store, preview);
        QVERIFY(warmed->webView());

        store.releaseHost(drawer);
        store.releaseHost(preview);
        MonacoHost::prewarmKubernetesSurfaces(store);
        QVERIFY(store.hosts.isEmpty());
    }

    // Bytes that are not UTF-8 text: the error screen and its Retry, which opens the file once
    // it has become text.
    void aFileThatIsNotTextShowsTheErrorScreen()
    {
        QTemporaryDir dir;
        const QString path = makeFile(dir, QStringLiteral("latin1.txt"), "caf\xE9\n", 0644);
        MonacoHostStore store;
        LocalTextFileTabView view(test::localTextFileTab(path), store);
        QSignalSpy loaded(&view, &LocalTextFileTabView::loaded);
        view.resize(1000, 650);
        view.show();
        QVERIFY(loaded.wait(pageDeadline));
        QCOMPARE(view.loadError(), std::optional<QString>(QStringLiteral("File is not valid UTF-8 text.")));
        QPushButton *retry = nullptr;
        for (QPushButton *button : view.findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("Retry"))
                retry = button;
        QVERIFY(retry && retry->isVisible());
        test::saveShot(view, QStringLiteral("local-text-file-not-text"));

        makeFile(dir, QStringLiteral("latin1.txt"), "caf\xC3\xA9\n", 0644);
        loaded.clear();
        retry->click();
        QVERIFY(loaded.wait(pageDeadline));
        QCOMPARE(view.loadError(), std::nullopt);
        QCOMPARE(view.editedText(), QStringLiteral("caf\u00E9\n"));
        QVERIFY(view.isWritable() && !view.isDirty());
    }

    // Reload reads the disk again at once while the file is clean; over unsaved edits it asks
    // first: declined, the edits stay; accepted, the disk's text replaces them.
    void reloadAsksBeforeDroppingEdits()
    {
        TypedFile typed;
        int asked = 0;
        bool discard = false;
        typed.view.confirmDiscard = [&](QWidget *) {
            ++asked;
            return discard;
        };
        QSignalSpy loaded(&typed.view, &LocalTextFileTabView::loaded);
        typed.page = showLoaded(typed.view, QSize(700, 400), QStringLiteral("keep"));
        QVERIFY(typed.page);

        makeFile(typed.dir, QStringLiteral("notes.txt"), "changed outside\n", 0644);
        QCOMPARE(typed.view.editedText(), QStringLiteral("keep me\n")); // no watching: only a reload shows it
        loaded.clear();
        typed.view.reload();
        QVERIFY(loaded.wait(pageDeadline));
        QCOMPARE(asked, 0);
        QCOMPARE(typed.view.editedText(), QStringLiteral("changed outside\n"));

        runScript(typed.page, QStringLiteral("monaco.editor.getEditors()[0].getModel().setValue('typed'); true"));
        QTRY_VERIFY_WITH_TIMEOUT(typed.view.isDirty(), pageDeadline);
        loaded.clear();
        typed.view.reload();
        QCOMPARE(asked, 1);
        QVERIFY(!typed.view.isLoading()); // no load was started
        QVERIFY(typed.view.isDirty());
        QCOMPARE(typed.view.editedText(), QStringLiteral("typed"));

        discard = true;
        typed.view.reload();
        QCOMPARE(asked, 2);
        QVERIFY(loaded.wait(pageDeadline));
        QVERIFY(!typed.view.isDirty());
        QCOMPARE(typed.view.editedText(), QStringLiteral("changed outside\n"));
    }

    // A tab without a path: the error screen, "Untitled", and nothing to reveal or open.
    void aTabWithoutAPathShowsItsErrorScreen()
    {
        MonacoHostStore store;
        LocalTextFileTabView view(test::localTextFileTab(QString()), store);
        QCOMPARE(view.loadError(), std::optional<QString>(QStringLiteral("No file path.")));
        QVERIFY(!view.isLoading());
        QCOMPARE(view.language(), EditorLanguage::plainText);
        auto *name = view.findChild<QLabel *>(QStringLiteral("fileName"));
        QVERIFY(name);
        QCOMPARE(name->text(), QStringLiteral("Untitled"));
        for (QToolButton *button : view.findChildren<QToolButton *>())
            if (button->text() == QStringLiteral("Reveal") || button->text() == QStringLiteral("Open Externally"))
                QVERIFY2(!button->isEnabled(), qPrintable(button->text()));
    }

    // Terraform, Helm templates and patches are edited as plain text; other files keep the
    // language their name gives.
    void editorLanguageOfTheFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<EditorLanguage>("language");
        QTest::newRow("terraform") << "main.tf" << EditorLanguage::plainText;
        QTest::newRow("helm") << "deployment.tpl" << EditorLanguage::plainText;
        QTest::newRow("diff") << "fix.patch" << EditorLanguage::plainText;
        QTest::newRow("yaml") << "values.yaml" << EditorLanguage::yaml;
    }
    void editorLanguageOfTheFile()
    {
        QFETCH(QString, name);
        QFETCH(EditorLanguage, language);
        QTemporaryDir dir;
        MonacoHostStore store;
        LocalTextFileTabView view(test::localTextFileTab(makeFile(dir, name, "x\n", 0644)), store);
        QCOMPARE(view.language(), language);
    }

    // Reveal shows the file itself selected in the file manager, not only its folder.
    void revealSelectsTheFile()
    {
        QTemporaryDir dir;
        const QString path = makeFile(dir, QStringLiteral("notes.txt"), "a\n", 0644);
        MonacoHostStore store;
        LocalTextFileTabView view(test::localTextFileTab(path), store);
        QStringList revealed;
        view.reveal = [&](const QString &shown) { revealed << shown; };
        QToolButton *reveal = nullptr;
        for (QToolButton *button : view.findChildren<QToolButton *>())
            if (button->text() == QStringLiteral("Reveal"))
                reveal = button;
        QVERIFY(reveal && reveal->isEnabled());
        reveal->click();
        QCOMPARE(revealed, QStringList{path});
        // Its half-point outline: "#34373F" at 40 %, at 20 % while disabled.
        const HairlineOutline *outline = HairlineOutline::of(reveal);
        QVERIFY(outline && !reveal->styleSheet().contains(QStringLiteral("0.5px")));
        QCOMPARE(outline->shownColor(), QColor(52, 55, 63, 102));
        reveal->setEnabled(false);
        QCOMPARE(outline->shownColor(), QColor(52, 55, 63, 51));
    }

    // A deep folder is shortened in its middle and a long name at its end, to the room the
    // buttons leave them; the toolbar never grows past a narrow tab, and a wide one shows both
    // whole.
    void aLongFolderGivesWayToTheButtons()
    {
        QTemporaryDir dir;
        QString folder = dir.path();
        for (int i = 0; i < 8; ++i)
            folder += QStringLiteral("/nested-folder-level-%1").arg(i);
        QVERIFY(QDir().mkpath(folder));
        const QString fileName = QStringLiteral("notes-from-the-quarterly-capacity-planning-review.txt");
        const QString path = folder + u'/' + fileName;
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        MonacoHostStore store;
        LocalTextFileTabView view(test::localTextFileTab(path), store);
        view.resize(640, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.width(), 640);
        auto *shown = view.findChild<QLabel *>(QStringLiteral("folderPath"));
        QVERIFY(shown);
        QTRY_VERIFY(shown->text().contains(QChar(0x2026)));
        QVERIFY(shown->text().startsWith(dir.path().left(4)));
        QVERIFY(shown->text().endsWith(QStringLiteral("level-7")));
        auto *name = view.findChild<QLabel *>(QStringLiteral("fileName"));
        QVERIFY(name);
        QVERIFY(name->text().startsWith(QStringLiteral("notes-")));
        QVERIFY(name->text().endsWith(QChar(0x2026)));
        for (QToolButton *button : view.findChildren<QToolButton *>())
            QVERIFY2(button->mapTo(&view, QPoint(button->width(), 0)).x() <= view.width(), qPrintable(button->text()));

        view.resize(1800, 300);
        QTRY_COMPARE(shown->text(), folder);
        QCOMPARE(name->text(), fileName);
    }

    // A page made ahead of time loads while hidden, goes to the next file opened, and another
    // takes its place; the spare goes with the store's other pages.
    void theNextFileTakesTheSparePage()
    {
        MonacoHostStore store;
        MonacoHost::keepSpare(store, 0ms);
        QTRY_VERIFY_WITH_TIMEOUT(store.spare, pageDeadline);
        const auto spare = std::static_pointer_cast<MonacoHost>(store.spare);
        QTRY_VERIFY_WITH_TIMEOUT(spare->webView()->bridge().isReady(), pageDeadline);

        QTemporaryDir dir;
        const QString path = makeFile(dir, QStringLiteral("a.sh"), "echo spare\n", 0644);
        LocalTextFileTabView view(test::localTextFileTab(path), store);
        QCOMPARE(&view.editor()->host(), spare.get());
        QCOMPARE(spare->key(), LocalTextFile::editorKey(path));
        QVERIFY(showLoaded(view, QSize(600, 300), QStringLiteral("spare")));
        QTRY_VERIFY_WITH_TIMEOUT(store.spare && store.spare != spare, pageDeadline);

        QPointer<EditorWebView> next = std::static_pointer_cast<MonacoHost>(store.spare)->webView();
        store.releaseAll();
        QVERIFY(!next);
    }

    // The pages share one process: a spare asked for while another page is being given a text
    // starts only once no page was given anything for a quiet while.
    void theSpareWaitsForAQuietMoment()
    {
        OBRECodeEditor busy;
        busy.resize(500, 200);
        busy.show();
        busy.setDocument({QStringLiteral("first text"), EditorLanguage::plainText, true, std::nullopt});
        QWebEnginePage *page = busy.host().webView()->page();
        QVERIFY(waitForPaintedText(page, QStringLiteral("first")));

        MonacoHostStore store;
        busy.setDocument({QStringLiteral("second text"), EditorLanguage::plainText, true, std::nullopt});
        MonacoHost::keepSpare(store, 0ms);
        QTRY_VERIFY_WITH_TIMEOUT(store.spare, pageDeadline);
        const auto since = EditorBridge::sinceLastDelivery();
        QVERIFY(since);
        QVERIFY2(*since >= MonacoHost::spareAfterQuiet, qPrintable(QString::number(since->count())));
        QVERIFY(waitForPaintedText(page, QStringLiteral("second")));
        store.releaseAll();
    }

    // The remote editor's clipboard follows the page's selection in UTF-16 units (a character
    // beyond the BMP counts two, a line break one) and falls to 0 when nothing is selected.
    void remoteEditorFollowsThePagesSelection()
    {
        RemoteFileEditorView view(QStringLiteral("notes.txt"), QStringLiteral("/srv/notes.txt"),
                                  QStringLiteral("h\u00e9llo \U0001F600 world\nline two\n"), false);
        QWebEnginePage *page = showRemote(view, QStringLiteral("world"));
        QVERIFY(page);
        QCOMPARE(view.clipboard()->selectionLength(), qsizetype(0));
        const auto select = [&](const char *range) {
            runScript(page, QStringLiteral("monaco.editor.getEditors()[0].setSelection(new monaco.Range(%1)); true")
                                .arg(QLatin1StringView(range)));
        };
        select("1, 1, 1, 9");
        QTRY_COMPARE_WITH_TIMEOUT(view.clipboard()->selectionLength(), qsizetype(8), pageDeadline);
        select("1, 1, 2, 5");
        QTRY_COMPARE_WITH_TIMEOUT(view.clipboard()->selectionLength(), qsizetype(19), pageDeadline);
        select("2, 3, 2, 3");
        QTRY_COMPARE_WITH_TIMEOUT(view.clipboard()->selectionLength(), qsizetype(0), pageDeadline);
    }

    // The page tells of an edit a moment later (longer for a long text): Save and Exit pressed
    // right after typing still take the last keystrokes.
    void remoteEditorSavesAndLeavesWithTheLastKeystrokes()
    {
        const QString original = QStringLiteral("port=1\n") + QStringLiteral("line\n").repeated(220000);
        RemoteFileEditorView view(QStringLiteral("app.conf"), QStringLiteral("/etc/app.conf"), original, false);
        QStringList saved;
        view.onSave = [&](const QString &text) { saved << text; };
        int asked = 0;
        view.askUnsaved = [&](QWidget *, const QString &) {
            ++asked;
            return RemoteFileEditorView::UnsavedAnswer::cancel;
        };
        QWebEnginePage *page = showRemote(view, QStringLiteral("port"));
        QVERIFY(page);
        const auto type = [&](const char *text) {
            runScript(page, QStringLiteral("monaco.editor.getEditors()[0].executeEdits('test',"
                                           "[{range: new monaco.Range(1,1,1,1), text: '%1'}]); true")
                                .arg(QLatin1StringView(text)));
        };

        type("# ");
        view.save();
        QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 1, pageDeadline);
        QCOMPARE(saved.first().left(9), QStringLiteral("# port=1\n"));
        QCOMPARE(saved.first().size(), original.size() + 2);
        view.saveFinished(true);
        QVERIFY(!view.isChanged());

        type("x");
        view.requestExit();
        QTRY_COMPARE_WITH_TIMEOUT(asked, 1, pageDeadline);
        QVERIFY(view.isChanged());
    }


    // The editor has one theme: a window with a light palette still gets the dark page.
    void pageIsDarkWhateverTheWindowPalette()
    {
        QTemporaryDir dir;
        const QString path = makeFile(dir, QStringLiteral("notes.txt"), "plain words\n", 0644);
        MonacoHostStore store;
        LocalTextFileTabView view(test::localTextFileTab(path), store);
        QPalette light = view.palette();
        light.setColor(QPalette::Window, Qt::white);
        view.setPalette(light);
        QWebEnginePage *page = showLoaded(view, QSize(700, 300), QStringLiteral("plain"));
        QVERIFY(page);
        QCOMPARE(runScript(page, QStringLiteral("document.body.classList.contains('light')")).toBool(), false);
        QCOMPARE(runScript(page, QStringLiteral("monaco.editor.getEditors()[0]._themeService.getColorTheme().themeName"))
                     .toString(),
                 QStringLiteral("obre-dark"));
    }
    // Pictures of a YAML and a shell file open in the tab.
    void screenshots_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("yaml") << "deployment.yaml"
                              << QByteArray("apiVersion: apps/v1\nkind: Deployment\nmetadata:\n  name: web\n"
                                            "  labels:\n    app: web\nspec:\n  replicas: 3\n  template:\n"
                                            "    spec:\n      containers:\n        - name: web\n"
                                            "          image: nginx:1.25\n          ports:\n"
                                            "            - containerPort: 80\n")
                              << 0644 << "Deployment";
        QTest::newRow("shell") << "rotate-logs.sh"
                               << QByteArray("#!/usr/bin/env bash\nset -euo pipefail\n\n# Keep a week of logs.\n"
                                             "for f in /var/log/app/*.log; do\n  gzip -9 \"$f\"\ndone\n"
                                             "find /var/log/app -name '*.gz' -mtime +7 -delete\necho \"done\"\n")
                               << 0444 << "pipefail";
        // Over the size limit: the beginning, read-only, under the notice.
        QByteArray large;
        for (int i = 0; large.size() <= 21 * 1024 * 1024; ++i)
            large += "service-" + QByteArray::number(i) + ":\n  image: registry.local/app:" + QByteArray::number(i)
                + "\n  replicas: 3\n";
        QTest::newRow("large") << "services.yaml" << large << 0644 << "service-0";
    }
    void screenshots()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, mode);
        QFETCH(QString, fragment);
        QTemporaryDir dir;
        const QString path = makeFile(dir, name, bytes, mode_t(mode));
        MonacoHostStore store;
        LocalTextFileTabView view(test::localTextFileTab(path), store);
        QWebEnginePage *page = showLoaded(view, QSize(900, 420), fragment);
        QVERIFY(page);
        const bool overLimit = bytes.size() > LocalTextFile::editableSizeLimit;
        if (::geteuid() != 0 || overLimit)
            QCOMPARE(view.isWritable(), (mode & 0200) != 0 && !overLimit);
        // A file it may not write: the badge, and a Save that stays off and says why.
        QToolButton *saveButton = nullptr;
        for (QToolButton *button : view.findChildren<QToolButton *>())
            if (button->text() == QStringLiteral("Save"))
                saveButton = button;
        QVERIFY(saveButton && !saveButton->isEnabled());
        QCOMPARE(saveButton->toolTip(), view.isWritable() ? QStringLiteral("Save (Ctrl+S)") : QStringLiteral("File is read-only"));
        bool badgeShown = false;
        for (QLabel *label : view.findChildren<QLabel *>())
            badgeShown |= label->text() == QStringLiteral("READ-ONLY") && label->isVisible();
        QCOMPARE(badgeShown, !view.isWritable());
        // Colours come a moment after the text: the page tokenizes in idle time (not files
        // this large).
        QVERIFY(overLimit || QTest::qWaitFor(
            [&] {
                return runScript(page, QStringLiteral("!!document.querySelector('.view-lines span span:not(.mtk1)')"))
                    .toBool();
            },
            pageDeadline));
        QTest::qWait(300); // the compositor's next frame
        test::saveShot(view, QStringLiteral("local-text-file-") + QString::fromLatin1(QTest::currentDataTag()));
    }
};

OBRE_TEST(EditorPageTest)
#include "EditorPageTest.moc"
