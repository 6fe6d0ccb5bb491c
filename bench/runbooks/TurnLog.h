#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QMetaEnum>

#include <algorithm>
#include <utility>
#include <cstdio>
#include <ctime>

#include <sys/resource.h>

// With OBRE_BENCH_TURN_LOG=<ms>, a stretch between two ticks of the turn meter whose wall or own
// time passes that many ms is printed to stderr with what the UI thread handled in it: per
// receiver and event type, how many events and the thread's own time they took. What a long
// turn is made of.
class TurnLogApplication : public QApplication {
public:
    TurnLogApplication(int &argc, char **argv)
        : QApplication(argc, argv), m_thresholdNs(qEnvironmentVariableIntValue("OBRE_BENCH_TURN_LOG") * 1000000LL)
    {
    }

    static TurnLogApplication *instance() { return static_cast<TurnLogApplication *>(QCoreApplication::instance()); }

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_thresholdNs <= 0 || m_depth > 0)
            return QApplication::notify(receiver, event);
        ++m_depth;
        // Before the event: it may delete its receiver.
        const QString what = describe(receiver, event);
        const qint64 cpu = threadCpuNs();
        QElapsedTimer wall;
        wall.start();
        const bool result = QApplication::notify(receiver, event);
        const qint64 took = wall.nsecsElapsed();
        const qint64 own = threadCpuNs() - cpu;
        --m_depth;
        Entry &entry = m_stretch[what];
        ++entry.count;
        entry.wallNs += took;
        entry.ownNs += own;
        entry.longestOwnNs = std::max(entry.longestOwnNs, own);
        return result;
    }

    // The meter ticked after a stretch of `wallNs` with `ownNs` of the thread's own time.
    void stretchEnded(qint64 wallNs, qint64 ownNs)
    {
        if (m_thresholdNs <= 0)
            return;
        // The thread's own time split into user and kernel, and its page faults: time in the
        // kernel with faults is the memory's (reclaim under pressure), not the code's.
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        const rusage before = std::exchange(m_usage, usage);
        if (wallNs >= m_thresholdNs || ownNs >= m_thresholdNs) {
            QList<std::pair<QString, Entry>> entries;
            for (auto it = m_stretch.cbegin(); it != m_stretch.cend(); ++it)
                entries.append({it.key(), it.value()});
            std::sort(entries.begin(), entries.end(),
                      [](const auto &a, const auto &b) { return a.second.ownNs > b.second.ownNs; });
            std::fprintf(stderr,
                         "turn-log: stretch %.2f ms wall, %.2f ms own (user %.2f, kernel %.2f; %ld page faults, %ld "
                         "from disk)\n",
                         double(wallNs) / 1e6, double(ownNs) / 1e6, microseconds(usage.ru_utime, before.ru_utime) / 1e3,
                         microseconds(usage.ru_stime, before.ru_stime) / 1e3, usage.ru_minflt - before.ru_minflt,
                         usage.ru_majflt - before.ru_majflt);
            for (const auto &[what, e] : entries)
                std::fprintf(stderr, "turn-log:   %5d x %-60s wall %7.2f own %7.2f (longest own %.2f) ms\n", e.count,
                             qPrintable(what), double(e.wallNs) / 1e6, double(e.ownNs) / 1e6,
                             double(e.longestOwnNs) / 1e6);
        }
        m_stretch.clear();
    }

private:
    struct Entry {
        int count = 0;
        qint64 wallNs = 0;
        qint64 ownNs = 0;
        qint64 longestOwnNs = 0;
    };

    static QString describe(QObject *receiver, QEvent *event)
    {
        const QMetaEnum types = QMetaEnum::fromType<QEvent::Type>();
        const char *type = types.valueToKey(event->type());
        QString text = QString::fromLatin1(type ? type : "?") + u' '
                       + QString::fromLatin1(receiver ? receiver->metaObject()->className() : "-");
        if (receiver && !receiver->objectName().isEmpty())
            text += u'(' + receiver->objectName() + u')';
        return text;
    }

    static double microseconds(const timeval &now, const timeval &then)
    {
        return double(now.tv_sec - then.tv_sec) * 1e6 + double(now.tv_usec - then.tv_usec);
    }

    static qint64 threadCpuNs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    qint64 m_thresholdNs;
    int m_depth = 0;
    QHash<QString, Entry> m_stretch;
    rusage m_usage{};
};
