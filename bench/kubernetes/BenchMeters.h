#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <functional>
#include <malloc.h>

namespace obre::bench {

inline qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * 4096;
}

// The part of resident memory that is the process's own pages (heap, stacks), without the
// pages of its code and libraries, which the kernel drops and reads back as other processes
// need memory: on a shared machine those make resident memory jump by tens of MB either way.
inline qint64 anonymousResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

// The most resident memory the process had at once since it started or since the last
// `resetPeakResident` ("VmHWM").
inline qint64 peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

// Starts the peak over from resident memory as it is now.
inline void resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// What the program's allocations hold now, in every heap; resident memory above it is what
// the allocator keeps of freed memory.
inline qint64 heapInUseBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// The UI thread's CPU time so far.
inline qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The CPU time of every thread of the process so far.
inline qint64 processCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The longest gap between two runs of a 1 ms timer, the first counted from start (so the work
// of a call made right after start counts too): how long the UI thread was busy at once. On a
// loaded machine the wall gap also holds the time the thread waited for a core; the CPU the
// thread spent within a gap does not.
class TurnMeter {
public:
    TurnMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            countOpenGap();
            m_last = m_clock.nsecsElapsed();
            m_lastCpu = threadCpuNs();
        });
    }
    void start()
    {
        m_longest = 0;
        m_last = 0;
        m_longestCpu = 0;
        m_lastCpu = threadCpuNs();
        m_clock.start();
        m_timer.start();
    }
    // The gap still open when the meter stops counts too: a long turn that ends the wait being
    // measured has no timer run after it.
    double stopMs()
    {
        countOpenGap();
        m_timer.stop();
        m_resultCpu = m_longestCpu;
        return double(m_longest) / 1e6;
    }
    // The longest gap since start or the last take, the timer left running: a figure per
    // interval with no interval's edge unwatched. `longestCpuMs` is the CPU figure taken with it.
    double takeMs()
    {
        countOpenGap();
        m_resultCpu = m_longestCpu;
        const double longest = double(m_longest) / 1e6;
        m_longest = 0;
        m_longestCpu = 0;
        return longest;
    }
    // The bench's own work between pause and resume (reading its memory figures) is no turn of
    // the program's: the gap open at the pause counts as it stands, the next one starts anew.
    void pause() { countOpenGap(); }
    void resume()
    {
        m_last = m_clock.nsecsElapsed();
        m_lastCpu = threadCpuNs();
    }
    // The timer whose runs end the turns.
    const QObject *timer() const { return &m_timer; }
    // The most CPU the thread spent between two runs of the timer, as of the last stop or take.
    double longestCpuMs() const { return double(m_resultCpu) / 1e6; }

private:
    void countOpenGap()
    {
        m_longest = std::max(m_longest, m_clock.nsecsElapsed() - m_last);
        m_longestCpu = std::max(m_longestCpu, threadCpuNs() - m_lastCpu);
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_lastCpu = 0;
    qint64 m_longestCpu = 0;
    qint64 m_resultCpu = 0;
};

// Runs the event loop until `done` holds. It sleeps between events (a 5 ms tick wakes it to
// ask again), so the waiting itself takes no core from the work being measured.
inline bool waitFor(const std::function<bool()> &done, int timeoutMs = 600'000)
{
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.start(5);
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace obre::bench
