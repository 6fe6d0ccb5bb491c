#pragma once

#include "monitoring/HostMetricHistory.h"
#include "monitoring/MonitoringWidgetRules.h"
#include "monitoring/ui/MonitoringPainting.h"

#include <QColor>

#include <optional>

class QLabel;

namespace obre {

// The recent history of one metric as a line over a fixed 0–100 scale (points spaced by
// position, not time), with a caption saying how much history it covers.
class MonitoringMetricChart : public MonitoringPanel {
    Q_OBJECT
public:
    MonitoringMetricChart(MonitoringMetricKind kind, const QList<MetricPoint> &points, const QColor &tint,
                          std::optional<MonitoringHistoryRange> selectedRange, double height, QWidget *parent = nullptr);

    // The header caption: how much history the line covers and how many samples it has.
    QString rangeCaption() const;
    // The drawn line's values in order; empty when the placeholder shows.
    QList<double> plottedValues() const { return m_values; }

private:
    QLabel *m_caption;
    QList<double> m_values;
};

} // namespace obre
