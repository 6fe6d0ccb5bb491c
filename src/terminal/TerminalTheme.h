#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace obre {

// A named terminal palette: background, foreground, cursor and the ANSI colours (0 to 7 black,
// red, green, yellow, blue, magenta, cyan, white; 8 to 15 their bright forms). Built-in and
// imported themes carry 16 colours; a stored theme carries as many as its text lists.
struct TerminalTheme {
    QString id;
    QString displayName;
    QColor background;
    QColor foreground;
    QColor cursor;
    QList<QColor> ansi;

    bool operator==(const TerminalTheme &) const = default;

    // The seven built-in themes, in the order pickers list them.
    static const QList<TerminalTheme> &builtIn();
    // The built-in themes, then the imported ones, searched by id (case matters); no match
    // gives "iterm2.default".
    static TerminalTheme theme(const QString &id, const QList<TerminalTheme> &imported);
    // The ANSI colour at the index, or the foreground when the palette is shorter.
    QColor ansiColor(int index) const;
};

inline const QString defaultTerminalThemeId = QStringLiteral("iterm2.default");

// "#" and six hexadecimal digits (either case, blanks around, "#" optional) to an sRGB colour;
// anything else gives black.
QColor terminalColor(const QString &hex);
// The sRGB text form "#RRGGBB" in upper-case digits, channels clamped to 0…255, alpha dropped.
QString terminalHexString(const QColor &color);

// The stored form of imported themes: a JSON array of objects with the keys id, displayName,
// background, foreground, cursor and ansi. Text that does not decode as a whole gives none.
QList<TerminalTheme> decodeImportedThemes(const QString &json);
QString encodeImportedThemes(const QList<TerminalTheme> &themes);

} // namespace obre
