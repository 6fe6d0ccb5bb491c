/*
 * Swallows Escape for a whole window through an application-wide event filter that is installed
 * only while the watched widget is visible. One filter function does both jobs: Show and Hide
 * events of the watched widget switch the application filter on and off, and events of other
 * objects are tested for Escape.
 */
#include "rightcolumn/ui/InspectorEscapeMonitor.h"

#include "core/EscapeHold.h"

#include <QApplication>
#include <QKeyEvent>

namespace obre {

InspectorEscapeMonitor::InspectorEscapeMonitor(QWidget *watched, std::function<void()> onEscape)
    : QObject(watched)
    , m_watched(watched)
    , m_onEscape(std::move(onEscape))
{
    watched->installEventFilter(this);
    // A widget that is already on screen sends no new Show event, so monitoring has to start here.
    if (watched->isVisible())
        install();
}

InspectorEscapeMonitor::~InspectorEscapeMonitor()
{
    remove();
}

void InspectorEscapeMonitor::install()
{
    if (m_monitoring)
        return;
    qApp->installEventFilter(this);
    m_monitoring = true;
}

void InspectorEscapeMonitor::remove()
{
    if (!m_monitoring)
        return;
    qApp->removeEventFilter(this);
    m_monitoring = false;
}

bool InspectorEscapeMonitor::eventFilter(QObject *object, QEvent *event)
{
    if (object == m_watched) {
        if (event->type() == QEvent::Show)
            install();
        else if (event->type() == QEvent::Hide)
            remove();
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Escape || !m_watched || !m_watched->isVisible())
        return false;
    // Qt hands a key event to the native window object before the focused widget; that object is
    // no QWidget, so the cast lets it pass.
    auto *target = qobject_cast<QWidget *>(object);
    if (!target || target->window() != m_watched->window() || EscapeHold::isHeldFor(target)
        || EscapeHold::isHeldFor(QApplication::focusWidget()))
        return false;
    // The override is only claimed, so the key press comes and runs the action once.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (m_onEscape)
        m_onEscape();
    return true;
}

} // namespace obre
#include "moc_InspectorEscapeMonitor.cpp"
