#include "app/ui/chrome/WindowDrag.h"

#include "console/AppLogger.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

namespace obre {

namespace {

constexpr int resizeBorder = 5;

bool refusedThisRun = false;

} // namespace

WindowDragController::WindowDragController(QWidget &window, AppLogger &logger)
    : QObject(&window)
    , m_window(window)
    , m_logger(logger)
    , m_move([](QWindow *window) { return window->startSystemMove(); })
    , m_resize([](QWindow *window, Qt::Edges edges) { return window->startSystemResize(edges); })
{
    setObjectName(QStringLiteral("WindowDragController"));
}

WindowDragController *WindowDragController::of(const QWidget *widget)
{
    return widget ? widget->window()->findChild<WindowDragController *>(QString(), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

bool WindowDragController::usesSystemFrame()
{
    return refusedThisRun || UserDefaults::standard().boolOr(QString::fromLatin1(systemFrameKey), false);
}

void WindowDragController::pressed(QWidget *from, const QMouseEvent *event)
{
    m_pressedWindow = from->window();
    m_pressedAt = event->globalPosition();
}

void WindowDragController::dragged(QWidget *from, const QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_pressedWindow || m_pressedWindow != from->window()
        || (event->globalPosition() - m_pressedAt).manhattanLength() < QApplication::startDragDistance())
        return;
    m_pressedWindow = nullptr;
    beginMove(from);
}

void WindowDragController::beginMove(QWidget *from)
{
    QWidget *window = from->window();
    QWindow *handle = window->windowHandle();
    if (!handle || m_move(handle))
        return;
    if (refusedThisRun)
        return;
    refusedThisRun = true;
    m_logger.warning(
        QStringLiteral("The window system does not let OBRE move its window; the system title bar is used instead."),
        LogSource::system);
    emit systemFrameNeeded();
}

void WindowDragController::zoom(QWidget *from)
{
    if (WindowDragController *drag = of(from))
        drag->released();
    QWidget *window = from->window();
    window->setWindowState(window->windowState() ^ Qt::WindowMaximized);
}

void WindowDragController::adoptWindow()
{
    m_window.setWindowFlag(Qt::FramelessWindowHint, !usesSystemFrame());
    if (!m_installed) {
        m_installed = true;
        qApp->installEventFilter(this);
    }
}

bool WindowDragController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    QWidget *window = static_cast<QWidget *>(watched)->window();
    if (window != &m_window || mouse->button() != Qt::LeftButton || !(window->windowFlags() & Qt::FramelessWindowHint)
        || window->isMaximized() || !window->windowHandle())
        return false;
    // The frameless window's edges resize it, as a frame's would.
    const QPoint at = window->mapFromGlobal(mouse->globalPosition().toPoint());
    Qt::Edges edges;
    if (at.x() < resizeBorder)
        edges |= Qt::LeftEdge;
    if (at.x() >= window->width() - resizeBorder)
        edges |= Qt::RightEdge;
    if (at.y() < resizeBorder)
        edges |= Qt::TopEdge;
    if (at.y() >= window->height() - resizeBorder)
        edges |= Qt::BottomEdge;
    return edges && m_resize(window->windowHandle(), edges);
}

WindowDragRegion::WindowDragRegion(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WindowDragRegion"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void WindowDragRegion::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        if (WindowDragController *drag = WindowDragController::of(this))
            drag->pressed(this, event);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void WindowDragRegion::mouseMoveEvent(QMouseEvent *event)
{
    if (WindowDragController *drag = WindowDragController::of(this))
        drag->dragged(this, event);
    // A drag from the zone is the window's, not the views' under it.
    if (event->buttons() & Qt::LeftButton) {
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void WindowDragRegion::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        if (WindowDragController *drag = WindowDragController::of(this))
            drag->released();
    QWidget::mouseReleaseEvent(event);
}

void WindowDragRegion::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        WindowDragController::zoom(this);
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

} // namespace obre

#include "moc_WindowDrag.cpp"
