#include "terminal/TerminalPreferences.h"

namespace obre {

TerminalTheme TerminalTheme::defaultTheme()
{
    TerminalTheme theme;
    theme.id = QStringLiteral("default");
    theme.background = QColor(0x1e, 0x1e, 0x1e);
    theme.foreground = QColor(0xe5, 0xe5, 0xe5);
    theme.cursor = QColor(0xe5, 0xe5, 0xe5);
    for (const char *hex : {"#000000", "#cd3131", "#0dbc79", "#e5e510", "#2472c8", "#bc3fbc", "#11a8cd", "#e5e5e5",
                            "#666666", "#f14c4c", "#23d18b", "#f5f543", "#3b8eea", "#d670d6", "#29b8db", "#ffffff"})
        theme.ansi << QColor(QLatin1String(hex));
    return theme;
}

TerminalPreferences TerminalPreferences::current()
{
    return {};
}

TerminalTheme TerminalPreferences::theme(const QString &id)
{
    (void)id;
    return TerminalTheme::defaultTheme();
}

} // namespace obre
