/*
 * Converts first-generation runbooks to JSON and back, answers questions about the target of a
 * run, and hashes the records. Runbook::read takes its own fields from an ObjectReader and has
 * parameters and steps read as nested records, and a step does the same for its pipeline. The
 * toJson methods mirror this under the same keys, so a new field has to go into read, toJson and
 * qHash together. A bad date is reported through the reader while reading goes on with an empty
 * value, so a caller has to ask the reader whether the result can be used.
 */
#include "runbooks/legacy/RunbookDefinition.h"

#include "core/ValueHash.h"
#include "runbooks/model/RunbookCoding.h"

#include <QJsonArray>

#include <cmath>

using namespace Qt::StringLiterals;

namespace obre {

namespace runbookv1json {

namespace {
// 2001-01-01T00:00:00Z in milliseconds since 1970.
constexpr qint64 referenceMs = 978307200000LL;

std::optional<QDateTime> fromValue(json::ObjectReader &r, std::string_view key, const json::Value &value)
{
    const auto seconds = value.toDouble();
    // llround has no defined result for infinity or NaN, so both are turned away before the
    // conversion.
    if (!seconds || !std::isfinite(*seconds)) {
        r.fail(std::move(json::DecodeError::typeMismatch(QStringLiteral("Double"), value)
                             .at(QString::fromUtf8(key.data(), qsizetype(key.size())))));
        return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(referenceMs + qint64(std::llround(*seconds * 1000.0)), Qt::UTC);
}
} // namespace

// The inverse of fromValue. The division is done in double, so milliseconds survive as a fraction:
// 86400250 ms after the reference is written as 86400.25.
QJsonValue dateValue(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch() - referenceMs) / 1000.0;
}

QDateTime date(json::ObjectReader &r, std::string_view key)
{
    if (!runbookjson::require(r, key, "Double"))
        return {};
    // The dereference relies on the require call above having found a value for the key. A value
    // that cannot be converted gives an invalid QDateTime, with the error left on the reader.
    return fromValue(r, key, *r.value(key)).value_or(QDateTime());
}

// A key without a value gives nullopt and no error; a value of the wrong type gives nullopt too,
// but with an error on the reader. Only the reader tells the two apart.
std::optional<QDateTime> optionalDate(json::ObjectReader &r, std::string_view key)
{
    const auto value = r.value(key);
    if (!value)
        return std::nullopt;
    return fromValue(r, key, *value);
}

QJsonValue uuidValue(const QUuid &id)
{
    return runbookjson::uuidText(id);
}

} // namespace runbookv1json

namespace {

QJsonArray intArray(const QList<qint64> &values)
{
    QJsonArray array;
    for (qint64 v : values)
        array.append(v);
    return array;
}

// An unset value leaves its key out instead of writing null. T has to convert to a QJsonValue by
// itself, which is why RunbookStep::toJson handles its pipeline and its app action separately.
template<typename T>
void putOptional(QJsonObject &o, const char *key, const std::optional<T> &value)
{
    if (value)
        o.insert(QLatin1StringView(key), *value);
}

} // namespace

RunbookParameter RunbookParameter::read(json::ObjectReader &r)
{
    RunbookParameter p;
    p.id = runbookjson::uuid(r, "id");
    p.key = r.requiredText("key");
    p.label = r.requiredText("label");
    p.type = runbookjson::enumValue(r, "type", runbookParameterTypes);
    p.defaultValue = r.text("defaultValue");
    p.required = r.requiredBoolean("required");
    p.help = r.text("help");
    // The list is read only once require has accepted the key; otherwise the options stay empty.
    if (runbookjson::require(r, "options", json::type::array))
        p.options = r.textList("options").value_or(QStringList());
    return p;
}

QJsonObject RunbookParameter::toJson() const
{
    QJsonObject o{{u"id"_s, runbookv1json::uuidValue(id)},
                  {u"key"_s, key},
                  {u"label"_s, label},
                  {u"type"_s, runbookParameterTypes.toRaw(type)},
                  {u"required"_s, required},
                  {u"options"_s, QJsonArray::fromStringList(options)}};
    putOptional(o, "defaultValue", defaultValue);
    putOptional(o, "help", help);
    return o;
}

RunbookPipelineCommand RunbookPipelineCommand::read(json::ObjectReader &r)
{
    RunbookPipelineCommand c;
    c.id = runbookjson::uuid(r, "id");
    c.title = r.requiredText("title");
    c.command = r.requiredText("command");
    c.timeoutSeconds = r.requiredInteger("timeoutSeconds");
    c.optional = r.requiredBoolean("optional");
    c.stopOnFailure = r.requiredBoolean("stopOnFailure");
    return c;
}

QJsonObject RunbookPipelineCommand::toJson() const
{
    return {{u"id"_s, runbookv1json::uuidValue(id)},     {u"title"_s, title},
            {u"command"_s, command},                      {u"timeoutSeconds"_s, timeoutSeconds},
            {u"optional"_s, optional},                    {u"stopOnFailure"_s, stopOnFailure}};
}

// Nothing here ties the type to the fields it needs: a remoteCommand step without a command still
// reads, and the executor marks it as skipped when its turn comes.
RunbookStep RunbookStep::read(json::ObjectReader &r)
{
    RunbookStep s;
    s.id = runbookjson::uuid(r, "id");
    s.title = r.requiredText("title");
    s.description = r.requiredText("description");
    s.type = runbookjson::enumValue(r, "type", runbookStepTypes);
    s.command = r.text("command");
    // Stays unset when the reader yields no list, so a step without a pipeline and one with an
    // empty pipeline remain different values, and toJson writes them differently. The executor
    // skips both.
    s.pipeline = r.recordList<RunbookPipelineCommand>("pipeline");
    s.appAction = r.enumeration("appAction", runbookAppActions);
    s.instructionText = r.text("instructionText");
    s.optional = r.requiredBoolean("optional");
    s.stopOnFailure = r.requiredBoolean("stopOnFailure");
    s.requiresConfirmation = r.requiredBoolean("requiresConfirmation");
    s.timeoutSeconds = r.requiredInteger("timeoutSeconds");
    s.expectedExitCodes = runbookjson::integerList(r, "expectedExitCodes");
    return s;
}

QJsonObject RunbookStep::toJson() const
{
    QJsonObject o{{u"id"_s, runbookv1json::uuidValue(id)},
                  {u"title"_s, title},
                  {u"description"_s, description},
                  {u"type"_s, runbookStepTypes.toRaw(type)},
                  {u"optional"_s, optional},
                  {u"stopOnFailure"_s, stopOnFailure},
                  {u"requiresConfirmation"_s, requiresConfirmation},
                  {u"timeoutSeconds"_s, timeoutSeconds},
                  {u"expectedExitCodes"_s, intArray(expectedExitCodes)}};
    putOptional(o, "command", command);
    if (pipeline)
        o.insert(u"pipeline"_s, runbookjson::toArray(*pipeline));
    if (appAction)
        o.insert(u"appAction"_s, runbookAppActions.toRaw(*appAction));
    putOptional(o, "instructionText", instructionText);
    return o;
}

Runbook Runbook::read(json::ObjectReader &r)
{
    Runbook b;
    b.id = runbookjson::uuid(r, "id");
    b.name = r.requiredText("name");
    b.description = r.requiredText("description");
    b.category = runbookjson::enumValue(r, "category", runbookCategories);
    b.targetType = runbookjson::enumValue(r, "targetType", runbookTargetTypes);
    b.source = runbookjson::enumValue(r, "source", runbookSources);
    b.riskLevel = runbookjson::enumValue(r, "riskLevel", runbookRiskLevels);
    b.environmentPolicy = runbookjson::enumValue(r, "environmentPolicy", runbookEnvironmentPolicies);
    // The runbookjson helper gives a plain list, unlike the reader's own recordList used for a
    // step's pipeline, because a runbook's parameters and steps are not optional members.
    b.parameters = runbookjson::recordList<RunbookParameter>(r, "parameters");
    b.steps = runbookjson::recordList<RunbookStep>(r, "steps");
    b.createdAt = runbookv1json::date(r, "createdAt");
    b.updatedAt = runbookv1json::date(r, "updatedAt");
    b.isEnabled = r.requiredBoolean("isEnabled");
    if (runbookjson::require(r, "suggestedForIssues", json::type::array))
        b.suggestedForIssues = r.textList("suggestedForIssues").value_or(QStringList());
    return b;
}

QJsonObject Runbook::toJson() const
{
    return {{u"id"_s, runbookv1json::uuidValue(id)},
            {u"name"_s, name},
            {u"description"_s, description},
            {u"category"_s, runbookCategories.toRaw(category)},
            {u"targetType"_s, runbookTargetTypes.toRaw(targetType)},
            {u"source"_s, runbookSources.toRaw(source)},
            {u"riskLevel"_s, runbookRiskLevels.toRaw(riskLevel)},
            {u"environmentPolicy"_s, runbookEnvironmentPolicies.toRaw(environmentPolicy)},
            {u"parameters"_s, runbookjson::toArray(parameters)},
            {u"steps"_s, runbookjson::toArray(steps)},
            {u"createdAt"_s, runbookv1json::dateValue(createdAt)},
            {u"updatedAt"_s, runbookv1json::dateValue(updatedAt)},
            {u"isEnabled"_s, isEnabled},
            {u"suggestedForIssues"_s, QJsonArray::fromStringList(suggestedForIssues)}};
}

// Gives host, tunnel or global. The values file and web can be declared by a runbook, but no
// target held here maps to them.
RunbookTargetType RunbookExecutionTarget::type() const
{
    if (session())
        return RunbookTargetType::host;
    if (tunnelConfig())
        return RunbookTargetType::tunnel;
    return RunbookTargetType::global;
}

QString RunbookExecutionTarget::displayName() const
{
    if (const Session *s = session())
        return s->name;
    if (const TunnelConfig *t = tunnelConfig())
        return t->label;
    return QStringLiteral("Global");
}

// Global has no id. The executor compares this value when it looks for the schedules of a run, and
// two unset ids compare equal, so global runs match global schedules.
std::optional<QUuid> RunbookExecutionTarget::targetId() const
{
    if (const Session *s = session())
        return s->id;
    if (const TunnelConfig *t = tunnelConfig())
        return t->id;
    return std::nullopt;
}

// Here and below the hash covers the fields that operator== compares. Equal records must hash
// alike, so a field that stops taking part in the comparison has to leave the hash as well.
size_t qHash(const RunbookParameter &p, size_t seed)
{
    return hashFields(seed, p.id, p.key, p.label, p.type, p.defaultValue, p.required, p.help, p.options);
}

size_t qHash(const RunbookPipelineCommand &c, size_t seed)
{
    return hashFields(seed, c.id, c.title, c.command, c.timeoutSeconds, c.optional, c.stopOnFailure);
}

size_t qHash(const RunbookStep &s, size_t seed)
{
    return hashFields(seed, s.id, s.title, s.description, s.type, s.command, s.pipeline, s.appAction,
                      s.instructionText, s.optional, s.stopOnFailure, s.requiresConfirmation, s.timeoutSeconds,
                      s.expectedExitCodes);
}

size_t qHash(const Runbook &r, size_t seed)
{
    return hashFields(seed, r.id, r.name, r.description, r.category, r.targetType, r.source, r.riskLevel,
                      r.environmentPolicy, r.parameters, r.steps, r.createdAt, r.updatedAt, r.isEnabled,
                      r.suggestedForIssues);
}

} // namespace obre
