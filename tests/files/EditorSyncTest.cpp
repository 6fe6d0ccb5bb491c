// The bridge and the sync engine against a page stand-in that records the scripts it is given.
#include "TestRegistry.h"

#include "files/editor/EditorBridge.h"
#include "files/editor/EditorDocumentStore.h"
#include "files/editor/MonacoSyncEngine.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace obre;

namespace {

// Records each dispatched envelope's kind and payload; answers evaluation with `error`.
struct FakePage {
    QStringList kinds;
    QList<QJsonObject> payloads;
    std::optional<QString> error;
    QHash<QString, QString> held;  // texts the page holds by key
    QStringList takes;             // keys asked for
    bool answersTakes = true;

    EditorBridge::TextTaker taker()
    {
        return [this](const QString &key, auto done) {
            takes << key;
            if (answersTakes)
                done(held.contains(key) ? std::optional(held.take(key)) : std::nullopt);
        };
    }

    EditorBridge::ScriptRunner runner()
    {
        return [this](const QString &script, auto done) {
            const QString prefix = QStringLiteral("window.obreEditor.dispatch(");
            const QString json = script.mid(prefix.size(), script.size() - prefix.size() - 2);
            const QJsonObject envelope = QJsonDocument::fromJson(json.toUtf8()).object();
            kinds << envelope.value(u"messageKind").toString();
            payloads << envelope.value(u"payload").toObject();
            done(error);
        };
    }
};

QString ready()
{
    return QStringLiteral(R"({"protocolVersion":1,"messageKind":"bridgeReady","payload":{"protocolVersion":1}})");
}

QString answer(const QString &text, const QString &nonce, const char *member = "text")
{
    QJsonObject payload{{QLatin1String(member), text}, {"revision", 1}};
    if (!nonce.isEmpty())
        payload.insert("nonce", nonce);
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"protocolVersion", 1}, {"messageKind", "contentChanged"}, {"payload", payload}})
            .toJson(QJsonDocument::Compact));
}

EditorDocument doc(const QString &text, EditorLanguage language = EditorLanguage::yaml, bool editable = true,
                   std::optional<QString> uri = QStringLiteral("obre-monaco://a"))
{
    return {text, language, editable, uri};
}

struct Rig {
    FakePage page;
    EditorBridge bridge;
    MonacoSyncEngine engine;
    QStringList edits;

    Rig()
    {
        bridge.attach(page.runner(), page.taker());
        engine.attach(&bridge);
    }
    void update(const EditorDocument &d, OBREEditorController *controller = nullptr)
    {
        engine.update(d, controller, [this](const QString &t) { edits << t; }, nullptr);
    }
};

} // namespace

class EditorSyncTest : public QObject {
    Q_OBJECT

private slots:
    // Held back until the page says it is ready, then sent in order.
    void commandsWaitForReadiness()
    {
        Rig r;
        QStringList seenAtReady;
        r.bridge.onTransport = [&](const EditorTransportEvent &) { seenAtReady = r.page.kinds; };
        r.bridge.send(EditorCommand::SetModel{"", "a", "yaml", false});
        r.bridge.send(EditorCommand::SetContent{"b", "yaml"});
        QVERIFY(r.page.kinds.isEmpty());
        r.bridge.receive(ready());
        QVERIFY(seenAtReady.isEmpty()); // the handler hears of readiness first
        QCOMPARE(r.page.kinds, (QStringList{"setModel", "setContent"}));
        QVERIFY(r.bridge.isReady());

        r.bridge.detach();
        r.bridge.send(EditorCommand::SetReadOnly{true});
        QCOMPARE(r.page.kinds.size(), 2);
        QCOMPARE(r.bridge.pendingCount(), 0);
    }

    // Detaching forgets what was held back; attaching again keeps the page's readiness, so a
    // bridge whose page was ready sends at once.
    void detachDropsTheQueueAndKeepsReadiness()
    {
        FakePage page;
        EditorBridge bridge;
        bridge.attach(page.runner(), page.taker());
        bridge.send(EditorCommand::SetReadOnly{true});
        bridge.send(EditorCommand::SetReadOnly{false});
        bridge.detach();
        bridge.detach();
        QCOMPARE(bridge.pendingCount(), 0);
        bridge.receive(ready()); // a detached bridge hears nothing
        QVERIFY(!bridge.isReady());
        bridge.attach(page.runner(), page.taker());
        bridge.receive(ready());
        QVERIFY(page.kinds.isEmpty()); // the commands from before the detach are gone

        bridge.detach();
        bridge.attach(page.runner(), page.taker());
        QVERIFY(bridge.isReady());
        bridge.send(EditorCommand::SetContent{"b", "yaml"});
        QCOMPARE(page.kinds, QStringList{"setContent"});
    }

    // A reload (or a crash) makes the bridge wait again for the new page, instead of sending
    // to a page that cannot run the commands yet.
    void reloadHoldsCommandsAgain()
    {
        Rig r;
        r.bridge.receive(ready());
        r.bridge.send(EditorCommand::SetReadOnly{true});
        QCOMPARE(r.page.kinds.size(), 1);
        r.bridge.pageLoadStarted();
        r.bridge.send(EditorCommand::SetReadOnly{false});
        QCOMPARE(r.page.kinds.size(), 1);
        QCOMPARE(r.bridge.pendingCount(), 1);
        r.bridge.receive(QStringLiteral(R"({"protocolVersion":2,"messageKind":"bridgeReady","payload":{}})"));
        QVERIFY(!r.bridge.isReady());
        r.bridge.receive(ready());
        QCOMPARE(r.page.kinds, (QStringList{"setReadOnly", "setReadOnly"}));
    }

    // A page that listens before its editor exists takes the commands at once (it holds them
    // and reads their texts meanwhile); readiness still waits for the editor, and a reload
    // holds commands again until the new page listens.
    void listeningPageTakesCommandsBeforeItsEditor()
    {
        Rig r;
        EditorDocumentStore documents;
        r.bridge.setDocumentStore(&documents);
        r.bridge.send(EditorCommand::SetTheme{"obre-dark"});
        QVERIFY(r.page.kinds.isEmpty());
        r.bridge.receive(QStringLiteral(R"({"protocolVersion":1,"messageKind":"pageListening","payload":{}})"));
        QVERIFY(r.bridge.isListening());
        QVERIFY(!r.bridge.isReady());
        const QString longText(EditorProtocol::inlineTextLimit + 1, u'x');
        r.bridge.send(EditorCommand::SetModel{"", longText, "yaml", false});
        QCOMPARE(r.page.kinds, (QStringList{"setTheme", "setModel"}));
        const QUrl address(r.page.payloads.last().value(u"textURL").toString());
        QVERIFY(documents.contains(address.path().section(u'/', -1)));

        r.bridge.receive(ready());
        QVERIFY(r.bridge.isReady());
        QCOMPARE(r.page.kinds.size(), 2); // nothing sent twice

        r.bridge.pageLoadStarted();
        QVERIFY(!r.bridge.isListening());
        r.bridge.send(EditorCommand::SetReadOnly{true});
        QCOMPARE(r.page.kinds.size(), 2);
        r.bridge.receive(QStringLiteral(R"({"protocolVersion":1,"messageKind":"pageListening","payload":{}})"));
        QCOMPARE(r.page.kinds, (QStringList{"setTheme", "setModel", "setReadOnly"}));
    }

    // A long text waits in the store under the address its command names, once; what the page
    // did not read before it reloaded is forgotten.
    void longTextsTravelByAddress()
    {
        Rig r;
        EditorDocumentStore store;
        r.bridge.setDocumentStore(&store);
        r.bridge.receive(ready());
        const QString longText = QString(EditorProtocol::inlineTextLimit, u'x') + QStringLiteral("\u00e9\r\n");
        const QString shortText = QString(EditorProtocol::inlineTextLimit, u'y');
        r.bridge.send(EditorCommand::SetModel{"", longText, "yaml", false});
        r.bridge.send(EditorCommand::SetContent{shortText, "yaml"});
        r.bridge.send(EditorCommand::SetContent{longText, "yaml"});
        QCOMPARE(r.page.payloads.size(), 3);
        QVERIFY(!r.page.payloads[0].contains(u"text"));
        QCOMPARE(r.page.payloads[1].value(u"text").toString(), shortText);
        const QUrl first(r.page.payloads[0].value(u"textURL").toString());
        const QUrl second(r.page.payloads[2].value(u"textURL").toString());
        const auto nonce = EditorDocumentStore::requestedNonce(first, QUrl(QStringLiteral("obre-editor://app")), "GET");
        QVERIFY(nonce);
        QCOMPARE(store.take(*nonce), std::optional(longText.toUtf8()));
        QCOMPARE(store.take(*nonce), std::nullopt);
        r.bridge.pageLoadStarted();
        const auto unread = EditorDocumentStore::requestedNonce(second, QUrl(QStringLiteral("obre-editor://app")), "GET");
        QVERIFY(unread);
        QVERIFY(!store.contains(*unread));
    }

    void evaluationErrorsAreReported()
    {
        Rig r;
        r.page.error = QStringLiteral("dispatch is not a function");
        QStringList reasons;
        r.bridge.receive(ready());
        r.bridge.onTransport = [&](const EditorTransportEvent &e) {
            if (const auto *failed = std::get_if<EditorEvent::DecodeFailed>(&e))
                reasons << failed->reason;
        };
        r.bridge.send(EditorCommand::FoldAll{});
        QTRY_COMPARE(reasons, QStringList{"evaluateJavaScript: dispatch is not a function"});
    }

    // The engine sends only what changed.
    void sendsTheDifference()
    {
        Rig r;
        r.bridge.receive(ready());
        r.update(doc("a: 1"));
        QCOMPARE(r.page.kinds, QStringList{"setModel"});
        QCOMPARE(r.page.payloads.last().value("language").toString(), QStringLiteral("yaml"));
        r.update(doc("a: 1"));
        QCOMPARE(r.page.kinds.size(), 1);
        r.update(doc("a: 1", EditorLanguage::yaml, false));
        QCOMPARE(r.page.kinds.last(), QStringLiteral("setReadOnly"));
        QCOMPARE(r.page.kinds.size(), 2);
        // yaml and helm share the page's identifier, yet the language changed.
        r.update(doc("a: 1", EditorLanguage::helm, false));
        QCOMPARE(r.page.kinds.last(), QStringLiteral("setContent"));
        QCOMPARE(r.page.kinds.size(), 3);
        r.update(doc("a: 1", EditorLanguage::helm, false, std::nullopt));
        QCOMPARE(r.page.kinds.last(), QStringLiteral("setModel"));
        QCOMPARE(r.page.payloads.last().value("uri").toString(), QString());

        // An edit in the page reaches the host and does not come back.
        r.bridge.receive(answer("a: 2", QString()));
        QCOMPARE(r.edits, QStringList{"a: 2"});
        const qsizetype sent = r.page.kinds.size();
        r.update(doc("a: 2", EditorLanguage::helm, false, std::nullopt));
        QCOMPARE(r.page.kinds.size(), sent);

        r.engine.reset();
        r.update(doc("a: 2", EditorLanguage::helm, false, std::nullopt));
        QCOMPARE(r.page.kinds.last(), QStringLiteral("setModel"));
    }

    // Each document has a model of its own, even when two hold the same text; the page keeps
    // undo history and markers per model.
    void anotherDocumentAddressGetsItsOwnModel()
    {
        Rig r;
        r.bridge.receive(ready());
        const QList<std::pair<std::optional<QString>, QString>> steps{
            {QStringLiteral("obre-monaco://a"), QStringLiteral("setModel")},
            {QStringLiteral("obre-monaco://b"), QStringLiteral("setModel")},
            {QStringLiteral("obre-monaco://b"), QString()},
            {std::nullopt, QStringLiteral("setModel")},
            {std::nullopt, QString()},
            {QStringLiteral("obre-monaco://b"), QStringLiteral("setModel")},
        };
        for (const auto &[uri, expected] : steps) {
            const qsizetype before = r.page.kinds.size();
            r.update(doc("same", EditorLanguage::yaml, true, uri));
            const QString sent = r.page.kinds.size() > before ? r.page.kinds.last() : QString();
            QCOMPARE(sent, expected);
            QCOMPARE(r.page.kinds.size() - before, expected.isEmpty() ? 0 : 1);
            if (!expected.isEmpty())
                QCOMPARE(r.page.payloads.last().value("uri").toString(), uri.value_or(QString()));
        }
    }

    // Readiness reaches the host at once when the page says so, and after each update later,
    // each update's own handler.
    void readinessReachesTheHandlerOfEachUpdate()
    {
        Rig r;
        QStringList heard;
        const auto handler = [&heard](const QString &name) { return [&heard, name] { heard << name; }; };
        r.engine.update(doc("a"), nullptr, nullptr, handler("first"));
        QVERIFY(heard.isEmpty());
        r.bridge.receive(ready());
        QCOMPARE(heard, QStringList{"first"});

        heard.clear();
        r.engine.update(doc("a"), nullptr, nullptr, handler("first"));
        r.engine.update(doc("a"), nullptr, nullptr, handler("second"));
        QVERIFY(heard.isEmpty()); // later, not from inside the update
        QTRY_COMPARE(heard, (QStringList{"first", "second"}));
        r.engine.update(doc("a"), nullptr, nullptr, nullptr);
        QTest::qWait(20);
        QCOMPARE(heard.size(), 2);
    }

    void updateBeforeAttachDoesNothing()
    {
        FakePage page;
        EditorBridge bridge;
        bridge.attach(page.runner());
        bridge.receive(ready());
        MonacoSyncEngine engine;
        engine.update(doc("x"), nullptr, nullptr, nullptr);
        QVERIFY(page.kinds.isEmpty());
    }

    // "The document is empty" is an answer; no answer is an error nobody can save.
    void contentRequests()
    {
        Rig r;
        r.bridge.receive(ready());
        r.update(doc("x"));
        OBREEditorController controller;
        QList<EditorTextResult> results;
        controller.currentText([&](const EditorTextResult &t) { results << t; });
        QCOMPARE(results.size(), 1);
        QCOMPARE(results[0], EditorTextResult(std::unexpected(EditorTextError::noEditor)));

        r.update(doc("x"), &controller);
        controller.currentText([&](const EditorTextResult &t) { results << t; });
        controller.currentText([&](const EditorTextResult &t) { results << t; });
        QCOMPARE(r.page.kinds.count("requestContent"), 2);
        const QString first = r.page.payloads.at(r.page.kinds.lastIndexOf("requestContent") - 1).value("nonce").toString();
        const QString second = r.page.payloads.last().value("nonce").toString();
        QVERIFY(first != second);
        QCOMPARE(first.size(), 36);
        r.bridge.receive(answer("", second));
        r.bridge.receive(answer("whole", first));
        QCOMPARE(results.size(), 3);
        QCOMPARE(results[1], EditorTextResult(QString()));
        QCOMPARE(results[2], EditorTextResult(QStringLiteral("whole")));
        QVERIFY(r.edits.isEmpty());

        // No answer in time: an error; the late answer is taken as an edit.
        r.engine.setContentTimeout(std::chrono::milliseconds(50));
        controller.currentText([&](const EditorTextResult &t) { results << t; });
        const QString late = r.page.payloads.last().value("nonce").toString();
        QTRY_COMPARE(results.size(), 4);
        QCOMPARE(results[3], EditorTextResult(std::unexpected(EditorTextError::noAnswer)));
        r.bridge.receive(answer("late", late));
        QCOMPARE(r.edits, QStringList{"late"});

        // Reset and detach fail what is open.
        controller.currentText([&](const EditorTextResult &t) { results << t; });
        r.engine.reset();
        QCOMPARE(results.size(), 5);
        QCOMPARE(results[4], EditorTextResult(std::unexpected(EditorTextError::pageReset)));
        controller.currentText([&](const EditorTextResult &t) { results << t; });
        r.engine.detach();
        QCOMPARE(results.size(), 6);
        QCOMPARE(results[5], EditorTextResult(std::unexpected(EditorTextError::pageReset)));
    }

    // A long answer or edit stays in the page until taken; events keep their order meanwhile,
    // and what the page no longer holds (or an old page's text) is never taken as the text.
    void heldTextsAreTakenInOrder()
    {
        Rig r;
        r.bridge.receive(ready());
        OBREEditorController controller;
        r.update(doc("x"), &controller);
        QList<EditorTextResult> results;
        controller.currentText([&](const EditorTextResult &t) { results << t; });
        const QString nonce = r.page.payloads.last().value("nonce").toString();
        const QString longText = QString(100'000, u'\u00e9') + QStringLiteral("\r\n");
        r.page.held.insert("held1", longText);
        r.page.held.insert("held2", QStringLiteral("edited"));
        r.bridge.receive(answer("held1", nonce, "textRef"));
        r.bridge.receive(answer("inline edit", QString()));
        r.bridge.receive(answer("held2", QString(), "textRef"));
        QVERIFY(results.isEmpty());
        QTRY_COMPARE(results.size(), 1);
        QCOMPARE(results[0], EditorTextResult(longText));
        QTRY_COMPARE(r.edits, (QStringList{"inline edit", "edited"}));
        QCOMPARE(r.page.takes, (QStringList{"held1", "held2"}));

        QStringList reasons;
        r.bridge.onTransport = [&](const EditorTransportEvent &e) {
            if (const auto *failed = std::get_if<EditorEvent::DecodeFailed>(&e))
                reasons << failed->reason;
        };
        r.bridge.receive(answer("held9", QString(), "textRef"));
        QTRY_COMPARE(reasons, QStringList{"the page no longer holds text held9"});

        r.page.answersTakes = false;
        r.bridge.receive(answer("held3", QString(), "textRef"));
        r.bridge.pageLoadStarted();
        r.bridge.receive(answer("after reload", QString()));
        QCOMPARE(r.edits.last(), QStringLiteral("after reload"));
        QCOMPARE(r.edits.size(), 3);
    }

    void controllerOfAGoneEngineFailsAtOnce()
    {
        FakePage page;
        EditorBridge bridge;
        bridge.attach(page.runner());
        OBREEditorController controller;
        {
            MonacoSyncEngine engine;
            engine.attach(&bridge);
            engine.update(doc("x"), &controller, nullptr, nullptr);
        }
        std::optional<EditorTextResult> result;
        controller.currentText([&](const EditorTextResult &t) { result = t; });
        QVERIFY(result);
        QCOMPARE(*result, EditorTextResult(std::unexpected(EditorTextError::noEditor)));
    }
};

OBRE_TEST(EditorSyncTest)
#include "EditorSyncTest.moc"
