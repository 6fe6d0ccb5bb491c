#pragma once

#include <QObject>

#include <functional>

class QMenuBar;
class QWidget;

namespace obre {

class AppState;
class NotificationCenter;

// Fills the window's menu bar. Items only post request notifications, send an editing action
// to the focused widget or open the web site; the application menu's "About OBRE" and
// "Settings…" open those windows.
void buildMenuBar(QMenuBar &bar, NotificationCenter &notifications, std::function<void()> openAbout,
                  std::function<void()> openSettings);

// Asks the focused widget to run a standard editing action ("cut", "copy", "paste",
// "selectAll"). False when nothing focused can.
bool sendStandardAction(const char *action);

// The window's end of the menu commands: turns each request notification into one change of
// the window model, a shared store or the bookmarks-bar setting. Lives as long as its window.
class MenuBarCommandsObserver : public QObject {
    Q_OBJECT
public:
    MenuBarCommandsObserver(AppState &appState, QObject *parent);
    ~MenuBarCommandsObserver() override;

    static constexpr const char *bookmarksBarKey = "obre.sessionBookmarksBar.visible";

private:
    AppState &m_appState;
};

} // namespace obre
