#pragma once

#include "logging/AuditEvent.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

#include <array>
#include <utility>

class QPainter;

namespace obre::ActivityStyle {

inline QColor hex(const char *text, qreal opacity = 1.0)
{
    QColor c(QLatin1StringView{text});
    c.setAlphaF(float(opacity));
    return c;
}

inline const char *const background = "#191A1B";
inline const char *const border = "#34373F";
inline const char *const hover = "#33373E";
inline const char *const accent = "#F59E0B";
inline const char *const primary = "#E8E8E8";
inline const char *const secondary = "#A0A0A0";
inline const char *const muted = "#6E6E6E";
inline const char *const failure = "#F87171";

inline QFont textFont(qreal points, QFont::Weight weight = QFont::Normal)
{
    QFont f;
    f.setPixelSize(int(points));
    f.setWeight(weight);
    return f;
}

// The image of the Kubernetes category: the bundled logo where the resources have one, else
// the Kubernetes section's symbol in `tint`.
QIcon kubernetesMark(const QColor &tint);

// A row's 30-point category badge in `rect`: the category's symbol on an 18 % tint, or for
// Kubernetes the logo in its own colours, 4 points in from every edge, on a 15 % tint.
void paintCategoryBadge(QPainter &p, const QRect &rect, AuditCategory category);

// The four columns of a details panel's facts grid in `width` (left edge and width of each,
// 8 points apart): the first and third flexible within 120 ... 220, the second and fourth
// sharing the rest, at least 10 each.
std::array<std::pair<int, int>, 4> factColumns(int width);

// A rounded rectangle filled with `fill` and, when `line` is valid, outlined inside its edge.
void paintRounded(QPainter &p, const QRectF &rect, qreal radius, const QColor &fill, const QColor &line = {},
                  qreal lineWidth = 1);

// The colour of a result's word in the rows.
QColor resultColor(int result);

} // namespace obre::ActivityStyle
