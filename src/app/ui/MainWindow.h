#pragma once

#include "app/ui/SettingsWindow.h"
#include "app/ui/TerminalStackView.h"
#include "modules/AppStateServices.h"

#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <memory>

namespace obre {

class AppState;
class AuthenticatedRoot;
class OBREIdentityState;
class SharedInventoryState;

// The application's one window: the menu bar and the account root, which shows the main
// window's content only while the user is signed in, a splash while the stored session is
// restored, and the welcome screen otherwise.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    struct Options {
        TerminalStackView::PaneFactory paneFactory;              // none: placeholder panes
        std::function<std::unique_ptr<AppState>()> makeAppState; // none: a model over `services`
        AppStateServices services; // the services the window's menus and model work with
        SettingsPages settings;    // the Settings window's pages
    };

    explicit MainWindow(OBREIdentityState &identity, Options options = {}, QWidget *parent = nullptr);

    AuthenticatedRoot &root() const { return *m_root; }

    // Puts the window where it was when the program last ran (onto a screen that is there
    // now), or at a comfortable first size, and keeps its place from then on.
    void restoreWindowGeometry();
    void saveWindowGeometry() const;
    static constexpr const char *geometryKey = "obre.mainWindow.geometry";

    static constexpr int minimumWindowWidth = 900;
    static constexpr int minimumWindowHeight = 500;

protected:
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void configureMainWindow();

    AuthenticatedRoot *m_root;
    std::function<SharedInventoryState *()> m_sharedInventory;
    bool m_shownOnce = false;
    bool m_keepsGeometry = false;
    bool m_editorPagesCaughtUp = false; // the close that follows the editors' hand-over
    QTimer m_saveGeometry;
};

// Puts a window about to be shown (Settings) in the middle of the main window, inside
// the screen; nothing without a visible main window.
void placeOverMainWindow(QWidget &window);
// Puts a window about to be shown in the middle of the screen that holds the main window (the
// primary screen without one).
void placeInMiddleOfScreen(QWidget &window);

} // namespace obre
