/*
 * Reads iTerm2's preferences plist and makes a summary with a full terminal theme from each usable
 * profile. loadITermProfiles reads the file, parseITermPreferences checks its structure, and
 * parseITermProfile builds one theme through iTermColor. A wrong structure yields an empty list, a
 * profile without id, name, background or foreground is skipped, and other missing colours are
 * filled in. An unreadable file also gives an empty list, so the result alone doesn't tell it from
 * one without profiles.
 */
#include "terminal/ITermProfileImport.h"

#include <QColorSpace>
#include <QColorTransform>
#include <QDir>
#include <QFile>

#include <plist/plist.h>

#include <cstdlib>
#include <memory>

namespace obre {

namespace {

// Frees a whole plist tree, so only the root may be held this way. Nodes obtained by
// plist_dict_get_item or plist_array_get_item belong to the tree and must not be freed or outlive
// it.
struct PlistFree {
    void operator()(void *node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

std::optional<QString> stringValue(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    // libplist hands out a copy that the caller must free; it is released once QString has its
    // own.
    char *text = nullptr;
    plist_get_string_val(node, &text);
    if (!text)
        return std::nullopt;
    const QString value = QString::fromUtf8(text);
    std::free(text);
    return value;
}

double numberValue(plist_t node, double fallback)
{
    if (!node)
        return fallback;
    switch (plist_get_node_type(node)) {
    case PLIST_REAL: {
        double value = fallback;
        plist_get_real_val(node, &value);
        return value;
    }
    // A component stored as the integer 1 instead of the real 1.0 arrives as this type and must
    // count too. Other types give the fallback.
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return double(value);
    }
    default:
        return fallback;
    }
}

// A colour dictionary: components default to 0 (alpha 1), the space to sRGB; "P3" is Display
// P3, converted to (extended) sRGB here since that is how colours are kept and drawn.
std::optional<QColor> iTermColor(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_DICT)
        return std::nullopt;
    const double red = numberValue(plist_dict_get_item(node, "Red Component"), 0);
    const double green = numberValue(plist_dict_get_item(node, "Green Component"), 0);
    const double blue = numberValue(plist_dict_get_item(node, "Blue Component"), 0);
    const double alpha = numberValue(plist_dict_get_item(node, "Alpha Component"), 1);
    const QString space = stringValue(plist_dict_get_item(node, "Color Space")).value_or(QStringLiteral("sRGB"));
    QColor color = QColor::fromRgbF(float(red), float(green), float(blue), float(alpha));
    if (space == QLatin1String("P3")) {
        static const QColorTransform toSRgb =
            QColorSpace(QColorSpace::DisplayP3).transformationToColorSpace(QColorSpace(QColorSpace::SRgb));
        color = toSRgb.map(color);
        // Sets the dictionary's alpha again, so that the colour conversion has no say in it.
        color.setAlphaF(float(alpha));
    }
    return color;
}

std::optional<ITermProfileSummary> parseITermProfile(plist_t profile)
{
    const auto guid = stringValue(plist_dict_get_item(profile, "Guid"));
    const auto name = stringValue(plist_dict_get_item(profile, "Name"));
    if (!guid || !name)
        return std::nullopt;
    const auto background = iTermColor(plist_dict_get_item(profile, "Background Color"));
    const auto foreground = iTermColor(plist_dict_get_item(profile, "Foreground Color"));
    if (!background || !foreground)
        return std::nullopt;
    const QColor cursor = iTermColor(plist_dict_get_item(profile, "Cursor Color")).value_or(*foreground);

    // Usable entries close up in order; the rest of the 16 come from iTerm2 Default.
    QList<QColor> found;
    // If only "Ansi 0 Color" and "Ansi 2 Color" are usable, found has two entries: colour 2 moves
    // to slot 1, and slots 2 to 15 take the defaults.
    for (int n = 0; n < 16; ++n) {
        const QByteArray key = "Ansi " + QByteArray::number(n) + " Color";
        if (const auto color = iTermColor(plist_dict_get_item(profile, key.constData())))
            found << *color;
    }
    const QList<QColor> &defaults = TerminalTheme::theme(defaultTerminalThemeId, {}).ansi;
    QList<QColor> palette;
    for (int i = 0; i < 16; ++i)
        palette << (i < found.size() ? found.at(i) : defaults.at(i));

    ITermProfileSummary summary;
    summary.id = *guid;
    summary.name = *name;
    // Built from the Guid, so importing the same profile again gives the same theme id even after
    // it was renamed.
    summary.theme = {QStringLiteral("iterm.import.") + *guid,
                     QStringLiteral("iTerm2 \u00B7 ") + *name,
                     *background,
                     *foreground,
                     cursor,
                     palette};
    return summary;
}

} // namespace

QString defaultITermPreferencesPath()
{
    return QDir::homePath() + QStringLiteral("/Library/Preferences/com.googlecode.iterm2.plist");
}

QString abbreviatedHomePath(const QString &path)
{
    // The trailing slash keeps a sibling out: with home "/Users/a", "/Users/a/x" becomes "~/x" but
    // "/Users/ab/x" stays whole.
    const QString home = QDir::homePath() + QLatin1Char('/');
    return path.startsWith(home) ? QStringLiteral("~/") + path.mid(home.size()) : path;
}

QString iTermProfilesUnreadableMessage(const QString &path)
{
    return QStringLiteral("iTerm2 plist not found or unreadable at ") + abbreviatedHomePath(path);
}

QList<ITermProfileSummary> parseITermPreferences(const QByteArray &data)
{
    // The parser takes a 32-bit length, so larger data would be cut by the cast below.
    if (data.isEmpty() || data.size() > std::numeric_limits<uint32_t>::max())
        return {};
    plist_t parsed = nullptr;
    plist_from_memory(data.constData(), uint32_t(data.size()), &parsed);
    // Takes ownership before the first check, so the early returns free the tree as well.
    const PlistPtr root(parsed);
    if (!parsed || plist_get_node_type(parsed) != PLIST_DICT)
        return {};
    plist_t bookmarks = plist_dict_get_item(parsed, "New Bookmarks");
    if (!bookmarks || plist_get_node_type(bookmarks) != PLIST_ARRAY)
        return {};
    const uint32_t count = plist_array_get_size(bookmarks);
    // One entry that isn't a dictionary rejects the whole list. parseITermProfile looks up keys
    // without testing the type and relies on this pass.
    for (uint32_t i = 0; i < count; ++i) {
        if (plist_get_node_type(plist_array_get_item(bookmarks, i)) != PLIST_DICT)
            return {};
    }
    QList<ITermProfileSummary> profiles;
    for (uint32_t i = 0; i < count; ++i) {
        if (auto profile = parseITermProfile(plist_array_get_item(bookmarks, i)))
            profiles << *profile;
    }
    return profiles;
}

QList<ITermProfileSummary> loadITermProfiles(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parseITermPreferences(file.readAll());
}

} // namespace obre
