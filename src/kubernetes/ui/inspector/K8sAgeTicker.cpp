/*
 * Runs a single-shot timer that arms itself again: `schedule` asks when the next age changes, and
 * `tick` refreshes and then schedules anew. Hiding the widget stops the timer and showing it ticks
 * at once. The ticker is a child of the widget it watches and is deleted with it.
 */
#include "kubernetes/ui/inspector/K8sAgeTicker.h"

#include "kubernetes/store/K8sRow.h"
#include "kubernetes/ui/inspector/InspText.h"

#include "core/OBRETime.h"

#include <QEvent>
#include <QTimeZone>
#include <QWidget>

#include <algorithm>

namespace obre {

K8sAgeTicker::K8sAgeTicker(QWidget *shown, std::function<qint64(const QDateTime &)> changesInMs,
                           std::function<void(const QDateTime &)> refresh, std::function<QDateTime()> clock)
    : QObject(shown)
    , m_shown(shown)
    , m_changesInMs(std::move(changesInMs))
    , m_refresh(std::move(refresh))
    , m_clock(std::move(clock))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &K8sAgeTicker::tick);
    shown->installEventFilter(this);
    schedule();
}

// The wait is capped before it is narrowed to `int`: a step due in 90,000 ms arms the timer for
// 30,005 ms, one due in 400 ms for 405 ms.
void K8sAgeTicker::schedule()
{
    const qint64 next = m_shown->isVisible() ? m_changesInMs(m_clock()) : -1;
    if (next < 0) {
        m_timer.stop();
        return;
    }
    // A few ms late, so that the count has surely stepped when it is read.
    m_timer.start(int(std::min<qint64>(next, refreshAtMostMs)) + 5);
}

void K8sAgeTicker::tick()
{
    m_refresh(m_clock());
    schedule();
}

bool K8sAgeTicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_shown) {
        // Back on screen after a while hidden, the ages have moved on.
        if (event->type() == QEvent::Show)
            tick();
        else if (event->type() == QEvent::Hide)
            m_timer.stop();
    }
    return QObject::eventFilter(watched, event);
}

void k8sKeepAgeTrue(InspText &label, qint64 sinceMs, bool sentence)
{
    if (sinceMs == K8sRow::noAge)
        return;
    // The label owns the ticker as its parent, which is why the pointer is not kept and the
    // label's address can be captured. Each call adds another ticker.
    new K8sAgeTicker(
        &label, [sinceMs](const QDateTime &now) { return k8sAgeChangesInMs(sinceMs, now); },
        [label = &label, sinceMs, sentence](const QDateTime &now) {
            label->setText(sentence ? OBRETime::relativeText(QDateTime::fromMSecsSinceEpoch(sinceMs, QTimeZone::utc()),
                                                             false, now)
                                    : k8sAgeText(sinceMs, now));
        });
}

} // namespace obre

#include "moc_K8sAgeTicker.cpp"
