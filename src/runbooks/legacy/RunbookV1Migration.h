#pragma once

#include "runbooks/legacy/RunbookDefinition.h"
#include "runbooks/model/RunbookPipeline.h"

#include <QDateTime>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

namespace obre {

class RunbookProjectStore;

// Turns the custom runbooks of "runbooks_v2.json" into runbook projects, once per
// installation. The file stays where it is (the first-generation store and scheduler keep
// reading it; a copy goes to ".bak"), each project keeps its runbook's schedules and runs in
// "v1-records.json", and the marker is written before any project is made, so a marker that
// cannot be written never leads to a second set of projects.
namespace RunbookV1Migration {

struct Report {
    qsizetype importedCount = 0;
    qsizetype failedCount = 0;
};

inline const QString legacyFileName = QStringLiteral("runbooks_v2.json");
inline const QString backupFileName = QStringLiteral("runbooks_v2.json.bak");
inline const QString markerFileName = QStringLiteral("runbooks_v2.json.migrated");
inline const QString invalidFileName = QStringLiteral("runbooks_v2.json.migration-invalid");
inline const QString recordsFileName = QStringLiteral("v1-records.json");

// The first-generation records as the migration reads them.
struct V1PipelineCommand {
    QUuid id;
    QString title;
    QString command;
    bool optional = false;
    bool stopOnFailure = true;
    std::optional<qint64> timeoutSeconds;
    static V1PipelineCommand read(json::ObjectReader &r);
};

struct V1Step {
    QUuid id;
    QString title;
    RunbookStepType type = RunbookStepType::manual;
    bool stopOnFailure = true;
    bool requiresConfirmation = false;
    QList<qint64> expectedExitCodes;
    std::optional<QString> description;
    std::optional<QString> command;
    std::optional<QList<V1PipelineCommand>> pipeline;
    std::optional<RunbookAppAction> appAction;
    std::optional<qint64> timeoutSeconds;
    bool optional = false;
    std::optional<QString> instructionText;
    static V1Step read(json::ObjectReader &r);
};

struct V1Parameter {
    QUuid id;
    QString key;
    QString label;
    RunbookParameterType type = RunbookParameterType::text;
    bool required = false;
    QStringList options;
    std::optional<QString> defaultValue;
    std::optional<QString> help;
    static V1Parameter read(json::ObjectReader &r);
};

struct V1Runbook {
    QUuid id;
    QString name;
    QString description;
    RunbookCategory category = RunbookCategory::custom;
    RunbookTargetType targetType = RunbookTargetType::host;
    RunbookRiskLevel riskLevel = RunbookRiskLevel::readOnly;
    RunbookEnvironmentPolicy environmentPolicy = RunbookEnvironmentPolicy::allowedEverywhere;
    QList<V1Parameter> parameters;
    QList<V1Step> steps;
    static V1Runbook read(json::ObjectReader &r);
};

struct V1PersistedData {
    QList<V1Runbook> customRunbooks;
    static V1PersistedData read(json::ObjectReader &r);
};

// Nothing when there is nothing to do (no file, or the marker is there); the report after a
// migration; the error when the file does not read or the marker cannot be written.
std::expected<std::optional<Report>, QString> migrateIfNeeded(RunbookProjectStore &store, const QString &folder,
                                                              const QDateTime &now = QDateTime::currentDateTimeUtc());

RunbookPipelineStep pipelineStep(const V1Step &step, RunbookRiskLevel riskLevel);
// The runtime and script of one step.
std::pair<RunbookRuntime, QString> stepScript(const V1Step &step);
RunbookPipeline pipeline(const V1Runbook &runbook);

} // namespace RunbookV1Migration
} // namespace obre
