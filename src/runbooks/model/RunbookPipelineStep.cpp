/*
 * Turns pipeline steps, their run conditions and their named outputs into JSON and back, and gives
 * them equality and hashes. The read functions draw fields from a reader that carries the error
 * state, so they return a value even after a bad field, and the reader's ok() tells whether it can
 * be used. The toJson functions write the keys that the read functions ask for, with enumerations
 * as the words of their tables and unset optionals left out. Equality and hashing of a condition
 * look at the same fields and have to change together.
 */
#include "runbooks/model/RunbookPipelineStep.h"
#include "core/ValueHash.h"

#include "runbooks/model/RunbookCoding.h"

#include <QJsonArray>

#include <algorithm>

namespace obre {

bool RunbookCondition::operator==(const RunbookCondition &other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::whenPreviousStatusIn:
        return statuses == other.statuses;
    case Kind::whenOutputEquals:
        return key == other.key && value == other.value;
    // The other three kinds carry no values, so a key or status set left over in them does not
    // count: two `always` conditions with the keys "a" and "b" are equal.
    default:
        return true;
    }
}

RunbookCondition RunbookCondition::read(json::ObjectReader &r)
{
    RunbookCondition c;
    c.kind = runbookjson::enumValue(r, "kind", runbookConditionKinds);
    // The kind decides which fields are read next, so without a valid one there is nothing to
    // choose a branch by.
    if (!r.ok())
        return c;
    if (c.kind == Kind::whenPreviousStatusIn) {
        // An unknown word has no table entry and the set folds repeats, so ["failed", "failed",
        // "bogus"] gives just {failed}.
        for (const QString &word : r.textList("statuses").value_or(QStringList()))
            if (const auto status = runbookStepStatuses.fromRaw(word))
                c.statuses.insert(*status);
    } else if (c.kind == Kind::whenOutputEquals) {
        // Asked for under this kind only; an object of another kind is not faulted for lacking
        // them.
        c.key = r.requiredText("key");
        c.value = r.requiredText("value");
    }
    return c;
}

QJsonObject RunbookCondition::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("kind"), runbookConditionKinds.toRaw(kind));
    // Only the values of the current kind are written. Whatever another kind left in the fields is
    // gone after a round trip, which equality does not see.
    if (kind == Kind::whenPreviousStatusIn) {
        // The one set written sorted, by its text.
        QStringList words;
        for (RunbookStepStatus status : statuses.values(runbookStepStatuses))
            words << runbookStepStatuses.toRaw(status);
        // values() follows the table, so {success, failed} arrives as success, failed and is
        // written as failed, success. The stored text thus stays the same if the enumeration is
        // reordered.
        std::sort(words.begin(), words.end());
        o.insert(QStringLiteral("statuses"), QJsonArray::fromStringList(words));
    } else if (kind == Kind::whenOutputEquals) {
        o.insert(QStringLiteral("key"), key);
        o.insert(QStringLiteral("value"), value);
    }
    return o;
}

RunbookPipelineStep RunbookPipelineStep::make(QString title, RunbookRuntime runtime, QString script)
{
    // The member initializer draws a new random id, so two calls with the same arguments give
    // unequal steps.
    RunbookPipelineStep step;
    step.title = std::move(title);
    step.runtime = runtime;
    step.script = std::move(script);
    return step;
}

RunbookPipelineStep RunbookPipelineStep::read(json::ObjectReader &r)
{
    // Every member is assigned below, so the struct's defaults, such as the 300 second timeout,
    // are not kept for a field the object lacks.
    RunbookPipelineStep s;
    s.id = runbookjson::uuid(r, "id");
    s.title = r.requiredText("title");
    s.description = r.text("description");
    s.runtime = runbookjson::enumValue(r, "runtime", runbookRuntimes);
    s.script = r.requiredText("script");
    s.scriptFile = r.text("scriptFile");
    s.envVars = runbookjson::textMap(r, "envVars");
    s.credentialRefs = runbookjson::recordList<Credential>(r, "credentialRefs");
    s.timeoutSeconds = r.requiredInteger("timeoutSeconds");
    s.retries = r.requiredInteger("retries");
    s.retryBackoffSeconds = r.requiredInteger("retryBackoffSeconds");
    s.stopOnFailure = r.requiredBoolean("stopOnFailure");
    s.expectedExitCodes = runbookjson::integerList(r, "expectedExitCodes");
    s.condition = runbookjson::record<RunbookCondition>(r, "condition");
    s.requiresConfirmation = r.requiredBoolean("requiresConfirmation");
    s.evidenceCapture = r.requiredBoolean("evidenceCapture");
    s.riskLevel = runbookjson::enumValue(r, "riskLevel", runbookRiskLevels);
    return s;
}

QJsonObject RunbookPipelineStep::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), runbookjson::uuidText(id));
    o.insert(QStringLiteral("title"), title);
    // An unset description leaves out the key, while one that is set but empty is still written as
    // "".
    if (description)
        o.insert(QStringLiteral("description"), *description);
    o.insert(QStringLiteral("runtime"), runbookRuntimes.toRaw(runtime));
    o.insert(QStringLiteral("script"), script);
    if (scriptFile)
        o.insert(QStringLiteral("scriptFile"), *scriptFile);
    o.insert(QStringLiteral("envVars"), runbookjson::toObject(envVars));
    o.insert(QStringLiteral("credentialRefs"), runbookjson::toArray(credentialRefs));
    o.insert(QStringLiteral("timeoutSeconds"), timeoutSeconds);
    o.insert(QStringLiteral("retries"), retries);
    o.insert(QStringLiteral("retryBackoffSeconds"), retryBackoffSeconds);
    o.insert(QStringLiteral("stopOnFailure"), stopOnFailure);
    // Order and repeats are kept, since equality compares the codes as a list: {0, 2} is written
    // as [0, 2] and differs from {2, 0}.
    QJsonArray codes;
    for (qint64 code : expectedExitCodes)
        codes.append(code);
    o.insert(QStringLiteral("expectedExitCodes"), codes);
    // Written even at its default, as {"kind": "always"}, because read() looks the condition up
    // for every step.
    o.insert(QStringLiteral("condition"), condition.toJson());
    o.insert(QStringLiteral("requiresConfirmation"), requiresConfirmation);
    o.insert(QStringLiteral("evidenceCapture"), evidenceCapture);
    o.insert(QStringLiteral("riskLevel"), runbookRiskLevels.toRaw(riskLevel));
    return o;
}

RunbookOutput RunbookOutput::read(json::ObjectReader &r)
{
    RunbookOutput o;
    o.id = runbookjson::uuid(r, "id");
    o.key = r.requiredText("key");
    // Links the output to its step by id alone; whether such a step exists is not looked up here.
    o.producedByStepId = runbookjson::uuid(r, "producedByStepId");
    o.source = runbookjson::enumValue(r, "source", runbookOutputSources);
    o.description = r.text("description");
    return o;
}

QJsonObject RunbookOutput::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), runbookjson::uuidText(id));
    o.insert(QStringLiteral("key"), key);
    o.insert(QStringLiteral("producedByStepId"), runbookjson::uuidText(producedByStepId));
    o.insert(QStringLiteral("source"), runbookOutputSources.toRaw(source));
    if (description)
        o.insert(QStringLiteral("description"), *description);
    return o;
}

size_t qHash(const RunbookCondition &condition, size_t seed)
{
    using Kind = RunbookCondition::Kind;
    // Mirrors operator== case by case. Mixing in an unused key would give equal conditions
    // different hashes, and a QHash or QSet would then miss them.
    switch (condition.kind) {
    case Kind::whenPreviousStatusIn:
        return hashFields(seed, condition.kind, condition.statuses);
    case Kind::whenOutputEquals:
        return hashFields(seed, condition.kind, condition.key, condition.value);
    default:
        return hashFields(seed, condition.kind);
    }
}

size_t qHash(const RunbookPipelineStep &s, size_t seed)
{
    // Lists all the members that the defaulted equality compares. A member added later should join
    // the list, or steps that differ only in it will collide.
    return hashFields(seed, s.id, s.title, s.description, s.runtime, s.script, s.scriptFile, s.envVars,
                      s.credentialRefs, s.timeoutSeconds, s.retries, s.retryBackoffSeconds, s.stopOnFailure,
                      s.expectedExitCodes, s.condition, s.requiresConfirmation, s.evidenceCapture, s.riskLevel);
}

size_t qHash(const RunbookOutput &output, size_t seed)
{
    return hashFields(seed, output.id, output.key, output.producedByStepId, output.source, output.description);
}

} // namespace obre
