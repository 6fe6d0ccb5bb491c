/*
 * Builds, reads, writes and hashes the summary records of the project list. An entry is made from
 * a project's metadata or read back from JSON, and the index wraps the entries with a version
 * number. Encoding goes through toJson to the shared encoder; decoding parses the bytes, reads the
 * index and from there each entry. Failures gather in the reader, so the read methods return a
 * plain value that counts only if decoding succeeds.
 */
#include "runbooks/model/RunbookLibraryIndex.h"

#include "core/ValueHash.h"

#include "runbooks/model/RunbookCoding.h"
#include "runbooks/model/RunbookMetadata.h"

namespace obre {

RunbookLibraryIndex::Entry RunbookLibraryIndex::Entry::of(const QUuid &id, const RunbookMetadata &metadata)
{
    // The values are matched to the fields by position, so this order must follow the declaration
    // in Entry. Name and description are both texts: swapped, they would still compile.
    return {id,
            metadata.name,
            metadata.description,
            metadata.category,
            metadata.riskLevel,
            metadata.lifecycleStage,
            metadata.source,
            metadata.runtimes,
            metadata.updatedAt,
            runbookjson::uuidText(id)};
}

RunbookLibraryIndex::Entry RunbookLibraryIndex::Entry::read(json::ObjectReader &r)
{
    Entry e;
    e.id = runbookjson::uuid(r, "id");
    e.name = r.requiredText("name");
    e.description = r.requiredText("description");
    e.category = runbookjson::enumValue(r, "category", runbookCategories);
    e.riskLevel = runbookjson::enumValue(r, "riskLevel", runbookRiskLevels);
    e.lifecycleStage = runbookjson::enumValue(r, "lifecycleStage", runbookLifecycleStages);
    e.source = runbookjson::enumValue(r, "source", runbookSources);
    e.runtimes = runbookjson::enumSet(r, "runtimes", runbookRuntimes);
    e.updatedAt = runbookjson::date(r, "updatedAt");
    // Taken as written; it is not compared with the id read above.
    e.folderName = r.requiredText("folderName");
    return e;
}

QJsonObject RunbookLibraryIndex::Entry::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), runbookjson::uuidText(id));
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("description"), description);
    o.insert(QStringLiteral("category"), runbookCategories.toRaw(category));
    o.insert(QStringLiteral("riskLevel"), runbookRiskLevels.toRaw(riskLevel));
    o.insert(QStringLiteral("lifecycleStage"), runbookLifecycleStages.toRaw(lifecycleStage));
    o.insert(QStringLiteral("source"), runbookSources.toRaw(source));
    o.insert(QStringLiteral("runtimes"), runbookjson::toArray(runtimes, runbookRuntimes));
    o.insert(QStringLiteral("updatedAt"), runbookjson::dateText(updatedAt));
    o.insert(QStringLiteral("folderName"), folderName);
    return o;
}

RunbookLibraryIndex RunbookLibraryIndex::read(json::ObjectReader &r)
{
    RunbookLibraryIndex index;
    // The number is kept as found and not checked against the default of 1.
    index.version = r.requiredInteger("version");
    index.entries = runbookjson::recordList<Entry>(r, "entries");
    return index;
}

QJsonObject RunbookLibraryIndex::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("version"), version);
    // Entries keep their list order, so the same entries in another order give other bytes and an
    // unequal index.
    o.insert(QStringLiteral("entries"), runbookjson::toArray(entries));
    return o;
}

QByteArray RunbookLibraryIndex::encode() const
{
    return runbookjson::encode(toJson());
}

std::expected<RunbookLibraryIndex, json::DecodeError> RunbookLibraryIndex::decode(QByteArrayView bytes)
{
    return runbookjson::decode<RunbookLibraryIndex>(bytes);
}

size_t qHash(const RunbookLibraryIndex::Entry &e, size_t seed)
{
    return hashFields(seed, e.id, e.name, e.description, e.category, e.riskLevel, e.lifecycleStage, e.source,
                      e.runtimes, e.updatedAt, e.folderName);
}

size_t qHash(const RunbookLibraryIndex &index, size_t seed)
{
    return hashFields(seed, index.version, index.entries);
}

} // namespace obre
