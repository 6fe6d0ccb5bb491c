#include "terminal/ui/TerminalAppearance.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>

namespace obre {

QString terminalFontPostScriptName(const QString &family)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("MesloLGS NF"), QStringLiteral("MesloLGS-NF-Regular")},
        {QStringLiteral("SF Mono"), QStringLiteral("SFMono-Regular")},
        {QStringLiteral("Menlo"), QStringLiteral("Menlo-Regular")},
        {QStringLiteral("Monaco"), QStringLiteral("Monaco")},
        {QStringLiteral("Courier New"), QStringLiteral("CourierNewPSMT")},
    };
    return names.value(family, family);
}

QString terminalFontName(const QString &family, const std::function<bool(const QString &name)> &installed)
{
    const QString postScriptName = terminalFontPostScriptName(family);
    if (installed(postScriptName))
        return postScriptName;
    if (installed(family))
        return family;
    for (const QString &fallback : terminalFallbackFonts) {
        if (installed(fallback))
            return fallback;
    }
    return {};
}

QFont terminalFontFor(const QString &family, double pointSize)
{
    const QString name =
        terminalFontName(family, [](const QString &candidate) { return QFontDatabase::hasFamily(candidate); });
    QFont font = name.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont(name);
    font.setStyleHint(QFont::Monospace);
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
