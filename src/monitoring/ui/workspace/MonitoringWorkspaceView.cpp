/*
 * Shows the page of the selected monitoring target and tells the refresh coordinator when the
 * workspace is on screen. A change of selection, sessions or tunnels leads to choosePage(), which
 * first lets the current page take the change through updateInPlace() and otherwise swaps in one
 * from makePage(). Showing and hiding are reported as a balanced pair, with m_counted recording
 * whether a begin is still open.
 */
#include "monitoring/ui/workspace/MonitoringWorkspaceView.h"

#include "window/WindowModel.h"
#include "window/Inventory.h"
#include "window/Navigation.h"
#include "model/TunnelsStore.h"
#include "monitoring/MonitoringRefreshCoordinator.h"
#include "monitoring/ui/workspace/MonitoringGlobalView.h"
#include "monitoring/ui/workspace/MonitoringHostView.h"
#include "monitoring/ui/workspace/MonitoringPageParts.h"
#include "monitoring/ui/workspace/MonitoringRDPContentView.h"
#include "monitoring/ui/workspace/MonitoringTunnelContentView.h"

#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

MonitoringWorkspaceView::MonitoringWorkspaceView(WindowModel &state, MonitoringStores stores, QWidget *parent)
    : QWidget(parent)
    , m_state(&state)
    , m_stores(stores)
{
    setObjectName(u"MonitoringWorkspaceView"_s);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&state.navigation(), &Navigation::selectedMonitoringTargetChanged, this, [this] {
        choosePage();
        // Off screen the focus is left to the views that are shown; it is set again on showing.
        if (m_counted)
            focusSelectedHost();
    });
    connect(&state.inventory(), &Inventory::sessionsChanged, this, &MonitoringWorkspaceView::choosePage);
    if (m_stores.tunnels)
        connect(m_stores.tunnels, &TunnelsStore::tunnelsChanged, this, &MonitoringWorkspaceView::choosePage);
    choosePage();
}

// Closes a visibility still open when the view is destroyed while shown. The base destructor
// cannot do this, as hideEvent() of this class is no longer reached from there.
MonitoringWorkspaceView::~MonitoringWorkspaceView()
{
    if (m_counted && m_stores.refresh)
        m_stores.refresh->endVisibility();
}

void MonitoringWorkspaceView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A second show event without a hide between must not count twice, as only one endVisibility()
    // would follow.
    if (m_counted || !m_stores.refresh)
        return;
    WindowModelPointer state = m_state;
    // The provider captures the model pointer and not this view, so it can still be called after
    // the view is gone; with a null pointer it gives an empty list. Only SSH sessions are listed,
    // so Local ones are left out.
    m_stores.refresh->setHostsProvider([state] {
        QList<Session> hosts;
        if (state)
            for (const Session &session : state->inventory().sessions())
                if (session.type == SessionType::ssh)
                    hosts.append(session);
        return hosts;
    });
    // The hosts provider and the focused host are set before visibility begins, so the coordinator
    // has both from the start.
    focusSelectedHost();
    m_counted = true;
    m_stores.refresh->beginVisibility();
}

void MonitoringWorkspaceView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!m_counted || !m_stores.refresh)
        return;
    // Reset before the end is reported, so the destructor does not report it again.
    m_counted = false;
    m_stores.refresh->endVisibility();
}

// Passes on the id only for a host target. Selecting a tunnel, a remote desktop or the overview
// clears the focus.
void MonitoringWorkspaceView::focusSelectedHost()
{
    if (!m_state || !m_stores.refresh)
        return;
    const MonitoringTarget target = m_state->navigation().selectedMonitoringTarget();
    m_stores.refresh->setFocusedHostId(target.kind == MonitoringTarget::Kind::host ? std::optional(target.id)
                                                                                   : std::nullopt);
}

void MonitoringWorkspaceView::choosePage()
{
    if (!m_state)
        return;
    const MonitoringTarget target = m_state->navigation().selectedMonitoringTarget();
    // A page keeps its own state while its target stays: it takes the edited entity in place.
    // A page whose entity was removed (or came back) is made again.
    if (m_page && m_shownTarget == target && updateInPlace(target))
        return;
    QWidget *next = makePage(target);
    if (m_page) {
        m_layout->removeWidget(m_page);
        m_page->hide();
        // Hidden at once but deleted later, because the selection change that led here may come
        // from a signal of this very page, which must outlive its own handler.
        m_page->deleteLater();
    }
    m_page = next;
    m_shownTarget = target;
    m_layout->addWidget(m_page);
    m_page->show();
}

// Returns true when the current page can stay. It relies on choosePage() having checked that the
// page was made for this same target, and looks at the page's class because a placeholder may be
// standing in its place.
bool MonitoringWorkspaceView::updateInPlace(const MonitoringTarget &target)
{
    using K = MonitoringTarget::Kind;
    switch (target.kind) {
    case K::global:
        // The overview belongs to no single session or tunnel, so there is nothing to hand over.
        return qobject_cast<MonitoringGlobalView *>(m_page) != nullptr;
    case K::host:
    case K::rdp:
        for (const Session &session : m_state->inventory().sessions())
            if (session.id == target.id) {
                if (auto *host = qobject_cast<MonitoringHostView *>(m_page))
                    return host->setSession(session), true;
                if (auto *rdp = qobject_cast<MonitoringRDPContentView *>(m_page))
                    return rdp->setSession(session), true;
            }
        // Reached when the session is gone or the page is still a placeholder for it. In both
        // cases makePage() decides anew: a removed session gives the placeholder, a returned one
        // its real page.
        return false;
    case K::tunnel:
        if (auto *page = qobject_cast<MonitoringTunnelContentView *>(m_page); page && m_stores.tunnels)
            for (const TunnelConfig &tunnel : m_stores.tunnels->tunnels())
                if (tunnel.id == target.id)
                    return page->setTunnel(tunnel), true;
        return false;
    case K::kubernetesPortForward:
        // The property set in makePage() tells this placeholder from the "not found" ones.
        return m_page && m_page->property("portForwardPlaceholder").toBool();
    }
    return false;
}

// Needs a live window model, which choosePage() checks first. The page is returned without a
// parent and gets one when it is added to the layout. A target whose session or tunnel cannot be
// found gets a placeholder, so the result is a widget in each case.
QWidget *MonitoringWorkspaceView::makePage(const MonitoringTarget &target)
{
    using K = MonitoringTarget::Kind;
    WindowModel &state = *m_state;
    switch (target.kind) {
    case K::global:
        return new MonitoringGlobalView(state, m_stores);
    case K::host:
        for (const Session &session : state.inventory().sessions())
            if (session.id == target.id)
                return new MonitoringHostView(session, state, m_stores);
        return monitoringPlaceholder(u"Host not found"_s);
    case K::rdp:
        for (const Session &session : state.inventory().sessions())
            if (session.id == target.id)
                return new MonitoringRDPContentView(session, state, m_stores);
        return monitoringPlaceholder(u"RDP connection not found"_s);
    case K::tunnel:
        if (m_stores.tunnels)
            for (const TunnelConfig &tunnel : m_stores.tunnels->tunnels())
                if (tunnel.id == target.id)
                    return new MonitoringTunnelContentView(tunnel, state, m_stores);
        return monitoringPlaceholder(u"Tunnel not found"_s);
    case K::kubernetesPortForward: {
        QWidget *placeholder = monitoringPlaceholder(u"Port-forward monitoring not yet available"_s);
        placeholder->setProperty("portForwardPlaceholder", true);
        return placeholder;
    }
    }
    return monitoringPlaceholder(u"Host not found"_s);
}

} // namespace obre

#include "moc_MonitoringWorkspaceView.cpp"
