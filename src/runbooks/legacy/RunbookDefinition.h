/*
 * Defines the first-generation runbook record, its parameters, steps and pipeline commands, and
 * the target a run is aimed at. A Runbook owns its parameters and steps by value, and a step may
 * own a pipeline, so copying a runbook copies the whole tree. The enum tables pair each enumerator
 * with the text stored in JSON, which read and toJson use in both directions. The defaults in the
 * structs serve records built in code, as read replaces them with what the JSON holds.
 */
#pragma once

#include "core/EnumTable.h"
#include "core/JsonReader.h"
#include "model/Session.h"
#include "model/TunnelConfig.h"
#include "runbooks/model/RunbookVocabulary.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <string_view>
#include <variant>

// The first generation of runbooks: one record with typed steps, kept by the first-generation
// store in "runbooks_v2.json", fired by the scheduler and run by the first-generation executor.
namespace obre {

enum class RunbookTargetType { host, tunnel, file, web, global };
// These strings are the stored form. An enumerator can be renamed freely, but changing its string
// means that existing files no longer match.
inline constexpr EnumTable runbookTargetTypes{std::array{
    EnumEntry{RunbookTargetType::host, "host"},
    EnumEntry{RunbookTargetType::tunnel, "tunnel"},
    EnumEntry{RunbookTargetType::file, "file"},
    EnumEntry{RunbookTargetType::web, "web"},
    EnumEntry{RunbookTargetType::global, "global"},
}};
inline constexpr auto allRunbookTargetTypes = runbookTargetTypes.values();

enum class RunbookParameterType { text, number, path, boolean, choice };
inline constexpr EnumTable runbookParameterTypes{std::array{
    EnumEntry{RunbookParameterType::text, "text"},
    EnumEntry{RunbookParameterType::number, "number"},
    EnumEntry{RunbookParameterType::path, "path"},
    EnumEntry{RunbookParameterType::boolean, "boolean"},
    EnumEntry{RunbookParameterType::choice, "choice"},
}};

// The executor's nextStep picks one run method for each of these values, so a new one needs a case
// there as well as an entry in the table.
enum class RunbookStepType { manual, remoteCommand, scriptPipeline, healthCheck, issueScan, appAction, confirmation };
inline constexpr EnumTable runbookStepTypes{std::array{
    EnumEntry{RunbookStepType::manual, "manual"},
    EnumEntry{RunbookStepType::remoteCommand, "remoteCommand"},
    EnumEntry{RunbookStepType::scriptPipeline, "scriptPipeline"},
    EnumEntry{RunbookStepType::healthCheck, "healthCheck"},
    EnumEntry{RunbookStepType::issueScan, "issueScan"},
    EnumEntry{RunbookStepType::appAction, "appAction"},
    EnumEntry{RunbookStepType::confirmation, "confirmation"},
}};
inline constexpr auto allRunbookStepTypes = runbookStepTypes.values();

enum class RunbookAppAction { openMonitoringDisk, openMonitoringGPU, openMonitoringOverview, openMonitoringTunnel, openIssues };
// The third string is the text shown to people; the executor builds a step's output from it, such
// as "Open Issues Panel" followed by "opened."
inline constexpr EnumTable runbookAppActions{std::array{
    EnumEntry{RunbookAppAction::openMonitoringDisk, "openMonitoringDisk", "Open Disk Monitoring"},
    EnumEntry{RunbookAppAction::openMonitoringGPU, "openMonitoringGPU", "Open GPU Monitoring"},
    EnumEntry{RunbookAppAction::openMonitoringOverview, "openMonitoringOverview", "Open Host Monitoring"},
    EnumEntry{RunbookAppAction::openMonitoringTunnel, "openMonitoringTunnel", "Open Tunnel Monitoring"},
    EnumEntry{RunbookAppAction::openIssues, "openIssues", "Open Issues Panel"},
}};

// Dates of the first-generation file: seconds since 1 January 2001, 00:00:00 UTC.
namespace runbookv1json {
QJsonValue dateValue(const QDateTime &date);
// For required dates: when none can be read the result is an invalid QDateTime.
QDateTime date(json::ObjectReader &r, std::string_view key);
std::optional<QDateTime> optionalDate(json::ObjectReader &r, std::string_view key);
QJsonValue uuidValue(const QUuid &id);
} // namespace runbookv1json

struct RunbookParameter {
    // Each new record gets a random id, and the id takes part in operator==, so two records built
    // with otherwise equal fields are not equal.
    QUuid id = QUuid::createUuid();
    QString key;
    QString label;
    RunbookParameterType type = RunbookParameterType::text;
    std::optional<QString> defaultValue;
    bool required = false;
    std::optional<QString> help;
    QStringList options;

    bool operator==(const RunbookParameter &) const = default;
    static RunbookParameter read(json::ObjectReader &r);
    QJsonObject toJson() const;
};

struct RunbookPipelineCommand {
    QUuid id = QUuid::createUuid();
    QString title;
    QString command;
    qint64 timeoutSeconds = 30;
    // A failure of an optional command counts as a warning, and the pipeline goes on.
    bool optional = false;
    // Ends the rest of the pipeline, not the run. Whether the run goes on is decided by the flags
    // of the step that holds the pipeline.
    bool stopOnFailure = true;

    bool operator==(const RunbookPipelineCommand &) const = default;
    static RunbookPipelineCommand read(json::ObjectReader &r);
    QJsonObject toJson() const;
};

// The type decides which optional field the executor uses: command for remoteCommand, pipeline for
// scriptPipeline, appAction for appAction, and instructionText for manual and confirmation, with
// the description in its place when it is unset.
struct RunbookStep {
    QUuid id = QUuid::createUuid();
    QString title;
    QString description;
    RunbookStepType type = RunbookStepType::manual;
    std::optional<QString> command;
    std::optional<QList<RunbookPipelineCommand>> pipeline;
    std::optional<RunbookAppAction> appAction;
    std::optional<QString> instructionText;
    bool optional = false;
    bool stopOnFailure = true;
    // The executor looks at this for confirmation steps; when it is false, such a step passes
    // without a question.
    bool requiresConfirmation = false;
    qint64 timeoutSeconds = 30;
    // Exit codes that count as success for a remoteCommand step. The executor treats an empty list
    // like the default, a single 0.
    QList<qint64> expectedExitCodes{0};

    bool operator==(const RunbookStep &) const = default;
    static RunbookStep read(json::ObjectReader &r);
    QJsonObject toJson() const;
};

struct Runbook {
    QUuid id = QUuid::createUuid();
    QString name;
    QString description;
    RunbookCategory category = RunbookCategory::custom;
    RunbookTargetType targetType = RunbookTargetType::host;
    RunbookSource source = RunbookSource::custom;
    RunbookRiskLevel riskLevel = RunbookRiskLevel::readOnly;
    RunbookEnvironmentPolicy environmentPolicy = RunbookEnvironmentPolicy::allowedEverywhere;
    QList<RunbookParameter> parameters;
    QList<RunbookStep> steps;
    QDateTime createdAt = QDateTime::currentDateTimeUtc();
    // Members are initialised in the order of their declaration, so createdAt has to stay above
    // this line. A new runbook starts with both times equal.
    QDateTime updatedAt = createdAt;
    bool isEnabled = true;
    QStringList suggestedForIssues;

    bool operator==(const Runbook &) const = default;
    static Runbook read(json::ObjectReader &r);
    QJsonObject toJson() const;
};

// By all of their fields, as they compare.
size_t qHash(const RunbookParameter &parameter, size_t seed = 0);
size_t qHash(const RunbookPipelineCommand &command, size_t seed = 0);
size_t qHash(const RunbookStep &step, size_t seed = 0);
size_t qHash(const Runbook &runbook, size_t seed = 0);

// What one first-generation run is aimed at: a saved SSH session, a saved tunnel, or nothing
// in particular.
struct RunbookExecutionTarget {
    struct Global {
        bool operator==(const Global &) const = default;
    };
    // Holds exactly one of the three. Without the initialiser a default target would hold an empty
    // Session, the first alternative, and count as a host.
    std::variant<Session, TunnelConfig, Global> value = Global{};

    // The target keeps its own Session, so a run is not affected by later edits to the one it was
    // made from.
    static RunbookExecutionTarget host(Session session) { return {std::move(session)}; }
    static RunbookExecutionTarget tunnel(TunnelConfig tunnel) { return {std::move(tunnel)}; }
    static RunbookExecutionTarget global() { return {}; }

    // Null when the target is something else. The pointer leads into this object and is valid only
    // while the target lives and its value is not replaced.
    const Session *session() const { return std::get_if<Session>(&value); }
    const TunnelConfig *tunnelConfig() const { return std::get_if<TunnelConfig>(&value); }
    RunbookTargetType type() const;
    // The session's name, the tunnel's label, or "Global".
    QString displayName() const;
    std::optional<QUuid> targetId() const;
};

} // namespace obre
