#include "runbooks/execution/RunbookExecutionRegistry.h"

#include "console/AppLogger.h"
#include "core/BackgroundPool.h"
#include "runbooks/execution/RunbookFirstGenerationRecord.h"
#include "runbooks/legacy/RunbookExecutor.h"
#include "runbooks/store/RunbookProjectIO.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>

namespace obre {

namespace {

QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// The error text, or nothing when the record is written.
std::optional<QString> writeRecord(const QByteArray &bytes, const QString &folder, const QString &path)
{
    if (folder.isEmpty())
        return QStringLiteral("executionsRoot() returned nil (~/.local/share unavailable)");
    if (auto made = RunbookProjectIO::ensureDirectory(folder); !made)
        return made.error().description();
    if (auto written = RunbookProjectIO::writeProtected(bytes, path); !written)
        return written.error().description();
    return std::nullopt;
}

QString recordPath(const QString &folder, const QUuid &id)
{
    if (folder.isEmpty())
        return {};
    return folder + u'/' + idText(id) + QStringLiteral(".json");
}

QString persistFailureText(bool noFolder, const QUuid &id, const QString &error)
{
    if (noFolder)
        return QStringLiteral("RunbookExecutionRegistry: cannot persist execution %1 — %2").arg(idText(id), error);
    return QStringLiteral("RunbookExecutionRegistry: failed to persist execution %1: %2").arg(idText(id), error);
}

} // namespace

RunbookExecutionRegistry::RunbookExecutionRegistry()
    : RunbookExecutionRegistry(Options{})
{
}

RunbookExecutionRegistry::RunbookExecutionRegistry(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    if (!m_options.drivers) {
        m_ownDrivers = std::make_unique<RunbookDriverRegistry>();
        m_options.drivers = m_ownDrivers.get();
    }
    if (!m_options.defaultResolver) {
        m_options.defaultResolver = [this](const RunbookProject &project) -> std::shared_ptr<RunbookSecretResolver> {
            return std::make_shared<RunbookVaultSecretResolver>(project.id, project.metadata.name,
                                                                m_options.vault ? m_options.vault() : VaultContext{});
        };
    }
}

RunbookExecutionRegistry::~RunbookExecutionRegistry()
{
    *m_alive = false;
    for (RunbookExecutorV2 *executor : std::as_const(m_executors))
        executor->cancel();
}

QString RunbookExecutionRegistry::executionsFolder() const
{
    if (!m_options.executionsFolder.isEmpty())
        return m_options.executionsFolder;
    const auto root = RunbookProjectIO::runbooksRoot();
    return root ? *root + QStringLiteral("/executions") : QString();
}

std::shared_ptr<RunbookExecutionState>
RunbookExecutionRegistry::start(const RunbookProject &project, const RunbookPipeline &pipeline,
                                const QList<RunbookResolvedTarget> &targets, const QMap<QString, QString> &inputValues,
                                std::optional<RunbookInitiator> initiator,
                                std::shared_ptr<RunbookSecretResolver> resolver, bool dryRun,
                                RunbookTrigger trigger)
{
    const QUuid id = QUuid::createUuid();
    auto state = std::make_shared<RunbookExecutionState>(id, project.id, project.metadata.name,
                                                         QDateTime::currentDateTimeUtc());
    state->setDryRun(dryRun);
    state->setStepCount(pipeline.steps.size());
    m_live.insert(id, state);
    m_executors.insert(id, new RunbookExecutorV2(*m_options.drivers, m_options.executorSettings, this));
    emit liveExecutionsChanged();

    if (!dryRun) {
        RunbookExecution started;
        started.id = id;
        started.projectId = project.id;
        started.projectName = project.metadata.name;
        started.pipelineSnapshot = pipeline;
        started.strategy = pipeline.runPolicy;
        started.startedAt = state->startedAt;
        started.triggeredBy = trigger;
        started.initiator = initiator ? *initiator : RunbookInitiator::current();
        started.inputValues = maskInputValues(inputValues, pipeline.inputs);
        m_started.insert(id, started);
    }

    RunbookRunRequest request{project,
                              pipeline,
                              targets,
                              inputValues,
                              initiator ? *initiator : RunbookInitiator::current(),
                              resolver ? resolver : m_options.defaultResolver(project),
                              dryRun,
                              trigger};
    drive(id, std::move(request), state);
    return state;
}

std::shared_ptr<RunbookExecutionState>
RunbookExecutionRegistry::startFirstGeneration(RunbookExecutor &executor, const Runbook &runbook,
                                               const RunbookExecutionTarget &target,
                                               const QMap<QString, QString> &parameterValues, RunbookTrigger trigger)
{
    namespace FG = RunbookFirstGenerationRecord;
    if (executor.isRunning())
        return nullptr;
    const QUuid id = QUuid::createUuid();
    const QUuid targetId = FG::targetIdOf(target);
    auto state = std::make_shared<RunbookExecutionState>(id, runbook.id, runbook.name, QDateTime::currentDateTimeUtc());
    state->setStepCount(runbook.steps.size());
    state->setPipelineSnapshot(FG::pipelineOf(runbook));
    state->beginTarget(targetId, target.displayName(), runbook.steps.size());

    // The executor publishes a step's result when the step ends; steps end in order.
    auto written = std::make_shared<qsizetype>(0);
    const qsizetype cap = m_options.executorSettings.streamingLineCap;
    const auto writeEnded = [state, written, targetId, runbook, cap](const RunbookRun &run) {
        while (*written < run.stepResults.size() && *written < runbook.steps.size()) {
            const RunbookStepResult &result = run.stepResults.at(*written);
            if (result.status == RunbookStepStatus::pending || result.status == RunbookStepStatus::running
                || result.status == RunbookStepStatus::waitingForUser)
                break;
            const RunbookStep &step = runbook.steps.at(*written);
            for (const RunbookStreamLine &line : FG::stepLines(step, result))
                state->appendLine(targetId, line, cap);
            state->stepHandled(targetId, step.id);
            ++*written;
        }
    };
    auto *follower = new QObject(this);
    connect(&executor, &RunbookExecutor::activeRunChanged, follower, [&executor, writeEnded] {
        if (executor.activeRun())
            writeEnded(*executor.activeRun());
    });
    // The executor's question to the operator is the run's confirmation, answered from its view.
    connect(&executor, &RunbookExecutor::confirmationChanged, follower, [&executor, state, targetId, target] {
        if (const auto &pending = executor.pendingConfirmation()) {
            RunbookConfirmationRequest request;
            request.id = pending->id;
            request.stepTitle = pending->title;
            request.targetName = target.displayName();
            request.message = pending->body;
            state->ask(request);
            state->waitingForInput(targetId);
        } else if (const auto &shown = state->pendingConfirmation()) {
            state->clearConfirmation(shown->id);
        }
    });
    connect(&executor, &RunbookExecutor::runFinished, follower,
            [this, follower, state, id, targetId, runbook, target, writeEnded, cap](const RunbookRun &run) {
                writeEnded(run);
                for (const RunbookStreamLine &line : FG::closingLines(runbook, run))
                    state->appendLine(targetId, line, cap);
                state->endTarget(targetId, run.status);
                state->setStatus(run.status);
                m_firstGeneration.remove(id);
                follower->deleteLater();
                if (!m_started.contains(id))
                    return; // recorded as interrupted already
                finishExecution(FG::record(id, runbook, target, run), false);
            });
    if (!executor.run(runbook, target, parameterValues, trigger)) {
        delete follower;
        return nullptr;
    }
    m_live.insert(id, state);
    m_firstGeneration.insert(id, &executor);
    m_started.insert(id, FG::record(id, runbook, target, *executor.activeRun()));
    emit liveExecutionsChanged();
    return state;
}

QCoro::Task<> RunbookExecutionRegistry::drive(QUuid id, RunbookRunRequest request,
                                              std::shared_ptr<RunbookExecutionState> state)
{
    const std::shared_ptr<bool> alive = m_alive;
    QPointer<RunbookExecutorV2> executor = m_executors.value(id);
    const bool dryRun = request.dryRun;
    // The run begins from the event loop, so the caller has its state before anything ends.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!*alive || !executor)
        co_return;
    const RunbookExecution execution = co_await executor->run(std::move(request), state);
    if (*alive)
        finishExecution(execution, dryRun);
}

void RunbookExecutionRegistry::cancel(const QUuid &executionId)
{
    if (RunbookExecutorV2 *executor = m_executors.value(executionId))
        executor->cancel();
    if (RunbookExecutor *executor = m_firstGeneration.value(executionId))
        executor->cancel();
}

bool RunbookExecutionRegistry::resolveConfirmation(const QUuid &executionId, const QUuid &requestId, bool approved,
                                                   const QString &typedPhrase)
{
    if (RunbookExecutor *firstGeneration = m_firstGeneration.value(executionId)) {
        const auto &pending = firstGeneration->pendingConfirmation();
        if (!pending || pending->id != requestId)
            return false;
        firstGeneration->answerConfirmation(requestId, approved);
        if (const auto state = m_live.value(executionId))
            state->clearConfirmation(requestId);
        return true;
    }
    RunbookExecutorV2 *executor = m_executors.value(executionId);
    if (!executor || !executor->resolveConfirmation(requestId, approved, typedPhrase))
        return false;
    if (const auto state = m_live.value(executionId))
        state->clearConfirmation(requestId);
    return true;
}

void RunbookExecutionRegistry::finishExecution(const RunbookExecution &execution, bool dryRun)
{
    m_started.remove(execution.id);
    if (const auto state = m_live.take(execution.id)) {
        m_ended.insert(execution.id, state);
        while (m_ended.size() > endedKept) {
            auto oldest = m_ended.begin();
            for (auto it = m_ended.begin(); it != m_ended.end(); ++it)
                if (it.value()->startedAt < oldest.value()->startedAt)
                    oldest = it;
            m_ended.erase(oldest);
        }
    }
    if (RunbookExecutorV2 *executor = m_executors.take(execution.id))
        executor->deleteLater();
    emit liveExecutionsChanged();
    emit executionFinished(execution.id, execution.status);
    if (dryRun)
        return;
    m_unsaved.insert(execution.id, execution);
    writeUnsavedRecords();
}

void RunbookExecutionRegistry::recordInterruptedRuns()
{
    // Whatever the runs still report (a terminal or connection going away as the program
    // ends) must not overwrite what is written here.
    *m_alive = false;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto it = m_started.cbegin(); it != m_started.cend(); ++it) {
        RunbookExecution interrupted = it.value();
        interrupted.status = RunbookRunStatus::failed;
        interrupted.endedAt = now;
        interrupted.summary = interruptedSummary;
        if (const auto state = m_live.value(it.key())) {
            for (auto target = state->perTargetState().cbegin(); target != state->perTargetState().cend(); ++target) {
                RunbookTargetResult result;
                result.targetId = target.key();
                result.targetName = target->targetName;
                result.startedAt = interrupted.startedAt;
                result.endedAt = now;
                // A target that had ended keeps its end; one still going was cut off.
                result.status = target->status;
                if (result.status == RunbookRunStatus::running || result.status == RunbookRunStatus::waitingForUser) {
                    result.status = RunbookRunStatus::failed;
                    result.errorMessage = interruptedSummary;
                }
                interrupted.targetResults << result;
            }
        }
        m_unsaved.insert(interrupted.id, interrupted);
    }
    m_started.clear();
    for (RunbookExecutorV2 *executor : std::as_const(m_executors))
        executor->cancel();
    for (RunbookExecutor *executor : std::as_const(m_firstGeneration))
        if (executor)
            executor->cancel();
    const QString folder = executionsFolder();
    for (auto it = m_unsaved.begin(); it != m_unsaved.end();) {
        if (const auto error = writeRecord(it->encode(), folder, recordPath(folder, it.key()))) {
            AppLogger::shared().error(persistFailureText(folder.isEmpty(), it.key(), *error), LogSource::storage);
            ++it;
        } else {
            it = m_unsaved.erase(it);
        }
    }
}

QCoro::Task<> RunbookExecutionRegistry::writeUnsavedRecords()
{
    const std::shared_ptr<bool> alive = m_alive;
    for (const QUuid &id : m_unsaved.keys()) {
        if (!*alive)
            co_return;
        if (auto it = m_unsaved.constFind(id); it != m_unsaved.cend())
            co_await persist(*it);
    }
}

QCoro::Task<> RunbookExecutionRegistry::persist(RunbookExecution execution)
{
    const std::shared_ptr<bool> alive = m_alive;
    const QString folder = executionsFolder();
    // Coroutines here keep conditional expressions of temporaries out (GCC 12 frees them early).
    const QString path = recordPath(folder, execution.id);
    const QByteArray bytes = execution.encode();
    std::optional<QString> error;
    for (qsizetype attempt = 0;; ++attempt) {
        // A named future: a capturing lambda as a temporary of the co_await expression has its
        // captures destroyed twice by GCC 12.
        QFuture<std::optional<QString>> written = QtConcurrent::run(backgroundPool(), writeRecord, bytes, folder, path);
        error = co_await written;
        if (!*alive)
            co_return;
        if (!error || attempt >= m_options.writeRetryDelays.size())
            break;
        co_await QCoro::sleepFor(m_options.writeRetryDelays.at(attempt));
        if (!*alive)
            co_return;
        if (!m_unsaved.contains(execution.id))
            co_return; // written by another try meanwhile
    }
    if (!error) {
        m_unsaved.remove(execution.id);
        emit recordWritten(execution.id, path);
        co_return;
    }
    const QString text = persistFailureText(folder.isEmpty(), execution.id, *error);
    AppLogger::shared().error(text, LogSource::storage);
    emit recordWriteFailed(execution.id, *error);
}

} // namespace obre

#include "moc_RunbookExecutionRegistry.cpp"
