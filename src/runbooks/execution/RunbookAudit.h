#pragma once

#include "runbooks/model/RunbookVocabulary.h"

#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

class AuditLogStore;
struct RunbookBlastRadius;
struct RunbookChange;

// One run or step event as the executor reports it; RunbookAudit::record turns it into an
// audit event by its action word.
struct AuditEventInput {
    QString action;
    QUuid executionId;
    QUuid projectId;
    QString runbookName;
    QUuid correlationId;
    std::optional<QUuid> stepId;
    std::optional<qint64> stepIndex;
    std::optional<QString> stepTitle;
    std::optional<RunbookRuntime> runtime;
    std::optional<qint64> attempt;
    std::optional<qint64> maxAttempts;
    std::optional<QUuid> targetId;
    std::optional<QString> targetName;
    std::optional<QString> targetHost;
    std::optional<QString> environment;
    std::optional<RunbookStepStatus> outcome;
    std::optional<qint64> exitCode;
    std::optional<qint64> durationMs;
    std::optional<QString> errorMessage;
    std::optional<RunbookRunStatus> finalStatus;
    std::optional<qint64> stepsOk;
    std::optional<qint64> stepsFailed;
    std::optional<qint64> stepsSkipped;
    std::optional<qint64> stepsCancelled;
    std::optional<QString> trigger;
    std::optional<qint64> targetsCount;
    std::optional<qint64> stepsCount;
    std::optional<QString> runPolicy;
    std::optional<QString> gitCommit;
    bool dryRun = false;
};

namespace RunbookAudit {

// Routes the input to its builder and records the event in `store` (the shared audit log
// when none is given). Callable from any thread.
void record(const AuditEventInput &input, AuditLogStore *store = nullptr);

// The events of a change's review, each after the change was moved and saved. Like run events
// they name no environment. `store`: the shared audit log when none is given.
void changeCreated(const RunbookChange &change, qint64 targets, qint64 steps, AuditLogStore *store = nullptr);
void blastRadiusComputed(const RunbookChange &change, const RunbookBlastRadius &radius, AuditLogStore *store = nullptr);
void changePendingApproval(const RunbookChange &change, AuditLogStore *store = nullptr);
void changeApproved(const RunbookChange &change, AuditLogStore *store = nullptr);
void changeExecuting(const RunbookChange &change, const QUuid &executionId, AuditLogStore *store = nullptr);
void changeCompleted(const RunbookChange &change, AuditLogStore *store = nullptr);
void changeFailed(const RunbookChange &change, AuditLogStore *store = nullptr);
void changeCancelled(const RunbookChange &change, AuditLogStore *store = nullptr);

} // namespace RunbookAudit

} // namespace obre
