#pragma once

#include "model/Session.h"
#include "model/WorkspacePlaces.h"
#include "monitoring/AppIssue.h"
#include "rightcolumn/ui/DashboardBlocks.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>

#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace obre {

class AppState;
class DashUsageCard;
class DashboardHealthCheckButton;
class AuditLogStore;
class ConnectivityRegistry;
class HealthCheckService;
class HealthCheckSheet;
class HostInventoryService;
class HostMetricsService;
class IssuesStore;
class ProdAccessState;
class TunnelManager;
class TunnelsStore;

// The column beside an SSH session's terminal or file browser: the summary header with
// refresh and "Open in Monitoring", the Overview / Linked / Runbooks bar, the health check,
// and the overview of the host's identity, tunnels, probes, resource usage and issues.
class HostDashboardPanel : public QWidget {
    Q_OBJECT
public:
    struct Services {
        AppState *appState = nullptr; // none: monitoring, runbooks and the health check are left out
        HostInventoryService *inventory = nullptr;
        HostMetricsService *metrics = nullptr;
        TunnelsStore *tunnels = nullptr;
        TunnelManager *tunnelManager = nullptr;
        ConnectivityRegistry *connectivity = nullptr;
        ProdAccessState *prodAccess = nullptr;
        IssuesStore *issues = nullptr;
        HealthCheckService *health = nullptr;
        AuditLogStore *audit = nullptr;
        // The Runbooks sub-tab's content for the host; none: the overview.
        std::function<QWidget *(const Session &host, QWidget *parent)> makeRunbooks;
    };

    HostDashboardPanel(Session session, Services services, QWidget *parent = nullptr);

    const Session &session() const { return m_session; }
    DashboardViewTab dashboardTab() const { return m_dashboardTab; }
    void selectTab(DashboardViewTab tab);
    bool isProbing() const;

    void refreshMetrics();
    void openInMonitoring();
    // Opens the host's monitoring page at the section of a usage card; without a window's
    // model, nothing.
    void openMonitoringSection(DashboardSection section);
    void runHealthCheck();
    bool isRunningHealthCheck() const { return m_isRunningHealthCheck; }
    bool isShowingHealthCheck() const { return m_isShowingHealthCheck; }
    const std::optional<HealthCheckReport> &healthReport() const { return m_healthReport; }
    std::optional<HealthStatus> lastHealthStatus() const { return m_lastHealthStatus; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    // The session as its tabs now hold it; whether it changed.
    bool followSessionEdit();
    QWidget *makeHeader();
    QWidget *makeLinked(QWidget *parent);
    QWidget *healthBar();
    QWidget *makeOverview(QWidget *parent);
    void addIdentity(QVBoxLayout *column);
    void addResourceUsage(QVBoxLayout *column);
    void updateResourceUsage();
    void addIssues(QVBoxLayout *column);
    void startProbes();
    void updateHealthSheet();

    Session m_session;
    std::shared_ptr<QSet<QString>> m_linkedCollapsed = std::make_shared<QSet<QString>>();
    Services m_services;
    DashboardViewTab m_dashboardTab = DashboardViewTab::overview;
    bool m_isShowingHealthCheck = false;
    bool m_isRunningHealthCheck = false;
    std::optional<HealthCheckReport> m_healthReport;
    std::optional<HealthStatus> m_lastHealthStatus;
    QPointer<HealthCheckSheet> m_sheet;
    QVBoxLayout *m_root;
    QPointer<QWidget> m_body;
    DashboardViewTab m_scrolledTab = DashboardViewTab::overview;
    QPointer<QWidget> m_runbooks;
    QWidget *m_healthBar = nullptr;
    DashboardHealthCheckButton *m_healthButton = nullptr;
    // The resource-usage block, kept across redraws.
    struct UsageBlock {
        QWidget *block = nullptr;
        QWidget *notice = nullptr;
        QWidget *cardArea = nullptr;
        QGridLayout *grid = nullptr;
        QList<DashUsageCard *> cards;
    } m_usage;
};

} // namespace obre
