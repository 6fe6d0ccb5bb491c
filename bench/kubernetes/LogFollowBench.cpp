// A pod's log followed in the drawer's logs panel while the test API server (on a thread of its
// own) writes 10,000 lines a second for 5 seconds: the longest UI turn, the lines that arrived
// and the rows kept (the cap holds both). BENCH_NO_CAP=1 lifts the cap, to tell its cost apart.
// Prints the figures; not run as a test.
#include "BenchMeters.h"
#include "BenchServerThread.h"
#include "KubernetesTestServer.h"
#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/ui/drawer/KubernetesLogsPanel.h"
#include "kubernetes/workspace/K8sLogStreamer.h"
#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

using namespace obre;
using namespace obre::bench;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchServerThread serverThread;
    test::KubernetesTestServer *server = serverThread.server();
    serverThread.run([server] {
        server->bearerTokens << QStringLiteral("bench-token");
        server->upsert(QJsonObject{{"apiVersion", "v1"},
                                   {"kind", "Pod"},
                                   {"metadata", QJsonObject{{"name", "web-0"}, {"namespace", "shop"}}},
                                   {"spec", QJsonObject{{"containers", QJsonArray{QJsonObject{{"name", "app"}}}}}}});
        server->listen();
    });
    KubernetesAPIClient client(benchConnection(serverThread));
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
    AuditLogStore audit(std::nullopt, defaults);
    K8sLogStreamer streamer({nullptr, &audit});
    if (qEnvironmentVariableIsSet("BENCH_NO_CAP"))
        streamer.setLineCap(1000000);
    qint64 received = 0;
    QObject::connect(&streamer, &K8sLogStreamer::linesAppended,
                     [&](qsizetype from) { received += streamer.lines().size() - from; });
    KubernetesLogsPanel panel(
        streamer, [&] { streamer.start(client, QStringLiteral("shop"), QStringLiteral("web-0"), std::nullopt, 500); });
    panel.resize(1000, 300);
    panel.show();
    panel.setSearch(QString());
    panel.streamButton()->click();
    if (!waitFor([&] { return streamer.isStreaming(); }, 10'000)) {
        std::printf("the stream did not open\n");
        return 1;
    }

    constexpr int seconds = 5;
    constexpr int perTick = 100; // every 10 ms
    int ticks = 0;
    QTimer *writer = nullptr;
    serverThread.run([&] {
        writer = new QTimer;
        writer->setTimerType(Qt::PreciseTimer);
        QObject::connect(writer, &QTimer::timeout, [&, server] {
            QByteArray chunk;
            for (int i = 0; i < perTick; ++i)
                chunk += QStringLiteral("2026-12-18T05:00:00.000Z GET /api/items/%1 200 in 3ms user=bench\n")
                             .arg(ticks * perTick + i)
                             .toUtf8();
            server->writeToLogFollows(chunk);
            if (++ticks == seconds * 100)
                writer->stop();
        });
        writer->start(10);
    });
    TurnMeter turns;
    turns.start();
    const qint64 sent = qint64(seconds) * 100 * perTick;
    waitFor([&] { return received >= sent; }, 60'000);
    // The list adds rows once per frame: the last frame's share counts too.
    waitFor([&] { return panel.logList()->document()->blockCount() >= streamer.lines().size(); }, 10'000);
    const double longest = turns.stopMs();
    serverThread.run([&] { delete writer; });
    std::printf("log follow at 10,000 lines/s for %d s: %lld of %lld lines arrived; longest UI turn %.1f ms "
                "(CPU %.1f ms); kept %lld lines, %d rows (cap %lld)\n",
                seconds, qlonglong(received), qlonglong(sent), longest, turns.longestCpuMs(),
                qlonglong(streamer.lines().size()), panel.logList()->document()->blockCount(),
                qlonglong(streamer.lineCap()));
    streamer.stop();
    return 0;
}
