#include "app/ui/chrome/WindowResizeRecovery.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QWidget>
#include <QWindow>

namespace obre {

namespace {

void forceLayout(QWidget *widget)
{
    if (QLayout *layout = widget->layout())
        layout->invalidate();
    // Scroll areas answer a layout request by placing their viewport and scroll bars again;
    // posted requests to one widget are folded into one.
    QCoreApplication::postEvent(widget, new QEvent(QEvent::LayoutRequest));
    widget->update();
    for (QObject *child : widget->children())
        if (child->isWidgetType())
            forceLayout(static_cast<QWidget *>(child));
}

} // namespace

WindowResizeRecovery::WindowResizeRecovery(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    window->installEventFilter(this);
    watchNativeWindow();
}

void WindowResizeRecovery::watchNativeWindow()
{
    // The native window is the one that reports being covered or uncovered.
    if (QWindow *handle = m_window ? m_window->windowHandle() : nullptr)
        connect(handle, &QWindow::visibilityChanged, this, &WindowResizeRecovery::recoverLayout,
                Qt::UniqueConnection);
}

bool WindowResizeRecovery::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::WindowStateChange: // full screen entered or left
            recoverLayout();
            break;
        case QEvent::WinIdChange:
            watchNativeWindow();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowResizeRecovery::recoverLayout()
{
    if (!m_window)
        return;
    auto *main = qobject_cast<QMainWindow *>(m_window.data());
    QWidget *content = main ? main->centralWidget() : m_window.data();
    if (!content)
        return;
    ++m_passes;
    forceLayout(content);
    content->resize(content->size());
}

} // namespace obre

#include "moc_WindowResizeRecovery.cpp"
