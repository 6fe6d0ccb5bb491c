/*
 * Reads a folder from disk into items and puts them in display order. The reading function first
 * resolves the folder's real path and refuses a restricted one, then walks the directory stream,
 * fills each entry from its file status and sorts the whole list at the end. On the way it can
 * pass an early sorted batch to a callback. Looking up a single file goes through the same status
 * helper, so both routes fill the fields alike.
 */
#include "files/local/LocalFileListing.h"

#include <QCollator>
#include <QDir>
#include <QTimeZone>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace obre::localfiles {

using namespace Qt::StringLiterals;

namespace {

// Fills the item from the entry's status; false when there is none to read.
bool describe(int folder, const char *name, LocalFileItem &item)
{
    struct stat own {};
    // The link itself is examined here, not its target. A link to a folder therefore ends up with
    // both isSymlink and isDirectory set, the link's own permission bits and no size.
    if (::fstatat(folder, name, &own, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    item.isSymlink = S_ISLNK(own.st_mode);
    item.permissions = permissionText(own.st_mode);
    struct stat target = own;
    // A link is described by what it points to; a broken one by itself.
    if (item.isSymlink && ::fstatat(folder, name, &target, 0) != 0)
        target = own;
    item.isDirectory = S_ISDIR(target.st_mode);
    item.size = item.isDirectory ? std::nullopt : std::optional<qint64>(target.st_size);
    // Nanoseconds are cut down to whole milliseconds, so 123456789 ns adds 123 ms.
    item.modified =
        QDateTime::fromSecsSinceEpoch(target.st_mtim.tv_sec, Qt::UTC).addMSecs(target.st_mtim.tv_nsec / 1000000);
    return true;
}

} // namespace

std::optional<LocalFileItem> describeFile(const QString &path)
{
    LocalFileItem item;
    item.url = QUrl::fromLocalFile(path);
    // AT_FDCWD makes a relative path count from the working directory; an absolute path ignores
    // it.
    if (!describe(AT_FDCWD, QFile::encodeName(path).constData(), item))
        return std::nullopt;
    return item;
}

void sortListing(QList<LocalFileItem> &items)
{
    // Folded first: without a locale ("C") the collator's own case setting is not applied.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The collation key is built once per item, not at each comparison, and the index leads back
    // to the item it belongs to.
    struct Keyed {
        QCollatorSortKey key;
        qsizetype index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(std::size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        keyed.push_back({collator.sortKey(items[i].name().toCaseFolded()), i});
    // The comparison looks up folder flags in items, so nothing may be moved out of that list
    // until the sort has finished.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed &a, const Keyed &b) {
        const bool aDir = items[a.index].isDirectory;
        const bool bDir = items[b.index].isDirectory;
        if (aDir != bDir)
            return aDir;
        return a.key.compare(b.key) < 0;
    });
    QList<LocalFileItem> sorted;
    sorted.reserve(items.size());
    // Each index occurs exactly once in keyed, so no item is moved from twice.
    for (const Keyed &k : keyed)
        sorted << std::move(items[k.index]);
    items = std::move(sorted);
}

std::expected<QList<LocalFileItem>, ListingError>
listFolder(const QString &path, const LocalFilePlaces &places,
           const std::function<void(QList<LocalFileItem>)> &firstEntries, qsizetype firstCount)
{
    // Used in error messages only. "/home/ann/docs/" gives "docs"; the root has no last component
    // and keeps "/".
    const QString folderName = path == u"/" ? path : QDir::cleanPath(path).section(u'/', -1);
    const QString real = realPath(path);
    if (places.isRestrictedRealPath(real))
        return std::unexpected(ListingError{ListingError::Kind::restricted,
                                            u"'%1' is a restricted or virtual path."_s.arg(folderName)});
    const QByteArray encoded = QFile::encodeName(path);
    DIR *dir = ::opendir(encoded.constData());
    if (!dir) {
        // errno is saved at once, because the calls that build the message may overwrite it.
        const int error = errno;
        return std::unexpected(ListingError{
            ListingError::Kind::unreadable,
            u"The folder \u201c%1\u201d could not be opened: %2."_s.arg(folderName, QString::fromLocal8Bit(std::strerror(error)))});
    }
    // The root already ends in a slash, so its entries become "/etc" and not "//etc". Item URLs
    // keep the path as it was asked for, while the restriction test needs the resolved prefix.
    const QString prefix = path.endsWith(u'/') ? path : path + u'/';
    const QString realPrefix = real.endsWith(u'/') ? real : real + u'/';
    QList<LocalFileItem> items;
    bool firstHandedOver = !firstEntries || firstCount <= 0;
    const auto handOverFirst = [&] {
        firstHandedOver = true;
        // A copy is sorted, since reading goes on appending to items. The copies keep their ids,
        // so they compare equal to the same entries in the final list.
        QList<LocalFileItem> first = items;
        sortListing(first);
        firstEntries(std::move(first));
    };
    while (const dirent *entry = ::readdir(dir)) {
        // Checked before the next entry is added, so a folder with fewer than firstCount entries
        // never calls back and its items arrive only in the result. The callback runs on the
        // reading thread.
        if (!firstHandedOver && items.size() >= firstCount)
            handOverFirst();
        const char *name = entry->d_name;
        // Only "." and ".." are skipped; names such as ".bashrc" or "..x" stay.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        LocalFileItem item;
        const QString entryPath = prefix + QFile::decodeName(name);
        item.url = QUrl::fromLocalFile(entryPath);
        // A mount point below (a network share, /run under the root) is listed but never read.
        if (places.isRestrictedRealPath(realPrefix + QFile::decodeName(name))) {
            item.isDirectory = true;
            items << std::move(item);
            continue;
        }
        // The result is not checked: an entry that vanished since it was read stays listed with
        // its URL and default fields.
        describe(::dirfd(dir), name, item);
        items << std::move(item);
    }
    ::closedir(dir);
    sortListing(items);
    return items;
}

} // namespace obre::localfiles
