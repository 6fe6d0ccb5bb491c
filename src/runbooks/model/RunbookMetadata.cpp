/*
 * Converts a project's metadata and its pinned targets between structs and JSON, and hashes both.
 * A pinned target is an object whose single known key names the kind and whose value carries the
 * id and name, while the metadata is a flat object with a list of such targets. Reading runs
 * through one reader that records failures, and decode turns them into an error. Key names and
 * enumeration tables must match between read and toJson, or a written file can't be read back.
 */
#include "runbooks/model/RunbookMetadata.h"

#include "core/ValueHash.h"
#include "runbooks/model/RunbookCoding.h"

namespace obre {

PinnedRunbookTarget PinnedRunbookTarget::read(json::ObjectReader &r)
{
    PinnedRunbookTarget target;
    int cases = 0;
    // The loop doesn't stop at the first match, because it must notice a second one. Only names
    // from the table count; a key outside it leaves the count unchanged.
    for (const auto &entry : pinnedRunbookTargetKinds.entries())
        if (r.object().member(entry.raw)) {
            target.kind = entry.value;
            ++cases;
        }
    // Both none and several are refused: {} gives 0, and an object with "session" and
    // "operatorLocal" gives 2. With several, kind would hold just the last match in table order.
    if (cases != 1) {
        json::DecodeError error;
        error.kind = json::DecodeError::Kind::typeMismatch;
        error.typeName = QStringLiteral("PinnedRunbookTarget");
        error.debugDescription = QStringLiteral("Invalid number of keys found, expected one.");
        r.fail(std::move(error));
        return target;
    }
    if (target.kind == Kind::operatorLocal) {
        // This kind has no values to read, but its member must still be an object. Reading it as
        // an empty record makes that check and looks at nothing inside; the result is dropped.
        struct Ignored {
            static Ignored read(json::ObjectReader &) { return {}; }
        };
        runbookjson::record<Ignored>(r, "operatorLocal");
        return target;
    }
    struct Payload {
        QUuid id;
        QString displayName;
        static Payload read(json::ObjectReader &p)
        {
            Payload payload;
            payload.id = runbookjson::uuid(p, "id");
            payload.displayName = p.requiredText("displayName");
            return payload;
        }
    };
    // The key comes from the same table that found the kind. The temporary string behind it lives
    // until the end of this statement, long enough for the call that views it.
    const Payload payload = runbookjson::record<Payload>(r, pinnedRunbookTargetKinds.toRaw(target.kind).toStdString());
    target.id = payload.id;
    target.displayName = payload.displayName;
    return target;
}

QJsonObject PinnedRunbookTarget::toJson() const
{
    QJsonObject payload;
    // The local kind writes {"operatorLocal": {}}. The empty object has to stay, since read
    // requires an object there.
    if (kind != Kind::operatorLocal) {
        payload.insert(QStringLiteral("id"), runbookjson::uuidText(id));
        payload.insert(QStringLiteral("displayName"), displayName);
    }
    return QJsonObject{{pinnedRunbookTargetKinds.toRaw(kind), payload}};
}

RunbookMetadata RunbookMetadata::read(json::ObjectReader &r)
{
    RunbookMetadata m;
    m.version = r.requiredInteger("version");
    m.name = r.requiredText("name");
    m.description = r.requiredText("description");
    m.category = runbookjson::enumValue(r, "category", runbookCategories);
    m.riskLevel = runbookjson::enumValue(r, "riskLevel", runbookRiskLevels);
    m.environmentPolicy = runbookjson::enumValue(r, "environmentPolicy", runbookEnvironmentPolicies);
    m.lifecycleStage = runbookjson::enumValue(r, "lifecycleStage", runbookLifecycleStages);
    m.runtimeCapabilities = runbookjson::enumSet(r, "runtimeCapabilities", runbookRuntimeCapabilities);
    m.runtimes = runbookjson::enumSet(r, "runtimes", runbookRuntimes);
    m.gitEnabled = r.requiredBoolean("gitEnabled");
    m.suggestedForIssues = runbookjson::textList(r, "suggestedForIssues");
    m.source = runbookjson::enumValue(r, "source", runbookSources);
    // Both dates use the default form, UTC only, so a time with an offset such as "+01:00" fails
    // the record.
    m.createdAt = runbookjson::date(r, "createdAt");
    m.updatedAt = runbookjson::date(r, "updatedAt");
    m.pinnedTargets = runbookjson::recordList<PinnedRunbookTarget>(r, "pinnedTargets");
    // The set from the file replaces the PROD default and is not merged with it: an empty array
    // gives an empty set.
    m.requiresApprovalFor = runbookjson::enumSet(r, "requiresApprovalFor", environments);
    return m;
}

QJsonObject RunbookMetadata::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("version"), version);
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("description"), description);
    o.insert(QStringLiteral("category"), runbookCategories.toRaw(category));
    o.insert(QStringLiteral("riskLevel"), runbookRiskLevels.toRaw(riskLevel));
    o.insert(QStringLiteral("environmentPolicy"), runbookEnvironmentPolicies.toRaw(environmentPolicy));
    o.insert(QStringLiteral("lifecycleStage"), runbookLifecycleStages.toRaw(lifecycleStage));
    // Written in the table's order, whatever order the values were inserted in. Reordering a table
    // therefore changes the bytes of unchanged records.
    o.insert(QStringLiteral("runtimeCapabilities"), runbookjson::toArray(runtimeCapabilities, runbookRuntimeCapabilities));
    o.insert(QStringLiteral("runtimes"), runbookjson::toArray(runtimes, runbookRuntimes));
    o.insert(QStringLiteral("gitEnabled"), gitEnabled);
    o.insert(QStringLiteral("suggestedForIssues"), runbookjson::toArray(suggestedForIssues));
    o.insert(QStringLiteral("source"), runbookSources.toRaw(source));
    o.insert(QStringLiteral("createdAt"), runbookjson::dateText(createdAt));
    o.insert(QStringLiteral("updatedAt"), runbookjson::dateText(updatedAt));
    // A list, not a set: order and duplicates are kept.
    o.insert(QStringLiteral("pinnedTargets"), runbookjson::toArray(pinnedTargets));
    o.insert(QStringLiteral("requiresApprovalFor"), runbookjson::toArray(requiresApprovalFor, environments));
    return o;
}

QByteArray RunbookMetadata::encode() const
{
    return runbookjson::encode(toJson());
}

std::expected<RunbookMetadata, json::DecodeError> RunbookMetadata::decode(QByteArrayView bytes)
{
    return runbookjson::decode<RunbookMetadata>(bytes);
}

size_t qHash(const PinnedRunbookTarget &target, size_t seed)
{
    // The id and name count for the local kind too, as in the defaulted equality, although toJson
    // leaves them out there.
    return hashFields(seed, target.kind, target.id, target.displayName);
}

size_t qHash(const RunbookMetadata &m, size_t seed)
{
    // A new field joins the defaulted equality by itself but must be added by hand here, in read
    // and in toJson. Missing here, it only causes more collisions; missing in the other two, it is
    // lost on saving.
    return hashFields(seed, m.version, m.name, m.description, m.category, m.riskLevel, m.environmentPolicy,
                      m.lifecycleStage, m.runtimeCapabilities, m.runtimes, m.gitEnabled, m.suggestedForIssues,
                      m.source, m.createdAt, m.updatedAt, m.pinnedTargets, m.requiresApprovalFor);
}

} // namespace obre
