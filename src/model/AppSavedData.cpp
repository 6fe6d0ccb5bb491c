/*
 * Converts the saved inventory between file bytes and AppSavedData. Reading runs from decode()
 * through parseJsonDocument() to fromJson(), which hands each key's value to a reader and stops at
 * the first one that fails. Writing runs through encode(), which streams the members into one
 * JsonWriter, and toJson() is derived from those same bytes. The key names appear separately in
 * fromJson() and encode(), so the two lists have to stay in step.
 */
#include "model/AppSavedData.h"

#include "model/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace obre {

namespace {

// The value under a key, or nothing when the key is missing or null.
std::optional<QJsonValue> present(const QJsonObject &object, const QString &key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it.value().isNull())
        return std::nullopt;
    return it.value();
}

// Only a value that is not an array fails the whole list. An element that Record::fromJson()
// refuses adds one to the counter and the rest keep their order, so two good records around the
// number 5 give two records and one skip.
template <typename Record>
std::expected<QList<Record>, json::DecodeError> readRecords(const QJsonValue &value, int &skipped)
{
    auto items = strict::array(value);
    if (!items)
        return std::unexpected(items.error());
    QList<Record> records;
    records.reserve(items->size());
    for (const QJsonValue &item : *items) {
        if (auto record = Record::fromJson(item))
            records << std::move(*record);
        else
            ++skipped;
    }
    return records;
}

} // namespace

std::expected<AppSavedData, json::DecodeError> AppSavedData::fromJson(const QJsonValue &value, Skipped *skipped)
{
    auto object = strict::object(value);
    if (!object)
        return std::unexpected(object.error());
    const QJsonObject &o = *object;

    // Counted locally and copied out at the end, so a failed read leaves the caller's counters
    // untouched.
    Skipped counts;
    AppSavedData data;
    // The member's default is the current version, so without this line a file lacking the key
    // would pass for a current one.
    data.schemaVersion = 1;

    // Reads one key with a reader when present; records the failure with its key.
    std::optional<json::DecodeError> failure;
    // Once a failure is set, later calls do nothing, so the first error survives. A missing or
    // null key leaves the target at its default.
    const auto read = [&](const char *key, auto reader, auto &target) {
        if (failure)
            return;
        const QString name = QLatin1String(key);
        const auto value = present(o, name);
        if (!value)
            return;
        auto result = reader(*value);
        if (!result) {
            failure = result.error();
            failure->at(name);
            return;
        }
        target = std::move(*result);
    };

    // The order of these calls decides which error is reported: with both "sessions" and
    // "groupOrder" malformed, the caller hears about "sessions".
    read("schemaVersion", strict::integer, data.schemaVersion);
    read("sessions", [&](const QJsonValue &v) { return readRecords<Session>(v, counts.sessions); }, data.sessions);
    read("tunnels", [&](const QJsonValue &v) { return readRecords<TunnelConfig>(v, counts.tunnels); }, data.tunnels);
    read("sites", [&](const QJsonValue &v) { return readRecords<Site>(v, counts.sites); }, data.sites);
    read("customLabels", strict::stringList, data.customLabels);
    read("customSubgroups", strict::stringListMap, data.customSubgroups);
    read("groupColors", strict::stringMap, data.groupColors);
    read("subgroupColors", strict::stringMap, data.subgroupColors);
    read("groupOrder", strict::stringList, data.groupOrder);
    if (failure)
        return std::unexpected(*failure);
    if (skipped)
        *skipped = counts;
    return data;
}

std::expected<QJsonValue, json::DecodeError> parseJsonDocument(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || document.isNull()) {
        // Bytes that hold only whitespace count as empty too and get the message without an
        // offset.
        const QString detail = bytes.trimmed().isEmpty()
                                   ? QStringLiteral("The given data was not valid JSON (it is empty).")
                                   : QStringLiteral("The given data was not valid JSON (%1 at offset %2).")
                                         .arg(error.errorString(), QString::number(error.offset));
        return std::unexpected(json::DecodeError::dataCorrupted(detail));
    }
    if (document.isArray())
        return QJsonValue(document.array());
    return QJsonValue(document.object());
}

std::expected<AppSavedData, json::DecodeError> AppSavedData::decode(const QByteArray &bytes, Skipped *skipped)
{
    auto value = parseJsonDocument(bytes);
    if (!value)
        return std::unexpected(value.error());
    return fromJson(*value, skipped);
}

// Parsing the encoded bytes back keeps a single list of members to maintain, at the cost of a full
// write and parse per call.
QJsonObject AppSavedData::toJson() const
{
    return QJsonDocument::fromJson(encode()).object();
}

namespace {

void writeTexts(JsonWriter &w, const QStringList &texts)
{
    w.beginArray();
    for (const QString &text : texts)
        w.string(text);
    w.endArray();
}

void writeTextMap(JsonWriter &w, const QMap<QString, QString> &map)
{
    w.beginObject();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        w.key(it.key());
        w.string(it.value());
    }
    w.endObject();
}

// Each record's write() has to emit exactly one JSON value, since the array is opened and closed
// here.
template <typename Record>
void writeRecords(JsonWriter &w, const QList<Record> &records)
{
    w.beginArray();
    for (const Record &record : records)
        record.write(w);
    w.endArray();
}

} // namespace

// The key order is kept by hand: a new member goes in at its sorted place, as "sessions" comes
// before "sites", and also needs a read() in fromJson(), or its value is lost on the next load.
QByteArray AppSavedData::encode() const
{
    // Members in ascending key order; QMap iterates its keys in order too.
    JsonWriter w;
    w.beginObject();
    w.key(QLatin1StringView("customLabels"));
    writeTexts(w, customLabels);
    w.key(QLatin1StringView("customSubgroups"));
    w.beginObject();
    for (auto it = customSubgroups.constBegin(); it != customSubgroups.constEnd(); ++it) {
        w.key(it.key());
        writeTexts(w, it.value());
    }
    w.endObject();
    w.key(QLatin1StringView("groupColors"));
    writeTextMap(w, groupColors);
    w.key(QLatin1StringView("groupOrder"));
    writeTexts(w, groupOrder);
    w.key(QLatin1StringView("schemaVersion"));
    // Writes the version the struct holds, not currentSchemaVersion: data read as version 1 is
    // written as 1 unless the caller raises it.
    w.integer(schemaVersion);
    w.key(QLatin1StringView("sessions"));
    writeRecords(w, sessions);
    w.key(QLatin1StringView("sites"));
    writeRecords(w, sites);
    w.key(QLatin1StringView("subgroupColors"));
    writeTextMap(w, subgroupColors);
    w.key(QLatin1StringView("tunnels"));
    writeRecords(w, tunnels);
    w.endObject();
    return w.take();
}

} // namespace obre
