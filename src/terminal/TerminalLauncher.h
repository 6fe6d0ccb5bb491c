#pragma once

#include "model/Session.h"
#include "security/VaultClient.h"
#include "terminal/TerminalLaunch.h"
#include "model/TerminalProgram.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace obre {

class AuditLogStore;
class InteractiveSSHRegistry;
class ReachabilityCoordinator;
class SecurityPolicy;
class ShellPrompts;
class TerminalPreferences;
class TerminalSession;

// What terminal launches use around the command lines: the options of the ssh and local shell
// command lines, the Vault password lookup and the reachability coordinator. The program's
// is made by its composition root; tests make their own.
struct TerminalLaunchConfig {
    TerminalLaunch::SSHOptions ssh;
    TerminalLaunch::LocalShellOptions local;
    // The password of a session naming a Vault secret; nothing: ssh asks in the terminal.
    // When empty, the secret is read from Vault through `vault`.
    std::function<QCoro::Task<std::optional<QString>>(Session session)> resolveSessionSecret;
    // Where that secret is read; none: no secret is read and ssh asks.
    std::function<VaultContext()> vault;
    ReachabilityCoordinator *reachability = nullptr; // none: a remote host's shell never starts
    AuditLogStore *audit = nullptr;                   // none: the shared audit log
    ShellPrompts *prompts = nullptr;                  // none: nobody asks whether a shell prompt shows
    TerminalPreferences *preferences = nullptr;       // none: the local shell as `local` says
    // Whether PROD shells ask first and saved passwords may be read; none: the policy's defaults.
    SecurityPolicy *policy = nullptr;
};

// Starts the tab's child in the terminal: the local shell for a Local session, ssh for every
// other type (after the Vault password lookup when the session names a secret).
void startShellProcess(const Session &session, TerminalSession &terminal, const TerminalLaunchConfig &config);
// ssh with the shared control socket and the rc file; extraEnvironment (KEY=VALUE) follows
// TERM and LANG. A host or user the validator refuses is explained in the terminal.
void startSSHProcess(const Session &session, TerminalSession &terminal, const TerminalLaunchConfig &config,
                     const QStringList &extraEnvironment = {});

// Starts the program in the terminal in place of a shell (once the attached view has its size);
// a program that cannot start is explained in the terminal. Its onExit hears of its end.
void startProgramProcess(const TerminalProgram &program, TerminalSession &terminal);

// Sets the terminal up for the session: working-directory reports, the context detector, the
// sudo fallback scope.
void prepareTerminal(const Session &session, TerminalSession &terminal,
                     std::function<void(const QString &path)> onPwdChange, const TerminalLaunchConfig &config);
// Launches the terminal's child: a Local or Telnet child at once, an SSH one after the
// reachability gate allows it; either waits for the size of a view attached and not yet laid
// out.
void launchThroughGates(const Session &session, TerminalSession &terminal, const TerminalLaunchConfig &config);

// The interactive SSH terminals runbook steps share: terminal sessions, started by
// startShellProcess once the PROD and reachability gates allow them. The config outlives
// the registry.
std::unique_ptr<InteractiveSSHRegistry> makeInteractiveSSHRegistry(const TerminalLaunchConfig &config);

} // namespace obre
