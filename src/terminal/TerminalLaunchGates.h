#pragma once

#include "security/InteractiveSSHRegistry.h"
#include "terminal/ProdTerminalGate.h"
#include "terminal/TerminalGateDisplay.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace obre {

class ReachabilityCoordinator;

struct TerminalGateServices {
    ProdGateServices prod;
    ReachabilityCoordinator *reachability = nullptr; // none: a remote host's shell never starts
};

// The gates every terminal passes before its shell starts, for terminals that show no gate
// overlay: the PROD authentication, then the reachability verdict for remote hosts. Answers
// whether the shell may start; a refusal is explained in the terminal.
QCoro::Task<bool> passTerminalGates(Session session, TerminalGateDisplay display, QObject *owner, QString pathTag,
                                    TerminalGateServices services = {});

// The shared terminals' launch: the gates above, then startShellProcess in the terminal.
using StartShellProcess = std::function<void(const Session &session, InteractiveTerminal &terminal)>;
InteractiveSSHRegistry::Launch gatedLaunch(StartShellProcess startShellProcess, TerminalGateServices services = {});

} // namespace obre
