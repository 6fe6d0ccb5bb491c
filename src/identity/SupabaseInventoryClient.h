#pragma once

#include "identity/SharedInventoryRows.h"
#include "identity/SupabaseAuthClient.h"

#include <QCoroTask>

#include <optional>
#include <variant>

namespace obre {

// What sharing a saved SSH session publishes. Notes travel only when the user asked.
struct SharedHostPayload {
    QUuid id;
    QString name;
    QString host;
    qint64 port = 22;
    QString username;
    QString notes;
    EnvironmentID environment = EnvironmentID::dev;
    std::optional<QUuid> organizationID;
    QUuid userID;
};

// The organisation's shared tables at the identity backend: "ssh_hosts", "k8s_clusters" and
// "tunnels". Reads all three; writes and deletes host rows only. Keeps nothing between calls.
class SupabaseInventoryClient {
public:
    explicit SupabaseInventoryClient(SupabaseAuthClient &transport)
        : m_transport(transport)
    {
    }

    QCoro::Task<SupabaseResult<QList<SharedSSHHostRow>>> fetchSSHHosts(QString accessToken);
    QCoro::Task<SupabaseResult<QList<SharedK8sClusterRow>>> fetchK8sClusters(QString accessToken);
    QCoro::Task<SupabaseResult<QList<SharedTunnelRow>>> fetchTunnels(QString accessToken);
    QCoro::Task<SupabaseResult<SharedSSHHostRow>> upsertSSHHost(SharedHostPayload payload, QString accessToken);
    // Any answer but 2xx is invalidResponse; its status stays in the error, so that the caller
    // can tell a refused token (401).
    QCoro::Task<SupabaseResult<std::monostate>> deleteSSHHost(QUuid id, QString accessToken);

    // The upsert body: compact JSON, keys sorted.
    static QByteArray sshHostPayload(const SharedHostPayload &payload);
    // Upper-case 8-4-4-4-12 text.
    static QString canonicalUUID(const QUuid &id);

private:
    template<class Row>
    using Decoder = std::optional<QList<Row>> (*)(const QByteArray &body);
    // One table's rows; any row that does not decode fails the whole table.
    template<class Row>
    QCoro::Task<SupabaseResult<QList<Row>>> fetchRows(QString table, QString accessToken, Decoder<Row> decode);
    // The body of a table read that the backend answered with 2xx.
    QCoro::Task<SupabaseResult<SupabaseAuthClient::RawAnswer>> fetch(QString table, QString accessToken);

    SupabaseAuthClient &m_transport;
};

} // namespace obre
