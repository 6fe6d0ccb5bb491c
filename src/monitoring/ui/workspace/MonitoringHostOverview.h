#pragma once

#include "model/Session.h"
#include "monitoring/HostHealth.h"
#include "monitoring/HostMetricHistory.h"
#include "monitoring/ui/MonitoringIndicators.h"
#include "monitoring/ui/workspace/MonitoringPageParts.h"
#include "monitoring/workspace/MonitoringHostTexts.h"

#include <QDateTime>

namespace obre {

// What a host's overview shows at one drawing.
struct HostOverviewInputs {
    Session session;
    HostPageReadings readings;
    HostHealthSnapshot snapshot;
    HostMetricHistory history;
    MonitoringThresholds thresholds;
    QList<AppIssue> issues;                    // the host's, in store order
    QList<std::pair<QUuid, QString>> runbooks; // projects pinned to the host: id and name
    MonitoringHistoryRange range = MonitoringHistoryRange::m15;
    QDateTime now;
};

// Where the overview's links and buttons lead.
struct HostOverviewActions {
    std::function<void(MonitoringSection)> showSection;
    std::function<void()> showIssues;
    std::function<void(MonitoringHistoryRange)> chooseRange;
    std::function<void()> openTerminal;
    std::function<void()> openFiles;
    std::function<void(const QUuid &)> openRunbook;
    MonitoringIssueRow::Open openIssue;
};

// Open Terminal (SSH and Local), Open Files (SSH), View Issues (n) when there are any, and
// the first two pinned runbooks.
QList<MonitoringAction> hostActions(const HostOverviewInputs &inputs, const HostOverviewActions &actions);

// The overview section of a host page: health reasons, current metrics with the GPU card,
// history charts by range, active issues, top processes, system facts and shortcut actions.
QWidget *makeHostOverview(const HostOverviewInputs &inputs, const HostOverviewActions &actions);

} // namespace obre
