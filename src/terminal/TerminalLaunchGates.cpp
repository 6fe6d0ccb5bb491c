#include "terminal/TerminalLaunchGates.h"

#include "terminal/SSHConnectGate.h"

#include <QPointer>

namespace obre {

QCoro::Task<bool> passTerminalGates(Session session, TerminalGateDisplay display, QObject *owner, QString pathTag,
                                    TerminalGateServices services)
{
    const QPointer<QObject> terminal(owner);
    if (!co_await ProdTerminalGate::authorize(session, display, services.prod))
        co_return false;
    if (!terminal)
        co_return false;
    if (!SSHConnectGate::applies(session))
        co_return true;
    if (!services.reachability)
        co_return false;
    const auto outcome = co_await SSHConnectGate::run(session, display, owner, pathTag, services.reachability);
    co_return outcome == SSHConnectGate::Outcome::allowed;
}

InteractiveSSHRegistry::Launch gatedLaunch(StartShellProcess startShellProcess, TerminalGateServices services)
{
    return [startShellProcess = std::move(startShellProcess),
            services](Session session, std::shared_ptr<InteractiveTerminal> terminal) -> QCoro::Task<bool> {
        TerminalGateDisplay display;
        const std::weak_ptr<InteractiveTerminal> weakTerminal = terminal;
        display.write = [weakTerminal](const QString &text) {
            if (const auto live = weakTerminal.lock())
                live->feed(text);
        };
        QObject *owner = terminal->object();
        terminal.reset(); // the registry keeps the terminal; the gates must not
        if (!co_await passTerminalGates(session, display, owner, QStringLiteral("interactiveSSHRegistry"), services))
            co_return false;
        const auto live = weakTerminal.lock();
        if (!live)
            co_return false;
        startShellProcess(session, *live);
        co_return true;
    };
}

} // namespace obre
