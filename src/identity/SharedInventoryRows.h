#pragma once

#include "model/EnvironmentID.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace obre {

// The sharing value of a row that the organisation sees.
inline constexpr char16_t orgAdminVisible[] = u"org_admin_visible";

// A row of "ssh_hosts": a saved SSH session published to the organisation, under the
// session's own id.
struct SharedSSHHostRow {
    QUuid id;
    std::optional<QUuid> organization_id; // null on a row shared as private
    QUuid owner_user_id;
    QString sharing;
    QString name;
    QString host;
    qint64 port = 22;
    QString username;
    QString notes;
    QStringList tags;
    QDateTime created_at;
    QDateTime updated_at;

    bool isOrgAdminVisible() const { return sharing == orgAdminVisible; }
    // The environment the sharer gave the host, carried as an "environment:<raw>" tag.
    std::optional<EnvironmentID> environment() const;
    bool operator==(const SharedSSHHostRow &) const = default;
};

// A row of "k8s_clusters". Only its id and sharing are read; every column but server_url
// must be there for the table to be read.
struct SharedK8sClusterRow {
    QUuid id;
    QUuid organization_id;
    QUuid owner_user_id;
    QString sharing;
    QString context_name;
    QString cluster_name;
    std::optional<QString> server_url;
    QString namespace_; // "namespace"
    QString notes;
    QStringList tags;
    QDateTime created_at;
    QDateTime updated_at;

    bool isOrgAdminVisible() const { return sharing == orgAdminVisible; }
    bool operator==(const SharedK8sClusterRow &) const = default;
};

// A row of "tunnels". Only its id and sharing are read; every column must be there.
struct SharedTunnelRow {
    QUuid id;
    QUuid organization_id;
    QUuid owner_user_id;
    QString sharing;
    QString label;
    QString forwarding_type;
    qint64 local_port = 0;
    QString bind_address;
    QString destination_address;
    qint64 destination_port = 0;
    QString target_ssh_host_name;
    QString notes;
    QStringList tags;
    QDateTime created_at;
    QDateTime updated_at;

    bool isOrgAdminVisible() const { return sharing == orgAdminVisible; }
    bool operator==(const SharedTunnelRow &) const = default;
};

// A table's JSON array, in the order received; nothing when the body is not an array or any
// row lacks a column or holds one of the wrong type.
std::optional<QList<SharedSSHHostRow>> decodeSharedSSHHosts(const QByteArray &body);
std::optional<QList<SharedK8sClusterRow>> decodeSharedK8sClusters(const QByteArray &body);
std::optional<QList<SharedTunnelRow>> decodeSharedTunnels(const QByteArray &body);

template<class Row>
QList<Row> orgAdminVisibleRows(const QList<Row> &rows)
{
    QList<Row> visible;
    for (const Row &row : rows)
        if (row.isOrgAdminVisible())
            visible.append(row);
    return visible;
}

// The tag that carries a shared host's environment.
QString environmentTag(EnvironmentID environment);

} // namespace obre
