// The runbook executor's own cost: a 20-step pipeline on 20 targets, five at a time, over a
// driver that ends each step at once (overhead per step), then one step whose driver writes
// 10,000 lines a second from its own thread (UI-thread time per output line).
#include "runbooks/execution/RunbookExecutorV2.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <thread>

using namespace obre;

namespace {

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

class InstantRun final : public RunbookDriverRun {
public:
    void cancel() override {}
};

// Ends every step from the event loop with status 0.
class InstantDriver final : public RunbookRuntimeDriver {
public:
    std::optional<RunbookDriverError> validate(const RunbookDriverRequest &) const override { return std::nullopt; }
    std::shared_ptr<RunbookDriverRun> run(const RunbookDriverRequest &, RunbookDriverSink sink) override
    {
        auto emitter = std::make_shared<RunbookDriverEmitter>(std::move(sink));
        QTimer::singleShot(0, [emitter] {
            emitter->emitEvent(RunbookDriverEvent::stdOut("done\n"));
            emitter->finish(0, std::nullopt);
        });
        return std::make_shared<InstantRun>();
    }
};

// Writes `lines` lines at `perSecond` from a thread of its own, in chunks every 10 ms.
class StreamingDriver final : public RunbookRuntimeDriver {
public:
    StreamingDriver(int lines, int perSecond)
        : m_lines(lines)
        , m_perSecond(perSecond)
    {
    }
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
                    chunk += "line " + QByteArray::number(written) + " of the step's output, some text\n";
                emitter->emitEvent(RunbookDriverEvent::stdOut(chunk));
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            emitter->finish(0, std::nullopt);
        }).detach();
        return std::make_shared<InstantRun>();
    }

private:
    int m_lines;
    int m_perSecond;
};

QList<RunbookResolvedTarget> targets(int count)
{
    QList<RunbookResolvedTarget> list;
    for (int i = 0; i < count; ++i) {
        RunbookResolvedTarget t;
        t.id = QUuid::createUuid();
        t.displayName = QStringLiteral("host-%1").arg(i);
        t.kind = RunbookResolvedTarget::Kind::operatorLocal;
        list << t;
    }
    return list;
}

QCoro::Task<> runOnce(RunbookExecutorV2 &executor, RunbookRunRequest request,
                      std::shared_ptr<RunbookExecutionState> state, bool &done)
{
    co_await executor.run(std::move(request), std::move(state));
    done = true;
}

double runPipeline(RunbookDriverRegistry &drivers, const RunbookPipeline &pipeline, const QList<RunbookResolvedTarget> &list,
                   const QString &folder, double *uiCpuMs = nullptr)
{
    RunbookExecutorV2::Settings settings;
    settings.audit = [](const AuditEventInput &) {};
    RunbookExecutorV2 executor(drivers, settings);
    RunbookProject project{QUuid::createUuid(), folder, {}};
    auto state = std::make_shared<RunbookExecutionState>(QUuid::createUuid(), project.id, QStringLiteral("bench"),
                                                         QDateTime::currentDateTimeUtc());
    RunbookRunRequest request{project, pipeline, list, {}, RunbookInitiator::current(), nullptr, false,
                              RunbookTrigger::manual};
    bool done = false;
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = threadCpuMs();
    auto task = runOnce(executor, request, state, done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (uiCpuMs)
        *uiCpuMs = threadCpuMs() - cpuBefore;
    return double(wall.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    RunbookDriverRegistry drivers;
    RunbookPipeline pipeline;
    pipeline.runPolicy = RunbookRunPolicy::parallel(5);
    for (int i = 0; i < 20; ++i)
        pipeline.steps << RunbookPipelineStep::make(QStringLiteral("step %1").arg(i), RunbookRuntime::bash,
                                                    QStringLiteral("echo {{host.hostname}} %1").arg(i));

    drivers.setDriver(RunbookRuntime::bash, RunbookResolvedTarget::Kind::operatorLocal,
                      [] { return std::make_shared<InstantDriver>(); });
    RunbookPipeline empty = pipeline;
    empty.steps.clear();
    const double fixed = runPipeline(drivers, empty, targets(20), folder.path());
    const double total = runPipeline(drivers, pipeline, targets(20), folder.path());
    const double perStep = (total - fixed) / 400.0;
    std::printf("20 steps x 20 targets, window 5: %.1f ms in all, %.1f ms run set-up, executor overhead %.3f ms per step "
                "(target < 20 ms)\n",
                total, fixed, perStep);

    constexpr int lines = 20000;
    drivers.setDriver(RunbookRuntime::bash, RunbookResolvedTarget::Kind::operatorLocal,
                      [] { return std::make_shared<StreamingDriver>(20000, 10000); });
    RunbookPipeline streaming;
    streaming.steps << RunbookPipelineStep::make(QStringLiteral("stream"), RunbookRuntime::bash, QStringLiteral("true"));
    double uiCpu = 0;
    const double streamWall = runPipeline(drivers, streaming, targets(1), folder.path(), &uiCpu);
    std::printf("%d lines at 10,000 a second: %.0f ms, UI thread %.4f ms per line (target < 0.2 ms)\n", lines,
                streamWall, uiCpu / lines);
    return perStep < 20.0 && uiCpu / lines < 0.2 ? 0 : 1;
}
