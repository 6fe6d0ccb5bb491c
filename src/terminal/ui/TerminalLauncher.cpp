#include "terminal/ui/TerminalLauncher.h"

#include "logging/AppLogger.h"
#include "platform/UserDefaults.h"
#include "security/AskpassSetup.h"
#include "terminal/SSHConnectGate.h"
#include "terminal/TerminalLaunchGates.h"
#include "terminal/TerminalPreferences.h"
#include "terminal/ui/PasswordAwareTerminalView.h"
#include "terminal/ui/TerminalAccessories.h"
#include "terminal/ui/TerminalAppearance.h"

#include <QPointer>
#include <QProcessEnvironment>

namespace obre {

namespace {

void reportLaunchFailure(PasswordAwareTerminalView &view, const QString &reason)
{
    view.feedText(QStringLiteral("\033[31m• %1\033[0m\r\n").arg(reason));
}

void startCommand(PasswordAwareTerminalView &view, const TerminalCommand &command)
{
    QPointer<PasswordAwareTerminalView> target(&view);
    view.startWhenPlaced([target, command] {
        if (!target)
            return;
        const auto started = target->startProcess(command.program, command.arguments, command.environment);
        if (!started)
            reportLaunchFailure(*target, QStringLiteral("Could not start %1.").arg(command.program));
    });
}

bool usableSecretRef(const Session &session)
{
    if (!session.secretRef)
        return false;
    QString ref = *session.secretRef;
    ref.remove(' ').remove('\t');
    return !ref.isEmpty();
}

QCoro::Task<void> startWithVaultPassword(Session session, QPointer<PasswordAwareTerminalView> view)
{
    const auto resolve = TerminalLaunchConfig::shared().resolveSessionSecret;
    const std::optional<QString> password = co_await resolve(session);
    if (!view)
        co_return;
    QStringList extra;
    if (password && !password->isEmpty()) {
        const AskpassSetup materials = AskpassSetup::make(*password, QStringLiteral("ssh[") + session.host + ']');
        view->vaultAskpass = materials;
        for (auto it = materials.env.cbegin(); it != materials.env.cend(); ++it)
            extra << it.key() + '=' + it.value();
    }
    startSSHProcess(session, *view, extra);
}

QCoro::Task<void> runConnectGate(Session session, QPointer<PasswordAwareTerminalView> view)
{
    TerminalGateDisplay display;
    display.write = [view](const QString &text) {
        if (view)
            view->feedText(text);
    };
    display.isInWindow = [view] { return !view.isNull(); };
    const auto outcome = co_await SSHConnectGate::run(session, display, view.data(), QStringLiteral("terminalTab"),
                                                      TerminalLaunchConfig::shared().reachability);
    if (outcome == SSHConnectGate::Outcome::allowed && view)
        startShellProcess(session, *view);
}

} // namespace

TerminalLaunchConfig &TerminalLaunchConfig::shared()
{
    static TerminalLaunchConfig config;
    return config;
}

void installInteractiveSSHRegistry()
{
    auto factory = []() -> std::shared_ptr<InteractiveTerminalView> {
        auto *view = new PasswordAwareTerminalView;
        applyFont(*view, storedTerminalFontSize());
        applyTerminalAppearance(*view);
        followTerminalPreferences(*view);
        // Nobody lays these views out before their child starts: a usual grid, at once.
        view->resize(view->sizeForGrid(80, 24));
        // The registry holds the view; deleteLater lets pending output and exit handling finish.
        return std::shared_ptr<InteractiveTerminalView>(
            view, [](InteractiveTerminalView *v) { static_cast<PasswordAwareTerminalView *>(v)->deleteLater(); });
    };
    auto start = [](const Session &session, InteractiveTerminalView &view) {
        if (auto *terminal = dynamic_cast<PasswordAwareTerminalView *>(&view))
            startShellProcess(session, *terminal);
    };
    InteractiveSSHRegistry::setShared(std::make_unique<InteractiveSSHRegistry>(factory, gatedLaunch(start)));
}

double storedTerminalFontSize()
{
    const double stored = UserDefaults::standard().doubleOr(terminalFontSizeKey, 0);
    return stored > 0 ? stored : defaultTerminalFontSize;
}

void startShellProcess(const Session &session, PasswordAwareTerminalView &view)
{
    const TerminalLaunchConfig &config = TerminalLaunchConfig::shared();
    if (session.type == SessionType::local) {
        TerminalLaunch::LocalShellOptions options = config.local;
        if (!TerminalPreferences::shared().useBundledP10k())
            options.useBundledShellConfiguration = false;
        startCommand(view, TerminalLaunch::localShellCommand(QProcessEnvironment::systemEnvironment(), options));
        return;
    }
    if (usableSecretRef(session) && config.resolveSessionSecret) {
        startWithVaultPassword(session, QPointer(&view));
        return;
    }
    startSSHProcess(session, view);
}

void startSSHProcess(const Session &session, PasswordAwareTerminalView &view, const QStringList &extraEnvironment)
{
    const QString remoteSessionId = TerminalLaunch::newRemoteSessionId();
    view.remoteSessionId = remoteSessionId;
    const auto command =
        TerminalLaunch::sshCommand(session, remoteSessionId, extraEnvironment, TerminalLaunchConfig::shared().ssh);
    if (!command) {
        reportLaunchFailure(view, command.error().description());
        return;
    }
    startCommand(view, *command);
}

PasswordAwareTerminalView *makeConfiguredTerminalView(const Session &session,
                                                      std::function<void(const QString &path)> onPwdChange,
                                                      std::function<void(const TerminalContextStack &)> onContextStack,
                                                      double fontSize, QWidget *parent)
{
    auto *view = new PasswordAwareTerminalView(parent);
    applyFont(*view, fontSize);
    applyTerminalAppearance(*view);
    followTerminalPreferences(*view);
    new TerminalScrollToBottomButton(*view);
    // A usual grid until the window lays the view out, so that early notices and a child
    // started before then don't see a sliver of a terminal.
    view->engine().resize(24, 80);
    if (session.type == SessionType::ssh)
        view->biometricSession = session;
    view->onPwdChange = std::move(onPwdChange);

    view->contextDetector = std::make_unique<TerminalContextDetector>(session.id);
    // The tab's context stack starts as its transport layer; the layers entered later come from
    // the context coordinator once the detector's observations reach it.
    if (onContextStack) {
        TerminalContextStack stack;
        stack.sessionId = session.id;
        const QString user = session.username.trimmed();
        stack.transport.kind = session.type == SessionType::local
            ? RuntimeContextKind::localShell()
            : RuntimeContextKind::sshHost(session.host.trimmed(), user.isEmpty() ? std::nullopt : std::optional(user));
        onContextStack(stack);
    }

    if (!SSHConnectGate::applies(session)) {
        startShellProcess(session, *view);
        return view;
    }
    runConnectGate(session, QPointer(view));
    return view;
}

} // namespace obre
