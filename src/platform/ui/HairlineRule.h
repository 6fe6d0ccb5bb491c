#pragma once

#include <QColor>
#include <QWidget>

namespace obre {

// A rule half a point high in its colour, as a widget one pixel high that a layout can place.
class HairlineRule : public QWidget {
public:
    explicit HairlineRule(const QColor &color, QWidget *parent = nullptr);

    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

} // namespace obre
