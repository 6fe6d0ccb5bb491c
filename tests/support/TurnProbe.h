#pragma once

#include <QTimer>

#include <algorithm>
#include <ctime>

namespace obre::test {

// The longest stretch of work the UI thread did between two ticks of a short timer, counted in
// the thread's own CPU time: a turn that holds the thread shows at any load, while the time it
// spent waiting for a core on a busy machine does not. It only catches work that holds the
// thread far too long; speed targets stay in the benches.
class TurnProbe {
public:
    explicit TurnProbe(int intervalMs = 1)
    {
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { tick(); });
    }
    TurnProbe(const TurnProbe &) = delete;
    TurnProbe &operator=(const TurnProbe &) = delete;

    void start()
    {
        m_last = threadCpuMs();
        m_timer.start();
    }
    void stop()
    {
        tick();
        m_timer.stop();
    }
    double longestMs() const { return m_longest; }

private:
    static double threadCpuMs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }
    void tick()
    {
        const double now = threadCpuMs();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    QTimer m_timer;
    double m_last = 0;
    double m_longest = 0;
};

} // namespace obre::test
