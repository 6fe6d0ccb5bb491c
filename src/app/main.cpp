#include "identity/IdentityState.h"
#include "identity/ui/AccountIdentityChip.h"
#include "identity/ui/AuthenticatedRoot.h"
#include "identity/ui/SystemBrowser.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Sign-in callbacks ("obre://auth/callback?…") arrive as arguments, of this start or of a
// later one handed over by the single instance.
void routeCallbacks(obre::OBREIdentityState &identity, const QStringList &arguments)
{
    for (const QString &argument : arguments)
        if (argument.startsWith(QLatin1String("obre:"), Qt::CaseInsensitive))
            identity.handleCallbackURL(QUrl(argument, QUrl::StrictMode));
}

// Until the main window lands: the product name and the account chip.
QWidget *placeholderMainWindow(obre::OBREIdentityState &identity, QWidget *parent)
{
    auto *content = new QWidget(parent);
    auto *layout = new QVBoxLayout(content);
    layout->addStretch();
    layout->addWidget(new QLabel(QStringLiteral("OBRE"), content), 0, Qt::AlignCenter);
    layout->addStretch();
    auto *footer = new QHBoxLayout;
    footer->addWidget(new obre::AccountIdentityChip(identity, {}, content));
    footer->addStretch();
    layout->addLayout(footer);
    return content;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName("OBRE");
    const QStringList arguments = app.arguments().mid(1);

    obre::SingleInstance instance;
    if (instance.start(arguments) == obre::SingleInstance::Role::Forwarded)
        return 0;

    obre::installSystemBrowser();
    obre::OBREIdentityState identity;
    QObject::connect(&instance, &obre::SingleInstance::argumentsReceived, &identity,
                     [&identity](const QStringList &received) { routeCallbacks(identity, received); });

    obre::AuthenticatedRoot window(identity, placeholderMainWindow);
    window.setWindowTitle("OBRE");
    window.setMinimumSize(900, 500);
    window.show();
    QObject::connect(&instance, &obre::SingleInstance::argumentsReceived, &window, [&window] {
        window.raise();
        window.activateWindow();
    });
    return app.exec();
}
