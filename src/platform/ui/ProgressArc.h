#pragma once

#include <QColor>
#include <QWidget>

namespace obre {

// A small indeterminate progress mark: an open arc that turns while the widget lives.
class ProgressArc : public QWidget {
    Q_OBJECT
public:
    // A `size`-point square holding an arc `diameter` points across, stepped every `stepMs`.
    ProgressArc(int size, double diameter, const QColor &color, int stepMs, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_diameter;
    QColor m_color;
    int m_angle = 0;
};

} // namespace obre
