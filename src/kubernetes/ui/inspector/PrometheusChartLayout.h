#pragma once

#include "kubernetes/metrics/PrometheusEngine.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>
#include <QString>

namespace obre {

// Everything the node's CPU chart draws, worked out from its data and the size of its plot:
// the scale, the rules, the series' lines and areas, the value labels on the right, the time
// labels below and the legend's entries. Coordinates are those of the plot area (0, 0 at its
// top left), but for the time labels, whose centres are in those of the time row below it.
struct PrometheusChartLayout {
    struct Rule {
        double y = 0;
        double opacity = 0; // of white
    };
    struct Series {
        QPainterPath line;
        QPainterPath area;
        QColor color;
        double areaOpacity = 0;
    };
    struct Label {
        QString text;
        QPointF centre;
    };
    struct LegendEntry {
        QString text;
        QColor color;
        bool dashed = false;
    };

    double top = 0; // of the scale; the plot shows only its background unless above 0
    QList<Rule> rules;         // back to front: capacity, then allocatable
    QList<Series> series;      // back to front: requests, then usage; a series without a path is left out
    QList<Label> valueLabels;  // for a quarter, a half, three quarters and all of the scale
    QList<Label> timeLabels;   // six, from the left edge to the right one; none without two reference points
    QList<LegendEntry> legend; // usage, requests, then the rules that are drawn

    static PrometheusChartLayout of(const NodePromData &data, QSizeF plot);

    // 1.1 × the largest of allocatable, capacity and the finite series values.
    static double scaleTop(const NodePromData &data);
    // "%.1f" from 1 up, "%.2f" below, always with a full stop.
    static QString valueText(double value);
};

} // namespace obre
