#pragma once

#include <QColor>
#include <QWidget>

namespace obre {

// A rule half a point thick in its colour, as a widget one pixel high (or, upright, one pixel
// wide) that a layout can place.
class HairlineRule : public QWidget {
    Q_OBJECT

public:
    explicit HairlineRule(const QColor &color, QWidget *parent = nullptr);
    HairlineRule(const QColor &color, Qt::Orientation orientation, QWidget *parent = nullptr);

    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    Qt::Orientation m_orientation = Qt::Horizontal;
};

} // namespace obre
