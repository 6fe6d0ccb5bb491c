#include "identity/IdentityState.h"
#include "identity/ui/AccountIdentityChip.h"
#include "identity/ui/AuthenticatedRoot.h"
#include "identity/ui/SystemBrowser.h"
#include "platform/LocalAuthenticator.h"
#include "platform/SingleInstance.h"
#include "platform/UnixSignalWatcher.h"
#include "platform/ui/LocalAuthDialog.h"
#include "platform/ui/Symbols.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Sign-in callbacks ("obre://auth/callback?…") arrive as arguments of a later start.
void routeCallbacks(obre::OBREIdentityState &identity, const QStringList &arguments)
{
    for (const QString &argument : arguments)
        if (argument.startsWith(QLatin1String("obre:"), Qt::CaseInsensitive))
            identity.handleCallbackURL(QUrl(argument, QUrl::StrictMode));
}

// A placeholder until the main window arrives: the product name and the account chip.
QWidget *placeholderMainWindow(obre::OBREIdentityState &identity, QWidget *parent)
{
    auto *content = new QWidget(parent);
    auto *layout = new QVBoxLayout(content);
    auto *name = new QLabel(QStringLiteral("OBRE"), content);
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name, 1);
    auto *footer = new QHBoxLayout;
    footer->addWidget(new obre::AccountIdentityChip(identity, {}, content));
    footer->addStretch();
    layout->addLayout(footer);
    return content;
}

} // namespace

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
    obre::installSystemBrowser();
    app.setWindowIcon(obre::Symbols::icon(QStringLiteral("terminal")));

    obre::OBREIdentityState identity;
    obre::AuthenticatedRoot window(identity, placeholderMainWindow);
    window.setWindowTitle(QStringLiteral("OBRE"));
    window.setMinimumSize(900, 500);
    window.show();
    qInfo("[App] Window shown");

    QObject::connect(&instance, &obre::SingleInstance::argumentsReceived, &window,
                     [&window, &identity](const QStringList &arguments) {
                         // The arguments may carry a sign-in callback: they are not logged.
                         qInfo("[App] Received %d argument(s) from a later start", int(arguments.size()));
                         routeCallbacks(identity, arguments);
                         window.raise();
                         window.activateWindow();
                     });

    const int code = app.exec();
    obre::LocalAuthenticator::setShared(nullptr);
    qInfo("[App] Exited cleanly");
    return code;
}
