#include "sftp/SFTPDisplayOrder.h"

#include "core/LocalizedSearch.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace obre {

bool matchesSFTPFilter(const QString &name, const QString &filter)
{
    return localizedCaseInsensitiveContains(name, filter);
}

QList<SFTPItem> displayedItems(const QList<SFTPItem> &items, const QString &filter, SFTPSortOrder order,
                               const QHash<QString, FolderSizeState> &folderSizes)
{
    // Rows are picked and ordered by index; each item is copied once, into the result.
    std::vector<qsizetype> folders;
    std::vector<qsizetype> others;
    folders.reserve(items.size());
    others.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        if (matchesSFTPFilter(items[i].name, filter))
            (items[i].isDirectory ? folders : others).push_back(i);

    const auto folderSize = [&](const SFTPItem &item) -> qint64 {
        const auto found = folderSizes.constFind(item.path);
        if (found != folderSizes.cend() && found->state == FolderSizeState::Case::calculated)
            return found->bytes;
        return order.ascending ? std::numeric_limits<qint64>::max() : -1;
    };
    // Keys are computed once per row, not per comparison; equal keys keep the listing's order.
    const auto sortBy = [&](std::vector<qsizetype> &group, auto keyOf) {
        using Key = decltype(keyOf(items[group.front()]));
        std::vector<std::pair<Key, qsizetype>> keyed;
        keyed.reserve(group.size());
        for (qsizetype index : group)
            keyed.emplace_back(keyOf(items[index]), index);
        std::stable_sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) {
            return order.ascending ? a.first < b.first : b.first < a.first;
        });
        for (std::size_t i = 0; i < keyed.size(); ++i)
            group[i] = keyed[i].second;
    };
    const auto sortGroup = [&](std::vector<qsizetype> &group, bool isFolders) {
        if (group.empty())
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

    QList<SFTPItem> shown;
    shown.reserve(qsizetype(folders.size() + others.size()));
    for (qsizetype index : folders)
        shown.append(items[index]);
    for (qsizetype index : others)
        shown.append(items[index]);
    return shown;
}

} // namespace obre
