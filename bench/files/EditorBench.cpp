// The code editor: a 10 MB file in a fresh text-file tab until its text is painted (target
// under 1 s), then its whole text asked back as a save does (content_answer_ms); and the
// memory of ten open editor tabs above the process before any editor (target under 600 MB),
// counting the web engine's helper processes by their proportional share. The program has
// all editor pages share one renderer; QTWEBENGINE_CHROMIUM_FLAGS=--process-per-tab gives
// the engine's default (one renderer per page) for comparison.
#include "files/editor/EditorBridge.h"
#include "files/editor/MonacoHostStore.h"
#include "files/editor/ui/EditorHostView.h"
#include "files/editor/ui/EditorWebView.h"
#include "files/editor/ui/MonacoHost.h"
#include "files/ui/LocalTextFileTabView.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

#include <benchmark/benchmark.h>

#include <memory>
#include <unistd.h>

using namespace obre;

namespace {

// Waits in a real event loop, as the program does: QTest::qWaitFor sleeps 10 ms between
// rounds of events, which would slow every hop through this thread (the editor scheme answers
// here, piece by piece).
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer elapsed;
    elapsed.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || elapsed.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(20);
    loop.exec();
    return done();
}

QVariant runScript(QWebEnginePage *page, const QString &script)
{
    std::optional<QVariant> result;
    page->runJavaScript(script, [&](const QVariant &value) { result = value; });
    (void)waitUntil([&] { return result.has_value(); }, 60000);
    return result.value_or(QVariant());
}

bool painted(QWebEnginePage *page, const QString &fragment)
{
    return runScript(page, QStringLiteral("(function(){var v=document.querySelector('.view-lines');"
                                          "return !!v && v.textContent.indexOf('%1') >= 0;})()")
                               .arg(fragment))
        .toBool();
}

QString writeYaml(const QString &path, qint64 bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    qint64 written = 0;
    for (int i = 0; written < bytes; ++i)
        written += file.write(QStringLiteral("service-%1:\n  image: registry.local/app:%1\n  replicas: 3\n")
                                  .arg(i)
                                  .toUtf8());
    return path;
}

WorkspaceTab textTab(const QString &path)
{
    WorkspaceTab tab = WorkspaceTab::make(QUuid::createUuid(), Session{}, TabKind::localTextFile);
    tab.textFile()->path = path;
    return tab;
}

// Proportional set size, in bytes, of a process (shared pages split among their users).
qint64 pssOf(const QString &pid)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : rollup.readAll().split('\n'))
        if (line.startsWith("Pss:"))
            return line.simplified().split(' ').value(1).toLongLong() * 1024;
    return 0;
}

QHash<QString, QString> parentOf;

// This process and every process below it.
QStringList processTree()
{
    parentOf.clear();
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (!pid.front().isDigit())
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        parentOf.insert(pid, QString::fromLatin1(fields.value(1)));
    }
    QStringList tree{QString::number(::getpid())};
    for (int i = 0; i < tree.size(); ++i)
        for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it)
            if (it.value() == tree[i])
                tree << it.key();
    return tree;
}

qint64 treeBytes(int *renderers)
{
    qint64 total = 0;
    int count = 0;
    const auto type = [](const QString &pid) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        const QByteArray text = cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll() : QByteArray();
        const qsizetype at = text.indexOf("--type=");
        return at < 0 ? QByteArray() : text.mid(at + 7, text.indexOf('\0', at) - at - 7);
    };
    for (const QString &pid : processTree()) {
        total += pssOf(pid);
        // Renderers are forked by the zygote and keep its command line.
        const QByteArray own = type(pid);
        if (own == "renderer" || (own == "zygote" && type(parentOf.value(pid)) == "zygote"))
            ++count;
    }
    if (renderers)
        *renderers = count;
    return total;
}

} // namespace

static void BM_TenMBFileToFirstPaint(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = writeYaml(dir.filePath(QStringLiteral("big.yaml")), 10 * 1024 * 1024);
    double answerMs = 0;
    int answers = 0;
    const bool spare = state.range(0) != 0;
    for (auto _ : state) {
        MonacoHostStore store;
        // As in the program: a page made ahead of time, ready before the file is opened.
        if (spare) {
            MonacoHost::keepSpare(store, std::chrono::milliseconds(0));
            if (!waitUntil(
                    [&] {
                        return store.spare
                            && std::static_pointer_cast<MonacoHost>(store.spare)->webView()->bridge().isReady();
                    },
                    60000)) {
                state.SkipWithError("the spare page never loaded");
                return;
            }
        }
        QElapsedTimer timer;
        timer.start();
        auto view = std::make_unique<LocalTextFileTabView>(textTab(path), store);
        view->resize(1200, 800);
        view->show();
        QWebEnginePage *page = view->editor()->host().webView()->page();
        if (!waitUntil([&] { return painted(page, QStringLiteral("service-0")); }, 60000)) {
            state.SkipWithError("the text was never painted");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);

        QElapsedTimer answer;
        answer.start();
        std::optional<EditorTextResult> text;
        view->editor()->currentText([&](const EditorTextResult &result) { text = result; });
        if (!waitUntil([&] { return text.has_value(); }, 60000) || !text->has_value()
            || text->value().size() < 10 * 1024 * 1024) {
            state.SkipWithError("the text did not come back");
            return;
        }
        answerMs += double(answer.elapsed());
        ++answers;
        view.reset();
        store.releaseAll();
        QTest::qWait(200);
    }
    state.counters["content_answer_ms"] = answers ? answerMs / answers : 0;
}
// 0: a fresh page starts with the tab; 1: the program's spare page takes the file.
BENCHMARK(BM_TenMBFileToFirstPaint)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_TenEditorTabsMemory(benchmark::State &state)
{
    QTemporaryDir dir;
    for (auto _ : state) {
        const qint64 idle = treeBytes(nullptr);
        MonacoHostStore store;
        std::vector<std::unique_ptr<LocalTextFileTabView>> tabs;
        for (int i = 0; i < 10; ++i) {
            const QString path = writeYaml(dir.filePath(QStringLiteral("tab%1.yaml").arg(i)), 200 * 1024);
            tabs.push_back(std::make_unique<LocalTextFileTabView>(textTab(path), store));
            tabs.back()->resize(1200, 800);
            tabs.back()->show();
        }
        for (const auto &tab : tabs)
            if (!waitUntil(
                    [&] { return !tab->isLoading() && tab->editor()->host().webView()->bridge().isReady(); }, 120000)) {
                state.SkipWithError("a tab was never painted");
                return;
            }
        QTest::qWait(1000);
        int renderers = 0;
        const qint64 open = treeBytes(&renderers);
        state.counters["idle_MB"] = double(idle) / 1e6;
        state.counters["ten_tabs_MB"] = double(open) / 1e6;
        state.counters["above_idle_MB"] = double(open - idle) / 1e6;
        state.counters["renderer_processes"] = renderers;
        tabs.clear();
        store.releaseAll();
    }
}
BENCHMARK(BM_TenEditorTabsMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    EditorWebView::prepareEngine();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
