#pragma once

#include <QWidget>

namespace obre {

// A faint white rounded highlight over a small plain button while the pointer is over it,
// with the pointing-hand cursor. The highlight takes no clicks: they reach the button.
class HoverHighlight : public QWidget {
    Q_OBJECT
public:
    // Lays itself over `control` and follows its size.
    static HoverHighlight *apply(QWidget *control, qreal cornerRadius, qreal hoverOpacity);

    bool isHovered() const { return m_hovered; }
    qreal shownOpacity() const { return m_hovered ? m_hoverOpacity : 0; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    HoverHighlight(QWidget *control, qreal cornerRadius, qreal hoverOpacity);

    qreal m_cornerRadius;
    qreal m_hoverOpacity;
    bool m_hovered = false;
};

} // namespace obre
