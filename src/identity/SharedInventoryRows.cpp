/*
 * Decodes the JSON bodies of three shared inventory tables (SSH hosts, clusters, tunnels) into
 * typed rows, and converts between an environment and its tag. The public decode functions pass a
 * row reader to decodeEach, which parses the body and runs the reader on each element until one
 * fails. A row reader does not stop at a bad field: the failure stays in the ObjectReader, later
 * fields are still assigned, and decodeEach checks ok() once at the end. A row is therefore usable
 * only after that check.
 */
#include "identity/SharedInventoryRows.h"

#include "core/JsonDocument.h"
#include "core/JsonReader.h"
#include "identity/RecordReading.h"
#include "identity/SupabaseRows.h"

namespace obre {

namespace {

// Written by environmentTag and looked for by SharedSSHHostRow::environment, so both must keep
// using this one constant.
const QString environmentTagPrefix = QStringLiteral("environment:");

// QUuid gives a null id for text it cannot parse, so null is turned into none, which makes
// parsedText fail the row.
std::optional<QUuid> parseUUID(const QString &text)
{
    const QUuid id(text);
    return id.isNull() ? std::nullopt : std::optional(id);
}

QStringList requiredTextList(json::ObjectReader &r, const char *key)
{
    std::optional<QStringList> list = r.textList(key);
    // The ok() test keeps the first error: a list of the wrong type has already failed the reader
    // and must not be reported as a missing key. An empty list is a value and passes.
    if (!list && r.ok())
        r.fail(json::DecodeError::keyNotFound(QString::fromLatin1(key)));
    return list.value_or(QStringList());
}

SharedSSHHostRow readHost(json::ObjectReader &r)
{
    SharedSSHHostRow row;
    row.id = identity::requiredParsedText(r, "id", parseUUID);
    // Optional here, while clusters and tunnels require it: a privately shared host has no
    // organisation. Text that is present but no valid id still fails the row.
    row.organization_id = identity::parsedText(r, "organization_id", parseUUID);
    row.owner_user_id = identity::requiredParsedText(r, "owner_user_id", parseUUID);
    row.sharing = r.requiredText("sharing");
    row.name = r.requiredText("name");
    row.host = r.requiredText("host");
    row.port = r.requiredInteger("port");
    row.username = r.requiredText("username");
    row.notes = r.requiredText("notes");
    row.tags = requiredTextList(r, "tags");
    row.created_at = identity::requiredParsedText(r, "created_at", parseBackendTimestamp);
    row.updated_at = identity::requiredParsedText(r, "updated_at", parseBackendTimestamp);
    return row;
}

SharedK8sClusterRow readCluster(json::ObjectReader &r)
{
    SharedK8sClusterRow row;
    row.id = identity::requiredParsedText(r, "id", parseUUID);
    row.organization_id = identity::requiredParsedText(r, "organization_id", parseUUID);
    row.owner_user_id = identity::requiredParsedText(r, "owner_user_id", parseUUID);
    row.sharing = r.requiredText("sharing");
    row.context_name = r.requiredText("context_name");
    row.cluster_name = r.requiredText("cluster_name");
    // The one column read with text() instead of requiredText(), so a cluster without a server
    // address still decodes.
    row.server_url = r.text("server_url");
    row.namespace_ = r.requiredText("namespace");
    row.notes = r.requiredText("notes");
    row.tags = requiredTextList(r, "tags");
    row.created_at = identity::requiredParsedText(r, "created_at", parseBackendTimestamp);
    row.updated_at = identity::requiredParsedText(r, "updated_at", parseBackendTimestamp);
    return row;
}

SharedTunnelRow readTunnel(json::ObjectReader &r)
{
    SharedTunnelRow row;
    row.id = identity::requiredParsedText(r, "id", parseUUID);
    row.organization_id = identity::requiredParsedText(r, "organization_id", parseUUID);
    row.owner_user_id = identity::requiredParsedText(r, "owner_user_id", parseUUID);
    row.sharing = r.requiredText("sharing");
    row.label = r.requiredText("label");
    row.forwarding_type = r.requiredText("forwarding_type");
    row.local_port = r.requiredInteger("local_port");
    row.bind_address = r.requiredText("bind_address");
    row.destination_address = r.requiredText("destination_address");
    row.destination_port = r.requiredInteger("destination_port");
    row.target_ssh_host_name = r.requiredText("target_ssh_host_name");
    row.notes = r.requiredText("notes");
    row.tags = requiredTextList(r, "tags");
    row.created_at = identity::requiredParsedText(r, "created_at", parseBackendTimestamp);
    row.updated_at = identity::requiredParsedText(r, "updated_at", parseBackendTimestamp);
    return row;
}

// One row that does not decode fails the whole table: a partial list would read as rows
// withdrawn.
template<class Row, class Read>
std::optional<QList<Row>> decodeEach(const QByteArray &body, Read read)
{
    const auto document = json::Document::parse(body);
    // An object, such as an error reply, is refused here. An empty array passes and gives an empty
    // list, which callers must tell apart from none.
    if (!document || !document->root().isArray())
        return std::nullopt;
    QList<Row> rows;
    bool failed = false;
    document->root().forEachElement([&](qsizetype, const json::Value &value) {
        // The callback has no way to end the iteration, so after a failure the remaining elements
        // are skipped one by one.
        if (failed)
            return;
        json::ObjectReader r(value);
        Row row = read(r);
        if (r.ok())
            rows.append(std::move(row));
        else
            failed = true;
    });
    if (failed)
        return std::nullopt;
    return rows;
}

} // namespace

std::optional<EnvironmentID> SharedSSHHostRow::environment() const
{
    // A tag "environment:abc" leaves "abc" to look up. If no environment has that raw text, the
    // search moves on to the next tag, so an unknown one does not hide a known one after it.
    for (const QString &tag : tags)
        if (tag.startsWith(environmentTagPrefix))
            if (const auto environment = fromRaw<EnvironmentID>(QStringView(tag).sliced(environmentTagPrefix.size())))
                return environment;
    return std::nullopt;
}

QString environmentTag(EnvironmentID environment)
{
    // The inverse of the lookup in SharedSSHHostRow::environment.
    return environmentTagPrefix + toRaw(environment);
}

std::optional<QList<SharedSSHHostRow>> decodeSharedSSHHosts(const QByteArray &body)
{
    return decodeEach<SharedSSHHostRow>(body, readHost);
}

std::optional<QList<SharedK8sClusterRow>> decodeSharedK8sClusters(const QByteArray &body)
{
    return decodeEach<SharedK8sClusterRow>(body, readCluster);
}

std::optional<QList<SharedTunnelRow>> decodeSharedTunnels(const QByteArray &body)
{
    return decodeEach<SharedTunnelRow>(body, readTunnel);
}

} // namespace obre
