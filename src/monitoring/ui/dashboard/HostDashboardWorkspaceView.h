#pragma once

#include "model/Session.h"
#include "model/WorkspacePlaces.h"
#include "model/WorkspaceTab.h"
#include "monitoring/AppIssue.h"
#include "monitoring/ui/HealthCheckSheet.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace obre {

class DashboardMetricCard;
struct HostDashboardInputs;

struct AppIssue;
class DashboardDrilldownService;
class HealthCheckService;
class HostInventoryService;
class HostMetricsService;
class IssuesStore;
class ProdAccessState;

// What a host dashboard works with: the shared services it watches and the window's
// operations it calls. Any service may be null (its part then shows nothing).
struct HostDashboardContext {
    HostInventoryService *inventory = nullptr;
    HostMetricsService *metrics = nullptr;
    DashboardDrilldownService *drilldowns = nullptr;
    ProdAccessState *prodAccess = nullptr;
    IssuesStore *issues = nullptr;
    HealthCheckService *health = nullptr;
    std::function<void(DashboardSection)> storeSection; // keeps the shown section in the tab
    std::function<void()> showIssues;                   // the window's issues list
    std::function<void(const AppIssue &)> openIssueTarget;
    std::function<QList<WorkspaceTab>()> activeTabs; // what the health check looks at
};

// The dashboard of one SSH host in a workspace tab: header with the probe status and the
// Refresh / Health Check / Issues actions, the section bar, and the shown section.
class HostDashboardWorkspaceView : public QWidget {
    Q_OBJECT
public:
    HostDashboardWorkspaceView(const WorkspaceTab &tab, HostDashboardContext context, QWidget *parent = nullptr);
    ~HostDashboardWorkspaceView() override;

    DashboardSection section() const { return m_section; }
    void selectSection(DashboardSection section);
    // The tab's stored section changed elsewhere: follow it when it differs.
    void tabSectionChanged(DashboardSection section);
    // The tab's session was renamed, moved or edited: the header and the sections show it.
    void tabSessionChanged(const Session &session);

    void refreshProbes();
    void runHealthCheck();
    void showIssues();

    bool isProbing() const;
    bool isRunningHealthCheck() const { return m_runningHealthCheck; }
    bool isShowingHealthCheck() const { return m_healthSheet != nullptr; }
    const std::optional<HealthCheckReport> &healthReport() const { return m_healthReport; }
    // The status line in words (tests): "Probing…", "Probed 5m ago · Metrics just now" or "".
    QString statusText() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showIdentity();
    void render();
    void renderHeader();
    void renderSection();
    QWidget *makeOverview();
    // The cards take the new reading in place (their values move); the blocks below are made anew.
    void updateOverview();
    QWidget *makeOverviewBlocks(const HostDashboardInputs &in);
    HostDashboardInputs overviewInputs() const;
    QWidget *makeProcesses();
    QWidget *makeRawOutput();
    QPushButton *makeActionButton(const QString &symbol, const QString &title);
    void styleActionButton(QPushButton *button, const QString &symbol, const QString &title, bool dimmed);
    void rebuildSectionBar();
    void prodAccessChanged();

    Session m_session;
    QUuid m_tabId;
    HostDashboardContext m_context;
    DashboardSection m_section;
    bool m_runningHealthCheck = false;
    std::optional<HealthCheckReport> m_healthReport;
    QPointer<HealthCheckSheet> m_healthSheet;
    bool m_probedOnce = false;
    int m_renderedSectionKey = -1;

    QLabel *m_statusText = nullptr;
    QWidget *m_statusSpinner = nullptr;
    QWidget *m_statusDot = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_health = nullptr;
    QPushButton *m_issues = nullptr;
    QBoxLayout *m_barRow = nullptr;
    QWidget *m_header = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_environment = nullptr;
    QLabel *m_connection = nullptr;
    QList<QPushButton *> m_sectionTabs;
    QVBoxLayout *m_content = nullptr;
    QWidget *m_sectionWidget = nullptr;
    QList<DashboardMetricCard *> m_cards;  // of the overview while it shows
    QVBoxLayout *m_overviewColumn = nullptr;
    QWidget *m_overviewBlocks = nullptr;
};

} // namespace obre
