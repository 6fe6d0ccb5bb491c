#pragma once

#include "platform/terminal/ui/TerminalView.h"
#include "terminal/TerminalPreferences.h"

#include <QFont>
#include <QStringList>

#include <functional>

namespace obre {

// The font name tried first for a family: the table's PostScript name, else the family itself.
QString terminalFontPostScriptName(const QString &family);

// The Linux fonts that stand in for a family this system does not have (the Mac families the
// settings offer), tried before the general chain below; empty for other families.
QStringList terminalFontSubstitutes(const QString &family);

// Which installed font a terminal uses for the family: the PostScript name, the family, its
// substitutes, then "SFMono-Regular" and the monospaced families Linux distributions ship;
// empty: none of them is installed (the desktop's fixed-width font).
QString terminalFontName(const QString &family, const std::function<bool(const QString &name)> &installed);
inline const QStringList terminalFallbackFonts = {QStringLiteral("SFMono-Regular"), QStringLiteral("DejaVu Sans Mono"),
                                                  QStringLiteral("Liberation Mono"), QStringLiteral("Noto Sans Mono")};

// Sets the terminal font at the size, chosen as above among the installed fonts.
void applyFont(TerminalView &view, double pointSize, const QString &family);
QFont terminalFontFor(const QString &family, double pointSize);

// Theme colours, the 16-colour palette, the cursor style and Alt as Meta. Read once, when a
// terminal is made: later changes of the settings reach only new terminals.
void applyTerminalAppearance(TerminalView &view, const TerminalPreferences &preferences);
TerminalView::CursorStyle cursorStyleFor(TerminalPreferences::CursorShape shape, bool blink);

} // namespace obre
