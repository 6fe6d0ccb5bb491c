/*
 * Traces the work that follows a sidebar toggle and reports it through diagnostic(). Beginning a
 * trace clears the shared counters and starts a timer; until that fires, code elsewhere adds
 * counts and times to them. Ending it turns the counters into two lines, the first naming a likely
 * main cause. The text builders are static and work only from the values passed in.
 */
#include "core/SidebarPerfTrace.h"

#include "core/Diagnostics.h"

#include <QElapsedTimer>
#include <QTimer>

namespace obre {

namespace {

// Count and total time together: 3 calls taking 1.5 ms in all give "3/1.50ms".
QString twoDecimals(const SidebarPerfTrace::Counter &c)
{
    return QStringLiteral("%1/%2ms").arg(c.count).arg(c.ms, 0, 'f', 2);
}

} // namespace

SidebarPerfTrace &SidebarPerfTrace::shared()
{
    static SidebarPerfTrace trace;
    return trace;
}

// Only the exact value 0 turns the log off; an unset or empty variable leaves it on.
SidebarPerfTrace::SidebarPerfTrace()
    : m_logEnabled(qEnvironmentVariable("OBRE_SIDEBAR_PERF") != QLatin1StringView("0"))
{
}

double SidebarPerfTrace::nowMs()
{
    // The clock starts at the first call, so a reading means something only as a difference from
    // another one.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(clock.nsecsElapsed()) / 1e6;
}

void SidebarPerfTrace::sidebarPerfBegin(const QString &label)
{
    m_startMs = nowMs();
    m_label = label;
    m_active = true;
    m_counters = {};
    write(QStringLiteral("▶ BEGIN ") + label);
    // Each begin schedules its own end; a restarted trace ends with the earlier one.
    QTimer::singleShot(windowMs, [] { SidebarPerfTrace::shared().sidebarPerfEnd(); });
}

void SidebarPerfTrace::sidebarPerfEnd()
{
    // Timers are not tied to a trace. After begins at 0 and 400 ms, the timer at 600 ends the
    // trace and the one at 1000 finds none active and returns here.
    if (!m_active)
        return;
    m_active = false;
    const double duration = nowMs() - m_startMs;
    write(summaryLine(m_label, duration, m_counters));
    write(tableLine(m_counters));
}

QString SidebarPerfTrace::dominantCause(const Counters &c)
{
    const double L = c.layoutPasses.ms;
    const double R = c.tvResize.ms;
    // A time must exceed 1 ms and be over one and a half times the other to be named: 4 ms against
    // 2 names the layout, while 3 against 2.5 names neither and leaves the choice to the counts
    // below.
    if (L > 1 && L > 1.5 * R)
        return QStringLiteral("terminal container layout passes");
    if (R > 1.5 * L && R > 1)
        return QStringLiteral("terminal view resizes");
    if (c.podRows >= 51)
        return QStringLiteral("K8s pod row re-render storm");
    if (c.nodeRows >= 51)
        return QStringLiteral("K8s node row re-render storm");
    if (c.k8sBody >= 6)
        return QStringLiteral("K8s workspace body recomputation");
    // Up to five body recomputations can still count as cheap here, since only six or more
    // returned above.
    if (L + R < 0.5 && c.podRows + c.nodeRows == 0)
        return QStringLiteral("none observed (toggle was cheap)");
    return QStringLiteral("mixed");
}

QString SidebarPerfTrace::summaryLine(const QString &label, double durationMs, const Counters &c)
{
    return QStringLiteral("■ END %1 — dur=%2ms layoutPasses=%3 (%4ms) tvResize=%5 (%6ms) k8sBody=%7 podRows=%8 "
                          "nodeRows=%9 → dominant=%10")
        .arg(label)
        .arg(durationMs, 0, 'f', 1)
        .arg(c.layoutPasses.count)
        .arg(c.layoutPasses.ms, 0, 'f', 1)
        .arg(c.tvResize.count)
        .arg(c.tvResize.ms, 0, 'f', 1)
        .arg(c.k8sBody)
        .arg(c.podRows)
        .arg(c.nodeRows)
        .arg(dominantCause(c));
}

QString SidebarPerfTrace::tableLine(const Counters &c)
{
    // The sum of the five timings printed in the parentheses after it.
    const double pods = c.podsTableView.ms + c.header.ms + c.rows.ms + c.lazyRowStack.ms + c.scrollView.ms;
    return QStringLiteral("▤ K8S-TABLE — columnCalc=%1 (%2ms) totalGR=%3 (%4ms; workspace=%5 tableView=%6) "
                          "podsTableLayout=%7ms (tableView=%8 header=%9 rows=%10 lazyVStack=%11 scrollView=%12) "
                          "lastVisibleRows=%13")
        .arg(c.columnCalc.count)
        .arg(c.columnCalc.ms, 0, 'f', 2)
        .arg(c.workspace.count + c.tableView.count)
        .arg(c.workspace.ms + c.tableView.ms, 0, 'f', 2)
        .arg(twoDecimals(c.workspace), twoDecimals(c.tableView))
        .arg(pods, 0, 'f', 2)
        .arg(twoDecimals(c.podsTableView), twoDecimals(c.header), twoDecimals(c.rows), twoDecimals(c.lazyRowStack),
             twoDecimals(c.scrollView))
        .arg(c.lastVisibleRows);
}

void SidebarPerfTrace::write(const QString &line) const
{
    if (m_logEnabled)
        diagnostic(u"SBPERF", line);
}

} // namespace obre
