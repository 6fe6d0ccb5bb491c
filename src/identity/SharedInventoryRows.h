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

// Rows of "k8s_clusters" and "tunnels": only their ids and sharing are read.
struct SharedInventoryIdRow {
    QUuid id;
    QString sharing;

    bool isOrgAdminVisible() const { return sharing == orgAdminVisible; }
    bool operator==(const SharedInventoryIdRow &) const = default;
};

// The rows of one table, and how many rows could not be read and were left out.
template<class Row>
struct SharedRows {
    QList<Row> rows;
    int skipped = 0;
};

// Decodes a table's JSON array row by row; nothing when the body is not an array.
std::optional<SharedRows<SharedSSHHostRow>> decodeSharedSSHHosts(const QByteArray &body);
std::optional<SharedRows<SharedInventoryIdRow>> decodeSharedIdRows(const QByteArray &body);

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
