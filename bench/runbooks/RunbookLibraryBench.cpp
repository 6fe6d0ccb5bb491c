// A library of 1,000 runbook projects of 20 steps each: listing it (which also rewrites
// "library.json"), writing the index alone, and reading every pipeline.
#include "model/JsonFields.h"
#include "runbooks/store/RunbookProjectStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace obre;

namespace {

constexpr int projectCount = 1000;
constexpr int stepsPerProject = 20;

RunbookPipeline pipelineOf(int project)
{
    RunbookPipeline pipeline;
    pipeline.runPolicy = RunbookRunPolicy::rolling(2, 10, 1);
    for (int i = 0; i < stepsPerProject; ++i) {
        RunbookPipelineStep step = RunbookPipelineStep::make(
            QStringLiteral("Step %1 of runbook %2").arg(i).arg(project), i % 4 == 0 ? RunbookRuntime::kubectl : RunbookRuntime::bash,
            QStringLiteral("#!/usr/bin/env bash\nset -euo pipefail\nsystemctl status app-%1 | head -n 20\n").arg(i));
        step.envVars.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        step.condition = i == 0 ? RunbookCondition::always() : RunbookCondition::previousStatusIn({RunbookStepStatus::success});
        pipeline.steps << step;
    }
    return pipeline;
}

struct Library {
    QTemporaryDir dir;
    std::unique_ptr<RunbookProjectStore> store;

    Library()
    {
        const QString projects = dir.filePath(QStringLiteral("Runbooks/projects"));
        const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
        for (int i = 0; i < projectCount; ++i) {
            const QString folder = projects + u'/' + json::uuidText(QUuid::createUuid());
            QDir().mkpath(folder);
            const RunbookPipeline pipeline = pipelineOf(i);
            RunbookMetadata metadata;
            metadata.name = QStringLiteral("Runbook %1").arg(i);
            metadata.description = QStringLiteral("Restarts the units of tier %1 one batch at a time").arg(i % 17);
            metadata.category = allRunbookCategories[std::size_t(i) % allRunbookCategories.size()];
            metadata.runtimes = pipeline.stepRuntimes();
            metadata.runtimeCapabilities = capabilitiesForRuntimes(metadata.runtimes);
            metadata.createdAt = start;
            metadata.updatedAt = start.addSecs(i * 37 % 5000);
            write(folder + QStringLiteral("/metadata.json"), metadata.encode());
            write(folder + QStringLiteral("/pipeline.json"), pipeline.encode());
        }
        const QString root = dir.filePath(QStringLiteral("Runbooks"));
        store = std::make_unique<RunbookProjectStore>([root] { return std::optional<QString>(root); });
    }

    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("could not write %s", qPrintable(path));
    }
};

Library &library()
{
    static Library l;
    return l;
}

void BM_ListLibrary(benchmark::State &state)
{
    RunbookProjectStore &store = *library().store;
    for (auto _ : state) {
        store.reload();
        if (store.projects().size() != projectCount)
            state.SkipWithError("not every project was listed");
    }
}

void BM_WriteLibraryIndex(benchmark::State &state)
{
    RunbookProjectStore &store = *library().store;
    for (auto _ : state)
        store.writeLibraryIndex();
}

void BM_LoadEveryPipeline(benchmark::State &state)
{
    RunbookProjectStore &store = *library().store;
    for (auto _ : state)
        for (const RunbookProject &project : store.projects()) {
            auto pipeline = store.loadPipeline(project);
            if (!pipeline || pipeline->steps.size() != stepsPerProject)
                state.SkipWithError("a pipeline did not read");
            benchmark::DoNotOptimize(pipeline);
        }
}

BENCHMARK(BM_ListLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteLibraryIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadEveryPipeline)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
