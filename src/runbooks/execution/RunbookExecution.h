#pragma once

#include "runbooks/model/RunbookPipeline.h"
#include "runbooks/model/RunbookVocabulary.h"
#include "terminal/RunbookDriverError.h"
#include "core/JsonReader.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <expected>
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
    static RunbookInitiator read(json::ObjectReader &r);
};

// One step of one target as it ran (its last attempt).
struct RunbookStepResultV2 {
    QUuid stepId;
    QString title;
    RunbookRuntime runtime = RunbookRuntime::bash;
    RunbookStepStatus status = RunbookStepStatus::pending;
    QString stdoutHead; // masked, at most the executor's cap in bytes
    QString stderrHead; // masked; for a step that failed before it ran: why
    qint64 stdoutBytes = 0;
    qint64 stderrBytes = 0;
    std::optional<qint64> exitCode;
    QDateTime startedAt;
    std::optional<QDateTime> endedAt;
    qint64 retriesUsed = 0;
    qint64 durationMs = 0;
    // Why the driver's run ended badly, in words ("timed out", a connection failure): the
    // stderr head alone does not say so.
    std::optional<QString> failure;

    static RunbookStepResultV2 of(const RunbookPipelineStep &step, RunbookStepStatus status);

    bool operator==(const RunbookStepResultV2 &) const = default;
    QJsonObject toJson() const;
    static RunbookStepResultV2 read(json::ObjectReader &r);
};

struct RunbookTargetResult {
    QUuid targetId;
    RunbookTargetKind targetKind = RunbookTargetKind::operatorLocal;
    QString targetName;
    std::optional<EnvironmentID> environment;
    RunbookRunStatus status = RunbookRunStatus::running;
    QList<RunbookStepResultV2> stepResults;
    QDateTime startedAt;
    std::optional<QDateTime> endedAt;
    std::optional<QString> errorMessage;

    bool operator==(const RunbookTargetResult &) const = default;
    QJsonObject toJson() const;
    static RunbookTargetResult read(json::ObjectReader &r);
};

// The record of one finished run, kept in "executions".
struct RunbookExecution {
    QUuid id;
    QUuid projectId;
    QString projectName;
    std::optional<QString> gitCommit;
    RunbookPipeline pipelineSnapshot;
    QMap<QString, QString> inputValues; // secret inputs masked
    RunbookRunPolicy strategy;
    QDateTime startedAt;
    std::optional<QDateTime> endedAt;
    RunbookTrigger triggeredBy = RunbookTrigger::manual;
    RunbookInitiator initiator;
    QList<RunbookTargetResult> targetResults;
    RunbookRunStatus status = RunbookRunStatus::running;
    QString summary;

    bool operator==(const RunbookExecution &) const = default;
    QJsonObject toJson() const;
    QByteArray encode() const;
    static RunbookExecution read(json::ObjectReader &r);
    static std::expected<RunbookExecution, json::DecodeError> decode(QByteArrayView bytes);
};

// The input values as a record keeps them: the values of secret inputs masked.
QMap<QString, QString> maskInputValues(const QMap<QString, QString> &values, const QList<RunbookInputVar> &inputs);

size_t qHash(const RunbookInitiator &initiator, size_t seed = 0);
size_t qHash(const RunbookStepResultV2 &result, size_t seed = 0);
size_t qHash(const RunbookTargetResult &result, size_t seed = 0);
size_t qHash(const RunbookExecution &execution, size_t seed = 0);

} // namespace obre
