#pragma once

#include "monitoring/AppIssue.h"
#include "monitoring/HostInventory.h"
#include "monitoring/HostRuntimeMetrics.h"
#include "model/WorkspacePlaces.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace obre {

// The colours a metric card takes, as hexadecimal texts.
namespace dashboardColors {
inline const QString background = QStringLiteral("#191A1B");
inline const QString primary = QStringLiteral("#E8E8E8");
inline const QString secondary = QStringLiteral("#A0A0A0");
inline const QString tertiary = QStringLiteral("#6E6E6E");
inline const QString border = QStringLiteral("#34373F");
inline const QString amber = QStringLiteral("#F59E0B");
inline const QString criticalRed = QStringLiteral("#F87171");
inline const QString blue = QStringLiteral("#0A84FF");
inline const QString teal = QStringLiteral("#40C8E0");
inline const QString purple = QStringLiteral("#BF5AF2");
inline const QString red = QStringLiteral("#FF453A");
inline const QString indigo = QStringLiteral("#6366F1");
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
