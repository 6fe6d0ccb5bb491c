// A pods watch against the test API server (on a thread of its own) whose stream is cut in the
// middle of a chunk five times, 15 s apart, with pods changed while it is away: for each cut,
// the time to the next watch request and the time until the watch's picture equals the
// server's again, on the system clock and the engine's own random jitter. Prints the figures;
// not run as a test.
#include "BenchServerThread.h"
#include "KubernetesTestServer.h"
#include "kubernetes/client/KubernetesWatchEngine.h"
#include "kubernetes/models/Pod.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QMap>
#include <QThread>

#include <atomic>
#include <cstdio>

using namespace obre;
using namespace obre::bench;
using obre::test::HttpRequest;
using obre::test::KubernetesTestServer;

namespace {

constexpr int cuts = 5;
constexpr int changesWhileAway = 50;
constexpr qint64 spacingMs = 15'000;
constexpr qint64 giveUpMs = 120'000; // a resume that takes this long is a failure of the run

using Picture = QMap<QString, QString>; // "namespace/name" → resource version

QString keyOf(const std::optional<kube::ObjectMeta> &metadata)
{
    return metadata ? metadata->namespaceName.value_or(QString()) + u'/' + metadata->name.value_or(QString())
                    : QString();
}

QString versionOf(const std::optional<kube::ObjectMeta> &metadata)
{
    return metadata ? metadata->resourceVersion.value_or(QString()) : QString();
}

Picture serverPicture(BenchServerThread &thread)
{
    Picture picture;
    thread.run([&] {
        for (const QJsonObject &object : thread.server()->objects(QStringLiteral("pods"))) {
            const QJsonObject metadata = object.value("metadata").toObject();
            picture.insert(metadata.value("namespace").toString() + u'/' + metadata.value("name").toString(),
                           metadata.value("resourceVersion").toString());
        }
    });
    return picture;
}

void changePods(KubernetesTestServer *server, int count, int round)
{
    for (int i = 0; i < count; ++i)
        server->upsert(QJsonObject{
            {"apiVersion", "v1"},
            {"kind", "Pod"},
            {"metadata", QJsonObject{{"name", QStringLiteral("web-%1").arg(i)}, {"namespace", "shop"}}},
            {"spec", QJsonObject{{"containers", QJsonArray{QJsonObject{{"name", "app"},
                                                                       {"image", QStringLiteral("web:%1").arg(round)}}}}}}});
}

// Runs the event loop until `done` holds or the run gives up; the milliseconds it took.
template<typename Done>
std::optional<qint64> waitUntil(const QElapsedTimer &since, Done done)
{
    while (since.elapsed() < giveUpMs) {
        if (done())
            return since.elapsed();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchServerThread serverThread;
    KubernetesTestServer *server = serverThread.server();
    std::atomic<int> watchRequests{0};
    serverThread.run([&] {
        server->bearerTokens << QStringLiteral("bench-token");
        server->addPodDataSet(500, 5, 10);
        changePods(server, changesWhileAway, 0);
        // Direct: counted on the server's thread as each request arrives.
        QObject::connect(&server->http(), &test::TestHttpServer::requestReceived, [&](const HttpRequest &request) {
            if (request.query.queryItemValue(QStringLiteral("watch")) == QStringLiteral("true"))
                ++watchRequests;
        });
        server->listen();
    });
    KubernetesAPIClient client(benchConnection(serverThread));
    KubernetesWatchEngine engine(&client);
    Picture picture;
    const auto handle = engine.watch<kube::Pod>(
        QStringLiteral("/api/v1/pods"), std::nullopt, std::nullopt, [&](K8sWatchBatch<kube::Pod> &&batch) {
            if (batch.relisted) {
                picture.clear();
                for (const kube::Pod &pod : *batch.relisted)
                    picture.insert(keyOf(pod.metadata), versionOf(pod.metadata));
            }
            for (const K8sWatchEvent<kube::Pod> &event : batch.events) {
                if (event.type == K8sWatchEventType::deleted)
                    picture.remove(keyOf(event.object.metadata));
                else
                    picture.insert(keyOf(event.object.metadata), versionOf(event.object.metadata));
            }
        });

    QElapsedTimer start;
    start.start();
    if (!waitUntil(start, [&] { return watchRequests == 1 && picture == serverPicture(serverThread); })) {
        std::fprintf(stderr, "the watch never followed the server\n");
        return 1;
    }
    std::printf("pods watch, %d cuts mid-chunk %lld s apart, %d pods changed while away each time\n", cuts,
                spacingMs / 1000, changesWhileAway);
    double slowestResume = 0;
    double slowestEqual = 0;
    for (int cut = 1; cut <= cuts; ++cut) {
        // The stream brings changes before it is cut, as a stream of a live cluster does.
        serverThread.run([&] { changePods(server, 5, cut * 2); });
        QElapsedTimer streaming;
        streaming.start();
        while (streaming.elapsed() < spacingMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(10);
        }
        const int before = watchRequests;
        QElapsedTimer since;
        serverThread.run([&] {
            server->cutWatchesMidChunk();
            since.start();
            changePods(server, changesWhileAway, cut * 2 + 1);
        });
        const Picture wanted = serverPicture(serverThread);
        const std::optional<qint64> resumed = waitUntil(since, [&] { return watchRequests > before; });
        const std::optional<qint64> equal = waitUntil(since, [&] { return picture == wanted; });
        if (!resumed || !equal) {
            std::fprintf(stderr, "cut %d: the watch did not resume within %lld s\n", cut, giveUpMs / 1000);
            return 1;
        }
        std::printf("cut %d: next watch request after %.2f s, picture equal to the server after %.2f s\n", cut,
                    double(*resumed) / 1000.0, double(*equal) / 1000.0);
        slowestResume = std::max(slowestResume, double(*resumed) / 1000.0);
        slowestEqual = std::max(slowestEqual, double(*equal) / 1000.0);
    }
    std::printf("slowest: next watch request %.2f s, equal %.2f s; watch requests %d\n", slowestResume, slowestEqual,
                int(watchRequests));
    return 0;
}
