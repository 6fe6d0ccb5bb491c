#include "monitoring/ui/dashboard/HostDashboardWorkspaceView.h"

#include "monitoring/IssuesStore.h"
#include "model/ProdAccessState.h"
#include "monitoring/DashboardDrilldownService.h"
#include "monitoring/HostInventoryService.h"
#include "monitoring/HostMetricsService.h"
#include "monitoring/dashboard/HostDashboardRules.h"
#include "monitoring/drilldown/CpuMemoryParsers.h"
#include "monitoring/health/HealthCheckService.h"
#include "monitoring/ui/HealthCheckSheet.h"
#include "monitoring/ui/HostProbeSections.h"
#include "monitoring/ui/MonitoringPainting.h"
#include "monitoring/ui/dashboard/DashboardMetricCard.h"
#include "monitoring/ui/dashboard/WorkspaceIssueRow.h"
#include "monitoring/ui/drilldown/DrilldownSectionContent.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/DashboardEnvPill.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/PageLayouts.h"
#include "platform/ui/ProgressArc.h"
#include "monitoring/ui/HostDashboardStyle.h"
#include "platform/ui/SymbolTextButton.h"
#include "platform/ui/Symbols.h"

#include <QGridLayout>
#include <QRegularExpression>
#include <QScrollBar>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace obre {

using namespace Qt::StringLiterals;
namespace c = dashboardColors;

namespace {

constexpr std::array allSections{DashboardSection::overview, DashboardSection::cpu,   DashboardSection::ram,
                                 DashboardSection::disk,     DashboardSection::gpu,   DashboardSection::processes,
                                 DashboardSection::thermal,  DashboardSection::raw};

QLabel *textLabel(const QString &text, double points, QFont::Weight weight, const QString &color, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(qRound(points));
    font.setWeight(weight);
    label->setFont(font);
    label->setStyleSheet(u"color: %1; background: transparent;"_s.arg(color));
    return label;
}

// The block titles of the overview are those of the processes section.
QLabel *sectionHeader(const QString &title)
{
    return monitoringSectionTitle(title, nullptr);
}

// The header's titles and actions side by side, or the actions under the titles when the
// two do not fit: the header never asks for more width than the wider of the two.
class DashboardHeader : public QWidget {
public:
    // The environment's line over the header's top edge, 1.5 points high.
    void setAccent(const QColor &color)
    {
        m_accent = color;
        update();
    }

    void setParts(QBoxLayout *row, QLayout *titles, QLayout *actions)
    {
        m_row = row;
        m_titles = titles;
        m_actions = actions;
    }

    void fit()
    {
        if (!m_row)
            return;
        const QMargins margins = m_row->contentsMargins();
        const int sideBySide = margins.left() + m_titles->sizeHint().width() + m_row->spacing()
            + m_actions->sizeHint().width() + margins.right();
        const bool stacked = width() < sideBySide;
        const QBoxLayout::Direction direction = stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
        if (m_row->direction() == direction)
            return;
        m_row->setDirection(direction);
        m_row->setAlignment(m_actions, stacked ? Qt::AlignLeft : Qt::Alignment());
        updateGeometry();
    }

    QSize minimumSizeHint() const override
    {
        if (!m_row)
            return QWidget::minimumSizeHint();
        const QMargins margins = m_row->contentsMargins();
        const int wider = std::max(m_titles->minimumSize().width(), m_actions->minimumSize().width());
        return {margins.left() + wider + margins.right(), QWidget::minimumSizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        fit();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(QRectF(0, 0, width(), 1.5), m_accent);
    }

private:
    QColor m_accent;
    QBoxLayout *m_row = nullptr;
    QLayout *m_titles = nullptr;
    QLayout *m_actions = nullptr;
};

QPushButton *linkButton(const QString &text)
{
    auto *button = new QPushButton(text);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    QFont font = button->font();
    font.setPixelSize(11);
    button->setFont(font);
    button->setStyleSheet(u"QPushButton { color: %1; background: transparent; border: none; text-align: left; padding: 0; }"_s
                              .arg(c::secondary));
    return button;
}

QWidget *factGrid(const QList<std::pair<QString, QString>> &facts)
{
    auto *panel = new QFrame;
    panel->setObjectName(u"factGrid"_s);
    panel->setStyleSheet(u"QFrame#factGrid { background: %1; border: none; border-radius: 8px; }"_s.arg(
        dashboardRgba(c::background, 0.5)));
    HairlineOutline::apply(panel, dashboardColor(c::border, 0.3), 8);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setVerticalSpacing(6);
    grid->setColumnMinimumWidth(0, 90);
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (const auto &[label, value] : facts) {
        QLabel *name = textLabel(label, 11, QFont::Medium, c::tertiary);
        name->setFixedWidth(90);
        QLabel *text = textLabel(value, 11, QFont::Normal, dashboardRgba(c::primary, 0.85));
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(name, row, 0, Qt::AlignTop | Qt::AlignLeft);
        grid->addWidget(text, row, 1, Qt::AlignTop);
        ++row;
    }
    return panel;
}

// A capsule track with a leading fill.
class CapsuleBar : public QWidget {
public:
    CapsuleBar(double fraction, const QColor &fill, const QColor &track, int height)
        : m_fraction(std::clamp(fraction, 0.0, 1.0)), m_fill(fill), m_track(track)
    {
        setFixedHeight(height);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const double r = height() / 2.0;
        p.setBrush(m_track);
        p.drawRoundedRect(rect(), r, r);
        if (m_fraction > 0) {
            p.setBrush(m_fill);
            p.drawRoundedRect(QRectF(0, 0, width() * m_fraction, height()), r, r);
        }
    }

private:
    double m_fraction;
    QColor m_fill;
    QColor m_track;
};

QWidget *topProcessRow(const TopProcess &process)
{
    auto *row = new QFrame;
    row->setObjectName(u"topProcess"_s);
    row->setStyleSheet(u"QFrame#topProcess { background: %1; border-radius: 6px; }"_s.arg(dashboardRgba(c::background, 0.4)));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(14, 5, 14, 5);
    line->setSpacing(10);
    // One line, shortened in the middle: a long command keeps its start and its end.
    auto *name = new ElidedLabel;
    name->setElideMode(Qt::ElideMiddle);
    QFont nameFont = name->font();
    nameFont.setPixelSize(12);
    name->setFont(nameFont);
    name->setStyleSheet(u"color: %1; background: transparent;"_s.arg(dashboardRgba(c::primary, 0.9)));
    name->setFullText(process.name);
    name->setObjectName(u"topProcessName"_s);
    line->addWidget(name, 1);
    line->addSpacing(8);
    const QString color = topProcessColor(process.cpuPercent);
    QLabel *percent = textLabel(QString::asprintf("%.1f%%", process.cpuPercent), 12, QFont::DemiBold, color);
    // Wide enough for "100.0%" in the 12-point semibold face.
    percent->setFixedWidth(percent->fontMetrics().horizontalAdvance(u"100.0%"_s) + 4);
    percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(percent);
    QColor fill(color);
    fill.setAlphaF(0.8);
    QColor track(c::border);
    track.setAlphaF(0.4);
    auto *bar = new CapsuleBar(process.cpuPercent / 100, fill, track, 4);
    bar->setFixedWidth(80);
    line->addWidget(bar);
    return row;
}

} // namespace

HostDashboardWorkspaceView::HostDashboardWorkspaceView(const WorkspaceTab &tab, HostDashboardContext context,
                                                       QWidget *parent)
    : QWidget(parent), m_session(tab.session), m_tabId(tab.id), m_context(std::move(context))
{
    const auto *data = std::get_if<DashboardTabData>(&tab.data);
    m_section = data ? data->section : DashboardSection::overview;
    setObjectName(u"HostDashboardWorkspaceView"_s); // the view registry's name for it
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"QWidget#HostDashboardWorkspaceView { background: %1; }"_s.arg(c::background));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: accent line over name, environment, connection and status; actions at the end.
    auto *header = new DashboardHeader;
    header->setObjectName(u"dashboardHeader"_s);
    m_header = header;
    auto *headerRow = new QBoxLayout(QBoxLayout::LeftToRight, header);
    headerRow->setContentsMargins(20, 12, 20, 12);
    headerRow->setSpacing(10);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    m_title = textLabel({}, 14, QFont::DemiBold, c::primary);
    m_title->setObjectName(u"dashboardTitle"_s);
    titleRow->addWidget(m_title);
    m_environment = dashboardEnvPill({}, {}, header);
    titleRow->addWidget(m_environment);
    titleRow->addStretch();
    titles->addLayout(titleRow);
    auto *subtitle = new QHBoxLayout;
    subtitle->setSpacing(6);
    m_connection = textLabel({}, 11, QFont::Normal, c::secondary);
    m_connection->setObjectName(u"dashboardConnection"_s);
    subtitle->addWidget(m_connection);
    auto *status = new QHBoxLayout;
    status->setSpacing(4);
    m_statusSpinner = new ProgressArc(10, 5, QColor(c::tertiary), 80);
    m_statusDot = new QWidget;
    m_statusDot->setFixedSize(5, 5);
    m_statusDot->setAttribute(Qt::WA_StyledBackground);
    m_statusDot->setStyleSheet(u"background: %1; border-radius: 2px;"_s.arg(dashboardRgba(u"#30D158"_s, 0.75)));
    m_statusText = textLabel({}, 10, QFont::Normal, c::tertiary);
    m_statusText->setObjectName(u"dashboardProbeStatus"_s);
    m_statusText->setTextFormat(Qt::RichText);
    status->addWidget(m_statusSpinner);
    status->addWidget(m_statusDot);
    status->addWidget(m_statusText);
    subtitle->addLayout(status);
    subtitle->addStretch();
    titles->addLayout(subtitle);
    headerRow->addLayout(titles);
    headerRow->addStretch();
    m_refresh = makeActionButton(u"arrow.clockwise"_s, u"Refresh"_s);
    m_health = makeActionButton(u"stethoscope"_s, u"Health Check"_s);
    m_issues = makeActionButton(u"exclamationmark.triangle"_s, u"Issues"_s);
    connect(m_refresh, &QPushButton::clicked, this, &HostDashboardWorkspaceView::refreshProbes);
    connect(m_health, &QPushButton::clicked, this, &HostDashboardWorkspaceView::runHealthCheck);
    connect(m_issues, &QPushButton::clicked, this, &HostDashboardWorkspaceView::showIssues);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(6);
    actions->addWidget(m_refresh);
    actions->addWidget(m_health);
    actions->addWidget(m_issues);
    headerRow->addLayout(actions);
    header->setParts(headerRow, titles, actions);
    column->addWidget(header);

    const auto divider = [column](double opacity) {
        auto *line = new QWidget;
        line->setFixedHeight(1);
        line->setAttribute(Qt::WA_StyledBackground);
        line->setStyleSheet(u"background: %1;"_s.arg(dashboardRgba(c::border, opacity)));
        column->addWidget(line);
    };
    divider(0.3);
    auto *bar = new QWidget;
    bar->setObjectName(u"dashboardSectionBar"_s);
    m_barRow = new QHBoxLayout(bar);
    m_barRow->setContentsMargins(12, 6, 12, 6);
    m_barRow->setSpacing(2);
    QScrollArea *barScroll = hostSectionScroll(bar, false);
    barScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(barScroll);
    divider(0.2);
    m_content = new QVBoxLayout;
    m_content->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_content, 1);

    const auto redraw = [this] { render(); };
    if (m_context.inventory) {
        connect(m_context.inventory, &HostInventoryService::inventoriesChanged, this, redraw);
        connect(m_context.inventory, &HostInventoryService::probeStatesChanged, this, redraw);
    }
    if (m_context.metrics) {
        connect(m_context.metrics, &HostMetricsService::metricsChanged, this, redraw);
        connect(m_context.metrics, &HostMetricsService::inFlightChanged, this, redraw);
    }
    if (m_context.issues)
        connect(m_context.issues, &IssuesStore::issuesChanged, this, redraw);
    if (m_context.drilldowns)
        connect(m_context.drilldowns, &DashboardDrilldownService::sectionsChanged, this, [this] {
            if (m_section == DashboardSection::processes || m_section == DashboardSection::raw)
                renderSection();
        });
    if (m_context.prodAccess)
        connect(m_context.prodAccess, &ProdAccessState::authGenerationChanged, this,
                &HostDashboardWorkspaceView::prodAccessChanged);
    // The ages in the status line move on while nothing is published.
    auto *ageTimer = new QTimer(this);
    ageTimer->setInterval(30'000);
    connect(ageTimer, &QTimer::timeout, this, &HostDashboardWorkspaceView::renderHeader);
    ageTimer->start();

    showIdentity();
    rebuildSectionBar();
    // As high as its tabs and their padding, now that they are in it.
    barScroll->setFixedHeight(bar->sizeHint().height());
    render();
}

HostDashboardWorkspaceView::~HostDashboardWorkspaceView() = default;

void HostDashboardWorkspaceView::showIdentity()
{
    QColor accent(m_session.environmentColorHex());
    accent.setAlphaF(m_session.isProduction() ? 0.9 : 0.6);
    static_cast<DashboardHeader *>(m_header)->setAccent(accent);
    m_title->setText(m_session.name);
    setDashboardEnvPill(m_environment, m_session.sidebarGroupName(), m_session.environmentColorHex());
    m_connection->setText(m_session.connectionLabel());
}

void HostDashboardWorkspaceView::tabSessionChanged(const Session &session)
{
    if (session.id != m_session.id || session == m_session)
        return;
    m_session = session;
    showIdentity();
    // The sections were made for the old session (a drill-down keeps it): make them anew.
    m_renderedSectionKey = -1;
    render();
}

void HostDashboardWorkspaceView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window keeps a dashboard tab's view while other tabs are selected: its host is
    // asked for once, when the tab opens; Refresh asks again.
    if (!std::exchange(m_probedOnce, true)) {
        if (m_context.inventory)
            m_context.inventory->probe(m_session);
        if (m_context.metrics)
            m_context.metrics->startProbe(m_session);
    }
    // The processes section on screen again: a failed list is asked for anew.
    if (m_sectionWidget && m_section == DashboardSection::processes)
        askForHostProcesses(m_session, m_context.drilldowns, false);
}

bool HostDashboardWorkspaceView::isProbing() const
{
    const bool inventory = m_context.inventory && m_context.inventory->state(m_session.id).is(InventoryProbeState::Plain::probing);
    const bool metrics = m_context.metrics && m_context.metrics->state(m_session.id).is(MetricsProbeState::Plain::probing);
    return inventory || metrics;
}

QString HostDashboardWorkspaceView::statusText() const
{
    if (m_statusText->isHidden())
        return {};
    QString text = m_statusText->text();
    return text.remove(QRegularExpression(u"<[^>]*>"_s));
}

void HostDashboardWorkspaceView::render()
{
    renderHeader();
    renderSection();
}

void HostDashboardWorkspaceView::renderHeader()
{
    std::optional<HostInventory> inventory;
    if (m_context.inventory && m_context.inventory->inventories().contains(m_session.id))
        inventory = m_context.inventory->inventories().value(m_session.id);
    std::optional<HostRuntimeMetrics> metrics;
    if (m_context.metrics)
        if (const HostRuntimeMetrics *reading = m_context.metrics->metrics(m_session.id))
            metrics = *reading;
    const bool probing = isProbing();
    const ProbeStatusLine line = probeStatusLine(probing, inventory, metrics);
    m_statusSpinner->setVisible(line.probing);
    m_statusDot->setVisible(line.probed.has_value());
    QString text;
    if (line.probing)
        text = u"Probing\u2026"_s;
    else if (line.probed) {
        text = line.probed->toHtmlEscaped();
        if (line.metrics)
            text += u" <span style=\"color:%1\">\u00B7</span> "_s.arg(c::border) + line.metrics->toHtmlEscaped();
    }
    m_statusText->setText(text);
    static_cast<DashboardHeader *>(m_header)->fit();
    m_statusText->setVisible(!text.isEmpty());
    m_refresh->setEnabled(!probing);
    styleActionButton(m_refresh, u"arrow.clockwise"_s, u"Refresh"_s, probing);
    m_health->setEnabled(!m_runningHealthCheck);
    styleActionButton(m_health, u"stethoscope"_s, u"Health Check"_s, m_runningHealthCheck);
}

QPushButton *HostDashboardWorkspaceView::makeActionButton(const QString &symbol, const QString &title)
{
    auto *button = new QPushButton(title);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setObjectName(title);
    QFont font = button->font();
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    button->setFont(font);
    styleActionButton(button, symbol, title, false);
    return button;
}

void HostDashboardWorkspaceView::styleActionButton(QPushButton *button, const QString &symbol, const QString &, bool dimmed)
{
    const QString fg = dimmed ? dashboardRgba(c::tertiary, 0.4) : c::secondary;
    button->setIcon(Symbols::icon(symbol, QColor(dimmed ? c::tertiary : c::secondary)));
    button->setIconSize(QSize(10, 10));
    button->setStyleSheet(u"QPushButton { color: %1; background: %2; border: none; border-radius: 6px; padding: 6px 10px; }"_s
                              .arg(fg, dashboardRgba(c::background, 0.6)));
    HairlineOutline::apply(button, dashboardColor(c::border, 0.6), 6);
}

void HostDashboardWorkspaceView::rebuildSectionBar()
{
    if (m_sectionTabs.isEmpty()) {
        for (DashboardSection s : allSections) {
            auto *tab = new SymbolTextButton(dashboardSectionTitle(s), 5);
            tab->setObjectName(u"sectionTab-"_s + toRaw(s));
            tab->setCheckable(true);
            tab->setFlat(true);
            tab->setCursor(Qt::PointingHandCursor);
            tab->setIconSize(QSize(10, 10));
            connect(tab, &QPushButton::clicked, this, [this, s] { selectSection(s); });
            m_barRow->addWidget(tab);
            m_sectionTabs.append(tab);
        }
        m_barRow->addStretch();
    }
    for (qsizetype i = 0; i < m_sectionTabs.size(); ++i) {
        auto *tab = static_cast<SymbolTextButton *>(m_sectionTabs.at(i));
        const DashboardSection s = allSections.at(std::size_t(i));
        const bool selected = s == m_section;
        tab->setChecked(selected);
        QFont font = tab->font();
        font.setPixelSize(11);
        font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
        tab->setFont(font);
        const QString fg = selected ? c::primary : c::secondary;
        tab->setIcon(Symbols::icon(dashboardSectionSymbol(s), QColor(fg)));
        tab->setLabelColor(QColor(fg));
        tab->setStyleSheet(u"QPushButton { color: %1; background: %2; border: none; border-radius: 6px; padding: 6px 12px; }"_s
                               .arg(fg, selected ? dashboardRgba(c::border, 0.45) : u"transparent"_s));
    }
}

void HostDashboardWorkspaceView::selectSection(DashboardSection section)
{
    if (section == m_section) {
        rebuildSectionBar(); // undo the button's own check toggle
        return;
    }
    m_section = section;
    if (m_context.storeSection)
        m_context.storeSection(section);
    rebuildSectionBar();
    renderSection();
}

void HostDashboardWorkspaceView::tabSectionChanged(DashboardSection section)
{
    if (section == m_section)
        return;
    m_section = section;
    rebuildSectionBar();
    renderSection();
}

void HostDashboardWorkspaceView::refreshProbes()
{
    if (isProbing())
        return;
    if (m_context.inventory)
        m_context.inventory->refresh(m_session);
    if (m_context.metrics)
        m_context.metrics->refresh(m_session);
}

void HostDashboardWorkspaceView::prodAccessChanged()
{
    if (!m_session.isProduction())
        return;
    if (m_context.inventory)
        m_context.inventory->refresh(m_session);
    if (m_context.metrics)
        m_context.metrics->refresh(m_session);
}

void HostDashboardWorkspaceView::showIssues()
{
    if (m_context.showIssues)
        m_context.showIssues();
}

void HostDashboardWorkspaceView::runHealthCheck()
{
    if (m_runningHealthCheck)
        return;
    if (!m_healthSheet) {
        m_healthSheet = new HealthCheckSheet([this] {
            if (m_healthSheet)
                m_healthSheet->deleteLater();
            m_healthSheet = nullptr;
        }, this);
    }
    m_runningHealthCheck = true;
    m_healthReport.reset();
    m_healthSheet->present(std::nullopt, true);
    m_healthSheet->open();
    renderHeader();
    // The check reads the live state; it runs once the sheet shows its progress.
    QTimer::singleShot(0, this, [this] {
        HealthCheckReport report;
        if (m_context.health)
            report = m_context.health->checkSession(m_session, m_context.activeTabs ? m_context.activeTabs()
                                                                                     : QList<WorkspaceTab>{});
        m_healthReport = report;
        m_runningHealthCheck = false;
        if (m_healthSheet)
            m_healthSheet->present(m_healthReport, false);
        renderHeader();
    });
}

void HostDashboardWorkspaceView::renderSection()
{
    const bool drilldown = m_section != DashboardSection::overview && m_section != DashboardSection::processes
                           && m_section != DashboardSection::raw;
    // A drill-down view follows its kind's state itself; it is made once per section shown.
    if (drilldown && m_sectionWidget && m_renderedSectionKey == int(m_section))
        return;
    QWidget *next = nullptr;
    if (drilldown) {
        const DashboardDrilldownKind kind = m_section == DashboardSection::cpu      ? DashboardDrilldownKind::cpu
                                            : m_section == DashboardSection::ram    ? DashboardDrilldownKind::ram
                                            : m_section == DashboardSection::disk   ? DashboardDrilldownKind::disk
                                            : m_section == DashboardSection::gpu    ? DashboardDrilldownKind::gpu
                                                                                    : DashboardDrilldownKind::thermals;
        next = new DrilldownSectionContent(kind, m_session, m_context.drilldowns);
    } else if (m_section == DashboardSection::processes) {
        if (!m_sectionWidget || m_renderedSectionKey != int(m_section))
            askForHostProcesses(m_session, m_context.drilldowns, false);
        next = makeProcesses();
    } else if (m_section == DashboardSection::raw) {
        next = makeRawOutput();
    } else if (m_sectionWidget && m_renderedSectionKey == int(m_section)) {
        updateOverview();
        return;
    } else {
        next = makeOverview();
    }
    // Keep the scroll position across re-renders of the same section.
    int scrollValue = 0;
    if (auto *old = qobject_cast<QScrollArea *>(m_sectionWidget); old && m_renderedSectionKey == int(m_section))
        scrollValue = old->verticalScrollBar()->value();
    if (m_sectionWidget) {
        // Taken out at once (views and tests see only the new one), deleted once its own
        // click, which may have caused this render, has returned.
        m_content->removeWidget(m_sectionWidget);
        m_sectionWidget->hide();
        m_sectionWidget->setParent(nullptr);
        m_sectionWidget->deleteLater();
    }
    m_sectionWidget = next;
    m_sectionWidget->setObjectName(m_sectionWidget->objectName().isEmpty() ? u"dashboardSection-"_s + toRaw(m_section)
                                                                           : m_sectionWidget->objectName());
    m_content->addWidget(next);
    next->show();
    if (auto *area = qobject_cast<QScrollArea *>(next); area && scrollValue)
        QTimer::singleShot(0, area, [area, scrollValue] { area->verticalScrollBar()->setValue(scrollValue); });
    m_renderedSectionKey = int(m_section);
}

HostDashboardInputs HostDashboardWorkspaceView::overviewInputs() const
{
    HostDashboardInputs in;
    if (m_context.inventory && m_context.inventory->inventories().contains(m_session.id))
        in.inventory = m_context.inventory->inventories().value(m_session.id);
    if (m_context.metrics) {
        in.metricsProbing = m_context.metrics->state(m_session.id).is(MetricsProbeState::Plain::probing);
        if (const HostRuntimeMetrics *reading = m_context.metrics->metrics(m_session.id))
            in.metrics = *reading;
    }
    return in;
}

QWidget *HostDashboardWorkspaceView::makeOverview()
{
    const HostDashboardInputs in = overviewInputs();
    auto *body = new QWidget;
    m_overviewColumn = new QVBoxLayout(body);
    m_overviewColumn->setContentsMargins(20, 20, 20, 20);
    m_overviewColumn->setSpacing(16);
    // Four cards on a line while each keeps its texts whole; in a narrower tab they wrap.
    auto *cardBox = new QWidget;
    auto *cards = new CardGridLayout(cardBox, 12, 140);
    m_cards.clear();
    for (const DashboardCardData &data : metricCards(in)) {
        auto *card = new DashboardMetricCard(data, [this, s = data.section] { selectSection(s); });
        // A card's value shrinks before it is cut, so it may be narrower than it would like.
        card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        cards->addWidget(card);
        m_cards << card;
    }
    m_overviewColumn->addWidget(cardBox);
    m_overviewBlocks = makeOverviewBlocks(in);
    m_overviewColumn->addWidget(m_overviewBlocks, 1);
    return hostSectionScroll(body, true);
}

void HostDashboardWorkspaceView::updateOverview()
{
    const HostDashboardInputs in = overviewInputs();
    const QList<DashboardCardData> data = metricCards(in);
    for (qsizetype i = 0; i < m_cards.size() && i < data.size(); ++i)
        m_cards[i]->setData(data[i]);
    QWidget *next = makeOverviewBlocks(in);
    m_overviewColumn->replaceWidget(m_overviewBlocks, next);
    // Out of the view at once; deleted once a click of its own that led here has returned.
    m_overviewBlocks->hide();
    m_overviewBlocks->setParent(nullptr);
    m_overviewBlocks->deleteLater();
    m_overviewBlocks = next;
    next->show();
}

QWidget *HostDashboardWorkspaceView::makeOverviewBlocks(const HostDashboardInputs &in)
{
    auto *blocks = new QWidget;
    auto *column = new QVBoxLayout(blocks);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    if (in.inventory) {
        column->addWidget(sectionHeader(u"System"_s));
        column->addWidget(factGrid(systemFacts(in)));
    }
    if (in.metrics && !in.metrics->topProcesses.isEmpty()) {
        column->addWidget(sectionHeader(u"Top Processes by CPU"_s));
        auto *rows = new QVBoxLayout;
        rows->setSpacing(4);
        for (const TopProcess &process : in.metrics->topProcesses.mid(0, 5))
            rows->addWidget(topProcessRow(process));
        column->addLayout(rows);
        QPushButton *all = linkButton(u"View all processes \u2192"_s);
        connect(all, &QPushButton::clicked, this, [this] { selectSection(DashboardSection::processes); });
        column->addWidget(all, 0, Qt::AlignLeft);
    }
    const QList<AppIssue> issues = m_context.issues ? hostIssues(m_context.issues->issues(),
                                                                 m_context.issues->ignoredIds(), m_session.id)
                                                    : QList<AppIssue>{};
    if (!issues.isEmpty()) {
        column->addWidget(sectionHeader(u"Issues (%1)"_s.arg(issues.size())));
        auto *rows = new QVBoxLayout;
        rows->setSpacing(6);
        for (const AppIssue &issue : issues.mid(0, 5))
            rows->addWidget(new WorkspaceIssueRow(issue, m_context.openIssueTarget));
        if (issues.size() > 5) {
            QPushButton *all = linkButton(u"View all issues in Problem Center \u2192"_s);
            connect(all, &QPushButton::clicked, this, &HostDashboardWorkspaceView::showIssues);
            rows->addWidget(all, 0, Qt::AlignLeft);
        }
        column->addLayout(rows);
    }
    column->addSpacing(20);
    column->addStretch();
    return blocks;
}

QWidget *HostDashboardWorkspaceView::makeProcesses()
{
    QLabel *source = textLabel(u"Source: ps aux (top 20 by usage)"_s, 10, QFont::Normal, c::tertiary);
    source->setStyleSheet(u"QLabel { color: %1; background: %2; border: none; border-radius: 4px; padding: 4px 8px; }"_s
                              .arg(c::tertiary, c::background));
    HairlineOutline::apply(source, dashboardColor(c::border, 0.4), 4);
    source->setObjectName(u"processSource"_s);
    return makeHostProcessesSection(m_session, m_context.drilldowns, source);
}

QWidget *HostDashboardWorkspaceView::makeRawOutput()
{
    return makeHostRawOutputSection(m_session, m_context.drilldowns);
}

} // namespace obre

#include "moc_HostDashboardWorkspaceView.cpp"
