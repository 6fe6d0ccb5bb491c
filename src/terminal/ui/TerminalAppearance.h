#pragma once

#include "platform/terminal/ui/TerminalView.h"
#include "terminal/TerminalPreferences.h"

#include <QFont>

namespace obre {

// Sets the terminal font at the size: the preferred family, else the desktop's fixed-width font.
void applyFont(TerminalView &view, double pointSize,
               const TerminalPreferences &preferences = TerminalPreferences::current());
QFont terminalFontFor(const QString &family, double pointSize);

// Theme colours, the 16-colour palette, the cursor style and Alt as Meta.
void applyTerminalAppearance(TerminalView &view,
                             const TerminalPreferences &preferences = TerminalPreferences::current());
TerminalView::CursorStyle cursorStyleFor(TerminalPreferences::CursorShape shape, bool blink);

} // namespace obre
