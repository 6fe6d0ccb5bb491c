/*
 * Puts the remote desktop's full-screen content into a frameless top-level window and closes that
 * window on request. Three routes end in close(): the content's exit callback, the desktop view's
 * fullScreenRequested signal, and a key chord caught by an application-wide event filter.
 * closeEvent() then removes the filter and emits closing() while the window still exists, so the
 * owner can take the desktop view back before WA_DeleteOnClose destroys everything left inside.
 */
#include "rdp/ui/RDPFullScreenWindow.h"

#include "rdp/ui/RDPDesktopWidget.h"
#include "rdp/ui/RDPFullScreenContent.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace obre {

RDPFullScreenWindow::RDPFullScreenWindow(QWidget *desktop, const Session &session, RDPSession &engine,
                                         AuditLogStore *audit)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_desktop(desktop)
{
    setObjectName(QStringLiteral("RDPFullScreenWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#RDPFullScreenWindow { background: black; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The exit callback is handed to another object, so it holds a guarded pointer and does
    // nothing once the window is gone.
    QPointer<RDPFullScreenWindow> self(this);
    m_content = new RDPFullScreenContent(session, engine, desktop, audit, [self] {
        if (self)
            self->close();
    });
    layout->addWidget(m_content);
    if (auto *view = qobject_cast<RDPDesktopWidget *>(desktop))
        connect(view, &RDPDesktopWidget::fullScreenRequested, this, &QWidget::close);
    // Every key of the program passes here first while full screen is on, whichever of its
    // windows has the keyboard.
    qApp->installEventFilter(this);
    m_monitoring = true;
}

RDPFullScreenWindow::~RDPFullScreenWindow()
{
    stopKeyMonitor();
}

QScreen *RDPFullScreenWindow::targetScreen(const QWidget *owner)
{
    // windowHandle() is null until the owner's top-level window has a native window; the primary
    // screen is used then.
    if (owner && owner->window()->windowHandle())
        if (QScreen *own = owner->window()->windowHandle()->screen())
            return own;
    if (QScreen *primary = QGuiApplication::primaryScreen())
        return primary;
    const QList<QScreen *> screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

bool RDPFullScreenWindow::isExitChord(const QKeyEvent &key)
{
    const Qt::KeyboardModifiers mods = key.modifiers();
    return key.key() == Qt::Key_F && (mods & Qt::ControlModifier) && (mods & Qt::ShiftModifier);
}

void RDPFullScreenWindow::stopKeyMonitor()
{
    // Reached from the chord, from closeEvent() and from the destructor, so calls after the first
    // must do nothing.
    if (!m_monitoring)
        return;
    m_monitoring = false;
    qApp->removeEventFilter(this);
}

bool RDPFullScreenWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Both event types are matched because accepting ShortcutOverride makes Qt deliver the chord
    // as an ordinary KeyPress, which is where the close is queued.
    if (m_monitoring && (type == QEvent::KeyPress || type == QEvent::ShortcutOverride)
        && isExitChord(*static_cast<QKeyEvent *>(event))) {
        // Claimed before any shortcut sees it, then swallowed: it never reaches the remote
        // desktop. Leaving tears the window down, so it happens once the key has been handled.
        event->accept();
        if (type == QEvent::KeyPress) {
            // Stopped before the close is queued, so a repeated press cannot queue another.
            stopKeyMonitor();
            QPointer<RDPFullScreenWindow> self(this);
            QTimer::singleShot(0, this, [self] {
                if (self)
                    self->close();
            });
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void RDPFullScreenWindow::closeEvent(QCloseEvent *event)
{
    stopKeyMonitor();
    emit closing();
    QWidget::closeEvent(event);
}

} // namespace obre

#include "moc_RDPFullScreenWindow.cpp"
