#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>

class QColor;
class QLabel;
class QPainter;
class QRectF;
class QWidget;

namespace obre {

// The environment pill of the dashboards ("PROD", "DEV", …): the title in bold 9 px in the
// environment's colour, on that colour at 12 % in a capsule outlined in it at 28 %.
QLabel *dashboardEnvPill(const QString &title, const QString &colorHex, QWidget *parent);
// Gives a pill made by dashboardEnvPill another title and colour.
void setDashboardEnvPill(QLabel *pill, const QString &title, const QString &colorHex);

// The same pill for views that paint their rows themselves: its type, its size around a title
// in that type (padded 5 left and right, 2 above and below) and the pill painted in `bounds`.
QFont dashboardEnvPillFont();
QSizeF dashboardEnvPillSize(const QString &title, const QFont &font = dashboardEnvPillFont());
void paintDashboardEnvPill(QPainter &painter, const QRectF &bounds, const QString &title, const QColor &color,
                           const QFont &font = dashboardEnvPillFont());

} // namespace obre
