/*
 * Delays a callback until input and work have paused. Arming starts a single-shot timer and an
 * application-wide event filter; the filter only restarts a clock shared by all instances, and the
 * timer, on firing, reads that clock and either waits again or runs the callback.
 */
#include "kubernetes/ui/workspace/K8sEditorWarmup.h"

#include <QCoreApplication>
#include <QEvent>

namespace obre {

namespace {
QElapsedTimer &lastActivity()
{
    static QElapsedTimer timer;
    return timer;
}
} // namespace

K8sEditorWarmup::K8sEditorWarmup(std::function<bool()> needed, std::function<bool()> busy,
                                 std::function<void()> warm, QObject *parent)
    : QObject(parent)
    , m_needed(std::move(needed))
    , m_busy(std::move(busy))
    , m_warm(std::move(warm))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &K8sEditorWarmup::fire);
}

void K8sEditorWarmup::arm()
{
    if (!m_needed()) {
        disarm();
        return;
    }
    // The user's input goes to whichever widget has the focus: it is watched application-wide,
    // and only while a warm-up waits.
    if (!std::exchange(m_watching, true)) {
        QCoreApplication::instance()->installEventFilter(this);
        // Arming again while waiting leaves this clock running, so the limit on busy waiting
        // counts from the first call.
        m_armed.start();
    }
    waitForPause(m_timer);
}

void K8sEditorWarmup::nudge()
{
    lastActivity().start();
}

void K8sEditorWarmup::waitForPause(QTimer &timer)
{
    const std::chrono::milliseconds since(lastActivity().isValid() ? lastActivity().elapsed() : quietFor.count());
    // Activity 200 ms ago leaves 550 ms to wait; none yet, or none in the last 750 ms, waits the
    // full 750.
    timer.start(since < quietFor ? quietFor - since : quietFor);
}

void K8sEditorWarmup::fire()
{
    if (!m_needed()) {
        disarm();
        return;
    }
    const bool paused = !lastActivity().isValid() || lastActivity().elapsed() >= quietFor.count();
    // The time limit overrides only the busy check; recent input still postpones the warm-up.
    if (!paused || (m_busy() && m_armed.elapsed() < busyAtMost.count())) {
        waitForPause(m_timer);
        return;
    }
    // Disarming first means the filter is gone while the warm-up runs, and an arm() from within it
    // starts afresh.
    disarm();
    m_warm();
}

void K8sEditorWarmup::disarm()
{
    m_timer.stop();
    if (std::exchange(m_watching, false))
        QCoreApplication::instance()->removeEventFilter(this);
}

bool K8sEditorWarmup::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        nudge();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace obre
