#include "sftp/SFTPDisplayOrder.h"

#include <algorithm>
#include <limits>

namespace obre {

bool matchesSFTPFilter(const QString &name, const QString &filter)
{
    return filter.isEmpty() || name.contains(filter, Qt::CaseInsensitive);
}

QList<SFTPItem> displayedItems(const QList<SFTPItem> &items, const QString &filter, SFTPSortOrder order,
                               const QHash<QString, FolderSizeState> &folderSizes)
{
    QList<SFTPItem> folders;
    QList<SFTPItem> others;
    for (const SFTPItem &item : items)
        if (matchesSFTPFilter(item.name, filter))
            (item.isDirectory ? folders : others).append(item);

    const auto folderSize = [&](const SFTPItem &item) -> qint64 {
        const auto found = folderSizes.constFind(item.path);
        if (found != folderSizes.cend() && found->state == FolderSizeState::Case::calculated)
            return found->bytes;
        return order.ascending ? std::numeric_limits<qint64>::max() : -1;
    };
    // Keys are computed once per row, not per comparison; equal keys keep the listing's order.
    const auto sortBy = [&](QList<SFTPItem> &group, auto keyOf) {
        using Key = decltype(keyOf(group.first()));
        QList<std::pair<Key, qsizetype>> keyed;
        keyed.reserve(group.size());
        for (qsizetype i = 0; i < group.size(); ++i)
            keyed.append({keyOf(group[i]), i});
        std::stable_sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) {
            return order.ascending ? a.first < b.first : b.first < a.first;
        });
        QList<SFTPItem> sorted;
        sorted.reserve(group.size());
        for (const auto &entry : keyed)
            sorted.append(group[entry.second]);
        group = std::move(sorted);
    };
    const auto sortGroup = [&](QList<SFTPItem> &group, bool isFolders) {
        if (group.isEmpty())
            return;
        switch (order.key) {
        case SFTPSortKey::name:
            return sortBy(group, [](const SFTPItem &item) { return item.name; });
        case SFTPSortKey::size:
            return sortBy(group, [&](const SFTPItem &item) { return isFolders ? folderSize(item) : item.size; });
        case SFTPSortKey::kind:
            return sortBy(group, [](const SFTPItem &item) { return item.kindLabel(); });
        case SFTPSortKey::modified:
            return sortBy(group, [](const SFTPItem &item) { return item.modified; });
        }
    };
    sortGroup(folders, true);
    sortGroup(others, false);
    return folders + others;
}

} // namespace obre
