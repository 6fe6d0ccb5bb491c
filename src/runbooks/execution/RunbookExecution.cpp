#include "runbooks/execution/RunbookExecution.h"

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

QJsonObject RunbookStepResult::toJson() const
{
    QJsonObject o{{QStringLiteral("stepId"), runbookjson::uuidText(stepId)},
                  {QStringLiteral("title"), title},
                  {QStringLiteral("status"), runbookStepStatuses.toRaw(status)},
                  {QStringLiteral("attempts"), attempts},
                  {QStringLiteral("stdoutHead"), stdoutHead},
                  {QStringLiteral("stderrHead"), stderrHead}};
    if (exitCode)
        o.insert(QStringLiteral("exitCode"), *exitCode);
    insertOptional(o, QStringLiteral("failure"), failure);
    insertOptional(o, QStringLiteral("startedAt"), startedAt);
    insertOptional(o, QStringLiteral("endedAt"), endedAt);
    return o;
}

QJsonObject RunbookTargetResult::toJson() const
{
    QJsonArray stepArray;
    for (const RunbookStepResult &step : steps)
        stepArray.append(step.toJson());
    return {{QStringLiteral("targetId"), runbookjson::uuidText(targetId)},
            {QStringLiteral("targetName"), targetName},
            {QStringLiteral("status"), runbookRunStatuses.toRaw(status)},
            {QStringLiteral("steps"), stepArray}};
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
                  {QStringLiteral("endedAt"), runbookjson::dateText(endedAt)},
                  {QStringLiteral("triggeredBy"), runbookTriggers.toRaw(triggeredBy)},
                  {QStringLiteral("initiator"), initiator.toJson()},
                  {QStringLiteral("targetResults"), targets},
                  {QStringLiteral("status"), runbookRunStatuses.toRaw(status)},
                  {QStringLiteral("summary"), summary}};
    insertOptional(o, QStringLiteral("gitCommit"), gitCommit);
    return o;
}

QByteArray RunbookExecution::encode() const
{
    return runbookjson::encode(toJson());
}

QMap<QString, QString> maskInputValues(const QMap<QString, QString> &values, const QList<RunbookInputVar> &inputs)
{
    QMap<QString, QString> masked = values;
    for (const RunbookInputVar &input : inputs) {
        if (input.kind == RunbookInputVar::Kind::secret && masked.contains(input.key))
            masked.insert(input.key, QStringLiteral("***"));
    }
    return masked;
}

} // namespace obre
