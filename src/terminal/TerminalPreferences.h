#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace obre {

struct TerminalTheme {
    QString id;
    QColor background;
    QColor foreground;
    QColor cursor;
    QList<QColor> ansi; // 16

    static TerminalTheme defaultTheme();
};

// The terminal settings a new terminal view takes: font, theme, cursor and keyboard, and
// whether local shells use the application's shell start-up files.
struct TerminalPreferences {
    enum class CursorShape { block, bar, underline };

    QString fontFamily = QStringLiteral("MesloLGS NF");
    QString themeId = QStringLiteral("default");
    CursorShape cursorShape = CursorShape::block;
    bool cursorBlink = true;
    bool optionAsMeta = true;
    bool useBundledP10k = true;

    // The settings as stored now.
    static TerminalPreferences current();
    // The theme with this id, or the default theme.
    static TerminalTheme theme(const QString &id);
};

// The user default holding the terminal font size in points.
inline const QString terminalFontSizeKey = QStringLiteral("terminalFontSize");
inline constexpr double defaultTerminalFontSize = 13;

} // namespace obre
