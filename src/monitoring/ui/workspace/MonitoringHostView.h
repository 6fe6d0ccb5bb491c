#pragma once

#include "model/Session.h"
#include "monitoring/AppIssue.h"
#include "monitoring/HostMetricHistory.h"
#include "monitoring/ui/workspace/MonitoringStores.h"
#include "window/WindowModel.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace obre {

class DDElidedLabel;
class FlowRowLayout;
class HealthCheckSheet;
class CoalescedCall;
class MonitoringTabBar;

namespace monitoringhostview_detail {

// The header's backdrop with the environment's bar along its top edge.
class HostHeader : public QWidget {
public:
    using QWidget::QWidget;
    void setAccent(const QColor &accent);
    QColor accent() const { return m_accent; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_accent;
};

} // namespace monitoringhostview_detail

// The page of one SSH or Local host: header with name, environment, health and freshness,
// "Refresh" and "Health Check"; the section tabs; the open section (overview, the CPU,
// memory, disk, GPU and thermal drill-downs, processes or raw output). A health check opens
// the health-check sheet and offers only the fixes this page can carry out.
class MonitoringHostView : public QWidget {
    Q_OBJECT
public:
    MonitoringHostView(const Session &session, WindowModel &state, MonitoringStores stores, QWidget *parent = nullptr);

    const Session &session() const { return m_session; }
    void setSession(const Session &session);

    void refreshHost();
    void runHealthCheck();
    bool isProbing() const;
    bool isRunningHealthCheck() const { return m_runningHealthCheck; }
    bool isShowingHealthCheck() const { return m_showingHealthCheck; }
    const std::optional<HealthCheckReport> &healthReport() const { return m_healthReport; }
    HealthCheckSheet *healthSheet() const;
    MonitoringHistoryRange historyRange() const { return m_historyRange; }
    void setHistoryRange(MonitoringHistoryRange range);

    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *healthButton() const { return m_health; }
    MonitoringTabBar *tabBar() const { return m_tabs; }
    QWidget *header() const { return m_header; }
    QWidget *sectionWidget() const { return m_section; }
    // The fixes the health-check sheet offers on this page.
    static bool offersFix(const Session &session, HealthSuggestedFix fix);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void redrawHeader();
    void redrawSection(bool force);
    void applyFix(HealthSuggestedFix fix);
    void prodAccessChanged();
    void presentSheet();

    Session m_session;
    WindowModelPointer m_state;
    MonitoringStores m_stores;
    bool m_runningHealthCheck = false;
    bool m_showingHealthCheck = false;
    std::optional<HealthCheckReport> m_healthReport;
    MonitoringHistoryRange m_historyRange = MonitoringHistoryRange::m15;
    QPointer<HealthCheckSheet> m_sheet;

    monitoringhostview_detail::HostHeader *m_header;
    DDElidedLabel *m_title;
    FlowRowLayout *m_titleRow;
    QWidget *m_pill = nullptr;
    QWidget *m_badge = nullptr;
    DDElidedLabel *m_connection;
    FlowRowLayout *m_freshnessRow;
    QWidget *m_freshness = nullptr;
    QLabel *m_inventoryAge = nullptr;
    QPushButton *m_refresh;
    QPushButton *m_health;
    MonitoringTabBar *m_tabs;
    QVBoxLayout *m_content;
    QWidget *m_section = nullptr;
    int m_shownSection = -1;
    CoalescedCall *m_redraw;
};

} // namespace obre
