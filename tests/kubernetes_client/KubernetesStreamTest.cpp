#include "KubernetesClientFixture.h"
#include "TestRegistry.h"
#include "kubernetes/client/K8sStreamNetworks.h"

#include <QTest>

using namespace obre;
using namespace obre::test;

namespace {

QJsonObject watchEvent(const std::optional<QByteArray> &line)
{
    return line ? QJsonDocument::fromJson(*line).object() : QJsonObject();
}

QString eventType(const std::optional<QByteArray> &line)
{
    return watchEvent(line).value("type").toString();
}

QString eventName(const std::optional<QByteArray> &line)
{
    return watchEvent(line).value("object").toObject().value("metadata").toObject().value("name").toString();
}

QJsonObject podNamed(const QString &name, const QString &image)
{
    return {{"apiVersion", "v1"},
            {"kind", "Pod"},
            {"metadata", QJsonObject{{"name", name}, {"namespace", "shop"}, {"labels", QJsonObject{{"app", "web"}}}}},
            {"spec", QJsonObject{{"containers", QJsonArray{QJsonObject{{"name", "web"}, {"image", image}}}}}}};
}

} // namespace

// Streamed lines: watches and log follows on connections of their own.
class KubernetesStreamTest : public QObject {
    Q_OBJECT

private slots:
    void watchEvents()
    {
        K8sServerFixture fixture;
        auto client = fixture.client();
        const auto list = run(client->getJson("/api/v1/namespaces/shop/pods"));
        const QString version =
            QJsonDocument::fromJson(list->data).object()["metadata"].toObject()["resourceVersion"].toString();
        auto opened = run(
            client->streamLines("/api/v1/namespaces/shop/pods",
                                {{"watch", "true"}, {"allowWatchBookmarks", "true"}, {"resourceVersion", version}}));
        QVERIFY(opened);
        std::unique_ptr<K8sLineStream> stream = std::move(opened->lines);
        QCOMPARE(stream->status(), 200);

        fixture.server.upsert(podNamed("web-new", "web:2"));
        auto line = run(stream->nextLine());
        QCOMPARE(eventType(line), QString("ADDED"));
        QCOMPARE(eventName(line), QString("web-new"));
        fixture.server.upsert(podNamed("web-new", "web:3"));
        QCOMPARE(eventType(run(stream->nextLine())), QString("MODIFIED"));
        fixture.server.upsert(QJsonObject{{"apiVersion", "v1"},
                                          {"kind", "Pod"},
                                          {"metadata", QJsonObject{{"name", "elsewhere"}, {"namespace", "default"}}}});
        fixture.server.sendBookmarks();
        line = run(stream->nextLine()); // the pod in another namespace is not part of this watch
        QCOMPARE(eventType(line), QString("BOOKMARK"));
        QCOMPARE(watchEvent(line)["object"].toObject()["metadata"].toObject()["resourceVersion"].toString(),
                 QString::number(fixture.server.resourceVersion()));
        QVERIFY(fixture.server.remove("pods", "shop", "web-new"));
        QCOMPARE(eventType(run(stream->nextLine())), QString("DELETED"));

        // A watch resumed from a version it missed gets the events since then.
        auto resumed =
            run(client->streamLines("/api/v1/namespaces/shop/pods", {{"watch", "1"}, {"resourceVersion", version}}));
        QStringList types;
        for (int i = 0; i < 3; ++i)
            types << eventType(run(resumed->lines->nextLine()));
        QCOMPARE(types, (QStringList{"ADDED", "MODIFIED", "DELETED"}));

        // A label selector narrows the watch, from the first events on.
        auto carts = run(client->streamLines("/api/v1/pods", {{"watch", "true"}, {"labelSelector", "app=cart"}}));
        QCOMPARE(eventName(run(carts->lines->nextLine())), QString("cart-5f6d8b7c9-qq4rn"));
        fixture.server.upsert(podNamed("web-other", "web:4"));
        QJsonObject cart = podNamed("cart-new", "cart:2");
        cart["metadata"] =
            QJsonObject{{"name", "cart-new"}, {"namespace", "shop"}, {"labels", QJsonObject{{"app", "cart"}}}};
        fixture.server.upsert(cart);
        QCOMPARE(eventName(run(carts->lines->nextLine())), QString("cart-new"));

        // After the server forgot its history: ERROR 410 and the end of the stream.
        fixture.server.compact();
        auto expired = run(client->streamLines("/api/v1/pods", {{"watch", "true"}, {"resourceVersion", version}}));
        line = run(expired->lines->nextLine());
        QCOMPARE(eventType(line), QString("ERROR"));
        QCOMPARE(watchEvent(line)["object"].toObject()["code"].toInt(), 410);
        QVERIFY(!run(expired->lines->nextLine()));
        QVERIFY(!expired->lines->error());
    }

    void streamEnds()
    {
        K8sServerFixture fixture;
        auto client = fixture.client();
        // The server ends a watch after a set time: a clean end.
        fixture.server.watchEndAfterMs = 200;
        auto ended = run(client->streamLines("/api/v1/nodes", {{"watch", "true"}}));
        QCOMPARE(eventType(run(ended->lines->nextLine())), QString("ADDED"));
        QCOMPARE(eventType(run(ended->lines->nextLine())), QString("ADDED"));
        QVERIFY(!run(ended->lines->nextLine()));
        QVERIFY(!ended->lines->error());

        // The connection breaks mid-stream: an end with an error.
        fixture.server.watchEndAfterMs = 0;
        auto dropped = run(client->streamLines("/api/v1/nodes", {{"watch", "true"}}));
        QVERIFY(run(dropped->lines->nextLine()));
        QTRY_COMPARE_WITH_TIMEOUT(fixture.server.openWatches("nodes"), 1, 120000);
        fixture.server.dropWatches();
        while (run(dropped->lines->nextLine())) { }
        QVERIFY(dropped->lines->error());
        QCOMPARE(dropped->lines->error()->kind, KubernetesError::Kind::transport);

        // A stream outlives the client that opened it.
        auto orphan = fixture.client();
        auto kept = run(orphan->streamLines("/api/v1/nodes", {{"watch", "true"}}));
        orphan.reset();
        QVERIFY(run(kept->lines->nextLine()));
        fixture.server.dropWatches();
        while (run(kept->lines->nextLine())) { }
        QCOMPARE(kept->lines->error()->kind, KubernetesError::Kind::transport);

        // A refused stream is handed back with its status for the caller to judge.
        fixture.server.failResource.insert("nodes", 403);
        auto forbidden = run(client->streamLines("/api/v1/nodes", {{"watch", "true"}}));
        QCOMPARE(forbidden->lines->status(), 403);
    }

    void logFollow()
    {
        K8sServerFixture fixture;
        auto client = fixture.client();
        auto follow = run(client->streamLines("/api/v1/namespaces/shop/pods/web-7d4b9c6f5-2xkqp/log",
                                              {{"follow", "true"}, {"tailLines", "2"}, {"container", "web"}}));
        QVERIFY(follow);
        QCOMPARE(run(follow->lines->nextLine()).value(), QByteArray("GET /cart 200"));
        QCOMPARE(run(follow->lines->nextLine()).value(), QByteArray("GET /checkout 502"));
        QTRY_COMPARE_WITH_TIMEOUT(fixture.server.openLogFollows(), 1, 120000);
        fixture.server.appendLog("shop", "web-7d4b9c6f5-2xkqp", "web", "GET /cart 201");
        QCOMPARE(run(follow->lines->nextLine()).value(), QByteArray("GET /cart 201"));
        // A CRLF line end is a line end too: the line holds neither byte.
        fixture.server.appendLog("shop", "web-7d4b9c6f5-2xkqp", "web", "GET /cart 202\r");
        QCOMPARE(run(follow->lines->nextLine()).value(), QByteArray("GET /cart 202"));

        const auto stamped = run(client->getJson("/api/v1/namespaces/shop/pods/db-0/log", {{"timestamps", "true"}}));
        QCOMPARE(stamped->data,
                 QByteArray("2026-01-01T12:00:00.000Z database system is ready to accept connections\n"));
    }

    // The request of a stream: JSON asked for, the client's credentials, a time limit longer
    // than the server's own end of a watch, and no line of its own in the debug log. A client
    // without a network session refuses a stream after asking for its token, sending nothing.
    void streamRequest()
    {
        K8sServerFixture fixture;
        const QString path = "/api/v1/namespaces/stream-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + "/pods";
        auto basic = fixture.client({KubernetesAuth::Basic{"ada", "lovelace"}});
        auto opened = run(basic->streamLines(path, {{"watch", "true"}}));
        QVERIFY(opened);
        QCOMPARE(opened->lines->status(), 200);
        QCOMPARE(opened->lines->idleTimeoutMs(), 310'000);
        QTRY_COMPARE_WITH_TIMEOUT(fixture.server.http().requests().size(), 1, 60'000);
        const HttpRequest sent = fixture.server.http().requests().last();
        QCOMPARE(sent.path, path);
        QCOMPARE(sent.header("Accept"), QByteArray("application/json"));
        QCOMPARE(sent.header("Authorization"), "Basic " + QByteArray("ada:lovelace").toBase64());
        QVERIFY(sent.header("Content-Type").isEmpty());
        QVERIFY(!debugLogMentions(path));
        opened->lines.reset();

        auto sessionless = fixture.client({KubernetesAuth::ClientCert{"garbage", "garbage"}});
        QVERIFY(!sessionless->hasSession());
        const auto refused = run(sessionless->streamLines(path, {{"watch", "true"}}));
        QVERIFY(!refused);
        QCOMPARE(refused.error(), KubernetesError::noConnection());
        QCOMPARE(fixture.server.http().requests().size(), 1);
    }

    // A watch that starts again takes the network manager the one before it left, rather
    // than making one (and stopping its thread) every time; a stream may outlive its client.
    void endedStreamLeavesItsManagerToTheNext()
    {
        K8sServerFixture fixture;
        auto client = fixture.client();
        const auto *networks = client->findChild<K8sStreamNetworks *>();
        QVERIFY(networks);
        const QString version = QString::number(fixture.server.resourceVersion());
        const K8sQuery watch{{"watch", "true"}, {"resourceVersion", version}};
        auto first = run(client->streamLines("/api/v1/namespaces/shop/pods", watch));
        QVERIFY(first);
        QCOMPARE(networks->spareCount(), 0);
        first->lines.reset(); // mid-transfer
        QCOMPARE(networks->spareCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(fixture.server.openWatches(), 0, 60000);

        auto second = run(client->streamLines("/api/v1/namespaces/shop/pods", watch));
        QVERIFY(second);
        QCOMPARE(networks->spareCount(), 0);
        fixture.server.upsert(podNamed("web-new", "web:2"));
        QCOMPARE(eventName(run(second->lines->nextLine())), QString("web-new"));

        client.reset();
        fixture.server.upsert(podNamed("web-newer", "web:2"));
        QCOMPARE(eventName(run(second->lines->nextLine())), QString("web-newer"));
        second->lines.reset();
    }

    void refreshBesideEightWatches()
    {
        K8sServerFixture fixture;
        auto client = fixture.client();
        const QStringList watched{"/api/v1/pods",
                                  "/apis/apps/v1/deployments",
                                  "/apis/apps/v1/statefulsets",
                                  "/apis/apps/v1/daemonsets",
                                  "/apis/batch/v1/jobs",
                                  "/api/v1/nodes",
                                  "/api/v1/services",
                                  "/api/v1/events"};
        std::vector<std::unique_ptr<K8sLineStream>> watches;
        for (const QString &path : watched) {
            auto stream = run(client->streamLines(
                path, {{"watch", "true"}, {"resourceVersion", QString::number(fixture.server.resourceVersion())}}));
            QVERIFY(stream);
            watches.push_back(std::move(stream->lines));
        }
        QTRY_COMPARE_WITH_TIMEOUT(fixture.server.openWatches(), 8, 120000);

        // A full refresh: every kind listed at once, on the client's ordinary connections.
        const QStringList lists{"/api/v1/pods",
                                "/api/v1/nodes",
                                "/api/v1/services",
                                "/api/v1/namespaces",
                                "/api/v1/configmaps",
                                "/api/v1/secrets",
                                "/api/v1/events",
                                "/api/v1/endpoints",
                                "/api/v1/persistentvolumeclaims",
                                "/api/v1/persistentvolumes",
                                "/api/v1/serviceaccounts",
                                "/apis/apps/v1/deployments",
                                "/apis/apps/v1/statefulsets",
                                "/apis/apps/v1/daemonsets",
                                "/apis/apps/v1/replicasets",
                                "/apis/batch/v1/jobs",
                                "/apis/batch/v1/cronjobs",
                                "/apis/networking.k8s.io/v1/ingresses",
                                "/apis/rbac.authorization.k8s.io/v1/clusterroles",
                                "/apis/storage.k8s.io/v1/storageclasses"};
        std::vector<QCoro::Task<K8sResult<int>>> tasks;
        for (const QString &path : lists)
            tasks.push_back(client->request<int>(path, countItems, "KubeList"));
        int items = 0;
        for (auto &task : tasks) {
            const auto listed = run(std::move(task));
            QVERIFY(listed);
            items += *listed;
        }
        QVERIFY(items > 20);
        QCOMPARE(fixture.server.openWatches(), 8);

        // The watches are alive: a change reaches the pods watch.
        fixture.server.upsert(podNamed("web-new", "web:2"));
        QCOMPARE(eventName(run(watches.front()->nextLine())), QString("web-new"));
    }
};

OBRE_TEST(KubernetesStreamTest)
#include "KubernetesStreamTest.moc"
