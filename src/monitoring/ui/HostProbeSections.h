#pragma once

#include "model/Session.h"
#include "monitoring/drilldown/CpuMemoryParsers.h"

#include <QList>

class QScrollArea;
class QWidget;

namespace obre {

class DashboardDrilldownService;

// A host section's scroll area over the page colour; without indicators it never shows a
// vertical scroll bar.
QScrollArea *hostSectionScroll(QWidget *inner, bool indicators);

// Asks for the drill-downs the processes section lists (the CPU one, and the memory one with
// `probeMemory`): once each time the section comes on screen, not on every redraw, so a
// failed probe waits for "Retry" instead of starting again with each change it publishes.
void probeHostProcesses(const Session &session, DashboardDrilldownService *service, bool probeMemory = true);
// A host's busiest processes: the CPU drill-down's list by CPU and, once the memory
// drill-down has run, its list by memory, whose "MEM %" column shows memory; the progress,
// the failure with "Retry", or a word that a session the drill-downs cannot probe (not SSH)
// has no process list. `footer` goes under the tables. Starts no probe itself.
QWidget *makeHostProcessesSection(const Session &session, DashboardDrilldownService *service, QWidget *footer = nullptr);
// A table of processes: PID, user, command, the figure named by `metricTitle` ("MEM %" shows
// memory, any other CPU), memory and RSS. The command takes the rest of the row.
QWidget *processUsageTable(const QList<ProcessUsageInfo> &rows, const QString &metricTitle);
// The raw output of each drill-down kind's last probe, with "Probe" for a kind never probed
// (not offered for a session the drill-downs cannot probe).
QWidget *makeHostRawOutputSection(const Session &session, DashboardDrilldownService *service);

} // namespace obre
