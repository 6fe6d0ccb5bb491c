#pragma once

#include <QString>

#include <functional>

namespace obre {

// Opens a new local terminal tab titled `title` in the main window and types `command` into its
// shell, so the user sees the command and everything it prints. The window installs the runner;
// without one (no window yet) nothing runs and the call answers false.
using LocalTerminalCommandRunner = std::function<bool(const QString &title, const QString &command)>;
void setLocalTerminalCommandRunner(LocalTerminalCommandRunner runner);
bool runInLocalTerminal(const QString &title, const QString &command);

} // namespace obre
