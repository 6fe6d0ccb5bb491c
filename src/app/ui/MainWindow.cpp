#include "app/ui/MainWindow.h"

#include "app/ui/AboutWindow.h"
#include "app/ui/AuthWelcomeView.h"
#include "app/ui/ContentView.h"
#include "app/ui/MenuBar.h"
#include "app/ui/SettingsWindow.h"
#include "appstate/AppState.h"
#include "identity/ui/AuthenticatedRoot.h"
#include "security/LoginShellPath.h"

#include <QMenuBar>

namespace obre {

MainWindow::MainWindow(OBREIdentityState &identity, Options options, QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("OBRE"));
    buildMenuBar(*menuBar(), &openAboutWindow, &openSettingsWindow);
    m_root = new AuthenticatedRoot(
        identity,
        [options](OBREIdentityState &state, QWidget *parent) -> QWidget * {
            auto model = options.makeAppState ? options.makeAppState() : std::make_unique<AppState>();
            return new ContentView(std::move(model), &state, {options.paneFactory, &openSettingsWindow}, parent);
        },
        [](OBREIdentityState &state, QWidget *parent) -> QWidget * { return new AuthWelcomeView(state, parent); },
        this);
    setCentralWidget(m_root);
    configureMainWindow();
}

void MainWindow::configureMainWindow()
{
    setMinimumSize(minimumWindowWidth, minimumWindowHeight);
    if (width() < minimumWindowWidth || height() < minimumWindowHeight)
        resize(std::max(width(), minimumWindowWidth), std::max(height(), minimumWindowHeight));
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    configureMainWindow();
    LoginShellPath::prewarm();
}

} // namespace obre
