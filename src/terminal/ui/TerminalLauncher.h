#pragma once

#include "model/Session.h"
#include "terminal/TerminalContext.h"
#include "terminal/TerminalLauncher.h"

#include <functional>

class QWidget;

namespace obre {

class PasswordAwareTerminalView;
class TerminalSession;

// A tab's terminal: prepareTerminal, the remote features (context stack, sudo prompts) over the
// active window, then launchThroughGates. onContextStack receives the tab's context stack.
void launchTerminal(const Session &session, TerminalSession &terminal,
                    std::function<void(const QString &path)> onPwdChange,
                    std::function<void(const TerminalContextStack &)> onContextStack);

// A view of the terminal with the font size and the terminal colours.
PasswordAwareTerminalView *makeTerminalView(TerminalSession &terminal, double fontSize, QWidget *parent = nullptr);

// The font size new terminals take: "terminalFontSize" when above 0, else 13.
double storedTerminalFontSize();

} // namespace obre
