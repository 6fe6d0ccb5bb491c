// The local file browser against large folders: a 100,000-file folder listed in the pane
// (time to first rows, to the full sorted list, longest stall of the UI thread), and the size
// of a 1,000,000-file tree measured within a memory bound.
#include "files/local/FolderSizeService.h"
#include "files/ui/LocalFileBrowserView.h"
#include "files/ui/LocalFileTableModel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

using namespace obre;
using namespace obre::localfiles;

namespace {

// Since 7919 is prime and count is no multiple of it, (i * 7919) % count gives each number below
// count once, in scattered order, so files aren't created in name order: with 100,000 files, i = 1
// gives 7919 and i = 13 gives 2947. The product is an int, which holds for counts up to about
// 271,000.
void makeFiles(const QString &folder, int count, const char *prefix)
{
    QDir().mkpath(folder);
    const QByteArray base = QFile::encodeName(folder) + '/' + prefix;
    for (int i = 0; i < count; ++i) {
        const QByteArray path = base + QByteArray::number((i * 7919) % count);
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0) {
            // Every third file gets three bytes and the others stay empty, so 1,000 files hold 334
            // * 3 = 1,002 bytes.
            if (i % 3 == 0)
                (void)::write(fd, "abc", 3);
            ::close(fd);
        }
    }
}

// The field is passed with its colon, as in "VmRSS:", so that what follows it on the line, once
// trimmed, starts with the number of kB. Gives 0 when no line starts with the field.
long statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(strlen(field))).trimmed().split(' ').first().toLong();
    return 0;
}

void BM_HundredThousandFileFolder(benchmark::State &state)
{
    QTemporaryDir dir;
    // The suffix is added after the path is made canonical, because canonicalFilePath gives an
    // empty string for a path that doesn't exist yet.
    const QString home = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/home/ann");
    makeFiles(home + QStringLiteral("/big"), 100000, "File ");
    const LocalFilePlaces places = LocalFilePlaces::make(home, QFileInfo(home).path(), {}, {});
    FolderSizeService sizes(places);
    double firstRows = 0, sorted = 0, stall = 0;
    for (auto _ : state) {
        LocalFileBrowserView view(home, {&places, &sizes, true, 250});
        view.resize(1440, 900);
        view.show();
        // Runs the event loop for 300 ms so that work queued by opening the view isn't counted in
        // the navigation's figures.
        QEventLoop settle;
        QTimer::singleShot(300, &settle, &QEventLoop::quit);
        settle.exec();

        QElapsedTimer clock;
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        bool sawRows = false;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.restart());
            // The path is checked as well as the row count, because the home folder shown before
            // has a row of its own.
            if (!sawRows && view.browser().currentPath().endsWith(QStringLiteral("/big")) && view.table().rowCount() > 0) {
                sawRows = true;
                firstRows = double(clock.nsecsElapsed()) / 1e6;
            }
        });
        QEventLoop loop;
        // The first rows may come before the whole listing: it is done when loading ends.
        QObject::connect(&view.browser(), &LocalFileBrowser::loadingChanged, &loop, [&](bool loading) {
            if (loading)
                return;
            sorted = double(clock.nsecsElapsed()) / 1e6;
            // When loading ends before a tick has seen a row, the end of loading stands in as the
            // time of the first rows.
            if (!sawRows) {
                sawRows = true;
                firstRows = sorted;
            }
            QTimer::singleShot(500, &loop, &QEventLoop::quit); // keep watching the UI thread a while
        });
        // The clocks and the ticker start before navigate, so work done inside that call counts
        // towards the times and the longest stall.
        clock.start();
        sinceTick.start();
        ticker.start();
        view.browser().navigate(home + QStringLiteral("/big"));
        loop.exec();
        stall = double(longest);
        // Manual time is given in seconds, so 1,200 ms is passed as 1.2. The settling wait and the
        // 500 ms watched afterwards stay out of it.
        state.SetIterationTime(sorted / 1000.0);
        if (view.table().rowCount() != 100000)
            state.SkipWithError("not every file was listed");
    }
    // Each iteration overwrites these figures, so the counters show the last one, not a mean.
    state.counters["first_rows_ms"] = firstRows;
    state.counters["sorted_list_ms"] = sorted;
    state.counters["longest_ui_stall_ms"] = stall;
}

// Counts folders as well as files, hidden ones included, but not the root itself. The generated
// tree gives 1,000,000 files + 1,000 inner folders + 25 outer ones = 1,001,025.
qint64 entries(const QString &root)
{
    qint64 count = 0;
    for (QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext(); it.next())
        ++count;
    return count;
}

void BM_MillionFileTreeSize(benchmark::State &state)
{
    // OBRE_BENCH_TREE names an existing tree to measure as it is (it is neither made nor removed).
    const QString root = qEnvironmentVariable("OBRE_BENCH_TREE", QDir::tempPath() + QStringLiteral("/obre-bench-million"));
    if (!qEnvironmentVariableIsSet("OBRE_BENCH_TREE")) {
        QDir(root).removeRecursively();
        // Forty inner folders share each outer one: d = 85 makes d2/e85.
        for (int d = 0; d < 1000; ++d)
            makeFiles(root + QStringLiteral("/d%1/e%2").arg(d / 40).arg(d), 1000, "f");
    }
    const LocalFilePlaces places = LocalFilePlaces::make(root, root, {}, {});
    // Taken after the tree is made, so that growth is measured from the memory held just before
    // the sizing.
    const long before = statusKb("VmRSS:");
    std::optional<qint64> bytes;
    for (auto _ : state) {
        FolderSizeService sizes(places);
        bytes = sizes.size(root).result();
    }
    state.counters["bytes"] = double(bytes.value_or(-1));
    // VmHWM is the peak since the process started, not since the reading above.
    state.counters["rss_growth_mb"] = double(statusKb("VmHWM:") - before) / 1024.0;
    state.counters["peak_rss_mb"] = double(statusKb("VmHWM:")) / 1024.0;
    state.counters["entries"] = double(entries(root)); // counted after the memory figures
    if (!qEnvironmentVariableIsSet("OBRE_BENCH_TREE"))
        QDir(root).removeRecursively();
}

} // namespace

// Benchmarks run in the order they are registered. This one comes first because the process-wide
// peak would otherwise include the memory of the view and its 100,000 rows.
BENCHMARK(BM_MillionFileTreeSize)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HundredThousandFileFolder)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, which is when Qt picks its platform plugin.
    // A non-empty value from the environment is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
