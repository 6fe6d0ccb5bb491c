/*
 * Shows the infrastructure page: an update status, summary panels, recent health changes and a
 * table of hosts. The constructor builds the frame once, and redraw() fills it from the inventory
 * and the stores. Store signals ask for a redraw through m_redraw, while clicks on the health
 * filter call redraw() directly. Each redraw gathers hosts, tunnels and health with one timestamp
 * and passes them to helpers, which compare with what they last drew and replace widgets on a
 * difference. m_healthFilter is shared by the panels, the chip and the table.
 */
#include "monitoring/ui/workspace/MonitoringGlobalView.h"

#include "core/OBRETime.h"
#include "window/WindowModel.h"
#include "window/Inventory.h"
#include "window/Navigation.h"
#include "monitoring/IssuesStore.h"
#include "model/TunnelsStore.h"
#include "monitoring/HostMetricsService.h"
#include "monitoring/MonitoringRefreshCoordinator.h"
#include "monitoring/MonitoringTimeText.h"
#include "monitoring/ui/MonitoringEmptyState.h"
#include "monitoring/ui/MonitoringIndicators.h"
#include "monitoring/ui/MonitoringPainting.h"
#include "monitoring/ui/MonitoringThresholdEditor.h"
#include "monitoring/ui/workspace/MonitoringOverviewParts.h"
#include "monitoring/ui/workspace/MonitoringRowPainting.h"
#include "monitoring/ui/workspace/MonitoringRowStack.h"
#include "platform/CoalescedCall.h"
#include "platform/ui/PopupPlacement.h"
#include "platform/ui/ProgressArc.h"
#include "platform/ui/RoundedClip.h"
#include "platform/ui/Symbols.h"
#include "model/TunnelStates.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;
namespace mc = MonitoringColors;

namespace monitoringglobalview_detail {

QToolButton *headerIconButton(const QString &symbolName, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(Symbols::icon(symbolName, QColor(mc::secondaryText)));
    button->setIconSize(QSize(11, 11));
    button->setToolTip(tip);
    // The button shows an icon without text, so the tip also serves as its name for screen
    // readers.
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        u"QToolButton { background: %1; border: 1px solid %2; border-radius: 5px; padding: 5px 8px; }"_s.arg(
            mc::panel, mc::hairline));
    return button;
}

// A host whose state changed: dot, name, "from → to" and how long ago.
class RecentChangeRow : public MonitoringRowButton {
public:
    // The age is turned into text once, here, so a row does not grow older by itself.
    // redrawRecentChanges() has the same text in its key and makes new rows when it changes.
    RecentChangeRow(const HostChangeRecord &record, bool even, const QDateTime &now, QWidget *parent)
        : MonitoringRowButton(parent)
        , m_record(record)
        , m_even(even)
        , m_age(monitoringAgeText(record.at, now))
    {
        // Without inset and radius the row reaches the edges of its list, and the rounding is left
        // to the clip set by roundedList().
        m_horizontalInset = 0;
        m_radius = 0;
        setCursor(Qt::PointingHandCursor);
        // Also the text that recentChangeTexts() reports, so a change of wording shows there too.
        setAccessibleName(u"%1 %2 \u2192 %3 %4"_s.arg(monitoringHostName(record.session), healthTitle(record.from),
                                                      healthTitle(record.to), m_age));
    }
    QSize sizeHint() const override { return {400, 32}; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // This painter has its own block so that it is gone before the base class paints: a
            // widget can have one active painter at a time. The stripe has to come first, or it
            // would cover the content.
            QPainter painter(this);
            painter.fillRect(rect(), QColor(m_even ? mc::evenRow : mc::oddRow));
        }
        MonitoringRowButton::paintEvent(event);
    }
    void paintContent(QPainter &painter, const QRectF &content) override
    {
        // Laid out from both ends: the dot at the left, then age, new state, arrow and old state
        // from the right, each moving "right" further left. With content from 0 to 400, inner runs
        // from 12 to 388, the age takes 326 to 388 and the new state ends at 318. The name gets
        // what remains.
        const QRectF inner = content.adjusted(12, 8, -12, -8);
        MonitoringHealthDot::paint(painter, QRectF(inner.left(), inner.center().y() - 3.5, 7, 7), m_record.to, false);
        double right = inner.right();
        drawText(painter, m_age, monitoringFont(11), QColor(mc::mutedText),
                 QRectF(right - 62, inner.top(), 62, inner.height()), Qt::AlignRight);
        right -= 62 + 8;
        // Draws a text that ends at "right" and then moves "right" by the text's width and a gap
        // of 8. The calls therefore run from the rightmost text to the leftmost. The box is one
        // unit wider than the measured text, which the move does not count.
        const auto fromRight = [&](const QString &text, const QFont &font, const QString &color) {
            const double width = textWidth(text, font);
            drawText(painter, text, font, QColor(color), QRectF(right - width, inner.top(), width + 1, inner.height()));
            right -= width + 8;
        };
        fromRight(healthTitle(m_record.to), monitoringFont(11, QFont::Medium), healthColor(m_record.to));
        drawSymbol(painter, u"arrow.right"_s, QColor(mc::mutedText), QRectF(right - 9, inner.top(), 9, inner.height()),
                   9);
        right -= 9 + 8;
        fromRight(healthTitle(m_record.from), monitoringFont(11), mc::mutedText);
        // The name starts after the 7 wide dot and its gap. In a narrow row the states may use up
        // the space, so the width is kept from going below zero.
        const double left = inner.left() + 7 + 8;
        drawText(painter, monitoringHostName(m_record.session), monitoringFont(12), QColor(mc::primaryText),
                 QRectF(left, inner.top(), std::max(0.0, right - 8 - left), inner.height()));
    }

private:
    // Held by value, so the row does not depend on the list it was made from.
    HostChangeRecord m_record;
    bool m_even;
    QString m_age;
};

// A list whose rows are clipped to a rounded rectangle.
QWidget *roundedList(QWidget *parent)
{
    auto *list = new QWidget(parent);
    clipToRoundedRect(list, 8);
    return list;
}

} // namespace monitoringglobalview_detail

using namespace monitoringglobalview_detail;

// Builds the widgets that stay for the life of the page, then connects the signals and draws once.
// The first redraw() has to come last, since it uses nearly everything made before it. Stores may
// be absent, so their pointers are tested wherever they are used.
MonitoringGlobalView::MonitoringGlobalView(WindowModel &state, MonitoringStores stores, QWidget *parent)
    : QWidget(parent)
    , m_state(&state)
    , m_stores(stores)
{
    setObjectName(u"MonitoringGlobalView"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);
    outer->addWidget(monitoringScroll(content, this));

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(monitoringLabel(u"Infrastructure"_s, 15, QFont::DemiBold, mc::primaryText, content));
    header->addStretch();
    // The spinner stands 5 pt from its text, closer than the header's items.
    auto *status = new QHBoxLayout;
    status->setSpacing(5);
    m_spinner = new ProgressArc(10, 8, QColor(mc::secondaryText), 80, content);
    status->addWidget(m_spinner);
    m_status = monitoringLabel({}, 11, QFont::Normal, mc::secondaryText, content);
    m_status->setObjectName(u"monitoringUpdateStatus"_s);
    status->addWidget(m_status);
    header->addLayout(status);
    m_refresh = headerIconButton(u"arrow.clockwise"_s, u"Refresh all monitored hosts"_s, content);
    m_refresh->setObjectName(u"monitoringRefreshAll"_s);
    connect(m_refresh, &QToolButton::clicked, this, &MonitoringGlobalView::refreshAll);
    header->addWidget(m_refresh);
    m_thresholds = headerIconButton(u"slider.horizontal.3"_s, u"Alert thresholds"_s, content);
    m_thresholds->setObjectName(u"monitoringThresholdsButton"_s);
    connect(m_thresholds, &QToolButton::clicked, this, &MonitoringGlobalView::toggleThresholds);
    header->addWidget(m_thresholds);
    column->addLayout(header);

    // Holds the empty state, summary, recent changes and hosts in screen order. The summary and
    // the recent changes are swapped in place later, which keeps that order.
    m_body = new QVBoxLayout;
    m_body->setSpacing(18);
    column->addLayout(m_body);
    // The column's 18 pt gap, then a spacer of at least 20 pt (a spacer item gets no gap of its own).
    column->addSpacerItem(new QSpacerItem(0, 18 + 20, QSizePolicy::Minimum, QSizePolicy::Expanding));

    m_emptyState = new MonitoringEmptyState(
        u"server.rack"_s, u"No hosts to monitor"_s,
        u"Add a session to start monitoring infrastructure \u2014 CPU, memory, disk and connection health."_s,
        u"Add Session"_s,
        [this] {
            if (m_state)
                m_state->navigation().setSidebarSection(SidebarSection::sessions);
        },
        content);
    m_emptyState->setContentsMargins(0, 40, 0, 0);
    m_body->addWidget(m_emptyState);
    m_summary = new QWidget(content);
    m_body->addWidget(m_summary);
    m_recent = new QWidget(content);
    m_recent->hide(); // an empty section must not take a gap of the column
    m_body->addWidget(m_recent);

    m_hostsSection = new QWidget(content);
    auto *hosts = new QVBoxLayout(m_hostsSection);
    hosts->setContentsMargins(0, 0, 0, 0);
    hosts->setSpacing(12);
    // Must stay the first item of this section's layout: redrawFilterChip() finds it by index 0
    // and puts the chip at index 1, between the title and the stretch.
    auto *hostsHeader = new QHBoxLayout;
    hostsHeader->setSpacing(8);
    hostsHeader->addWidget(monitoringSectionTitle(u"Hosts"_s, m_hostsSection));
    hostsHeader->addStretch();
    hosts->addLayout(hostsHeader);
    auto *tableFrame = roundedList(m_hostsSection);
    auto *tableFrameLayout = new QVBoxLayout(tableFrame);
    tableFrameLayout->setContentsMargins(0, 0, 0, 0);
    m_table = new MonitoringRowStack(0, 0, tableFrame);
    tableFrameLayout->addWidget(m_table);
    hosts->addWidget(tableFrame);
    // Stands below the table for the case that the health filter hides every row;
    // redrawHostTable() switches it.
    m_noHosts = monitoringLabel(u"No hosts in this state."_s, 12, QFont::Normal, mc::mutedText, m_hostsSection);
    m_noHosts->setContentsMargins(0, 8, 0, 8);
    hosts->addWidget(m_noHosts);
    m_body->addWidget(m_hostsSection);

    // Several stores may report changes in quick succession, so their signals go through this one
    // call and do not run redraw() themselves.
    m_redraw = new CoalescedCall(this, [this] { redraw(); });
    const auto request = [this] { m_redraw->request(); };
    m_stores.onAnyChange(this, request);
    // With this view as the context object, the connections end when it is destroyed.
    connect(&state.inventory(), &Inventory::sessionsChanged, this, request);
    if (m_stores.tunnels)
        connect(m_stores.tunnels, &TunnelsStore::tunnelsChanged, this, request);
    // Called directly, so the page has its content before the event loop runs again.
    redraw();
}

// Takes the label of the clicked row in the Health panel. The filter is part of the summary key,
// so redraw() makes the panels again with the new selection, and the chip and the table follow in
// the same pass.
void MonitoringGlobalView::selectHealthRow(const QString &label)
{
    m_healthFilter = toggledHealthFilter(m_healthFilter, label);
    redraw();
}

void MonitoringGlobalView::clearHealthFilter()
{
    m_healthFilter.reset();
    redraw();
}

void MonitoringGlobalView::toggleThresholds()
{
    // The header button both opens and closes the editor, so a popup that still exists is closed
    // and no second one is made.
    if (m_thresholdPopup) {
        m_thresholdPopup->close();
        return;
    }
    if (!m_stores.thresholds)
        return;
    // As a popup window it closes on a click outside, and being deleted on close, it is built
    // afresh each time. This view is its parent and so removes it if the view goes first.
    auto *popup = new QFrame(this, Qt::Popup);
    popup->setObjectName(u"monitoringThresholdPopup"_s);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    // The selector names the popup, so its border and background do not spread to frames inside
    // the editor.
    popup->setStyleSheet(
        u"QFrame#monitoringThresholdPopup { background: %1; border: 1px solid %2; border-radius: 8px; }"_s.arg(
            mc::panel, mc::hairline));
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MonitoringThresholdEditor(*m_stores.thresholds, popup));
    m_thresholdPopup = popup;
    // The position is worked out from the size, which is not settled until the layout has been
    // applied.
    popup->adjustSize();
    // Centred under its button, but never past the screen's edge: the button sits at the
    // window's right, and a maximised window would put the critical steppers out of reach.
    // Placed again once shown, when the style sheet's border counts in its size.
    popup->move(popupPositionBelow(*m_thresholds, popup->size()));
    popup->show();
    popup->move(popupPositionBelow(*m_thresholds, popup->size()));
}

bool MonitoringGlobalView::isShowingThresholds() const
{
    // Deletion after a close waits for the event loop, so the popup can exist for a moment while
    // already hidden. Visibility is therefore tested as well.
    return m_thresholdPopup && m_thresholdPopup->isVisible();
}

// Does nothing without a coordinator. The coordinator is also the timer's receiver, so the pending
// call is dropped if it is destroyed before the next turn.
void MonitoringGlobalView::refreshAll()
{
    // Started on the next turn, not waited for: the button's click returns at once.
    if (m_stores.refresh)
        QTimer::singleShot(0, m_stores.refresh, &MonitoringRefreshCoordinator::refreshNow);
}

QString MonitoringGlobalView::statusText() const
{
    return m_status->text();
}

QList<MonitoringGlobalHostRow *> MonitoringGlobalView::hostRows() const
{
    QList<MonitoringGlobalHostRow *> shown;
    // isHidden() tells whether the filter hid the row itself. isVisible() would also be false for
    // every row while the window is not on screen.
    for (MonitoringGlobalHostRow *row : m_order)
        if (!row->isHidden())
            shown.append(row);
    return shown;
}

QStringList MonitoringGlobalView::recentChangeTexts() const
{
    // Reads the rows of the current list back through their accessible names, in the order they
    // were added, newest list first to last row.
    QStringList texts;
    for (const QAbstractButton *row : m_recent->findChildren<QAbstractButton *>())
        texts << row->accessibleName();
    return texts;
}

// Gathers everything the page shows and hands it to the helpers. Once the model is gone it returns
// early and leaves the last picture standing.
void MonitoringGlobalView::redraw()
{
    if (!m_state)
        return;
    // Taken once and passed on, so snapshots, counts and ages refer to the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<Session> hosts;
    int remoteDesktops = 0;
    // Each session counts as a monitored host or as a remote desktop, with the host test first.
    // One that is neither appears nowhere on the page.
    for (const Session &session : m_state->inventory().sessions()) {
        if (isMonitoredHost(session))
            hosts.append(session);
        else if (isRemoteDesktop(session))
            ++remoteDesktops;
    }
    const QList<TunnelConfig> tunnels = m_stores.tunnels ? m_stores.tunnels->tunnels() : QList<TunnelConfig>{};
    int running = 0;
    // The live state decides when there is a store for it; the flag in the tunnel's configuration
    // is the fallback.
    for (const TunnelConfig &tunnel : tunnels)
        if (m_stores.tunnelStates
                ? m_stores.tunnelStates->state(tunnel.id).state == TunnelLifecycleState::Case::active
                : tunnel.isRunning)
            ++running;
    // Comes before the early return below, so the status text is right on an empty page too.
    redrawStatus(hosts);

    // Any host, remote desktop or tunnel is enough for the summary, but the table needs a host. A
    // single tunnel without hosts gives the panels and no table.
    const bool nothing = hosts.isEmpty() && remoteDesktops == 0 && tunnels.isEmpty();
    m_emptyState->setVisible(nothing);
    m_summary->setVisible(!nothing);
    m_hostsSection->setVisible(!nothing && !hosts.isEmpty());
    const QList<AppIssue> issues = m_stores.visibleIssues();
    if (nothing) {
        m_recent->hide();
        return;
    }

    const MonitoringThresholds thresholds = m_stores.currentThresholds();
    // Without a metrics store both stay empty. The table then falls back to default snapshots, and
    // the summary gets no counts.
    QHash<QUuid, HostHealthSnapshot> snapshots;
    QHash<MonitoringHealthState, int> counts;
    if (m_stores.metrics) {
        for (const Session &session : hosts)
            snapshots.insert(session.id, hostHealthSnapshot(session, now, *m_stores.metrics, issues, thresholds));
        counts = hostHealthCounts(hosts, now, *m_stores.metrics, issues, thresholds);
    }
    redrawSummary(hosts, remoteDesktops, running, int(tunnels.size()), counts);
    redrawRecentChanges(hosts, thresholds, now);
    redrawFilterChip();
    redrawHostTable(hosts, issues, snapshots);
}

// The update status: hosts being read, else the time of the newest reading.
void MonitoringGlobalView::redrawStatus(const QList<Session> &hosts)
{
    // Readings in progress win over the newest time, which in turn wins over the text for no
    // readings. hosts holds monitored hosts alone, so readings of other sessions do not count.
    qsizetype updating = 0;
    std::optional<QDateTime> newest;
    if (m_stores.metrics)
        for (const Session &session : hosts) {
            if (m_stores.metrics->inFlight().contains(session.id))
                ++updating;
            if (const HostRuntimeMetrics *metrics = m_stores.metrics->metrics(session.id))
                if (!newest || metrics->collectedAt > *newest)
                    newest = metrics->collectedAt;
        }
    m_spinner->setVisible(updating > 0);
    if (updating > 0) {
        m_status->setText(updatingHostsText(updating));
        // The colour is set in each branch because the label is reused; it would otherwise keep
        // the muted tone of a page without readings.
        m_status->setStyleSheet(u"color: %1; background: transparent;"_s.arg(mc::secondaryText));
    } else if (newest) {
        m_status->setText(u"Last update "_s + OBRETime::timeOfDayText(*newest));
        m_status->setStyleSheet(u"color: %1; background: transparent;"_s.arg(mc::secondaryText));
    } else {
        m_status->setText(u"No readings collected yet"_s);
        m_status->setStyleSheet(u"color: %1; background: transparent;"_s.arg(mc::mutedText));
    }
}

// The summary panels, made again only when what they show has changed.
void MonitoringGlobalView::redrawSummary(const QList<Session> &hosts, int remoteDesktops, int running, int tunnels,
                                         const QHash<MonitoringHealthState, int> &counts)
{
    // Without an issues store the three counts are zero and the panel reads as having no issues.
    const int critical = m_stores.issues ? m_stores.issues->criticalCount() : 0;
    const int warning = m_stores.issues ? m_stores.issues->warningCount() : 0;
    const int info = m_stores.issues ? m_stores.issues->infoCount() : 0;
    // Covers what the panels show: the host, desktop, tunnel and issue counts, the selected filter
    // and, below, the health rows. A value added to a panel has to be added here too, or the panel
    // keeps its old text until something else changes.
    QStringList summaryKey{QString::number(hosts.size()), QString::number(remoteDesktops),
                           QString::number(running),      QString::number(tunnels),
                           QString::number(critical),     QString::number(warning),
                           QString::number(info),         m_healthFilter ? healthTitle(*m_healthFilter) : QString()};
    for (const MonitoringSummaryRow &row : healthSummaryRows(counts))
        summaryKey << row.label + row.value;
    if (summaryKey != m_summaryKey) {
        m_summaryKey = summaryKey;
        const int issueTotal = critical + warning + info;
        const std::optional<QString> selected =
            m_healthFilter ? std::optional(healthTitle(*m_healthFilter)) : std::nullopt;
        QList<QWidget *> panels;
        panels.append(new MonitoringSummaryPanel(u"Health"_s, QString::number(hosts.size()),
                                                   hosts.size() == 1 ? u"monitored host"_s : u"monitored hosts"_s,
                                                   healthSummaryRows(counts), selected,
                                                   [this](const QString &label) { selectHealthRow(label); }));
        // Endpoints are hosts and remote desktops together: four hosts and two desktops give 6.
        // Tunnels appear in the rows but not in this total. The empty handler gives the rows
        // nothing to call.
        panels.append(new MonitoringSummaryPanel(
                            u"Connectivity"_s, QString::number(hosts.size() + remoteDesktops),
                            u"configured endpoints"_s,
                            connectivitySummaryRows(int(hosts.size()), remoteDesktops, running, tunnels),
                            std::nullopt, {}));
        // Each row leads to the same issues list, so the label passed to the handler is not used.
        panels.append(new MonitoringSummaryPanel(u"Active Issues"_s, QString::number(issueTotal),
                                                   issueTotal == 1 ? u"active issue"_s : u"active issues"_s,
                                                   issueSummaryRows(critical, warning, info), std::nullopt,
                                                   [this](const QString &) {
                                                       if (m_state)
                                                           m_state->navigation().setSidebarSection(
                                                               SidebarSection::issues);
                                                   }));
        QWidget *summary = monitoringCardGrid(panels, 12, 10);
        m_body->replaceWidget(m_summary, summary);
        // Deletion is put off because this can run from a click inside the old Health panel, whose
        // handler calls redraw(). Deleting at once would destroy the panel while its own code is
        // still running.
        m_summary->deleteLater();
        m_summary = summary;
        // A widget added to a parent that is already on screen has to be shown explicitly. This
        // point is reached on a page with content alone, which agrees with the visibility set in
        // redraw().
        summary->show();
    }
}

// The hosts whose health changed last, made again only when the list has changed.
void MonitoringGlobalView::redrawRecentChanges(const QList<Session> &hosts, const MonitoringThresholds &thresholds,
                                               const QDateTime &now)
{
    // Without a metrics store the list is empty, as it is when no host has changed.
    const QList<HostChangeRecord> changes = m_stores.metrics
        ? recentHostChanges(hosts, m_stores.metrics->histories(), thresholds)
        : QList<HostChangeRecord>{};
    // Built from the five changes that can be shown, so a sixth does not cause new rows. Name and
    // age text are included because the rows hold them as fixed text: a renamed host or a new age
    // needs a new row. With no changes the key is empty.
    QStringList recentKey;
    for (const HostChangeRecord &change : changes.mid(0, 5))
        recentKey << change.session.id.toString() + QString::number(int(change.from)) + QString::number(int(change.to))
                + change.at.toString(Qt::ISODate) + monitoringHostName(change.session)
                + monitoringAgeText(change.at, now);
    if (recentKey != m_recentKey) {
        m_recentKey = recentKey;
        auto *recent = new QWidget;
        recent->setVisible(!changes.isEmpty());
        if (!changes.isEmpty()) {
            auto *column = new QVBoxLayout(recent);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(12);
            column->addWidget(monitoringSectionTitle(u"Recently Changed"_s, recent));
            auto *list = roundedList(recent);
            auto *rows = new QVBoxLayout(list);
            rows->setContentsMargins(0, 0, 0, 0);
            rows->setSpacing(0);
            // Rows alternate from an even first one, and the loop ends earlier when there are
            // fewer than five changes.
            for (qsizetype i = 0; i < std::min<qsizetype>(5, changes.size()); ++i) {
                auto *row = new RecentChangeRow(changes[i], i % 2 == 0, now, list);
                // The id is captured by value, since the list of changes ends with this call while
                // the row stays clickable.
                connect(row, &QAbstractButton::clicked, this, [this, id = changes[i].session.id] {
                    if (m_state)
                        m_state->openMonitoring(MonitoringTarget::host(id), MonitoringSection::overview);
                });
                rows->addWidget(row);
            }
            column->addWidget(list);
        }
        // The new widget takes the old one's place in the column. m_recent then has to point to
        // it, because the next swap looks for that widget in the layout.
        m_body->replaceWidget(m_recent, recent);
        m_recent->deleteLater();
        m_recent = recent;
    }
}

// The chip of the health filter, in the host table's title row while a filter is set.
void MonitoringGlobalView::redrawFilterChip()
{
    // m_chipFilter remembers the filter that the present chip was made for, so an ordinary redraw
    // leaves the chip alone.
    if (m_chipFilter != m_healthFilter) {
        m_chipFilter = m_healthFilter;
        delete m_filterChip;
        m_filterChip = nullptr;
        if (m_healthFilter) {
            const QString color = healthColor(*m_healthFilter);
            auto *chip = new QPushButton(healthTitle(*m_healthFilter), m_hostsSection);
            chip->setObjectName(u"monitoringHealthFilterChip"_s);
            chip->setToolTip(u"Clear health filter"_s);
            chip->setIcon(Symbols::icon(u"xmark"_s, QColor(color)));
            chip->setIconSize(QSize(8, 8));
            // Right to left layout puts the cross behind the title; by default the icon stands in
            // front.
            chip->setLayoutDirection(Qt::RightToLeft);
            chip->setFont(monitoringFont(10, QFont::DemiBold));
            chip->setCursor(Qt::PointingHandCursor);
            // The border colour carries opacity, and style sheets read eight hex digits as alpha
            // first, which is the form HexArgb gives.
            chip->setStyleSheet(
                u"QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 4px; padding: 2px 7px; }"_s
                    .arg(color, mc::panel, withOpacity(color, 0.5).name(QColor::HexArgb)));
            connect(chip, &QPushButton::clicked, this, &MonitoringGlobalView::clearHealthFilter);
            // Relies on the constructor having added the title row as the first item of the
            // section. Index 1 puts the chip right after the title and before the stretch.
            static_cast<QHBoxLayout *>(m_hostsSection->layout()->itemAt(0)->layout())->insertWidget(1, chip);
            m_filterChip = chip;
            chip->show();
        }
    }
}

// The host table: rows kept by id; only faces change between redraws.
void MonitoringGlobalView::redrawHostTable(const QList<Session> &hosts, const QList<AppIssue> &issues,
                                           const QHash<QUuid, HostHealthSnapshot> &snapshots)
{
    // Collects the ids of this pass, so that rows of hosts no longer listed can be found
    // afterwards.
    QSet<QUuid> present;
    QList<MonitoringGlobalHostRow *> order;
    // Counts the shown rows alone, so the stripes still alternate under a filter: with the second
    // of three hosts hidden, the third is at position 1 and gets the odd colour.
    int position = 0;
    for (const Session &session : hosts) {
        present.insert(session.id);
        MonitoringGlobalHostRow *row = m_rows.value(session.id);
        // A row is made for one session value. When the session has been edited, the row is
        // replaced, while new readings reach an existing row through refresh().
        if (!row || row->session() != session) {
            delete row;
            row = new MonitoringGlobalHostRow(session, m_table);
            connect(row, &QAbstractButton::clicked, this, [this, id = session.id] {
                if (m_state)
                    m_state->openMonitoring(MonitoringTarget::host(id), MonitoringSection::overview);
            });
            m_rows.insert(session.id, row);
        }
        // Gives a default snapshot when there is none for the host, as happens without a metrics
        // store.
        const HostHealthSnapshot snapshot = snapshots.value(session.id);
        const bool shown = !m_healthFilter || snapshot.state == *m_healthFilter;
        row->setVisible(shown);
        // A hidden row is not refreshed. It catches up in the pass that shows it again, because
        // every pass refreshes the rows it shows.
        if (shown) {
            row->setEven(position % 2 == 0);
            row->refresh(m_stores, issues, snapshot.state, snapshot.isStale);
            ++position;
        }
        // Hidden rows are listed too, so setting or clearing the filter changes visibility and not
        // the order; hostRows() therefore has to leave them out.
        order.append(row);
    }
    // Runs after the loop above, when the set of ids is complete. erase() returns the next entry,
    // so the iterator is advanced by hand in the other case alone.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (!present.contains(it.key())) {
            delete it.value();
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    if (order != m_order) {
        m_table->setEntries({order.begin(), order.end()});
        m_order = order;
    }
    // No row was shown in this pass. With no hosts at all the whole section is hidden, so the text
    // is seen when a filter matches nothing.
    m_noHosts->setVisible(position == 0);
}

} // namespace obre

#include "moc_MonitoringGlobalView.cpp"
