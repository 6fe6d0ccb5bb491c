/*
 * Builds the monitoring section's list and keeps it in step with the window. The constructor makes
 * the fixed parts once: search bar, global row, group titles and empty notice. rebuild() makes the
 * host, remote desktop and tunnel rows and hands the column its entries in display order, then
 * runs refreshRows(), markSelection() and applySearch() on them. Later changes take just the step
 * they need: new sessions or tunnels rebuild, store news refreshes rows, a selection moves the
 * mark, typing filters. Row lists and their search texts are matched by index.
 */
#include "monitoring/ui/workspace/MonitoringSidebarView.h"

#include "window/WindowModel.h"
#include "window/Inventory.h"
#include "window/Navigation.h"
#include "model/TunnelsStore.h"
#include "monitoring/MonitoringWidgetRules.h"
#include "monitoring/ui/MonitoringPainting.h"
#include "monitoring/ui/workspace/MonitoringRowStack.h"
#include "monitoring/ui/workspace/MonitoringSidebarRows.h"
#include "monitoring/workspace/MonitoringTargetTexts.h"
#include "monitoring/workspace/MonitoringWorkspaceRules.h"
#include "platform/CoalescedCall.h"
#include "platform/ui/Symbols.h"
#include "model/TunnelStates.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace obre {

using namespace Qt::StringLiterals;
namespace mc = MonitoringColors;

MonitoringSidebarView::MonitoringSidebarView(WindowModel &state, MonitoringStores stores, QWidget *parent)
    : QWidget(parent)
    , m_state(&state)
    , m_stores(stores)
{
    setObjectName(u"MonitoringSidebarView"_s);
    setAutoFillBackground(true);
    // Child widgets inherit this palette, so the colours set here also reach those that set none
    // of their own.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(mc::panel));
    palette.setColor(QPalette::WindowText, QColor(mc::primaryText));
    palette.setColor(QPalette::Text, QColor(mc::primaryText));
    palette.setColor(QPalette::PlaceholderText, QColor(mc::mutedText));
    setPalette(palette);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(u"monitoringSearchBar"_s);
    bar->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the background to the bar; a bare rule would also reach the label,
    // field and button inside it. HexArgb keeps the alpha, which the default colour name drops.
    bar->setStyleSheet(
        u"QWidget#monitoringSearchBar { background: %1; }"_s.arg(withOpacity(mc::panel, 0.5).name(QColor::HexArgb)));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(10, 8, 10, 8);
    barRow->setSpacing(6);
    auto *glass = new QLabel(bar);
    glass->setObjectName(u"monitoringSearchGlass"_s);
    glass->setPixmap(Symbols::icon(u"magnifyingglass"_s, QColor(mc::mutedText)).pixmap(QSize(13, 13), devicePixelRatioF()));
    barRow->addWidget(glass);
    m_search = new QLineEdit(bar);
    m_search->setObjectName(u"monitoringSearch"_s);
    m_search->setPlaceholderText(tr("Search"));
    m_search->setFrame(false);
    m_search->setFont(monitoringFont(13));
    m_search->setStyleSheet(u"QLineEdit { background: transparent; border: none; color: %1; }"_s.arg(mc::primaryText));
    barRow->addWidget(m_search, 1);
    m_clear = new QToolButton(bar);
    m_clear->setObjectName(u"monitoringSearchClear"_s);
    m_clear->setAutoRaise(true);
    m_clear->setIcon(Symbols::icon(u"xmark.circle.fill"_s, QColor(mc::mutedText)));
    m_clear->setIconSize(QSize(13, 13));
    m_clear->setToolTip(tr("Clear search"));
    m_clear->setStyleSheet(u"QToolButton { border: none; background: transparent; }"_s);
    // The field starts empty, so the button starts hidden; textChanged below toggles it.
    m_clear->hide();
    // Clearing emits textChanged, which hides this button again and filters anew, so nothing more
    // is needed here.
    connect(m_clear, &QToolButton::clicked, m_search, &QLineEdit::clear);
    barRow->addWidget(m_clear);
    outer->addWidget(bar);
    auto *divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(u"background: %1;"_s.arg(withOpacity(mc::hairline, 0.3).name(QColor::HexArgb)));
    outer->addWidget(divider);

    // Made without a parent: the scroll area takes ownership in setWidget(). m_column is the same
    // widget, and the rows and titles become its children.
    auto *list = new MonitoringRowStack(4, 3);
    list->setObjectName(u"monitoringSidebarList"_s);
    m_column = list;
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"monitoringSidebarScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(u"QScrollArea, QWidget#monitoringSidebarList { background: transparent; border: none; }"_s);
    scroll->setWidget(list);
    outer->addWidget(scroll, 1);

    // Has to come before the group titles, since groupHeader() takes its parent from this row.
    m_global = new MonitoringNavRow(u"globe"_s, u"Global Overview"_s, mc::systemBlue, list);
    m_global->setObjectName(u"monitoringGlobalRow"_s);
    connect(m_global, &QAbstractButton::clicked, this, [this] {
        if (m_state)
            m_state->openMonitoring(MonitoringTarget::global(), MonitoringSection::overview);
    });
    m_hostsHeader = groupHeader(u"Hosts"_s);
    m_desktopsHeader = groupHeader(u"Remote Desktops"_s);
    m_tunnelsHeader = groupHeader(u"Tunnels"_s);
    m_emptyState = new QWidget(list);
    m_emptyState->setObjectName(u"monitoringSidebarEmpty"_s);
    auto *empty = new QVBoxLayout(m_emptyState);
    empty->setContentsMargins(14, 16, 14, 16);
    empty->setSpacing(5);
    empty->addWidget(monitoringLabel(tr("No monitored hosts"), 12, QFont::DemiBold, mc::secondaryText, m_emptyState));
    QLabel *hint = monitoringLabel(tr("Add an SSH session to start collecting CPU, memory and disk health."), 11,
                                   QFont::Normal, mc::mutedText, m_emptyState);
    hint->setWordWrap(true);
    empty->addWidget(hint);

    // Both exist before the signals below are connected, because the handlers call request() on
    // them.
    m_rowRefresh = new CoalescedCall(this, [this] { refreshRows(); });
    m_rebuild = new CoalescedCall(this, [this] { rebuild(); });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clear->setVisible(!text.isEmpty());
        applySearch();
    });
    // Sessions may have come, gone or been renamed, so the rows and their search texts are made
    // anew rather than patched.
    connect(&state.inventory(), &Inventory::sessionsChanged, this, [this] { m_rebuild->request(); });
    connect(&state.navigation(), &Navigation::selectedMonitoringTargetChanged, this, [this] { markSelection(); });
    if (m_stores.tunnels)
        connect(m_stores.tunnels, &TunnelsStore::tunnelsChanged, this, [this] { m_rebuild->request(); });
    // These stores change what a row shows but not which rows there are, so refreshing the
    // existing rows is enough.
    m_stores.onAnyChange(this, [this] { m_rowRefresh->request(); });
    // Comes last: it uses the column, the titles, the empty notice and the search field, whose
    // pointers have no initial value before the lines above set them.
    rebuild();
}

// The label shows the title in capitals while the object name keeps it as given: "Hosts" is shown
// as "HOSTS" and named "monitoringGroup-Hosts".
QLabel *MonitoringSidebarView::groupHeader(const QString &title)
{
    QLabel *label = monitoringLabel(title.toUpper(), 11, QFont::DemiBold, mc::mutedText, m_global->parentWidget(), 0.8);
    label->setObjectName(u"monitoringGroup-"_s + title);
    label->setContentsMargins(12, 12, 12, 3);
    return label;
}

// Replaces the session and tunnel rows, while the global row, titles and empty notice are reused.
// Row pointers obtained earlier, for instance from rowFor(), dangle after this. Without a window
// model the old rows stay as they are.
void MonitoringSidebarView::rebuild()
{
    if (!m_state)
        return;
    QWidget *list = m_column;
    // Gone from the column before they are deleted.
    m_column->setEntries({});
    for (MonitoringHostRow *row : std::as_const(m_hostRows))
        delete row;
    for (MonitoringRDPRow *row : std::as_const(m_rdpRows))
        delete row;
    for (const auto &[id, row] : std::as_const(m_tunnelRows))
        delete row;
    // The row lists and search lists are emptied together, as applySearch() reads them by the same
    // index.
    m_hostRows.clear();
    m_rdpRows.clear();
    m_tunnelRows.clear();
    m_hostSearch.clear();
    m_rdpSearch.clear();
    m_tunnelSearch.clear();

    // Makes a click handler that holds its own copy of the target, so it stays valid after the
    // loop variable it was made from is gone.
    const auto open = [this](const MonitoringTarget &target) {
        return [this, target] {
            if (m_state)
                m_state->openMonitoring(target, MonitoringSection::overview);
        };
    };
    QList<QWidget *> entries{m_global, m_hostsHeader};
    // A fixed vertical policy holds each row to the height of its size hint instead of letting it
    // stretch.
    const auto addRow = [&entries](QWidget *row) {
        row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        entries.append(row);
    };
    for (const Session &session : m_state->inventory().sessions())
        if (isMonitoredHost(session)) {
            auto *row = new MonitoringHostRow(session, list);
            connect(row, &QAbstractButton::clicked, this, open(MonitoringTarget::host(session.id)));
            m_hostRows.append(row);
            // Appended in the same pass as the row, so entry i here always describes row i. A new
            // kind of row needs the same pairing.
            m_hostSearch.append({session.name, session.connectionLabel()});
            addRow(row);
        }
    entries.append(m_desktopsHeader);
    for (const Session &session : m_state->inventory().sessions())
        if (isRemoteDesktop(session)) {
            auto *row = new MonitoringRDPRow(session, list);
            connect(row, &QAbstractButton::clicked, this, open(MonitoringTarget::rdp(session.id)));
            m_rdpRows.append(row);
            m_rdpSearch.append({session.name, session.host});
            addRow(row);
        }
    entries.append(m_tunnelsHeader);
    // Without a tunnels store the title is still an entry, but applySearch() hides it because its
    // group has no rows.
    if (m_stores.tunnels)
        for (const TunnelConfig &tunnel : m_stores.tunnels->tunnels()) {
            auto *row = new MonitoringForwardRow(monitoringTunnelTitle(tunnel), u":"_s + tunnel.localPort, list);
            connect(row, &QAbstractButton::clicked, this, open(MonitoringTarget::tunnel(tunnel.id)));
            m_tunnelRows.append({tunnel.id, row});
            m_tunnelSearch.append({tunnel.label, tunnel.localPort});
            addRow(row);
        }
    entries.append(m_emptyState);
    m_column->setEntries(std::move(entries));
    // The new rows have no live state, selection mark or filter result yet. A search typed before
    // the rebuild is still in the field, so it has to be applied to them again.
    refreshRows();
    markSelection();
    applySearch();
}

// Filters by visibility alone and leaves the entries and their order untouched. A row stays when
// one of its texts matches, so a tunnel can be found by its label or its port.
void MonitoringSidebarView::applySearch()
{
    const QString search = m_search->text();
    const auto matchesAny = [&search](const QStringList &texts) {
        return std::ranges::any_of(texts, [&search](const QString &text) { return matchesMonitoringSearch(text, search); });
    };
    // Rows show and hide only where the answer changed; the column places them once
    // afterwards.
    const auto filter = [&matchesAny](const auto &rows, const QList<QStringList> &texts, const auto &widgetOf) {
        // Visits each row even after a match, since each needs its own visibility set. With three
        // hosts of which only the second matches, the rows become hidden, shown, hidden and the
        // result is true, which keeps the title. An empty group gives false.
        bool any = false;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const bool shown = matchesAny(texts.at(i));
            widgetOf(rows.at(i))->setVisible(shown);
            any = any || shown;
        }
        return any;
    };
    const auto itself = [](QWidget *row) { return row; };
    const auto second = [](const auto &pair) { return pair.second; };
    // The global row has no entry in the search lists, so its texts are given here.
    m_global->setVisible(matchesAny({u"Global Overview"_s, u"Overview"_s}));
    m_hostsHeader->setVisible(filter(m_hostRows, m_hostSearch, itself));
    m_desktopsHeader->setVisible(filter(m_rdpRows, m_rdpSearch, itself));
    m_tunnelsHeader->setVisible(filter(m_tunnelRows, m_tunnelSearch, second));
    // Depends on the rows that exist, not on those shown: a search without matches does not bring
    // up the notice, and a single tunnel is enough to keep it away.
    m_emptyState->setVisible(m_hostRows.isEmpty() && m_rdpRows.isEmpty() && m_tunnelRows.isEmpty());
}

// Brings live state into the existing rows without adding or removing any. The issues and the time
// are read once, so the rows of one pass are judged against the same list and the same moment.
void MonitoringSidebarView::refreshRows()
{
    const QList<AppIssue> issues = m_stores.visibleIssues();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (MonitoringHostRow *row : std::as_const(m_hostRows))
        row->refresh(m_stores, issues, now);
    for (MonitoringRDPRow *row : std::as_const(m_rdpRows))
        row->refresh(m_stores, issues);
    // The running flag comes from the saved tunnels and the lifecycle state from another store, so
    // the flags are collected by id first and looked up for each row below. A row whose tunnel is
    // no longer saved counts as not running.
    QSet<QUuid> running;
    if (m_stores.tunnels)
        for (const TunnelConfig &tunnel : m_stores.tunnels->tunnels())
            if (tunnel.isRunning)
                running.insert(tunnel.id);
    // Without a state store the row is told the tunnel is stopped, while the running flag is still
    // passed on as saved.
    for (const auto &[id, row] : std::as_const(m_tunnelRows))
        row->setState(m_stores.tunnelStates ? m_stores.tunnelStates->state(id) : TunnelLifecycleState::stopped(),
                      running.contains(id));
}

// Sets the mark on each row, true or false, so the earlier selection is cleared in the same pass.
// A target without a row leaves none marked.
void MonitoringSidebarView::markSelection()
{
    if (!m_state)
        return;
    const MonitoringTarget selected = m_state->navigation().selectedMonitoringTarget();
    m_global->setSelected(selected == MonitoringTarget::global());
    for (MonitoringHostRow *row : std::as_const(m_hostRows))
        row->setSelected(selected == MonitoringTarget::host(row->session().id));
    for (MonitoringRDPRow *row : std::as_const(m_rdpRows))
        row->setSelected(selected == MonitoringTarget::rdp(row->session().id));
    for (const auto &[id, row] : std::as_const(m_tunnelRows))
        row->setSelected(selected == MonitoringTarget::tunnel(id));
}

// Goes through the field, so its textChanged signal does the filtering just as when typing.
// Setting the text already there emits nothing.
void MonitoringSidebarView::setSearchText(const QString &text)
{
    m_search->setText(text);
}

QStringList MonitoringSidebarView::visibleEntries() const
{
    QStringList entries;
    for (QWidget *widget : m_column->entries()) {
        // isHidden() asks for the widget's own flag, which applySearch() sets, so the answer does
        // not depend on the sidebar being on screen.
        if (widget->isHidden() || widget == m_emptyState)
            continue;
        if (auto *label = qobject_cast<QLabel *>(widget))
            entries << label->text();
        else
            entries << widget->accessibleName();
    }
    return entries;
}

// Finds the row by kind and id, also when a search hides it. Gives null for a target without a
// row, such as a Kubernetes port forward. The pointer holds only until the next rebuild().
QWidget *MonitoringSidebarView::rowFor(const MonitoringTarget &target) const
{
    using K = MonitoringTarget::Kind;
    if (target.kind == K::global)
        return m_global;
    for (MonitoringHostRow *row : m_hostRows)
        if (target.kind == K::host && row->session().id == target.id)
            return row;
    for (MonitoringRDPRow *row : m_rdpRows)
        if (target.kind == K::rdp && row->session().id == target.id)
            return row;
    for (const auto &[id, row] : m_tunnelRows)
        if (target.kind == K::tunnel && id == target.id)
            return row;
    return nullptr;
}

bool MonitoringSidebarView::showsEmptyState() const
{
    return !m_emptyState->isHidden();
}

} // namespace obre

#include "moc_MonitoringSidebarView.cpp"
