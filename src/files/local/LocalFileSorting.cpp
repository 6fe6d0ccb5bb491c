/*
 * Orders a listing by the column the user chose and computes the width of the name column. Folders
 * are separated from files before the chosen key is compared, so the direction affects only the
 * order within each group. Folder sizes come from a table keyed by local path, which the caller
 * fills.
 */
#include "files/local/LocalFileSorting.h"

#include <QCollator>

#include <algorithm>
#include <limits>

namespace obre::localfiles {

void sortItems(QList<LocalFileItem> &items, LocalSortKey key, bool ascending,
               const QHash<QString, FolderSizeState> &folderSizes)
{
    // Folded first: without a locale ("C") the collator's own case setting is not applied.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Stands for an item's size in comparisons. A file of unknown size counts as 0.
    const auto number = [&](const LocalFileItem &item) -> qint64 {
        if (!item.isDirectory)
            return item.size.value_or(0);
        const auto found = folderSizes.constFind(item.path());
        if (found != folderSizes.cend() && found->is(FolderSizeState::Case::calculated))
            return found->bytes;
        // The substitute depends on the direction so that unmeasured folders end up last: the
        // largest value when ascending, and -1, below any real size, when descending.
        return ascending ? std::numeric_limits<qint64>::max() : -1;
    };
    // No date counts as the distant past: 1 January of the year 1.
    const QDateTime distantPast(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    const auto dateOf = [&distantPast](const LocalFileItem &item) { return item.modified.value_or(distantPast); };
    // The comparison reads no state that changes during the sort, and equal items keep the order
    // they came in.
    std::stable_sort(items.begin(), items.end(), [&](const LocalFileItem &a, const LocalFileItem &b) {
        if (a.isDirectory != b.isDirectory)
            return a.isDirectory;
        int order = 0;
        switch (key) {
        case LocalSortKey::name:
            order = collator.compare(a.name().toCaseFolded(), b.name().toCaseFolded());
            break;
        case LocalSortKey::kind:
            order = collator.compare(kindLabel(a).toCaseFolded(), kindLabel(b).toCaseFolded());
            break;
        case LocalSortKey::modified: {
            const QDateTime da = dateOf(a), db = dateOf(b);
            order = da < db ? -1 : (db < da ? 1 : 0);
            break;
        }
        case LocalSortKey::size: {
            const qint64 na = number(a), nb = number(b);
            order = na < nb ? -1 : (nb < na ? 1 : 0);
            break;
        }
        }
        // Descending tests for order > 0 instead of negating the ascending result. Negation would
        // make equal items each come before the other, which std::stable_sort does not allow.
        return ascending ? order < 0 : order > 0;
    });
}

double fittedNameWidth(double containerWidth, double otherColumnsWidth, double minimumWidth)
{
    // With 300 taken by other columns, a container of 500 leaves 200, while one of 400 would leave
    // 100 and gets the minimum of 140 instead. The table is then wider than its container.
    return std::max(containerWidth - otherColumnsWidth, minimumWidth);
}

} // namespace obre::localfiles
