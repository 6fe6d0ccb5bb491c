#pragma once

#include "BenchMeters.h"

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

namespace obre::bench {

// An application that, when asked, times every event it delivers from the event loop (not the
// ones sent from within another) and groups them into turns, a turn ending each time a marker
// object (a TurnMeter's timer) gets its timer event. It keeps the turns that took long: when
// (CLOCK_MONOTONIC, as `perf record -k CLOCK_MONOTONIC` stamps its samples), the UI thread's
// CPU time in them, and which object got which event in them.
class EventProbeApplication : public QApplication {
public:
    using QApplication::QApplication;
    struct Event {
        qint64 startNs = 0;
        double wallMs = 0;
        double cpuMs = 0;
        QByteArray receiver;
        int type = 0;
    };
    struct Turn {
        qint64 startNs = 0;
        double wallMs = 0;
        double cpuMs = 0;
        // Times the UI thread was taken off its core during the turn for another thread
        // (involuntary) or waited itself (voluntary): the gap between wall and CPU time.
        long preempted = 0;
        long waited = 0;
        // Every event delivered in the turn, and the CPU of those too short to be listed.
        int eventCount = 0;
        double shortCpuMs = 0;
        std::vector<Event> events;
        // The widgets painted in it, and how much of each.
        std::vector<std::pair<QByteArray, QRect>> paints;
    };
    // Keeps the turns over `thresholdMs` of wall or UI-thread CPU time.
    void startProbe(const QObject *marker, double thresholdMs)
    {
        m_marker = marker;
        m_threshold = thresholdMs;
        m_turns.clear();
        beginTurn();
        m_probing = true;
    }
    void stopProbe() { m_probing = false; }
    // What the bench does itself between the two leaves the turn it falls in.
    void pauseProbe()
    {
        m_pausedNs = monotonicNs();
        m_pausedCpuNs = threadCpuNs();
    }
    void resumeProbe()
    {
        const qint64 wall = monotonicNs() - m_pausedNs;
        const qint64 cpu = threadCpuNs() - m_pausedCpuNs;
        m_excludedNs += wall;
        m_excludedCpuNs += cpu;
        m_lastEndNs += wall;
        m_lastEndCpuNs += cpu;
    }
    // The longest turns by CPU, most first, with the events that took over 0.1 ms in them.
    void printLongest(int count) const
    {
        std::vector<Turn> turns = m_turns;
        std::sort(turns.begin(), turns.end(), [](const Turn &a, const Turn &b) { return a.cpuMs > b.cpuMs; });
        std::printf("longest turns (%zu over %.1f ms):\n", turns.size(), m_threshold);
        for (std::size_t i = 0; i < turns.size() && int(i) < count; ++i) {
            const Turn &turn = turns[i];
            std::printf("  at %.3f s: %6.1f ms wall, %6.1f ms CPU, preempted %ld, waited %ld, %d events (%.1f ms CPU "
                        "in the unlisted)\n",
                        double(turn.startNs) / 1e9, turn.wallMs, turn.cpuMs, turn.preempted, turn.waited,
                        turn.eventCount, turn.shortCpuMs);
            for (const Event &event : turn.events)
                std::printf("    at %.3f s: %6.1f ms wall, %6.1f ms CPU, event %d to %s\n",
                            double(event.startNs) / 1e9, event.wallMs, event.cpuMs, event.type,
                            event.receiver.constData());
            for (const auto &[widget, rect] : turn.paints)
                std::printf("      painted %dx%d at %d,%d: %s\n", rect.width(), rect.height(), rect.x(), rect.y(),
                            widget.constData());
        }
    }
    bool notify(QObject *receiver, QEvent *event) override
    {
        // Other threads (the network's) deliver events too; only the UI thread's are probed.
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        if (!m_probing || m_depth > 0) {
            if (m_probing && event->type() == QEvent::Paint && m_current.paints.size() < 40)
                if (const qsizetype area = static_cast<QPaintEvent *>(event)->rect().width()
                                           * static_cast<QPaintEvent *>(event)->rect().height();
                    area >= 200 * 100)
                    m_current.paints.emplace_back(QByteArray(receiver->metaObject()->className()) + " "
                                                      + receiver->objectName().toUtf8(),
                                                  static_cast<QPaintEvent *>(event)->rect());
            ++m_depth;
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        // What the loop did between two events (timers' upkeep, an event's destruction) is
        // listed as an event of type -1.
        if (const qint64 cpu = threadCpuNs(); double(cpu - m_lastEndCpuNs) / 1e6 > 0.5) {
            const qint64 now = monotonicNs();
            m_current.events.push_back({m_lastEndNs, double(now - m_lastEndNs) / 1e6,
                                        double(cpu - m_lastEndCpuNs) / 1e6, QByteArrayLiteral("(between events)"), -1});
        }
        const int type = event->type();
        if (receiver == m_marker && type == QEvent::Timer)
            endTurn();
        // Named before: the event may delete its receiver.
        const char *className = receiver->metaObject()->className();
        QString objectName = receiver->objectName();
        // An unnamed helper (a timer, a watcher) is told by what holds it.
        if (const QObject *owner = receiver->parent(); objectName.isEmpty() && owner)
            objectName = QStringLiteral("in %1 %2").arg(QLatin1String(owner->metaObject()->className()),
                                                        owner->objectName());
        // A reply is told by what it asked for.
        QPointer<QNetworkReply> reply = qobject_cast<QNetworkReply *>(receiver);
        const qint64 start = monotonicNs();
        const qint64 cpu = threadCpuNs();
        ++m_current.eventCount;
        ++m_depth;
        const bool handled = QApplication::notify(receiver, event);
        --m_depth;
        m_lastEndCpuNs = threadCpuNs();
        m_lastEndNs = monotonicNs();
        const double cpuMs = double(m_lastEndCpuNs - cpu) / 1e6;
        if (cpuMs <= 0.003) {
            m_current.shortCpuMs += cpuMs;
        } else {
            QByteArray name = className;
            if (!objectName.isEmpty())
                name += " " + objectName.toUtf8();
            if (reply)
                name += " " + reply->url().path().toUtf8();
            m_current.events.push_back({start, double(monotonicNs() - start) / 1e6, cpuMs, std::move(name), type});
        }
        return handled;
    }

private:
    static qint64 monotonicNs()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }
    static std::pair<long, long> switches()
    {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return {usage.ru_nivcsw, usage.ru_nvcsw};
    }
    void beginTurn()
    {
        m_current = {};
        m_current.startNs = monotonicNs();
        m_turnCpuNs = threadCpuNs();
        m_turnSwitches = switches();
        m_lastEndNs = m_current.startNs;
        m_lastEndCpuNs = m_turnCpuNs;
        m_excludedNs = 0;
        m_excludedCpuNs = 0;
    }
    void endTurn()
    {
        m_current.wallMs = double(monotonicNs() - m_current.startNs - m_excludedNs) / 1e6;
        m_current.cpuMs = double(threadCpuNs() - m_turnCpuNs - m_excludedCpuNs) / 1e6;
        const auto [preempted, waited] = switches();
        m_current.preempted = preempted - m_turnSwitches.first;
        m_current.waited = waited - m_turnSwitches.second;
        if (m_current.wallMs > m_threshold || m_current.cpuMs > m_threshold)
            m_turns.push_back(std::move(m_current));
        beginTurn();
    }
    std::vector<Turn> m_turns;
    Turn m_current;
    qint64 m_turnCpuNs = 0;
    qint64 m_lastEndNs = 0;
    qint64 m_lastEndCpuNs = 0;
    qint64 m_pausedNs = 0;
    qint64 m_pausedCpuNs = 0;
    qint64 m_excludedNs = 0;
    qint64 m_excludedCpuNs = 0;
    std::pair<long, long> m_turnSwitches;
    const QObject *m_marker = nullptr;
    double m_threshold = 0;
    int m_depth = 0;
    bool m_probing = false;
};

} // namespace obre::bench
