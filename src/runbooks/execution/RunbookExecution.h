#pragma once

#include "runbooks/model/RunbookPipeline.h"
#include "runbooks/model/RunbookVocabulary.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

// Who started a run.
struct RunbookInitiator {
    QString macUsername; // the login name
    std::optional<QString> displayName;
    std::optional<QString> email;

    // This computer's user: the login name, and the full name when the system has one.
    static RunbookInitiator current();

    bool operator==(const RunbookInitiator &) const = default;
    QJsonObject toJson() const;
};

// One step of one target as it ran.
struct RunbookStepResult {
    QUuid stepId;
    QString title;
    RunbookStepStatus status = RunbookStepStatus::pending;
    std::optional<qint32> exitCode;
    std::optional<QString> failure; // why it failed, in words
    qint64 attempts = 0;
    QString stdoutHead;
    QString stderrHead;
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> endedAt;

    static RunbookStepResult of(const RunbookPipelineStep &step, RunbookStepStatus status)
    {
        RunbookStepResult result;
        result.stepId = step.id;
        result.title = step.title;
        result.status = status;
        return result;
    }

    QJsonObject toJson() const;
};

struct RunbookTargetResult {
    QUuid targetId;
    QString targetName;
    RunbookRunStatus status = RunbookRunStatus::running;
    QList<RunbookStepResult> steps;

    QJsonObject toJson() const;
};

// The record of one finished run, kept in "executions".
struct RunbookExecution {
    QUuid id;
    QUuid projectId;
    QString projectName;
    std::optional<QString> gitCommit;
    RunbookPipeline pipelineSnapshot;
    QMap<QString, QString> inputValues; // secret inputs written as "***"
    RunbookRunPolicy strategy;
    QDateTime startedAt;
    QDateTime endedAt;
    RunbookTrigger triggeredBy = RunbookTrigger::manual;
    RunbookInitiator initiator;
    QList<RunbookTargetResult> targetResults;
    RunbookRunStatus status = RunbookRunStatus::running;
    QString summary;

    QJsonObject toJson() const;
    QByteArray encode() const;
};

// The input values as a record keeps them: the values of secret inputs masked.
QMap<QString, QString> maskInputValues(const QMap<QString, QString> &values, const QList<RunbookInputVar> &inputs);

} // namespace obre
