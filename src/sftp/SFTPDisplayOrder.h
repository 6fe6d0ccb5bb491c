#pragma once

#include "sftp/SFTPItem.h"

#include <QHash>
#include <QList>
#include <QString>

namespace obre {

// The column the remote listing is sorted by.
enum class SFTPSortKey { name, size, kind, modified };

struct SFTPSortOrder {
    SFTPSortKey key = SFTPSortKey::name;
    bool ascending = true;
    bool operator==(const SFTPSortOrder &) const = default;
};

// Whether a name passes the filter: contains it, ignoring case as the user's language reads it.
bool matchesSFTPFilter(const QString &name, const QString &filter);

// The rows the table shows: the entries whose names pass the filter, folders first, each group
// in the sort order (stable, so equal keys keep the listing's order). Names compare case-
// sensitively. By size, folders follow their measured sizes; a folder without one comes after
// those with one in both directions.
QList<SFTPItem> displayedItems(const QList<SFTPItem> &items, const QString &filter, SFTPSortOrder order,
                               const QHash<QString, FolderSizeState> &folderSizes);

} // namespace obre
