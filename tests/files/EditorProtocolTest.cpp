// The editor page's wire format, both ways, the asset scheme's resolver and its one-time
// document addresses.
#include "TestRegistry.h"

#include "files/editor/EditorAssetResolver.h"
#include "files/editor/EditorDocumentStore.h"
#include "files/editor/EditorLanguage.h"
#include "files/editor/EditorProtocol.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
namespace E = EditorEvent;
namespace C = EditorCommand;

Q_DECLARE_METATYPE(OutboundCommand)
Q_DECLARE_METATYPE(EditorInboundEvent)

namespace {

QString envelope(const char *kind, const char *payload)
{
    return QStringLiteral("{\"protocolVersion\":1,\"messageKind\":\"%1\"%2}")
        .arg(QLatin1String(kind), payload ? QStringLiteral(",\"payload\":") + QLatin1String(payload) : QString());
}

// A contentChanged message whose text makes the whole message exactly `bytes` UTF-8 bytes.
QString contentChangedOfSize(qsizetype bytes)
{
    const QString head = QStringLiteral("{\"protocolVersion\":1,\"messageKind\":\"contentChanged\",\"payload\":{\"revision\":1,\"text\":\"");
    const QString tail = QStringLiteral("\"}}");
    // "é" is two bytes: the limit counts bytes, not characters.
    const qsizetype room = bytes - head.toUtf8().size() - tail.toUtf8().size();
    return head + QString(room / 2, QChar(0xE9)) + QString(room % 2, u'a') + tail;
}

} // namespace

class EditorProtocolTest : public QObject {
    Q_OBJECT

private slots:
    void encodesEveryCommand_data()
    {
        QTest::addColumn<OutboundCommand>("command");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("payload");
        QTest::newRow("ping") << OutboundCommand{C::Ping{"n1"}} << "ping" << R"({"nonce":"n1"})";
        QTest::newRow("setContent") << OutboundCommand{C::SetContent{"a\nb", "yaml"}} << "setContent"
                                    << R"({"language":"yaml","text":"a\nb"})";
        QTest::newRow("setMode") << OutboundCommand{C::SetMode{EditorMode::diff}} << "setMode" << R"({"mode":"diff"})";
        QTest::newRow("setTheme") << OutboundCommand{C::SetTheme{"obre-dark"}} << "setTheme" << R"({"id":"obre-dark"})";
        QTest::newRow("setMinimapVisible") << OutboundCommand{C::SetMinimapVisible{false}} << "setMinimapVisible"
                                           << R"({"visible":false})";
        QTest::newRow("find") << OutboundCommand{C::Find{"x"}} << "find" << R"({"query":"x"})";
        QTest::newRow("goto") << OutboundCommand{C::Goto{12, 3}} << "goto" << R"({"column":3,"line":12})";
        QTest::newRow("goto past 2^53") << OutboundCommand{C::Goto{9007199254740993, 3}} << "goto"
                                        << R"({"column":3,"line":9007199254740993})";
        QTest::newRow("setModel") << OutboundCommand{C::SetModel{"", "t", "plaintext", true}} << "setModel"
                                  << R"({"language":"plaintext","readOnly":true,"text":"t","uri":""})";
        QTest::newRow("setReadOnly") << OutboundCommand{C::SetReadOnly{true}} << "setReadOnly" << R"({"readOnly":true})";
        QTest::newRow("requestContent") << OutboundCommand{C::RequestContent{"N"}} << "requestContent"
                                        << R"({"nonce":"N"})";
        QTest::newRow("foldAll") << OutboundCommand{C::FoldAll{}} << "foldAll" << "{}";
        QTest::newRow("unfoldAll") << OutboundCommand{C::UnfoldAll{}} << "unfoldAll" << "{}";
        QTest::newRow("setModel, text by address")
            << OutboundCommand{C::SetModel{"", "t", "yaml", false}} << "setModel"
            << R"({"language":"yaml","readOnly":false,"textURL":"obre-editor://app/doc/N","uri":""})";
        QTest::newRow("setContent, text by address") << OutboundCommand{C::SetContent{"t", "yaml"}} << "setContent"
                                                     << R"({"language":"yaml","textURL":"obre-editor://app/doc/N"})";
    }
    void encodesEveryCommand()
    {
        QFETCH(OutboundCommand, command);
        QFETCH(QString, kind);
        QFETCH(QString, payload);
        const bool byAddress = QByteArray(QTest::currentDataTag()).endsWith("by address");
        const QString text = encodedJSON(command, byAddress ? QStringLiteral("obre-editor://app/doc/N") : QString());
        QVERIFY(!text.contains(u'\n') || text.contains(QStringLiteral("\\n")));
        const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
        QCOMPARE(object.value(u"protocolVersion").toInteger(), 1);
        QCOMPARE(object.value(u"messageKind").toString(), kind);
        QCOMPARE(messageKind(command), kind);
        QCOMPARE(QString::fromUtf8(QJsonDocument(object.value(u"payload").toObject()).toJson(QJsonDocument::Compact)),
                 payload);
        // What the page reads back is what was sent.
        QCOMPARE(object.size(), 3);
    }

    void readsInboundMessages_data()
    {
        QTest::addColumn<QVariant>("body");
        QTest::addColumn<EditorInboundEvent>("expected");
        auto transport = [](EditorTransportEvent e) { return EditorInboundEvent{e}; };
        auto semantic = [](EditorSemanticEvent e) { return EditorInboundEvent{e}; };

        QTest::newRow("bridgeReady without payload") << QVariant(envelope("bridgeReady", nullptr))
                                                     << transport(E::BridgeReady{1});
        QTest::newRow("bridgeReady states its version") << QVariant(envelope("bridgeReady", R"({"protocolVersion":7})"))
                                                        << transport(E::BridgeReady{7});
        QTest::newRow("pageListening") << QVariant(envelope("pageListening", "{}")) << transport(E::PageListening{});
        QTest::newRow("version 2") << QVariant(QStringLiteral(R"({"protocolVersion":2,"messageKind":"bridgeReady","payload":{}})"))
                                   << transport(E::ProtocolMismatch{2});
        QTest::newRow("pong without payload") << QVariant(envelope("pong", nullptr)) << semantic(E::Pong{""});
        QTest::newRow("pong") << QVariant(envelope("pong", R"({"nonce":"a"})")) << semantic(E::Pong{"a"});
        QTest::newRow("selection") << QVariant(envelope("selectionChanged", R"({"line":3,"column":4,"hasSelection":true})"))
                                   << semantic(E::SelectionChanged{3, 4, true});
        QTest::newRow("selection with its length")
            << QVariant(envelope("selectionChanged", R"({"line":3,"column":4,"hasSelection":true,"selectionLength":7})"))
            << semantic(E::SelectionChanged{3, 4, true, 7});
        QTest::newRow("a length without a selection")
            << QVariant(envelope("selectionChanged", R"({"line":3,"column":4,"hasSelection":false,"selectionLength":7})"))
            << semantic(E::SelectionChanged{3, 4, false, 0});
        QTest::newRow("a negative length")
            << QVariant(envelope("selectionChanged", R"({"line":3,"column":4,"hasSelection":true,"selectionLength":-1})"))
            << transport(E::DecodeFailed{"payload for selectionChanged"});
        QTest::newRow("a length that is a text")
            << QVariant(envelope("selectionChanged", R"({"line":3,"column":4,"hasSelection":true,"selectionLength":"7"})"))
            << transport(E::DecodeFailed{"payload for selectionChanged"});
        QTest::newRow("selection with a fraction")
            << QVariant(envelope("selectionChanged", R"({"line":3.5,"column":4,"hasSelection":true})"))
            << transport(E::DecodeFailed{"payload for selectionChanged"});
        QTest::newRow("edit") << QVariant(envelope("contentChanged", R"({"text":"x","revision":2,"extra":[1]})"))
                              << semantic(E::ContentChanged{"x", 2, std::nullopt});
        QTest::newRow("answer") << QVariant(envelope("contentChanged", R"({"text":"","revision":2,"nonce":"N"})"))
                                << semantic(E::ContentChanged{"", 2, QString("N")});
        QTest::newRow("answer held by the page")
            << QVariant(envelope("contentChanged", R"({"textRef":"t7","revision":2,"nonce":"N"})"))
            << semantic(E::ContentChanged{"", 2, QString("N"), QString("t7")});
        QTest::newRow("text and a held text") << QVariant(envelope("contentChanged", R"({"text":"x","textRef":"t7","revision":2})"))
                                              << transport(E::DecodeFailed{"payload for contentChanged"});
        QTest::newRow("empty text key") << QVariant(envelope("contentChanged", R"({"textRef":"","revision":2})"))
                                        << transport(E::DecodeFailed{"payload for contentChanged"});
        QTest::newRow("edit without revision") << QVariant(envelope("contentChanged", R"({"text":"x"})"))
                                               << transport(E::DecodeFailed{"payload for contentChanged"});
        // Integers are 64-bit: past 2^53 they are read exactly, past 2^63 not at all.
        QTest::newRow("a 64-bit revision")
            << QVariant(envelope("contentChanged", R"({"text":"x","revision":9007199254740993})"))
            << semantic(E::ContentChanged{"x", 9007199254740993, std::nullopt});
        QTest::newRow("a revision past 64 bits")
            << QVariant(envelope("contentChanged", R"({"text":"x","revision":18446744073709551616})"))
            << transport(E::DecodeFailed{"payload for contentChanged"});
        QTest::newRow("edit without payload") << QVariant(envelope("contentChanged", nullptr))
                                              << transport(E::DecodeFailed{"payload for contentChanged"});
        QTest::newRow("find") << QVariant(envelope("findUpdated", R"({"matches":5,"current":1})"))
                              << semantic(E::FindUpdated{5, 1});
        QTest::newRow("find without current") << QVariant(envelope("findUpdated", R"({"matches":5})"))
                                              << transport(E::DecodeFailed{"payload for findUpdated"});
        QTest::newRow("script error") << QVariant(envelope("jsConsoleError", R"({"message":"boom","source":"a.js:1"})"))
                                      << transport(E::JSConsoleError{"boom", QString("a.js:1")});
        QTest::newRow("script error without message") << QVariant(envelope("jsConsoleError", R"({"source":"a.js"})"))
                                                      << transport(E::DecodeFailed{"payload for jsConsoleError"});
        QTest::newRow("kinds are case-sensitive") << QVariant(envelope("ContentChanged", R"({"text":"x","revision":1})"))
                                                  << transport(E::UnknownMessageKind{"ContentChanged"});
        QTest::newRow("an object, not text") << QVariant(QVariantMap{{"protocolVersion", 1}, {"messageKind", "pong"}})
                                             << transport(E::DecodeFailed{"body is not a String"});
        QTest::newRow("nothing") << QVariant() << transport(E::DecodeFailed{"body is not a String"});
        QTest::newRow("a lone surrogate") << QVariant(envelope("pong", R"({"nonce":"@"})").replace(u'@', QChar(0xD800)))
                                          << transport(E::DecodeFailed{"utf8 conversion failed"});
        QTest::newRow("exactly the limit is read")
            << QVariant(contentChangedOfSize(1'048'576)) << EditorInboundEvent{};
        QTest::newRow("one byte over the limit") << QVariant(contentChangedOfSize(1'048'577))
                                                 << transport(E::PayloadTooLarge{1'048'577});
    }
    void readsInboundMessages()
    {
        QFETCH(QVariant, body);
        QFETCH(EditorInboundEvent, expected);
        const EditorInboundEvent event = readInboundMessage(body);
        if (QByteArray(QTest::currentDataTag()) == "exactly the limit is read") {
            const auto *semantic = std::get_if<EditorSemanticEvent>(&event);
            QVERIFY(semantic && std::holds_alternative<E::ContentChanged>(*semantic));
            return;
        }
        QVERIFY(event == expected);
    }

    // Texts that are not a readable envelope say why, after "envelope: ".
    void refusesBadEnvelopes_data()
    {
        QTest::addColumn<QString>("body");
        QTest::newRow("not JSON") << "{";
        QTest::newRow("an array") << "[1]";
        QTest::newRow("no version") << R"({"messageKind":"pong"})";
        QTest::newRow("version as text") << R"({"protocolVersion":"1","messageKind":"pong"})";
        QTest::newRow("no kind") << R"({"protocolVersion":1})";
        QTest::newRow("version 2 without kind") << R"({"protocolVersion":2})";
    }
    void refusesBadEnvelopes()
    {
        QFETCH(QString, body);
        const EditorInboundEvent event = readInboundMessage(body);
        const auto *transport = std::get_if<EditorTransportEvent>(&event);
        QVERIFY(transport);
        const auto *failed = std::get_if<E::DecodeFailed>(transport);
        QVERIFY(failed);
        QVERIFY2(failed->reason.startsWith(QStringLiteral("envelope: ")), qPrintable(failed->reason));
    }

    void languages_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("pageId");
        QTest::newRow("upper-case extension") << "/x/notes.TXT" << "plainText" << "plaintext";
        QTest::newRow("no extension") << "/x/README" << "plainText" << "plaintext";
        QTest::newRow("Makefile") << "/x/Makefile" << "makefile" << "shell";
        QTest::newRow("GNUmakefile") << "/x/GNUmakefile" << "makefile" << "shell";
        QTest::newRow("unknown extension, name not whole") << "/x/Makefile.am" << "plainText" << "plaintext";
        QTest::newRow("extension wins over name") << "/x/Dockerfile.yaml" << "yaml" << "yaml";
        QTest::newRow("Containerfile") << "/x/Containerfile" << "dockerfile" << "dockerfile";
        QTest::newRow(".npmrc") << "/x/.npmrc" << "ini" << "ini";
        QTest::newRow(".env") << "/x/.env" << "ini" << "ini";
        QTest::newRow("helm template") << "/x/chart.tpl" << "helm" << "yaml";
        QTest::newRow("terraform") << "/x/main.tf" << "terraform" << "hcl";
        QTest::newRow("toml") << "/x/Cargo.toml" << "toml" << "ini";
        QTest::newRow("JSX") << "/x/app.JSX" << "javascript" << "javascript";
        QTest::newRow("shell") << "/x/deploy.sh" << "shell" << "shell";
    }
    void languages()
    {
        QFETCH(QString, path);
        QFETCH(QString, language);
        QFETCH(QString, pageId);
        const EditorLanguage found = languageForFilePath(path);
        QCOMPARE(editorLanguages.toRaw(found), language);
        QCOMPARE(monacoLanguageId(found), pageId);
    }

    void looksLikeText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("text");
        const QByteArray euro("\xE2\x82\xAC");
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9\n") << true;
        QTest::newRow("Latin-1") << QByteArray("caf\xE9\n") << false;
        QTest::newRow("zero byte early") << QByteArray("ab\0cd", 5) << false;
        QTest::newRow("zero byte after 4096") << QByteArray(4096, 'a') + QByteArray(1, '\0') << true;
        QTest::newRow("character cut at 4096") << QByteArray(4095, 'a') + euro << false;
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFkey: 1\n") << true;
        QTest::newRow("a replacement character in the text") << QByteArray("a\xEF\xBF\xBD" "b") << true;
        QTest::newRow("encoded surrogate") << QByteArray("a\xED\xA0\x80" "b") << false;
    }
    void looksLikeText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, text);
        QCOMPARE(obre::looksLikeText(bytes), text);
    }

    void resolvesAssets_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected"); // "allow <relative path> <type>" or the reason
        QTest::newRow("the page") << "obre-editor://app/obre/index.html" << "allow obre/index.html text/html";
        QTest::newRow("scheme and host in capitals") << "OBRE-EDITOR://APP/obre/index.html"
                                                     << "allow obre/index.html text/html";
        QTest::newRow("capital extension") << "obre-editor://app/obre/PAGE.HTML" << "allow obre/PAGE.HTML text/html";
        QTest::newRow("wasm") << "obre-editor://app/vs/x.wasm" << "allow vs/x.wasm application/wasm";
        QTest::newRow("no extension") << "obre-editor://app/vs/LICENSE" << "allow vs/LICENSE application/octet-stream";
        QTest::newRow("query and fragment play no part") << "obre-editor://app/vs/loader.js?v=1#top"
                                                         << "allow vs/loader.js application/javascript";
        QTest::newRow("escaped name") << "obre-editor://app/vs/a%20b.css" << "allow vs/a b.css text/css";
        QTest::newRow("other scheme") << "https://app/obre/index.html" << "scheme 'https' != 'obre-editor'";
        QTest::newRow("other host") << "obre-editor://evil/obre/index.html" << "host 'evil' != 'app'";
        QTest::newRow("bare") << "obre-editor://app" << "empty path";
        QTest::newRow("bare with slash") << "obre-editor://app/" << "empty path";
        QTest::newRow("dot-dot segment") << "obre-editor://app/obre/../../etc/passwd" << "'..' segment in path";
        QTest::newRow("dot-dot in a name") << "obre-editor://app/obre/a..b.js" << "'..' segment in path";
        QTest::newRow("escaped dots") << "obre-editor://app/obre/%2E%2E/x" << "'..' segment in path";
        QTest::newRow("escaped line feed") << "obre-editor://app/obre/a%0Ab.js" << "control character in path";
        QTest::newRow("escaped delete") << "obre-editor://app/obre/a%7Fb.js" << "control character in path";
        QTest::newRow("a folder") << "obre-editor://app/obre" << "not a regular file: obre";
        QTest::newRow("missing file") << "obre-editor://app/obre/missing.js" << "not a regular file: missing.js";
    }
    void resolvesAssets()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QTemporaryDir root;
        QDir(root.path()).mkpath(QStringLiteral("obre"));
        QDir(root.path()).mkpath(QStringLiteral("vs"));
        for (const char *file : {"obre/index.html", "obre/PAGE.HTML", "vs/x.wasm", "vs/LICENSE", "vs/loader.js", "vs/a b.css"}) {
            QFile f(root.filePath(QString::fromLatin1(file)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const EditorAssets::Resolution resolution = EditorAssets::resolve(QUrl(url), root.path());
        QString got;
        if (const auto *allow = std::get_if<EditorAssets::Allow>(&resolution))
            got = QStringLiteral("allow ") + QDir(root.path()).relativeFilePath(allow->filePath) + u' ' + allow->mimeType;
        else
            got = std::get<EditorAssets::Deny>(resolution).reason;
        QCOMPARE(got, expected);
    }

    void documentRequests_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("initiator");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("expected"); // the nonce, or the reason
        const QString nonce = QStringLiteral("0123456789abcdef0123456789abcdef");
        const QString address = QStringLiteral("obre-editor://app/doc/") + nonce;
        QTest::newRow("the page reads") << address << "obre-editor://app" << QByteArray("GET") << nonce;
        QTest::newRow("initiator in capitals") << address << "OBRE-EDITOR://APP" << QByteArray("GET") << nonce;
        QTest::newRow("no initiator") << address << "" << QByteArray("GET") << "initiator '' is not the editor page";
        QTest::newRow("a web site") << address << "https://example.com" << QByteArray("GET")
                                    << "initiator 'https://example.com' is not the editor page";
        QTest::newRow("another editor host") << address << "obre-editor://evil" << QByteArray("GET")
                                             << "initiator 'obre-editor://evil' is not the editor page";
        QTest::newRow("opaque origin") << address << "null" << QByteArray("GET") << "initiator 'null' is not the editor page";
        QTest::newRow("POST") << address << "obre-editor://app" << QByteArray("POST") << "method POST";
        QTest::newRow("query") << address + QStringLiteral("?x=1") << "obre-editor://app" << QByteArray("GET")
                               << "query or fragment";
        QTest::newRow("short nonce") << "obre-editor://app/doc/0123" << "obre-editor://app" << QByteArray("GET")
                                     << "not a document nonce";
        QTest::newRow("capital hex") << "obre-editor://app/doc/0123456789ABCDEF0123456789ABCDEF" << "obre-editor://app"
                                     << QByteArray("GET") << "not a document nonce";
        QTest::newRow("deeper path") << address + QStringLiteral("/x") << "obre-editor://app" << QByteArray("GET")
                                     << "not a document nonce";
        QTest::newRow("escaped slash") << "obre-editor://app/doc/..%2Fobre%2Findex.html" << "obre-editor://app"
                                       << QByteArray("GET") << "not a document nonce";
        QTest::newRow("other host") << "obre-editor://evil/doc/" + nonce << "obre-editor://app" << QByteArray("GET")
                                    << "not an editor address";
    }
    void documentRequests()
    {
        QFETCH(QString, url);
        QFETCH(QString, initiator);
        QFETCH(QByteArray, method);
        QFETCH(QString, expected);
        const auto nonce = EditorDocumentStore::requestedNonce(QUrl(url), QUrl(initiator), method);
        QCOMPARE(nonce ? *nonce : nonce.error(), expected);
    }

    // Each text is handed out once; nonces are unguessable and name only what was offered.
    void documentsAreReadOnce()
    {
        EditorDocumentStore store;
        const QByteArray text = QByteArray("caf\xC3\xA9\r\n") + QByteArray(100'000, 'x');
        const QString first = store.offer(text);
        const QString second = store.offer(QByteArray("other"));
        QVERIFY(first != second);
        QCOMPARE(first.size(), 32);
        const auto request = EditorDocumentStore::requestedNonce(EditorDocumentStore::address(first),
                                                                 QUrl(QStringLiteral("obre-editor://app")), "GET");
        QCOMPARE(request.value_or(QString()), first);
        QCOMPARE(store.take(first), std::optional(text));
        QCOMPARE(store.take(first), std::nullopt);
        store.withdraw(second);
        QCOMPARE(store.take(second), std::nullopt);
        QVERIFY(!EditorDocumentStore::isDocumentAddress(EditorAssets::pageUrl()));
    }

    void withoutAssetsEverythingFails()
    {
        const auto resolution = EditorAssets::resolve(EditorAssets::pageUrl(), std::nullopt);
        QCOMPARE(std::get<EditorAssets::Deny>(resolution).reason,
                 QStringLiteral("EditorAssets bundle resource missing \u2014 the asset folder may not be installed"));
        QCOMPARE(EditorAssets::pageUrl().toString(), QStringLiteral("obre-editor://app/obre/index.html"));
    }
};

OBRE_TEST(EditorProtocolTest)
#include "EditorProtocolTest.moc"
