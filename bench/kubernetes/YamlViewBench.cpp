// A 1 MB manifest (a ConfigMap of 4,500 keys) opened in the YAML viewer against the test API
// server on a thread of its own: the time from opening it to its text painted, and the longest
// UI turn meanwhile. Prints the figures; not run as a test.
#include "BenchMeters.h"
#include "BenchServerThread.h"
#include "KubernetesTestServer.h"
#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/ui/K8sYamlPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>

#include <cstdio>

using namespace obre;
using namespace obre::bench;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchServerThread serverThread;
    test::KubernetesTestServer *server = serverThread.server();
    QJsonObject data;
    for (int i = 0; i < 4500; ++i)
        data.insert(QStringLiteral("key-%1").arg(i, 5, 10, QLatin1Char('0')),
                    QStringLiteral("value %1 ").arg(i).repeated(20).left(240));
    serverThread.run([server, &data] {
        server->bearerTokens << QStringLiteral("bench-token");
        server->upsert(QJsonObject{{"apiVersion", "v1"},
                                   {"kind", "ConfigMap"},
                                   {"metadata", QJsonObject{{"name", "big"}, {"namespace", "shop"}}},
                                   {"data", data}});
        server->listen();
    });
    KubernetesAPIClient client(benchConnection(serverThread));
    K8sYamlPanel panel([](const QString &, const QString &, const QString &, std::function<void()>) {});
    panel.resize(1000, 700);
    panel.QWidget::show();
    const K8sWrite object{QStringLiteral("/api/v1/namespaces/shop/configmaps/big"), QStringLiteral("ConfigMap"),
                          QStringLiteral("shop"), QStringLiteral("big")};

    const int runs = 5;
    double slowest = 0;
    double longestTurn = 0;
    double longestCpu = 0;
    qsizetype bytes = 0;
    int lines = 0;
    for (int run = 0; run < runs; ++run) {
        QSignalSpy loaded(&panel, &K8sYamlPanel::loaded);
        TurnMeter turns;
        QElapsedTimer clock;
        turns.start();
        clock.start();
        panel.show(&client, object, false);
        if (!waitFor([&] { return !loaded.isEmpty(); }, 30'000)) {
            std::printf("the YAML did not load: %s\n", qPrintable(panel.status()->text()));
            return 1;
        }
        panel.repaint(); // the first painting of the text counts
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        slowest = std::max(slowest, ms);
        longestTurn = std::max(longestTurn, turns.stopMs());
        longestCpu = std::max(longestCpu, turns.longestCpuMs());
        bytes = panel.editor()->toPlainText().toUtf8().size();
        lines = panel.editor()->document()->blockCount();
        std::printf("run %d: shown in %.1f ms\n", run + 1, ms);
    }
    std::printf("1 MB YAML (%lld bytes, %d lines) opened %d times: slowest %.1f ms to shown (target 500 ms); "
                "longest UI turn %.1f ms (CPU %.1f ms)\n",
                qlonglong(bytes), lines, runs, slowest, longestTurn, longestCpu);
    return 0;
}
