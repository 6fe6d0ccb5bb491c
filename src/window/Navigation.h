#pragma once

#include "window/SignalBatch.h"
#include "model/EnvironmentID.h"
#include "model/Session.h"
#include "model/WorkspacePlaces.h"
#include "model/WorkspaceTab.h"
#include "model/RunbookSSHRetryContext.h"
#include "model/ConnectivitySelection.h"
#include "model/TunnelPreset.h"

#include <QObject>
#include <QSet>
#include <QUuid>

#include <optional>
#include <tuple>

namespace obre {

// Requests one view leaves for another. Each kind waits, one at a time, until the view that
// serves it takes it; a newer request of the same kind replaces an older one.
struct TunnelNavigation {
    QUuid tunnelId;
    bool operator==(const TunnelNavigation &) const = default;
};
struct PortForwardNavigation {
    QUuid portForwardId;
    bool operator==(const PortForwardNavigation &) const = default;
};
struct RunbookLiveRunFocus {
    QUuid runId;
    bool operator==(const RunbookLiveRunFocus &) const = default;
};
struct TunnelPresetRequest {
    TunnelPreset preset;
};
// The environment the next new-session sheet starts in, which it takes when it opens.
struct NewSessionInEnvironment {
    EnvironmentID environment;
    bool operator==(const NewSessionInEnvironment &) const = default;
};

// Where the window is: the sidebar section and its sheets, what the side views have
// selected, and the requests views leave for each other. UI thread only.
// How the right-hand column moves when it opens or shuts: as a toggle of the window's panels,
// or as the Kubernetes inspector being revealed by what was chosen to inspect.
enum class DashboardMotion { toggle, inspectorReveal, windowNarrowed };

class Navigation : public QObject {
    Q_OBJECT
public:
    explicit Navigation(SignalBatch &batch, QObject *parent = nullptr);

    SidebarSection sidebarSection() const { return m_sidebarSection; }
    void setSidebarSection(SidebarSection value) { set(m_sidebarSection, value, &Navigation::sidebarSectionChanged); }
    bool isSidebarVisible() const { return m_isSidebarVisible; }
    void setSidebarVisible(bool value) { set(m_isSidebarVisible, value, &Navigation::isSidebarVisibleChanged); }
    bool isDashboardVisible() const { return m_isDashboardVisible; }
    // The opener says how the column moves.
    void setDashboardVisible(bool value, DashboardMotion motion = DashboardMotion::toggle)
    {
        m_dashboardMotion = motion;
        set(m_isDashboardVisible, value, &Navigation::isDashboardVisibleChanged);
    }
    DashboardMotion dashboardMotion() const { return m_dashboardMotion; }
    bool sessionListIsCollapsed() const { return m_sessionListIsCollapsed; }
    void setSessionListIsCollapsed(bool value)
    {
        set(m_sessionListIsCollapsed, value, &Navigation::sessionListIsCollapsedChanged);
    }

    // ---- sheets -------------------------------------------------------------------------
    bool isAddingSession() const { return m_isAddingSession; }
    void setAddingSession(bool value) { set(m_isAddingSession, value, &Navigation::isAddingSessionChanged); }
    bool isImportingSSH() const { return m_isImportingSSH; }
    void setImportingSSH(bool value) { set(m_isImportingSSH, value, &Navigation::isImportingSSHChanged); }
    bool isImportingSSHFromImage() const { return m_isImportingSSHFromImage; }
    void setImportingSSHFromImage(bool value)
    {
        set(m_isImportingSSHFromImage, value, &Navigation::isImportingSSHFromImageChanged);
    }
    const std::optional<Session> &editingSession() const { return m_editingSession; }
    void setEditingSession(const std::optional<Session> &value)
    {
        set(m_editingSession, value, &Navigation::editingSessionChanged);
    }
    bool isAddingTunnel() const { return m_isAddingTunnel; }
    void setAddingTunnel(bool value) { set(m_isAddingTunnel, value, &Navigation::isAddingTunnelChanged); }
    // The tunnel wizard in the tunnels section, and the saved tunnel it edits (none: a new one).
    bool isShowingTunnelWizard() const { return m_isShowingTunnelWizard; }
    const std::optional<QUuid> &editingTunnelId() const { return m_editingTunnelId; }
    void openTunnelWizard(const std::optional<QUuid> &editingId)
    {
        set(m_editingTunnelId, editingId, &Navigation::tunnelWizardChanged);
        set(m_isShowingTunnelWizard, true, &Navigation::tunnelWizardChanged);
    }
    void closeTunnelWizard() { set(m_isShowingTunnelWizard, false, &Navigation::tunnelWizardChanged); }
    bool isAddingRunbook() const { return m_isAddingRunbook; }
    void setAddingRunbook(bool value) { set(m_isAddingRunbook, value, &Navigation::isAddingRunbookChanged); }

    // ---- selections of the side views ---------------------------------------------------
    const QSet<QUuid> &selectedSessionIds() const { return m_selectedSessionIds; }
    void setSelectedSessionIds(const QSet<QUuid> &value)
    {
        set(m_selectedSessionIds, value, &Navigation::selectedSessionIdsChanged);
    }
    const std::optional<QUuid> &selectedRunbookProjectId() const { return m_selectedRunbookProjectId; }
    void setSelectedRunbookProjectId(const std::optional<QUuid> &value)
    {
        set(m_selectedRunbookProjectId, value, &Navigation::selectedRunbookProjectIdChanged);
    }
    const std::optional<ConnectivitySelection> &selectedConnectivity() const { return m_selectedConnectivity; }
    void setSelectedConnectivity(const std::optional<ConnectivitySelection> &value)
    {
        set(m_selectedConnectivity, value, &Navigation::selectedConnectivityChanged);
    }
    WebDashboardSubpanel selectedWebDashboardSubpanel() const { return m_selectedWebDashboardSubpanel; }
    void setSelectedWebDashboardSubpanel(WebDashboardSubpanel value)
    {
        set(m_selectedWebDashboardSubpanel, value, &Navigation::selectedWebDashboardSubpanelChanged);
    }
    const MonitoringTarget &selectedMonitoringTarget() const { return m_selectedMonitoringTarget; }
    void setSelectedMonitoringTarget(const MonitoringTarget &value)
    {
        set(m_selectedMonitoringTarget, value, &Navigation::selectedMonitoringTargetChanged);
    }
    MonitoringSection selectedMonitoringSection() const { return m_selectedMonitoringSection; }
    void setSelectedMonitoringSection(MonitoringSection value)
    {
        set(m_selectedMonitoringSection, value, &Navigation::selectedMonitoringSectionChanged);
    }
    // A runbook step over SSH waiting for the operator to log in again: set by the live run's
    // re-authenticate actions, cleared by the workbench's SSH pane on retry or dismiss.
    const std::optional<RunbookSSHRetryContext> &pendingRunbookSSHRetry() const { return m_pendingRunbookSSHRetry; }
    void setPendingRunbookSSHRetry(const std::optional<RunbookSSHRetryContext> &value)
    {
        set(m_pendingRunbookSSHRetry, value, &Navigation::pendingRunbookSSHRetryChanged);
    }

    // ---- requests -----------------------------------------------------------------------
    // Leaves a request and announces it with requested().
    template<typename R>
    void request(R value)
    {
        std::get<std::optional<R>>(m_requests) = std::move(value);
        m_batch.notify(this, &Navigation::requested);
    }
    // The waiting request of that kind, which is gone afterwards.
    template<typename R>
    std::optional<R> take()
    {
        return std::exchange(std::get<std::optional<R>>(m_requests), std::nullopt);
    }
    template<typename R>
    bool isWaiting() const
    {
        return std::get<std::optional<R>>(m_requests).has_value();
    }
    void requestSessionListToggle() { m_batch.notify(this, &Navigation::sessionListToggleRequested); }
    void requestRunbookImportScripts() { m_batch.notify(this, &Navigation::runbookImportScriptsRequested); }

signals:
    void sidebarSectionChanged();
    void isSidebarVisibleChanged();
    void isDashboardVisibleChanged();
    void sessionListIsCollapsedChanged();
    void isAddingSessionChanged();
    void isImportingSSHChanged();
    void isImportingSSHFromImageChanged();
    void editingSessionChanged();
    void isAddingTunnelChanged();
    void tunnelWizardChanged();
    void isAddingRunbookChanged();
    void selectedSessionIdsChanged();
    void selectedRunbookProjectIdChanged();
    void pendingRunbookSSHRetryChanged();
    void selectedConnectivityChanged();
    void selectedWebDashboardSubpanelChanged();
    void selectedMonitoringTargetChanged();
    void selectedMonitoringSectionChanged();
    // A request of some kind is waiting.
    void requested();
    void sessionListToggleRequested();
    void runbookImportScriptsRequested();

private:
    template<typename V>
    void set(V &member, const V &value, void (Navigation::*changed)())
    {
        m_batch.assign(this, member, value, changed);
    }

    SignalBatch &m_batch;

    SidebarSection m_sidebarSection = SidebarSection::sessions;
    bool m_isSidebarVisible = true;
    bool m_isDashboardVisible = true;
    DashboardMotion m_dashboardMotion = DashboardMotion::toggle;
    bool m_sessionListIsCollapsed = false;
    bool m_isAddingSession = false;
    bool m_isImportingSSH = false;
    bool m_isImportingSSHFromImage = false;
    std::optional<Session> m_editingSession;
    bool m_isAddingTunnel = false;
    bool m_isShowingTunnelWizard = false;
    std::optional<QUuid> m_editingTunnelId;
    bool m_isAddingRunbook = false;
    QSet<QUuid> m_selectedSessionIds;
    std::optional<QUuid> m_selectedRunbookProjectId;
    std::optional<RunbookSSHRetryContext> m_pendingRunbookSSHRetry;
    std::optional<ConnectivitySelection> m_selectedConnectivity;
    WebDashboardSubpanel m_selectedWebDashboardSubpanel = WebDashboardSubpanel::web;
    MonitoringTarget m_selectedMonitoringTarget = MonitoringTarget::global();
    MonitoringSection m_selectedMonitoringSection = MonitoringSection::overview;

    std::tuple<std::optional<TunnelNavigation>, std::optional<PortForwardNavigation>,
               std::optional<RunbookLiveRunFocus>, std::optional<TunnelPresetRequest>,
               std::optional<NewSessionInEnvironment>>
        m_requests;
};

} // namespace obre
