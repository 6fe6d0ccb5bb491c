#pragma once

#include "files/local/LocalFileItem.h"
#include "files/local/LocalFilePlaces.h"

#include <QList>

#include <functional>
#include <optional>

#include <expected>

namespace obre::localfiles {

struct ListingError {
    enum class Kind { restricted, unreadable };
    Kind kind = Kind::unreadable;
    QString message;
};

// One folder's entries, hidden ones included, folders first and then by name (case-insensitive,
// in the user's locale, stable). Blocking: run it off the UI thread. Restricted entries are
// listed as folders without reading anything of them.
// With `firstEntries`, the first `firstCount` entries read (in listing order among
// themselves) are handed to it as soon as they are, while the rest is still being read.
std::expected<QList<LocalFileItem>, ListingError>
listFolder(const QString &path, const LocalFilePlaces &places,
           const std::function<void(QList<LocalFileItem>)> &firstEntries = {}, qsizetype firstCount = 0);

// One entry as a listing describes it; none when it cannot be read (gone). Blocking.
std::optional<LocalFileItem> describeFile(const QString &path);

// The listing order: folders first, then names compared case-insensitively in the locale.
void sortListing(QList<LocalFileItem> &items);

} // namespace obre::localfiles
