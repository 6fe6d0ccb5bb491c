#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

namespace obre {

// One item of the menu bar. An item either posts a request notification (which only the
// main window acts on), sends a standard editing action to the focused widget, or opens the
// product's web site.
struct MenuCommand {
    enum class Kind { post, standardAction, openHelp, separator };

    QString menu;        // "File", "Edit", "View", "Help"
    QString title;
    QKeySequence shortcut;
    Kind kind = Kind::post;
    QString target;      // the notification name, or the action's name ("copy", "paste"…)
};

// The window's own panel toggles, reached from the View menu. Their chords are Ctrl+Shift
// letters, which no program in a terminal can tell from Ctrl letters: Alt+arrows stay with the
// terminal.
inline const QString toggleSidebarRequested = QStringLiteral("com.ferrun.obre.toggleSidebarRequested");
inline const QString toggleDashboardRequested = QStringLiteral("com.ferrun.obre.toggleDashboardRequested");
// The window's global search (Ctrl+Shift+F); the terminal's own find bar has Ctrl+Shift+G.
inline const QString globalSearchRequested = QStringLiteral("com.ferrun.obre.globalSearchRequested");

// The menu bar's items in menu order. Shortcuts use Ctrl+Shift and Alt so that every plain
// Ctrl key reaches a focused terminal.
const QList<MenuCommand> &menuCommands();

// The product's web site, opened by the help item.
QString productHelpAddress();

} // namespace obre
