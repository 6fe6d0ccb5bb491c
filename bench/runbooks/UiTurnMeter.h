#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <functional>

// How long the UI thread stays away from its event loop: a 1 ms timer's lateness at most, in
// wall time, and the most of the UI thread's own time one stretch took. On a loaded machine the two
// part: wall time then counts the turns the other processes took on the same cores.
class UiTurnMeter {
public:
    UiTurnMeter()
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            const qint64 cpu = threadCpuNs();
            if (m_sinceTick.isValid()) {
                const qint64 wallNs = m_sinceTick.nsecsElapsed() - 1000000;
                m_longestWallNs = std::max(m_longestWallNs, wallNs);
                m_longestCpuNs = std::max(m_longestCpuNs, cpu - m_cpuAtTick);
                if (m_stretchEnded)
                    m_stretchEnded(wallNs, cpu - m_cpuAtTick);
            }
            m_sinceTick.start();
            m_cpuAtTick = cpu;
        });
    }

    // Told of each stretch between two ticks: its wall time and the thread's own time, in ns.
    void onStretch(std::function<void(qint64, qint64)> ended) { m_stretchEnded = std::move(ended); }
    void start() { m_tick.start(); }
    void stop() { m_tick.stop(); }
    double longestWallMs() const { return double(m_longestWallNs) / 1e6; }
    double longestOwnMs() const { return double(m_longestCpuNs) / 1e6; }

private:
    static qint64 threadCpuNs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    QTimer m_tick;
    QElapsedTimer m_sinceTick;
    qint64 m_cpuAtTick = 0;
    qint64 m_longestWallNs = 0;
    qint64 m_longestCpuNs = 0;
    std::function<void(qint64, qint64)> m_stretchEnded;
};
