/*
 * Holds a single-shot timer together with the one action it will run.
 */
#include "AtBottomDebouncer.h"

namespace obre {

AtBottomDebouncer::AtBottomDebouncer()
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // Taken out and cleared before the call, so that the action may itself call schedule()
        // without losing the new work.
        auto work = std::move(m_work);
        m_work = nullptr;
        if (work)
            work();
    });
}

void AtBottomDebouncer::schedule(double seconds, std::function<void()> action)
{
    m_work = std::move(action);
    m_timer.start(int(seconds * 1000));
}

void AtBottomDebouncer::cancel()
{
    m_timer.stop();
    m_work = nullptr;
}

} // namespace obre
