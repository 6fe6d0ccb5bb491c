#include "monitoring/ui/workspace/MonitoringHostView.h"

#include "window/WindowModel.h"
#include "window/Navigation.h"
#include "window/WorkspaceTabs.h"
#include "monitoring/IssuesStore.h"
#include "monitoring/PinnedRunbooks.h"
#include "model/ProdAccessState.h"
#include "monitoring/DashboardDrilldownService.h"
#include "monitoring/HostInventoryService.h"
#include "monitoring/HostMetricsService.h"
#include "monitoring/health/HealthCheckService.h"
#include "monitoring/ui/HealthCheckSheet.h"
#include "monitoring/ui/HostProbeSections.h"
#include "monitoring/ui/MonitoringIndicators.h"
#include "monitoring/ui/MonitoringPainting.h"
#include "monitoring/ui/drilldown/DrilldownKit.h"
#include "monitoring/ui/drilldown/DrilldownSectionContent.h"
#include "monitoring/ui/workspace/MonitoringHostOverview.h"
#include "monitoring/ui/workspace/MonitoringPageParts.h"
#include "monitoring/workspace/MonitoringWorkspaceRules.h"
#include "platform/CoalescedCall.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/DashboardEnvPill.h"
#include "platform/ui/PageLayouts.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;
namespace mc = MonitoringColors;

namespace monitoringhostview_detail {

QPushButton *headerButton(const QString &icon, const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setObjectName(title);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(monitoringFont(11, QFont::Medium));
    button->setIconSize(QSize(10, 10));
    button->setProperty("symbol", icon);
    return button;
}

void styleHeaderButton(QPushButton *button, bool busy)
{
    const QString fg = busy ? withOpacity(mc::mutedText, 0.4).name(QColor::HexArgb) : mc::secondaryText;
    button->setEnabled(!busy);
    button->setIcon(Symbols::icon(button->property("symbol").toString(), QColor(fg)));
    button->setStyleSheet(
        u"QPushButton { color: %1; background: %2; border: none; border-radius: 6px; padding: 6px 10px; }"_s.arg(
            fg, withOpacity(mc::panel, 0.6).name(QColor::HexArgb)));
    HairlineOutline::apply(button, withOpacity(mc::hairline, 0.6), 6);
}

std::optional<DashboardDrilldownKind> drilldownKind(MonitoringSection section)
{
    switch (section) {
    case MonitoringSection::cpu:
        return DashboardDrilldownKind::cpu;
    case MonitoringSection::ram:
        return DashboardDrilldownKind::ram;
    case MonitoringSection::disk:
        return DashboardDrilldownKind::disk;
    case MonitoringSection::gpu:
        return DashboardDrilldownKind::gpu;
    case MonitoringSection::thermal:
        return DashboardDrilldownKind::thermals;
    default:
        return std::nullopt;
    }
}

void HostHeader::setAccent(const QColor &accent)
{
    if (accent == m_accent)
        return;
    m_accent = accent;
    update();
}

void HostHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(mc::panel));
    // The environment's colour runs along the top edge, over the header's own padding.
    painter.fillRect(QRectF(0, 0, width(), 1.5), m_accent);
}

} // namespace monitoringhostview_detail

using namespace monitoringhostview_detail;

HealthCheckSheet *MonitoringHostView::healthSheet() const
{
    return m_sheet;
}

MonitoringHostView::MonitoringHostView(const Session &session, WindowModel &state, MonitoringStores stores,
                                       QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_state(&state)
    , m_stores(stores)
{
    QVBoxLayout *column = monitoringPageColumn(*this, u"MonitoringHostView"_s);

    auto *header = new HostHeader(this);
    m_header = header;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 12, 20, 12);
    headerRow->setSpacing(10);
    // The title line and the connection line wrap in a narrow page rather than run past it.
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *titleLine = new QWidget(header);
    m_titleRow = new FlowRowLayout(titleLine, 8);
    m_title = new DDElidedLabel({}, titleLine);
    m_title->setObjectName(u"hostTitle"_s);
    styleMonitoringLabel(m_title, 15, QFont::DemiBold, mc::primaryText);
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_titleRow->addWidget(m_title);
    texts->addWidget(titleLine);
    auto *connectionLine = new QWidget(header);
    auto *connection = new FlowRowLayout(connectionLine, 8);
    m_connection = new DDElidedLabel({}, connectionLine);
    m_connection->setObjectName(u"hostConnection"_s);
    styleMonitoringLabel(m_connection, 12, QFont::Normal, mc::secondaryText);
    m_connection->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    connection->addWidget(m_connection);
    auto *freshness = new QWidget(connectionLine);
    m_freshnessRow = new FlowRowLayout(freshness, 6);
    connection->addWidget(freshness);
    texts->addWidget(connectionLine);
    headerRow->addLayout(texts, 1);
    m_refresh = headerButton(u"arrow.clockwise"_s, u"Refresh"_s, header);
    connect(m_refresh, &QPushButton::clicked, this, &MonitoringHostView::refreshHost);
    m_health = headerButton(u"stethoscope"_s, u"Health Check"_s, header);
    connect(m_health, &QPushButton::clicked, this, &MonitoringHostView::runHealthCheck);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addWidget(m_refresh);
    buttons->addWidget(m_health);
    headerRow->addLayout(buttons);
    column->addWidget(header);
    m_tabs = addMonitoringSectionTabs(*column, state, MonitoringTarget::Kind::host, this);
    m_content = new QVBoxLayout;
    m_content->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_content, 1);

    m_redraw = new CoalescedCall(this, [this] {
        redrawHeader();
        redrawSection(false);
    });
    const auto request = [this] { m_redraw->request(); };
    m_stores.onAnyChange(this, request);
    if (m_stores.inventory)
        connect(m_stores.inventory, &HostInventoryService::probeStatesChanged, this, request);
    if (m_stores.drilldowns)
        connect(m_stores.drilldowns, &DashboardDrilldownService::sectionsChanged, this, request);
    if (m_stores.runbooks)
        m_stores.runbooks->onChange(this, request);
    if (m_stores.prodAccess)
        connect(m_stores.prodAccess, &ProdAccessState::authGenerationChanged, this,
                &MonitoringHostView::prodAccessChanged);
    connect(&state.navigation(), &Navigation::selectedMonitoringSectionChanged, this, [this] { redrawSection(false); });
    redrawHeader();
    redrawSection(true);
}

void MonitoringHostView::setSession(const Session &session)
{
    if (session == m_session)
        return;
    m_session = session;
    redrawHeader();
    redrawSection(true);
}

void MonitoringHostView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_stores.inventory)
        m_stores.inventory->probe(m_session);
    if (m_stores.metrics)
        m_stores.metrics->startProbe(m_session);
    // The processes body on screen again: a failed list is asked for anew.
    if (m_state && m_section && m_shownSection == int(MonitoringSection::processes))
        askForHostProcesses(m_session, m_stores.drilldowns);
}

bool MonitoringHostView::isProbing() const
{
    const bool inventory =
        m_stores.inventory && m_stores.inventory->state(m_session.id).is(InventoryProbeState::Plain::probing);
    const bool metrics =
        m_stores.metrics && m_stores.metrics->state(m_session.id).is(MetricsProbeState::Plain::probing);
    return inventory || metrics;
}

void MonitoringHostView::refreshHost()
{
    if (m_stores.inventory)
        m_stores.inventory->refresh(m_session);
    if (m_stores.metrics)
        m_stores.metrics->refresh(m_session);
}

void MonitoringHostView::prodAccessChanged()
{
    // Only the page on screen probes again; one kept off screen leaves its host alone.
    if (isVisible() && m_session.isProduction())
        refreshHost();
}

void MonitoringHostView::setHistoryRange(MonitoringHistoryRange range)
{
    if (range == m_historyRange)
        return;
    m_historyRange = range;
    redrawSection(true);
}

bool MonitoringHostView::offersFix(const Session &session, HealthSuggestedFix fix)
{
    switch (fix) {
    case HealthSuggestedFix::reconnectSSH:
    case HealthSuggestedFix::openSFTP:
        return session.type == SessionType::ssh;
    case HealthSuggestedFix::openMetrics:
        return true;
    default:
        // Tunnel fixes belong to tunnel checks, and PROD access has no unlock to start here.
        return false;
    }
}

void MonitoringHostView::applyFix(HealthSuggestedFix fix)
{
    if (!m_state || !offersFix(m_session, fix))
        return;
    switch (fix) {
    case HealthSuggestedFix::reconnectSSH:
        // An open terminal of the host connects again; without one a new terminal connects.
        if (m_state->tabs().tab(m_session.id))
            m_state->reconnectSession(m_session);
        else
            m_state->openSession(m_session);
        break;
    case HealthSuggestedFix::openSFTP:
        m_state->openSFTPTab(m_session);
        break;
    case HealthSuggestedFix::openMetrics:
        m_state->navigation().setSelectedMonitoringSection(MonitoringSection::overview);
        break;
    default:
        return;
    }
    if (m_sheet)
        m_sheet->close();
}

void MonitoringHostView::runHealthCheck()
{
    if (m_runningHealthCheck)
        return;
    m_showingHealthCheck = true;
    m_runningHealthCheck = true;
    m_healthReport.reset();
    presentSheet();
    redrawHeader();
    // The check reads the live state; it runs once the sheet shows its progress. Closing
    // the sheet does not stop it: the report is kept when it comes. Unlike the dashboard's
    // check, this page's leaves no audit record.
    QTimer::singleShot(0, this, [this] {
        HealthCheckReport report;
        if (m_stores.health)
            report = m_stores.health->checkSession(m_session,
                                                   m_state ? m_state->tabs().activeTabs() : QList<WorkspaceTab>{});
        else
            report.targetName = m_session.name;
        m_healthReport = report;
        m_runningHealthCheck = false;
        if (m_showingHealthCheck)
            presentSheet();
        redrawHeader();
    });
}

void MonitoringHostView::presentSheet()
{
    if (!m_sheet) {
        m_sheet = new HealthCheckSheet(
            [this] {
                m_showingHealthCheck = false;
                if (m_sheet)
                    m_sheet->deleteLater();
                m_sheet = nullptr;
            },
            this);
        const Session session = m_session;
        m_sheet->setFixes({[session](HealthSuggestedFix fix) { return offersFix(session, fix); },
                           [this](HealthSuggestedFix fix) { applyFix(fix); }});
    }
    m_sheet->present(m_healthReport, m_runningHealthCheck);
    if (!m_sheet->isVisible())
        m_sheet->open();
}

void MonitoringHostView::redrawHeader()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QList<AppIssue> issues = m_stores.visibleIssues();
    HostHealthSnapshot snapshot;
    if (m_stores.metrics)
        snapshot = hostHealthSnapshot(m_session, now, *m_stores.metrics, issues, m_stores.currentThresholds());
    m_header->setAccent(withOpacity(m_session.environmentColorHex(), m_session.isProduction() ? 0.9 : 0.6));
    m_title->setFullText(m_session.name);
    const QString pillKey = m_session.sidebarGroupName() + m_session.environmentColorHex();
    if (!m_pill || m_pill->property("key").toString() != pillKey) {
        delete m_pill;
        m_pill = dashboardEnvPill(m_session.sidebarGroupName(), m_session.environmentColorHex(),
                                  m_title->parentWidget());
        m_pill->setObjectName(u"hostEnvPill"_s);
        m_pill->setProperty("key", pillKey);
        m_titleRow->insertWidget(1, m_pill);
        m_pill->show();
    }
    const QString badgeKey = QString::number(int(snapshot.state)) + (snapshot.isStale ? u"s"_s : QString());
    if (!m_badge || m_badge->property("key").toString() != badgeKey) {
        delete m_badge;
        m_badge = new MonitoringHealthBadge(snapshot.state, snapshot.isStale, m_title->parentWidget());
        m_badge->setObjectName(u"hostHealthBadge"_s);
        m_badge->setProperty("key", badgeKey);
        m_titleRow->insertWidget(2, m_badge);
        m_badge->show();
    }
    m_connection->setFullText(m_session.connectionLabel());

    const bool updating = m_stores.metrics && m_stores.metrics->inFlight().contains(m_session.id);
    if (!m_freshness) {
        QWidget *freshness = m_freshnessRow->parentWidget();
        m_freshness = new MonitoringFreshnessLabel(snapshot, updating, 11, freshness);
        m_freshnessRow->addWidget(m_freshness);
        // The dot goes with the inventory's age when the line wraps.
        auto *inventory = new QWidget(freshness);
        auto *inventoryRow = new QHBoxLayout(inventory);
        inventoryRow->setContentsMargins(0, 0, 0, 0);
        inventoryRow->setSpacing(6);
        QLabel *dot = monitoringLabel(u"\u00B7"_s, 11, QFont::Normal, mc::hairline, inventory);
        inventoryRow->addWidget(dot);
        m_inventoryAge = monitoringLabel({}, 11, QFont::Normal, mc::mutedText, inventory);
        m_inventoryAge->setObjectName(u"hostInventoryAge"_s);
        inventoryRow->addWidget(m_inventoryAge);
        m_freshnessRow->addWidget(inventory);
    } else {
        static_cast<MonitoringFreshnessLabel *>(m_freshness)->setSnapshot(snapshot, updating);
    }
    const bool inventoryKnown =
        !updating && m_stores.inventory && m_stores.inventory->inventories().contains(m_session.id);
    m_inventoryAge->parentWidget()->setVisible(inventoryKnown);
    if (inventoryKnown)
        m_inventoryAge->setText(u"Inventory "_s + m_stores.inventory->inventories().value(m_session.id).ageText(now));
    styleHeaderButton(m_refresh, isProbing());
    styleHeaderButton(m_health, m_runningHealthCheck);
}

void MonitoringHostView::redrawSection(bool force)
{
    if (!m_state)
        return;
    const MonitoringSection section = shownMonitoringSection(m_state->navigation().selectedMonitoringSection(),
                                                             monitoringSectionsFor(MonitoringTarget::Kind::host));
    const std::optional<DashboardDrilldownKind> kind = drilldownKind(section);
    // A drill-down follows its probe itself; it is made once per section shown.
    if (!force && kind && m_section && m_shownSection == int(section))
        return;
    QWidget *next = nullptr;
    if (kind) {
        next = new DrilldownSectionContent(*kind, m_session, m_stores.drilldowns);
    } else if (section == MonitoringSection::processes) {
        if (force || !m_section || m_shownSection != int(section))
            askForHostProcesses(m_session, m_stores.drilldowns);
        next = makeHostProcessesSection(m_session, m_stores.drilldowns);
    } else if (section == MonitoringSection::raw) {
        next = makeHostRawOutputSection(m_session, m_stores.drilldowns);
    } else {
        HostOverviewInputs inputs;
        inputs.session = m_session;
        inputs.now = QDateTime::currentDateTimeUtc();
        inputs.thresholds = m_stores.currentThresholds();
        inputs.range = m_historyRange;
        if (m_stores.inventory && m_stores.inventory->inventories().contains(m_session.id))
            inputs.readings.inventory = m_stores.inventory->inventories().value(m_session.id);
        if (m_stores.metrics) {
            inputs.readings.metricsProbing =
                m_stores.metrics->state(m_session.id).is(MetricsProbeState::Plain::probing);
            if (const HostRuntimeMetrics *metrics = m_stores.metrics->metrics(m_session.id))
                inputs.readings.metrics = *metrics;
            inputs.history = m_stores.metrics->histories().value(m_session.id);
            inputs.snapshot = hostHealthSnapshot(m_session, inputs.now, *m_stores.metrics, m_stores.visibleIssues(),
                                                 inputs.thresholds);
        }
        if (m_stores.issues)
            inputs.issues =
                monitoringTargetIssues(m_stores.issues->issues(), m_stores.issues->ignoredIds(), m_session.id);
        if (m_stores.runbooks)
            inputs.runbooks = m_stores.runbooks->pinnedTo(m_session.id);
        WindowModelPointer state = m_state;
        const Session session = m_session;
        HostOverviewActions actions;
        actions.showSection = [state](MonitoringSection s) {
            if (state)
                state->navigation().setSelectedMonitoringSection(s);
        };
        actions.showIssues = [state] {
            if (state)
                state->navigation().setSidebarSection(SidebarSection::issues);
        };
        actions.chooseRange = [this](MonitoringHistoryRange range) {
            QTimer::singleShot(0, this, [this, range] { setHistoryRange(range); });
        };
        actions.openTerminal = [state, session] {
            if (state)
                state->openSession(session);
        };
        actions.openFiles = [state, session] {
            if (state)
                state->openSFTPTab(session);
        };
        actions.openRunbook = [state](const QUuid &id) {
            if (!state)
                return;
            state->navigation().setSelectedRunbookProjectId(id);
            state->navigation().setSidebarSection(SidebarSection::runbooksV2);
        };
        actions.openIssue = [state](const MonitoringTarget &target, MonitoringSection s) {
            if (state)
                state->openMonitoring(target, s);
        };
        next = monitoringScroll(makeHostOverview(inputs, actions));
        next->setObjectName(u"hostOverviewScroll"_s);
    }
    int scrollValue = 0;
    if (auto *old = qobject_cast<QScrollArea *>(m_section); old && m_shownSection == int(section))
        scrollValue = old->verticalScrollBar()->value();
    if (m_section) {
        // Taken out at once, deleted once the click that may have caused this has returned.
        m_content->removeWidget(m_section);
        m_section->hide();
        m_section->setParent(nullptr);
        m_section->deleteLater();
    }
    m_section = next;
    m_shownSection = int(section);
    m_content->addWidget(next);
    next->show();
    if (auto *area = qobject_cast<QScrollArea *>(next); area && scrollValue)
        QTimer::singleShot(0, area, [area, scrollValue] { area->verticalScrollBar()->setValue(scrollValue); });
}

} // namespace obre

#include "moc_MonitoringHostView.cpp"
