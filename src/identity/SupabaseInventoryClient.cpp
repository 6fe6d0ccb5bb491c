/*
 * Turns typed requests for shared inventory into REST calls over a borrowed SupabaseAuthClient,
 * which must outlive this client. The three list reads go through fetchRows, which has fetch make
 * the call and judge the status, then hands the body to that table's decoder. Host upserts and
 * deletes send their own requests and judge the status themselves. A transport failure is passed
 * on unchanged.
 */
#include "identity/SupabaseInventoryClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace obre {

namespace {

using Query = SupabaseAuthClient::QueryItems;

// Shared by the three list reads, so rows arrive oldest first whichever table is asked.
const Query listQuery{{QStringLiteral("select"), QStringLiteral("*")},
                      {QStringLiteral("order"), QStringLiteral("created_at.asc")}};

// The transport reports any HTTP answer as a success of the call, so every caller here has to test
// the status itself. 200, 201 and 204 pass; 304 and 401 do not.
bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

} // namespace

// QUuid prints lower-case hex, hence the upper-casing. Payload and delete filter both go through
// here, so one id has one spelling in every request.
QString SupabaseInventoryClient::canonicalUUID(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QByteArray SupabaseInventoryClient::sshHostPayload(const SharedHostPayload &payload)
{
    // QJsonObject keeps its keys sorted, which is the order the body is written in.
    QJsonObject body;
    // The upsert names this column as its conflict key, so the id decides whether a row is added
    // or overwritten.
    body.insert(QStringLiteral("id"), canonicalUUID(payload.id));
    body.insert(QStringLiteral("owner_user_id"), canonicalUUID(payload.userID));
    body.insert(QStringLiteral("sharing"),
                payload.organizationID ? QString::fromUtf16(orgAdminVisible) : QStringLiteral("private"));
    body.insert(QStringLiteral("name"), payload.name);
    body.insert(QStringLiteral("host"), payload.host);
    body.insert(QStringLiteral("port"), payload.port);
    body.insert(QStringLiteral("username"), payload.username);
    body.insert(QStringLiteral("notes"), payload.notes);
    // The column holds a list; the environment is its single element.
    body.insert(QStringLiteral("tags"), QJsonArray{environmentTag(payload.environment)});
    // Without an organisation the key is still written, as JSON null, so that merging into an
    // existing row clears the column instead of leaving its old value.
    body.insert(QStringLiteral("organization_id"),
                payload.organizationID ? QJsonValue(canonicalUUID(*payload.organizationID))
                                       : QJsonValue(QJsonValue::Null));
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QCoro::Task<SupabaseResult<SupabaseAuthClient::RawAnswer>> SupabaseInventoryClient::fetch(QString table,
                                                                                          QString accessToken)
{
    const QUrl url = m_transport.endpoint(QStringLiteral("rest/v1/") + table, listQuery);
    auto answerTask = m_transport.send("GET", url, accessToken, {}, {});
    const auto answer = co_await std::move(answerTask);
    if (!answer)
        co_return std::unexpected(answer.error());
    // The body of a refused read is not parsed: the error carries the status, with code and
    // message absent.
    if (!isSuccess(answer->status))
        co_return std::unexpected(SupabaseAuthError::http(answer->status, std::nullopt, std::nullopt));
    co_return SupabaseResult<SupabaseAuthClient::RawAnswer>(*answer);
}

template<class Row>
QCoro::Task<SupabaseResult<QList<Row>>> SupabaseInventoryClient::fetchRows(QString table, QString accessToken,
                                                                                Decoder<Row> decode)
{
    auto bodyTask = fetch(table, accessToken);
    const auto body = co_await std::move(bodyTask);
    if (!body)
        co_return std::unexpected(body.error());
    // An empty array decodes to an empty list and counts as success; only an undecodable body
    // becomes a decoding error.
    const auto rows = decode(body->body);
    if (!rows)
        co_return std::unexpected(SupabaseAuthError::decoding());
    co_return SupabaseResult<QList<Row>>(*rows);
}

QCoro::Task<SupabaseResult<QList<SharedSSHHostRow>>> SupabaseInventoryClient::fetchSSHHosts(QString accessToken)
{
    // Not a coroutine itself: it returns the task of fetchRows, whose by-value parameters keep the
    // table name and token alive across the wait.
    return fetchRows<SharedSSHHostRow>(QStringLiteral("ssh_hosts"), accessToken, decodeSharedSSHHosts);
}

QCoro::Task<SupabaseResult<QList<SharedK8sClusterRow>>> SupabaseInventoryClient::fetchK8sClusters(QString accessToken)
{
    return fetchRows<SharedK8sClusterRow>(QStringLiteral("k8s_clusters"), accessToken, decodeSharedK8sClusters);
}

QCoro::Task<SupabaseResult<QList<SharedTunnelRow>>> SupabaseInventoryClient::fetchTunnels(QString accessToken)
{
    return fetchRows<SharedTunnelRow>(QStringLiteral("tunnels"), accessToken, decodeSharedTunnels);
}

QCoro::Task<SupabaseResult<SharedSSHHostRow>> SupabaseInventoryClient::upsertSSHHost(SharedHostPayload payload,
                                                                                     QString accessToken)
{
    // Together with the Prefer header this makes the POST an upsert: a row with the same id is
    // merged instead of being refused as a duplicate.
    const QUrl url = m_transport.endpoint(QStringLiteral("rest/v1/ssh_hosts"),
                                          Query{{QStringLiteral("on_conflict"), QStringLiteral("id")}});
    // "return=representation" asks for the stored row in the answer; without it the body would
    // hold no row and the decoding below would fail.
    const SupabaseAuthClient::ExtraHeaders headers{{"Prefer", "return=representation,resolution=merge-duplicates"}};
    auto answerTask = m_transport.send("POST", url, accessToken, sshHostPayload(payload), headers);
    const auto answer = co_await std::move(answerTask);
    if (!answer)
        co_return std::unexpected(answer.error());
    if (!isSuccess(answer->status))
        co_return std::unexpected(SupabaseAuthError::http(answer->status, std::nullopt, std::nullopt));
    const auto rows = decodeSharedSSHHosts(answer->body);
    // A 2xx answer with an empty array is an error too, since first() needs at least one row.
    if (!rows || rows->isEmpty())
        co_return std::unexpected(SupabaseAuthError::decoding());
    co_return SupabaseResult<SharedSSHHostRow>(rows->first());
}

QCoro::Task<SupabaseResult<std::monostate>> SupabaseInventoryClient::deleteSSHHost(QUuid id, QString accessToken)
{
    // The filter limits the DELETE to one row, for example "id=eq." followed by the UUID. Without
    // it the request would address the whole table.
    const QUrl url = m_transport.endpoint(QStringLiteral("rest/v1/ssh_hosts"),
                                          Query{{QStringLiteral("id"), QStringLiteral("eq.") + canonicalUUID(id)}});
    auto answerTask = m_transport.send("DELETE", url, accessToken, {}, {});
    const auto answer = co_await std::move(answerTask);
    if (!answer)
        co_return std::unexpected(answer.error());
    if (!isSuccess(answer->status)) {
        // invalid() sets the status to 0, so the real one is put in afterwards; a 401 leaves here
        // as invalidResponse with status 401.
        SupabaseAuthError refused = SupabaseAuthError::invalid();
        refused.status = answer->status;
        co_return std::unexpected(refused);
    }
    co_return SupabaseResult<std::monostate>(std::monostate{});
}

} // namespace obre
