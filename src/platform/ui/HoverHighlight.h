#pragma once

#include "platform/ui/Motion.h"

#include <QWidget>

namespace obre {

// A faint white rounded highlight over a small plain button while the pointer is over it,
// with the pointing-hand cursor. The highlight takes no clicks: they reach the button. It
// fades in and out (ease-out, 0.18 s).
class HoverHighlight : public QWidget {
    Q_OBJECT
public:
    // Lays itself over `control` and follows its size; it lives as long as the control.
    static HoverHighlight *apply(QWidget *control, qreal cornerRadius, qreal hoverOpacity);

    bool isHovered() const { return m_hovered; }
    // Where the fade is heading: the hover opacity while hovered, else 0.
    qreal shownOpacity() const { return m_hovered ? m_hoverOpacity : 0; }
    // The white's opacity as drawn now.
    qreal drawnOpacity() const { return m_fade.number(); }
    qreal cornerRadius() const { return m_cornerRadius; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    HoverHighlight(QWidget *control, qreal cornerRadius, qreal hoverOpacity);
    void setHovered(bool hovered);

    qreal m_cornerRadius;
    qreal m_hoverOpacity;
    bool m_hovered = false;
    MotionValue m_fade{Motion::easeOut(0.18)};
};

} // namespace obre
