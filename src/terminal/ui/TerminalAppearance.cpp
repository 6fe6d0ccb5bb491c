#include "terminal/ui/TerminalAppearance.h"

#include <QFontDatabase>
#include <QFontInfo>

namespace obre {

QFont terminalFontFor(const QString &family, double pointSize)
{
    if (QFontDatabase::hasFamily(family)) {
        QFont font(family);
        font.setStyleHint(QFont::Monospace);
        font.setPointSizeF(pointSize);
        return font;
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(pointSize);
    return font;
}

void applyFont(TerminalView &view, double pointSize, const TerminalPreferences &preferences)
{
    view.setTerminalFont(terminalFontFor(preferences.fontFamily, pointSize));
}

TerminalView::CursorStyle cursorStyleFor(TerminalPreferences::CursorShape shape, bool blink)
{
    using Style = TerminalView::CursorStyle;
    switch (shape) {
    case TerminalPreferences::CursorShape::bar:
        return blink ? Style::BlinkingBar : Style::SteadyBar;
    case TerminalPreferences::CursorShape::underline:
        return blink ? Style::BlinkingUnderline : Style::SteadyUnderline;
    case TerminalPreferences::CursorShape::block:
        break;
    }
    return blink ? Style::BlinkingBlock : Style::SteadyBlock;
}

void applyTerminalAppearance(TerminalView &view, const TerminalPreferences &preferences)
{
    const TerminalTheme theme = TerminalPreferences::theme(preferences.themeId);
    view.setBackgroundColor(theme.background);
    view.setForegroundColor(theme.foreground);
    view.setCursorColor(theme.cursor);
    QList<QColor> palette;
    for (const QColor &color : theme.ansi)
        palette << color.toRgb();
    view.installPalette(palette);
    view.setCursorStyle(cursorStyleFor(preferences.cursorShape, preferences.cursorBlink));
    view.setAltAsMeta(preferences.optionAsMeta);
}

} // namespace obre
