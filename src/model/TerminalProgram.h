#pragma once

#include "model/TerminalCommand.h"

#include <QCoro/QCoroTask>
#include <QUuid>

#include <functional>
#include <optional>

namespace obre {

// A program a terminal tab runs in place of a shell (kubectl exec into a container, say),
// given as its argument list: nothing of it passes through a shell.
struct TerminalProgram {
    TerminalCommand command;
    // Told once, when the program ends: its exit code, nothing when a signal ended it.
    std::function<void(std::optional<int> exitCode)> onExit;
    // Asked before the program runs again (the tab reconnects); false: it does not run, and
    // the terminal says so. None: it runs again as it is.
    std::function<QCoro::Task<bool>()> admitRerun;
    // Set by the window model when the tab reconnects.
    bool rerun = false;
    // The badge of the tab in place of "LOCAL": the environment of what the program reaches
    // ("PROD" for a shell in a PROD cluster's pod). None: a local program.
    std::optional<QString> environmentLabel {};
    // The saved cluster the program reaches (a shell in one of its pods): the tab shows the
    // cluster's provider. None: no cluster.
    std::optional<QUuid> kubernetesClusterId {};
    // That cluster's name, for the tab's breadcrumb and address.
    std::optional<QString> kubernetesClusterName {};
};

// `program` (a bare name is looked up on PATH) with `arguments` in the application's environment
// plus TERM and COLORTERM.
TerminalCommand terminalProgramCommand(const QString &program, const QStringList &arguments);

} // namespace obre
