#include "app/MenuCommands.h"

#include "model/NotificationNames.h"

namespace obre {

const QList<MenuCommand> &menuCommands()
{
    using K = MenuCommand::Kind;
    namespace N = NotificationNames;
    static const QList<MenuCommand> commands{
        {"File", "New Session…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), K::post, N::newSessionRequested},
        {"File", "Close Tab", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W), K::post, N::closeActiveTabRequested},
        {"Edit", "Cut", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X), K::standardAction, "cut"},
        {"Edit", "Copy", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), K::standardAction, "copy"},
        {"Edit", "Paste", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), K::standardAction, "paste"},
        {"Edit", "Select All", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), K::standardAction, "selectAll"},
        {"View", "Open K8s Bottom Drawer", QKeySequence(Qt::ALT | Qt::Key_Up), K::post, N::k8sDrawerOpenRequested},
        {"View", "Close K8s Bottom Drawer", QKeySequence(Qt::ALT | Qt::Key_Down), K::post, N::k8sDrawerCloseRequested},
        {"View", {}, {}, K::separator, {}},
        {"View", "Open Debug Console", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Up), K::post, N::consoleOpenRequested},
        {"View", "Close Debug Console", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Down), K::post,
         N::consoleCloseRequested},
        {"View", {}, {}, K::separator, {}},
        {"View", "Toggle Session Bookmarks Bar", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B), K::post,
         N::toggleBookmarksBarRequested},
        {"View", "Toggle Sidebar", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H), K::post, toggleSidebarRequested},
        {"View", "Toggle Dashboard", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), K::post, toggleDashboardRequested},
        {"Help", "Obre Help", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Question), K::openHelp, {}},
    };
    return commands;
}

QString productHelpAddress()
{
#ifdef OBRE_HELP_ADDRESS
    return QStringLiteral(OBRE_HELP_ADDRESS);
#else
    return QStringLiteral("https://obre.app/");
#endif
}

} // namespace obre
