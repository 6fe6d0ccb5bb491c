#include "app/ui/SettingsWindow.h"

#include "app/ui/MainWindow.h"
#include "platform/ui/Symbols.h"
#include "security/SecurityPolicy.h"
#include "security/ui/SecuritySettingsView.h"
#include "terminal/ui/TerminalSettingsView.h"

#include <QPointer>

namespace obre {

SettingsWindow::SettingsWindow(QWidget *parent)
    : QTabWidget(parent)
{
    setObjectName(QStringLiteral("obre-settings"));
    setWindowTitle(QStringLiteral("Settings"));
    addTab(new SecuritySettingsView(SecurityPolicy::shared(), this), Symbols::icon(QStringLiteral("lock.shield")),
           QStringLiteral("Security"));
    addTab(new TerminalSettingsView(this), Symbols::icon(QStringLiteral("terminal")), QStringLiteral("Terminal"));
    resize(640, 460);
}

void openSettingsWindow()
{
    static QPointer<SettingsWindow> window;
    if (!window) {
        window = new SettingsWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
        placeOverMainWindow(*window);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace obre

#include "moc_SettingsWindow.cpp"
