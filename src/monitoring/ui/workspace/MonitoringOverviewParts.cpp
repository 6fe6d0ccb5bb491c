#include "monitoring/ui/workspace/MonitoringOverviewParts.h"

#include "monitoring/HostInventoryService.h"
#include "monitoring/HostMetricsService.h"
#include "monitoring/MonitoringWidgetRules.h"
#include "monitoring/ui/MonitoringIndicators.h"
#include "monitoring/ui/MonitoringPainting.h"
#include "monitoring/ui/workspace/MonitoringRowPainting.h"
#include "monitoring/ui/workspace/MonitoringStores.h"
#include "monitoring/ui/SessionIconView.h"
#include "platform/ui/DashboardEnvPill.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace obre {

using namespace Qt::StringLiterals;
namespace mc = MonitoringColors;

namespace monitoringoverviewparts_detail {

// One line of a summary panel: dot, label, value; a button when it can be selected.
class SummaryRowButton : public QAbstractButton {
public:
    SummaryRowButton(const MonitoringSummaryRow &row, bool selected, bool clickable, QWidget *parent)
        : QAbstractButton(parent)
        , m_row(row)
        , m_selected(selected)
    {
        setAccessibleName(row.label);
        setToolTip(row.label + u": "_s + row.value);
        setObjectName(u"summaryRow-"_s + row.label);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setEnabled(clickable);
        if (clickable)
            setCursor(Qt::PointingHandCursor);
    }
    bool isSelected() const { return m_selected; }
    // Room for the dot, the whole label and the value; in a narrow panel the label shortens.
    QSize sizeHint() const override
    {
        const double label = textWidth(m_row.label, monitoringFont(12, QFont::DemiBold));
        const double value = textWidth(m_row.value, monitoringFont(12, QFont::Medium));
        return {std::max(120, int(std::ceil(5 + 13 + label + 8 + value + 5))), 20};
    }
    QSize minimumSizeHint() const override { return {100, 20}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRectF box = QRectF(rect());
        if (m_selected) {
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(box, 4, 4);
            painter.fillPath(path, QColor(mc::hairline));
        }
        const QRectF inner = box.adjusted(5, 2, -5, -2);
        drawDot(painter, QPointF(inner.left() + 3, inner.center().y()), 6, QColor(m_row.tint));
        const QFont valueFont = monitoringFont(12, QFont::Medium);
        const double valueWidth = textWidth(m_row.value, valueFont);
        drawText(painter, m_row.value, valueFont, QColor(mc::primaryText),
                 QRectF(inner.right() - valueWidth, inner.top(), valueWidth + 1, inner.height()));
        drawText(painter, m_row.label, monitoringFont(12, m_selected ? QFont::DemiBold : QFont::Normal),
                 QColor(m_selected ? mc::primaryText : mc::secondaryText),
                 QRectF(inner.left() + 13, inner.top(), inner.width() - 13 - valueWidth - 8, inner.height()));
    }

private:
    MonitoringSummaryRow m_row;
    bool m_selected;
};

} // namespace monitoringoverviewparts_detail

using namespace monitoringoverviewparts_detail;

MonitoringSummaryPanel::MonitoringSummaryPanel(const QString &title, const QString &headline, const QString &caption,
                                               const QList<MonitoringSummaryRow> &rows,
                                               std::optional<QString> selectedRowId,
                                               std::function<void(const QString &)> onSelectRow, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(u"summaryPanel-"_s + title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    column->addWidget(monitoringLabel(title.toUpper(), 11, QFont::DemiBold, mc::secondaryText, this, 0.4));
    auto *figure = new QHBoxLayout;
    figure->setSpacing(6);
    QLabel *big = monitoringLabel(headline, 26, QFont::DemiBold, mc::primaryText, this);
    big->setObjectName(u"summaryHeadline"_s);
    figure->addWidget(big, 0, Qt::AlignBottom);
    QLabel *small = monitoringLabel(caption, 11, QFont::Normal, mc::mutedText, this);
    small->setObjectName(u"summaryCaption"_s);
    // A box layout has no baseline alignment: both stand on the line's bottom, and the caption
    // is lifted by the difference of the descents onto the headline's baseline.
    small->setContentsMargins(0, 0, 0, std::max(0, big->fontMetrics().descent() - small->fontMetrics().descent()));
    figure->addWidget(small, 0, Qt::AlignBottom);
    figure->addStretch();
    column->addLayout(figure);
    if (rows.isEmpty()) {
        column->addWidget(monitoringLabel(u"None"_s, 11, QFont::Normal, mc::mutedText, this));
    } else {
        auto *list = new QVBoxLayout;
        list->setSpacing(2);
        for (const MonitoringSummaryRow &row : rows) {
            auto *button =
                new SummaryRowButton(row, selectedRowId && *selectedRowId == row.label, bool(onSelectRow), this);
            if (onSelectRow)
                connect(button, &QAbstractButton::clicked, this,
                        [onSelectRow, label = row.label] { onSelectRow(label); });
            list->addWidget(button);
        }
        column->addLayout(list);
    }
    column->addStretch();
}

void MonitoringSummaryPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, QColor(mc::panel));
    QPainterPath border;
    border.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.strokePath(border, QPen(QColor(mc::hairline), 1));
}

MonitoringGlobalHostRow::MonitoringGlobalHostRow(const Session &session, QWidget *parent)
    : MonitoringRowButton(parent)
    , m_session(session)
{
    m_horizontalInset = 0;
    m_radius = 0;
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(monitoringHostName(session));
}

void MonitoringGlobalHostRow::setEven(bool even)
{
    if (even == m_even)
        return;
    m_even = even;
    update();
}

void MonitoringGlobalHostRow::refresh(const MonitoringStores &stores, const QList<AppIssue> &visibleIssues,
                                      const MonitoringHealthState &state, bool isStale)
{
    GlobalHostRowFace face;
    face.name = monitoringHostName(m_session);
    face.pillTitle = m_session.sidebarGroupName();
    face.pillColor = m_session.environmentColorHex();
    face.state = state;
    face.isStale = isStale;
    const MonitoringThresholds thresholds = stores.currentThresholds();
    if (const HostRuntimeMetrics *metrics = stores.metrics ? stores.metrics->metrics(m_session.id) : nullptr)
        for (MonitoringMetricKind kind : allMonitoringMetricKinds)
            if (const std::optional<double> percent = metricPercent(*metrics, kind))
                face.cells.append({title(kind).toUpper(), percentText(*percent),
                                   figureColor(figureState(kind, *percent, thresholds))});
    qsizetype issues = 0;
    for (const AppIssue &issue : visibleIssues)
        if (issue.targetId && *issue.targetId == m_session.id)
            ++issues;
    if (issues > 0)
        face.issueText = issueCountText(issues);
    const HostInventory *inventory = nullptr;
    if (stores.inventory) {
        const auto found = stores.inventory->inventories().constFind(m_session.id);
        if (found != stores.inventory->inventories().constEnd())
            inventory = &found.value();
    }
    face.icon = sessionIconLook(m_session, nullptr, inventory);
    if (face == m_face)
        return;
    m_face = std::move(face);
    update();
}

QSize MonitoringGlobalHostRow::sizeHint() const
{
    return {400, 36};
}

QSize MonitoringGlobalHostRow::minimumSizeHint() const
{
    return {260, 36};
}

void MonitoringGlobalHostRow::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(m_even ? mc::evenRow : mc::oddRow));
    }
    MonitoringRowButton::paintEvent(event);
}

void MonitoringGlobalHostRow::paintContent(QPainter &painter, const QRectF &content)
{
    const QRectF inner = content.adjusted(12, 9, -12, -9);
    const double cy = inner.center().y();
    double x = inner.left();
    const QRectF dot(x, cy - 3.5, 7, 7);
    MonitoringHealthDot::paint(painter, dot, m_face.state, m_face.isStale);
    setDotTooltip(dot, healthDotToolTip(m_face.state, m_face.isStale));
    x += 7 + 10;
    const QRectF icon(x + 2, cy - 6, 12, 12);
    SessionIconView::paint(painter, icon, m_face.icon, devicePixelRatioF());
    setIconTooltip(icon, m_face.icon.tooltip);
    x += 16 + 10;
    double right = inner.right();
    drawSymbol(painter, u"chevron.right"_s, QColor(mc::mutedText), QRectF(right - 10, inner.top(), 10, inner.height()),
               10);
    right -= 10 + 10;
    // At least 58 points, wider when the font needs it, so no state name is cut.
    const QFont stateFont = monitoringFont(11, QFont::Medium);
    const double stateWidth = std::max(58.0, textWidth(healthTitle(m_face.state), stateFont) + 2);
    drawText(painter, healthTitle(m_face.state), stateFont, QColor(healthColor(m_face.state)),
             QRectF(right - stateWidth, inner.top(), stateWidth, inner.height()), Qt::AlignRight);
    right -= stateWidth + 10;
    if (!m_face.issueText.isEmpty()) {
        const QFont font = monitoringFont(11);
        const double width = textWidth(m_face.issueText, font);
        drawText(painter, m_face.issueText, font, QColor(mc::amber),
                 QRectF(right - width, inner.top(), width + 1, inner.height()));
        right -= width + 10;
    }
    for (qsizetype i = m_face.cells.size() - 1; i >= 0; --i) {
        const GlobalHostRowFace::Cell &cell = m_face.cells.at(i);
        const QFont valueFont = monitoringFont(11, QFont::Medium);
        const QFont labelFont = monitoringFont(10, QFont::DemiBold, 0.3);
        const double valueWidth = textWidth(cell.value, valueFont);
        const double labelWidth = textWidth(cell.label, labelFont);
        // The name keeps room for a few letters; figures that would cover it are left out.
        if (right - valueWidth - 4 - labelWidth < x + 80)
            break;
        drawText(painter, cell.value, valueFont, QColor(cell.color),
                 QRectF(right - valueWidth, inner.top(), valueWidth + 1, inner.height()));
        right -= valueWidth + 4;
        drawText(painter, cell.label, labelFont, QColor(mc::mutedText),
                 QRectF(right - labelWidth, inner.top(), labelWidth + 1, inner.height()));
        right -= labelWidth + 10;
    }
    right -= 8;
    // The name gives way to the pill, 10 after it, and to the spacer before the figures.
    const double pillWidth = dashboardEnvPillSize(m_face.pillTitle).width();
    const QFont nameFont = monitoringFont(12);
    const double nameWidth = std::min(textWidth(m_face.name, nameFont), std::max(0.0, right - x - 10 - pillWidth));
    drawText(painter, m_face.name, nameFont, QColor(mc::primaryText),
             QRectF(x, inner.top(), nameWidth + 1, inner.height()));
    x += nameWidth + 10;
    // On whole pixels, so that its text is as crisp as the dashboards' pill.
    const double pillHeight = dashboardEnvPillSize(m_face.pillTitle).height();
    m_pillRect = QRectF(std::round(x), std::round(cy - pillHeight / 2), pillWidth, pillHeight);
    drawPill(painter, m_face.pillTitle, m_face.pillColor, m_pillRect.right(), m_pillRect.center().y());
}

} // namespace obre

#include "moc_MonitoringOverviewParts.cpp"
