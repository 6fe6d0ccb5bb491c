/*
 * Exercises KubernetesAPIClient end to end: typed reads, writes, paging, credentials, addresses,
 * service-proxy requests, the mapping of HTTP statuses to errors and the exact lines written to
 * the debug log. Most tests start a K8sServerFixture, drive a client through run() and then look
 * at the answer, at the requests the server recorded and at its stored objects. Others call the
 * client's address, response-check or certificate functions directly and need no server.
 * K8sDebugLog::shared() is common to all of them, so tests that look for their own lines clear it
 * first.
 */
#include "DiagnosticCapture.h"
#include "KubernetesClientFixture.h"
#include "TestRegistry.h"
#include "kubernetes/client/K8sTlsTrust.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

#include <array>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// A Vault stand-in: answers with a token or an error and counts its reads.
class FakeSecretSource : public K8sSecretSource {
public:
    // Starts as the token the fixture's server accepts. Tests replace it with another token, or
    // with an unexpected value to play a store that fails.
    std::expected<QString, QString> answer = QStringLiteral("static-token");
    // Shows whether the client used its cached token or asked the store again.
    int reads = 0;
    QString lastReference;
    QString lastHost;

    // The strings are taken by value: a coroutine keeps its value parameters in its own frame,
    // while references could outlive what they point to. The answer is copied out, so repeated
    // reads give the same result.
    QCoro::Task<std::expected<QString, QString>> resolveSecret(QString reference, QString host, QUuid) override
    {
        ++reads;
        lastReference = reference;
        lastHost = host;
        co_return answer;
    }
};

} // namespace

// Typed requests, writes and error mapping against the Kubernetes test server.
class KubernetesClientTest : public QObject {
    Q_OBJECT

private slots:
    void readsAndErrorMapping()
    {
        K8sServerFixture fixture;
        auto client = fixture.client();
        QCOMPARE(run(client->serverVersion()).value(), QString("v1.29.3"));

        // The type name plays no part in decoding, which countItems does; it labels the debug log
        // entry when decoding fails.
        const auto pods = run(client->request<int>("/api/v1/pods", countItems, "KubeList<Pod>"));
        QCOMPARE(pods.value(), 7);
        const auto shopPods = run(client->request<int>("/api/v1/namespaces/shop/pods", countItems, "KubeList<Pod>"));
        QCOMPARE(shopPods.value(), 4);
        // The newest recorded request is the shop list just read, so its headers are those of a
        // typed read.
        const HttpRequest sent = fixture.server.http().requests().last();
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer static-token"));
        QCOMPARE(sent.header("Accept"), QByteArray("application/json"));

        const auto missing = run(client->getJson("/api/v1/namespaces/shop/pods/missing"));
        // The error carries the path asked for, so the caller's message can name the object
        // without keeping the path itself.
        QCOMPARE(missing.error(), KubernetesError::notFound("/api/v1/namespaces/shop/pods/missing"));
        QCOMPARE(missing.error().description(), QString("Not found: /api/v1/namespaces/shop/pods/missing"));

        // The error text carries the Status body as it came.
        fixture.server.failResource.insert("pods", 403);
        const auto forbidden = run(client->getJson("/api/v1/pods"));
        QCOMPARE(forbidden.error().kind, KubernetesError::Kind::forbidden);
        const QString refusal = forbidden.error().description();
        // The quotes around test-user are still escaped as \" in the text, which shows the JSON
        // body was passed on as it came and not parsed.
        QVERIFY2(refusal.startsWith(u"Forbidden: /api/v1/pods: {"_s) && refusal.contains(u"\"kind\":\"Status\""_s)
                     && refusal.contains(u"pods is forbidden: User \\\"test-user\\\" cannot list"_s),
                 qPrintable(refusal));

        // A static token is not renewed: a 401 is one request and an auth failure.
        fixture.server.failResource.insert("pods", 401);
        // Counting from here shows that exactly one request went out. A token from a secret store
        // behaves differently: secretStoreTokens() expects a second read after a 401.
        const qsizetype before = fixture.server.http().requests().size();
        const auto unauthorized = run(client->getJson("/api/v1/pods"));
        QCOMPARE(unauthorized.error().description(), QString("Auth failed: HTTP 401 Unauthorized — /api/v1/pods"));
        QCOMPARE(fixture.server.http().requests().size(), before + 1);
        // From here on the server gives real answers again; otherwise the checks below would meet
        // the 401.
        fixture.server.failResource.clear();

        // A list with an undecodable item fails as a whole and is reported in the debug log.
        fixture.server.malformedResource << "deployments.apps";
        QStringList decodeLines;
        // Held in an optional so that the capture can end in the middle of the test. It writes
        // into decodeLines, which therefore has to be declared before it.
        std::optional<test::TaggedLineCapture> capture(std::in_place, QStringLiteral("K8sDebug][DECODE-FAIL"),
                                                       decodeLines);
        const auto malformed =
            run(client->request<int>("/apis/apps/v1/deployments", countItems, "KubeList<Deployment>"));
        // The decoder's own message is put behind the path, so the error tells both which request
        // failed and why.
        QCOMPARE(malformed.error(),
                 KubernetesError::decodingFailed("/apis/apps/v1/deployments: metadata of an item is not an object"));
        QVERIFY(debugLogMentions("✗ DECODE FAILED  /apis/apps/v1/deployments\n  type   : KubeList<Deployment>"));
        // The capture ends before its lines are counted, so no later output can be added to them.
        capture.reset();
        QCOMPARE(decodeLines.size(), 1);
        // The echoed report has its own tag and layout and differs from the entry in the shared
        // log checked above; code that reads either depends on its exact text.
        QVERIFY(decodeLines[0].startsWith("[K8sDebug][DECODE-FAIL] /apis/apps/v1/deployments\n"
                                          "  Type   : KubeList<Deployment>\n  Error  : metadata of an item"));
        QVERIFY(decodeLines[0].contains("\n  JSON   : {"));

        // Wrong credentials are refused everywhere; no credentials reach only the version.
        auto wrong = fixture.client({KubernetesAuth::BearerToken{"not-a-token"}});
        // A wrong token is refused even for /version, which the server gives to a client with no
        // credentials at all, as the next lines show.
        QCOMPARE(run(wrong->serverVersion()).error().kind, KubernetesError::Kind::authFailed);
        auto anonymous = fixture.client({KubernetesAuth::None{}});
        QVERIFY(run(anonymous->serverVersion()));
        QCOMPARE(run(anonymous->getJson("/api/v1/pods")).error().kind, KubernetesError::Kind::authFailed);
    }

    // The version probe: a version told, none ("unknown"), or an answer that is no version.
    void versionProbeReadsGitVersion_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("version"); // empty: a decode failure
        QTest::newRow("told") << QByteArray(R"({"gitVersion":"v1.30.0"})") << "v1.30.0";
        // A missing gitVersion and an explicit null are treated alike: the server answered with an
        // object, so the probe succeeds with "unknown".
        QTest::newRow("absent") << QByteArray(R"({"major":"1"})") << "unknown";
        QTest::newRow("null") << QByteArray(R"({"gitVersion":null})") << "unknown";
        // A value of the wrong type is not turned into text: 130 is a decode failure and not the
        // version "130".
        QTest::newRow("a number") << QByteArray(R"({"gitVersion":130})") << "";
        // Valid JSON is not enough; the top level has to be an object.
        QTest::newRow("no object") << QByteArray(R"(["v1.30.0"])") << "";
    }

    void versionProbeReadsGitVersion()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, version);
        K8sServerFixture fixture;
        // Replaces the server's own /version answer. The handler runs later, from the event loop,
        // so it keeps its own copy of the body.
        fixture.server.http().route("GET", "/version", [answer](const HttpRequest &) {
            return HttpResponse::text(answer, 200, "application/json");
        });
        // The temporary client lives until the end of this full expression, and run() has finished
        // by then.
        const auto probed = run(fixture.client()->serverVersion());
        if (!version.isEmpty()) {
            QCOMPARE(probed.value(), version);
            // Rows with a version end here; what follows is for the rows that must fail.
            return;
        }
        QVERIFY(!probed);
        QCOMPARE(probed.error().kind, KubernetesError::Kind::decodingFailed);
        QVERIFY(probed.error().description().startsWith("Decode error: /version: "));
        QVERIFY(debugLogMentions("\u2717 DECODE FAILED  /version\n  type   : VersionResponse"));
    }

    // The probe names the client's kind of credentials and whether it has a session; a client
    // without one logs its request line and sends nothing.
    void versionProbeSaysWhetherTheClientCanSend()
    {
        // Other tests probe with bearer tokens too, so an old line could satisfy the check below.
        K8sDebugLog::shared().clear();
        K8sServerFixture fixture;
        QVERIFY(run(fixture.client()->serverVersion()));
        QVERIFY(debugLogMentions("[K8sProbe] serverVersion() authKind=bearerToken(static) sessionReady=true"));

        K8sDebugLog::shared().clear();
        KubernetesConnectionParams remote;
        // For this address, plain http to a named host, the client sets up no session. Nothing is
        // sent, so the test needs no network and no such host.
        remote.serverURL = QUrl("http://cluster.example.org:8080");
        remote.auth = {KubernetesAuth::BearerToken{"static-token"}};
        KubernetesAPIClient refused(remote);
        QVERIFY(!run(refused.serverVersion()));
        QVERIFY(debugLogMentions("[K8sProbe] serverVersion() authKind=bearerToken(static) sessionReady=false"));
        // The request line is logged before the client finds that it has no session, so this line
        // alone is no proof that a request went out.
        QVERIFY(debugLogMentions("→ GET http://cluster.example.org:8080/version"));
        // Without a status line no answer came in; the cleared log makes the absence meaningful.
        QVERIFY(!debugLogMentions("← HTTP"));
    }

    // A request that runs past its whole-transfer time fails as a transfer error, though the
    // server is still busy answering; the next request has its own time.
    void requestsEndAtTheirWholeTransferTime()
    {
        K8sServerFixture fixture;
        // The server holds back the answer for pods alone, so the /version request further down is
        // answered at once.
        fixture.server.slowResourceMs.insert(QStringLiteral("pods"), KubernetesTestServer::neverAnswerMs);
        KubernetesClientServices services;
        // Short enough for a quick test; the error text gives the same 400 ms as "0.4 s".
        services.resourceTimeout = std::chrono::milliseconds(400);
        auto client = fixture.client({KubernetesAuth::BearerToken{"static-token"}}, std::move(services));
        const auto pods = run(client->getJson("/api/v1/pods"));
        QCOMPARE(pods.error(), KubernetesError::transport(QStringLiteral("The request did not finish within 0.4 s")));
        // The same client is used again, so the timeout ended one request and not the session.
        QCOMPARE(run(client->serverVersion()).value(), QString("v1.29.3"));
    }

    // Every request names the program and its version, as kubectl names itself, so a cluster's
    // audit log tells it apart: version, discovery, lists and watch streams alike.
    void everyRequestNamesTheProgram()
    {
        K8sServerFixture fixture;
        auto client = fixture.client();
        // An example that fits is "OBRE/1.2.3 (linux/amd64)". The pattern allows no underscore in
        // the last part, so an architecture written as x86_64 would not match.
        QVERIFY(QRegularExpression(QStringLiteral("^OBRE/\\d+\\.\\d+\\.\\d+ \\(linux/[a-z0-9]+\\)$"))
                    .match(QString::fromUtf8(KubernetesAPIClient::userAgent()))
                    .hasMatch());
        QVERIFY(run(client->serverVersion()));
        QVERIFY(run(client->getJson("/apis")));
        QVERIFY(run(client->getJson("/api/v1/namespaces/shop/pods")));
        // The result stays in a variable so that the stream lives on while the server is asked for
        // its open watches.
        auto opened = run(client->streamLines("/api/v1/namespaces/shop/pods",
                                              {{QStringLiteral("watch"), QStringLiteral("true")}}));
        QVERIFY(opened);
        // The watch is registered on the server from the event loop, so the count is polled and
        // not read once.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.server.openWatches("pods"), 1, 60'000);
        const QList<HttpRequest> sent = fixture.server.http().requests();
        // Four requests: version, discovery, list and watch. Fixing the number keeps the loop
        // below from passing because a kind of request is missing.
        QCOMPARE(sent.size(), 4);
        for (const HttpRequest &request : sent)
            QCOMPARE(request.header("User-Agent"), KubernetesAPIClient::userAgent());
    }

    // A streamed read asks for its path and its own query alone: the server address's path and
    // query are dropped, and without query items the request has no "?". The status, even an
    // error's, is the caller's to look at.
    void streamedReadsNameTheirPathAndQueryAlone()
    {
        K8sServerFixture fixture;
        KubernetesConnectionParams params = fixture.params();
        // Gives the server address a path and a query of its own, so that a streamed request which
        // kept either would show it.
        params.serverURL.setPath("/prefix");
        params.serverURL.setQuery("cluster=eu-1");
        KubernetesAPIClient client(params);
        auto plain = run(client.streamLines("/api/v1/namespaces/shop/pods"));
        QVERIFY(plain);
        // `target` is the raw request target with any query still on it, so equality with the bare
        // path also rules out a trailing "?".
        QCOMPARE(fixture.server.http().requests().last().target, QByteArray("/api/v1/namespaces/shop/pods"));
        auto selected = run(client.streamLines("/api/v1/namespaces/shop/pods", {{"labelSelector", "app=web,tier!=db"}}));
        QVERIFY(selected);
        const HttpRequest sent = fixture.server.http().requests().last();
        QCOMPARE(sent.path, QString("/api/v1/namespaces/shop/pods"));
        // The value travels percent-encoded, since it holds "=", "," and "!". Full decoding has to
        // give back one item and not several.
        QCOMPARE(sent.query.queryItems(QUrl::FullyDecoded),
                 (QList<std::pair<QString, QString>>{{"labelSelector", "app=web,tier!=db"}}));
        auto missing = run(client.streamLines("/api/v1/namespaces/shop/pods/nowhere/log"));
        QVERIFY(missing);
        // streamLines() succeeds as soon as there is a response, so a 404 is no error of the call.
        // A caller that skips status() would read the error body as lines.
        QCOMPARE(missing->lines->status(), 404);
    }

    void basicCredentials()
    {
        K8sServerFixture fixture;
        auto good = fixture.client({KubernetesAuth::Basic{"ada", "lovelace"}});
        QVERIFY(run(good->getJson("/api/v1/nodes")));
        // HTTP Basic joins user and password with a colon and encodes the pair as base64.
        QCOMPARE(fixture.server.http().requests().last().header("Authorization"),
                 "Basic " + QByteArray("ada:lovelace").toBase64());
        auto bad = fixture.client({KubernetesAuth::Basic{"ada", "babbage"}});
        // The server knows the user but not this password; the refusal has the same error kind as
        // a wrong token.
        QCOMPARE(run(bad->getJson("/api/v1/nodes")).error().kind, KubernetesError::Kind::authFailed);
    }

    void writesReachTheServer()
    {
        K8sServerFixture fixture;
        auto client = fixture.client();
        const QByteArray configMap =
            R"({"apiVersion":"v1","kind":"ConfigMap","metadata":{"name":"flags"},"data":{"a":"1"}})";
        // The writes below are checked by their position in server.writes: this one is 0 and the
        // three patches are 1 to 3. A write added in between shifts those indexes.
        QVERIFY(run(client->send("POST", "/api/v1/namespaces/shop/configmaps", configMap)));
        QVERIFY(run(client->send("PATCH", "/apis/apps/v1/namespaces/shop/deployments/web", R"({"spec":{"replicas":5}})",
                                 "application/merge-patch+json")));
        // The same verb with another content type: the type tells the server how to apply a patch,
        // so send() has to pass it on unchanged.
        QVERIFY(run(client->send("PATCH", "/apis/apps/v1/namespaces/shop/deployments/cart",
                                 R"({"spec":{"template":{"metadata":{"annotations":{"restartedAt":"now"}}}}})",
                                 "application/strategic-merge-patch+json")));
        QVERIFY(run(client->send("PATCH", "/api/v1/nodes/node-a",
                                 R"([{"op":"add","path":"/spec","value":{"unschedulable":true}}])",
                                 "application/json-patch+json")));
        // An eviction is a POST to a subresource of the pod. Its effect is that the pod is gone,
        // which is checked below.
        QVERIFY(run(client->send(
            "POST", "/api/v1/namespaces/shop/pods/cart-5f6d8b7c9-qq4rn/eviction",
            R"({"apiVersion":"policy/v1","kind":"Eviction","metadata":{"name":"cart-5f6d8b7c9-qq4rn","namespace":"shop"}})")));
        // An empty body and no content type given: the path alone names what to delete.
        QVERIFY(run(client->send("DELETE", "/api/v1/namespaces/default/pods/debug-shell", {})));

        // Six sends, six recorded writes: none was repeated or dropped.
        QCOMPARE(fixture.server.writes.size(), 6);
        QCOMPARE(fixture.server.writes[1].contentType, QByteArray("application/merge-patch+json"));
        QCOMPARE(fixture.server.writes[2].contentType, QByteArray("application/strategic-merge-patch+json"));
        QCOMPARE(fixture.server.writes[3].contentType, QByteArray("application/json-patch+json"));
        QCOMPARE(fixture.server.object("configmaps", "shop", "flags")->value("data").toObject().value("a"),
                 QJsonValue("1"));
        QCOMPARE(fixture.server.object("deployments.apps", "shop", "web")->value("spec").toObject().value("replicas"),
                 QJsonValue(5));
        QVERIFY(fixture.server.object("nodes", "", "node-a")->value("spec").toObject().value("unschedulable").toBool());
        QVERIFY(!fixture.server.object("pods", "shop", "cart-5f6d8b7c9-qq4rn"));
        QVERIFY(!fixture.server.object("pods", "default", "debug-shell"));

        // The same ConfigMap a second time: its name is taken by now, so the server answers 409.
        const auto conflict = run(client->send("POST", "/api/v1/namespaces/shop/configmaps", configMap));
        // Statuses without a kind of their own come as httpError with the number in `status`; 410,
        // 415 and 429 are told apart in the same way.
        QCOMPARE(conflict.error().kind, KubernetesError::Kind::httpError);
        QCOMPARE(conflict.error().status, 409);
        QVERIFY2(conflict.error().text.startsWith(u"/api/v1/namespaces/shop/configmaps: {"_s)
                     && conflict.error().text.contains(u"configmaps \\\"flags\\\" already exists"_s),
                 qPrintable(conflict.error().text));
        // The server does not take this patch type and answers 415, whatever the body holds.
        const auto unsupported = run(client->send("PATCH", "/apis/apps/v1/namespaces/shop/deployments/web", "{}",
                                                  "application/apply-patch+yaml"));
        QCOMPARE(unsupported.error().status, 415);
        // Set only now, because the eviction above has to succeed. A real cluster answers 429 as
        // well when a disruption budget forbids an eviction.
        fixture.server.blockEvictions = true;
        const auto blocked = run(client->send("POST", "/api/v1/namespaces/shop/pods/db-0/eviction", "{}"));
        QCOMPARE(blocked.error().status, 429);
    }

    void listPagingAndExpiry()
    {
        K8sServerFixture fixture;
        auto client = fixture.client();
        QStringList names;
        QString token;
        int pages = 0;
        QString listVersion;
        // Seven pods with a limit of 3 give pages of 3, 3 and 1. The last page brings no continue
        // value, which reads as an empty string and ends the loop.
        do {
            K8sQuery query{{"limit", "3"}};
            // The first request must go without a continue item; later ones repeat the token of
            // the page before.
            if (!token.isEmpty())
                query.append({"continue", token});
            const auto page = run(client->getJson("/api/v1/pods", query));
            // Checked before page-> is used, because reading the value of a failed result is
            // undefined.
            QVERIFY(page);
            const QJsonObject list = QJsonDocument::fromJson(page->data).object();
            for (const QJsonValue &item : list.value("items").toArray())
                names << item.toObject().value("metadata").toObject().value("name").toString();
            token = list.value("metadata").toObject().value("continue").toString();
            listVersion = list.value("metadata").toObject().value("resourceVersion").toString();
            ++pages;
        } while (!token.isEmpty());
        QCOMPARE(pages, 3);
        QCOMPARE(names.size(), 7);
        // Nothing was written while paging, so the list's version is still the server's current
        // one.
        QCOMPARE(listVersion, QString::number(fixture.server.resourceVersion()));

        // The token is taken before compact() and used after it, so it refers to history the
        // server no longer has.
        const auto first = run(client->getJson("/api/v1/pods", {{"limit", "3"}}));
        const QString next =
            QJsonDocument::fromJson(first->data).object()["metadata"].toObject()["continue"].toString();
        fixture.server.compact();
        const auto expired = run(client->getJson("/api/v1/pods", {{"limit", "3"}, {"continue", next}}));
        // 410 Gone tells the caller that this token is of no more use and that the list has to be
        // started again.
        QCOMPARE(expired.error().status, 410);

        // A list begun after the history was forgotten pages through, though nothing changed since.
        const auto fresh = run(client->getJson("/api/v1/pods", {{"limit", "3"}}));
        QVERIFY(fresh);
        const QString freshNext =
            QJsonDocument::fromJson(fresh->data).object()["metadata"].toObject()["continue"].toString();
        // With an empty token the next request would not continue anything, and the check on it
        // would prove nothing.
        QVERIFY(!freshNext.isEmpty());
        const auto second = run(client->getJson("/api/v1/pods", {{"limit", "3"}, {"continue", freshNext}}));
        QVERIFY2(second, second ? "" : qPrintable(QString::number(second.error().status)));
    }

    // A list paged while pods come and go holds every pod that stayed throughout exactly once:
    // a page resumes after the last pod served, whatever was added or removed before it.
    void listPagedUnderChurn_data()
    {
        QTest::addColumn<bool>("removeServed");
        QTest::newRow("a served pod removed after each page") << true;
        QTest::newRow("a pod added before the next page's start") << false;
    }

    void listPagedUnderChurn()
    {
        QFETCH(bool, removeServed);
        K8sServerFixture fixture;
        auto client = fixture.client();
        // Names are unique only within a namespace, so pods are compared as "namespace/name".
        const auto key = [](const QJsonObject &pod) {
            const QJsonObject metadata = pod.value("metadata").toObject();
            return metadata.value("namespace").toString() + '/' + metadata.value("name").toString();
        };
        // Taken before any change: it gives the starting set and also the template for added pods.
        const QList<QJsonObject> before = fixture.server.objects("pods");
        // Starts with all pods and loses the ones the test removes. What is left has to be listed
        // exactly once.
        QStringList stayed;
        for (const QJsonObject &pod : before)
            stayed << key(pod);
        QStringList listed;
        QString token;
        int added = 0;
        // When served pods are removed, the 7 pods come as 2, 2, 2 and 1, and the first of each
        // page goes: 1, 3, 5 and 7. Paging by position would fail here: with pod 1 gone, position
        // 2 holds pod 4, and pod 3 would be skipped.
        do {
            K8sQuery query{{"limit", "2"}};
            if (!token.isEmpty())
                query.append({"continue", token});
            const auto page = run(client->getJson("/api/v1/pods", query));
            QVERIFY(page);
            const QJsonObject list = QJsonDocument::fromJson(page->data).object();
            const QJsonArray items = list.value("items").toArray();
            for (const QJsonValue &item : items)
                listed << key(item.toObject());
            token = list.value("metadata").toObject().value("continue").toString();
            // The change is made between two pages, after the token was issued, which is when
            // paging can go wrong.
            if (removeServed) {
                const QJsonObject metadata = items.first().toObject().value("metadata").toObject();
                QVERIFY(fixture.server.remove("pods", metadata.value("namespace").toString(),
                                              metadata.value("name").toString()));
                // The removed pod leaves the expected set although it was listed, since the
                // promise covers only pods that stayed throughout.
                stayed.removeOne(key(items.first().toObject()));
            } else {
                // Sorts before every pod of the first namespace.
                QJsonObject pod = before.first();
                // A copy of an existing pod under a new name. Its uid is dropped so that two pods
                // do not share one.
                QJsonObject metadata = pod.value("metadata").toObject();
                // The counter gives each page its own pod: "0-added-1", "0-added-2" and so on.
                // Each new pod moves the others one place back, so paging by position would serve
                // the last pod of the page a second time.
                metadata.insert("name", QStringLiteral("0-added-%1").arg(++added));
                metadata.remove("uid");
                pod.insert("metadata", metadata);
                fixture.server.upsert(pod);
            }
        } while (!token.isEmpty());
        // Removal leaves three pods, 2, 4 and 6, and adding leaves all seven. The check keeps the
        // loop below from passing on an empty set.
        QVERIFY(stayed.size() >= 3);
        // Pods added or removed on the way may or may not be listed; they are not judged.
        for (const QString &pod : std::as_const(stayed))
            QVERIFY2(listed.count(pod) == 1, qPrintable(pod + " listed " + QString::number(listed.count(pod)) + "×"));
    }

    void secretStoreTokens()
    {
        K8sServerFixture fixture;
        // The services hold a plain pointer to it, so it is declared before the client and
        // outlives it.
        FakeSecretSource vault;
        KubernetesClientServices services;
        services.secrets = &vault;
        // A secret reference takes the place of the configured credentials. The plug-in path does
        // not exist, so a client that tried to run it could not log in.
        KubernetesConnectionParams params = fixture.params({KubernetesAuth::Exec{"/nonexistent/plugin", {}, {}, {}}});
        params.secretRef = QStringLiteral("secret/k8s/prod#token");
        KubernetesAPIClient client(params, services);
        QVERIFY(run(client.getJson("/api/v1/nodes")));
        QVERIFY(run(client.getJson("/api/v1/nodes")));
        QCOMPARE(vault.reads, 1); // cached; the exec plug-in never ran
        QCOMPARE(vault.lastReference, QString("secret/k8s/prod#token"));
        // The store is given the bare host, without scheme or port.
        QCOMPARE(vault.lastHost, QString("127.0.0.1"));
        QVERIFY(!debugLogMentions("/nonexistent/plugin"));

        // A revoked secret is read again once after a 401.
        fixture.server.bearerTokens = {"rotated-token"};
        vault.answer = QStringLiteral("rotated-token");
        // The client first sends its cached token, which the server no longer knows. The 401 makes
        // it read the store again and repeat the request with the new token, so the caller sees a
        // success and no error.
        QVERIFY(run(client.getJson("/api/v1/nodes")));
        QCOMPARE(vault.reads, 2);

        // The store's own error reaches the caller unchanged; nothing is cached.
        KubernetesConnectionParams failing = fixture.params({KubernetesAuth::BearerToken{"static-token"}});
        failing.secretRef = QStringLiteral("secret/missing");
        FakeSecretSource broken;
        // The static token in these parameters would be accepted, so the failure below shows that
        // the client does not fall back to it when the store fails.
        broken.answer = std::unexpected(QStringLiteral("Vault is not configured"));
        KubernetesClientServices brokenServices;
        brokenServices.secrets = &broken;
        KubernetesAPIClient refused(failing, brokenServices);
        QCOMPARE(run(refused.getJson("/api/v1/nodes")).error(),
                 KubernetesError::tokenSource("Vault is not configured"));
        // Two states are accepted: no token at all, or the one from the parameters. A failed read
        // must not leave anything else behind.
        QVERIFY(!refused.bearerToken() || *refused.bearerToken() == QString("static-token"));

        // A reference of blanks counts as none: the static token goes.
        fixture.server.bearerTokens << "static-token";
        KubernetesConnectionParams blank = fixture.params();
        blank.secretRef = QStringLiteral(" \t ");
        // Uses the broken store on purpose: had the blanks been taken for a reference, this
        // request would fail.
        KubernetesAPIClient plain(blank, brokenServices);
        QVERIFY(run(plain.getJson("/api/v1/nodes")));
        // The single read is the one made by `refused` above; the blank reference never asked the
        // store.
        QCOMPARE(broken.reads, 1);
    }

    // The set-up line names the server, the kind of credentials and what the client could make
    // of them; a client that will reach the server as asked logs it as info, others as errors.
    void setUpLine_data()
    {
        QTest::addColumn<QString>("server");
        // An index into the array in setUpLine(): 0 bearer token, 1 client certificate, 2 basic, 3
        // exec, 4 none.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("skipTLS");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("isError");
        const QString head = QStringLiteral("━━ SETUP ━━  server:");
        // An address without a port is shown with 443, even when its scheme is http.
        QTest::newRow("no port, http") << "http://10.0.0.1" << 0 << false
                                       << head + "10.0.0.1:443  auth:bearerToken  hasCA:false  identity:false  skipTLS:false"
                                       << false;
        QTest::newRow("own port, exec") << "https://api.example.org:6443" << 3 << true
                                        << head + "api.example.org:6443  auth:exec  hasCA:false  identity:false  skipTLS:true"
                                        << false;
        QTest::newRow("basic") << "https://api.example.org:6443" << 2 << false
                               << head + "api.example.org:6443  auth:basic  hasCA:false  identity:false  skipTLS:false"
                               << true;
        // An address that is only a path has no host, so "?" stands in its place.
        QTest::newRow("none, no host") << "/only/a/path" << 4 << false
                                       << head + "?:443  auth:none  hasCA:false  identity:false  skipTLS:false" << true;
    }
    void setUpLine()
    {
        QFETCH(QString, server);
        QFETCH(int, kind);
        QFETCH(bool, skipTLS);
        QFETCH(QString, line);
        QFETCH(bool, isError);
        KubernetesConnectionParams params;
        params.serverURL = QUrl(server);
        params.skipTLSVerify = skipTLS;
        // The order is what the rows' `kind` numbers refer to, so a new entry belongs at the end.
        const std::array<KubernetesAuth, 5> auths{
            KubernetesAuth{KubernetesAuth::BearerToken{"t"}},
            KubernetesAuth{KubernetesAuth::ClientCert{}},
            KubernetesAuth{KubernetesAuth::Basic{"u", "p"}},
            KubernetesAuth{KubernetesAuth::Exec{"aws", {}, {}, "client.authentication.k8s.io/v1"}},
            KubernetesAuth{KubernetesAuth::None{}}};
        params.auth = auths.at(kind);
        // The line is written by the constructor, so the log is cleared right before it.
        K8sDebugLog::shared().clear();
        KubernetesAPIClient client(params);
        const QList<K8sDebugLog::Entry> &entries = K8sDebugLog::shared().entries();
        // Searched by its prefix, so the test does not depend on the line being the only or the
        // first one the constructor writes.
        const auto setUp = std::find_if(entries.cbegin(), entries.cend(),
                                        [](const K8sDebugLog::Entry &e) { return e.message.startsWith("━━ SETUP"); });
        QVERIFY(setUp != entries.cend());
        QCOMPARE(setUp->message, line);
        QCOMPARE(setUp->level, isError ? K8sDebugLog::Level::error : K8sDebugLog::Level::info);
    }

    void addresses()
    {
        KubernetesConnectionParams params;
        params.serverURL = QUrl("https://api.example.org:6443/prefix");
        KubernetesAPIClient client(params);
        // A path with a leading slash replaces the address's own path, so "/prefix" is gone here.
        QCOMPARE(client.url("/version").toString(), QString("https://api.example.org:6443/version"));
        // A "?" inside the path argument is encoded as %3F and starts no query. Query items have
        // to be given in the second argument.
        QCOMPARE(client.url("/api/v1/pods?watch=1").toString(QUrl::FullyEncoded),
                 QString("https://api.example.org:6443/api/v1/pods%3Fwatch=1"));
        // Inside a value "=", "," and "!" are encoded, so a label selector cannot be taken for
        // further items; the "&" between items stays as it is.
        QCOMPARE(client.url("/api/v1/pods", {{"labelSelector", "app=web,tier!=db"}, {"limit", "5"}})
                     .toString(QUrl::FullyEncoded),
                 QString("https://api.example.org:6443/api/v1/pods?labelSelector=app%3Dweb%2Ctier%21%3Ddb&limit=5"));
        // The scheme follows that of the server address: https becomes wss here, and http becomes
        // ws further down.
        QCOMPARE(client.webSocketURL("/api/v1/namespaces/a/pods/b/exec", {{"command", "sh"}})->toString(),
                 QString("wss://api.example.org:6443/api/v1/namespaces/a/pods/b/exec?command=sh"));
        QCOMPARE(client.webSocketURL("/x")->toString(), QString("wss://api.example.org:6443/x"));
        // A path that forms no address with the server's host goes under the server's own path
        // as one more component, its query items kept.
        QCOMPARE(client.url("version").toString(), QString("https://api.example.org:6443/prefix/version"));
        // Without the leading slash the path is added below "/prefix" and its query items are
        // kept.
        QCOMPARE(client.url("api/v1/pods", {{"limit", "5"}}).toString(),
                 QString("https://api.example.org:6443/prefix/api/v1/pods?limit=5"));
        params.serverURL = QUrl("https://api.example.org:6443/prefix/");
        // An address that already ends in a slash does not get a second one.
        QCOMPARE(KubernetesAPIClient(params).url("version").toString(),
                 QString("https://api.example.org:6443/prefix/version"));
        params.serverURL = QUrl("http://127.0.0.1:8001");
        QCOMPARE(KubernetesAPIClient(params).webSocketURL("/x")->scheme(), QString("ws"));
        // The server address's own query goes with a path that brings none, and gives way to one
        // that does.
        params.serverURL = QUrl("https://gw.example.org/k8s?cluster=eu-1");
        KubernetesAPIClient gateway(params);
        // The path replaces "/k8s", yet the address's query stays because the call gives none.
        // With limit=5 in the next check the query is replaced as a whole and not merged.
        QCOMPARE(gateway.url("/version").toString(), QString("https://gw.example.org/version?cluster=eu-1"));
        QCOMPARE(gateway.url("/api/v1/pods", {{"limit", "5"}}).toString(), QString("https://gw.example.org/api/v1/pods?limit=5"));
        // A WebSocket address carries the given query items alone: none, no "?".
        QCOMPARE(gateway.webSocketURL("/x")->toString(), QString("wss://gw.example.org/x"));

        // A service-proxy request needs a server address to go to: refused before anything is sent.
        const QString query = "/api/v1/namespaces/monitoring/services/prometheus-operated:9090/proxy/api/v1/query";
        // Four ways to have no usable address: nothing at all, host and port without a scheme (the
        // host is then parsed as the scheme), a path alone, and a space in the host, which makes
        // the URL invalid.
        for (const QUrl &server : {QUrl(), QUrl("api.example.org:6443"), QUrl("/relative/only"),
                                   QUrl("https://api example.org:6443")}) {
            params.serverURL = server;
            KubernetesAPIClient unusable(params);
            const auto answer = run(unusable.proxyGet(query, {{"query", "up"}}));
            QVERIFY2(!answer, qPrintable(server.toString()));
            // Status 0 marks an error that comes from no HTTP answer. The text names the request
            // path.
            QCOMPARE(answer.error(), KubernetesError::httpError(0, "bad proxy URL: " + query));
        }
        // With no token to be had either, the token's failure is the one told.
        FakeSecretSource broken;
        broken.answer = std::unexpected(QStringLiteral("Vault is not configured"));
        KubernetesClientServices brokenServices;
        brokenServices.secrets = &broken;
        params.serverURL = QUrl("api.example.org:6443");
        params.secretRef = QStringLiteral("secret/missing");
        KubernetesAPIClient neither(params, brokenServices);
        // Address and token are both bad here. The token's error comes out, so the token is
        // fetched before the address is judged; changing that order changes what the user is told.
        QCOMPARE(run(neither.proxyGet(query, {{"query", "up"}})).error(),
                 KubernetesError::tokenSource("Vault is not configured"));
        // The store was asked once, which confirms that the token step really ran.
        QCOMPARE(broken.reads, 1);
    }

    // A service-proxy GET: the request line with the whole address, then the status line at
    // the error level from 400 up, and for a query its body, cut at 400 characters or named
    // "<non-utf8>"; a status outside 2xx fails before any decoding.
    void serviceProxyAnswersAndTheirLines_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind"); // -1: answered
        QTest::addColumn<QString>("bodyLine");
        const QByteArray envelope = R"({"status":"error","errorType":"bad_data","error":"parse error"})";
        // The HTTP status alone decides: this body reports an error, but with a 200 it is handed
        // to the caller as data.
        QTest::newRow("2xx with status error") << 200 << envelope << -1 << QString::fromUtf8(envelope);
        // Only the logged excerpt is cut to 400 characters; the caller still gets all 1000 bytes,
        // as the test checks.
        QTest::newRow("long answer cut") << 200 << QByteArray(1000, 'a') << -1 << QString(400, u'a');
        // Characters, not bytes: the 400th is whole even where its bytes run past the 400th byte.
        QTest::newRow("character across byte 400")
            << 200 << QByteArray(399, 'a') + QByteArray("\xc3\xa9").repeated(5) << -1 << QString(399, u'a') + u"\u00e9"_s;
        QTest::newRow("bad request") << 400 << envelope << int(KubernetesError::Kind::httpError) << QString::fromUtf8(envelope);
        // A 404 keeps its own error kind on this path too, while 400 and 503 share httpError.
        QTest::newRow("not found") << 404 << QByteArray("404 page not found") << int(KubernetesError::Kind::notFound)
                                   << u"404 page not found"_s;
        // The byte 0xff does not occur in UTF-8, so the log names the body instead of printing it.
        QTest::newRow("unavailable, not UTF-8") << 503 << QByteArray("\xff\xfe down", 7) << int(KubernetesError::Kind::httpError)
                                                << u"<non-utf8>"_s;
    }
    void serviceProxyAnswersAndTheirLines()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(QString, bodyLine);
        K8sServerFixture fixture;
        // The key is "namespace/service:port", the same parts that the proxy path below names. The
        // handler keeps copies of the row's values because it runs later.
        fixture.server.services.insert(u"monitoring/prometheus-operated:9090"_s,
                                       [status, body](const HttpRequest &, const QString &, HttpResponder *responder) {
                                           responder->respond(HttpResponse::text(body, status));
                                       });
        auto client = fixture.client();
        const QString path = u"/api/v1/namespaces/monitoring/services/prometheus-operated:9090/proxy/api/v1/query"_s;
        // Cleared after the client was made, so its set-up line is out of the way and what follows
        // comes from the one request.
        K8sDebugLog::shared().clear();
        const auto answer = run(client->proxyGet(path, {{u"query"_s, u"up"_s}, {u"time"_s, u"1767225600"_s}}));
        if (kind < 0) {
            QVERIFY(answer);
            QCOMPARE(answer->data, body);
        } else {
            QVERIFY(!answer);
            QCOMPARE(int(answer.error().kind), kind);
        }
        // Finds the first entry that starts with the given text. It returns a copy, so the result
        // does not depend on the log staying unchanged.
        const auto line = [](const QString &start) -> std::optional<K8sDebugLog::Entry> {
            for (const K8sDebugLog::Entry &entry : K8sDebugLog::shared().entries())
                if (entry.message.startsWith(start))
                    return entry;
            return std::nullopt;
        };
        // The server's port is only known at run time, so the expected address is built from its
        // base URL.
        const QString address = fixture.server.baseUrl().toString() + path + u"?query=up&time=1767225600"_s;
        const auto request = line(u"→ PROXY "_s);
        QVERIFY(request);
        QCOMPARE(request->message, u"→ PROXY "_s + address);
        // 200 is logged as info; 400, 404 and 503 as errors. The body line has the level of its
        // status line.
        const K8sDebugLog::Level level = status >= 400 ? K8sDebugLog::Level::error : K8sDebugLog::Level::info;
        const auto statusLine = line(u"← PROXY HTTP "_s);
        QVERIFY(statusLine);
        // The placeholder is %2 and the B behind it is the unit. The 404 row gives "← PROXY HTTP
        // 404  18B  " and then the path.
        QCOMPARE(statusLine->message, u"← PROXY HTTP %1  %2B  %3"_s.arg(status).arg(body.size()).arg(path));
        QCOMPARE(statusLine->level, level);
        const auto bodyEntry = line(u"← PROXY body["_s);
        QVERIFY(bodyEntry);
        // The size in brackets is that of the whole body even when the text is cut: the long row
        // reads body[1000B] followed by 400 letters.
        QCOMPARE(bodyEntry->message, u"← PROXY body[%1B]: %2"_s.arg(body.size()).arg(bodyLine));
        QCOMPARE(bodyEntry->level, level);
        // No generic answer line beside them, and no longer excerpt of the body.
        QVERIFY(!line(u"← HTTP "_s));
        QVERIFY(!line(u"   body: "_s));
    }

    // The logged previews of a body are cut at a byte count: a cut that splits a character is
    // no readable text, and the preview says so rather than showing the text before it.
    void previewsCutInsideACharacterAreUnreadable_data()
    {
        QTest::addColumn<QByteArray>("errorBody");
        QTest::addColumn<QString>("bodyLine");
        QTest::addColumn<QByteArray>("undecodable");
        QTest::addColumn<QString>("preview");
        const QByteArray e = "\xc3\xa9"; // é, two bytes
        // The body preview ends at 800 bytes and the JSON preview at 3000. With 798 + 2 and 2998 +
        // 2 the cut falls right behind the é, so the text is readable and only the "z" is lost.
        QTest::newRow("character ends at the cut") << QByteArray(798, 'a') + e + "z" << QString(798, u'a') + u"\u00e9"_s
                                                   << QByteArray(2998, 'a') + e + "z" << QString(2998, u'a') + u"\u00e9"_s;
        // One byte more in front and the é is split: 801 bytes cut at 800, and 3001 cut at 3000.
        // The second message gives the full size, 3001, and not the size of the cut.
        QTest::newRow("cut inside a character") << QByteArray(799, 'a') + e << u"<binary>"_s
                                                << QByteArray(2999, 'a') + e << u"<non-UTF8, 3001 bytes>"_s;
    }
    void previewsCutInsideACharacterAreUnreadable()
    {
        QFETCH(QByteArray, errorBody);
        QFETCH(QString, bodyLine);
        QFETCH(QByteArray, undecodable);
        QFETCH(QString, preview);
        K8sServerFixture fixture;
        // A 500 makes the client log the start of the body; a 2xx answer would write no such line.
        fixture.server.services.insert(u"monitoring/prometheus-operated:9090"_s,
                                       [errorBody](const HttpRequest &, const QString &, HttpResponder *responder) {
                                           responder->respond(HttpResponse::text(errorBody, 500));
                                       });
        auto client = fixture.client();
        K8sDebugLog::shared().clear();
        QVERIFY(!run(client->getJson(u"/api/v1/namespaces/monitoring/services/prometheus-operated:9090/proxy/x"_s, {})));
        // All body lines are collected, so the comparison also fails when the preview is logged
        // twice.
        QStringList bodyLines;
        for (const K8sDebugLog::Entry &entry : K8sDebugLog::shared().entries())
            if (entry.message.startsWith(u"   body: "_s))
                bodyLines << entry.message;
        QCOMPARE(bodyLines, QStringList{u"   body: "_s + bodyLine});

        // Called directly, so the bytes reach the report as they are and no server has to produce
        // an undecodable list.
        client->reportDecodeFailure(u"/api/v1/pods"_s, u"KubeList<Pod>"_s, u"bad"_s, undecodable);
        QVERIFY(K8sDebugLog::shared().entries().last().message.endsWith(u"  json\u2193\n"_s + preview));
    }

    // What one read writes to the debug log, in order: the request line, the status line (an
    // error for every status outside 2xx, 1xx and 3xx too), the start of an error body and the
    // check's own line, a missing object's as a warning.
    void readLogLines_data()
    {
        QTest::addColumn<int>("status");
        // The first word is the level and the rest has to match the message. The patterns are
        // regular expressions, so the dots of the address are escaped and the port is left open as
        // \d+.
        QTest::addColumn<QStringList>("lines"); // level, then a pattern of the whole message
        const QString path = u"/api/v1/namespaces/nowhere/pods"_s;
        const QString request = u"info → GET https://127\\.0\\.0\\.1:\\d+"_s + path;
        const QString answer = u"← HTTP %1  \\d+B  "_s + path;
        // Status 0 leaves the server alone. The namespace has no pods, so it answers 200 with an
        // empty list, which is no 404.
        QTest::newRow("200, an empty list") << 0 << QStringList{request, u"info "_s + answer.arg(200)};
        QTest::newRow("404") << 404
                             << QStringList{request, u"error "_s + answer.arg(404), u"error    body: \\{.*"_s,
                                            u"warn NOT FOUND 404 — "_s + path};
        // The redirect status is reported like any other failure. The check's own line repeats the
        // path and the body.
        QTest::newRow("302") << 302
                             << QStringList{request, u"error "_s + answer.arg(302), u"error    body: \\{.*"_s,
                                            u"error HTTP 302 — "_s + path + u": \\{.*"_s};
    }
    void readLogLines()
    {
        QFETCH(int, status);
        QFETCH(QStringList, lines);
        K8sServerFixture fixture;
        auto client = fixture.client();
        if (status)
            fixture.server.failResource.insert("pods", status);
        // The client already exists at this point, so its set-up line does not count among the
        // lines compared below.
        K8sDebugLog::shared().clear();
        const auto pods = run(client->request<int>(u"/api/v1/namespaces/nowhere/pods"_s, countItems, u"KubeList<Pod>"_s));
        if (status == 302)
            QCOMPARE(std::pair(pods.error().kind, pods.error().status), std::pair(KubernetesError::Kind::httpError, 302));
        else if (status == 404)
            QCOMPARE(pods.error().kind, KubernetesError::Kind::notFound);
        else
            QCOMPARE(pods.value(), 0);
        // Indexed by the level's number, so the order has to match the enum: info, warn, error.
        static const QStringList levels{u"info"_s, u"warn"_s, u"error"_s};
        QStringList logged;
        for (const K8sDebugLog::Entry &entry : K8sDebugLog::shared().entries())
            logged << levels.value(int(entry.level)) + u' ' + entry.message;
        // Compared first, so that logged[i] below stays in range and an extra line is a failure
        // too.
        QCOMPARE(logged.size(), lines.size());
        // The anchored pattern has to cover the whole message, and the dot also matches line
        // breaks, because a logged body may run over several lines.
        for (qsizetype i = 0; i < lines.size(); ++i)
            QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(lines[i]),
                                        QRegularExpression::DotMatchesEverythingOption)
                         .match(logged[i])
                         .hasMatch(),
                     qPrintable(logged[i]));
    }

    // The error's text and the check's line carry the whole body, however long, a Status
    // object as it came; a body with no readable text: a refusal says nothing after the path,
    // any other status says "no body". An empty body is readable, and empty.
    void errorTextsCarryTheWholeBody_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("level");
        const int error = int(K8sDebugLog::Level::error);
        // The length is given because the third byte is zero; without it the text would end there.
        const QByteArray binary("\xff\xfe\x00\x01", 4);
        // In this raw string \n is a backslash and an n, the JSON escape, so the expected texts
        // contain those two characters and no line break.
        const QByteArray conflict(R"({"kind":"Status","reason":"Conflict","message":"the object\n has been modified"})");
        QTest::newRow("409 Status") << 409 << conflict << "HTTP 409 — /api/v1/secrets: " + QString::fromUtf8(conflict)
                                    << "HTTP 409: /api/v1/secrets: " + QString::fromUtf8(conflict) << error;
        // At 3000 characters the body is far longer than the 800-byte preview, so a text taken
        // from the preview would not match. The line break here is a real one and is kept.
        QTest::newRow("500 long, two lines") << 500 << QByteArray(3000, 'x') + "\nmore"
                                             << "HTTP 500 — /api/v1/secrets: " + QString(3000, 'x') + "\nmore"
                                             << "HTTP 500: /api/v1/secrets: " + QString(3000, 'x') + "\nmore" << error;
        QTest::newRow("403 text") << 403 << QByteArray("pods is forbidden")
                                  << "FORBIDDEN 403 — /api/v1/secrets: pods is forbidden"
                                  << "Forbidden: /api/v1/secrets: pods is forbidden" << error;
        QTest::newRow("403 binary") << 403 << binary << "FORBIDDEN 403 — /api/v1/secrets: "
                                    << "Forbidden: /api/v1/secrets: " << error;
        QTest::newRow("403 empty") << 403 << QByteArray() << "FORBIDDEN 403 — /api/v1/secrets: "
                                   << "Forbidden: /api/v1/secrets: " << error;
        // The same bytes as in the 403 row, but here the text says "no body", since only a refusal
        // leaves the place after the path blank.
        QTest::newRow("500 binary") << 500 << binary << "HTTP 500 — /api/v1/secrets: no body"
                                    << "HTTP 500: /api/v1/secrets: no body" << error;
        // An empty body counts as readable text, so nothing follows the colon; "no body" is kept
        // for bytes that cannot be read.
        QTest::newRow("302 empty") << 302 << QByteArray() << "HTTP 302 — /api/v1/secrets: "
                                   << "HTTP 302: /api/v1/secrets: " << error;
        // A missing object is a warning; a refused token names the path alone, whatever the body.
        QTest::newRow("404") << 404 << QByteArray("404 page not found") << "NOT FOUND 404 — /api/v1/secrets"
                             << "Not found: /api/v1/secrets" << int(K8sDebugLog::Level::warn);
        QTest::newRow("401") << 401 << QByteArray("Unauthorized") << "AUTH FAILED 401 — /api/v1/secrets"
                             << "Auth failed: HTTP 401 Unauthorized — /api/v1/secrets" << error;
    }
    void errorTextsCarryTheWholeBody()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, line);
        QFETCH(QString, description);
        QFETCH(int, level);
        KubernetesConnectionParams params;
        params.serverURL = QUrl("https://api.example.org:6443");
        // checkResponse() judges a status and a body without any request, so the address is never
        // contacted.
        const std::optional<KubernetesError> error =
            KubernetesAPIClient(params).checkResponse(status, body, "/api/v1/secrets");
        QVERIFY(error);
        QCOMPARE(error->description(), description);
        // The constructor logs its set-up line first, so the last entry is the one the check
        // wrote.
        QCOMPARE(K8sDebugLog::shared().entries().last().message, line);
        QCOMPARE(int(K8sDebugLog::shared().entries().last().level), level);
    }

    void certificateData()
    {
        const TestCertificates &certs = k8sCertificates();
        const QByteArray ca = readBytes(certs.caCertificatePath());
        // Three certificates with stray text between the first two and Windows line endings in the
        // last, as in bundles pasted together from several sources.
        const QByteArray bundle = readBytes(certs.serverCertificatePath()) + "between\n" + ca
            + QByteArray(readBytes(certs.clientCertificatePath())).replace("\n", "\r\n");
        const QList<QByteArray> blocks = extractDERCertificates(bundle);
        QCOMPARE(blocks.size(), 3);
        // Blocks keep the order of the bundle: server, CA, client. The text in between adds none.
        QCOMPARE(blocks[1], certs.caCertificate().toDer());
        QCOMPARE(blocks[2], certs.clientCertificate().toDer());
        // derData() returns one certificate, the first of the bundle.
        QCOMPARE(derData(bundle).value(), certs.serverCertificate().toDer());
        const QByteArray der = certs.caCertificate().toDer();
        // Data that already is DER passes through as a single block.
        QCOMPARE(extractDERCertificates(der), QList<QByteArray>{der});
        // Bare base64 without PEM lines is not split into blocks; derData() does accept it, even
        // with a line break at the end.
        QVERIFY(extractDERCertificates(der.toBase64()).isEmpty());
        QCOMPARE(derData(der.toBase64() + "\n").value(), der);
        QVERIFY(!derData("not a certificate"));
        // Bytes that are no text are no base64 either, even when their letters would decode.
        QVERIFY(!derData("\xff" + der.toBase64()));
        // A block without its END line is dropped whole, so a truncated file gives no certificate.
        QVERIFY(extractDERCertificates("-----BEGIN CERTIFICATE-----\n" + der.toBase64()).isEmpty()); // never ended
        // The fingerprint is the first 32 hex digits of the SHA-256, which is 16 of its 32 bytes,
        // behind the prefix "sha256:".
        QCOMPARE(caCertificateFingerprint({certs.caCertificate()}).value(),
                 "sha256:"
                     + QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex().left(32)));
        // No certificates means no fingerprint, so it cannot be mixed up with the hash of empty
        // data.
        QVERIFY(!caCertificateFingerprint({}));
    }

    // How a piece of CA data splits into DER blocks: PEM lines are trimmed of spaces and tabs,
    // characters outside base64 are skipped, and only what decodes to an ASN.1 sequence counts.
    void certificateBlocks_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("blocks");
        const QByteArray der = k8sCertificates().caCertificate().toDer();
        const QByteArray base64 = der.toBase64();
        QByteArray indented = " \t-----BEGIN CERTIFICATE-----\n";
        // Base64 in lines of 64 characters, as PEM files have it, each with blanks around it.
        for (qsizetype at = 0; at < base64.size(); at += 64)
            indented += "\t  " + base64.mid(at, 64) + " \n";
        indented += "  -----END CERTIFICATE-----\t\n";
        QTest::newRow("indented lines") << indented << 1;
        // The stray "*!" stands in the middle of the data, so the two halves have to be joined
        // again for the bytes to match.
        QTest::newRow("stray characters inside")
            << "-----BEGIN CERTIFICATE-----\n" + base64.left(8) + "*!\n" + base64.mid(8) + "\n-----END CERTIFICATE-----\n"
            << 1;
        // "hello" is valid base64 content but begins with 0x68, while an ASN.1 sequence begins
        // with 0x30. The label of the PEM block does not matter here.
        QTest::newRow("not a sequence") << QByteArray("-----BEGIN DATA-----\n" + QByteArray("hello").toBase64()
                                                      + "\n-----END DATA-----\n")
                                        << 0;
        QTest::newRow("neither UTF-8 nor a sequence") << QByteArray("\xff\xfe\x01", 3) << 0;
    }
    void certificateBlocks()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, blocks);
        const QList<QByteArray> found = extractDERCertificates(data);
        QCOMPARE(found.size(), blocks);
        // Where a block is found, it has to be the CA certificate byte for byte; the right count
        // alone would not show that the cleaning kept the data whole.
        if (blocks == 1)
            QCOMPARE(found.first(), k8sCertificates().caCertificate().toDer());
    }

    void debugLogKeepsTheNewest()
    {
        // A log of its own: the thousand entries leave the shared one alone.
        K8sDebugLog log;
        for (int i = 1; i <= 1000; ++i)
            log.log(QString::number(i), i % 2 ? K8sDebugLog::Level::info : K8sDebugLog::Level::warn);
        QCOMPARE(log.entries().size(), K8sDebugLog::maxEntries);
        // Of the entries 1 to 1000 the log keeps 401 to 1000, the newest 600; the oldest are
        // dropped first.
        QCOMPARE(log.entries().first().message, QString("401"));
        QCOMPARE(log.entries().last().message, QString("1000"));
        // Every entry is echoed as it is: an empty one as the bare prefix, one of several lines
        // with the prefix on its first line only.
        QStringList echoed;
        {
            // The inner block ends the capture before its lines are compared.
            TaggedLineCapture capture(u"K8sDebug", echoed);
            log.log(QString());
            log.log(QStringLiteral("first\nsecond"), K8sDebugLog::Level::error);
        }
        QCOMPARE(log.entries().last().message, QStringLiteral("first\nsecond"));
        // The empty entry is stored as well as echoed, just before the last one.
        QCOMPARE(log.entries().at(log.entries().size() - 2).message, QString());
        QCOMPARE(echoed, (QStringList{QStringLiteral("[K8sDebug] "), QStringLiteral("[K8sDebug] first\nsecond")}));
    }

    void kubectlDiscovery()
    {
        const QString root = makeTestFolder("kubectl");
        // Makes a file named kubectl in the given folder, with or without the owner's execute
        // permission. It is only looked for and never run.
        const auto make = [&](const QString &folder, bool executable) {
            QDir().mkpath(root + folder);
            QFile file(root + folder + "/kubectl");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n");
            file.close();
            file.setPermissions(executable ? QFile::ReadOwner | QFile::ExeOwner : QFile::ReadOwner);
        };
        make("/local", false);
        make("/home", true);
        make("/path", true);
        const QStringList candidates{root + "/local/kubectl", root + "/home/kubectl", root + "/none/kubectl"};
        // The first candidate exists but is not executable, so it is passed over. The second wins,
        // and the search path is not needed although it has a kubectl too.
        QCOMPARE(K8sDebugLog::findExecutable("kubectl", candidates, root + "/path").value(), root + "/home/kubectl");
        // With no usable candidate the search path is tried, folder by folder between the colons;
        // a folder that does not exist is skipped.
        QCOMPARE(
            K8sDebugLog::findExecutable("kubectl", {root + "/local/kubectl"}, root + "/none:" + root + "/path").value(),
            root + "/path/kubectl");
        QVERIFY(!K8sDebugLog::findExecutable("kubectl", {}, root + "/none"));
        // The per-user install folder has to be among the built-in candidates, so a kubectl there
        // is found even when the search path does not name it.
        QVERIFY(K8sDebugLog::kubectlCandidates().contains(QDir::homePath() + "/.local/bin/kubectl"));
        QVERIFY(K8sDebugLog::kubectlPath()); // install-deps makes sure of one
    }
};

OBRE_TEST(KubernetesClientTest)
#include "KubernetesClientTest.moc"
