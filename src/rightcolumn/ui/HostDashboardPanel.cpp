/*
 * Shows one host's dashboard as a header, a sub-tab bar, a health check bar and the content of the
 * chosen sub-tab. Service signals and user actions change some state and then lead to render(),
 * which drops the old body and builds a new one from what the services report at that moment. The
 * health bar, the resource usage block and the runbook list outlive a redraw and are moved from
 * body to body. Probes start when the panel is shown, and their results come back through the same
 * signals. Services are optional: the part that needs a null one is left out or stays empty.
 */
#include "rightcolumn/ui/HostDashboardPanel.h"

#include "appstate/AppState.h"
#include "appstate/TerminalTabs.h"
#include "issues/IssueNavigation.h"
#include "monitoring/IssuesStore.h"
#include "model/ProdAccessState.h"
#include "model/TunnelsStore.h"
#include "monitoring/HostInventoryService.h"
#include "monitoring/HostMetricsService.h"
#include "monitoring/dashboard/HostDashboardRules.h"
#include "monitoring/health/HealthCheckAudit.h"
#include "monitoring/health/HealthCheckService.h"
#include "monitoring/ui/DashboardHealthCheckButton.h"
#include "monitoring/ui/HealthCheckSheet.h"
#include "platform/ui/ProgressArc.h"
#include "platform/ui/Symbols.h"
#include "sftp/FileBrowsers.h"
#include "rightcolumn/HostColumnRules.h"
#include "rightcolumn/ui/DashUsageCard.h"
#include "rightcolumn/ui/LinkedResourcesView.h"
#include "monitoring/SessionIconLook.h"
#include "monitoring/ui/SessionIconView.h"
#include "model/ConnectivityRegistry.h"
#include "tunnels/TunnelManager.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

// Connects the services that are present and draws once, so the panel has a body before it is
// first shown. No probe starts here; that waits for showEvent(). The panel is the context object
// of these connections, so Qt drops them when it is destroyed.
HostDashboardPanel::HostDashboardPanel(Session session, Services services, QWidget *parent)
    : QWidget(parent)
    , m_session(std::move(session))
    , m_services(std::move(services))
    , m_root(new QVBoxLayout(this))
{
    // The style sheet below selects by this object name, which keeps the background from cascading
    // to the child widgets. Renaming one without the other loses the background.
    setObjectName(u"HostDashboardPanel"_s);
    // A plain QWidget subclass does not paint a style sheet background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"QWidget#HostDashboardPanel { background: #191A1B; }"_s);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    // Takes none of the signals' arguments: whatever a signal reports, the whole panel is rebuilt
    // from the services' current data.
    const auto redraw = [this] { render(); };
    if (m_services.inventory) {
        connect(m_services.inventory, &HostInventoryService::inventoriesChanged, this, redraw);
        connect(m_services.inventory, &HostInventoryService::probeStatesChanged, this, redraw);
    }
    if (m_services.metrics) {
        connect(m_services.metrics, &HostMetricsService::metricsChanged, this, redraw);
        connect(m_services.metrics, &HostMetricsService::inFlightChanged, this, redraw);
    }
    if (m_services.tunnels)
        connect(m_services.tunnels, &TunnelsStore::tunnelsChanged, this, redraw);
    if (m_services.tunnelManager)
        connect(m_services.tunnelManager, &TunnelManager::lifecycleStatesChanged, this, redraw);
    // The linked tree lists the host's open tabs; an edit of the session (a rename) reaches
    // its tabs, and the panel follows.
    if (m_services.appState)
        connect(&m_services.appState->tabs(), &WorkspaceTabs::activeTabsChanged, this, [this] {
            // Called before the test rather than inside it, so that the stored session is brought
            // up to date on each of the sub-tabs. An edit redraws any sub-tab; a mere change in
            // the list of tabs redraws just the linked tree.
            const bool edited = followSessionEdit();
            if (edited || m_dashboardTab == DashboardViewTab::linked)
                render();
        });
    // The Linked tree names the folder each of the host's tabs stands in, selected or not.
    if (m_services.appState) {
        // The folder and SFTP signals matter to the linked tree alone, so the other sub-tabs are
        // spared a rebuild. They read current values when they are next drawn.
        const auto redrawLinked = [this] {
            if (m_dashboardTab == DashboardViewTab::linked)
                render();
        };
        connect(&m_services.appState->terminals(), &TerminalTabs::directoryRecorded, this, redrawLinked);
        connect(&m_services.appState->files(), &FileBrowsers::remoteDirectoryRecorded, this, redrawLinked);
        connect(&m_services.appState->files(), &FileBrowsers::sftpAttachmentStateByIdentityChanged, this, redrawLinked);
    }
    if (m_services.connectivity)
        connect(m_services.connectivity, &ConnectivityRegistry::unifiedChanged, this, redraw);
    if (m_services.issues)
        connect(m_services.issues, &IssuesStore::issuesChanged, this, redraw);
    // A PROD host is probed again once the operator has authenticated anew; a panel that is
    // not on screen leaves its host alone.
    if (m_services.prodAccess)
        connect(m_services.prodAccess, &ProdAccessState::authGenerationChanged, this, [this] {
            // Uses refreshMetrics(), which asks the services to refresh, not startProbes(), which
            // leaves them free to skip a host with fresh data.
            if (isVisible() && m_session.isProduction())
                refreshMetrics();
        });
    render();
}

// Copies the session from the first open tab with the same id and tells whether anything changed.
// It returns false when that tab's session equals the stored one and also when no tab has the id,
// in which case the last known session stays. It uses appState without a test, so call it only
// where appState is known to be set, as in the constructor's connection.
bool HostDashboardPanel::followSessionEdit()
{
    for (const WorkspaceTab &tab : m_services.appState->tabs().activeTabs()) {
        if (tab.session.id != m_session.id)
            continue;
        if (tab.session == m_session)
            return false;
        m_session = tab.session;
        return true;
    }
    return false;
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored. They start no probes; a show made by the application does.
void HostDashboardPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Every time the panel comes on screen; the services skip a host whose data is fresh.
    if (!event->spontaneous())
        startProbes();
}

void HostDashboardPanel::startProbes()
{
    if (m_services.inventory)
        m_services.inventory->probe(m_session);
    if (m_services.metrics)
        m_services.metrics->startProbe(m_session);
}

// True while either service is probing this host, and false when both are absent. The header uses
// it to show the spinner and to disable the refresh button.
bool HostDashboardPanel::isProbing() const
{
    const bool inventory =
        m_services.inventory && m_services.inventory->state(m_session.id).is(InventoryProbeState::Plain::probing);
    const bool metrics =
        m_services.metrics && m_services.metrics->state(m_session.id).is(MetricsProbeState::Plain::probing);
    return inventory || metrics;
}

// Asks both services for new readings. It does not redraw by itself: the services' signals bring
// the spinner and later the new values.
void HostDashboardPanel::refreshMetrics()
{
    if (m_services.inventory)
        m_services.inventory->refresh(m_session);
    if (m_services.metrics)
        m_services.metrics->refresh(m_session);
}

void HostDashboardPanel::openInMonitoring()
{
    if (m_services.appState)
        m_services.appState->openMonitoring(MonitoringTarget::host(m_session.id), MonitoringSection::overview);
}

void HostDashboardPanel::selectTab(DashboardViewTab tab)
{
    // The tab on show chosen again keeps its content (and where it is scrolled to).
    if (tab == m_dashboardTab)
        return;
    // Set before render(), which reads it to choose the content and compares it with the tab last
    // drawn to decide whether the scroll position still applies.
    m_dashboardTab = tab;
    render();
}

// Runs in two steps: the sheet and the button are first put into their running state, then the
// check is queued for the next turn of the event loop. The running flag is set before queuing, so
// a second click in between returns at once.
void HostDashboardPanel::runHealthCheck()
{
    if (m_isRunningHealthCheck)
        return;
    m_isShowingHealthCheck = true;
    m_isRunningHealthCheck = true;
    // Clears the former report so that the sheet does not show old results as those of the new
    // run. The last overall status is left alone, and the button is still given it.
    m_healthReport.reset();
    // Without the app state or the health service there is nothing to run. The sheet still opens,
    // with no report and not running, and the return comes before the audit entry, so no start is
    // recorded without a completion.
    if (!m_services.appState || !m_services.health) {
        m_isRunningHealthCheck = false;
        updateHealthSheet();
        render();
        return;
    }
    updateHealthSheet();
    render();
    AuditLogStore *audit = m_services.audit;
    if (audit)
        auditHealthCheckStarted(*audit, m_session);
    // The check runs after the sheet has shown it running; it completes and is recorded even
    // when the panel has gone meanwhile.
    QTimer::singleShot(0, qApp, [self = QPointer(this), state = QPointer(m_services.appState),
                                 health = m_services.health, audit, session = m_session] {
        // The session is a copy taken at the click, so the check and both audit entries concern
        // the same session even if a rename reaches the panel in between. If the app state has
        // gone, the check gets an empty list of tabs.
        const HealthCheckReport report =
            health->checkSession(session, state ? state->tabs().activeTabs() : QList<WorkspaceTab>{});
        // Tested after the check, since all that follows in this block touches the panel. The
        // audit entry below stands outside it and does not depend on the panel.
        if (self) {
            // Report, status and flag are all set before the two updates, because the sheet reads
            // the report and the flag while the health bar reads the status and the flag.
            self->m_healthReport = report;
            self->m_lastHealthStatus = report.overallStatus;
            self->m_isRunningHealthCheck = false;
            self->updateHealthSheet();
            self->render();
        }
        if (audit)
            auditHealthCheckCompleted(*audit, session, report.overallStatus);
    });
}

// Brings the sheet in line with the flags: closes it, or opens it if needed and hands it the
// current report. If the reader closes the sheet during a check, the result still reaches the
// button, but the sheet does not open again, because only runHealthCheck() sets the showing flag.
void HostDashboardPanel::updateHealthSheet()
{
    if (!m_isShowingHealthCheck) {
        // Deleted later, not at once, because this branch is reached from the sheet's own callback
        // and the sheet must survive until that returns.
        if (m_sheet)
            m_sheet->deleteLater();
        return;
    }
    if (!m_sheet) {
        // The sheet belongs to the window and not to the panel, so it can outlive the panel. The
        // callback therefore holds a guarded pointer and does nothing once the panel has gone.
        m_sheet = new HealthCheckSheet([self = QPointer(this)] {
            if (!self)
                return;
            self->m_isShowingHealthCheck = false;
            self->updateHealthSheet();
        }, window());
        m_sheet->open();
    }
    m_sheet->present(m_healthReport, m_isRunningHealthCheck);
}

// Rebuilds the body from scratch. The order matters: the scroll position is read while the old
// body exists, the kept widgets are taken out of it, and only then is it replaced. Afterwards the
// kept widgets are added to the new layouts and shown again.
void HostDashboardPanel::render()
{
    // A redraw of the same sub-tab keeps where the reader had scrolled to.
    int scrolled = 0;
    if (m_body && m_scrolledTab == m_dashboardTab)
        if (auto *old = m_body->findChild<QScrollArea *>())
            scrolled = old->verticalScrollBar()->value();
    // Remembers which sub-tab the new body belongs to. After a switch from Overview to Linked the
    // two differ at the next render's test, so the new tab starts at the top; a further redraw of
    // Linked finds them equal and restores the position.
    m_scrolledTab = m_dashboardTab;
    // Kept parts leave the old body before it goes.
    for (QWidget *kept : {m_healthBar, m_usage.block, m_runbooks.data()}) {
        // Each of these is null until its part has been shown for the first time.
        if (kept) {
            kept->hide();
            // As children of the old body they would be deleted with it. A kept part that the new
            // sub-tab does not use stays hidden under the panel with its state, such as the usage
            // block while Linked is on show.
            kept->setParent(this);
        }
    }
    const DashPanelFrame made = dashNewBody(m_body, m_root, this);
    // Assigned before the parts are made, since makeHeader(), the divider and the tab bar take
    // m_body as their parent.
    m_body = made.body;
    QVBoxLayout *frame = made.frame;
    frame->addWidget(makeHeader());
    frame->addWidget(dashDivider(m_body));
    auto *bar = new DashboardTabBar(m_dashboardTab, m_body);
    connect(bar, &DashboardTabBar::selected, this, [this](DashboardViewTab tab) {
        // Queued, because selectTab() redraws and so discards the tab bar that is still emitting
        // this signal.
        QTimer::singleShot(0, this, [this, tab] { selectTab(tab); });
    });
    frame->addWidget(bar);
    frame->addWidget(healthBar());

    if (m_dashboardTab == DashboardViewTab::runbooks && m_services.appState && m_services.makeRunbooks) {
        // Made once: the runbook list keeps its own state while readings come in.
        if (!m_runbooks)
            m_runbooks = m_services.makeRunbooks(m_session, this);
        // The factory may return null. Control then goes on to the scroll column below, and the
        // next render calls the factory again.
        if (m_runbooks) {
            frame->addWidget(m_runbooks, 1);
            m_runbooks->show();
            return;
        }
    }
    QVBoxLayout *column = nullptr;
    QScrollArea *scroll = dashScrollColumn(m_body, true, &column);
    QWidget *content = column->parentWidget();
    // Covers Overview and also Runbooks when no runbook list could be made, so that tab falls back
    // to the overview content. Linked without an app state leaves the column empty.
    if (m_dashboardTab != DashboardViewTab::linked)
        column->addWidget(makeOverview(content));
    else if (m_services.appState) {
        column->addWidget(makeLinked(content));
        column->addSpacing(16);
    }
    // Takes up the spare height, so that short content stays at the top.
    column->addStretch(1);
    frame->addWidget(scroll, 1);
    if (scrolled > 0)
        dashRestoreScroll(scroll, scrolled);
}

// Builds the tree from the sources as they are now; it does not follow changes itself, which is
// why the constructor redraws on them. The action callback holds a guarded pointer to the app
// state and does nothing once that has gone.
QWidget *HostDashboardPanel::makeLinked(QWidget *parent)
{
    AppState *state = m_services.appState;
    const QPointer<AppState> guarded(state);
    return new LinkedResourcesView(
        linkedHostTree(m_session, linkedResourceSources(*state, m_services.tunnels, m_services.tunnelManager)),
        [guarded](const LinkedResourceAction &action) {
            if (guarded)
                performLinkedAction(*guarded, action);
        },
        m_linkedCollapsed, parent);
}

// Builds the header anew at each redraw, so the spinner and the refresh button show the probe
// state of that moment. They change when a probe signal causes the next render.
QWidget *HostDashboardPanel::makeHeader()
{
    auto *header =
        new DashStripHeader(dashColor(m_session.environmentColorHex(), m_session.isProduction() ? 0.9 : 0.72), m_body);
    header->setObjectName(u"HostDashboardHeader"_s);
    header->setFixedHeight(36);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    row->addWidget(dashSymbol(u"chart.bar.xaxis"_s, 10, u"#6E6E6E"_s, header));
    QLabel *title = dashText(u"SUMMARY"_s, 10, u"#A0A0A0"_s, header, QFont::Bold);
    QFont titleFont = title->font();
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    title->setFont(titleFont);
    row->addWidget(title);
    row->addStretch(1);
    const bool probing = isProbing();
    if (probing) {
        auto *spinner = new ProgressArc(16, 8, QColor(u"#A0A0A0"_s), 40, header);
        spinner->setObjectName(u"ProbingIndicator"_s);
        row->addWidget(spinner);
    }
    auto *refresh = new QPushButton(header);
    refresh->setObjectName(u"RefreshMetrics"_s);
    refresh->setFlat(true);
    // Dimmed while a probe runs, in the same grey whether the button is enabled or not.
    const QPixmap arrow =
        Symbols::icon(u"arrow.clockwise"_s, dashColor(u"#6E6E6E"_s, probing ? 0.4 : 1)).pixmap(10, 10);
    QIcon icon;
    icon.addPixmap(arrow, QIcon::Normal);
    // Without a pixmap of its own for the disabled state, QIcon would derive a greyed one and the
    // arrow would be dimmed twice.
    icon.addPixmap(arrow, QIcon::Disabled);
    refresh->setIcon(icon);
    refresh->setIconSize({10, 10});
    refresh->setToolTip(u"Refresh metrics"_s);
    refresh->setEnabled(!probing);
    refresh->setStyleSheet(u"QPushButton { border: none; background: transparent; }"_s);
    // Queued, since a refresh can change a probe state at once; the redraw that follows would
    // discard this button during its own click.
    connect(refresh, &QPushButton::clicked, this, [this] { QTimer::singleShot(0, this, [this] { refreshMetrics(); }); });
    row->addWidget(refresh);
    if (m_services.appState) {
        auto *open = new DashOutlinedButton(Symbols::icon(u"arrow.up.forward.square"_s, QColor(u"#A0A0A0"_s)),
                                            u"Open"_s, QColor(u"#A0A0A0"_s), QColor(u"#191A1B"_s),
                                            dashColor(u"#34373F"_s, 0.6), header);
        open->setObjectName(u"OpenInMonitoring"_s);
        open->setIconSize({9, 9});
        open->setToolTip(u"Open in Monitoring"_s);
        open->setCursor(Qt::PointingHandCursor);
        QFont font = open->font();
        font.setPixelSize(10);
        font.setWeight(QFont::Medium);
        open->setFont(font);
        connect(open, &QPushButton::clicked, this, &HostDashboardPanel::openInMonitoring);
        row->addWidget(open);
    }
    return header;
}

// Returns the one health bar, made at the first call, with its button brought up to date. The bar
// and the button are made together, so the button exists whenever the bar does.
QWidget *HostDashboardPanel::healthBar()
{
    // Kept across redraws, so the button keeps its hover while readings come in.
    if (!m_healthBar) {
        m_healthBar = new QWidget(this);
        m_healthBar->setObjectName(u"HealthCheckBar"_s);
        m_healthBar->setAttribute(Qt::WA_StyledBackground);
        m_healthBar->setFixedHeight(30);
        m_healthBar->setStyleSheet(u"QWidget#HealthCheckBar { background: %1; border-bottom: 1px solid %2; }"_s.arg(
            dashRgba(u"#191A1B"_s, 0.3), dashRgba(u"#34373F"_s, 0.3)));
        auto *row = new QHBoxLayout(m_healthBar);
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(8);
        m_healthButton = new DashboardHealthCheckButton(m_healthBar);
        // Queued like the header's refresh, because runHealthCheck() redraws and moves this button
        // to a new body.
        connect(m_healthButton, &QAbstractButton::clicked, this,
                [this] { QTimer::singleShot(0, this, [this] { runHealthCheck(); }); });
        row->addWidget(m_healthButton);
        row->addStretch(1);
    }
    m_healthButton->setState(m_isRunningHealthCheck, m_lastHealthStatus);
    // render() hid the bar while moving it, and a widget hidden explicitly does not reappear with
    // its new parent.
    m_healthBar->show();
    return m_healthBar;
}

// Stacks identity, resource usage and issues. The helpers find the parent of their widgets through
// column->parentWidget(), so the layout has to be installed on a widget before they are called, as
// it is here.
QWidget *HostDashboardPanel::makeOverview(QWidget *parent)
{
    auto *overview = new QWidget(parent);
    auto *column = new QVBoxLayout(overview);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    addIdentity(column);
    addResourceUsage(column);
    addIssues(column);
    column->addSpacing(16);
    return overview;
}

void HostDashboardPanel::addIdentity(QVBoxLayout *column)
{
    QWidget *parent = column->parentWidget();
    auto *block = new QWidget(parent);
    auto *stack = new QVBoxLayout(block);
    stack->setContentsMargins(12, 10, 12, 10);
    stack->setSpacing(6);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    // Stays null when there is no inventory service or it has no entry for this host; the icon is
    // then chosen without inventory data.
    const HostInventory *known = nullptr;
    if (m_services.inventory) {
        const auto found = m_services.inventory->inventories().constFind(m_session.id);
        if (found != m_services.inventory->inventories().constEnd())
            known = &found.value();
    }
    const SessionIconLook look = sessionIconLook(m_session, nullptr, known);
    auto *icon = new SessionIconView(look, 11, block);
    icon->setObjectName(u"HostIcon"_s);
    titleRow->addWidget(icon);
    QLabel *name = dashText(m_session.name, 13, u"#E8E8E8"_s, block, QFont::DemiBold);
    name->setObjectName(u"HostName"_s);
    titleRow->addWidget(dashShrinking(name), 1);
    titleRow->addWidget(dashboardEnvPill(m_session.sidebarGroupName(), m_session.environmentColorHex(), block));
    stack->addLayout(titleRow);
    stack->addWidget(dashShrinking(dashText(m_session.connectionLabel(), 11, u"#A0A0A0"_s, block)));

    // Without a tunnel store or a connectivity registry the matching list is empty, and the rows
    // come from whatever the other one provides.
    const QList<TunnelConfig> saved = m_services.tunnels ? m_services.tunnels->tunnels() : QList<TunnelConfig>{};
    const QList<UnifiedTunnel> throughHost =
        m_services.connectivity ? m_services.connectivity->tunnels(m_session.id) : QList<UnifiedTunnel>{};
    const QList<TunnelConfig> sorted = sortedLinkedTunnels(saved, throughHost);
    if (!sorted.isEmpty()) {
        auto *rows = new QVBoxLayout;
        rows->setSpacing(2);
        for (const TunnelConfig &tunnel : sorted.mid(0, 4)) {
            // Kept apart from `kind` below: a tunnel without a recorded state is coloured as
            // stopped, while tunnelRowText() is still told that no state is known.
            std::optional<TunnelLifecycleState> state;
            if (m_services.tunnelManager && m_services.tunnelManager->lifecycleStates.contains(tunnel.id))
                state = m_services.tunnelManager->lifecycleStates.value(tunnel.id);
            const auto kind = state ? state->state : TunnelLifecycleState::Case::stopped;
            // A reconnecting tunnel counts as running and keeps the green look. A failed one has a
            // red dot, hover background and chevron, but its words stay grey like those of a
            // stopped one.
            const bool running =
                kind == TunnelLifecycleState::Case::active || kind == TunnelLifecycleState::Case::reconnecting;
            const QString color = running ? u"#34C759"_s
                : kind == TunnelLifecycleState::Case::failed ? u"#F87171"_s
                                                             : u"#6E6E6E"_s;
            auto *row = new DashClickable(block);
            row->setObjectName(u"LinkedTunnelRow"_s);
            // In a style sheet type selector Qt writes the namespace separator as two hyphens, so
            // the selector depends on both the namespace and the class name. The hover rule
            // matches the row's "hovered" property.
            row->setStyleSheet(u"obre--DashClickable { background: transparent; border-radius: 4px; }"
                               " obre--DashClickable[hovered=\"true\"] { background: %1; }"_s.arg(dashRgba(color, 0.08)));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(4, 2, 4, 2);
            line->setSpacing(5);
            line->addWidget(new DashCircle(dashColor(color, running ? 0.9 : 0.45), 5, row));
            QLabel *words = dashText(tunnelRowText(tunnel, state), 10, color, row);
            words->setObjectName(u"LinkedTunnelText"_s);
            if (running)
                dashHoverColor(row, words, dashRgba(color, 0.85), color);
            else
                dashHoverColor(row, words, dashRgba(u"#A0A0A0"_s, 0.65), dashRgba(u"#A0A0A0"_s, 0.9));
            line->addWidget(dashShrinking(words), 1);
            line->addWidget(dashHoverChevron(row, 8, dashColor(color, 0.6)));
            // The id is copied, as the loop variable refers to a list that is gone by the time of
            // a click.
            connect(row, &DashClickable::clicked, this, [this, id = tunnel.id] {
                if (m_services.appState)
                    m_services.appState->navigation().request(TunnelNavigation{id});
            });
            rows->addWidget(row);
        }
        // With six tunnels, four rows are shown and the argument is 2. With three it is -1; the
        // line is added only when the returned text is not empty.
        const QString more = moreTunnelsText(int(sorted.size()) - 4);
        if (!more.isEmpty()) {
            QLabel *line = dashText(more, 9, dashRgba(u"#6E6E6E"_s, 0.5), block);
            line->setContentsMargins(4, 0, 4, 0);
            rows->addWidget(line);
        }
        stack->addLayout(rows);
    }

    std::optional<HostInventory> inventory;
    if (m_services.inventory && m_services.inventory->inventories().contains(m_session.id))
        inventory = m_services.inventory->inventories().value(m_session.id);
    std::optional<HostRuntimeMetrics> metrics;
    if (m_services.metrics)
        if (const HostRuntimeMetrics *reading = m_services.metrics->metrics(m_session.id))
            metrics = *reading;
    const bool inventoryProbing =
        m_services.inventory && m_services.inventory->state(m_session.id).is(InventoryProbeState::Plain::probing);
    // Reports probing only while no inventory is known yet. When a host with an inventory is
    // probed again, false is passed, and the line goes on being made from the known data.
    const ProbeStatusLine line = probeStatusLine(inventoryProbing && !inventory, inventory, metrics);
    if (!line.isEmpty()) {
        auto *status = new QHBoxLayout;
        status->setSpacing(4);
        const QColor dot = line.probing ? dashColor(u"#F59E0B"_s, 0.75) : dashColor(u"#34C759"_s, 0.75);
        status->addWidget(new DashCircle(dot, 5, block));
        QLabel *label =
            dashText(line.probing ? u"Probing\u2026"_s : line.probed.value_or(QString()), 10, u"#6E6E6E"_s, block);
        label->setObjectName(u"ProbeStatus"_s);
        // Each text keeps its width while the line has room and gives it up, shortened, when not.
        const auto keeping = [](QLabel *text) {
            dashShrinking(text)->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            return text;
        };
        status->addWidget(keeping(label));
        // The reading follows the probe text after a dot, and is left out while probing or when
        // there is none, so no separator stands alone.
        if (!line.probing && line.metrics) {
            QLabel *separator = dashText(u"\u00B7"_s, 10, u"#34373F"_s, block);
            separator->setObjectName(u"ProbeStatusSeparator"_s);
            status->addWidget(separator);
            QLabel *reading = dashText(*line.metrics, 10, u"#6E6E6E"_s, block);
            reading->setObjectName(u"ProbeStatusMetrics"_s);
            status->addWidget(keeping(reading));
        }
        status->addStretch(1);
        stack->addLayout(status);
    }
    column->addWidget(block);
}

// Makes the block at the first call and moves the same block into each new overview afterwards.
// The cards are filled in by updateResourceUsage(), which needs the members set here, so it comes
// last.
void HostDashboardPanel::addResourceUsage(QVBoxLayout *column)
{
    // The block outlives redraws: its cards take new readings in place, so a changed value can
    // fade in rather than appear on a new card.
    if (!m_usage.block) {
        auto *block = new QWidget(this);
        block->setObjectName(u"ResourceUsage"_s);
        auto *stack = new QVBoxLayout(block);
        stack->setContentsMargins(0, 10, 0, 10);
        stack->setSpacing(8);
        stack->addWidget(dashSectionLabel(u"Resource Usage"_s, block));
        auto *notice = new QWidget(block);
        notice->setObjectName(u"ProdAuthNotice"_s);
        auto *row = new QHBoxLayout(notice);
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(6);
        row->addWidget(dashSymbol(u"lock.fill"_s, 10, u"#A0A0A0"_s, notice));
        QLabel *words = dashText(u"Authenticate to view resource metrics"_s, 11, u"#A0A0A0"_s, notice);
        words->setWordWrap(true);
        row->addWidget(words, 1);
        stack->addWidget(notice);
        auto *cards = new QWidget(block);
        auto *grid = new QGridLayout(cards);
        grid->setContentsMargins(12, 0, 12, 0);
        grid->setVerticalSpacing(8);
        grid->setHorizontalSpacing(8);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        stack->addWidget(cards);
        m_usage = {block, notice, cards, grid, {}};
    }
    column->addWidget(m_usage.block);
    m_usage.block->show();
    updateResourceUsage();
}

// Shows either the sign-in notice or the cards. While access is blocked the cards are hidden but
// kept as they are, and the next unblocked call updates them in place if the sections still match.
void HostDashboardPanel::updateResourceUsage()
{
    const bool blocked =
        m_services.metrics && m_services.metrics->state(m_session.id).is(MetricsProbeState::Plain::blockedProdAuth);
    m_usage.notice->setVisible(blocked);
    m_usage.cardArea->setVisible(!blocked);
    if (blocked)
        return;
    // Fields left unset here mean that there is no reading; the cards are worked out from whatever
    // is present.
    HostDashboardInputs in;
    if (m_services.inventory && m_services.inventory->inventories().contains(m_session.id))
        in.inventory = m_services.inventory->inventories().value(m_session.id);
    if (m_services.metrics) {
        in.metricsProbing = m_services.metrics->state(m_session.id).is(MetricsProbeState::Plain::probing);
        if (const HostRuntimeMetrics *reading = m_services.metrics->metrics(m_session.id))
            in.metrics = *reading;
    }
    const QList<DashboardCardData> cards = resourceUsageCards(in);
    // True when the new data has the same sections in the same order as the cards on show. The
    // sizes are compared first, which keeps the index within both lists.
    const auto sameSections = [&] {
        if (cards.size() != m_usage.cards.size())
            return false;
        for (qsizetype i = 0; i < cards.size(); ++i)
            if (cards[i].section != m_usage.cards[i]->data().section)
                return false;
        return true;
    };
    if (sameSections()) {
        for (qsizetype i = 0; i < cards.size(); ++i)
            m_usage.cards[i]->setData(cards[i]);
        return;
    }
    // The sections differ, so all cards are made anew. Deleting them also takes them out of the
    // grid, and the list is cleared at once because its pointers no longer lead to anything.
    qDeleteAll(m_usage.cards);
    m_usage.cards.clear();
    for (int i = 0; i < cards.size(); ++i) {
        // The section is fixed in the click handler. That stays right when setData() gives the
        // card new readings, because a card is reused only for the same section.
        auto *card = new DashUsageCard(cards[i], [this, section = cards[i].section] { openMonitoringSection(section); },
                                       m_usage.cardArea);
        // Fills two columns row by row: card 0 goes to row 0, column 0, card 1 to row 0, column 1,
        // and card 3 to row 1, column 1.
        m_usage.grid->addWidget(card, i / 2, i % 2);
        m_usage.cards.append(card);
    }
}

void HostDashboardPanel::openMonitoringSection(DashboardSection section)
{
    if (m_services.appState)
        m_services.appState->openMonitoring(m_session.id, section);
}

// Adds nothing at all, not even the separator, when the host has no issues to show. The badges
// count all of the host's issues, while the rows show just the first two: with three critical and
// two warning issues the badges read 3 and 2, and two rows follow.
void HostDashboardPanel::addIssues(QVBoxLayout *column)
{
    if (!m_services.issues)
        return;
    const QList<AppIssue> issues =
        hostIssues(m_services.issues->issues(), m_services.issues->ignoredIds(), m_session.id);
    if (issues.isEmpty())
        return;
    QWidget *parent = column->parentWidget();
    column->addWidget(dashSeparator(parent));
    auto *block = new QWidget(parent);
    block->setObjectName(u"HostIssues"_s);
    auto *stack = new QVBoxLayout(block);
    stack->setContentsMargins(12, 10, 12, 10);
    stack->setSpacing(6);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(dashSectionLabel(u"Issues"_s, block));
    header->addStretch(1);
    const auto count = [&](IssueSeverity severity) {
        return std::count_if(issues.cbegin(), issues.cend(), [&](const AppIssue &i) { return i.severity == severity; });
    };
    const auto badge = [&](qsizetype n, const QString &color) {
        if (n == 0)
            return;
        QLabel *label = dashText(QString::number(n), 8, u"#191A1B"_s, block, QFont::Bold);
        label->setObjectName(u"HostIssueBadge"_s);
        // A capsule: its corners are half its height.
        label->setStyleSheet(u"QLabel { padding: 2px 4px; }"_s);
        // The first style sheet sets the padding so that the size measured here includes it. The
        // second replaces the first, so it has to repeat the same padding. A label 15 pixels high
        // gets a radius of 7.
        const int radius = label->sizeHint().height() / 2;
        label->setStyleSheet(u"QLabel { color: #191A1B; background: %1; border-radius: %2px; padding: 2px 4px; }"_s.arg(
            color, QString::number(radius)));
        header->addWidget(label);
    };
    badge(count(IssueSeverity::critical), u"#F87171"_s);
    badge(count(IssueSeverity::warning), u"#F59E0B"_s);
    if (m_services.appState) {
        auto *all = new QPushButton(u"All \u2192"_s, block);
        all->setObjectName(u"AllIssues"_s);
        all->setFlat(true);
        all->setCursor(Qt::PointingHandCursor);
        QFont font = all->font();
        font.setPixelSize(9);
        font.setWeight(QFont::Medium);
        all->setFont(font);
        all->setStyleSheet(u"QPushButton { color: #6E6E6E; border: none; background: transparent; }"_s);
        connect(all, &QPushButton::clicked, this, [this] {
            m_services.appState->navigation().setSidebarSection(SidebarSection::issues);
        });
        header->addWidget(all);
    }
    stack->addLayout(header);
    for (const AppIssue &issue : issues.mid(0, 2)) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        // Critical and warning use the colours of their badges; any other severity gets the grey
        // information symbol, which has no badge.
        const auto [icon, color] = issue.severity == IssueSeverity::critical
            ? std::pair{u"xmark.circle.fill"_s, u"#F87171"_s}
            : issue.severity == IssueSeverity::warning ? std::pair{u"exclamationmark.triangle.fill"_s, u"#F59E0B"_s}
                                                       : std::pair{u"info.circle.fill"_s, u"#6E6E6E"_s};
        QLabel *mark = dashSymbol(icon, 9, color, block);
        mark->setFixedWidth(12);
        row->addWidget(mark);
        QLabel *title = dashText(issue.title, 10, dashRgba(u"#E8E8E8"_s, 0.85), block, QFont::Medium);
        title->setObjectName(u"HostIssueTitle"_s);
        row->addWidget(dashShrinking(title), 1);
        // The jump button needs both a target and an app state to carry it out. Its handler holds
        // a copy of the target, since the list of issues is local to this method.
        if (issue.navigationTarget && m_services.appState) {
            auto *jump = new QPushButton(block);
            jump->setObjectName(u"HostIssueJump"_s);
            jump->setFlat(true);
            jump->setIcon(Symbols::icon(u"arrow.up.right.square"_s, QColor(u"#6E6E6E"_s)));
            jump->setIconSize({8, 8});
            jump->setToolTip(issue.navigationTarget->actionTitle());
            jump->setStyleSheet(u"QPushButton { border: none; background: transparent; }"_s);
            // A host's section opens in monitoring; any other target goes where the issues list takes it.
            connect(jump, &QPushButton::clicked, this, [this, target = *issue.navigationTarget] {
                openIssueTarget(*m_services.appState, target);
            });
            row->addWidget(jump);
        }
        stack->addLayout(row);
    }
    column->addWidget(block);
}

} // namespace obre
#include "moc_HostDashboardPanel.cpp"
