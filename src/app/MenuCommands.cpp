/*
 * Describes the menu bar as a list of plain records and supplies the address for its help item.
 * The list joins fixed rows with rows taken from the sidebar section registry. It carries out no
 * command itself: each record holds a kind and a target, which tell its user what to do.
 */
#include "app/MenuCommands.h"

#include "modules/SidebarSections.h"
#include "model/NotificationNames.h"

namespace obre {

const QList<MenuCommand> &menuCommands()
{
    using K = MenuCommand::Kind;
    namespace N = NotificationNames;
    using namespace Qt::StringLiterals;
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. The section registry is read only then: a section added later gets no menu item.
    static const QList<MenuCommand> commands = [] {
        // Values follow the member order of MenuCommand: menu, title, shortcut, kind, target. The
        // kind decides how the target is read, a notification name for post and an action name for
        // standardAction, so the two must be changed together.
        QList<MenuCommand> commands{
            {u"File"_s, u"New Session…"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), K::post, N::newSessionRequested},
            {u"File"_s, u"Close Tab"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W), K::post,
             N::closeActiveTabRequested},
            {u"Edit"_s, u"Cut"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X), K::standardAction, u"cut"_s},
            {u"Edit"_s, u"Copy"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), K::standardAction, u"copy"_s},
            {u"Edit"_s, u"Paste"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), K::standardAction, u"paste"_s},
            {u"Edit"_s, u"Select All"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), K::standardAction, u"selectAll"_s},
            {u"Edit"_s, {}, {}, K::separator, {}},
            {u"Edit"_s, u"Search…"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), K::post, globalSearchRequested},
            {u"Edit"_s, u"Find in Terminal…"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), K::standardAction,
             u"showFindBar"_s},
            {u"View"_s, u"Open K8s Bottom Drawer"_s, QKeySequence(Qt::ALT | Qt::Key_Up), K::post,
             N::k8sDrawerOpenRequested},
            {u"View"_s, u"Close K8s Bottom Drawer"_s, QKeySequence(Qt::ALT | Qt::Key_Down), K::post,
             N::k8sDrawerCloseRequested},
            {u"View"_s, {}, {}, K::separator, {}},
            {u"View"_s, u"Open Debug Console"_s, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Up), K::post,
             N::consoleOpenRequested},
            {u"View"_s, u"Close Debug Console"_s, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Down), K::post,
             N::consoleCloseRequested},
            {u"View"_s, {}, {}, K::separator, {}},
            {u"View"_s, u"Toggle Session Bookmarks Bar"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B), K::post,
             N::toggleBookmarksBarRequested},
            {u"View"_s, u"Toggle Sidebar"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H), K::post,
             toggleSidebarRequested},
            {u"View"_s, u"Toggle Dashboard"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), K::post,
             toggleDashboardRequested},
        };
        // The separator is added just before the first section that has a menu title. Three
        // sections, one without a title, give one separator and two items; if none has a title,
        // the View menu does not end in a stray separator.
        bool separated = false;
        for (const SidebarSectionDescriptor &section : SidebarSectionRegistry::builtIn().all()) {
            if (section.menuTitle.isEmpty())
                continue;
            if (!separated)
                commands.append({u"View"_s, {}, {}, K::separator, {}});
            separated = true;
            commands.append({u"View"_s, section.menuTitle, section.menuShortcut, K::showSection,
                             sidebarSections.toRaw(section.section)});
        }
        // Added after the loop so that the section items directly follow the other View rows and
        // Help comes last.
        commands.append({u"Help"_s, u"Obre Help"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Question), K::openHelp, {}});
        return commands;
    }();
    return commands;
}

QString productHelpAddress()
{
#ifdef OBRE_HELP_ADDRESS
    // The macro must expand to a string literal, since QStringLiteral accepts nothing else.
    return QStringLiteral(OBRE_HELP_ADDRESS);
#else
    return QStringLiteral("https://obre.app/");
#endif
}

} // namespace obre
