/*
 * Eases usage bars towards their fractions, driven by painting: shown() gives the value to draw
 * now and, on a new fraction, starts a timer whose repaints should bring the next calls. The timer
 * stops once no call has found a moving bar for longer than one motion lasts.
 */
#include "kubernetes/ui/workspace/K8sUsageBarMotion.h"

#include <cmath>

namespace obre {

K8sUsageBarMotion::K8sUsageBarMotion(std::function<void()> repaint)
    : m_repaint(std::move(repaint))
{
    m_clock.start();
    m_frames.setInterval(16);
    QObject::connect(&m_frames, &QTimer::timeout, [this] {
        // A frame with no bar still moving at the last paint ends the frames.
        if (m_clock.elapsed() - m_lastMovingMs > m_motion.durationMs)
            m_frames.stop();
        if (m_repaint)
            m_repaint();
    });
}

double K8sUsageBarMotion::shown(const QString &uid, int column, double fraction)
{
    const qint64 now = m_clock.elapsed();
    if (m_bars.size() >= limit)
        m_bars.clear();
    const auto key = qMakePair(uid, column);
    auto it = m_bars.find(key);
    if (it == m_bars.end()) {
        m_bars.insert(key, Bar{fraction, fraction, now});
        return fraction;
    }
    const double progress = m_motion.progressAt(int(now - it->startMs));
    const double current = it->from + (it->to - it->from) * progress;
    // A change on the way starts from the value shown now: halfway from 0.2 to 0.6, a new 0.3
    // eases down from 0.4.
    if (std::abs(fraction - it->to) > 1e-6) {
        *it = Bar{current, fraction, now};
        m_lastMovingMs = now;
        if (!m_frames.isActive())
            m_frames.start();
        return current;
    }
    if (progress < 1.0)
        m_lastMovingMs = now;
    return current;
}

} // namespace obre
