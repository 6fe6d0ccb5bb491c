#include "terminal/TerminalLauncher.h"

#include "security/AskpassSetup.h"
#include "security/InteractiveSSHRegistry.h"
#include "terminal/SSHConnectGate.h"
#include "terminal/TerminalLaunchGates.h"
#include "terminal/TerminalPreferences.h"
#include "terminal/TerminalSession.h"

#include <QPointer>
#include <QProcessEnvironment>

namespace obre {

namespace {

void reportLaunchFailure(TerminalSession &terminal, const QString &reason)
{
    terminal.feedText(QStringLiteral("\033[31m• %1\033[0m\r\n").arg(reason));
}

void startCommand(TerminalSession &terminal, const TerminalCommand &command)
{
    QPointer<TerminalSession> target(&terminal);
    terminal.startWhenPlaced([target, command] {
        if (!target)
            return;
        const auto started = target->start(command.program, command.arguments, command.environment, command.workingDirectory);
        target->setLaunch(started ? TerminalSession::Launch::started : TerminalSession::Launch::failed);
        if (!started)
            reportLaunchFailure(*target, QStringLiteral("Could not start %1.").arg(command.program));
    });
}

bool usableSecretRef(const Session &session)
{
    if (!session.secretRef)
        return false;
    QString ref = *session.secretRef;
    ref.remove(QLatin1Char(' ')).remove(QLatin1Char('\t'));
    return !ref.isEmpty();
}

QCoro::Task<void> startWithVaultPassword(Session session, QPointer<TerminalSession> terminal)
{
    const auto resolve = TerminalLaunchConfig::shared().resolveSessionSecret;
    const std::optional<QString> password = co_await resolve(session);
    if (!terminal)
        co_return;
    QStringList extra;
    if (password && !password->isEmpty()) {
        const AskpassSetup materials =
            AskpassSetup::make(*password, QStringLiteral("ssh[") + session.host + QLatin1Char(']'));
        terminal->setVaultAskpass(materials);
        for (auto it = materials.env.cbegin(); it != materials.env.cend(); ++it)
            extra << it.key() + QLatin1Char('=') + it.value();
    }
    startSSHProcess(session, *terminal, extra);
}

QCoro::Task<void> runConnectGate(Session session, QPointer<TerminalSession> terminal)
{
    TerminalGateDisplay display;
    display.write = [terminal](const QString &text) {
        if (terminal)
            terminal->feedText(text);
    };
    display.isInWindow = [terminal] { return !terminal.isNull(); };
    const auto outcome = co_await SSHConnectGate::run(session, display, terminal.data(), QStringLiteral("terminalTab"),
                                                      TerminalLaunchConfig::shared().reachability);
    if (!terminal)
        co_return;
    if (outcome == SSHConnectGate::Outcome::allowed)
        startShellProcess(session, *terminal);
    else
        terminal->setLaunch(TerminalSession::Launch::refused);
}

} // namespace

TerminalLaunchConfig &TerminalLaunchConfig::shared()
{
    static TerminalLaunchConfig config;
    return config;
}

void installInteractiveSSHRegistry()
{
    auto factory = []() -> std::shared_ptr<InteractiveTerminal> {
        auto *terminal = new TerminalSession;
        // Nobody shows these terminals before their child starts: a usual grid.
        terminal->resize(24, 80);
        // The registry holds the terminal; deleteLater lets pending output and exit handling finish.
        return std::shared_ptr<InteractiveTerminal>(
            terminal, [](InteractiveTerminal *t) { static_cast<TerminalSession *>(t)->deleteLater(); });
    };
    auto start = [](const Session &session, InteractiveTerminal &terminal) {
        if (auto *shell = dynamic_cast<TerminalSession *>(&terminal))
            startShellProcess(session, *shell);
    };
    auto launch = [gated = gatedLaunch(start)](Session session,
                                               std::shared_ptr<InteractiveTerminal> terminal) -> QCoro::Task<bool> {
        const QPointer<TerminalSession> shell = dynamic_cast<TerminalSession *>(terminal->object());
        if (shell)
            shell->setLaunch(TerminalSession::Launch::waiting);
        const bool started = co_await gated(std::move(session), std::move(terminal));
        if (!started && shell)
            shell->setLaunch(TerminalSession::Launch::refused);
        co_return started;
    };
    InteractiveSSHRegistry::setShared(std::make_unique<InteractiveSSHRegistry>(factory, launch));
}

void startShellProcess(const Session &session, TerminalSession &terminal, const QStringList &program)
{
    terminal.setLaunch(TerminalSession::Launch::waiting);
    const TerminalLaunchConfig &config = TerminalLaunchConfig::shared();
    if (session.type == SessionType::local && !program.isEmpty()) {
        startCommand(terminal, TerminalLaunch::localProgramCommand(QProcessEnvironment::systemEnvironment(), program));
        return;
    }
    if (session.type == SessionType::local) {
        TerminalLaunch::LocalShellOptions options = config.local;
        if (!TerminalPreferences::shared().useBundledP10k())
            options.useBundledShellConfiguration = false;
        startCommand(terminal, TerminalLaunch::localShellCommand(QProcessEnvironment::systemEnvironment(), options));
        return;
    }
    if (usableSecretRef(session) && config.resolveSessionSecret) {
        startWithVaultPassword(session, QPointer(&terminal));
        return;
    }
    startSSHProcess(session, terminal);
}

void startSSHProcess(const Session &session, TerminalSession &terminal, const QStringList &extraEnvironment)
{
    const QString remoteSessionId = TerminalLaunch::newRemoteSessionId();
    terminal.setRemoteSessionId(remoteSessionId);
    const auto command =
        TerminalLaunch::sshCommand(session, remoteSessionId, extraEnvironment, TerminalLaunchConfig::shared().ssh);
    if (!command) {
        terminal.setLaunch(TerminalSession::Launch::failed);
        reportLaunchFailure(terminal, command.error().description());
        return;
    }
    startCommand(terminal, *command);
}

void prepareTerminal(const Session &session, TerminalSession &terminal,
                     std::function<void(const QString &path)> onPwdChange)
{
    if (session.type == SessionType::ssh)
        terminal.setCredentialSession(session);
    terminal.setOnPwdChange(std::move(onPwdChange));
    terminal.setContextDetector(std::make_unique<TerminalContextDetector>(session.id));
}

void launchThroughGates(const Session &session, TerminalSession &terminal, const QStringList &program)
{
    if (!SSHConnectGate::applies(session)) {
        startShellProcess(session, terminal, program);
        return;
    }
    terminal.setLaunch(TerminalSession::Launch::waiting);
    runConnectGate(session, QPointer(&terminal));
}

} // namespace obre
