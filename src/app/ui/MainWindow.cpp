/*
 * Builds the main window around the account root, remembers its geometry between runs and places
 * other windows relative to it. The root gets two factories, one for the signed-in content and one
 * for the welcome screen. Geometry is stored only after restoreWindowGeometry has run: from then
 * on moves, resizes and state changes of the visible window start one shared timer, and closing
 * saves directly. Closing can take two passes, the first letting the editor pages hand over their
 * edits and the second really closing.
 */
#include "app/ui/MainWindow.h"

#include "app/WindowGeometry.h"
#include "app/ui/AboutWindow.h"
#include "app/ui/AuthWelcomeView.h"
#include "app/ui/ContentView.h"
#include "app/ui/MenuBar.h"
#include "app/ui/SettingsWindow.h"
#include "app/ui/chrome/WindowDrag.h"
#include "app/ui/chrome/WindowResizeRecovery.h"
#include "files/editor/ui/EditorPagesCatchUp.h"
#include "appstate/AppState.h"
#include "identity/IdentityState.h"
#include "identity/SharedInventoryState.h"
#include "identity/ui/AuthenticatedRoot.h"
#include "platform/UserDefaults.h"
#include "security/LoginShellPath.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QScreen>

namespace obre {

MainWindow::MainWindow(OBREIdentityState &identity, Options options, QWidget *parent)
    : QMainWindow(parent)
    , m_sharedInventory(options.services.sharedInventory)
{
    setWindowTitle(QStringLiteral("OBRE"));
    // Copies the settings pages, since the menu action and the content view call this long after
    // the constructor's options are gone.
    const auto openSettings = [settings = options.settings] { openSettingsWindow(settings); };
    buildMenuBar(*menuBar(), *options.services.notifications, &openAboutWindow, openSettings);
    m_root = new AuthenticatedRoot(
        identity,
        [options, openSettings](OBREIdentityState &state, QWidget *parent) -> QWidget * {
            // Runs each time the root needs the signed-in content, so every such view owns a fresh
            // model; the options are captured by value for that reason.
            auto model = options.makeAppState ? options.makeAppState() : std::make_unique<AppState>(options.services);
            return new ContentView(std::move(model), &state, {options.paneFactory, openSettings}, parent);
        },
        [](OBREIdentityState &state, QWidget *parent) -> QWidget * { return new AuthWelcomeView(state, parent); },
        this);
    setCentralWidget(m_root);
    // The window draws its own title bar; the window system moves it from there.
    auto *drag = new WindowDragController(*this, *options.services.logger);
    drag->adoptWindow();
    // Visibility is read before the window is adopted again, so that one that was on screen is
    // shown afterwards and a hidden one stays hidden.
    connect(drag, &WindowDragController::systemFrameNeeded, this, [this, drag] {
        const bool shown = isVisible();
        drag->adoptWindow();
        if (shown)
            show();
    });
    configureMainWindow();
    new WindowResizeRecovery(this);
    // Every start() begins the 400 ms again, so a drag with its many move events leads to one
    // write, 400 ms after the last of them.
    m_saveGeometry.setSingleShot(true);
    m_saveGeometry.setInterval(400);
    connect(&m_saveGeometry, &QTimer::timeout, this, &MainWindow::saveWindowGeometry);
}

namespace {

// The screens' available areas, the primary first.
QList<QRect> availableScreenAreas()
{
    QList<QRect> screens;
    if (QScreen *primary = QGuiApplication::primaryScreen())
        screens << primary->availableGeometry();
    // The primary screen is skipped here because it is already in the list; it has to stay first,
    // as the first start takes entry 0.
    for (QScreen *screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            screens << screen->availableGeometry();
    return screens;
}

} // namespace

namespace {

QWidget *visibleMainWindow(const QWidget &besides)
{
    // Any visible top-level QMainWindow counts, except the window being placed, which must not be
    // centred over itself.
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    const auto main = std::find_if(windows.cbegin(), windows.cend(), [&besides](QWidget *w) {
        return w != &besides && qobject_cast<QMainWindow *>(w) && w->isVisible();
    });
    return main == windows.cend() ? nullptr : *main;
}

QSize sizeAboutToShow(const QWidget &window)
{
    // Before its first show, a window that was never given a size reports only a default one; the
    // size hint is nearer to what it will get.
    return window.testAttribute(Qt::WA_Resized) ? window.size() : window.sizeHint();
}

} // namespace

void placeOverMainWindow(QWidget &window)
{
    if (QWidget *main = visibleMainWindow(window))
        window.move(centredOver(main->frameGeometry(), sizeAboutToShow(window), availableScreenAreas()).topLeft());
}

// Centres in the available area of the screen, not over the main window's frame; without any
// screen the window stays where it is.
void placeInMiddleOfScreen(QWidget &window)
{
    QWidget *main = visibleMainWindow(window);
    QScreen *screen = main && main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    window.move(
        centredOver(screen->availableGeometry(), sizeAboutToShow(window), availableScreenAreas()).topLeft());
}

void MainWindow::restoreWindowGeometry()
{
    const QSize minimum(minimumWindowWidth, minimumWindowHeight);
    const QList<QRect> screens = availableScreenAreas();
    const auto saved =
        SavedWindowGeometry::fromText(UserDefaults::standard().stringOr(QString::fromLatin1(geometryKey), QString()));
    // A saved frame is fitted to the screens present now. Without one, or when the text can't be
    // read, the first size is worked out from the primary screen, or from 1280 x 800 if no screen
    // is listed.
    const QRect frame = saved ? placeOnScreens(saved->frame, screens, minimum)
                              : firstStartFrame(screens.value(0, QRect(0, 0, 1280, 800)), minimum);
    resize(frame.size());
    move(frame.topLeft());
    if (saved && saved->maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    // Set last: until here saveWindowGeometry returns at once, so the size the window was built
    // with can't replace the stored one.
    m_keepsGeometry = true;
}

void MainWindow::saveWindowGeometry() const
{
    if (!m_keepsGeometry)
        return;
    const bool maximized = isMaximized();
    // If nothing readable was stored before, a maximised window saves its present, maximised
    // frame.
    SavedWindowGeometry geometry{QRect(pos(), size()), maximized};
    // While maximised the frame of the normal state stays as it was last saved.
    if (maximized)
        if (const auto before = SavedWindowGeometry::fromText(
                UserDefaults::standard().stringOr(QString::fromLatin1(geometryKey), QString())))
            geometry.frame = before->frame;
    UserDefaults::standard().setValue(QString::fromLatin1(geometryKey), geometry.toText());
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (m_keepsGeometry && isVisible())
        m_saveGeometry.start();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (m_keepsGeometry && isVisible())
        m_saveGeometry.start();
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && m_keepsGeometry && isVisible())
        m_saveGeometry.start();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Edits typed just before closing are still on their way from the editor pages: take them
    // in (the drafts and text fields they reach are saved on the way out), then close.
    if (!m_editorPagesCaughtUp && catchUpEditorPages([self = QPointer<MainWindow>(this)] {
            // The answer can arrive after the window is destroyed, hence the weak pointer.
            if (!self)
                return;
            // Lets the nested close() skip the hand-over and go on to saving. It is cleared again
            // afterwards, so that if the window is reopened, its next close collects the edits
            // anew.
            self->m_editorPagesCaughtUp = true;
            self->close();
            self->m_editorPagesCaughtUp = false;
        })) {
        // The hand-over has started, so this close is refused; the callback above repeats it.
        event->ignore();
        return;
    }
    // Saved directly, because a move made in the last 400 ms may still be waiting for the timer.
    if (m_keepsGeometry && isVisible())
        saveWindowGeometry();
    QMainWindow::closeEvent(event);
}

// Raises each side on its own: 800 x 700 becomes 900 x 700. A window that is large enough isn't
// resized.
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
    // What the organisation shares is read once per window, when it first comes on screen.
    if (!m_shownOnce) {
        m_shownOnce = true;
        // Asked for only now, not in the constructor; both the function and the state it returns
        // may be absent.
        if (SharedInventoryState *shared = m_sharedInventory ? m_sharedInventory() : nullptr)
            shared->refresh();
    }
}

} // namespace obre

#include "moc_MainWindow.cpp"
