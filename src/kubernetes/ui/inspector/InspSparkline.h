#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

namespace obre {

// A small line of a series scaled to its own largest value (zero on the bottom edge), with
// the area under it tinted; fewer than two samples draw a faint bar instead. A value outside
// 0…1 is not pulled in: it lies beyond the edge and is cut off there.
class InspSparkline : public QWidget {
    Q_OBJECT
public:
    InspSparkline(const QList<double> &values, const QColor &color, QWidget *parent = nullptr);
    // The values as drawn, from 0 to 1.
    const QList<double> &shown() const { return m_values; }
    QSize sizeHint() const override { return {60, 22}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<double> m_values;
    QColor m_color;
};

} // namespace obre
