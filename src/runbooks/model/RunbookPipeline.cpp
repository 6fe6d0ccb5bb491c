/*
 * Reads, writes, compares and hashes a pipeline and the parts defined with it: input variables,
 * target filters and the run policy. Decoding starts at the pipeline and hands each nested object
 * or list to the read method of its own type, all reporting failures through the reader; encoding
 * walks the same tree through toJson. Optional values are left out of the JSON when absent, so
 * absent and empty survive a round trip as different values. The run policy stands apart: its
 * JSON, equality and hash cover just the numbers its kind uses.
 */
#include "runbooks/model/RunbookPipeline.h"
#include "core/ValueHash.h"

#include "runbooks/model/RunbookCoding.h"

namespace obre {

RunbookInputVar RunbookInputVar::read(json::ObjectReader &r)
{
    RunbookInputVar v;
    v.id = runbookjson::uuid(r, "id");
    v.key = r.requiredText("key");
    v.label = r.requiredText("label");
    v.kind = runbookjson::enumValue(r, "kind", runbookInputKinds);
    v.required = r.requiredBoolean("required");
    // Default value, vault reference and help are optional and stay unset without their keys.
    v.defaultValue = r.text("defaultValue");
    v.defaultVaultRef = readSecretRef(r, "defaultVaultRef");
    v.help = r.text("help");
    v.options = runbookjson::textList(r, "options");
    return v;
}

QJsonObject RunbookInputVar::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), runbookjson::uuidText(id));
    o.insert(QStringLiteral("key"), key);
    o.insert(QStringLiteral("label"), label);
    o.insert(QStringLiteral("kind"), runbookInputKinds.toRaw(kind));
    o.insert(QStringLiteral("required"), required);
    // An empty text is still a value and gets written as ""; only an unset one leaves its key out.
    if (defaultValue)
        o.insert(QStringLiteral("defaultValue"), *defaultValue);
    if (defaultVaultRef)
        o.insert(QStringLiteral("defaultVaultRef"), defaultVaultRef->text());
    if (help)
        o.insert(QStringLiteral("help"), *help);
    // Written for every kind, as an empty array where there are no options.
    o.insert(QStringLiteral("options"), runbookjson::toArray(options));
    return o;
}

RunbookTargetSpec RunbookTargetSpec::read(json::ObjectReader &r)
{
    RunbookTargetSpec t;
    // The obre:: prefix is needed: inside this struct the bare name means the field, not the table
    // of the same name.
    t.environments = runbookjson::optionalEnumSet(r, "environments", obre::environments);
    t.sessionTypes = runbookjson::optionalEnumSet(r, "sessionTypes", obre::sessionTypes);
    t.subgroups = runbookjson::optionalTextSet(r, "subgroups");
    t.explicitSessionIds = runbookjson::uuidSet(r, "explicitSessionIds");
    t.explicitClusterIds = runbookjson::uuidSet(r, "explicitClusterIds");
    t.includeSharedFromOrg = r.requiredBoolean("includeSharedFromOrg");
    t.includeOperatorLocal = r.requiredBoolean("includeOperatorLocal");
    return t;
}

QJsonObject RunbookTargetSpec::toJson() const
{
    QJsonObject o;
    // Tests whether the filter is set, not whether it has values: a set but empty filter is
    // written as [] and so stays distinct from an absent one.
    if (environments)
        o.insert(QStringLiteral("environments"), runbookjson::toArray(*environments, obre::environments));
    if (sessionTypes)
        o.insert(QStringLiteral("sessionTypes"), runbookjson::toArray(*sessionTypes, obre::sessionTypes));
    if (subgroups)
        o.insert(QStringLiteral("subgroups"), runbookjson::toArray(*subgroups));
    // The explicit ids aren't optional, so even an empty set is written, and the ids are sorted to
    // give stable bytes.
    o.insert(QStringLiteral("explicitSessionIds"), runbookjson::toArray(explicitSessionIds));
    o.insert(QStringLiteral("explicitClusterIds"), runbookjson::toArray(explicitClusterIds));
    o.insert(QStringLiteral("includeSharedFromOrg"), includeSharedFromOrg);
    o.insert(QStringLiteral("includeOperatorLocal"), includeOperatorLocal);
    return o;
}

bool RunbookRunPolicy::operator==(const RunbookRunPolicy &other) const
{
    if (kind != other.kind)
        return false;
    // Values of the other kinds are skipped because toJson doesn't write them. A rolling policy
    // holding maxConcurrent 9 is read back with 4 and must still equal the one that was saved.
    switch (kind) {
    case Kind::sequential:
        return true;
    case Kind::parallel:
        return maxConcurrent == other.maxConcurrent;
    case Kind::rolling:
        return batchSize == other.batchSize && batchDelaySec == other.batchDelaySec && maxFailures == other.maxFailures;
    }
    // Reached only when kind holds a number outside the enumeration.
    return true;
}

RunbookRunPolicy RunbookRunPolicy::read(json::ObjectReader &r)
{
    RunbookRunPolicy p;
    p.kind = runbookjson::enumValue(r, "kind", runbookRunPolicyKinds);
    // After a failure kind is merely the first enumerator, sequential, and not a choice made by
    // the file.
    if (!r.ok())
        return p;
    if (p.kind == Kind::parallel) {
        // The default applies first, then the floor: a missing number gives 4, 0 or -3 gives 1,
        // and 10 stays 10. The 4 repeats the field's initializer and the one in rolling(), so
        // change them together.
        p.maxConcurrent = std::max<qint64>(r.integer("maxConcurrent").value_or(4), 1);
    } else if (p.kind == Kind::rolling) {
        // A batch has at least one target, while delay and failures may be zero: batchSize 0
        // becomes 1 and batchDelaySec -5 becomes 0. These floors apply on reading only; the
        // factory functions keep the numbers they are given.
        p.batchSize = std::max<qint64>(r.integer("batchSize").value_or(1), 1);
        p.batchDelaySec = std::max<qint64>(r.integer("batchDelaySec").value_or(0), 0);
        p.maxFailures = std::max<qint64>(r.integer("maxFailures").value_or(0), 0);
    }
    return p;
}

QJsonObject RunbookRunPolicy::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("kind"), runbookRunPolicyKinds.toRaw(kind));
    if (kind == Kind::parallel) {
        o.insert(QStringLiteral("maxConcurrent"), maxConcurrent);
    } else if (kind == Kind::rolling) {
        o.insert(QStringLiteral("batchSize"), batchSize);
        o.insert(QStringLiteral("batchDelaySec"), batchDelaySec);
        o.insert(QStringLiteral("maxFailures"), maxFailures);
    }
    return o;
}

RunbookRuntimes RunbookPipeline::stepRuntimes() const
{
    // Collecting into a set drops repeats, and a pipeline without steps gives an empty set.
    RunbookRuntimes runtimes;
    for (const RunbookPipelineStep &step : steps)
        runtimes.insert(step.runtime);
    return runtimes;
}

const RunbookPipelineStep *RunbookPipeline::step(const QUuid &id) const
{
    // Searches the main steps only, not the rollback, and returns the first match. The pointer
    // refers into the list, so it must not be used after steps changes or the pipeline is gone;
    // callers have to expect null for an unknown id.
    for (const RunbookPipelineStep &s : steps)
        if (s.id == id)
            return &s;
    return nullptr;
}

RunbookPipeline RunbookPipeline::read(json::ObjectReader &r)
{
    RunbookPipeline p;
    p.version = r.requiredInteger("version");
    p.inputs = runbookjson::recordList<RunbookInputVar>(r, "inputs");
    p.targets = runbookjson::record<RunbookTargetSpec>(r, "targets");
    // The object itself is required, even though the numbers inside it may be missing.
    p.runPolicy = runbookjson::record<RunbookRunPolicy>(r, "runPolicy");
    p.steps = runbookjson::recordList<RunbookPipelineStep>(r, "steps");
    p.outputs = runbookjson::recordList<RunbookOutput>(r, "outputs");
    // Calls the reader directly instead of the runbookjson helper used for the other lists, which
    // would fail the record on a missing key.
    p.rollback = r.recordList<RunbookPipelineStep>("rollback");
    p.rollbackOnFailure = r.requiredBoolean("rollbackOnFailure");
    return p;
}

QJsonObject RunbookPipeline::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("version"), version);
    o.insert(QStringLiteral("inputs"), runbookjson::toArray(inputs));
    o.insert(QStringLiteral("targets"), targets.toJson());
    o.insert(QStringLiteral("runPolicy"), runPolicy.toJson());
    o.insert(QStringLiteral("steps"), runbookjson::toArray(steps));
    o.insert(QStringLiteral("outputs"), runbookjson::toArray(outputs));
    // An empty rollback list is written as [], an absent one not at all.
    if (rollback)
        o.insert(QStringLiteral("rollback"), runbookjson::toArray(*rollback));
    o.insert(QStringLiteral("rollbackOnFailure"), rollbackOnFailure);
    return o;
}

QByteArray RunbookPipeline::encode() const
{
    return runbookjson::encode(toJson());
}

std::expected<RunbookPipeline, json::DecodeError> RunbookPipeline::decode(QByteArrayView bytes)
{
    return runbookjson::decode<RunbookPipeline>(bytes);
}

size_t qHash(const RunbookInputVar &input, size_t seed)
{
    // The id takes part in equality and hash, so two inputs built alike with freshly created ids
    // are different values.
    return hashFields(seed, input.id, input.key, input.label, input.kind, input.required, input.defaultValue,
                      input.defaultVaultRef, input.help, input.options);
}

size_t qHash(const RunbookTargetSpec &spec, size_t seed)
{
    return hashFields(seed, spec.environments, spec.sessionTypes, spec.subgroups, spec.explicitSessionIds,
                      spec.explicitClusterIds, spec.includeSharedFromOrg, spec.includeOperatorLocal);
}

size_t qHash(const RunbookRunPolicy &policy, size_t seed)
{
    using Kind = RunbookRunPolicy::Kind;
    // Must follow operator== case by case. Two sequential policies with different maxConcurrent
    // are equal; hashing that number would give them different hashes and break lookups in a QSet
    // or QHash.
    switch (policy.kind) {
    case Kind::sequential:
        break;
    case Kind::parallel:
        return hashFields(seed, policy.kind, policy.maxConcurrent);
    case Kind::rolling:
        return hashFields(seed, policy.kind, policy.batchSize, policy.batchDelaySec, policy.maxFailures);
    }
    return hashFields(seed, policy.kind);
}

size_t qHash(const RunbookPipeline &p, size_t seed)
{
    // The run policy goes in through its own hash, so numbers its kind ignores don't affect the
    // pipeline's hash either, in line with equality.
    return hashFields(seed, p.version, p.inputs, p.targets, p.runPolicy, p.steps, p.outputs, p.rollback,
                      p.rollbackOnFailure);
}

} // namespace obre
