#pragma once

#include "monitoring/MonitoringWidgetRules.h"
#include "monitoring/ui/MonitoringPainting.h"

#include <functional>
#include <optional>

namespace obre {

// The card of one metric: its reading, threshold state, trend, usage bar and a one-line
// explanation; a click calls onTap when there is one.
class MonitoringMetricRow : public MonitoringPanel {
    Q_OBJECT
public:
    MonitoringMetricRow(MonitoringMetricKind kind, std::optional<double> percent, std::optional<QString> detail,
                        const MonitoringThresholds &thresholds, const QList<MetricPoint> &points,
                        std::function<void()> onTap = {}, QWidget *parent = nullptr);

    const MetricRowFace &face() const { return m_face; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    MetricRowFace m_face;
    std::function<void()> m_onTap;
};

// A capsule track filled from the leading edge to a fraction.
class MonitoringUsageBar : public QWidget {
    Q_OBJECT
public:
    MonitoringUsageBar(double fraction, const QColor &fill, double height, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fraction;
    QColor m_fill;
};

} // namespace obre
