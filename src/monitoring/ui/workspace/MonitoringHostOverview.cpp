/*
 * Builds the overview page of one host as a fresh widget tree from a single set of inputs.
 * makeHostOverview stacks the sections from top to bottom and leaves out those that have nothing
 * to show, while the small helpers above it supply the link buttons, the painted GPU card and the
 * system facts grid. Clicks travel back through the callbacks in HostOverviewActions, which are
 * copied into the connections, so the page does not need that struct to outlive the call. No
 * pointer to the page is kept here, so newer readings are shown by building another one.
 */
#include "monitoring/ui/workspace/MonitoringHostOverview.h"

#include "monitoring/ui/MonitoringHistoryRangePicker.h"
#include "monitoring/ui/MonitoringMetricChart.h"
#include "monitoring/ui/MonitoringMetricRow.h"
#include "monitoring/ui/MonitoringPainting.h"
#include "monitoring/ui/MonitoringProcessTable.h"
#include "monitoring/ui/workspace/MonitoringPageParts.h"
#include "monitoring/workspace/MonitoringWorkspaceRules.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/Symbols.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;
namespace mc = MonitoringColors;

namespace monitoringhostoverview_detail {

// The narrowest a metric card or history chart gets before the row wraps.
constexpr int minCardWidth = 170;

// Gives a real button the look of plain text, so it keeps keyboard focus and click handling. The
// caller connects the click and places it in a layout.
QPushButton *link(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(monitoringFont(11));
    button->setStyleSheet(
        u"QPushButton { color: %1; background: transparent; border: none; text-align: left; padding: 0; }"_s.arg(
            mc::secondaryText));
    return button;
}

// The GPU card: a whole-card button.
class GpuCard : public QAbstractButton {
public:
    // The texts are worked out once here and held as members, so painting never needs the
    // readings, which may be gone by then.
    GpuCard(const HostPageReadings &readings, QWidget *parent)
        : QAbstractButton(parent)
        , m_value(gpuValueText(readings))
        , m_live(gpuValueIsLive(readings))
        , m_detail(gpuDetailText(readings))
    {
        setObjectName(u"hostGpuCard"_s);
        setCursor(Qt::PointingHandCursor);
        // The card paints its texts itself and has no child labels, so a screen reader learns the
        // value only from this name. The detail is joined on only when there is one.
        setAccessibleName(u"GPU "_s + m_value + (m_detail ? u" "_s + *m_detail : QString()));
        setFixedHeight(38);
    }

protected:
    // Draws from left to right with x as a running pen position: icon, "GPU", value, then the
    // optional detail. The chevron is placed from the right edge instead, so it stays put whatever
    // the texts measure.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // A 1 wide pen is centred on its path, so the half-unit inset keeps the whole outline
        // inside the widget instead of losing its outer half at the edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(path, QColor(mc::panel));
        painter.strokePath(path, QPen(QColor(mc::hairline), 1));
        // With the fixed height of 38, the insets of 10 leave 18 for content, enough for the 14
        // high icon centred in it.
        const QRectF inner = QRectF(rect()).adjusted(14, 10, -14, -10);
        double x = inner.left();
        const QPixmap display = Symbols::icon(u"display"_s, QColor(mc::secondaryText)).pixmap(14, 14);
        painter.drawPixmap(QPointF(x, inner.center().y() - 7), display);
        x += 14 + 8;
        // The texts end at least 8 before the chevron; a detail too long for one line is cut.
        const double textEnd = inner.right() - 10 - 8;
        // Draws one text at x and moves x past it plus a gap of 8. In a card 300 wide, inner runs
        // from 14 to 286, textEnd is 268 and the first text starts at 36, so 232 is left for all
        // texts. Once x passes textEnd the width is held at 0 rather than going negative.
        const auto draw = [&](const QString &text, const QFont &font, const QString &color) {
            painter.setFont(font);
            painter.setPen(QColor(color));
            const QFontMetricsF metrics(font);
            const QString shown = metrics.elidedText(text, Qt::ElideRight, std::max(0.0, textEnd - x));
            const double width = metrics.horizontalAdvance(shown);
            // The extra 1 gives slack for fractional text widths, so the last glyph is not clipped
            // by its own rectangle.
            painter.drawText(QRectF(x, inner.top(), width + 1, inner.height()), Qt::AlignVCenter, shown);
            x += width + 8;
        };
        draw(u"GPU"_s, monitoringFont(11, QFont::DemiBold, 0.4), mc::secondaryText);
        // A value that is not live is drawn muted, to set it apart from a current one.
        draw(m_value, monitoringFont(13, QFont::DemiBold), m_live ? mc::primaryText : mc::mutedText);
        if (m_detail)
            draw(*m_detail, monitoringFont(11), mc::mutedText);
        const QPixmap chevron = Symbols::icon(u"chevron.right"_s, QColor(mc::mutedText)).pixmap(10, 10);
        painter.drawPixmap(QPointF(inner.right() - 10, inner.center().y() - 5), chevron);
    }

private:
    QString m_value;
    bool m_live;
    std::optional<QString> m_detail;
};

QWidget *systemCard(const QList<std::pair<QString, QString>> &rows, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(u"hostSystemCard"_s);
    // The selector names this one object because QLabel derives from QFrame: a bare QFrame rule
    // would also paint the background and rounding onto every label in the card.
    card->setStyleSheet(u"QFrame#hostSystemCard { background: %1; border: none; border-radius: 8px; }"_s.arg(
        withOpacity(mc::panel, 0.5).name(QColor::HexArgb)));
    HairlineOutline::apply(card, withOpacity(mc::hairline, 0.3), 8);
    auto *grid = new QGridLayout(card);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setVerticalSpacing(6);
    // Matches the fixed width of the key labels, so values line up in one column; the stretch then
    // gives the remaining width to the values, which wrap.
    grid->setColumnMinimumWidth(0, 90);
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (const auto &[key, value] : rows) {
        QLabel *name = monitoringLabel(key, 11, QFont::Medium, mc::mutedText, card);
        name->setFixedWidth(90);
        QLabel *text =
            monitoringLabel(value, 11, QFont::Normal, withOpacity(mc::primaryText, 0.85).name(QColor::HexArgb), card);
        // The name is built from the row's key, so a single value can be found in the widget tree;
        // two rows with the same key would share it.
        text->setObjectName(u"systemValue-"_s + key);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(name, row, 0, Qt::AlignTop | Qt::AlignLeft);
        grid->addWidget(text, row, 1, Qt::AlignTop);
        ++row;
    }
    return card;
}

} // namespace monitoringhostoverview_detail

using namespace monitoringhostoverview_detail;

// The order of the appends is the order of the returned list. A session that is neither SSH nor
// local gets no terminal or files entry, so the list can be empty when it also has no issues or
// runbooks.
QList<MonitoringAction> hostActions(const HostOverviewInputs &inputs, const HostOverviewActions &actions)
{
    QList<MonitoringAction> list;
    const Session &session = inputs.session;
    if (session.type == SessionType::ssh || session.type == SessionType::local)
        list.append({u"terminal"_s, u"terminal"_s, u"Open Terminal"_s, true, actions.openTerminal});
    if (session.type == SessionType::ssh)
        list.append({u"files"_s, u"folder"_s, u"Open Files"_s, false, actions.openFiles});
    if (!inputs.issues.isEmpty())
        list.append({u"issues"_s, u"exclamationmark.triangle"_s, u"View Issues (%1)"_s.arg(inputs.issues.size()), false,
                     actions.showIssues});
    // mid clamps to the list's length, so none or one runbook is fine and a third is dropped. The
    // id in the action's name keeps two runbooks with the same title apart.
    for (const auto &[id, name] : inputs.runbooks.mid(0, 2))
        list.append({u"runbook-"_s + id.toString(QUuid::WithoutBraces).toUpper(), u"list.bullet.rectangle"_s,
                     u"Open Runbook \u00B7 "_s + name, false, [open = actions.openRunbook, id] {
                         // Calling an empty std::function throws, so an unset callback makes the
                         // click do nothing.
                         if (open)
                             open(id);
                     }});
    return list;
}

// The returned widget has no parent, so the caller must take ownership of it; everything created
// below hangs under it and is deleted with it.
QWidget *makeHostOverview(const HostOverviewInputs &inputs, const HostOverviewActions &actions)
{
    auto *body = new QWidget;
    body->setObjectName(u"hostOverview"_s);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    // Makes a click handler for one section. The outer lambda borrows actions only while the page
    // is built, but the returned one holds its own copy of the callback, because it runs long
    // after this function has returned.
    const auto show = [&actions](MonitoringSection section) {
        return [go = actions.showSection, section] {
            if (go)
                go(section);
        };
    };

    if (!inputs.snapshot.reasons.isEmpty()) {
        column->addWidget(monitoringSectionTitle(u"Health"_s, body));
        column->addWidget(new MonitoringReasonList(inputs.snapshot.reasons, body));
    }

    column->addWidget(monitoringSectionTitle(u"Current Metrics"_s, body));
    const HostPageReadings &readings = inputs.readings;
    const std::array<std::tuple<MonitoringMetricKind, std::optional<QString>, MonitoringSection>, 3> rows{{
        {MonitoringMetricKind::cpu, cpuDetailText(readings), MonitoringSection::cpu},
        {MonitoringMetricKind::ram, ramDetailText(readings), MonitoringSection::ram},
        {MonitoringMetricKind::disk, diskDetailText(readings), MonitoringSection::disk},
    }};
    QList<QWidget *> metricCards;
    for (const auto &[kind, detail, section] : rows) {
        // Without metrics the row is still created, with no percentage, so the three cards keep
        // their places while a host has no reading.
        const std::optional<double> percent = readings.metrics ? metricPercent(*readings.metrics, kind) : std::nullopt;
        auto *row = new MonitoringMetricRow(kind, percent, detail, inputs.thresholds, inputs.history.points(kind),
                                            show(section), body);
        row->setObjectName(u"hostMetric-"_s + monitoringMetricKinds.toRaw(kind));
        metricCards.append(row);
    }
    column->addWidget(monitoringCardGrid(metricCards, 12, minCardWidth, body));
    if (hostHasGPU(readings)) {
        auto *gpu = new GpuCard(readings, body);
        // Using the card as the context object ends the connection when the card is destroyed.
        QObject::connect(gpu, &QAbstractButton::clicked, gpu, show(MonitoringSection::gpu));
        column->addWidget(gpu);
    }

    // Only SSH hosts are probed: a Local session would show charts waiting for ever.
    if (inputs.session.type == SessionType::ssh) {
        auto *historyHeader = new QHBoxLayout;
        historyHeader->setSpacing(10);
        historyHeader->addWidget(monitoringSectionTitle(u"History"_s, body));
        historyHeader->addStretch();
        auto *picker = new MonitoringHistoryRangePicker(availableHistoryRanges(inputs.history), inputs.range, body);
        QObject::connect(picker, &MonitoringHistoryRangePicker::rangeChosen, picker,
                         [choose = actions.chooseRange](MonitoringHistoryRange r) {
                             if (choose)
                                 choose(r);
                         });
        historyHeader->addWidget(picker);
        column->addLayout(historyHeader);
        QList<QWidget *> charts;
        for (MonitoringMetricKind kind : allMonitoringMetricKinds) {
            // The helper returns a range along with the points, and the chart is given that one
            // rather than inputs.range, so its axis agrees with the points it draws.
            const auto [points, range] = historyChartPoints(inputs.history, kind, inputs.range, inputs.now);
            auto *chart = new MonitoringMetricChart(
                kind, points, QColor(historyChartTint(readings, kind, inputs.thresholds)), range, 44, body);
            chart->setObjectName(u"hostChart-"_s + monitoringMetricKinds.toRaw(kind));
            charts.append(chart);
        }
        column->addWidget(monitoringCardGrid(charts, 12, minCardWidth, body));
    }

    column->addWidget(monitoringSectionTitle(u"Active Issues"_s, body));
    // Unlike the health section, this one stays when empty and says so.
    if (inputs.issues.isEmpty()) {
        QLabel *none = monitoringLabel(u"No active issues"_s, 12, QFont::Normal, mc::mutedText, body);
        none->setContentsMargins(0, 2, 0, 2);
        column->addWidget(none);
    } else {
        auto *issues = new QVBoxLayout;
        issues->setSpacing(6);
        for (const AppIssue &issue : inputs.issues.mid(0, 5))
            issues->addWidget(new MonitoringIssueRow(issue, actions.openIssue, body));
        // The link appears only when rows were cut: 5 issues give five rows and no link, 7 give
        // five rows and the link.
        if (inputs.issues.size() > 5) {
            QPushButton *all = link(u"View all issues \u2192"_s, body);
            QObject::connect(all, &QPushButton::clicked, all, [go = actions.showIssues] {
                if (go)
                    go();
            });
            issues->addWidget(all, 0, Qt::AlignHCenter);
        }
        column->addLayout(issues);
    }

    // Both checks are needed: metrics may be absent, and present metrics may list no processes,
    // which would leave a title over an empty table.
    if (readings.metrics && !readings.metrics->topProcesses.isEmpty()) {
        column->addWidget(monitoringSectionTitle(u"Top Processes"_s, body));
        QList<MonitoringProcessTable::Process> processes;
        for (const TopProcess &process : readings.metrics->topProcesses)
            processes.append({process.name, process.cpuPercent});
        column->addWidget(new MonitoringProcessTable(processes, 5, body));
        QPushButton *all = link(u"View all processes \u2192"_s, body);
        QObject::connect(all, &QPushButton::clicked, all, show(MonitoringSection::processes));
        column->addWidget(all, 0, Qt::AlignLeft);
    }

    if (readings.inventory) {
        column->addWidget(monitoringSectionTitle(u"System"_s, body));
        column->addWidget(systemCard(hostSystemRows(readings), body));
    }

    column->addWidget(monitoringSectionTitle(u"Actions"_s, body));
    column->addWidget(new MonitoringActionBar(hostActions(inputs, actions), body));
    column->addSpacing(20);
    // Takes up spare height, so on a tall page the sections stay packed at the top instead of
    // spreading apart.
    column->addStretch(1);
    return body;
}

} // namespace obre
