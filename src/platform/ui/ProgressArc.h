#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace obre {

// A small indeterminate progress mark: an open arc that turns while it shows (a hidden one
// does not wake the window).
class ProgressArc : public QWidget {
    Q_OBJECT
public:
    // A `size`-point square holding an arc `diameter` points across, stepped every `stepMs`.
    ProgressArc(int size, double diameter, const QColor &color, int stepMs, QWidget *parent = nullptr);

    bool isTurning() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    double m_diameter;
    QColor m_color;
    int m_angle = 0;
    QTimer m_timer;
};

} // namespace obre
