#pragma once

#include "runbooks/drivers/RunbookDriverRegistry.h"
#include "runbooks/execution/RunbookExecution.h"
#include "runbooks/execution/RunbookExecutionState.h"
#include "runbooks/execution/RunbookPreflightLint.h"
#include "runbooks/execution/RunbookSecretResolver.h"
#include "runbooks/store/RunbookProjectStore.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <memory>

namespace obre {

// Everything one run is started with.
struct RunbookRunRequest {
    RunbookProject project;
    RunbookPipeline pipeline;
    QList<RunbookResolvedTarget> targets;
    QMap<QString, QString> inputValues;
    RunbookInitiator initiator;
    std::shared_ptr<RunbookSecretResolver> resolver;
    bool dryRun = false;
    RunbookTrigger trigger = RunbookTrigger::manual;
};

// Runs one pipeline on its targets, one target after the other and each target's steps in
// order: the git commit, the driver and lint checks before anything runs, then per step its
// secrets, its placeholders, its driver and its retries. A dry run checks and plans every
// step but runs none. Lives on the UI thread; drivers do their work off it.
class RunbookExecutor : public QObject {
    Q_OBJECT
public:
    struct Settings {
        qsizetype streamingLineCap = 200;
        qsizetype stdoutHeadCap = 5120;
        qsizetype stderrHeadCap = 2048;
        RunbookPreflightLint::Checkers checkers;
    };

    RunbookExecutor(const RunbookDriverRegistry &drivers, Settings settings, QObject *parent = nullptr);

    // Never fails: what goes wrong ends up in the record and the state.
    QCoro::Task<RunbookExecution> run(RunbookRunRequest request, std::shared_ptr<RunbookExecutionState> state);
    // Stops the step that runs and skips the rest.
    void cancel();

signals:
    void stepFinished(); // a driver run ended (for waiting on it)

private:
    QCoro::Task<RunbookStepResult> runStep(const RunbookRunRequest &request, const RunbookResolvedTarget &target,
                                           const RunbookPipelineStep &step, RunbookExecutionState &state);
    QCoro::Task<RunbookDriverEvent> runDriver(RunbookRuntimeDriver &driver, RunbookDriverRequest request,
                                              RunbookStepResult &result, RunbookExecutionState &state);

    const RunbookDriverRegistry &m_drivers;
    Settings m_settings;
    bool m_cancelled = false;
    std::shared_ptr<RunbookDriverRun> m_current;
};

} // namespace obre
