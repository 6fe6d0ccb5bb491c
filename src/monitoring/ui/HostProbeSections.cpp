/*
 * Builds a host's process page and raw-output page from what the drill-down service holds at the
 * time of the call. Each builder reads the probe states and sections once and returns a finished
 * widget tree, so a later change of state shows only when the caller builds the page again.
 * Building starts no probe: that is left to askForHostProcesses and to clicks on "Retry" and
 * "Probe". The process page follows the state of the CPU probe alone, while the raw page goes
 * through the kinds one by one.
 */
#include "monitoring/ui/HostProbeSections.h"

#include "monitoring/DashboardDrilldownService.h"
#include "monitoring/MonitoringWidgetRules.h"
#include "monitoring/drilldown/CpuMemoryParsers.h"
#include "monitoring/ui/HostDashboardStyle.h"
#include "monitoring/ui/MonitoringPainting.h"
#include "monitoring/ui/drilldown/DrilldownKit.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/ProgressArc.h"
#include "platform/ui/Symbols.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace obre {

using namespace Qt::StringLiterals;
namespace mc = MonitoringColors;

namespace {

// The order here is the order of the blocks on the raw output page. A kind missing from this array
// gets no block there, and a kind added to it also needs its own symbol, since the choice of
// symbol ends in the thermometer for whatever is not named before it.
constexpr std::array probeKinds{DashboardDrilldownKind::cpu, DashboardDrilldownKind::ram, DashboardDrilldownKind::disk,
                                DashboardDrilldownKind::gpu, DashboardDrilldownKind::thermals};

// The label has no parent, so the caller must put it in a layout that ends up on a widget. The
// pixmap is asked for two pixels larger than `points`: 20 gives 22 by 22.
QLabel *probeSymbol(const QString &symbol, int points, const QColor &tint)
{
    auto *label = new QLabel;
    label->setPixmap(Symbols::icon(symbol, tint).pixmap(points + 2, points + 2));
    label->setStyleSheet(u"background: transparent;"_s);
    return label;
}

// The box takes over the items: its layout is already installed, so adding a parentless widget
// makes it a child of the box. Equal stretches above and below keep the group in the middle of any
// spare height.
QWidget *probeCentred(QList<QWidget *> items, int spacing)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setSpacing(spacing);
    column->addStretch();
    for (QWidget *item : items)
        column->addWidget(item, 0, Qt::AlignHCenter);
    column->addStretch();
    return box;
}

} // namespace

// The fourth column shows the figure the table is ordered by: CPU, or memory for "MEM %".
QWidget *processUsageTable(const QList<ProcessUsageInfo> &rows, const QString &metricTitle)
{
    // The title is also the switch, compared as exact text. A process at 12.5 CPU and 3.0 memory
    // shows 3.0 in the fourth column under "MEM %" and 12.5 under any other title; the fifth
    // column shows 3.0 both times.
    const bool byMemory = metricTitle == u"MEM %"_s;
    auto *table = new QFrame;
    table->setObjectName(byMemory ? u"memoryProcessTable"_s : u"processTable"_s);
    // The rule names the object because QLabel is itself a QFrame: a bare QFrame selector would
    // reach every cell as well. The radius of 8 matches the outline applied next.
    table->setStyleSheet(u"QFrame#%1 { border: none; border-radius: 8px; }"_s.arg(table->objectName()));
    HairlineOutline::apply(table, dashboardColor(mc::hairline, 0.4), 8);
    auto *column = new QVBoxLayout(table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Builds the header and the body rows alike, so both share one set of column widths. `cells`
    // must hold six entries, as the loop indexes 0 to 5 without checking the length.
    const auto line = [](const QStringList &cells, bool header) {
        auto *row = new QWidget;
        row->setAttribute(Qt::WA_StyledBackground);
        row->setStyleSheet(u"background: %1;"_s.arg(header ? mc::panel : dashboardRgba(mc::panel, 0.3)));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(12, header ? 6 : 5, 12, header ? 6 : 5);
        h->setSpacing(0);
        // Widths in pixels, with -1 marking the command column that takes what is left. The fixed
        // ones add up to 310 and the side margins to 24, so a row 600 wide leaves 266 for the
        // command.
        const int widths[] = {55, 80, -1, 55, 55, 65};
        for (int i = 0; i < 6; ++i) {
            QLabel *cell = nullptr;
            if (header) {
                cell = monitoringLabel(cells[i], 10, QFont::DemiBold, mc::mutedText, row);
            } else if (widths[i] > 0) {
                cell = monitoringLabel(cells[i], 11, QFont::Normal, withOpacity(mc::primaryText, 0.8), row);
                // The tooltip keeps the full value, because the text set next may lose its middle.
                cell->setToolTip(cells[i]);
                // An over-long cell is shortened in the middle.
                cell->setText(cell->fontMetrics().elidedText(cells[i], Qt::ElideMiddle, widths[i]));
            } else {
                // The command takes the rest of the row and is shortened in the middle to
                // whatever width that leaves.
                cell = new DDElidedLabel(cells[i], row);
                styleMonitoringLabel(cell, 11, QFont::Normal, withOpacity(mc::primaryText, 0.8));
                cell->setObjectName(u"processCommand"_s);
            }
            // Every row is a layout of its own, so the columns line up only because the header and
            // the body fix the same widths and give the stretch to the command alone.
            if (widths[i] > 0)
                cell->setFixedWidth(widths[i]);
            h->addWidget(cell, widths[i] > 0 ? 0 : 1);
        }
        return row;
    };
    column->addWidget(line({u"PID"_s, u"User"_s, u"Command"_s, metricTitle, u"Mem"_s, u"RSS"_s}, true));
    // An absent figure becomes a dash and so stays distinct from a real zero: 0 reads "0.0", 12.34
    // reads "12.3".
    const auto figure = [](std::optional<double> v) { return v ? QString::asprintf("%.1f", *v) : u"\u2014"_s; };
    // Rows appear in the order given. Nothing here sorts or limits them, so the list has to arrive
    // already ordered by the figure of the fourth column.
    for (const ProcessUsageInfo &p : rows)
        column->addWidget(line({p.pid, p.user, p.command, figure(byMemory ? p.memPercent : p.cpuPercent),
                                figure(p.memPercent), p.rssText().value_or(u"\u2014"_s)},
                               false));
    return table;
}

namespace {

// A null service and a kind with no stored state both give a default-constructed state, so the
// builders can ask for a state without checking either case first.
DrilldownState probeKindState(DashboardDrilldownService *service, const Session &session, DashboardDrilldownKind kind)
{
    if (!service)
        return {};
    return service->probeStates().value(DashboardDrilldownService::stateKey(session, kind));
}

} // namespace

// The scroll area takes ownership of `inner`, whose object name and style sheet are overwritten
// here; values set on it before the call are lost. The rule is tied to that object name so the
// page colour is not forced on the widgets inside.
QScrollArea *hostSectionScroll(QWidget *inner, bool indicators)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(inner);
    scroll->setStyleSheet(u"QScrollArea { background: %1; border: none; }"_s.arg(mc::panel));
    inner->setObjectName(u"dashboardScrollBody"_s);
    inner->setStyleSheet(u"QWidget#dashboardScrollBody { background: %1; }"_s.arg(mc::panel));
    if (!indicators)
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

// Does nothing without a service or for a session that is not SSH, for which
// makeHostProcessesSection shows a message instead of a list. The memory probe is optional because
// the section never waits for it: its progress and failure are not shown there, it only supplies a
// memory list when the CPU probe brought none.
void askForHostProcesses(const Session &session, DashboardDrilldownService *service, bool probeMemory)
{
    if (!service || session.type != SessionType::ssh)
        return;
    service->probe(session, DashboardDrilldownKind::cpu);
    if (probeMemory)
        service->probe(session, DashboardDrilldownKind::ram);
}

// Takes ownership of `footer` in every case: it goes under the tables when they are built, and
// each earlier return deletes it. The caller must therefore not touch its pointer after the call
// unless it knows the footer was placed. Deleting the default null is harmless.
QWidget *makeHostProcessesSection(const Session &session, DashboardDrilldownService *service, QWidget *footer)
{
    if (session.type != SessionType::ssh) {
        delete footer;
        QLabel *message = monitoringLabel(u"Process lists are not available for this session."_s, 11, QFont::Normal,
                                          mc::secondaryText, nullptr);
        message->setObjectName(u"processesUnavailable"_s);
        QLabel *why = monitoringLabel(u"Processes are read over SSH; this is a "_s
                                          + sessionTypes.displayName(session.type) + u" session."_s,
                                      10, QFont::Normal, mc::mutedText, nullptr);
        return probeCentred({probeSymbol(u"info.circle"_s, 20, QColor(mc::mutedText)), message, why}, 8);
    }
    const DrilldownState state = probeKindState(service, session, DashboardDrilldownKind::cpu);
    if (const auto *failed = std::get_if<DrilldownState::Failed>(&state.value)) {
        delete footer;
        auto *retry = new QPushButton(u"Retry"_s);
        retry->setObjectName(u"processesRetry"_s);
        retry->setFlat(true);
        retry->setCursor(Qt::PointingHandCursor);
        retry->setStyleSheet(
            u"QPushButton { color: %1; background: transparent; border: none; font-size: 11px; }"_s.arg(mc::amber));
        // The button can outlive the service, and the guard then turns a click into nothing. The
        // session is captured by value because the reference passed in need not last until the
        // click.
        QPointer<DashboardDrilldownService> guard(service);
        QObject::connect(retry, &QPushButton::clicked, retry, [guard, session] {
            if (guard)
                guard->refresh(session, DashboardDrilldownKind::cpu);
        });
        QLabel *message = monitoringLabel(failed->message, 11, QFont::Normal, mc::secondaryText, nullptr);
        message->setWordWrap(true);
        message->setAlignment(Qt::AlignCenter);
        return probeCentred({probeSymbol(u"exclamationmark.triangle"_s, 20, QColor(mc::amber)), message, retry}, 8);
    }
    // An idle state counts as fetching too, not only a running probe. A page built before
    // askForHostProcesses was called shows the spinner, and keeps it until the page is built
    // again.
    if (!state.is(DrilldownState::Plain::available)) {
        delete footer;
        auto *spinner = new ProgressArc(16, 12, QColor(mc::secondaryText), 80);
        return probeCentred(
            {spinner, monitoringLabel(u"Fetching process list\u2026"_s, 11, QFont::Normal, mc::secondaryText, nullptr)},
            10);
    }
    const std::optional<DrilldownSections> cpuSections =
        service ? service->sections(session, DashboardDrilldownKind::cpu) : std::nullopt;
    // Available but without sections gives a blank widget. A null service also ends here at the
    // latest, since it yields no sections above, which is why the code below uses `service`
    // without a check.
    if (!cpuSections) {
        delete footer;
        return new QWidget;
    }
    const std::optional<DrilldownSections> ramSections = service->sections(session, DashboardDrilldownKind::ram);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    // A missing section is parsed as empty text, and a list without rows drops its title and table
    // together, so no heading stands over nothing.
    const QList<ProcessUsageInfo> cpu = parsePsAux(cpuSections->section(u"CPU_PROCS"_s).value_or(QString()));
    // The memory list of the CPU probe when it brings one, else that of a RAM probe already in.
    QList<ProcessUsageInfo> mem = parsePsAux(cpuSections->section(u"MEM_PROCS"_s).value_or(QString()));
    // The test is on the parsed rows, not on the presence of the section: a MEM_PROCS section that
    // yields no row falls back to the RAM probe as well. If that probe has not run either, only
    // the CPU table is shown.
    if (mem.isEmpty() && ramSections)
        mem = parsePsAux(ramSections->section(u"RAM_PROCS"_s).value_or(QString()));
    if (!cpu.isEmpty()) {
        column->addWidget(monitoringSectionTitle(u"Top CPU Processes"_s));
        column->addWidget(processUsageTable(cpu, u"CPU %"_s));
    }
    if (!mem.isEmpty()) {
        column->addWidget(monitoringSectionTitle(u"Top Memory Processes"_s));
        column->addWidget(processUsageTable(mem, u"MEM %"_s));
    }
    if (footer)
        column->addWidget(footer, 0, Qt::AlignLeft);
    column->addSpacing(20);
    column->addStretch();
    return hostSectionScroll(body, true);
}

// Each kind gets a heading with its probe state and, below it, one box per section. State and
// sections are read separately, so a spinner or a warning sign can stand above output the service
// still holds.
QWidget *makeHostRawOutputSection(const Session &session, DashboardDrilldownService *service)
{
    const bool ssh = session.type == SessionType::ssh;
    const bool probeable = service && ssh;
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(20);
    column->addWidget(monitoringLabel(u"Raw command output from the most recent probe."_s, 11, QFont::Normal,
                                      mc::secondaryText, body));
    for (DashboardDrilldownKind kind : probeKinds) {
        auto *block = new QVBoxLayout;
        block->setSpacing(8);
        auto *head = new QHBoxLayout;
        head->setSpacing(6);
        const QString symbol = kind == DashboardDrilldownKind::cpu ? u"cpu"_s
            : kind == DashboardDrilldownKind::ram                  ? u"memorychip"_s
            : kind == DashboardDrilldownKind::disk                 ? u"externaldrive"_s
            : kind == DashboardDrilldownKind::gpu                  ? u"display"_s
                                                                   : u"thermometer.medium"_s;
        head->addWidget(probeSymbol(symbol, 10, QColor(mc::mutedText)));
        head->addWidget(monitoringLabel(dashboardDrilldownKinds.displayName(kind).toUpper(), 10, QFont::Bold,
                                        mc::secondaryText, body, 0.5));
        head->addStretch();
        const DrilldownState state = probeKindState(service, session, kind);
        if (!probeable) {
            // Nothing would answer a probe of this session.
        } else if (state.is(DrilldownState::Plain::idle)) {
            // The raw kind in the object name tells the Probe buttons of the different kinds
            // apart.
            auto *probe = new QPushButton(u"Probe"_s);
            probe->setObjectName(u"rawProbe-"_s + dashboardDrilldownKinds.toRaw(kind));
            probe->setFlat(true);
            probe->setCursor(Qt::PointingHandCursor);
            probe->setStyleSheet(
                u"QPushButton { color: %1; background: transparent; border: none; font-size: 10px; }"_s.arg(
                    mc::secondaryText));
            QPointer<DashboardDrilldownService> guard(service);
            QObject::connect(probe, &QPushButton::clicked, probe, [guard, session, kind] {
                if (guard)
                    guard->probe(session, kind);
            });
            head->addWidget(probe);
        } else if (state.is(DrilldownState::Plain::probing)) {
            head->addWidget(new ProgressArc(14, 7, QColor(mc::secondaryText), 80));
        } else if (std::holds_alternative<DrilldownState::Failed>(state.value)) {
            head->addWidget(probeSymbol(u"exclamationmark.circle"_s, 10, QColor(mc::amber)));
        }
        block->addLayout(head);
        const std::optional<DrilldownSections> sections = service ? service->sections(session, kind) : std::nullopt;
        // The wording depends on the session type only: an SSH session without a service reads "No
        // data collected yet." although it gets no Probe button.
        if (!sections) {
            QLabel *none = monitoringLabel(ssh ? u"No data collected yet."_s
                                               : u"Not available: drill-downs are probed over SSH."_s,
                                           11, QFont::Normal, mc::mutedText, body);
            none->setContentsMargins(0, 4, 0, 4);
            block->addWidget(none);
        } else {
            // Sorting by name keeps the boxes in the same order each time the page is built,
            // whatever order the container hands out its keys in: CPU_PROCS comes before
            // MEM_PROCS.
            QStringList names = sections->sections.keys();
            std::sort(names.begin(), names.end());
            for (const QString &name : names) {
                auto *entry = new QVBoxLayout;
                entry->setSpacing(4);
                QLabel *label = monitoringLabel(name, 9, QFont::DemiBold, mc::mutedText, body);
                label->setObjectName(u"rawSectionName"_s);
                entry->addWidget(label);
                QLabel *text = monitoringLabel(sections->sections.value(name), 11, QFont::Normal,
                                               withOpacity(mc::primaryText, 0.8), nullptr);
                // Columns of command output line up in a fixed face, at the section's 11.
                QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
                fixed.setPixelSize(11);
                text->setFont(fixed);
                text->setTextInteractionFlags(Qt::TextSelectableByMouse);
                text->setContentsMargins(10, 10, 10, 10);
                auto *box = hostSectionScroll(text, false);
                box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                box->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
                // Replaces the sheet hostSectionScroll has just set, to add rounded corners with
                // the same radius of 6 as the outline.
                box->setStyleSheet(u"QScrollArea { background: %1; border: none; border-radius: 6px; }"_s.arg(mc::panel));
                HairlineOutline::apply(box, dashboardColor(mc::hairline, 0.4), 6);
                // Each box is held at the full height of its text, so the page scrolls as a whole
                // instead of squeezing the boxes. The hint depends on the font and includes the
                // margins, so both must be set before this line. A hint of 200 gives a minimum of
                // 204.
                box->setMinimumHeight(text->sizeHint().height() + 4);
                entry->addWidget(box);
                block->addLayout(entry);
            }
        }
        // The symbols, buttons and boxes made without a parent get `body` as theirs here, when the
        // block with its nested layouts joins a layout installed on a widget.
        column->addLayout(block);
    }
    column->addSpacing(20);
    column->addStretch();
    return hostSectionScroll(body, true);
}

} // namespace obre
