/*
 * Reduces scroll bars to a rounded handle and keeps their geometry in step with that look. One
 * helper works out the handle's rectangle from the slider option; painting and the sub-control
 * rectangles both use it, and hit testing uses those rectangles, so the mouse meets the handle
 * where it is drawn. Other controls and metrics go on to the base style.
 */
#include "app/ui/ScrollIndicatorStyle.h"

#include <QPainter>
#include <QStyleOptionSlider>

#include <algorithm>

namespace obre {

namespace {

// The bar's thickness: its width when vertical, its height when horizontal.
constexpr int extent = 8;
// The shortest handle along the track. The metric reported to Qt and the handle computed below
// both use it and must agree.
constexpr int minimumHandle = 24;

// The handle's place on the whole track (no arrow buttons take room).
QRect handleRect(const QStyleOptionSlider &slider)
{
    const bool horizontal = slider.orientation == Qt::Horizontal;
    const QRect track = slider.rect;
    const int length = horizontal ? track.width() : track.height();
    // In 64 bits, since maximum minus minimum can overflow an int when the two lie far apart on
    // either side of zero.
    const qint64 range = qint64(slider.maximum) - slider.minimum;
    int handle = length;
    // The handle takes the share of the track that one page has of the whole: track 200, range 300
    // and page 100 give 200 * 100 / 400 = 50. On a track shorter than the minimum the lower bound
    // drops to the track's length, because clamp needs low <= high. Without a range the handle
    // fills the track.
    if (range > 0)
        handle = std::clamp(int(qint64(length) * slider.pageStep / (range + slider.pageStep)),
                            std::min(minimumHandle, length), length);
    // The handle travels only over the length it leaves free: in the example 200 - 50 = 150, so
    // value 150 of 0 to 300 starts it at 75.
    const int start = QStyle::sliderPositionFromValue(slider.minimum, slider.maximum, slider.sliderPosition,
                                                      length - handle, slider.upsideDown);
    return horizontal ? QRect(track.x() + start, track.y(), handle, track.height())
                      : QRect(track.x(), track.y() + start, track.width(), handle);
}

} // namespace

int ScrollIndicatorStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    if (metric == PM_ScrollBarExtent)
        return extent;
    if (metric == PM_ScrollBarSliderMin)
        return minimumHandle;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

// The handle and the two page areas together cover the track without gap or overlap.
QRect ScrollIndicatorStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                           SubControl sub, const QWidget *widget) const
{
    const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !slider)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect handle = handleRect(*slider);
    const bool horizontal = slider->orientation == Qt::Horizontal;
    const QRect track = slider->rect;
    switch (sub) {
    case SC_ScrollBarAddLine:
    case SC_ScrollBarSubLine:
        return {};
    case SC_ScrollBarGroove:
        return track;
    case SC_ScrollBarSlider:
        return handle;
    case SC_ScrollBarSubPage:
        return horizontal ? QRect(track.left(), track.top(), handle.left() - track.left(), track.height())
                          : QRect(track.left(), track.top(), track.width(), handle.top() - track.top());
    case SC_ScrollBarAddPage:
        // QRect::right() is the last pixel inside, not the one after it. A handle on pixels 0 to
        // 49 of a track 0 to 199 leaves an area that starts at 50 and is 199 - 49 = 150 wide.
        return horizontal
            ? QRect(handle.right() + 1, track.top(), track.right() - handle.right(), track.height())
            : QRect(track.left(), handle.bottom() + 1, track.width(), track.bottom() - handle.bottom());
    default:
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }
}

QStyle::SubControl ScrollIndicatorStyle::hitTestComplexControl(ComplexControl control,
                                                               const QStyleOptionComplex *option,
                                                               const QPoint &position, const QWidget *widget) const
{
    if (control != CC_ScrollBar)
        return QProxyStyle::hitTestComplexControl(control, option, position, widget);
    // Tested against this style's own rectangles, since the base style's may leave room for arrow
    // buttons. A point off the track gives SC_None.
    for (const SubControl sub : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage})
        if (subControlRect(control, option, sub, widget).contains(position))
            return sub;
    return SC_None;
}

void ScrollIndicatorStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                              QPainter *painter, const QWidget *widget) const
{
    const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !slider) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // With nothing to scroll, not even a handle is painted.
    if (slider->maximum <= slider->minimum)
        return;
    const bool active = slider->state & (State_MouseOver | State_Sunken);
    QColor colour(Qt::white);
    colour.setAlphaF(active ? 0.35 : 0.2);
    // The inset of 1.5 on each side leaves a bar 5 thick within the extent of 8; half of that as
    // radius makes the ends round.
    const QRectF handle = QRectF(handleRect(*slider)).adjusted(1.5, 1.5, -1.5, -1.5);
    const qreal radius = std::min(handle.width(), handle.height()) / 2;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    painter->drawRoundedRect(handle, radius, radius);
    painter->restore();
}

} // namespace obre
