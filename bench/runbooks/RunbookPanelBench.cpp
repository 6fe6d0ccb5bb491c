// The bottom panel under load: the output pane while one run streams 10,000 lines a second
// over four targets (the longest stretch the UI thread stays busy, and the lines it keeps),
// and the runs list over 10,000 saved runs (reading and decoding the records, then merging).
#include "BenchSummary.h"
#include "TurnLog.h"
#include "UiTurnMeter.h"

#include "runbooks/execution/RunbookExecutionRegistry.h"
#include "runbooks/ui/OutputPane.h"
#include "runbooks/ui/RunbookLiveRunView.h"
#include "runbooks/workbench/RunbookRunRows.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <thread>

using namespace obre;

namespace {

class DetachedRun final : public RunbookDriverRun {
public:
    void cancel() override {}
};

// Writes `lines` lines at `perSecond` from a thread of its own, in chunks every 10 ms.
class StreamingDriver final : public RunbookRuntimeDriver {
public:
    StreamingDriver(int lines, int perSecond) : m_lines(lines), m_perSecond(perSecond) {}
    std::optional<RunbookDriverError> validate(const RunbookDriverRequest &) const override { return std::nullopt; }
    std::shared_ptr<RunbookDriverRun> run(const RunbookDriverRequest &, RunbookDriverSink sink) override
    {
        auto emitter = std::make_shared<RunbookDriverEmitter>(std::move(sink));
        std::thread([emitter, lines = m_lines, perSecond = m_perSecond] {
            const int perChunk = perSecond / 100;
            int written = 0;
            while (written < lines) {
                QByteArray chunk;
                for (int i = 0; i < perChunk && written < lines; ++i, ++written)
                    chunk += "line " + QByteArray::number(written) + " of the step's output, some text to wrap\n";
                emitter->emitEvent(RunbookDriverEvent::stdOut(chunk));
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            emitter->finish(0, std::nullopt);
        }).detach();
        return std::make_shared<DetachedRun>();
    }

private:
    int m_lines;
    int m_perSecond;
};

RunbookExecution savedRun(const QUuid &projectId, int index)
{
    RunbookExecution e;
    e.id = QUuid::createUuid();
    e.projectId = projectId;
    e.projectName = QStringLiteral("Restart web");
    e.startedAt = QDateTime::currentDateTimeUtc().addSecs(-index * 60);
    e.endedAt = e.startedAt.addSecs(42);
    e.status = RunbookRunStatus::completed;
    for (int s = 0; s < 5; ++s)
        e.pipelineSnapshot.steps << RunbookPipelineStep::make(QStringLiteral("step %1").arg(s), RunbookRuntime::bash,
                                                              QStringLiteral("systemctl restart nginx"));
    for (int t = 0; t < 2; ++t) {
        RunbookTargetResult target;
        target.targetId = QUuid::createUuid();
        target.targetName = QStringLiteral("web-%1").arg(t);
        target.status = RunbookRunStatus::completed;
        target.startedAt = e.startedAt;
        target.endedAt = e.endedAt;
        e.targetResults << target;
    }
    return e;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TurnLogApplication app(argc, argv);
    QTemporaryDir folder;
    const QString executions = folder.filePath(QStringLiteral("executions"));
    QDir().mkpath(executions);
    RunbookDriverRegistry drivers;
    constexpr int lines = 20000;
    constexpr int targetCount = 4;
    drivers.setDriver(RunbookRuntime::bash, RunbookResolvedTarget::Kind::operatorLocal,
                      [] { return std::make_shared<StreamingDriver>(lines / targetCount, 10000 / targetCount); });
    RunbookExecutionRegistry::Options options;
    options.drivers = &drivers;
    options.executionsFolder = folder.filePath(QStringLiteral("streamed"));
    options.executorSettings.audit = [](const AuditEventInput &) {};
    RunbookExecutionRegistry registry(options);
    RunbookWorkspaceState workspace;

    RunbookProject project{QUuid::createUuid(), folder.path(), {}};
    project.metadata.name = QStringLiteral("Stream");
    OutputPane pane(workspace, project, registry);
    pane.resize(900, 320);
    pane.show();

    // The longest UI turn: how late a 1 ms timer fires at most while lines stream in.
    UiTurnMeter turns;
    turns.onStretch([](qint64 wallNs, qint64 ownNs) { TurnLogApplication::instance()->stretchEnded(wallNs, ownNs); });

    RunbookPipeline pipeline;
    pipeline.runPolicy = RunbookRunPolicy::parallel(targetCount);
    pipeline.steps << RunbookPipelineStep::make(QStringLiteral("stream"), RunbookRuntime::bash, QStringLiteral("true"));
    QList<RunbookResolvedTarget> targets;
    for (int i = 0; i < targetCount; ++i) {
        RunbookResolvedTarget t;
        t.id = QUuid::createUuid();
        t.displayName = QStringLiteral("host-%1").arg(i);
        targets << t;
    }
    QElapsedTimer wall;
    wall.start();
    auto run = registry.start(project, pipeline, targets, {});
    // Set-up (git probe, lint) is not streaming; count turns from the first line on.
    while (run->streamingLines().isEmpty() && wall.elapsed() < 60000)
        app.processEvents(QEventLoop::WaitForMoreEvents, 20);
    turns.start();
    while (!registry.liveExecutions().isEmpty() && wall.elapsed() < 120000)
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!registry.liveExecutions().isEmpty()) {
        std::fprintf(stderr, "OUTPUT: the streaming run did not end within 120 s\n");
        return 1;
    }
    turns.stop();
    const double longestMs = turns.longestWallMs();
    QElapsedTimer redraw;
    redraw.start();
    pane.refreshNow();
    const double redrawMs = double(redraw.nsecsElapsed()) / 1e6;
    qint64 held = 0;
    for (const auto &list : run->streamingLines())
        held += list.size();
    std::printf("OUTPUT, %d lines at 10,000 a second over %d targets: longest UI turn %.2f ms (target < 16 ms; "
                "the UI thread's own time, at most %.2f ms in one turn); a redraw with nothing new %.2f ms; "
                "lines held %lld (cap %lld per target), text blocks %d\n",
                lines, targetCount, longestMs, turns.longestOwnMs(), redrawMs, qlonglong(held), qlonglong(RunbookExecutionState::defaultLineCap),
                pane.outputView()->document()->blockCount());

    // The same run again with its run view open beside OUTPUT, as the window shows a run it starts.
    auto viewed = registry.start(project, pipeline, targets, {});
    RunbookLiveRunView view(viewed, RunbookLiveRunView::Services{&registry, nullptr, nullptr}, [] {});
    view.resize(1000, 420);
    view.show();
    UiTurnMeter viewTurns;
    viewTurns.onStretch(
        [](qint64 wallNs, qint64 ownNs) { TurnLogApplication::instance()->stretchEnded(wallNs, ownNs); });
    wall.restart();
    while (viewed->streamingLines().isEmpty() && wall.elapsed() < 60000)
        app.processEvents(QEventLoop::WaitForMoreEvents, 20);
    viewTurns.start();
    while (!registry.liveExecutions().isEmpty() && wall.elapsed() < 120000)
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    viewTurns.stop();
    if (!registry.liveExecutions().isEmpty()) {
        std::fprintf(stderr, "run view: the streaming run did not end within 120 s\n");
        return 1;
    }
    const double viewLongestMs = viewTurns.longestWallMs();
    std::printf("the run's view beside OUTPUT, the same run: longest UI turn %.2f ms (target < 16 ms; the UI "
                "thread's own time, at most %.2f ms in one turn)\n",
                viewLongestMs, viewTurns.longestOwnMs());

    constexpr int savedCount = 10000;
    for (int i = 0; i < savedCount; ++i) {
        QFile file(executions + QStringLiteral("/run-%1.json").arg(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(savedRun(project.id, i).encode()) < 0)
            return 2;
    }
    RunbookExecutionRegistry::Options savedOptions;
    savedOptions.executionsFolder = executions;
    RunbookExecutionRegistry savedRegistry(savedOptions);
    QElapsedTimer listing;
    listing.start();
    const QList<RunbookRunRow> rows = loadSavedRunRows(executions, project.id);
    const double loadMs = double(listing.nsecsElapsed()) / 1e6;
    listing.restart();
    qint64 bytes = 0;
    for (const QFileInfo &entry : QDir(executions).entryInfoList(QDir::Files)) {
        QFile file(entry.filePath());
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll().size();
    }
    const double readMs = double(listing.nsecsElapsed()) / 1e6;
    listing.restart();
    const QList<RunbookRunRow> merged = mergeRunRows(savedRegistry.liveExecutions(), project.id, rows);
    const double mergeMs = double(listing.nsecsElapsed()) / 1e6;
    std::printf("RUNS, %d saved runs: read and decoded in %.1f ms (off the UI thread; reading alone %.1f ms, %lld "
                "bytes), merged in %.1f ms, %lld rows (target < 300 ms)\n",
                savedCount, loadMs, readMs, qlonglong(bytes), mergeMs, qlonglong(merged.size()));
    // A target missed is a figure of the table; only a run that went wrong fails the bench.
    if (held > targetCount * RunbookExecutionState::defaultLineCap) {
        std::fprintf(stderr, "OUTPUT: %lld lines held, over the cap\n", qlonglong(held));
        return 1;
    }
    if (merged.size() != savedCount) {
        std::fprintf(stderr, "RUNS: %lld rows for %d saved runs\n", qlonglong(merged.size()), savedCount);
        return 1;
    }
    bench::printSummary({"OUTPUT at 10,000 lines/s, longest UI turn, ms", longestMs, "one 60 Hz frame", 16.0,
                         "< 1.0", longestMs < 16.0});
    bench::printSummary({"OUTPUT and the run's view at 10,000 lines/s, longest UI turn, ms", viewLongestMs,
                         "one 60 Hz frame", 16.0, "< 1.0", viewLongestMs < 16.0});
    bench::printSummary({"RUNS, 10,000 saved runs read and merged, ms", loadMs + mergeMs, "the 300 ms target", 300.0,
                         "< 1.0", loadMs + mergeMs < 300.0});
    return 0;
}
