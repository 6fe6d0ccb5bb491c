#pragma once

#include "files/local/LocalFileItem.h"

#include <QHash>
#include <QList>

namespace obre::localfiles {

enum class LocalSortKey { name, size, kind, modified };

// Sorts in place, stable, folders first in both directions. By size a folder counts its
// measured size; a folder without one goes after every measured folder either way.
void sortItems(QList<LocalFileItem> &items, LocalSortKey key, bool ascending,
               const QHash<QString, FolderSizeState> &folderSizes);

// The Name column's width for a container width: what the other columns leave, at least its
// minimum.
double fittedNameWidth(double containerWidth, double otherColumnsWidth, double minimumWidth = 140);

} // namespace obre::localfiles
