#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

namespace obre {

// One item of the menu bar. An item either posts a request notification (which only the
// main window acts on), chooses a sidebar section (through a request too), sends a standard editing action to the focused widget, or opens the
// product's web site.
struct MenuCommand {
    // showSection: posts showSidebarSectionRequested with the section's raw text as "section".
    enum class Kind { post, standardAction, openHelp, separator, showSection };

    QString menu;        // "File", "Edit", "View", "Help"
    QString title;
    QKeySequence shortcut;
    Kind kind = Kind::post;
    QString target;      // the notification name, the action's name ("copy", "paste"…), or the section
};

// The window's own panel toggles, reached from the View menu. Their chords are Ctrl+Shift
// letters, which no program in a terminal can tell from Ctrl letters: Alt+arrows stay with the
// terminal.
inline const QString toggleSidebarRequested = QStringLiteral("com.ferrun.obre.toggleSidebarRequested");
inline const QString toggleDashboardRequested = QStringLiteral("com.ferrun.obre.toggleDashboardRequested");
// Chooses the sidebar section named by the raw text in the "section" entry.
inline const QString showSidebarSectionRequested = QStringLiteral("com.ferrun.obre.showSidebarSectionRequested");
// The window's global search (Ctrl+Shift+F); the terminal's own find bar has Ctrl+Shift+G.
inline const QString globalSearchRequested = QStringLiteral("com.ferrun.obre.globalSearchRequested");

// The menu bar's items in menu order; the View menu ends with the sections that declare an
// item of their own. Shortcuts use Ctrl+Shift and Alt so that every plain
// Ctrl key reaches a focused terminal.
const QList<MenuCommand> &menuCommands();

// The product's web site, opened by the help item.
QString productHelpAddress();

} // namespace obre
