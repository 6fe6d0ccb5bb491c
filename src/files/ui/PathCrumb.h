#pragma once

#include "platform/ui/Motion.h"

#include <QAbstractButton>
#include <QColor>
#include <QIcon>

namespace obre {

// One crumb of a file browser's path bar: a folder symbol and the folder's title on a rounded
// highlight. The current folder's crumb is semibold and white on white at 12 %; the crumb under
// the pointer lightens to white at 7 % with its title at 90 %, easing there and back. Only the
// title takes clicks, unless the whole crumb is set to; the pointer over the symbol or the
// padding counts as over the crumb either way.
class PathCrumb : public QAbstractButton {
public:
    static constexpr int defaultIconSide = 14;

    PathCrumb(const QString &title, const QIcon &icon, bool current, QWidget *parent = nullptr,
              int iconSide = defaultIconSide);

    bool isCurrent() const { return m_current; }
    int iconSide() const { return m_iconSide; }
    bool isHovered() const { return m_hovered; }
    // The symbol and the padding click as the title does.
    void setWholeCrumbClicks(bool whole) { m_wholeCrumbClicks = whole; }
    // How far the hover look is shown now, 0 (none) to 1.
    double hoverShown() const { return m_hover.number(); }
    const Motion &hoverMotion() const { return m_hover.motion(); }
    // The fill and the title's colour as drawn now.
    QColor fillColor() const;
    QColor titleColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    QRect titleRect() const;

    bool m_current;
    int m_iconSide;
    bool m_hovered = false;
    bool m_wholeCrumbClicks = false;
    MotionValue m_hover{Motion::easeInOut(0.12)};
};

} // namespace obre
