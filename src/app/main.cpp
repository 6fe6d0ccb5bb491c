#include "app/AppInfo.h"
#include "app/ui/AppModules.h"
#include "app/ui/MainWindow.h"
#include "app/ui/chrome/UpdateNotices.h"
#include "app/update/Updater.h"
#include "appstate/AppServices.h"
#include "appstate/AppState.h"
#include "core/Diagnostics.h"
#include "core/ProcessHeap.h"
#include "files/editor/ui/EditorWebView.h"
#include "identity/IdentityState.h"
#include "model/LegacyMigration.h"
#include "modules/ui/AppModule.h"
#include "modules/ui/SettingsPages.h"
#include "platform/SingleInstance.h"
#include "platform/UnixSignalWatcher.h"
#include "runbooks/execution/RunbookExecutionRegistry.h"

#include <QApplication>
#include <QPointer>
#include <QUrl>

#include <csignal>
#include <cstdio>

namespace {

// Sign-in callbacks ("obre://auth/callback?…") arrive as arguments, of this start or of a
// later one handed over by the single instance.
void routeCallbacks(obre::OBREIdentityState &identity, const QStringList &arguments)
{
    for (const QString &argument : arguments)
        if (argument.startsWith(QLatin1String("obre:"), Qt::CaseInsensitive))
            identity.handleCallbackURL(QUrl(argument, QUrl::StrictMode));
}

// A later start hands its arguments to this one, which comes to the front.
void followLaterStarts(obre::SingleInstance &instance, obre::MainWindow &mainWindow, obre::OBREIdentityState &identity)
{
    QObject::connect(&instance, &obre::SingleInstance::argumentsReceived, &mainWindow,
                     [&mainWindow, &identity](const QStringList &arguments) {
                         // The arguments may carry a sign-in callback: they are not logged.
                         obre::diagnostic(
                             u"App",
                             QStringLiteral("Received %1 argument(s) from a later start").arg(arguments.size()));
                         routeCallbacks(identity, arguments);
                         mainWindow.raise();
                         mainWindow.activateWindow();
                     });
}

} // namespace

int main(int argc, char **argv)
{
    obre::tuneProcessHeap();
    obre::EditorWebView::prepareEngine();

    QApplication app(argc, argv);
    obre::registerAppModules();
    app.setApplicationName(QStringLiteral("OBRE"));
    app.setApplicationVersion(obre::appShortVersion());
    app.setDesktopFileName(QStringLiteral("obre"));

    obre::SingleInstance instance;
    switch (instance.start(app.arguments().mid(1))) {
    case obre::SingleInstance::Role::Primary:
        break;
    case obre::SingleInstance::Role::Forwarded:
        return 0;
    case obre::SingleInstance::Role::Failed:
        std::fprintf(stderr, "obre: %s\n", qPrintable(instance.errorText()));
        return 1;
    }

    // The data of the earlier product names, once per user, before anything reads settings or
    // files (the security switches below are the first).
    obre::runLegacyProductMigration();

    obre::UnixSignalWatcher quitSignals({SIGINT, SIGTERM});
    QObject::connect(&quitSignals, &obre::UnixSignalWatcher::received, &app, [](int signal) {
        obre::diagnostic(u"App", QStringLiteral("Quitting on signal %1").arg(signal));
        QApplication::quit();
    });

    // The program's services end after the areas' work and the window, before the app. Every area
    // starts in the order of its module (the identity state restores the stored session).
    obre::AppServices root;
    obre::AppStateServices services;
    // The gates the areas make as they start follow the security switches.
    services.securityPolicy = &root.securityPolicy();
    QPointer<obre::AppState> window;
    obre::ModuleContext context{app, services, root, nullptr, [&window] { return window.data(); }};
    obre::ModuleHost modules(obre::appModules(), context);
    modules.start([&root](obre::AppStateServices &gathered) { gathered = root.bundle(); });
    obre::OBREIdentityState &identity = *context.identity;

    obre::Updater::Environment updates;
    updates.currentVersion = obre::appShortVersion();
    obre::Updater updater(obre::Updater::Settings::fromEnvironmentAndDefaults(), std::move(updates));
    const auto makeAppState = [&services, &window] {
        auto state = std::make_unique<obre::AppState>(services);
        window = state.get();
        return state;
    };
    const obre::SettingsContext settings{&root.credentials(),
                                         [&root]() -> obre::SIEMSettings & { return root.siemSettings(); },
                                         &root.terminalPreferences(),
                                         &root.vaultSettings(), &root.securityPolicy()};
    obre::MainWindow mainWindow(identity,
                                {{}, makeAppState, services, obre::settingsPages(obre::appModules(), settings)});
    // Sign-out and quit also end what the areas keep running for the user (tunnels, port
    // forwards, the SSH connections the terminals kept open).
    QObject::connect(&identity, &obre::OBREIdentityState::sessionEnding, [&modules] { modules.sessionEnding(); });
    obre::installUpdater(mainWindow, updater);
    mainWindow.restoreWindowGeometry();
    routeCallbacks(identity, app.arguments().mid(1));
    mainWindow.show();
    obre::diagnostic(u"App", QStringLiteral("Window shown"));
    modules.windowShown();

    followLaterStarts(instance, mainWindow, identity);

    const int code = app.exec();
    mainWindow.saveWindowGeometry();
    // Before any area's end takes terminals and connections away: a run cut off here must not
    // be recorded by what its steps report as they are torn down.
    root.runbookRuns().recordInterruptedRuns();
    modules.quitting();
    obre::diagnostic(u"App", QStringLiteral("Exited cleanly"));
    return code;
}
