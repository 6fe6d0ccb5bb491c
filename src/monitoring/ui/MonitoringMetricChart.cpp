#include "monitoring/ui/MonitoringMetricChart.h"

#include "monitoring/MonitoringTimeText.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QValueAxis>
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
    if (points.size() < 2) {
        auto *placeholder = monitoringLabel(QStringLiteral("Collecting metrics…"), 11, QFont::Normal,
                                            MonitoringColors::mutedText, this);
        placeholder->setFixedHeight(bodyHeight);
        placeholder->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        column->addWidget(placeholder);
        return;
    }

    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);

    // The baseline along the bottom edge, then the line over it.
    auto *baseline = new QLineSeries;
    baseline->append(0, 0);
    baseline->append(double(points.size() - 1), 0);
    baseline->setPen(QPen(QColor(MonitoringColors::hairline), 1));
    auto *line = new QLineSeries;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const double value = points[i].second;
        m_values.append(value);
        line->append(double(i), std::min(std::max(value, 0.0), 100.0)); // outside 0–100 at the nearer edge
    }
    line->setPen(QPen(tint, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    chart->addSeries(baseline);
    chart->addSeries(line);

    auto *x = new QValueAxis;
    x->setRange(0, double(points.size() - 1));
    auto *y = new QValueAxis;
    y->setRange(0, 100);
    for (QValueAxis *axis : {x, y}) {
        axis->setVisible(false);
        axis->setGridLineVisible(false);
    }
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QLineSeries *series : {baseline, line}) {
        series->attachAxis(x);
        series->attachAxis(y);
    }

    auto *view = new QChartView(chart, this);
    view->setObjectName(QStringLiteral("MetricChartView"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    view->setStyleSheet(QStringLiteral("background: transparent;"));
    view->setFixedHeight(bodyHeight);
    column->addWidget(view);
}

QString MonitoringMetricChart::caption() const
{
    return m_caption->text();
}

} // namespace obre

#include "moc_MonitoringMetricChart.cpp"
