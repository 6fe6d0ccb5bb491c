/*
 * Shows one saved RDP session as a header, section tabs and a scrolled block of cards for the
 * selected section. Nothing is updated in place: the constructor wires the navigation and the
 * stores to redraw(), which reads everything again, builds a new block and swaps it for the old
 * one. The live engine is looked up by session id on each redraw, while watchLiveSession() keeps
 * one connection to it so that its own changes redraw the page too. That connection has to be
 * moved whenever the session or the set of engines changes.
 */
#include "monitoring/ui/workspace/MonitoringRDPContentView.h"

#include "core/OBRETime.h"
#include "window/WindowModel.h"
#include "window/Navigation.h"
#include "monitoring/IssuesStore.h"
#include "model/TunnelsStore.h"
#include "monitoring/MonitoringWidgetRules.h"
#include "monitoring/SessionStatusEngine.h"
#include "monitoring/ui/MonitoringPainting.h"
#include "monitoring/ui/workspace/MonitoringPageParts.h"
#include "monitoring/workspace/MonitoringTargetTexts.h"
#include "monitoring/MonitoringTimeText.h"
#include "monitoring/workspace/MonitoringWorkspaceRules.h"
#include "rdp/RDPConnectPlan.h"
#include "rdp/RDPSessionManager.h"
#include "rdp/RDPTrustStore.h"
#include "rdp/session/RDPSession.h"
#include "model/TunnelStates.h"

#include <QLabel>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;
namespace mc = MonitoringColors;

// The header, tabs and body layout are built before the first redraw(), which writes into the
// header and the body. The window model and the stores are only pointed to, and the session is
// copied.
MonitoringRDPContentView::MonitoringRDPContentView(const Session &session, WindowModel &state, MonitoringStores stores,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_state(&state)
    , m_stores(stores)
{
    QVBoxLayout *column = monitoringPageColumn(*this, u"MonitoringRDPContentView"_s);
    m_header = new MonitoringPageHeader({}, {}, u"display"_s, mc::mutedText, this);
    column->addWidget(m_header);
    m_tabs = addMonitoringSectionTabs(*column, state, MonitoringTarget::Kind::rdp, this);
    auto *content = new QWidget;
    m_body = new QVBoxLayout(content);
    m_body->setContentsMargins(20, 20, 20, 20);
    m_body->setSpacing(16);
    // The spacing and the stretch stay below the block, which is put in at index 0, so short
    // content sits at the top of the scroll area.
    m_body->addSpacing(20);
    m_body->addStretch(1);
    column->addWidget(monitoringScroll(content, this), 1);

    connect(&state.navigation(), &Navigation::selectedMonitoringSectionChanged, this,
            &MonitoringRDPContentView::redraw);
    // Each store pointer may be null. A missing one means no updates from that source, and
    // redraw() tests the same pointers before reading them.
    if (m_stores.statuses)
        connect(m_stores.statuses, &SessionStatusEngine::statusesChanged, this, &MonitoringRDPContentView::redraw);
    if (m_stores.issues)
        connect(m_stores.issues, &IssuesStore::issuesChanged, this, &MonitoringRDPContentView::redraw);
    if (m_stores.tunnelStates)
        connect(m_stores.tunnelStates, &TunnelStates::lifecycleStatesChanged, this,
                &MonitoringRDPContentView::redraw);
    if (m_stores.rdp)
        connect(m_stores.rdp, &RDPSessionManager::enginesChanged, this, [this] {
            // An engine may have appeared or gone for this session, so the connection is moved
            // first and the page then drawn from the new state.
            watchLiveSession();
            redraw();
        });
    watchLiveSession();
    redraw();
}

void MonitoringRDPContentView::setSession(const Session &session)
{
    // The lookup goes by m_session.id, so the new session must be stored before the watch is
    // moved. Otherwise the page would go on listening to the previous session's engine.
    m_session = session;
    watchLiveSession();
    redraw();
}

// Walks the open tabs and returns the engine of the first one whose session has this id. With
// several tabs on the same session the later ones are ignored, and null means no manager or no
// matching tab.
RDPSession *MonitoringRDPContentView::liveSession() const
{
    if (!m_stores.rdp)
        return nullptr;
    for (const QUuid &tab : m_stores.rdp->tabIds())
        if (const std::optional<Session> info = m_stores.rdp->sessionInfo(tab); info && info->id == m_session.id)
            return m_stores.rdp->engineOf(tab);
    return nullptr;
}

void MonitoringRDPContentView::watchLiveSession()
{
    RDPSession *live = liveSession();
    // Without this return, each call for an unchanged engine would add another connection, and one
    // change would then redraw the page several times.
    if (live == m_watched)
        return;
    // m_watched is a QPointer, so an engine destroyed in the meantime reads as null and is not
    // touched. The two null arguments drop every connection from the old engine to this view.
    if (m_watched)
        disconnect(m_watched, nullptr, this, nullptr);
    m_watched = live;
    if (live)
        connect(live, &RDPSession::changed, this, &MonitoringRDPContentView::redraw);
}

QStringList MonitoringRDPContentView::shownTexts() const
{
    return m_texts;
}

void MonitoringRDPContentView::redraw()
{
    // Without the window model there is no selected section to read, so the last block stays as it
    // is.
    if (!m_state)
        return;
    // Stays empty when there is no status engine or it holds no entry for this session. The text
    // and colour helpers are given the empty value as it is.
    std::optional<ClusterConnectionVisualState> status;
    if (m_stores.statuses && m_stores.statuses->statuses().contains(m_session.id))
        status = m_stores.statuses->statuses().value(m_session.id);
    // The header, the trust lookup and the Port row all use this one resolved port, so they cannot
    // disagree.
    const int port = rdpPort(m_session.port);
    const QString statusText = rdpStatusText(status);
    m_header->setContent(m_session.name, u"%1:%2   \u00B7   %3"_s.arg(m_session.host).arg(port).arg(statusText),
                         u"display"_s, rdpStatusColor(status));

    const MonitoringSection section = shownMonitoringSection(m_state->navigation().selectedMonitoringSection(),
                                                             monitoringSectionsFor(MonitoringTarget::Kind::rdp));
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    // Issue rows add a layout of their own with 6 between them, so the issues block uses 8 around
    // it where the card sections use 12.
    column->setSpacing(section == MonitoringSection::issues ? 8 : 12);
    // Refilled alongside the widgets below, so shownTexts() describes the block now on screen. A
    // text added to the block without being added here would be missing from it.
    m_texts.clear();
    const auto title = [&](const QString &text) {
        column->addWidget(monitoringSectionTitle(text, block));
        m_texts << text;
    };
    const auto card = [&](const MonitoringInfoRows &rows) {
        column->addWidget(monitoringInfoCard(rows, 110, {}, block));
        for (const auto &[label, value] : rows)
            m_texts << label + u": "_s + value;
    };
    // Fetched anew for this redraw and used only within it. The connectivity and runtime sections
    // show a single placeholder row when it is null.
    RDPSession *live = liveSession();
    const QString dash = u"\u2014"_s;
    switch (section) {
    case MonitoringSection::connectivity: {
        title(u"Connectivity"_s);
        if (live)
            card({{u"State"_s, rdpStateText(live->state())},
                  {u"Latency"_s, live->networkRTTms() ? u"%1 ms"_s.arg(*live->networkRTTms()) : dash},
                  {u"Quality"_s, rdpQualityText(live->connectionQuality())}});
        else
            card({{u"Reachability"_s, u"Unknown \u2014 open the connection to measure"_s}});
        title(u"Certificate Trust"_s);
        // Trust is looked up by host and port together and does not depend on a live engine.
        // Without a manager the row reads as not yet trusted.
        const bool pinned = m_stores.rdp && m_stores.rdp->trustStore().entry(m_session.host, port).has_value();
        card({{u"Pinned"_s, pinned ? u"Trusted (fingerprint pinned)"_s : u"Not yet trusted"_s}});
        break;
    }
    case MonitoringSection::runtime:
        title(u"Runtime"_s);
        if (live)
            card({{u"State"_s, rdpStateText(live->state())},
                  {u"Connected at"_s, live->connectedAt() ? OBRETime::timeOfDayText(*live->connectedAt()) : dash},
                  {u"Resolution"_s, live->resolutionText().value_or(dash)}});
        else
            card({{u"Session"_s, u"Idle \u2014 no live engine"_s}});
        break;
    case MonitoringSection::issues: {
        // With no issues store the list is empty, so the title reads "Issues (0)" and the line
        // saying that no problems were detected follows.
        const QList<AppIssue> issues = m_stores.issues
            ? monitoringTargetIssues(m_stores.issues->issues(), m_stores.issues->ignoredIds(), m_session.id)
            : QList<AppIssue>{};
        title(u"Issues (%1)"_s.arg(issues.size()));
        if (issues.isEmpty()) {
            column->addWidget(monitoringLabel(u"No problems detected for this RDP connection."_s, 12, QFont::Normal,
                                              mc::mutedText, block));
            m_texts << u"No problems detected for this RDP connection."_s;
        }
        // The row callbacks capture this copy of the pointer rather than the view, and test it at
        // the time of the click.
        WindowModelPointer state = m_state;
        QVBoxLayout *rows = nullptr;
        for (const AppIssue &issue : issues) {
            // The inner layout is created for the first issue only, so an empty list leaves no
            // empty layout behind.
            if (!rows) {
                rows = new QVBoxLayout;
                rows->setContentsMargins(0, 0, 0, 0);
                rows->setSpacing(6);
                column->addLayout(rows);
            }
            rows->addWidget(new MonitoringIssueRow(
                issue,
                [state](const MonitoringTarget &target, MonitoringSection s) {
                    if (state)
                        state->openMonitoring(target, s);
                },
                block));
            m_texts << issue.title;
        }
        break;
    }
    default: {
        title(u"Connection"_s);
        MonitoringInfoRows rows{{u"Name"_s, m_session.name},
                                {u"Host"_s, m_session.host},
                                {u"Port"_s, QString::number(port)},
                                {u"Username"_s, m_session.username.isEmpty() ? dash : m_session.username},
                                {u"Domain"_s, m_session.domain.isEmpty() ? dash : m_session.domain},
                                {u"Status"_s, statusText}};
        // The row appears only if the session names a tunnel and that tunnel is still in the list.
        // An id with no match adds nothing.
        if (m_session.tunnelId && m_stores.tunnels)
            for (const TunnelConfig &tunnel : m_stores.tunnels->tunnels())
                if (tunnel.id == *m_session.tunnelId) {
                    // Only the active state counts as active. The other lifecycle states, and a
                    // missing state store, all show as stopped.
                    const bool active = m_stores.tunnelStates
                        && m_stores.tunnelStates->state(tunnel.id).state == TunnelLifecycleState::Case::active;
                    rows.append(
                        {u"Tunnel"_s,
                         monitoringTunnelTitle(tunnel) + u" \u2014 "_s + (active ? u"active"_s : u"stopped"_s)});
                    break;
                }
        card(rows);
        break;
    }
    }
    if (m_block) {
        m_body->replaceWidget(m_block, block);
        // The old block is hidden at once but deleted only when control is back in the event loop,
        // because a redraw can be set off by a click on an issue row inside that very block.
        m_block->hide();
        m_block->deleteLater();
    } else {
        // The first redraw has no block to replace, so the new one goes in above the spacing and
        // the stretch.
        m_body->insertWidget(0, block);
    }
    m_block = block;
}

} // namespace obre

#include "moc_MonitoringRDPContentView.cpp"
