/*
 * Draws the symbols, texts, dots, pills and sparklines that the painted rows are made of.
 * Functions returning a width let the caller move its own x position along, to the right after a
 * text or to the left after a pill. drawDot() restores the painter, while drawText() leaves its
 * font and pen set.
 */
#include "monitoring/ui/workspace/MonitoringRowPainting.h"

#include "monitoring/ui/MonitoringPainting.h"
#include "monitoring/ui/MonitoringSparkline.h"
#include "platform/ui/Color.h"
#include "platform/ui/DashboardEnvPill.h"
#include "platform/ui/Symbols.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace obre {

void drawSymbol(QPainter &painter, const QString &name, const QColor &tint, const QRectF &box, int points)
{
    // The pixmap is asked for 2 larger than the point size, so 15 points gives 17 by 17.
    const QPixmap pixmap = Symbols::icon(name, tint).pixmap(points + 2, points + 2);
    // Centring needs logical units: a pixmap 34 pixels wide at a ratio of 2 takes up 17.
    const QSizeF size = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
    painter.drawPixmap(QPointF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2), pixmap);
}

// Draws text at the left of the box, centred vertically, elided; returns its width.
double drawText(QPainter &painter, const QString &text, const QFont &font, const QColor &color, const QRectF &box,
                Qt::Alignment align)
{
    painter.setFont(font);
    painter.setPen(color);
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, box.width());
    painter.drawText(box, align | Qt::AlignVCenter, shown);
    // Measures the elided text, not the full one, so a caller continuing from here starts where
    // the drawing ended.
    return metrics.horizontalAdvance(shown);
}

double textWidth(const QString &text, const QFont &font)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

void drawDot(QPainter &painter, const QPointF &centre, double size, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // An outline would make the dot larger than asked; without one, size 6 is a circle of radius
    // 3.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(centre, size / 2, size / 2);
    painter.restore();
}

// The dashboards' environment pill, painted into the row; returns its width.
double drawPill(QPainter &painter, const QString &title, const QString &colorHex, double right, double centreY)
{
    const QSizeF size = dashboardEnvPillSize(title);
    // The pill grows leftwards from `right`: with `right` at 171 and a width of 40 it covers 131
    // to 171.
    paintDashboardEnvPill(painter, QRectF(right - size.width(), centreY - size.height() / 2, size.width(), size.height()),
                          title, Color::fromHex(colorHex));
    return size.width();
}

void drawSparkline(QPainter &painter, const QList<MetricPoint> &points, const QColor &tint, const QRectF &box)
{
    // Only the second member of each point is passed on.
    QList<double> values;
    values.reserve(points.size());
    for (const MetricPoint &point : points)
        values.append(point.second);
    paintMonitoringSparkline(painter, box, values, tint);
}

} // namespace obre
