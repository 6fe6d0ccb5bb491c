#include "platform/LocalAuthenticator.h"
#include "platform/SingleInstance.h"
#include "platform/UnixSignalWatcher.h"
#include "platform/ui/LocalAuthDialog.h"
#include "platform/ui/Symbols.h"

#include <QApplication>
#include <QLabel>

#include <csignal>
#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    // WebEngine's sandbox cannot run as root; anyone else keeps it.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("OBRE"));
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

    obre::UnixSignalWatcher quitSignals({SIGINT, SIGTERM});
    QObject::connect(&quitSignals, &obre::UnixSignalWatcher::received, &app, [](int signal) {
        qInfo("[App] Quitting on signal %d", signal);
        QApplication::quit();
    });

    obre::Symbols::registerIconResource();
    obre::LocalAuthenticator::setShared(std::make_unique<obre::PasswordAuthenticator>());

    // A placeholder until the main window arrives.
    QLabel window(QStringLiteral("OBRE"));
    window.setAlignment(Qt::AlignCenter);
    window.setWindowTitle(QStringLiteral("OBRE"));
    window.setWindowIcon(obre::Symbols::icon(QStringLiteral("terminal")));
    window.resize(900, 500);
    window.show();
    qInfo("[App] Window shown");

    QObject::connect(&instance, &obre::SingleInstance::argumentsReceived, &window,
                     [&window](const QStringList &arguments) {
                         // The arguments may carry a sign-in callback: they are not logged.
                         qInfo("[App] Received %d argument(s) from a later start", int(arguments.size()));
                         window.raise();
                         window.activateWindow();
                     });

    const int code = app.exec();
    obre::LocalAuthenticator::setShared(nullptr);
    qInfo("[App] Exited cleanly");
    return code;
}
