#pragma once

#include "monitoring/MonitoringWidgetRules.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// What the painted monitoring rows draw with.
namespace obre {

void drawSymbol(QPainter &painter, const QString &name, const QColor &tint, const QRectF &box, int points);
// Draws text in the box, centred vertically and elided; returns the drawn width.
double drawText(QPainter &painter, const QString &text, const QFont &font, const QColor &color, const QRectF &box,
                Qt::Alignment align = Qt::AlignLeft);
double textWidth(const QString &text, const QFont &font);
void drawDot(QPainter &painter, const QPointF &centre, double size, const QColor &color);
// The environment pill ending at `right`; returns its width.
double drawPill(QPainter &painter, const QString &title, const QString &colorHex, double right, double centreY);
// A line over a 0–100 scale, points spaced evenly; nothing under two points.
void drawSparkline(QPainter &painter, const QList<MetricPoint> &points, const QColor &tint, const QRectF &box);

} // namespace obre
