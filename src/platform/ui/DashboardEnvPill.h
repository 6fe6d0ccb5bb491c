#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace obre {

// The environment pill of the dashboards ("PROD", "DEV", …): the title in bold 9 px in the
// environment's colour, on that colour at 12 % in a capsule outlined in it at 28 %.
QLabel *dashboardEnvPill(const QString &title, const QString &colorHex, QWidget *parent);
// Gives a pill made by dashboardEnvPill another title and colour.
void setDashboardEnvPill(QLabel *pill, const QString &title, const QString &colorHex);

} // namespace obre
