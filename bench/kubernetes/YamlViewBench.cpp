// A 1 MB manifest (a ConfigMap of 4,500 keys) opened in the YAML viewer against the test API
// server on a thread of its own: the time from opening it until the code editor holds the whole
// text and has painted its first lines, and the longest UI turn meanwhile.
// - "tab": a new viewer each time whose editor page comes from the host store's spare page, as
//   the program keeps one (a YAML tab opened a few seconds after the previous one);
// - "drawer": the same viewer showing it again;
// - "cold": a new viewer that starts its own editor page (no spare), for reference.
// With each showing, the CPU the editor page's process used for it (all its threads; the
// pages share one process). Prints the figures; not run as a test.
#include "../runbooks/TurnLog.h"
#include "BenchMeters.h"
#include "BenchServerThread.h"
#include "KubernetesTestServer.h"
#include "files/editor/EditorBridge.h"
#include "files/editor/MonacoHostStore.h"
#include "files/editor/ui/EditorHostView.h"
#include "files/editor/ui/EditorWebView.h"
#include "files/editor/ui/MonacoHost.h"
#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/ui/drawer/K8sYamlPanel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include <cstdio>
#include <memory>

using namespace obre;
using namespace obre::bench;

namespace {

struct Figures {
    double slowest = 0;
    double longestTurn = 0;
    double longestCpu = 0;
    double pageCpu = 0; // the most CPU the editor page's process used for one showing
};

// Asks the page again as soon as it answers, until the editor holds `lines` lines and shows
// the first key: the wait adds at most one round trip to the page.
bool waitUntilShown(K8sYamlPanel &panel, int lines)
{
    bool shown = false;
    bool asking = false;
    const QString probe = QStringLiteral(
        "(function(){ if (typeof monaco === 'undefined') return false;"
        " var e = monaco.editor.getEditors()[0]; var m = e && e.getModel();"
        " var v = document.querySelector('.view-lines');"
        " return !!m && m.getLineCount() === %1 && !!v && v.textContent.indexOf('key-00000') >= 0; })()")
                              .arg(lines);
    return waitFor(
        [&] {
            if (shown)
                return true;
            EditorWebView *view = panel.editor()->host().webView();
            if (!asking && view) {
                asking = true;
                view->page()->runJavaScript(probe, [&](const QVariant &answer) {
                    shown = answer.toBool();
                    asking = false;
                });
            }
            return false;
        },
        60'000);
}

// With OBRE_BENCH_TURN_LOG=<ms>, what the UI thread handled in each stretch of at least that
// long while the text is being shown (see TurnLog.h).
class StretchProbe {
public:
    StretchProbe()
    {
        if (!qEnvironmentVariableIsSet("OBRE_BENCH_TURN_LOG"))
            return;
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            TurnLogApplication::instance()->stretchEnded(now - m_last, cpu - m_lastCpu);
            m_last = now;
            m_lastCpu = cpu;
        });
        m_lastCpu = threadCpuNs();
        m_clock.start();
        m_timer.start();
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_lastCpu = 0;
};

// The CPU time all threads of a process have used so far, in ns (0 when it cannot be read).
qint64 processCpuNs(qint64 pid)
{
    qint64 total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task) + QStringLiteral("/schedstat"));
        if (stat.open(QIODevice::ReadOnly))
            total += stat.readAll().split(' ').value(0).toLongLong();
    }
    return total;
}

bool openOnce(K8sYamlPanel &panel, KubernetesAPIClient &client, const K8sWrite &object, int lines, Figures &figures,
              const char *label, int run)
{
    TurnMeter turns;
    StretchProbe stretches;
    QElapsedTimer clock;
    double fetchedMs = 0;
    const QMetaObject::Connection fetched =
        QObject::connect(&panel, &K8sYamlPanel::loaded, [&] { fetchedMs = double(clock.nsecsElapsed()) / 1e6; });
    const auto pagePid = [&panel] {
        EditorWebView *view = panel.editor()->host().webView();
        return view ? qint64(view->page()->renderProcessPid()) : 0;
    };
    const qint64 pageCpuBefore = processCpuNs(pagePid());
    turns.start();
    clock.start();
    panel.show(&client, object, false);
    if (!waitUntilShown(panel, lines)) {
        std::printf("the YAML was not shown: %s\n", qPrintable(panel.status()->text()));
        return false;
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    const double pageCpuMs = double(processCpuNs(pagePid()) - pageCpuBefore) / 1e6;
    QObject::disconnect(fetched);
    figures.slowest = std::max(figures.slowest, ms);
    figures.longestTurn = std::max(figures.longestTurn, turns.stopMs());
    figures.longestCpu = std::max(figures.longestCpu, turns.longestCpuMs());
    figures.pageCpu = std::max(figures.pageCpu, pageCpuMs);
    std::printf("%s run %d: shown in %.1f ms (text fetched at %.1f ms; the page's process used %.1f ms CPU)\n", label,
                run, ms, fetchedMs, pageCpuMs);
    // With OBRE_SHOTS_DIR, a picture of the viewer at 1000x650 after its first showing, to look at.
    if (const QString shots = qEnvironmentVariable("OBRE_SHOTS_DIR"); !shots.isEmpty() && run <= 1) {
        panel.resize(1000, 650);
        QTest::qWait(1000);
        QDir().mkpath(shots);
        panel.grab().save(shots + QStringLiteral("/yaml-1mb-%1.png").arg(QString::fromLatin1(label).section(u' ', 0, 0)));
        panel.resize(1000, 700);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    EditorWebView::prepareEngine();
    TurnLogApplication app(argc, argv);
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
    const K8sWrite object{QStringLiteral("/api/v1/namespaces/shop/configmaps/big"), QStringLiteral("ConfigMap"),
                          QStringLiteral("shop"), QStringLiteral("big")};
    // The size of the text, from one load.
    qsizetype bytes = 0;
    int lines = 0;
    {
        auto text = QCoro::waitFor(client.getYAML(object.path));
        if (!text) {
            std::printf("the YAML did not load: %s\n", qPrintable(text.error().description()));
            return 1;
        }
        bytes = text->toUtf8().size();
        lines = int(text->count(u'\n')) + 1;
    }
    const auto confirm = [](const QString &, const QString &, const QString &, std::function<void()>) {};

    const int runs = 5;
    MonacoHostStore hosts;
    MonacoHost::keepSpare(hosts, std::chrono::milliseconds(0));
    const auto spareReady = [&] {
        const auto spare = std::static_pointer_cast<MonacoHost>(hosts.spare);
        return spare && spare->webView() && spare->webView()->bridge().isReady();
    };
    Figures tabs;
    for (int run = 0; run < runs; ++run) {
        if (!waitFor(spareReady, 60'000)) {
            std::printf("no spare editor page\n");
            return 1;
        }
        auto panel = std::make_unique<K8sYamlPanel>(confirm, nullptr, &hosts, QStringLiteral("yaml-res-%1").arg(run));
        panel->resize(1000, 700);
        panel->QWidget::show();
        if (!openOnce(*panel, client, object, lines, tabs, "tab", run + 1))
            return 1;
    }
    Figures drawer;
    {
        K8sYamlPanel panel(confirm, nullptr, &hosts);
        panel.resize(1000, 700);
        panel.QWidget::show();
        if (!openOnce(panel, client, object, lines, drawer, "drawer (first)", 0))
            return 1;
        drawer = {};
        for (int run = 0; run < runs; ++run)
            if (!openOnce(panel, client, object, lines, drawer, "drawer", run + 1))
                return 1;
    }
    Figures cold;
    for (int run = 0; run < 3; ++run) {
        auto panel = std::make_unique<K8sYamlPanel>(confirm);
        panel->resize(1000, 700);
        panel->QWidget::show();
        if (!openOnce(*panel, client, object, lines, cold, "cold", run + 1))
            return 1;
    }
    hosts.releaseAll();
    std::printf("1 MB YAML (%lld bytes, %d lines), target 500 ms to shown:\n"
                "  tab (spare editor page): slowest %.1f ms; longest UI turn %.1f ms (CPU %.1f ms); page CPU %.1f ms\n"
                "  drawer (same viewer again): slowest %.1f ms; longest UI turn %.1f ms (CPU %.1f ms); page CPU %.1f ms\n"
                "  cold (editor page starting): slowest %.1f ms; longest UI turn %.1f ms (CPU %.1f ms); page CPU %.1f ms\n",
                qlonglong(bytes), lines, tabs.slowest, tabs.longestTurn, tabs.longestCpu, tabs.pageCpu, drawer.slowest,
                drawer.longestTurn, drawer.longestCpu, drawer.pageCpu, cold.slowest, cold.longestTurn, cold.longestCpu,
                cold.pageCpu);
    return 0;
}
