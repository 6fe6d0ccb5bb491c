// What the file browser's remote commands print (NUL-separated records): a folder's listing,
// search results, completion entries, folder sizes, a mode, an upload's outcome, ownership. One
// output goes to every reader.
#include "FuzzTarget.h"
#include "sftp/RemoteCommands.h"

namespace obre::fuzz::sftp_listing {

namespace {

bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/');
}

// Nothing listed under a folder lies outside it, and no part of a path below it climbs.
bool liesBelow(const QString &path, const QString &folder)
{
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    if (!path.startsWith(prefix))
        return false;
    const QStringList parts = path.mid(prefix.size()).split(u'/');
    return std::ranges::none_of(parts, [](const QString &part) { return part == u"." || part == u".."; });
}

} // namespace

Verdict fuzzOne(const uint8_t *data, size_t size)
{
    const QByteArray output(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QString &folder : {QStringLiteral("/srv/data"), QStringLiteral("/")}) {
        if (const auto items = remote::parseListing(output, folder)) {
            for (const SFTPItem &item : *items) {
                const bool itself = item.path == folder;
                if (!isPlainName(item.name) || (!itself && item.path != remote::childPath(folder, item.name)))
                    return QStringLiteral("an entry \"%1\" at %2 in a listing of %3").arg(item.name, item.path, folder);
                if (!itself && !liesBelow(item.path, folder))
                    return QStringLiteral("an entry of %1 outside it: %2").arg(folder, item.path);
                if (item.size < 0 || (item.isDirectory && item.isSymlink) || (!item.isSymlink && !item.linkTarget.isEmpty()))
                    return QStringLiteral("the entry %1 is torn").arg(item.path);
                if (const auto bits = remote::permissionBits(item.permissions); bits && (*bits < 0 || *bits > 07777))
                    return QStringLiteral("the mode %1 of %2").arg(*bits, 0, 8).arg(item.path);
                item.kindLabel(), item.iconName();
            }
        }
        for (const SFTPItem &item : remote::parseSearchResults(output, folder))
            if (!isPlainName(item.name) || (item.path != folder && !liesBelow(item.path, folder)))
                return QStringLiteral("a search of %1 found %2").arg(folder, item.path);
    }
    for (const RemotePathEntry &entry : remote::parseCompletionEntries(output))
        if (!isPlainName(entry.name))
            return QStringLiteral("a completion named \"%1\"").arg(entry.name);
    const QHash<QString, qint64> sizes = remote::parseFolderSizes(output);
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it)
        if (*it < 0 || *it % 1024 != 0)
            return QStringLiteral("the folder %1 measures %2 bytes").arg(it.key()).arg(*it);
    if (const auto mode = remote::parseMode(output); mode && (*mode < 0 || *mode > 07777))
        return QStringLiteral("the mode %1").arg(*mode, 0, 8);
    remote::parseBatchUploadResult(output);
    if (const auto owner = remote::parseOwnership(output))
        for (const QString &part : {owner->mode, owner->owner, owner->group})
            if (part.isEmpty() || part.contains(u' '))
                return QStringLiteral("an ownership part \"%1\"").arg(part);
    return {};
}

} // namespace obre::fuzz::sftp_listing

OBRE_FUZZ_TARGET(sftp_listing)
