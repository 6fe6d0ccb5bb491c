#pragma once

// A run registry whose bash steps on this computer run on a driver the test feeds: each step
// stays open until the test writes its output and ends it.
#include "RunbookTestSupport.h"

#include "runbooks/drivers/RunbookDriver.h"
#include "runbooks/drivers/RunbookDriverRegistry.h"
#include "runbooks/execution/RunbookExecutionRegistry.h"
#include "runbooks/store/RunbookProjectStore.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace obre::test {

// Cancelling ends the step as cancelled, as a real driver does.
class HeldRun final : public RunbookDriverRun {
public:
    explicit HeldRun(std::weak_ptr<RunbookDriverEmitter> emitter) : m_emitter(std::move(emitter)) {}
    void cancel() override
    {
        if (auto emitter = m_emitter.lock())
            emitter->finish(std::nullopt, RunbookDriverFailure{RunbookDriverFailure::Case::cancelled, {}, 0, {}});
    }

private:
    std::weak_ptr<RunbookDriverEmitter> m_emitter;
};

// Steps stay open until the test writes their output and ends them.
class FedDriver final : public RunbookRuntimeDriver {
public:
    std::optional<RunbookDriverError> validate(const RunbookDriverRequest &) const override { return std::nullopt; }
    std::shared_ptr<RunbookDriverRun> run(const RunbookDriverRequest &, RunbookDriverSink sink) override
    {
        emitters << std::make_shared<RunbookDriverEmitter>(std::move(sink));
        return std::make_shared<HeldRun>(emitters.last());
    }
    QList<std::shared_ptr<RunbookDriverEmitter>> emitters;
};

// A registry over a temporary "executions" folder whose bash steps run on a fed driver.
struct FedRegistry {
    QTemporaryDir dir;
    std::shared_ptr<FedDriver> driver = std::make_shared<FedDriver>();
    RunbookDriverRegistry drivers;
    std::unique_ptr<RunbookExecutionRegistry> registry;

    FedRegistry()
    {
        drivers.setDriver(RunbookRuntime::bash, RunbookResolvedTarget::Kind::operatorLocal,
                          [d = driver] { return d; });
        RunbookExecutionRegistry::Options options;
        options.drivers = &drivers;
        options.executionsFolder = executions();
        options.executorSettings.audit = [](const AuditEventInput &) {};
        registry = std::make_unique<RunbookExecutionRegistry>(options);
    }
    QString executions() const { return dir.filePath(QStringLiteral("executions")); }

    std::shared_ptr<RunbookExecutionState> start(const RunbookProject &project, int steps = 1,
                                                 bool confirm = false)
    {
        RunbookPipeline pipeline;
        for (int i = 0; i < steps; ++i) {
            auto step = RunbookPipelineStep::make(QStringLiteral("Step %1").arg(i + 1), RunbookRuntime::bash,
                                                  QStringLiteral("true"));
            step.requiresConfirmation = confirm;
            pipeline.steps << step;
        }
        RunbookResolvedTarget local;
        local.id = QUuid::createUuid();
        local.displayName = QStringLiteral("this computer");
        const qsizetype before = driver->emitters.size();
        auto run = registry->start(project, pipeline, {local}, {});
        if (!confirm)
            (void)QTest::qWaitFor([&] { return driver->emitters.size() > before; }, runDeadlineMs);
        return run;
    }
};

} // namespace obre::test
