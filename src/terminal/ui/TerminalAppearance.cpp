#include "terminal/ui/TerminalAppearance.h"

#include "platform/ui/DesignFont.h"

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

QStringList terminalFontSubstitutes(const QString &family)
{
    // The bundled DejaVu Sans Mono is the family MesloLGS descends from (through Menlo);
    // Liberation Mono keeps Courier New's metrics.
    static const QHash<QString, QStringList> substitutes = {
        {QStringLiteral("MesloLGS NF"), {QStringLiteral("DejaVu Sans Mono")}},
        {QStringLiteral("Courier New"), {QStringLiteral("Liberation Mono")}},
    };
    return substitutes.value(family);
}

QString terminalFontName(const QString &family, const std::function<bool(const QString &name)> &installed)
{
    QStringList candidates = {terminalFontPostScriptName(family), family};
    candidates << terminalFontSubstitutes(family) << terminalFallbackFonts;
    for (const QString &candidate : std::as_const(candidates)) {
        if (installed(candidate))
            return candidate;
    }
    return {};
}

QFont terminalFontFor(const QString &family, double pointSize)
{
    const QString name =
        terminalFontName(family, [](const QString &candidate) { return QFontDatabase::hasFamily(candidate); });
    QFont font = name.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont(name);
    font.setStyleHint(QFont::Monospace);
    // The size is the window's: pixels, as every other text of it.
    setDesignSize(font, pointSize);
    return font;
}

void applyFont(TerminalView &view, double pointSize, const QString &family)
{
    view.setTerminalFont(terminalFontFor(family, pointSize));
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
    const TerminalTheme theme = preferences.currentTheme();
    view.setBackgroundColor(theme.background.toRgb());
    view.setForegroundColor(theme.foreground.toRgb());
    view.setCursorColor(theme.cursor.toRgb());
    // A stored theme may list fewer than 16 colours: the missing ones are the foreground.
    QList<QColor> palette;
    for (int index = 0; index < 16; ++index)
        palette << theme.ansiColor(index).toRgb();
    view.installPalette(palette);
    view.setCursorStyle(cursorStyleFor(preferences.cursorShape(), preferences.cursorBlink()));
    view.setAltAsMeta(preferences.optionAsMeta());
}

} // namespace obre
