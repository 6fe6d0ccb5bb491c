#pragma once

#include "terminal/TerminalLaunch.h"

#include <functional>
#include <optional>

namespace obre {

// A program a terminal tab runs in place of a shell (kubectl exec into a container, say),
// given as its argument list: nothing of it passes through a shell.
struct TerminalProgram {
    TerminalCommand command;
    // Told once, when the program ends: its exit code, nothing when a signal ended it.
    std::function<void(std::optional<int> exitCode)> onExit;
};

// `program` with `arguments` in the application's environment plus TERM and COLORTERM.
TerminalCommand terminalProgramCommand(const QString &program, const QStringList &arguments);

} // namespace obre
