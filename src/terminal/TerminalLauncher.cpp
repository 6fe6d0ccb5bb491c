#include "terminal/TerminalLauncher.h"

#include "logging/AuditLogStore.h"
#include "security/AskpassSetup.h"
#include "security/InteractiveSSHRegistry.h"
#include "security/SecurityPolicy.h"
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

// One event per terminal whose child started: a local shell opened, or ssh on its way to the host.
void recordTerminalStarted(const Session &session, AuditLogStore *configured)
{
    AuditLogStore &audit = configured ? *configured : AuditLogStore::shared();
    const bool local = session.type == SessionType::local;
    const QString name = session.name.isEmpty() ? session.connectionLabel() : session.name;
    QMap<QString, QString> details{{QStringLiteral("sessionType"), toRaw(session.type)}};
    if (!local) {
        details.insert(QStringLiteral("host"), session.host);
        details.insert(QStringLiteral("port"), QString::number(session.port));
    }
    audit.log(AuditCategory::terminal,
              local ? QStringLiteral("terminal_opened") : QStringLiteral("ssh_connect_started"), AuditSeverity::info,
              local ? AuditTargetType::session : AuditTargetType::host, session.id, name, session.sidebarGroupName(),
              QStringLiteral("terminal"), std::nullopt,
              local ? QStringLiteral("Local terminal opened: '%1'").arg(name)
                    : QStringLiteral("SSH connection started to '%1' (%2)").arg(name, session.host),
              details, AuditResult::started);
}

// A program in place of a shell (no session) is the caller's to record.
void startCommand(TerminalSession &terminal, const TerminalCommand &command, std::optional<Session> session,
                  AuditLogStore *audit = nullptr)
{
    QPointer<TerminalSession> target(&terminal);
    terminal.startWhenPlaced([target, command, session, audit] {
        if (!target)
            return;
        const auto started = target->start(command.program, command.arguments, command.environment, command.workingDirectory);
        target->setLaunch(started ? TerminalSession::Launch::started : TerminalSession::Launch::failed);
        if (!started) {
            target->releaseVaultAskpass();
            reportLaunchFailure(*target, QStringLiteral("Could not start %1.").arg(command.program));
        }
        else if (session)
            recordTerminalStarted(*session, audit);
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

// The session's Vault secret; none (ssh asks) when the policy allows keys only or Vault does
// not give it (the lookup records why in the audit log).
QCoro::Task<std::optional<QString>> vaultSessionPassword(Session session, std::function<VaultContext()> vault,
                                                         const SecurityPolicy *policy)
{
    std::optional<QString> password;
    const bool keysOnly =
        policy ? policy->forceKeyOnlyAuthentication() : SecurityPolicy::forceKeyOnlyAuthenticationByDefault;
    if (!vault || keysOnly)
        co_return password;
    const VaultContext context = vault();
    const std::optional<VaultResult<VaultSecretValue>> resolved = co_await VaultClient::resolvePassword(session, context);
    if (resolved && resolved->has_value())
        password = (*resolved)->value;
    co_return password;
}

// The config is copied: the lookup may outlast the caller's.
QCoro::Task<void> startWithVaultPassword(Session session, QPointer<TerminalSession> terminal,
                                         TerminalLaunchConfig config)
{
    std::optional<QString> password;
    if (config.resolveSessionSecret)
        password = co_await config.resolveSessionSecret(session);
    else
        password = co_await vaultSessionPassword(session, config.vault, config.policy);
    if (!terminal)
        co_return;
    QStringList extra;
    if (password && !password->isEmpty()) {
        const QString tag = QStringLiteral("ssh[") + session.host + QLatin1Char(']');
        const AskpassSetup materials = AskpassSetup::make(*password, tag);
        terminal->setVaultAskpass(materials);
        for (auto it = materials.env.cbegin(); it != materials.env.cend(); ++it)
            extra << it.key() + QLatin1Char('=') + it.value();
    }
    startSSHProcess(session, *terminal, config, extra);
}

QCoro::Task<void> runConnectGate(Session session, QPointer<TerminalSession> terminal, TerminalLaunchConfig config)
{
    TerminalGateDisplay display;
    display.write = [terminal](const QString &text) {
        if (terminal)
            terminal->feedText(text);
    };
    display.isInWindow = [terminal] { return !terminal.isNull(); };
    const auto outcome = co_await SSHConnectGate::run(session, display, terminal.data(), QStringLiteral("makeNSView"),
                                                      config.reachability);
    if (!terminal)
        co_return;
    if (outcome == SSHConnectGate::Outcome::allowed)
        startShellProcess(session, *terminal, config);
    else
        terminal->setLaunch(TerminalSession::Launch::refused);
}

} // namespace

std::unique_ptr<InteractiveSSHRegistry> makeInteractiveSSHRegistry(const TerminalLaunchConfig &config)
{
    auto factory = []() -> std::shared_ptr<InteractiveTerminal> {
        auto *terminal = new TerminalSession;
        // Nobody shows these terminals before their child starts: a usual grid.
        terminal->resize(24, 80);
        // The registry holds the terminal; deleteLater lets pending output and exit handling finish.
        return std::shared_ptr<InteractiveTerminal>(
            terminal, [](InteractiveTerminal *t) { static_cast<TerminalSession *>(t)->deleteLater(); });
    };
    auto start = [&config](const Session &session, InteractiveTerminal &terminal) {
        if (auto *shell = dynamic_cast<TerminalSession *>(&terminal))
            startShellProcess(session, *shell, config);
    };
    auto launch = [gated = gatedLaunch(start, {{config.policy}, config.reachability})](Session session,
                                               std::shared_ptr<InteractiveTerminal> terminal) -> QCoro::Task<bool> {
        const QPointer<TerminalSession> shell = dynamic_cast<TerminalSession *>(terminal->object());
        if (shell)
            shell->setLaunch(TerminalSession::Launch::waiting);
        const bool started = co_await gated(std::move(session), std::move(terminal));
        if (!started && shell)
            shell->setLaunch(TerminalSession::Launch::refused);
        co_return started;
    };
    return std::make_unique<InteractiveSSHRegistry>(factory, launch);
}

void startShellProcess(const Session &session, TerminalSession &terminal, const TerminalLaunchConfig &config)
{
    terminal.setLaunch(TerminalSession::Launch::waiting);
    if (session.type == SessionType::local) {
        TerminalLaunch::LocalShellOptions options = config.local;
        if (config.preferences && !config.preferences->useBundledP10k())
            options.useBundledShellConfiguration = false;
        startCommand(terminal, TerminalLaunch::localShellCommand(QProcessEnvironment::systemEnvironment(), options),
                     session, config.audit);
        return;
    }
    if (usableSecretRef(session)) {
        startWithVaultPassword(session, QPointer(&terminal), config);
        return;
    }
    startSSHProcess(session, terminal, config);
}

void startSSHProcess(const Session &session, TerminalSession &terminal, const TerminalLaunchConfig &config,
                     const QStringList &extraEnvironment)
{
    const QString remoteSessionId = TerminalLaunch::newRemoteSessionId();
    terminal.setRemoteSessionId(remoteSessionId);
    const auto command =
        TerminalLaunch::sshCommand(session, remoteSessionId, extraEnvironment, config.ssh);
    if (!command) {
        terminal.setLaunch(TerminalSession::Launch::failed);
        terminal.releaseVaultAskpass();
        reportLaunchFailure(terminal, command.error().description());
        return;
    }
    startCommand(terminal, *command, session, config.audit);
}

static QCoro::Task<void> startProgramWhenAdmitted(TerminalProgram program, QPointer<TerminalSession> terminal)
{
    QCoro::Task<bool> asking = program.admitRerun();
    const bool admitted = co_await asking;
    if (!terminal)
        co_return;
    if (!admitted) {
        terminal->setLaunch(TerminalSession::Launch::refused);
        reportLaunchFailure(*terminal, QStringLiteral("Not run again: the start was refused."));
        co_return;
    }
    program.admitRerun = nullptr;
    startProgramProcess(program, *terminal);
}

void startProgramProcess(const TerminalProgram &program, TerminalSession &terminal)
{
    terminal.setLaunch(TerminalSession::Launch::waiting);
    if (program.rerun && program.admitRerun) {
        startProgramWhenAdmitted(program, QPointer(&terminal));
        return;
    }
    if (program.onExit) {
        auto onExit = program.onExit;
        QObject::connect(&terminal, &TerminalSession::processFinished, &terminal,
                         [onExit](std::optional<int> exitCode) { onExit(exitCode); }, Qt::SingleShotConnection);
    }
    startCommand(terminal, program.command, std::nullopt);
}

void prepareTerminal(const Session &session, TerminalSession &terminal,
                     std::function<void(const QString &path)> onPwdChange, const TerminalLaunchConfig &config)
{
    if (session.type == SessionType::ssh)
        terminal.setCredentialSession(session);
    terminal.setOnPwdChange(std::move(onPwdChange));
    terminal.setContextDetector(std::make_unique<TerminalContextDetector>(session.id, config.prompts));
}

void launchThroughGates(const Session &session, TerminalSession &terminal, const TerminalLaunchConfig &config)
{
    if (!SSHConnectGate::applies(session)) {
        startShellProcess(session, terminal, config);
        return;
    }
    if (!config.reachability) {
        terminal.setLaunch(TerminalSession::Launch::refused);
        return;
    }
    terminal.setLaunch(TerminalSession::Launch::waiting);
    runConnectGate(session, QPointer(&terminal), config);
}

} // namespace obre
