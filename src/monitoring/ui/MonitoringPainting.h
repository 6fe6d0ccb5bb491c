#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace obre {

// The shared look of the monitoring widgets: fonts by point size and weight, and a panel
// filled and bordered inside a rounded rectangle.
QFont monitoringFont(double points, QFont::Weight weight = QFont::Normal, double letterSpacing = 0);
// The colour is a QColor so that a faded one (withOpacity) keeps its alpha; a hex text converts.
QLabel *monitoringLabel(const QString &text, double points, QFont::Weight weight, const QColor &color,
                        QWidget *parent, double letterSpacing = 0);
// Gives a label made elsewhere the same font and colour.
void styleMonitoringLabel(QLabel *label, double points, QFont::Weight weight, const QColor &color,
                          double letterSpacing = 0);
QColor withOpacity(const QString &hex, double opacity);
// A block title: upper case, 10 pt bold, tertiary grey, spaced 0.6.
QLabel *monitoringSectionTitle(const QString &text, QWidget *parent = nullptr);

// A widget drawn as a rounded panel: fill, then a 1-point border inside the edge.
class MonitoringPanel : public QWidget {
public:
    explicit MonitoringPanel(QWidget *parent = nullptr);

    void setFill(const QColor &fill);
    void setBorder(const QColor &border);
    void setRadius(double radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    QColor m_border;
    double m_radius = 8;
};

} // namespace obre
