/*
 * Builds a panel showing one metric's recent history: a header with title and caption, then a
 * trend line or a placeholder. Everything is made once in the constructor from the points passed
 * in; there is no setter, so new points need a new chart. The caption is set before the choice
 * between line and placeholder, so rangeCaption() answers in both cases, while m_values is filled
 * just for the line.
 */
#include "monitoring/ui/MonitoringMetricChart.h"

#include "monitoring/MonitoringTimeText.h"
#include "monitoring/ui/MonitoringSparkline.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace obre {

MonitoringMetricChart::MonitoringMetricChart(MonitoringMetricKind kind, const QList<MetricPoint> &points,
                                             const QColor &tint, std::optional<MonitoringHistoryRange> selectedRange,
                                             double height, QWidget *parent)
    : MonitoringPanel(parent)
{
    setRadius(8);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(5);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(monitoringLabel(title(kind).toUpper(), 11, QFont::DemiBold, MonitoringColors::secondaryText, this, 0.4));
    header->addStretch();
    m_caption = monitoringLabel(metricChartRangeCaption(points, selectedRange), 11, QFont::Normal,
                                MonitoringColors::mutedText, this);
    m_caption->setObjectName(QStringLiteral("ChartCaption"));
    header->addWidget(m_caption);
    column->addLayout(header);

    const int bodyHeight = int(height);
    // A line needs two points. The placeholder takes the line's height, so the body is as tall
    // before the samples arrive as after, and the early return leaves m_values empty.
    if (points.size() < 2) {
        auto *placeholder = monitoringLabel(QStringLiteral("Collecting metrics…"), 11, QFont::Normal,
                                            MonitoringColors::mutedText, this);
        placeholder->setFixedHeight(bodyHeight);
        placeholder->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        column->addWidget(placeholder);
        return;
    }

    for (const MetricPoint &point : points)
        m_values.append(point.second);
    // The trend line over its baseline, the body's whole width and height.
    auto *body = new MonitoringSparklineView(points, tint, bodyHeight, true, this);
    body->setObjectName(QStringLiteral("MetricChartBody"));
    column->addWidget(body);
}

QString MonitoringMetricChart::rangeCaption() const
{
    return m_caption->text();
}

} // namespace obre

#include "moc_MonitoringMetricChart.cpp"
