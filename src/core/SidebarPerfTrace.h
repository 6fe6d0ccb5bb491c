#pragma once

#include <QString>

#include <functional>

namespace obre {

// Measures what the window recomputes in the 0.6 s after the sidebar is shown or hidden.
// The counters always run while a trace is active (a flag test otherwise); each trace writes
// its begin line and two summary lines, once per toggle and never per paint, unless the trace
// log is switched off ($OBRE_SIDEBAR_PERF=0 or setLogEnabled). UI thread only.
class SidebarPerfTrace {
public:
    struct Counter {
        int count = 0;
        double ms = 0;
        void add(double elapsedMs)
        {
            ++count;
            ms += elapsedMs;
        }
    };
    struct Counters {
        Counter layoutPasses; // terminal container layout
        Counter tvResize;     // terminal view frame changes
        int k8sBody = 0;
        int podRows = 0;
        int nodeRows = 0;
        Counter columnCalc;
        Counter workspace;
        Counter tableView;     // resource table size measurements
        Counter podsTableView; // pods table computations
        Counter header;
        Counter rows;
        Counter lazyRowStack;
        Counter scrollView;
        int lastVisibleRows = 0;
    };

    static SidebarPerfTrace &shared();

    static constexpr int windowMs = 600;

    bool isActive() const { return m_active; }
    Counters &counters() { return m_counters; }
    const Counters &counters() const { return m_counters; }

    // Starts (or restarts) a trace; its end comes 0.6 s later from the event loop.
    void sidebarPerfBegin(const QString &label);
    // Ends the active trace and writes its report; nothing without an active trace.
    void sidebarPerfEnd();

    void setLogEnabled(bool enabled) { m_logEnabled = enabled; }
    bool isLogEnabled() const { return m_logEnabled; }

    static QString dominantCause(const Counters &counters);
    static QString summaryLine(const QString &label, double durationMs, const Counters &counters);
    static QString tableLine(const Counters &counters);

    // Milliseconds on the trace's clock.
    static double nowMs();

private:
    SidebarPerfTrace();
    void write(const QString &line) const;

    QString m_label;
    double m_startMs = 0;
    bool m_active = false;
    bool m_logEnabled = true;
    Counters m_counters;
};

// Times a piece of work into a counter while a trace is active.
class SidebarPerfScope {
public:
    explicit SidebarPerfScope(SidebarPerfTrace::Counter SidebarPerfTrace::Counters::*counter)
        : m_counter(SidebarPerfTrace::shared().isActive() ? counter : nullptr)
        , m_startMs(m_counter ? SidebarPerfTrace::nowMs() : 0)
    {
    }
    ~SidebarPerfScope()
    {
        SidebarPerfTrace &trace = SidebarPerfTrace::shared();
        if (m_counter && trace.isActive())
            (trace.counters().*m_counter).add(SidebarPerfTrace::nowMs() - m_startMs);
    }
    SidebarPerfScope(const SidebarPerfScope &) = delete;
    SidebarPerfScope &operator=(const SidebarPerfScope &) = delete;

private:
    SidebarPerfTrace::Counter SidebarPerfTrace::Counters::*m_counter;
    double m_startMs;
};

} // namespace obre
