#include "KubernetesClientFixture.h"
#include "TestRegistry.h"
#include "kubernetes/client/KubernetesWatchEngine.h"
#include "kubernetes/models/Pod.h"

#include <QPointer>
#include <QTest>

using namespace obre;
using namespace obre::test;

namespace {

constexpr int watchHang = 120'000; // only catches a watchHang

// Waits the test runs by hand, recording each delay.
class RecordingQueue final : public MainQueue {
public:
    void after(std::chrono::milliseconds delay, QObject *context, std::function<void()> work) override
    {
        delays.append(delay);
        m_pending.append({QPointer<QObject>(context), std::move(work)});
    }
    qsizetype pending() const { return m_pending.size(); }
    void fire()
    {
        const auto due = std::exchange(m_pending, {});
        for (const auto &[context, work] : due)
            if (context)
                work();
    }
    QList<std::chrono::milliseconds> delays;

private:
    QList<std::pair<QPointer<QObject>, std::function<void()>>> m_pending;
};

QJsonObject pod(const QString &name, const QString &image)
{
    return {{"apiVersion", "v1"},
            {"kind", "Pod"},
            {"metadata", QJsonObject{{"name", name}, {"namespace", "shop"}}},
            {"spec", QJsonObject{{"containers", QJsonArray{QJsonObject{{"name", "web"}, {"image", image}}}}}}};
}

QString nameOf(const kube::Pod &pod)
{
    return pod.metadata && pod.metadata->name ? *pod.metadata->name : QString();
}

// An engine over the fixture cluster, its shop pods watched into a list of batches.
struct WatchFixture {
    K8sServerFixture server;
    std::unique_ptr<KubernetesAPIClient> client = server.client();
    RecordingQueue queue;
    KubernetesWatchEngine engine{client.get(), K8sWatchTiming{&queue}};
    QList<K8sWatchBatch<kube::Pod>> batches;
    std::unique_ptr<K8sWatchHandle> handle;
    const QString key = QStringLiteral("/api/v1/pods|shop");

    WatchFixture()
    {
        K8sDebugLog::shared().clear();
        handle = engine.watch<kube::Pod>("/api/v1/pods", QStringLiteral("shop"), std::nullopt,
                                         [this](K8sWatchBatch<kube::Pod> &&batch) { batches.append(batch); });
    }

    QList<K8sWatchEvent<kube::Pod>> events() const
    {
        QList<K8sWatchEvent<kube::Pod>> all;
        for (const auto &batch : batches)
            all += batch.events;
        return all;
    }
    qsizetype relists() const
    {
        return std::count_if(batches.begin(), batches.end(), [](const auto &b) { return b.relisted.has_value(); });
    }
    int connectedLines(const QString &version) const
    {
        return countLogLines(
            QStringLiteral("Watch[/api/v1/namespaces/shop/pods] stream connected (rv:%1)").arg(version));
    }
    static int countLogLines(const QString &text)
    {
        int count = 0;
        for (const K8sDebugLog::Entry &entry : K8sDebugLog::shared().entries())
            count += entry.message == text;
        return count;
    }
    // The consumer's picture, name → resource version, as the batches so far make it.
    QMap<QString, QString> view() const
    {
        QMap<QString, QString> picture;
        const auto versionOf = [](const kube::Pod &pod) {
            return pod.metadata && pod.metadata->resourceVersion ? *pod.metadata->resourceVersion : QString();
        };
        for (const auto &batch : batches) {
            if (batch.relisted) {
                picture.clear();
                for (const kube::Pod &pod : *batch.relisted)
                    picture.insert(nameOf(pod), versionOf(pod));
            }
            for (const auto &event : batch.events) {
                if (event.type == K8sWatchEventType::deleted)
                    picture.remove(nameOf(event.object));
                else
                    picture.insert(nameOf(event.object), versionOf(event.object));
            }
        }
        return picture;
    }
    QMap<QString, QString> serverView() const
    {
        QMap<QString, QString> picture;
        for (const QJsonObject &object : server.server.objects("pods")) {
            const QJsonObject metadata = object.value("metadata").toObject();
            if (metadata.value("namespace").toString() == "shop")
                picture.insert(metadata.value("name").toString(), metadata.value("resourceVersion").toString());
        }
        return picture;
    }
    bool waitForWatch()
    {
        return QTest::qWaitFor([&] { return server.server.openWatches("pods") == 1; }, watchHang);
    }
};

} // namespace

// The watch engine against the test API server, with back-off waits run by hand.
class KubernetesWatchTest : public QObject {
    Q_OBJECT

private slots:
    void namespacedPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("core") << "/api/v1/pods"
                              << "/api/v1/namespaces/team-a/pods";
        QTest::newRow("group") << "/apis/apps/v1/deployments"
                               << "/apis/apps/v1/namespaces/team-a/deployments";
        QTest::newRow("already") << "/api/v1/namespaces/x/pods"
                                 << "/api/v1/namespaces/x/pods";
        QTest::newRow("three pieces") << "/apis/apps/v1"
                                      << "/apis/apps/v1";
        QTest::newRow("five pieces") << "/apis/apps/v1/deployments/web"
                                     << "/apis/apps/v1/deployments/web";
        QTest::newRow("no slash") << "apis/apps/v1/deployments"
                                  << "/apis/apps/v1/namespaces/team-a/deployments";
        QTest::newRow("doubled") << "//apis/apps//v1/deployments"
                                 << "/apis/apps/v1/namespaces/team-a/deployments";
        QTest::newRow("version") << "/version"
                                 << "/version";
        QTest::newRow("two pieces") << "/api/v1"
                                    << "/api/v1";
        // Cluster-wide kinds are the caller's business.
        QTest::newRow("nodes") << "/api/v1/nodes"
                               << "/api/v1/namespaces/team-a/nodes";
    }
    void namespacedPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(KubernetesWatchEngine::namespacedPath(path, "team-a"), expected);
    }

    void keys()
    {
        QCOMPARE(KubernetesWatchEngine::watchKey("/api/v1/pods", std::nullopt, std::nullopt), QString("/api/v1/pods"));
        QCOMPARE(KubernetesWatchEngine::watchKey("/api/v1/pods", "default", "app=web"),
                 QString("/api/v1/pods|default|app=web"));
        QCOMPARE(KubernetesWatchEngine::watchKey("/api/v1/pods", std::nullopt, "app=web"),
                 QString("/api/v1/pods|app=web"));
        QCOMPARE(KubernetesWatchEngine::watchKey("/api/v1/pods", "all", std::nullopt), QString("/api/v1/pods|all"));
    }

    // "all" and the empty namespace watch the whole cluster, while still naming their own key.
    void allNamespacesWatchTheClusterWidePath_data()
    {
        QTest::addColumn<QString>("namespaceName");
        QTest::newRow("all") << "all";
        QTest::newRow("empty") << "";
    }
    void allNamespacesWatchTheClusterWidePath()
    {
        QFETCH(QString, namespaceName);
        K8sServerFixture server;
        const std::unique_ptr<KubernetesAPIClient> client = server.client();
        RecordingQueue queue;
        KubernetesWatchEngine engine{client.get(), K8sWatchTiming{&queue}};
        K8sDebugLog::shared().clear();
        const auto handle = engine.watch<kube::Pod>("/api/v1/pods", namespaceName, std::nullopt,
                                                    [](K8sWatchBatch<kube::Pod> &&) { });
        const QString key = "/api/v1/pods|" + namespaceName;
        const auto connected = [&] {
            const auto version = engine.resourceVersion(key);
            return version
                && WatchFixture::countLogLines(
                       QStringLiteral("Watch[/api/v1/pods] stream connected (rv:%1)").arg(*version))
                == 1;
        };
        QVERIFY(QTest::qWaitFor(connected, watchHang));
    }

    // The stream asks, in this order, for a watch that the server ends after 290 s, with
    // bookmarks, from the list's version; a label selector comes last, only when given.
    void streamQuery_data()
    {
        QTest::addColumn<std::optional<QString>>("selector");
        QTest::newRow("no selector") << std::optional<QString>();
        QTest::newRow("selector") << std::optional<QString>("app=web");
    }
    void streamQuery()
    {
        QFETCH(std::optional<QString>, selector);
        K8sServerFixture server;
        const std::unique_ptr<KubernetesAPIClient> client = server.client();
        RecordingQueue queue;
        KubernetesWatchEngine engine{client.get(), K8sWatchTiming{&queue}};
        const auto handle =
            engine.watch<kube::Pod>("/api/v1/pods", std::nullopt, selector, [](K8sWatchBatch<kube::Pod> &&) { });
        QVERIFY(QTest::qWaitFor([&] { return server.server.openWatches("pods") == 1; }, watchHang));
        const QString version = *engine.resourceVersion(KubernetesWatchEngine::watchKey("/api/v1/pods", {}, selector));
        QList<QPair<QString, QString>> expected{{"watch", "true"},
                                                {"timeoutSeconds", "290"},
                                                {"allowWatchBookmarks", "true"},
                                                {"resourceVersion", version}};
        if (selector)
            expected.append({"labelSelector", *selector});
        QList<QList<QPair<QString, QString>>> streams;
        for (const HttpRequest &request : server.server.http().requests())
            if (request.path == "/api/v1/pods" && request.query.hasQueryItem("watch"))
                streams.append(request.query.queryItems(QUrl::FullyDecoded));
        const QList<QList<QPair<QString, QString>>> one{expected};
        QCOMPARE(streams, one);
    }

    // The watch lists once and follows from the list's version: the objects arrive as a list,
    // not replayed as ADDED; then each change arrives once, in order.
    void listThenEvents()
    {
        WatchFixture f;
        QVERIFY(f.waitForWatch());
        QCOMPARE(f.batches.size(), 1);
        QVERIFY(f.batches[0].relisted);
        QCOMPARE(f.batches[0].relisted->size(), 4);
        QVERIFY(f.batches[0].events.isEmpty());
        const QString listVersion = *f.engine.resourceVersion(f.key);
        QVERIFY(QTest::qWaitFor([&] { return f.connectedLines(listVersion) == 1; }, watchHang));

        f.server.server.upsert(pod("web-new", "web:2"));
        f.server.server.upsert(pod("web-new", "web:3"));
        QVERIFY(f.server.server.remove("pods", "shop", "web-new"));
        QVERIFY(QTest::qWaitFor([&] { return f.events().size() == 3; }, watchHang));
        const auto events = f.events();
        QCOMPARE(events[0].type, K8sWatchEventType::added);
        QCOMPARE(events[1].type, K8sWatchEventType::modified);
        QCOMPARE(events[2].type, K8sWatchEventType::deleted);
        QCOMPARE(nameOf(events[1].object), QString("web-new"));
        QCOMPARE(*f.engine.resourceVersion(f.key), QString::number(f.server.server.resourceVersion()));
        QCOMPARE(f.relists(), 1);
    }

    // Objects of events that arrive one by one share their short texts (namespace, image) as
    // those of one list do, rather than each holding its own copies: under steady churn every
    // changed object would otherwise grow the consumer's memory.
    void eventsOfSeparateBatchesShareTheirTexts()
    {
        WatchFixture f;
        QVERIFY(f.waitForWatch());
        f.server.server.upsert(pod("web-a", "web:2"));
        QVERIFY(QTest::qWaitFor([&] { return f.events().size() == 1; }, watchHang));
        f.server.server.upsert(pod("web-b", "web:2"));
        QVERIFY(QTest::qWaitFor([&] { return f.events().size() == 2; }, watchHang));
        QCOMPARE(f.batches.size(), 3); // the list, then one batch an event
        const auto events = f.events();
        const auto namespaceOf = [](const kube::Pod &pod) { return *pod.metadata->namespaceName; };
        QCOMPARE(namespaceOf(events[1].object), QString("shop"));
        QCOMPARE(namespaceOf(events[1].object).constData(), namespaceOf(events[0].object).constData());
    }

    // A bookmark moves the version on without reaching the consumer, and a stream the server
    // ends is followed at once by one from that version.
    void bookmarkAndServerEnd()
    {
        WatchFixture f;
        QVERIFY(f.waitForWatch());
        f.server.server.upsert(QJsonObject{{"apiVersion", "v1"},
                                           {"kind", "Pod"},
                                           {"metadata", QJsonObject{{"name", "elsewhere"}, {"namespace", "default"}}}});
        f.server.server.sendBookmarks();
        const QString bookmark = QString::number(f.server.server.resourceVersion());
        QVERIFY(QTest::qWaitFor([&] { return f.engine.resourceVersion(f.key) == bookmark; }, watchHang));
        QCOMPARE(f.batches.size(), 1);

        f.server.server.endWatches();
        QVERIFY(QTest::qWaitFor([&] { return f.connectedLines(bookmark) == 1; }, watchHang));
        QVERIFY(f.waitForWatch());
        QCOMPARE(f.queue.pending(), 0);
        QCOMPARE(f.relists(), 1);
        f.server.server.upsert(pod("after-end", "web:1"));
        QVERIFY(QTest::qWaitFor([&] { return f.events().size() == 1; }, watchHang));
        QCOMPARE(f.events()[0].type, K8sWatchEventType::added);
    }

    // Each line of the stream on its own: what moves the resume point, what reaches the
    // consumer, what is only warned about. A line that is not JSON follows every case; its
    // warning says the lines before it were read. A bookmark without a version and a server's
    // error event reach the consumer as events of their own type.
    void linesOfTheStream_data()
    {
        QTest::addColumn<QByteArrayList>("lines");
        QTest::addColumn<QString>("version"); // empty: the list's version stays
        QTest::addColumn<QList<int>>("events"); // the types that reach the consumer
        QTest::addColumn<int>("decodeWarnings");
        using E = K8sWatchEventType;
        QTest::newRow("added") << QByteArrayList{R"({"type":"ADDED","object":{"apiVersion":"v1","kind":"Pod",
            "metadata":{"name":"raw","namespace":"shop","resourceVersion":"912346"}}})"}
                               << "912346" << QList<int>{int(E::added)} << 0;
        QTest::newRow("added without version") << QByteArrayList{R"({"type":"ADDED","object":{"apiVersion":"v1",
            "kind":"Pod","metadata":{"name":"raw","namespace":"shop","resourceVersion":""}}})"}
                                               << "" << QList<int>{int(E::added)} << 0;
        QTest::newRow("bookmark") << QByteArrayList{R"({"type":"BOOKMARK","object":{"kind":"Pod",
            "metadata":{"resourceVersion":"912345"}}})"} << "912345" << QList<int>{} << 0;
        QTest::newRow("bookmark without metadata")
            << QByteArrayList{R"({"type":"BOOKMARK","object":{"kind":"Pod"}})"} << "" << QList<int>{int(E::bookmark)} << 0;
        QTest::newRow("bookmark with an empty version")
            << QByteArrayList{R"({"type":"BOOKMARK","object":{"kind":"Pod","metadata":{"resourceVersion":""}}})"} << ""
            << QList<int>{int(E::bookmark)} << 0;
        QTest::newRow("object that does not decode")
            << QByteArrayList{R"({"type":"MODIFIED","object":{"metadata":{"name":7,"resourceVersion":"912347"}}})"}
            << "912347" << QList<int>{} << 1;
        QTest::newRow("unknown type")
            << QByteArrayList{R"({"type":"RENAMED","object":{"metadata":{"resourceVersion":"912348"}}})"} << ""
            << QList<int>{} << 1;
        QTest::newRow("not JSON") << QByteArrayList{"{\"type\":"} << "" << QList<int>{} << 1;
        QTest::newRow("empty lines") << QByteArrayList{"", "  ", ""} << "" << QList<int>{} << 0;
        QTest::newRow("error without version")
            << QByteArrayList{R"({"type":"ERROR","object":{"kind":"Status","code":500,"metadata":{}}})"} << ""
            << QList<int>{int(E::error)} << 0;
        QTest::newRow("error with version") << QByteArrayList{R"({"type":"ERROR","object":{"kind":"Status",
            "code":500,"metadata":{"resourceVersion":"912349"}}})"} << "912349" << QList<int>{int(E::error)} << 0;
        QTest::newRow("error whose object is not of the kind")
            << QByteArrayList{R"({"type":"ERROR","object":{"kind":"Status","code":500,"metadata":{"name":7}}})"} << ""
            << QList<int>{} << 1;
    }
    void linesOfTheStream()
    {
        QFETCH(QByteArrayList, lines);
        QFETCH(QString, version);
        QFETCH(QList<int>, events);
        QFETCH(int, decodeWarnings);
        WatchFixture f;
        QVERIFY(f.waitForWatch());
        const QString listVersion = *f.engine.resourceVersion(f.key);
        QVERIFY(QTest::qWaitFor([&] { return f.connectedLines(listVersion) == 1; }, watchHang));
        const auto warnings = [] {
            int count = 0;
            for (const K8sDebugLog::Entry &entry : K8sDebugLog::shared().entries())
                count += entry.level == K8sDebugLog::Level::warn
                    && entry.message.startsWith(QStringLiteral("Watch decode[/api/v1/namespaces/shop/pods]: "));
            return count;
        };
        for (const QByteArray &line : std::as_const(lines))
            f.server.server.writeToWatches(QByteArray(line).replace('\n', ' '));
        f.server.server.writeToWatches("sentinel");
        QVERIFY(QTest::qWaitFor([&] { return warnings() == decodeWarnings + 1; }, watchHang));
        QCOMPARE(*f.engine.resourceVersion(f.key), version.isEmpty() ? listVersion : version);
        QList<int> delivered;
        for (const K8sWatchEvent<kube::Pod> &event : f.events())
            delivered << int(event.type);
        QCOMPARE(delivered, events);
        // No line ends the stream.
        QCOMPARE(f.server.server.openWatches("pods"), 1);
        QCOMPARE(f.relists(), 1);
    }

    // An expired version is not asked for again: after a healthy stream, a fresh list replaces
    // the consumer's objects at once (a change missed meanwhile included) and the watch goes on
    // from it. Expired again before a stream ran healthily, it lists only after a wait, so that
    // a server that keeps compacting is not asked in a loop.
    void expiredVersionRelists()
    {
        WatchFixture f;
        QVERIFY(f.waitForWatch());
        const QString oldVersion = *f.engine.resourceVersion(f.key);
        QVERIFY(f.server.server.remove("pods", "shop", "db-0"));
        QVERIFY(QTest::qWaitFor([&] { return f.events().size() == 1; }, watchHang));
        f.server.server.compact();
        f.server.server.endWatches();
        f.server.server.upsert(pod("web-new", "web:2")); // while no watch follows
        QVERIFY(QTest::qWaitFor([&] { return f.relists() == 2; }, watchHang));
        QVERIFY(f.queue.delays.isEmpty());
        QCOMPARE(f.batches.last().relisted->size(), 4); // db-0 gone, web-new there
        QVERIFY(f.waitForWatch());
        const QString newVersion = *f.engine.resourceVersion(f.key);
        QVERIFY(newVersion != oldVersion);
        QVERIFY(QTest::qWaitFor([&] { return f.connectedLines(newVersion) == 1; }, watchHang));
        QCOMPARE(f.queue.pending(), 0);

        f.server.server.compact();
        f.server.server.endWatches();
        QVERIFY(QTest::qWaitFor([&] { return f.queue.pending() == 1; }, watchHang));
        QCOMPARE(f.queue.delays.last(), std::chrono::milliseconds(1000));
        QVERIFY(!f.engine.resourceVersion(f.key));
        QCOMPARE(f.server.server.openWatches("pods"), 0);
        QCOMPARE(f.relists(), 2);
        f.queue.fire();
        QVERIFY(QTest::qWaitFor([&] { return f.relists() == 3; }, watchHang));
        QVERIFY(f.waitForWatch());
    }

    // A relist of many pages after a 410 hands over every object once, in the server's order,
    // at the server's version; pods changed while no watch followed included. A continue token
    // that expires between two pages starts the list again in one piece.
    void expiredVersionRelistsInPages_data()
    {
        QTest::addColumn<bool>("tokenExpires");
        QTest::newRow("pages") << false;
        QTest::newRow("continue token expires") << true;
    }
    void expiredVersionRelistsInPages()
    {
        QFETCH(bool, tokenExpires);
        WatchFixture f;
        QVERIFY(f.waitForWatch());
        for (int i = 0; i < 2 * KubernetesWatchEngine::listPageSize + 100; ++i)
            f.server.server.upsert(pod(QStringLiteral("bulk-%1").arg(i), "web:1"));
        QVERIFY(QTest::qWaitFor([&] { return f.view() == f.serverView(); }, watchHang));
        const qsizetype before = f.server.server.http().requests().size();
        f.server.server.compact();
        f.server.server.endWatches();
        f.server.server.upsert(pod("bulk-7", "web:2"));
        QVERIFY(f.server.server.remove("pods", "shop", "bulk-8"));
        bool expired = false;
        const QMetaObject::Connection expiring =
            QObject::connect(&f.server.server.http(), &TestHttpServer::requestReceived, [&](const HttpRequest &request) {
                if (tokenExpires && !expired && request.query.hasQueryItem("continue")) {
                    expired = true;
                    f.server.server.upsert(pod("bulk-9", "web:3"));
                    f.server.server.compact();
                }
            });
        QVERIFY(QTest::qWaitFor([&] { return f.relists() == 2; }, watchHang));
        QObject::disconnect(expiring);
        QCOMPARE(expired, tokenExpires);

        const kube::ListItems<kube::Pod> &relisted = *f.batches.last().relisted;
        const QList<QJsonObject> onServer = f.server.server.objects("pods");
        QStringList serverOrder;
        for (const QJsonObject &object : onServer)
            if (object.value("metadata").toObject().value("namespace").toString() == "shop")
                serverOrder.append(object.value("metadata").toObject().value("name").toString());
        QStringList listedOrder;
        for (const kube::Pod &pod : relisted)
            listedOrder.append(nameOf(pod));
        QCOMPARE(listedOrder, serverOrder);
        QCOMPARE(f.view(), f.serverView());
        QCOMPARE(f.view().value("bulk-7"), f.serverView().value("bulk-7"));
        QVERIFY(!f.view().contains("bulk-8"));

        QStringList lists; // the relist's requests: its pages, and the whole list after an expiry
        const QList<HttpRequest> requests = f.server.server.http().requests();
        for (qsizetype i = before; i < requests.size(); ++i)
            if (requests[i].path == "/api/v1/namespaces/shop/pods" && !requests[i].query.hasQueryItem("watch"))
                lists.append(requests[i].query.hasQueryItem("continue") ? "next"
                             : requests[i].query.hasQueryItem("limit")  ? "first"
                                                                        : "whole");
        const QStringList expected =
            tokenExpires ? QStringList{"first", "next", "whole"} : QStringList{"first", "next", "next"};
        QCOMPARE(lists, expected);
        QVERIFY(f.waitForWatch());
    }

    // A relist takes the objects the consumer holds in the listed version from it rather than
    // decoding them again (and prepares nothing for them): they are the held objects
    // themselves. What changed is decoded and prepared.
    void relistTakesUnchangedObjectsFromTheConsumer()
    {
        using Held = QHash<QString, std::shared_ptr<const kube::Pod>>; // by uid
        K8sServerFixture server;
        std::unique_ptr<KubernetesAPIClient> client = server.client();
        RecordingQueue queue;
        KubernetesWatchEngine engine{client.get(), K8sWatchTiming{&queue}};
        QList<K8sWatchBatch<kube::Pod, QString>> batches;
        auto held = std::make_shared<Held>(); // from the last relist
        int asked = 0;
        auto handle = engine.watch<kube::Pod, QString>(
            "/api/v1/pods", QStringLiteral("shop"), std::nullopt,
            [&](K8sWatchBatch<kube::Pod, QString> &&batch) {
                if (batch.relisted) {
                    auto next = std::make_shared<Held>();
                    for (qsizetype i = 0; i < batch.relisted->size(); ++i) {
                        const kube::Pod &pod = batch.relisted->at(i);
                        std::shared_ptr<const kube::Pod> object = batch.relisted->heldAt(i);
                        next->insert(*pod.metadata->uid, object ? object : std::make_shared<const kube::Pod>(pod));
                    }
                    held = next;
                }
                batches.append(batch);
            },
            K8sWatchStart::listFirst,
            [](const QList<kube::Pod> &page) {
                QList<QString> names;
                for (const kube::Pod &pod : page)
                    names.append(nameOf(pod));
                return names;
            },
            [&]() -> kube::HeldObjects<kube::Pod> {
                ++asked;
                return [objects = held](const QString &uid,
                                        const QString &version) -> std::shared_ptr<const kube::Pod> {
                    const std::shared_ptr<const kube::Pod> object = objects->value(uid);
                    return object && object->metadata->resourceVersion == version ? object : nullptr;
                };
            });
        const auto relists = [&] {
            return std::count_if(batches.begin(), batches.end(), [](const auto &b) { return b.relisted.has_value(); });
        };
        QVERIFY(QTest::qWaitFor([&] { return relists() == 1; }, watchHang));
        const Held first = *held;
        QVERIFY(first.size() >= 2);
        QCOMPARE(batches[0].prepared.size(), first.size()); // nothing was held: all decoded
        for (const QString &name : batches[0].prepared)
            QVERIFY(!name.isEmpty());

        QVERIFY(QTest::qWaitFor([&] { return server.server.openWatches("pods") == 1; }, watchHang));
        server.server.compact();
        server.server.endWatches();
        // Changed while no watch follows: the relist brings its new version.
        QJsonObject changed = *server.server.object("pods", "shop", "db-0");
        changed["spec"] = QJsonObject{{"containers", QJsonArray{QJsonObject{{"name", "db"}, {"image", "db:2"}}}}};
        server.server.upsert(changed);
        QVERIFY(QTest::qWaitFor([&] { return relists() == 2; }, watchHang));
        QCOMPARE(asked, 2);
        const auto &relist = batches.last();
        QCOMPARE(relist.relisted->size(), first.size());
        QCOMPARE(relist.prepared, QList<QString>{"db-0"});
        for (qsizetype i = 0; i < relist.relisted->size(); ++i) {
            const kube::Pod &pod = relist.relisted->at(i);
            const std::shared_ptr<const kube::Pod> &before = first[*pod.metadata->uid];
            if (nameOf(pod) == "db-0") {
                QVERIFY(*pod.metadata->resourceVersion != *before->metadata->resourceVersion);
                QVERIFY(!relist.relisted->heldAt(i));
            } else {
                QVERIFY2(relist.relisted->heldAt(i) == before, qPrintable(nameOf(pod)));
                QCOMPARE(&pod, before.get());
            }
        }
    }

    // Failures wait 1, 2, 4, 8, 16, 30, 30 s, each the wait its warning names; a stream that
    // then ends normally starts the count again.
    void backOff()
    {
        WatchFixture f;
        QVERIFY(f.waitForWatch());
        f.server.server.failResource.insert("pods", 403);
        f.server.server.dropWatches();
        for (int failures = 1; failures <= 7; ++failures) {
            QVERIFY(QTest::qWaitFor([&] { return f.queue.pending() == 1; }, watchHang));
            if (failures < 7)
                f.queue.fire();
        }
        const QList<std::chrono::milliseconds> expected{
            std::chrono::milliseconds(1000), std::chrono::milliseconds(2000),  std::chrono::milliseconds(4000),
            std::chrono::milliseconds(8000), std::chrono::milliseconds(16000), std::chrono::milliseconds(30000),
            std::chrono::milliseconds(30000)};
        QCOMPARE(f.queue.delays, expected);
        QVERIFY(debugLogMentions("Watch[/api/v1/pods] attempt 7 error: "));
        QVERIFY(debugLogMentions(" — retry in 30s"));
        // A refused stream fails with its status and the path asked for, and never connected.
        QVERIFY(debugLogMentions("Watch[/api/v1/pods] attempt 2 error: HTTP 403: watch /api/v1/namespaces/shop/pods"));
        QCOMPARE(f.connectedLines(*f.engine.resourceVersion(f.key)), 1);
        QCOMPARE(f.events().size(), 0);

        f.server.server.failResource.remove("pods");
        f.queue.fire();
        QVERIFY(f.waitForWatch());
        f.server.server.endWatches();
        QVERIFY(QTest::qWaitFor([&] { return f.connectedLines(*f.engine.resourceVersion(f.key)) == 2; }, watchHang));
        QVERIFY(f.waitForWatch());
        f.server.server.dropWatches();
        QVERIFY(QTest::qWaitFor([&] { return f.queue.pending() == 1; }, watchHang));
        QCOMPARE(f.queue.delays.last(), std::chrono::milliseconds(1000));
        QCOMPARE(f.relists(), 1); // a dropped stream resumes from its version
    }

    // A list that carries no version cannot start a stream: it is delivered, and listed again
    // after the retry wait, backing off as any failure, rather than at once in a loop.
    void listWithoutVersionIsListedAgainAfterTheWait()
    {
        K8sServerFixture server;
        server.server.unversionedResource.insert("pods");
        const std::unique_ptr<KubernetesAPIClient> client = server.client();
        RecordingQueue queue;
        KubernetesWatchEngine engine{client.get(), K8sWatchTiming{&queue}};
        K8sDebugLog::shared().clear();
        int lists = 0;
        const auto handle = engine.watch<kube::Pod>("/api/v1/pods", QStringLiteral("shop"), std::nullopt,
                                                    [&](K8sWatchBatch<kube::Pod> &&batch) {
                                                        lists += bool(batch.relisted);
                                                    });
        QVERIFY(QTest::qWaitFor([&] { return queue.pending() == 1; }, watchHang));
        QCOMPARE(lists, 1);
        QVERIFY(debugLogMentions("Watch[/api/v1/pods] attempt 1 error: list of /api/v1/namespaces/shop/pods has no "
                                 "resourceVersion — retry in 1s"));
        queue.fire();
        QVERIFY(QTest::qWaitFor([&] { return lists == 2 && queue.pending() == 1; }, watchHang));
        QCOMPARE(queue.delays, (QList<std::chrono::milliseconds>{std::chrono::milliseconds(1000),
                                                                 std::chrono::milliseconds(2000)}));
        QCOMPARE(server.server.openWatches("pods"), 0);

        server.server.unversionedResource.clear();
        queue.fire();
        QVERIFY(QTest::qWaitFor([&] { return server.server.openWatches("pods") == 1; }, watchHang));
        QCOMPARE(lists, 3);
        QVERIFY(engine.resourceVersion("/api/v1/pods|shop"));
    }

    // A stream that brought events and is then cut in the middle of a chunk is retried after the
    // first delay, cut after cut, from its last version: what changed meanwhile arrives, the half
    // line never does, and nothing is listed again. A stream cut before it brings anything still
    // backs off.
    void cutStreamsResumeAfterTheFirstDelay()
    {
        using std::chrono::milliseconds;
        WatchFixture f;
        QVERIFY(f.waitForWatch());
        f.server.server.upsert(pod("live", "web:1"));
        QVERIFY(QTest::qWaitFor([&] { return f.view() == f.serverView(); }, watchHang));
        for (int cut = 1; cut <= 5; ++cut) {
            f.server.server.cutWatchesMidChunk();
            f.server.server.upsert(pod(QStringLiteral("away-%1").arg(cut), "web:1"));
            f.server.server.upsert(pod("live", QStringLiteral("web:%1").arg(cut + 1)));
            QVERIFY(QTest::qWaitFor([&] { return f.queue.pending() == 1; }, watchHang));
            QCOMPARE(f.queue.delays.last(), milliseconds(1000));
            f.queue.fire();
            QVERIFY(f.waitForWatch());
            QVERIFY(QTest::qWaitFor([&] { return f.view() == f.serverView(); }, watchHang));
        }
        QCOMPARE(f.queue.delays, QList<milliseconds>(5, milliseconds(1000)));
        QCOMPARE(f.relists(), 1);
        QVERIFY(!f.view().contains("cut-mid-chunk"));

        // The last stream brought what changed while it was away: its cut starts over too. The
        // streams after it bring nothing before they are cut.
        for (const qint64 expected : {1000, 2000, 4000}) {
            f.server.server.cutWatchesMidChunk();
            QVERIFY(QTest::qWaitFor([&] { return f.queue.pending() == 1; }, watchHang));
            QCOMPARE(f.queue.delays.last().count(), expected);
            f.queue.fire();
            QVERIFY(f.waitForWatch());
        }
    }

    // The server goes away and comes back on the same port: the attempts in between fail and
    // back off; told that the network is back, the watch tries at once, and that stream resumes
    // from the version it had, without a list.
    void serverStoppedAndStartedLater()
    {
        using std::chrono::milliseconds;
        WatchFixture f;
        QVERIFY(f.waitForWatch());
        const quint16 port = f.server.server.http().port();
        f.server.server.http().close();
        for (int failures = 1; failures <= 3; ++failures) {
            QVERIFY(QTest::qWaitFor([&] { return f.queue.pending() == 1; }, watchHang));
            if (failures < 3)
                f.queue.fire();
        }
        QCOMPARE(f.queue.delays, (QList<milliseconds>{milliseconds(1000), milliseconds(2000), milliseconds(4000)}));
        f.server.server.upsert(pod("while-down", "web:1"));
        QVERIFY(f.server.server.remove("pods", "shop", "db-0"));
        QVERIFY(f.server.server.listenTls(k8sCertificates().serverConfiguration(TestCertificates::NoClientCertificate,
                                                                            QStringLiteral("server")),
                                          port));
        f.engine.retryNow();
        QVERIFY(f.waitForWatch());
        QVERIFY(QTest::qWaitFor([&] { return f.view() == f.serverView(); }, watchHang));
        QCOMPARE(f.relists(), 1);
    }

    // Releasing the handle while the watch waits ends it: no further request, no log line.
    void releaseWhileWaiting()
    {
        WatchFixture f;
        QVERIFY(f.waitForWatch());
        f.server.server.dropWatches();
        QVERIFY(QTest::qWaitFor([&] { return f.queue.pending() == 1; }, watchHang));
        K8sDebugLog::shared().clear();
        f.handle.reset();
        f.queue.fire();
        QTest::qWait(200);
        QCOMPARE(f.server.server.openWatches("pods"), 0);
        QVERIFY(K8sDebugLog::shared().entries().isEmpty());
    }

    // Releasing the handle mid-stream closes the connection.
    void releaseWhileStreaming()
    {
        WatchFixture f;
        QVERIFY(f.waitForWatch());
        f.handle.reset();
        QVERIFY(QTest::qWaitFor([&] { return f.server.server.openWatches("pods") == 0; }, watchHang));
    }
};

OBRE_TEST(KubernetesWatchTest)

#include "KubernetesWatchTest.moc"
