#pragma once

#include "app/ui/SettingsWindow.h"
#include "appstate/AppServices.h"
#include "appstate/AppState.h"
#include "model/Session.h"
#include "model/WorkspaceTab.h"

#include <memory>

class QWidget;

namespace obre {
class ContentView;
}

namespace obre::apptest {

// A window's content over makeAppState(), not shown: views made inside it find their model.
std::unique_ptr<ContentView> makeContentView();

// The services of this test program, made once on first use as the program makes its own.
AppServices &root();
// The window's bundle over root(), without the start-up purge of old passwords.
AppStateServices services();
// The Settings window's pages as the program's modules register them, over the test home's files.
SettingsPages settingsPages();
// A window model over the test home's files, without touching the keychain. It opens with
// the local session's terminal tab, as the program does.
std::unique_ptr<AppState> makeAppState();

Session localSession(const QString &name);
Session sshSession(const QString &name, const QString &host, int port, const QString &user);

// The model opens the local session's tab when it loads; tests that need no tab close it.
void closeAllTabs(AppState &state);

// Opens a terminal tab for the session (the tab's id is the session's id).
void openTerminalTab(AppState &state, const Session &session);

// Saves a picture of the widget as <name>.png when the run asks for screenshots
// (OBRE_SHOTS_DIR names the folder); does nothing otherwise.
void shoot(QWidget &widget, const QString &name);

} // namespace obre::apptest
