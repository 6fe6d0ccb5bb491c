#pragma once

#include "monitoring/HostHealth.h"
#include "monitoring/ui/workspace/MonitoringStores.h"
#include "window/WindowModel.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class QGridLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace obre {

class MonitoringGlobalHostRow;
class CoalescedCall;
class MonitoringRowStack;

// The whole infrastructure on one page: the newest reading's time, refresh and the alert
// thresholds; health, connectivity and issue panels; the hosts that changed state last; and
// every monitored host, narrowed to one health state on demand.
class MonitoringGlobalView : public QWidget {
    Q_OBJECT
public:
    MonitoringGlobalView(WindowModel &state, MonitoringStores stores, QWidget *parent = nullptr);

    std::optional<MonitoringHealthState> healthFilter() const { return m_healthFilter; }
    void selectHealthRow(const QString &label);
    void clearHealthFilter();
    void toggleThresholds();
    bool isShowingThresholds() const;
    // One refresh cycle of every monitored host now.
    void refreshAll();

    QString statusText() const;
    QList<MonitoringGlobalHostRow *> hostRows() const; // in table order, shown ones only
    QStringList recentChangeTexts() const;
    // Redraws now instead of on the next turn (tests, benchmarks).
    void redrawNow() { redraw(); }

private:
    void redraw();
    // The pieces of a redraw, top to bottom.
    void redrawStatus(const QList<Session> &hosts);
    void redrawSummary(const QList<Session> &hosts, int remoteDesktops, int runningTunnels, int tunnels,
                       const QHash<MonitoringHealthState, int> &counts);
    void redrawRecentChanges(const QList<Session> &hosts, const MonitoringThresholds &thresholds, const QDateTime &now);
    void redrawFilterChip();
    void redrawHostTable(const QList<Session> &hosts, const QList<AppIssue> &issues,
                         const QHash<QUuid, HostHealthSnapshot> &snapshots);

    WindowModelPointer m_state;
    MonitoringStores m_stores;
    std::optional<MonitoringHealthState> m_healthFilter;
    QLabel *m_status;
    QWidget *m_spinner;
    QToolButton *m_refresh;
    QToolButton *m_thresholds;
    QPointer<QWidget> m_thresholdPopup;
    QVBoxLayout *m_body;
    QWidget *m_emptyState;
    QWidget *m_summary;
    QWidget *m_recent;
    QWidget *m_hostsSection;
    QWidget *m_filterChip = nullptr;
    std::optional<MonitoringHealthState> m_chipFilter;
    QStringList m_summaryKey;
    QStringList m_recentKey;
    MonitoringRowStack *m_table; // the host table's rows
    QLabel *m_noHosts;
    QHash<QUuid, MonitoringGlobalHostRow *> m_rows;
    QList<MonitoringGlobalHostRow *> m_order;
    CoalescedCall *m_redraw;
};

} // namespace obre
