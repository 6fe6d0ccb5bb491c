#pragma once

#include "monitoring/MonitoringWidgetRules.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace obre {

// The open trend line of values in a rectangle: evenly spaced by index from the left edge
// to the right, the domain's low value on the bottom edge and its high value on the top;
// values outside the domain lie on the nearer edge. Empty under two values or without area.
QPainterPath monitoringSparklinePath(const QRectF &rect, const QList<double> &values, double low, double high);

// Strokes the trend line of percentages (0 … 100) across the box, kept inside it; nothing
// under two values.
void paintMonitoringSparkline(QPainter &painter, const QRectF &box, const QList<double> &values, const QColor &tint);

// A thin trend line of percentages (0 … 100) over an optional baseline; takes no space
// under two points.
class MonitoringSparklineView : public QWidget {
    Q_OBJECT
public:
    MonitoringSparklineView(const QList<MetricPoint> &points, const QColor &tint, double height, bool showsBaseline,
                            QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<double> m_values;
    QColor m_tint;
    double m_height;
    bool m_showsBaseline;
};

} // namespace obre
