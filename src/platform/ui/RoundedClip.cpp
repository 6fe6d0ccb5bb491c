/*
 * Keeps a widget's mask in step with its size through an event filter object that is the widget's
 * own child, so it is deleted with the widget and the caller holds no handle to it.
 */
#include "platform/ui/RoundedClip.h"

#include <QEvent>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>

namespace obre {

namespace {

class RoundedClipFollower : public QObject {
public:
    RoundedClipFollower(QWidget *widget, qreal radius)
        : QObject(widget)
        , m_radius(radius)
    {
        widget->installEventFilter(this);
        apply(widget);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            apply(static_cast<QWidget *>(watched));
        // False lets the widget go on to handle the resize itself.
        return false;
    }

private:
    void apply(QWidget *widget) const
    {
        // Without an area the mask is left as it is until a resize brings one.
        if (widget->rect().isEmpty())
            return;
        QPainterPath path;
        path.addRoundedRect(QRectF(widget->rect()), m_radius, m_radius);
        widget->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }

    qreal m_radius;
};

} // namespace

void clipToRoundedRect(QWidget *widget, qreal radius)
{
    new RoundedClipFollower(widget, radius);
}

} // namespace obre
