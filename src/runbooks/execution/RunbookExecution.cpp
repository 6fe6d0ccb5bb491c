#include "runbooks/execution/RunbookExecution.h"
#include "core/ValueHash.h"

#include "runbooks/model/RunbookCoding.h"

#include <QJsonArray>

#include <pwd.h>
#include <unistd.h>

namespace obre {

namespace {

void insertOptional(QJsonObject &o, const QString &key, const std::optional<QString> &value)
{
    if (value)
        o.insert(key, *value);
}

void insertOptional(QJsonObject &o, const QString &key, const std::optional<QDateTime> &value)
{
    if (value)
        o.insert(key, runbookjson::dateText(*value));
}

} // namespace

RunbookInitiator RunbookInitiator::current()
{
    RunbookInitiator initiator;
    if (const passwd *entry = ::getpwuid(::getuid())) {
        initiator.macUsername = QString::fromLocal8Bit(entry->pw_name);
        // The full name is the first comma-separated part of the account's comment.
        const QString fullName = QString::fromLocal8Bit(entry->pw_gecos ? entry->pw_gecos : "").section(u',', 0, 0).trimmed();
        if (!fullName.isEmpty())
            initiator.displayName = fullName;
    }
    if (initiator.macUsername.isEmpty())
        initiator.macUsername = qEnvironmentVariable("USER");
    return initiator;
}

QJsonObject RunbookInitiator::toJson() const
{
    QJsonObject o{{QStringLiteral("macUsername"), macUsername}};
    insertOptional(o, QStringLiteral("displayName"), displayName);
    insertOptional(o, QStringLiteral("email"), email);
    return o;
}

RunbookInitiator RunbookInitiator::read(json::ObjectReader &r)
{
    RunbookInitiator initiator;
    initiator.macUsername = r.requiredText("macUsername");
    initiator.displayName = r.text("displayName");
    initiator.email = r.text("email");
    return initiator;
}

RunbookStepResultV2 RunbookStepResultV2::of(const RunbookPipelineStep &step, RunbookStepStatus status)
{
    RunbookStepResultV2 result;
    result.stepId = step.id;
    result.title = step.title;
    result.runtime = step.runtime;
    result.status = status;
    result.startedAt = QDateTime::currentDateTimeUtc();
    return result;
}

QJsonObject RunbookStepResultV2::toJson() const
{
    QJsonObject o{{QStringLiteral("stepId"), runbookjson::uuidText(stepId)},
                  {QStringLiteral("title"), title},
                  {QStringLiteral("runtime"), runbookRuntimes.toRaw(runtime)},
                  {QStringLiteral("status"), runbookStepStatuses.toRaw(status)},
                  {QStringLiteral("stdoutHead"), stdoutHead},
                  {QStringLiteral("stderrHead"), stderrHead},
                  {QStringLiteral("stdoutBytes"), stdoutBytes},
                  {QStringLiteral("stderrBytes"), stderrBytes},
                  {QStringLiteral("startedAt"), runbookjson::dateText(startedAt)},
                  {QStringLiteral("retriesUsed"), retriesUsed},
                  {QStringLiteral("durationMs"), durationMs}};
    if (exitCode)
        o.insert(QStringLiteral("exitCode"), *exitCode);
    insertOptional(o, QStringLiteral("endedAt"), endedAt);
    insertOptional(o, QStringLiteral("failure"), failure);
    return o;
}

RunbookStepResultV2 RunbookStepResultV2::read(json::ObjectReader &r)
{
    RunbookStepResultV2 s;
    s.stepId = runbookjson::uuid(r, "stepId");
    s.title = r.requiredText("title");
    s.runtime = runbookjson::enumValue(r, "runtime", runbookRuntimes);
    s.status = runbookjson::enumValue(r, "status", runbookStepStatuses);
    s.stdoutHead = r.requiredText("stdoutHead");
    s.stderrHead = r.requiredText("stderrHead");
    s.stdoutBytes = r.requiredInteger("stdoutBytes");
    s.stderrBytes = r.requiredInteger("stderrBytes");
    s.exitCode = r.integer("exitCode");
    s.startedAt = runbookjson::date(r, "startedAt", runbookjson::DateForm::utcOrOffset);
    s.endedAt = runbookjson::optionalDate(r, "endedAt", runbookjson::DateForm::utcOrOffset);
    s.retriesUsed = r.requiredInteger("retriesUsed");
    s.durationMs = r.requiredInteger("durationMs");
    s.failure = r.text("failure");
    return s;
}

QJsonObject RunbookTargetResult::toJson() const
{
    QJsonArray steps;
    for (const RunbookStepResultV2 &step : stepResults)
        steps.append(step.toJson());
    QJsonObject o{{QStringLiteral("targetId"), runbookjson::uuidText(targetId)},
                  {QStringLiteral("targetKind"), runbookTargetKinds.toRaw(targetKind)},
                  {QStringLiteral("targetName"), targetName},
                  {QStringLiteral("status"), runbookRunStatuses.toRaw(status)},
                  {QStringLiteral("stepResults"), steps},
                  {QStringLiteral("startedAt"), runbookjson::dateText(startedAt)}};
    if (environment)
        o.insert(QStringLiteral("environment"), toRaw(*environment));
    insertOptional(o, QStringLiteral("endedAt"), endedAt);
    insertOptional(o, QStringLiteral("errorMessage"), errorMessage);
    return o;
}

RunbookTargetResult RunbookTargetResult::read(json::ObjectReader &r)
{
    RunbookTargetResult t;
    t.targetId = runbookjson::uuid(r, "targetId");
    t.targetKind = runbookjson::enumValue(r, "targetKind", runbookTargetKinds);
    t.targetName = r.requiredText("targetName");
    t.environment = r.enumeration("environment", environments);
    t.status = runbookjson::enumValue(r, "status", runbookRunStatuses);
    t.stepResults = runbookjson::recordList<RunbookStepResultV2>(r, "stepResults");
    t.startedAt = runbookjson::date(r, "startedAt", runbookjson::DateForm::utcOrOffset);
    t.endedAt = runbookjson::optionalDate(r, "endedAt", runbookjson::DateForm::utcOrOffset);
    t.errorMessage = r.text("errorMessage");
    return t;
}

QJsonObject RunbookExecution::toJson() const
{
    QJsonObject inputs;
    for (auto it = inputValues.cbegin(); it != inputValues.cend(); ++it)
        inputs.insert(it.key(), it.value());
    QJsonArray targets;
    for (const RunbookTargetResult &target : targetResults)
        targets.append(target.toJson());
    QJsonObject o{{QStringLiteral("id"), runbookjson::uuidText(id)},
                  {QStringLiteral("projectId"), runbookjson::uuidText(projectId)},
                  {QStringLiteral("projectName"), projectName},
                  {QStringLiteral("pipelineSnapshot"), pipelineSnapshot.toJson()},
                  {QStringLiteral("inputValues"), inputs},
                  {QStringLiteral("strategy"), strategy.toJson()},
                  {QStringLiteral("startedAt"), runbookjson::dateText(startedAt)},
                  {QStringLiteral("triggeredBy"), runbookTriggers.toRaw(triggeredBy)},
                  {QStringLiteral("initiator"), initiator.toJson()},
                  {QStringLiteral("targetResults"), targets},
                  {QStringLiteral("status"), runbookRunStatuses.toRaw(status)},
                  {QStringLiteral("summary"), summary}};
    insertOptional(o, QStringLiteral("gitCommit"), gitCommit);
    insertOptional(o, QStringLiteral("endedAt"), endedAt);
    return o;
}

QByteArray RunbookExecution::encode() const
{
    return runbookjson::encode(toJson());
}

RunbookExecution RunbookExecution::read(json::ObjectReader &r)
{
    RunbookExecution e;
    e.id = runbookjson::uuid(r, "id");
    e.projectId = runbookjson::uuid(r, "projectId");
    e.projectName = r.requiredText("projectName");
    e.gitCommit = r.text("gitCommit");
    e.pipelineSnapshot = runbookjson::record<RunbookPipeline>(r, "pipelineSnapshot");
    e.inputValues = runbookjson::textMap(r, "inputValues");
    e.strategy = runbookjson::record<RunbookRunPolicy>(r, "strategy");
    e.startedAt = runbookjson::date(r, "startedAt", runbookjson::DateForm::utcOrOffset);
    e.endedAt = runbookjson::optionalDate(r, "endedAt", runbookjson::DateForm::utcOrOffset);
    e.triggeredBy = runbookjson::enumValue(r, "triggeredBy", runbookTriggers);
    e.initiator = runbookjson::record<RunbookInitiator>(r, "initiator");
    e.targetResults = runbookjson::recordList<RunbookTargetResult>(r, "targetResults");
    e.status = runbookjson::enumValue(r, "status", runbookRunStatuses);
    e.summary = r.requiredText("summary");
    return e;
}

std::expected<RunbookExecution, json::DecodeError> RunbookExecution::decode(QByteArrayView bytes)
{
    return runbookjson::decode<RunbookExecution>(bytes);
}

QMap<QString, QString> maskInputValues(const QMap<QString, QString> &values, const QList<RunbookInputVar> &inputs)
{
    QMap<QString, QString> masked = values;
    for (const RunbookInputVar &input : inputs) {
        if (!masked.contains(input.key))
            continue;
        if (input.defaultVaultRef)
            masked.insert(input.key, u'<' + input.defaultVaultRef->text() + u'>');
        else if (input.kind == RunbookInputVar::Kind::secret)
            masked.insert(input.key, QStringLiteral("<redacted-secret>"));
    }
    return masked;
}

size_t qHash(const RunbookInitiator &initiator, size_t seed)
{
    return hashFields(seed, initiator.macUsername, initiator.displayName, initiator.email);
}

size_t qHash(const RunbookStepResultV2 &r, size_t seed)
{
    return hashFields(seed, r.stepId, r.title, r.runtime, r.status, r.stdoutHead, r.stderrHead, r.stdoutBytes,
                      r.stderrBytes, r.exitCode, r.startedAt, r.endedAt, r.retriesUsed, r.durationMs, r.failure);
}

size_t qHash(const RunbookTargetResult &r, size_t seed)
{
    return hashFields(seed, r.targetId, r.targetKind, r.targetName, r.environment, r.status, r.stepResults,
                      r.startedAt, r.endedAt, r.errorMessage);
}

size_t qHash(const RunbookExecution &e, size_t seed)
{
    return hashFields(seed, e.id, e.projectId, e.projectName, e.gitCommit, e.pipelineSnapshot, e.inputValues,
                      e.strategy, e.startedAt, e.endedAt, e.triggeredBy, e.initiator, e.targetResults, e.status,
                      e.summary);
}

} // namespace obre
