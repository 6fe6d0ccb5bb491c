#include "app/ui/SettingsWindow.h"

#include "app/ui/MainWindow.h"
#include "logging/ui/SIEMSettingsSection.h"
#include "platform/ui/Symbols.h"
#include "security/ui/SecuritySettingsView.h"
#include "security/ui/VaultSettingsSection.h"
#include "terminal/ui/TerminalSettingsView.h"

#include <QPointer>
#include <QShortcut>

namespace obre {

SettingsWindow::SettingsWindow(const Services &services, QWidget *parent)
    : QTabWidget(parent)
{
    setObjectName(QStringLiteral("obre-settings"));
    setWindowTitle(QStringLiteral("Settings"));
    SecuritySettingsView::Parts security{
        services.policy,
        services.credentials,
        services.defaults,
        services.audit,
        [services](QWidget *parent) {
            return new SIEMSettingsSection(*services.siem, *services.syslog, *services.siemKeychain, parent);
        },
        [services](QWidget *parent) {
            return new VaultSettingsSection(*services.vault, services.vaultNetwork, parent);
        },
        services.logger};
    addTab(new SecuritySettingsView(std::move(security), this), Symbols::icon(QStringLiteral("lock.shield")),
           QStringLiteral("Security"));
    addTab(new TerminalSettingsView(*services.terminalPreferences, this), Symbols::icon(QStringLiteral("terminal")),
           QStringLiteral("Terminal"));
    resize(640, 460);
    // Like every other window: Ctrl+W closes it (the desktop may give it no close button).
    auto *close = new QShortcut(QKeySequence::Close, this);
    close->setContext(Qt::WindowShortcut);
    connect(close, &QShortcut::activated, this, &QWidget::close);
}

void openSettingsWindow(const SettingsWindow::Services &services)
{
    static QPointer<SettingsWindow> window;
    if (!window) {
        window = new SettingsWindow(services);
        window->setAttribute(Qt::WA_DeleteOnClose);
        placeOverMainWindow(*window);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace obre

#include "moc_SettingsWindow.cpp"
