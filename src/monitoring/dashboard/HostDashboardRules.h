#pragma once

#include "monitoring/AppIssue.h"
#include "monitoring/HostInventory.h"
#include "monitoring/HostRuntimeMetrics.h"
#include "monitoring/MonitoringWidgetRules.h"
#include "monitoring/drilldown/DiskGpuThermalParsers.h"
#include "model/WorkspacePlaces.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace obre {

// The host dashboard's colours, as hexadecimal texts.
namespace dashboardColors {
inline const QString &background = MonitoringColors::panel;
inline const QString &primary = MonitoringColors::primaryText;
inline const QString &secondary = MonitoringColors::secondaryText;
inline const QString &tertiary = MonitoringColors::mutedText;
inline const QString &border = MonitoringColors::hairline;
inline const QString &amber = MonitoringColors::amber;
inline const QString &criticalRed = MonitoringColors::red;
inline const QString &blue = MonitoringColors::systemBlue;
inline const QString &teal = MonitoringColors::systemTeal;
inline const QString &purple = MonitoringColors::systemPurple;
inline const QString &red = systemRedHex;
inline const QString &indigo = MonitoringColors::indigo;
} // namespace dashboardColors

// One of the overview's four cards, in words and figures.
struct DashboardCardData {
    QString icon;
    QString label;
    QString valueText;
    std::optional<double> fraction;
    QString tint;
    std::optional<QString> detail;
    DashboardSection section = DashboardSection::overview;

    bool operator==(const DashboardCardData &) const = default;
};

// What the dashboard knows of one host at one render.
struct HostDashboardInputs {
    std::optional<HostInventory> inventory;
    bool metricsProbing = false;
    std::optional<HostRuntimeMetrics> metrics; // present only while the reading is available
};

QString memorySizeText(double gigabytes);
QString diskSizeText(double gigabytes);
// A GPU memory figure given in megabytes.
QString gpuMemoryText(double megabytes);

// CPU, RAM, Disk and GPU, in that order.
QList<DashboardCardData> metricCards(const HostDashboardInputs &inputs);
// The "System" block's rows, label and value; empty without an inventory.
QList<std::pair<QString, QString>> systemFacts(const HostDashboardInputs &inputs);
// A top process's colour: red above 50 %, amber above 20 %, blue otherwise.
QString topProcessColor(double cpuPercent);

bool isHostIssue(const AppIssue &issue, const QUuid &sessionId);
// The store's issues that concern the host, in the store's order, ignored ones left out.
QList<AppIssue> hostIssues(const QList<AppIssue> &issues, const QSet<QString> &ignoredIds, const QUuid &sessionId);

// The header's probe status: "Probing…", the probe ages, or nothing.
struct ProbeStatusLine {
    bool probing = false;
    std::optional<QString> probed;  // "Probed 5m ago"
    std::optional<QString> metrics; // "Metrics just now"

    bool isEmpty() const { return !probing && !probed; }
};
ProbeStatusLine probeStatusLine(bool probing, const std::optional<HostInventory> &inventory,
                                const std::optional<HostRuntimeMetrics> &metrics,
                                const QDateTime &now = QDateTime::currentDateTimeUtc());

// The bar's title and symbol of a section.
QString dashboardSectionTitle(DashboardSection section);
QString dashboardSectionSymbol(DashboardSection section);

} // namespace obre
