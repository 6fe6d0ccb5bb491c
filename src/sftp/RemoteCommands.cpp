/*
 * Builds the shell command lines that the browser runs on the remote host and turns their raw
 * output back into items, sizes, modes and results. Nothing is run here and no state changes, so a
 * result depends on the arguments alone. A command and its parser share one record layout, such as
 * the six fields per entry of a listing, so a change to one side needs the same change on the
 * other. The path helpers come first because listing, search and staging paths are built with
 * them.
 */
#include "sftp/RemoteCommands.h"

#include "core/ShellQuoting.h"
#include "terminal/TerminalContext.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace obre::remote {

namespace {

// These join the find expression unquoted, so an entry must be a plain shell word. -path matches
// the whole path: /proc is pruned, while /srv/proc is still searched.
const QStringList prunedSearchPaths{QStringLiteral("/proc"), QStringLiteral("/sys"), QStringLiteral("/dev"),
                                    QStringLiteral("/run")};

// A Unix file name cannot hold NUL, so names with newlines, tabs or spaces survive the split.
// Empty output splits into one empty field, which is dropped, so it yields no records.
QList<QByteArray> records(const QByteArray &output)
{
    QList<QByteArray> fields = output.split('\0');
    // A complete output ends with NUL, which leaves one empty field at the end.
    if (!fields.isEmpty() && fields.last().isEmpty())
        fields.removeLast();
    return fields;
}

QString modifiedText(const QByteArray &epoch)
{
    bool ok = false;
    const double seconds = epoch.toDouble(&ok);
    if (!ok || std::isnan(seconds))
        return {};
    // Any time a host can print stays a date: about 275,000 years either side of 1970.
    constexpr double limit = 8.64e12;
    // Converting an out-of-range double to qint64 is undefined, so huge and infinite values are
    // pulled in first. NaN would pass through clamp unchanged, hence the check above. The largest
    // result, 8.64e15 ms, fits a qint64.
    const double clamped = std::clamp(seconds, -limit, limit);
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(clamped * 1000.0));
    return QLocale::c().toString(when, QStringLiteral("MMM d"));
}

// Accepts exactly one path component. A name such as ".." or "a/b" would make childPath point
// somewhere other than an entry of the listed folder.
bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1StringView(".") && name != QLatin1StringView("..")
        && !name.contains(QLatin1Char('/'));
}

} // namespace

bool isRemotePath(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) && !path.contains(QChar(0));
}

QString childPath(const QString &folder, const QString &name)
{
    if (folder == QLatin1StringView("/"))
        return QLatin1Char('/') + name;
    QString base = folder;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QLatin1Char('/') + name;
}

// "/srv/a/" is trimmed to "/srv/a" and cut to "/srv". A slash at position 0 or none at all gives
// "/", so the result is never empty.
QString parentPath(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : trimmed.left(slash);
}

// "/srv/a/" gives "a". The root keeps its single slash through the trimming and gives an empty
// string, which isPlainName refuses.
QString lastComponent(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

// For a folder the first find prints nothing; for anything else the second does, as -mindepth 1
// leaves out the path itself. The first drops its errors so that a missing path is reported once,
// and the command's status is that of the second.
QString listCommand(const QString &folder)
{
    // -H follows the listed folder itself when it is a link; its entries stay unfollowed.
    // A path that is not a folder lists itself, marked "F" so that it keeps its own path.
    return QStringLiteral("LC_ALL=C find -H ") + shellQuoted(folder)
        + QStringLiteral(" -maxdepth 0 ! -type d -printf 'F%y\\0%s\\0%M\\0%T@\\0%l\\0%f\\0' 2>/dev/null;"
                         " LC_ALL=C find -H ")
        + shellQuoted(folder) + QStringLiteral(" -mindepth 1 -maxdepth 1 -printf '%y\\0%s\\0%M\\0%T@\\0%l\\0%f\\0'");
}

// navigate runs this on a background thread, so it must go on using nothing but its arguments.
// Empty output is an empty folder, not a failure.
std::optional<QList<SFTPItem>> parseListing(const QByteArray &output, const QString &folder)
{
    const QList<QByteArray> fields = records(output);
    constexpr qsizetype perEntry = 6;
    if (fields.size() % perEntry != 0)
        return std::nullopt;
    QList<SFTPItem> items;
    items.reserve(fields.size() / perEntry);
    for (qsizetype i = 0; i < fields.size(); i += perEntry) {
        const QString name = QString::fromUtf8(fields[i + 5]);
        if (!isPlainName(name))
            continue;
        SFTPItem item;
        item.name = name;
        item.path = childPath(folder, name);
        QByteArray type = fields[i];
        // "Ff" becomes "f", a plain file. The item takes the requested path, because childPath
        // would have put the name below the file itself: "/etc/hosts/hosts".
        if (type.startsWith('F')) {
            // The listed path itself (not a folder).
            type = type.mid(1);
            item.name = lastComponent(folder);
            item.path = folder;
            if (!isPlainName(item.name))
                continue;
        }
        item.isDirectory = type == "d";
        item.isSymlink = type == "l";
        bool ok = false;
        item.size = fields[i + 1].toLongLong(&ok);
        if (!ok || item.size < 0)
            item.size = 0;
        item.permissions = QString::fromUtf8(fields[i + 2]);
        item.modified = modifiedText(fields[i + 3]);
        if (item.isSymlink)
            item.linkTarget = QString::fromUtf8(fields[i + 4]);
        items.append(item);
    }
    return items;
}

// du with no operand measures the current folder, so the list must not be empty. du also fails
// when it cannot read some subfolder; the closing "true" keeps that from discarding the sizes it
// did print.
QString folderSizeCommand(const QStringList &paths)
{
    QStringList quoted;
    for (const QString &path : paths)
        quoted << shellQuoted(path);
    return QStringLiteral("LC_ALL=C du -sk0 -- ") + quoted.join(QLatin1Char(' ')) + QStringLiteral(" 2>/dev/null; true");
}

QHash<QString, qint64> parseFolderSizes(const QByteArray &output)
{
    QHash<QString, qint64> sizes;
    for (const QByteArray &record : records(output)) {
        const qsizetype tab = record.indexOf('\t');
        if (tab <= 0)
            continue;
        bool ok = false;
        // The limit is checked before the multiplication, which could otherwise overflow. A size
        // of 12 is stored as 12288 bytes, under the path exactly as du was given it, which is how
        // calculateFolderSizes finds it again.
        const qint64 kib = record.left(tab).trimmed().toLongLong(&ok);
        if (!ok || kib < 0 || kib > std::numeric_limits<qint64>::max() / 1024)
            continue;
        sizes.insert(QString::fromUtf8(record.mid(tab + 1)), kib * 1024);
    }
    return sizes;
}

bool skipsFolderSize(const QString &name)
{
    static const QStringList names{QStringLiteral("proc"),  QStringLiteral("sys"),    QStringLiteral("dev"),
                                   QStringLiteral("run"),   QStringLiteral("sysfs"),  QStringLiteral("devpts"),
                                   QStringLiteral("cgroup"), QStringLiteral("cgroup2")};
    return names.contains(name);
}

QString searchCommand(const QString &root, const QString &text)
{
    QString pattern = text;
    pattern.remove(QLatin1Char('\''));
    QStringList prune;
    for (const QString &path : prunedSearchPaths)
        prune << QStringLiteral("-path ") + path;
    // For the text "log" this matches '*log*'; wildcards typed by the user stay active, and an
    // empty text matches every name. The parentheses are quoted to keep the shell from opening a
    // subshell. -print0 belongs to the branch after -o, so a pruned folder is not printed itself.
    return QStringLiteral("LC_ALL=C find ") + shellQuoted(root) + QStringLiteral(" '(' ")
        + prune.join(QStringLiteral(" -o ")) + QStringLiteral(" ')' -prune -o -iname ")
        + shellQuoted(QLatin1Char('*') + pattern + QLatin1Char('*')) + QStringLiteral(" -print0 2>/dev/null");
}

QList<SFTPItem> parseSearchResults(const QByteArray &output, const QString &root)
{
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    QList<SFTPItem> items;
    for (const QByteArray &record : records(output)) {
        const QString path = QString::fromUtf8(record);
        // The added slash keeps "/var/log2/x" out of a search below "/var/log". The root itself is
        // let through, since find tests its name as well.
        if (path != root && !path.startsWith(prefix))
            continue;
        // "<root>/.." lies above the root however it starts; "." and ".." are never entries.
        const QStringList below = path.mid(prefix.size()).split(QLatin1Char('/'));
        if (path != root
            && std::any_of(below.cbegin(), below.cend(),
                           [](const QString &part) { return part == QLatin1StringView(".") || part == QLatin1StringView(".."); }))
            continue;
        SFTPItem item;
        item.path = path;
        item.name = lastComponent(path);
        if (!isPlainName(item.name))
            continue;
        items.append(item);
    }
    return items;
}

QString completionEntriesCommand(const QString &folder)
{
    return QStringLiteral("LC_ALL=C find -H ") + shellQuoted(folder)
        + QStringLiteral(" -mindepth 1 -maxdepth 1 -printf '%Y%f\\0'");
}

// "dsrc" is the folder src. A record with a letter but no name is dropped.
QList<RemotePathEntry> parseCompletionEntries(const QByteArray &output)
{
    QList<RemotePathEntry> entries;
    for (const QByteArray &record : records(output)) {
        // The kind's letter ("d" a folder), then the name.
        const QString name = QString::fromUtf8(record.mid(1));
        if (record.size() > 1 && isPlainName(name))
            entries.append({name, record.at(0) == 'd'});
    }
    return entries;
}

// A listing does not follow links, so a link to a folder is removed as a link and its target
// stays. Search results are not marked as folders, and plain rm refuses a folder, so deleting one
// of them cannot take a whole tree along.
QString deleteCommand(const SFTPItem &item)
{
    return (item.isDirectory ? QStringLiteral("rm -rf -- ") : QStringLiteral("rm -- ")) + shellQuoted(item.path);
}

QString renameCommand(const QString &from, const QString &to)
{
    return QStringLiteral("mv -- ") + shellQuoted(from) + QLatin1Char(' ') + shellQuoted(to);
}

QString createFileCommand(const QString &path)
{
    return QStringLiteral("touch -- ") + shellQuoted(path);
}

QString createFolderCommand(const QString &path)
{
    return QStringLiteral("mkdir -p -- ") + shellQuoted(path);
}

QString readCommand(const QString &path)
{
    return QStringLiteral("cat -- ") + shellQuoted(path);
}

std::optional<int> permissionBits(const QString &permissions)
{
    if (permissions.size() != 10)
        return std::nullopt;
    int bits = 0;
    // Each triplet: read, write, then execute, which also carries setuid, setgid or sticky
    // (lower case with execute, upper case without).
    constexpr char special[3] = {'s', 's', 't'};
    // The first character, the file type, is skipped without a check. The triplets start at
    // positions 1, 4 and 7 and are shifted by 6, 3 and 0 bits, so the "rwx" of the owner becomes
    // 0700.
    for (int triplet = 0; triplet < 3; ++triplet) {
        const QChar read = permissions.at(1 + triplet * 3);
        const QChar write = permissions.at(2 + triplet * 3);
        const QChar execute = permissions.at(3 + triplet * 3);
        const int shift = (2 - triplet) * 3;
        if (read == QLatin1Char('r'))
            bits |= 04 << shift;
        else if (read != QLatin1Char('-'))
            return std::nullopt;
        if (write == QLatin1Char('w'))
            bits |= 02 << shift;
        else if (write != QLatin1Char('-'))
            return std::nullopt;
        const QChar lower = QLatin1Char(special[triplet]);
        const QChar upper = lower.toUpper();
        if (execute == QLatin1Char('x') || execute == lower)
            bits |= 01 << shift;
        else if (execute != QLatin1Char('-') && execute != upper)
            return std::nullopt;
        // The shift gives 04000, 02000 and 01000 for the three triplets. "drwxrwxrwt" is therefore
        // 01777, and "-rwSr--r--" is 04644 because the capital letter sets no execute bit.
        if (execute == lower || execute == upper)
            bits |= 04000 >> triplet;
    }
    return bits;
}

QString modeCommand(const QString &path)
{
    // GNU stat, then the BSD form.
    const QString p = shellQuoted(path);
    return QStringLiteral("LC_ALL=C stat -L -c %a -- ") + p + QStringLiteral(" 2>/dev/null || LC_ALL=C stat -L -f %Lp -- ")
        + p;
}

std::optional<int> parseMode(const QByteArray &output)
{
    const QByteArray text = output.trimmed();
    // Five characters leave room for a leading zero, as in "01777". Longer text is some other
    // output and is refused before it is read as a number.
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    bool ok = false;
    const int bits = text.toInt(&ok, 8);
    if (!ok || bits < 0 || bits > 07777)
        return std::nullopt;
    return bits;
}

QString stagingPath(const QString &target, const QString &stagingSuffix)
{
    // A name stays within the usual 255-byte limit with the suffix added.
    return childPath(parentPath(target), hiddenPartName(lastComponent(target), stagingSuffix));
}

// Counts the bytes that the UTF-16 name will take in UTF-8 and stops before the character that
// would pass 120. Thirty emoji of 4 bytes fit exactly, and a surrogate pair is never split. The
// fixed parts add 12 bytes, which leaves 123 for the suffix.
QString hiddenPartName(const QString &name, const QString &suffix)
{
    constexpr qsizetype budget = 120;
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < name.size()) {
        const bool pair = name.at(end).isHighSurrogate() && end + 1 < name.size() && name.at(end + 1).isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(name.at(end), name.at(end + 1)) : name.at(end).unicode();
        const qsizetype width = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (bytes + width > budget)
            break;
        bytes += width;
        end += pair ? 2 : 1;
    }
    return QLatin1Char('.') + name.left(end) + QStringLiteral(".obre-") + suffix + QStringLiteral(".part");
}

QString atomicWriteCommand(const QString &target, qint64 bytes, const QString &stagingSuffix)
{
    // The number is filled in here, before paths are joined on, so a "%1" in a file name is not
    // replaced. The unquoted $(...) lets the shell drop the padding that some versions of wc
    // print.
    const QString whole = QStringLiteral("[ $(wc -c < \"$s\") -eq %1 ]").arg(bytes);
    const QString unwhole =
        QStringLiteral("rm -f -- \"$s\"; echo 'The file did not arrive whole; the original was left unchanged.' >&2; exit 1");
    // find reads a leading "-" as an option; the browser's paths are absolute anyway.
    const QString found = shellQuoted(target.startsWith(QLatin1Char('/')) ? target : QStringLiteral("./") + target);
    // The hidden copy lies in the target's own folder, so mv is a plain rename and a reader sees
    // either the old file or the new one. The mode is copied before the rename, so the new file
    // never appears with the wrong one. In the second branch the target is truncated only after
    // the byte count has matched, and r carries the status of that write past the rm.
    return QStringLiteral("t=") + shellQuoted(target) + QStringLiteral("; s=") + shellQuoted(stagingPath(target, stagingSuffix))
        // Renamed over only a missing file or a plain one of this user's with no other name, in
        // a folder this user may write to: anything else (a link, a hard-linked file, another
        // owner's file) would lose its link, its other names or its owner.
        + QStringLiteral("; if [ -w ") + shellQuoted(parentPath(target))
        + QStringLiteral(" ] && { { [ ! -e \"$t\" ] && [ ! -L \"$t\" ]; } || [ -n \"$(find ") + found
        + QStringLiteral(" -prune -type f -links 1 -user \"$(id -u)\" 2>/dev/null)\" ]; }; then if cat > \"$s\" && ")
        + whole
        + QStringLiteral(" && { [ ! -e \"$t\" ] || chmod --reference=\"$t\" -- \"$s\"; } && mv -f -- \"$s\" \"$t\"; then "
                         "exit 0; fi; ")
        + unwhole
        // Otherwise the whole text is staged privately first, then written through the existing
        // file in place.
        + QStringLiteral("; fi; s=$(mktemp) || exit 1; cat > \"$s\" && ") + whole + QStringLiteral(" || { ") + unwhole
        + QStringLiteral("; }; cat -- \"$s\" > \"$t\"; r=$?; rm -f -- \"$s\"; exit $r");
}

// The work folder is made inside the destination, so the final moves stay renames. The signal
// traps turn a hangup or interrupt into an exit, which runs the EXIT trap and removes the folder.
// After the joint mv, the second loop meets only what is left; -T keeps mv from moving a file into
// a folder of the same name. The status is 1 when any file was refused.
QString batchUploadCommand(const QString &folder, qint64 bytes, const QString &stagingSuffix)
{
    const QString prefix = shellQuoted(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
    // The three patterns cover plain names, ".x" and "..x", but never "." or "..". A pattern
    // without a match stays as literal text, which the existence tests skip; -L keeps dangling
    // links in.
    const QString entries = QStringLiteral("for n in * .[!.]* ..?*; do [ -e \"$n\" ] || [ -L \"$n\" ] || continue; ");
    // The files move over in one mv (a rename each); only those left behind are tried again
    // one by one, for the reason.
    return QStringLiteral("d=$(mktemp -d -- ")
        + shellQuoted(childPath(folder, QStringLiteral(".obre-") + stagingSuffix + QStringLiteral(".batch-XXXXXX")))
        + QStringLiteral(") || exit 1; trap 'rm -rf -- \"$d\"' EXIT; trap 'exit 1' HUP INT TERM PIPE; "
                         "if ! { cat > \"$d/a\" && [ $(wc -c < \"$d/a\") -eq %1 ] && mkdir -- \"$d/x\""
                         " && LC_ALL=C tar -x --no-same-owner -f \"$d/a\" -C \"$d/x\"; }; then"
                         " echo 'The files did not arrive whole; nothing was changed.' >&2; exit 1; fi; "
                         "rm -f -- \"$d/a\"; cd -- \"$d/x\" || exit 1; t=")
              .arg(bytes)
        + prefix + QStringLiteral("; ") + entries
        + QStringLiteral("if [ -e \"$t$n\" ]; then chmod --reference=\"$t$n\" -- \"$n\" 2>/dev/null; fi; done; "
                         "LC_ALL=C find . -mindepth 1 -maxdepth 1 -print0 | xargs -0 -r mv -f -t \"$t\" -- 2>/dev/null; "
                         "s=0; ")
        + entries
        + QStringLiteral("if ! r=$(LC_ALL=C mv -fT -- \"$n\" \"$t$n\" 2>&1); then printf 'no\\0%s\\0%s\\0' \"$n\" \"$r\";"
                         " s=1; fi; done; printf 'done\\0'; exit $s");
}

// Fields are read by position, so a refused file that is itself named "done" is not taken for the
// end. "no", "a", "Permission denied", "done" gives one refusal and a complete result. Without the
// closing "done", the refusals read so far are kept and complete stays false.
BatchUploadResult parseBatchUploadResult(const QByteArray &output)
{
    BatchUploadResult result;
    const QList<QByteArray> fields = records(output);
    for (qsizetype i = 0; i < fields.size();) {
        if (fields[i] == "done" && i + 1 == fields.size()) {
            result.complete = true;
            break;
        }
        if (fields[i] != "no" || i + 2 >= fields.size())
            break; // torn: what follows is not trusted
        result.refused.insert(QString::fromUtf8(fields[i + 1]), QString::fromUtf8(fields[i + 2]).trimmed());
        i += 3;
    }
    return result;
}

namespace {

// The empty -p matters because sudo writes its prompt to standard error, where it would mix with
// the text of a failure.
const QString sudoPrefix = QStringLiteral("sudo -S -p '' ");

} // namespace

QString sudoReadCommand(const QString &path)
{
    return sudoPrefix + QStringLiteral("cat -- ") + shellQuoted(path);
}

QString sudoCopyCommand(const QString &from, const QString &to)
{
    return sudoPrefix + QStringLiteral("cp -- ") + shellQuoted(from) + QLatin1Char(' ') + shellQuoted(to);
}

QString sudoChownCommand(const QString &owner, const QString &group, const QString &path)
{
    return sudoPrefix + QStringLiteral("chown ") + shellQuoted(owner + QLatin1Char(':') + group) + QStringLiteral(" -- ")
        + shellQuoted(path);
}

QString sudoChmodCommand(const QString &mode, const QString &path)
{
    return sudoPrefix + QStringLiteral("chmod ") + shellQuoted(mode) + QStringLiteral(" -- ") + shellQuoted(path);
}

QString ownershipCommand(const QString &path)
{
    return QStringLiteral("stat -c '%a %U %G' -- ") + shellQuoted(path);
}

// An owner or group name with a space gives more than three parts and is refused; sudoSave then
// leaves the ownership alone.
std::optional<FileOwnership> parseOwnership(const QByteArray &output)
{
    const QStringList parts = QString::fromUtf8(output).trimmed().split(QLatin1Char(' '));
    if (parts.size() != 3 || parts.contains(QString()))
        return std::nullopt;
    return FileOwnership{parts[0], parts[1], parts[2]};
}

QString sudoStagingPath(const QString &uuid)
{
    return QStringLiteral("/tmp/obre-sudo-") + uuid + QStringLiteral(".tmp");
}

// umask and set -C must come before the redirection that creates the file: the first gives it mode
// 600, the second makes the redirection fail if the file exists.
QString privateStagingWriteCommand(const QString &staging, qint64 bytes)
{
    const QString s = shellQuoted(staging);
    return QStringLiteral("umask 077; set -C; if cat > ") + s + QStringLiteral(" && [ $(wc -c < ") + s
        + QStringLiteral(") -eq %1 ]; then exit 0; fi; rm -f -- ").arg(bytes) + s
        + QStringLiteral("; echo 'The file did not arrive whole.' >&2; exit 1");
}

// With -f a file that is already gone is no error, so cleanup can run after any outcome.
QString removeFileCommand(const QString &path)
{
    return QStringLiteral("rm -f -- ") + shellQuoted(path);
}

} // namespace obre::remote
