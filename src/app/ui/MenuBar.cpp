/*
 * Turns the table of menu commands into menus and carries the chosen commands out. Most of the
 * work is split in two by the notification center: an action posts a named request, and the
 * observer at the end changes the window's model, a store or a setting in answer. Editing commands
 * take another way, straight to the focused widget through sendStandardAction, and help goes to
 * the external browser. The About, Settings and Quit items are built by hand ahead of the table.
 */
#include "app/ui/MenuBar.h"

#include "app/MenuCommands.h"
#include "appstate/AppState.h"
#include "kubernetes/store/KubernetesStore.h"
#include "console/AppLogger.h"
#include "model/NotificationNames.h"
#include "platform/ExternalOpener.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/terminal/ui/TerminalView.h"
#include "platform/ui/PlainTextMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

namespace obre {

// Tries three ways in turn: the terminal's own functions, then an invokable function of that name
// on the focused widget or one of its parents, then the page action of a web view met on the way
// up.
bool sendStandardAction(const char *action)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return false;
    // The terminal's editing calls are plain member functions; the rest are invokable.
    if (auto *terminal = qobject_cast<TerminalView *>(focus)) {
        const QByteArray name(action);
        const auto call = name == "copy" ? &TerminalView::copy
            : name == "paste"            ? &TerminalView::paste
            : name == "selectAll"        ? &TerminalView::selectAll
                                         : nullptr;
        // An action outside these three, such as "cut", leaves call null and goes on to the
        // general search below.
        if (call) {
            (terminal->*call)();
            return true;
        }
    }
    QWebEngineView *page = nullptr;
    // The widget with focus is often an inner part of the one that knows the command, so the
    // search climbs through the parents.
    for (QObject *target = focus; target; target = target->parent()) {
        const QMetaObject *meta = target->metaObject();
        if (meta->indexOfMethod(QMetaObject::normalizedSignature(QByteArray(action) + "()")) >= 0)
            return QMetaObject::invokeMethod(target, action);
        // Keeps the web view nearest to the focus, but only as a last resort: a parent further up
        // that has the function still goes first.
        if (!page)
            page = qobject_cast<QWebEngineView *>(target);
        // The window itself has been tried by now; going further would send the command to the
        // parent of a dialog.
        if (target->isWidgetType() && static_cast<QWidget *>(target)->isWindow())
            break;
    }
    // A web page has no such functions; the browser's own commands do the same there.
    if (page) {
        static const QHash<QByteArray, QWebEnginePage::WebAction> pageActions{
            {"cut", QWebEnginePage::Cut},
            {"copy", QWebEnginePage::Copy},
            {"paste", QWebEnginePage::Paste},
            {"selectAll", QWebEnginePage::SelectAll}};
        // A name outside the table is not passed to the page, and the result is false.
        if (const auto found = pageActions.constFind(QByteArray(action)); found != pageActions.constEnd()) {
            page->triggerPageAction(*found);
            return true;
        }
    }
    return false;
}

namespace {

// Without a browser the address is all the user can use: shown to copy by hand.
void showHelpNotOpened(const QUrl &url)
{
    auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Help"),
                                QStringLiteral("No browser opened the help page."), QMessageBox::Ok,
                                QApplication::activeWindow());
    box->setObjectName(QStringLiteral("HelpNotOpened"));
    box->setInformativeText(QStringLiteral("Open this address in a browser:\n") + url.toString());
    showAsPlainText(*box);
    // The informative text has its own label, created when that text is set, so this loop has to
    // come after it for the address to be selectable.
    for (QLabel *label : box->findChildren<QLabel *>())
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // open() returns at once and nobody keeps the pointer, so the box has to delete itself when it
    // is closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace

void buildMenuBar(QMenuBar &bar, NotificationCenter &notifications, std::function<void()> openAbout,
                  std::function<void()> openSettings)
{
    QMenu *appMenu = bar.addMenu(QStringLiteral("OBRE"));
    QObject::connect(appMenu->addAction(QStringLiteral("About OBRE")), &QAction::triggered, &bar,
                     [openAbout] { openAbout(); });
    QAction *settings = appMenu->addAction(QStringLiteral("Settings…"));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Comma));
    QObject::connect(settings, &QAction::triggered, &bar, [openSettings] { openSettings(); });
    appMenu->addSeparator();
    QAction *quit = appMenu->addAction(QStringLiteral("Quit OBRE"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q));
    QObject::connect(quit, &QAction::triggered, &bar, [] { QApplication::quit(); });

    // Finds the menu already made for a title, so commands with the same title share it even if
    // they aren't neighbours in the table.
    QHash<QString, QMenu *> menus;
    for (const MenuCommand &command : menuCommands()) {
        // A reference into the hash: a title seen for the first time gives a null entry, and the
        // assignment below stores the new menu there. The menus therefore stand in the order in
        // which the table first names them.
        QMenu *&menu = menus[command.menu];
        if (!menu)
            menu = bar.addMenu(command.menu);
        if (command.kind == MenuCommand::Kind::separator) {
            menu->addSeparator();
            // A separator has no title, shortcut or handler to set up, so the switch below has
            // nothing to do for that kind.
            continue;
        }
        QAction *action = menu->addAction(command.title);
        action->setObjectName(command.title);
        action->setShortcut(command.shortcut);
        // The shortcut works while any window of the application is active, not just the one with
        // this menu bar.
        action->setShortcutContext(Qt::ApplicationShortcut);
        switch (command.kind) {
        case MenuCommand::Kind::post:
            QObject::connect(action, &QAction::triggered, &bar,
                             [&notifications, name = command.target] { notifications.post(name); });
            break;
        case MenuCommand::Kind::standardAction:
            // The lambda owns the bytes of the name, so the pointer passed on stays valid for the
            // whole call.
            QObject::connect(action, &QAction::triggered, &bar,
                             [name = command.target.toLatin1()] { sendStandardAction(name.constData()); });
            break;
        case MenuCommand::Kind::openHelp:
            QObject::connect(action, &QAction::triggered, &bar, [] {
                const QUrl url(productHelpAddress(), QUrl::StrictMode);
                // Only a well-formed https address is handed to the browser; with any other the
                // item does nothing.
                if (!url.isValid() || url.scheme() != QLatin1String("https"))
                    return;
                // The outcome comes through a callback, which carries its own copy of the address
                // for the message.
                openExternally(url, [url](bool opened) {
                    if (!opened)
                        showHelpNotOpened(url);
                });
            });
            break;
        case MenuCommand::Kind::showSection:
            // The section travels as text in the notification; the observer below turns it back
            // into a section.
            QObject::connect(action, &QAction::triggered, &bar, [&notifications, section = command.target] {
                notifications.post(showSidebarSectionRequested, {{QStringLiteral("section"), section}});
            });
            break;
        case MenuCommand::Kind::separator: break;
        }
    }
}

MenuBarCommandsObserver::MenuBarCommandsObserver(AppState &appState, QObject *parent)
    : QObject(parent), m_appState(appState)
{
    namespace N = NotificationNames;
    // The observers are registered under this object, which is how the destructor finds them
    // again.
    NotificationCenter &center = *m_appState.services().notifications;
    center.observe(N::newSessionRequested, this,
                   [this](const QVariantMap &) { m_appState.navigation().setAddingSession(true); });
    center.observe(N::k8sDrawerOpenRequested, this,
                   [this](const QVariantMap &) { m_appState.services().kubernetesStore->setDrawerOpen(true); });
    center.observe(N::k8sDrawerCloseRequested, this,
                   [this](const QVariantMap &) { m_appState.services().kubernetesStore->setDrawerOpen(false); });
    center.observe(N::consoleOpenRequested, this, [this](const QVariantMap &) { m_appState.services().logger->setVisible(true); });
    center.observe(N::consoleCloseRequested, this, [this](const QVariantMap &) { m_appState.services().logger->setVisible(false); });
    center.observe(N::closeActiveTabRequested, this, [this](const QVariantMap &) {
        // Without a selected tab the request does nothing.
        if (const std::optional<QUuid> selected = m_appState.tabs().selectedTabId())
            m_appState.closeTab(*selected, false);
    });
    center.observe(showSidebarSectionRequested, this, [this](const QVariantMap &info) {
        // Text that names no known section changes nothing; a known one also brings a hidden
        // sidebar back, as the choice could not be seen otherwise.
        if (const auto section = sidebarSections.fromRaw(info.value(QStringLiteral("section")).toString())) {
            m_appState.navigation().setSidebarVisible(true);
            m_appState.navigation().setSidebarSection(*section);
        }
    });
    center.observe(N::toggleBookmarksBarRequested, this, [](const QVariantMap &) {
        UserDefaults &defaults = UserDefaults::standard();
        // A setting never stored counts as visible, so the first toggle stores false and hides the
        // bar. The default here has to match the one used where the bar is shown.
        defaults.setValue(QString::fromLatin1(bookmarksBarKey), !defaults.boolOr(QString::fromLatin1(bookmarksBarKey), true));
    });
}

MenuBarCommandsObserver::~MenuBarCommandsObserver()
{
    // The callbacks hold a bare pointer to this object, so they must be gone from the center
    // before it is.
    m_appState.services().notifications->removeObservers(this);
}

} // namespace obre

#include "moc_MenuBar.cpp"
