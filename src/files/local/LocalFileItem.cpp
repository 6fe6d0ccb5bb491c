/*
 * Turns one listed item into what its row shows: a kind label, an icon name and tint, the
 * permission letters, a byte count and a date. Label, icon and tint go by the extension in the
 * name, not by the content, and draw on the same extension lists, so adding to one list can change
 * more than one of them. In each chain of tests the first match wins, so their order matters.
 */
#include "files/local/LocalFileItem.h"

#include <QLocale>

#include <array>

namespace obre::localfiles {

using namespace Qt::StringLiterals;

namespace {

// Only the last part counts, in lower case: a.TAR.GZ gives gz, while .bashrc and a name ending in
// a dot give an empty string.
QString extensionOf(const LocalFileItem &item)
{
    const QString name = item.url.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // A leading dot names a hidden file, not an extension.
    return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}

// Matches exactly, so the lists have to be lower case, as extensionOf() returns.
bool among(const QString &ext, std::initializer_list<QStringView> list)
{
    return std::find(list.begin(), list.end(), QStringView(ext)) != list.end();
}

const std::initializer_list<QStringView> imageExtensions = {u"png", u"jpg", u"jpeg", u"gif", u"webp", u"heic", u"tiff"};
const std::initializer_list<QStringView> videoExtensions = {u"mp4", u"mov", u"avi", u"mkv", u"m4v"};
const std::initializer_list<QStringView> audioExtensions = {u"mp3", u"wav", u"flac", u"aac", u"m4a"};
// Without 7z, which kindLabel() adds for itself: such a file is labelled Archive but has the plain
// document icon and tint.
const std::initializer_list<QStringView> archiveSymbolExtensions = {u"zip", u"tar", u"gz", u"bz2", u"xz"};

} // namespace

QString kindLabel(const LocalFileItem &item)
{
    // Links are tested before folders here, and after them for the icon and tint: an item that is
    // both reads Alias but looks like a folder.
    if (item.isSymlink)
        return u"Alias"_s;
    if (item.isDirectory)
        return u"Folder"_s;
    const QString ext = extensionOf(item);
    if (ext == u"pdf")
        return u"PDF"_s;
    if (among(ext, imageExtensions))
        return u"Image"_s;
    if (among(ext, videoExtensions))
        return u"Video"_s;
    if (among(ext, audioExtensions))
        return u"Audio"_s;
    if (among(ext, archiveSymbolExtensions) || ext == u"7z")
        return u"Archive"_s;
    if (ext == u"swift")
        return u"Swift"_s;
    if (ext == u"py")
        return u"Python"_s;
    if (among(ext, {u"js", u"ts", u"jsx", u"tsx"}))
        return u"JS/TS"_s;
    if (ext == u"json")
        return u"JSON"_s;
    if (ext == u"xml")
        return u"XML"_s;
    if (among(ext, {u"html", u"htm"}))
        return u"HTML"_s;
    if (among(ext, {u"txt", u"md", u"rtf"}))
        return u"Text"_s;
    if (among(ext, {u"sh", u"bash", u"zsh"}))
        return u"Script"_s;
    // The limit keeps a long tail after a dot out of the label: blend gives BLEND File, a tail of
    // nine characters just File.
    if (!ext.isEmpty() && ext.size() <= 8)
        return ext.toUpper() + u" File"_s;
    return u"File"_s;
}

QString iconSymbolName(const LocalFileItem &item)
{
    if (item.isDirectory)
        return u"folder.fill"_s;
    if (item.isSymlink)
        return u"arrow.right.square.fill"_s;
    const QString ext = extensionOf(item);
    if (ext == u"pdf")
        return u"doc.richtext.fill"_s;
    if (among(ext, imageExtensions))
        return u"photo.fill"_s;
    if (among(ext, videoExtensions))
        return u"film.fill"_s;
    if (among(ext, audioExtensions))
        return u"music.note"_s;
    if (among(ext, archiveSymbolExtensions))
        return u"archivebox.fill"_s;
    if (among(ext, {u"swift", u"py", u"js", u"ts", u"json", u"xml", u"html", u"sh", u"bash"}))
        return u"doc.text.fill"_s;
    return u"doc.fill"_s;
}

Rgb iconTintColor(const LocalFileItem &item)
{
    if (item.isDirectory)
        return {0.39, 0.71, 0.96};
    if (item.isSymlink)
        return {0.65, 0.54, 0.98};
    const QString ext = extensionOf(item);
    if (ext == u"pdf")
        return {0.99, 0.50, 0.50};
    if (among(ext, imageExtensions))
        return {0.20, 0.83, 0.60};
    if (among(ext, videoExtensions))
        return {0.96, 0.62, 0.04};
    if (among(ext, archiveSymbolExtensions))
        return {0.98, 0.57, 0.22};
    if (ext == u"swift")
        return {0.98, 0.54, 0.42};
    if (ext == u"py")
        return {0.38, 0.65, 0.98};
    return {0.58, 0.64, 0.72};
}

QString permissionText(uint mode)
{
    // bits and letters run in parallel, from owner read down to others execute: 0640 gives
    // rw-r-----. Mode bits above these nine are ignored.
    static constexpr std::array<uint, 9> bits{0400, 0200, 0100, 040, 020, 010, 04, 02, 01};
    static constexpr char letters[] = "rwxrwxrwx";
    QString text(9, u'-');
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (mode & bits[i])
            text[qsizetype(i)] = QChar::fromLatin1(letters[i]);
    return text;
}

QString formatByteCount(qint64 bytes)
{
    if (bytes == 1)
        return u"1 byte"_s;
    if (bytes < 1000 && bytes > -1000)
        return u"%1 bytes"_s.arg(bytes);
    static constexpr std::array<const char16_t *, 6> units{u"KB", u"MB", u"GB", u"TB", u"PB", u"EB"};
    double value = double(bytes);
    std::size_t unit = 0;
    value /= 1000.0;
    // Steps up at 999.95 because one decimal place would round it to 1000.0: 999,950,000 bytes
    // come to 999.95 MB and show as 1.0 GB. The last unit takes whatever is left.
    while (std::abs(value) >= 999.95 && unit + 1 < units.size()) {
        value /= 1000.0;
        ++unit;
    }
    // Whole kilobytes, one decimal place above.
    const int decimals = unit == 0 ? 0 : 1;
    return QLocale().toString(value, 'f', decimals) + u' ' + QString::fromUtf16(units[unit]);
}

QString formatModifiedDate(const QDateTime &date)
{
    // Qt has no medium style: the month's short name, in the order the locale writes dates.
    const QLocale locale;
    // Only the first letter of the short pattern decides, so a locale that begins with the year
    // gets the month first.
    const bool dayFirst = locale.dateFormat(QLocale::ShortFormat).startsWith(u'd');
    return locale.toString(date.toLocalTime().date(), dayFirst ? u"d MMM yyyy"_s : u"MMM d, yyyy"_s);
}

} // namespace obre::localfiles
