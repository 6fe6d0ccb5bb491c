// Audit log throughput: recording 100,000 events, and the start-up load and retention pass
// over a 1,000,000-line log.
#include "logging/AuditLogStore.h"
#include "logging/AuditLogWriter.h"
#include "console/Redaction.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace obre;

namespace {
// Points at a temporary directory on main's stack, set before the benchmarks run and removed when
// main returns. Null until then, so workPath must not be called earlier, for instance from a
// static initialiser.
QTemporaryDir *workDir = nullptr;

QString workPath(const QString &name)
{
    return workDir->path() + '/' + name;
}

AuditIdentity benchIdentity()
{
    return {"alice", "Alice Example", "ws-01"};
}

// Only the message varies with i, giving ten texts ("0 replicas" to "9 replicas"). The new UUID
// for each event is made here, so its cost is part of the recording figures.
void logOne(AuditLogStore &store, int i)
{
    store.log(AuditCategory::kubernetes, "resource_scaled", AuditSeverity::info, AuditTargetType::host,
              QUuid::createUuid(), "web-7f9c", "prod", "kubernetes", "Clusters",
              QStringLiteral("Scaled deployment web-7f9c to %1 replicas").arg(i % 10),
              {{"namespace", "payments"}, {"cluster", "prod-eu-1"}}, AuditResult::success);
}

// A log of `lines` events, the first `oldPercent` percent of them older than 90 days.
QString makeLog(int lines, int oldPercent)
{
    // The name carries both parameters, so a fixture is written once and reused by the load and
    // the start-up benchmarks, as with fixture-1000000-10.jsonl. A change to the event below needs
    // no new name, because the directory does not outlive the run.
    const QString path = workPath(QStringLiteral("fixture-%1-%2.jsonl").arg(lines).arg(oldPercent));
    if (QFile::exists(path))
        return path;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    AuditEvent e;
    e.macUsername = "alice";
    e.fullUserName = "Alice Example";
    e.machineName = "ws-01";
    e.category = AuditCategory::tunnel;
    e.action = "tunnel.started";
    e.targetType = AuditTargetType::tunnel;
    e.targetName = "db-forward";
    e.environment = "staging";
    e.message = "Tunnel db-forward started on 127.0.0.1:15432";
    e.details = {{"localPort", "15432"}, {"remote", "db.internal:5432"}};
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // With 1,000,000 lines and 10 percent this gives 100,000 old events. Dividing first keeps the
    // product small, and fewer than 100 lines give none.
    const int old = lines / 100 * oldPercent;
    QByteArray chunk;
    for (int i = 0; i < lines; ++i) {
        e.id = QUuid::createUuid();
        // Ages fall along the file, so it reads oldest first like a real log. With 100,000 old
        // lines, ages run from 200 days down to about 198.8, then drop to 900,000 seconds (10.4
        // days) and end at 1 second. No line lies near the 90-day cutoff.
        const qint64 age = i < old ? 200LL * 86400 - i : qint64(lines - i);
        e.timestamp = QDateTime::fromSecsSinceEpoch(now - age, Qt::UTC);
        chunk += e.toJsonLine();
        chunk += '\n';
        // Lines are gathered until they pass 4 MiB, so a million events need few writes without
        // the whole log in memory. The write after the loop stores the remainder.
        if (chunk.size() > (1 << 22)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    return path;
}

void copyFixture(const QString &from, const QString &to)
{
    // QFile::copy does not overwrite, so the copy left by the previous iteration has to go first.
    QFile::remove(to);
    QFile::copy(from, to);
}

// Caller's side: what the UI thread spends in log() for 100,000 events.
void BM_Record100kEvents(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = workPath("append.jsonl");
        QFile::remove(path);
        UserDefaults defaults(workPath("append.conf"));
        auto store = std::make_unique<AuditLogStore>(path, defaults, benchIdentity());
        state.ResumeTiming();
        for (int i = 0; i < 100000; ++i)
            logOne(*store, i);
        state.PauseTiming();
        // Waiting for the writer happens with the clock stopped, which leaves only the caller's
        // cost in the figure. It also finishes this iteration's writes before the next one removes
        // the file.
        store->waitForWrites();
        store.reset();
        // The clock must run again before the iteration ends, because the library stops it itself
        // after the last one.
        state.ResumeTiming();
    }
    // kIsRate divides by the measured time, which is the benchmark thread's CPU time unless real
    // time is asked for. Three iterations give 300,000 events over that time.
    state.counters["events/s"] = benchmark::Counter(100000.0 * state.iterations(), benchmark::Counter::kIsRate);
}

// Until the 100,000 lines are on disk (written and synced by the writer thread).
void BM_Record100kEventsToDisk(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = workPath("append.jsonl");
        QFile::remove(path);
        UserDefaults defaults(workPath("append.conf"));
        auto store = std::make_unique<AuditLogStore>(path, defaults, benchIdentity());
        state.ResumeTiming();
        for (int i = 0; i < 100000; ++i)
            logOne(*store, i);
        // Here the wait is timed. The writer works on its own thread, so its share shows in the
        // wall time rather than in this thread's CPU time.
        store->waitForWrites();
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}

// The writer thread's start-up job on a 1,000,000-line log.
void BM_LoadAndPrune1M(benchmark::State &state)
{
    const int oldPercent = int(state.range(0));
    const QString fixture = makeLog(1000000, oldPercent);
    const QString path = workPath("load.jsonl");
    qsizetype removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh copy each time gives every iteration the same old lines to remove and leaves the
        // shared fixture whole.
        copyFixture(fixture, path);
        state.ResumeTiming();
        const AuditLogLoadResult result =
            loadAndPruneAuditLog(path, QDateTime::currentDateTimeUtc().addDays(-90), AuditLogStore::maxMemoryEvents);
        benchmark::DoNotOptimize(result.newestFirst.size());
        removed = result.removed;
    }
    state.counters["removed"] = double(removed);
    // The size of the fixture before pruning, in units of 1,000,000 bytes.
    state.counters["MB"] = double(QFileInfo(fixture).size()) / 1e6;
}

// From making the store to its list of the newest 1000 events published on the UI thread.
void BM_StoreStartup1M(benchmark::State &state)
{
    const QString fixture = makeLog(1000000, int(state.range(0)));
    const QString path = workPath("startup.jsonl");
    qint64 longestUiStall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        copyFixture(fixture, path);
        UserDefaults defaults(workPath("startup.conf"));
        state.ResumeTiming();
        // Declared after the clock resumes, so both making the store and destroying it at the end
        // of the iteration are timed.
        AuditLogStore store(path, defaults, benchIdentity());
        QElapsedTimer stall;
        // No event loop runs in this program, so the wait has to process events itself. Each call
        // is timed alone, and the longest one over all iterations is kept.
        while (!store.isLoaded()) {
            stall.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            longestUiStall = std::max(longestUiStall, stall.nsecsElapsed());
        }
        benchmark::DoNotOptimize(store.recentEvents().size());
    }
    state.counters["longest UI turn ms"] = double(longestUiStall) / 1e6;
}
void BM_RedactMessage(benchmark::State &state)
{
    const QString message = QStringLiteral("Scaled deployment web-7f9c to 3 replicas");
    for (auto _ : state)
        benchmark::DoNotOptimize(redactSecrets(message));
}

void BM_EncodeLine(benchmark::State &state)
{
    // Built once outside the loop, so that only the encoding is timed.
    AuditEvent e;
    e.id = QUuid::createUuid();
    e.timestamp = QDateTime::currentDateTimeUtc();
    e.macUsername = "alice";
    e.message = "Scaled deployment web-7f9c to 3 replicas";
    e.details = {{"namespace", "payments"}, {"cluster", "prod-eu-1"}};
    for (auto _ : state)
        benchmark::DoNotOptimize(e.toJsonLine());
}
} // namespace

BENCHMARK(BM_RedactMessage);
BENCHMARK(BM_EncodeLine);
// A fixed count replaces the library's own search for one, so the costly set-up runs just three
// times.
BENCHMARK(BM_Record100kEvents)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Record100kEventsToDisk)->Unit(benchmark::kMillisecond)->Iterations(3);
// The argument is the percentage of old lines: 0 leaves nothing to prune, 10 makes 100,000 lines
// fall past the cutoff.
BENCHMARK(BM_LoadAndPrune1M)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StoreStartup1M)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // Keep every file of the run, defaults and console included, out of the real home.
    QTemporaryDir home;
    // The variables are set before the application object and any store exist, so that paths
    // looked up later resolve inside the temporary home.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/.local/share"));
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    workDir = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
