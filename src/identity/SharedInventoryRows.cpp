#include "identity/SharedInventoryRows.h"

#include "core/JsonDocument.h"
#include "core/JsonReader.h"
#include "identity/RecordReading.h"
#include "identity/SupabaseRows.h"

namespace obre {

namespace {

const QString environmentTagPrefix = QStringLiteral("environment:");

std::optional<QUuid> parseUUID(const QString &text)
{
    const QUuid id(text);
    return id.isNull() ? std::nullopt : std::optional(id);
}

SharedSSHHostRow readHost(json::ObjectReader &r)
{
    SharedSSHHostRow row;
    row.id = identity::requiredParsedText(r, "id", parseUUID);
    row.organization_id = identity::parsedText(r, "organization_id", parseUUID);
    row.owner_user_id = identity::requiredParsedText(r, "owner_user_id", parseUUID);
    row.sharing = r.requiredText("sharing");
    row.name = r.requiredText("name");
    row.host = r.requiredText("host");
    row.port = r.requiredInteger("port");
    row.username = r.requiredText("username");
    row.notes = r.text("notes").value_or(QString());
    row.tags = r.textList("tags").value_or(QStringList());
    row.created_at = identity::requiredParsedText(r, "created_at", parseBackendTimestamp);
    row.updated_at = identity::requiredParsedText(r, "updated_at", parseBackendTimestamp);
    return row;
}

SharedInventoryIdRow readIdRow(json::ObjectReader &r)
{
    SharedInventoryIdRow row;
    row.id = identity::requiredParsedText(r, "id", parseUUID);
    row.sharing = r.requiredText("sharing");
    return row;
}

template<class Row, class Read>
std::optional<SharedRows<Row>> decodeEach(const QByteArray &body, Read read)
{
    const auto document = json::Document::parse(body);
    if (!document || !document->root().isArray())
        return std::nullopt;
    SharedRows<Row> result;
    document->root().forEachElement([&](qsizetype, const json::Value &value) {
        json::ObjectReader r(value);
        Row row = read(r);
        if (r.ok())
            result.rows.append(std::move(row));
        else
            ++result.skipped;
    });
    return result;
}

} // namespace

std::optional<EnvironmentID> SharedSSHHostRow::environment() const
{
    for (const QString &tag : tags)
        if (tag.startsWith(environmentTagPrefix))
            if (const auto environment = fromRaw<EnvironmentID>(QStringView(tag).sliced(environmentTagPrefix.size())))
                return environment;
    return std::nullopt;
}

QString environmentTag(EnvironmentID environment)
{
    return environmentTagPrefix + toRaw(environment);
}

std::optional<SharedRows<SharedSSHHostRow>> decodeSharedSSHHosts(const QByteArray &body)
{
    return decodeEach<SharedSSHHostRow>(body, readHost);
}

std::optional<SharedRows<SharedInventoryIdRow>> decodeSharedIdRows(const QByteArray &body)
{
    return decodeEach<SharedInventoryIdRow>(body, readIdRow);
}

} // namespace obre
