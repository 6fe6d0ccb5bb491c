#pragma once

#include "runbooks/execution/RunbookExecution.h"
#include "runbooks/model/RunbookResolvedTarget.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QUuid>

#include <optional>

namespace obre {

// A step waiting for the operator's go-ahead on one target. With a typed phrase, "Approve"
// needs exactly that text typed.
struct RunbookConfirmationRequest {
    QUuid id;
    QUuid stepId;
    QString stepTitle;
    QString targetName;
    QString message;
    std::optional<QString> requiresTypedPhrase;

    bool operator==(const RunbookConfirmationRequest &) const = default;
};

// Where one target stands while the run goes on.
struct RunbookTargetLiveState {
    QString targetName;
    RunbookRunStatus status = RunbookRunStatus::running;
    std::optional<QUuid> currentStepId;
    qint64 completedStepCount = 0;
    qint64 totalStepCount = 0;

    bool operator==(const RunbookTargetLiveState &) const = default;
};

// One line of a target's output; `echo` lines are the executor's own.
struct RunbookStreamLine {
    enum class Stream { stdOut, stdErr, echo };

    QUuid id = QUuid::createUuid();
    QUuid stepId;
    QDateTime timestamp = QDateTime::currentDateTimeUtc();
    Stream stream = Stream::stdOut;
    QString line;

    bool operator==(const RunbookStreamLine &) const = default;
};

inline constexpr EnumTable runbookStreams{std::array{
    EnumEntry{RunbookStreamLine::Stream::stdOut, "stdout"},
    EnumEntry{RunbookStreamLine::Stream::stdErr, "stderr"},
    EnumEntry{RunbookStreamLine::Stream::echo, "echo"},
}};

// Why a run stopped before any target was contacted: its heading and its own reason.
struct RunbookRunRefusal {
    QString heading; // "Run refused" or "Rejected before dispatch"
    QString reason;

    bool operator==(const RunbookRunRefusal &) const = default;
};

// One live run as the views follow it; changed only on the UI thread.
class RunbookExecutionState : public QObject {
    Q_OBJECT
public:
    static inline constexpr qsizetype defaultLineCap = 200;

    RunbookExecutionState(QUuid executionId, QUuid projectId, QString projectName, QDateTime startedAt,
                          QObject *parent = nullptr);

    const QUuid executionId;
    const QUuid projectId;
    const QString projectName;
    const QDateTime startedAt;

    RunbookRunStatus status() const { return m_status; }
    // One entry per target that has begun, by target id.
    const QMap<QUuid, RunbookTargetLiveState> &perTargetState() const { return m_perTarget; }
    // The newest output lines of each target, oldest first, by target id.
    const QMap<QUuid, QList<RunbookStreamLine>> &streamingLines() const { return m_lines; }
    bool isDryRun() const { return m_dryRun; }
    // The number of steps of the run's pipeline, whatever each target has begun.
    qint64 stepCount() const { return m_stepCount; }
    // The confirmation the run waits for; at most one at a time.
    const std::optional<RunbookConfirmationRequest> &pendingConfirmation() const { return m_pendingConfirmation; }

    // The steps the run carries with it, for a run whose runbook is no project of the store.
    const std::optional<RunbookPipeline> &pipelineSnapshot() const { return m_pipelineSnapshot; }
    void setPipelineSnapshot(RunbookPipeline pipeline) { m_pipelineSnapshot = std::move(pipeline); }

    // Set when the run was refused before dispatch (a dry run: what a real run would be
    // refused for); the views say this in place of a step's failure.
    const std::optional<RunbookRunRefusal> &refusal() const { return m_refusal; }
    void setRefusal(RunbookRunRefusal refusal);

    void setStatus(RunbookRunStatus status);
    void setDryRun(bool dryRun) { m_dryRun = dryRun; }
    void setStepCount(qint64 count) { m_stepCount = count; }
    // A target starts (again): running, no step yet, its lines emptied.
    void beginTarget(const QUuid &targetId, const QString &name, qint64 stepCount);
    // A step ran on a target that has begun.
    void stepHandled(const QUuid &targetId, const QUuid &stepId);
    void waitingForInput(const QUuid &targetId);
    void endTarget(const QUuid &targetId, RunbookRunStatus status);
    // A dry run: every target completed with all its steps.
    void dryRunFill(const QList<RunbookResolvedTarget> &targets, qint64 stepCount);
    // Keeps the newest `cap` lines of the target; output (not an echo) ends its wait for input.
    void appendLine(const QUuid &targetId, const RunbookStreamLine &line, qsizetype cap = defaultLineCap);
    void ask(const RunbookConfirmationRequest &request);
    // Takes the request down, only if it is the one shown.
    void clearConfirmation(const QUuid &requestId);

signals:
    void changed();
    // One more line of a target's output (before the `changed` that follows it).
    void lineAppended(const QUuid &targetId, const RunbookStreamLine &line);

private:
    void setTargetStatus(const QUuid &targetId, RunbookRunStatus status);

    RunbookRunStatus m_status = RunbookRunStatus::running;
    QMap<QUuid, RunbookTargetLiveState> m_perTarget;
    QMap<QUuid, QList<RunbookStreamLine>> m_lines;
    bool m_dryRun = false;
    qint64 m_stepCount = 0;
    std::optional<RunbookConfirmationRequest> m_pendingConfirmation;
    std::optional<RunbookPipeline> m_pipelineSnapshot;
    std::optional<RunbookRunRefusal> m_refusal;
};

} // namespace obre
