#include "platform/ui/WheelFocusGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>

namespace obre {

namespace {

bool isGuarded(const QWidget *widget)
{
    if (!qobject_cast<const QComboBox *>(widget) && !qobject_cast<const QAbstractSpinBox *>(widget)
        && !(qobject_cast<const QAbstractSlider *>(widget) && !qobject_cast<const QScrollBar *>(widget)))
        return false;
    for (const QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(parent))
            return true;
    return false;
}

} // namespace

void WheelFocusGuard::install()
{
    qApp->installEventFilter(new WheelFocusGuard(qApp));
}

bool WheelFocusGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::Polish:
        // The wheel would otherwise hand these widgets the focus before they see it.
        if (widget->focusPolicy() == Qt::WheelFocus && isGuarded(widget))
            widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    case QEvent::Wheel:
        if (widget->hasFocus() || !isGuarded(widget))
            return false;
        // Ignored, the wheel goes on to the page that holds the widget.
        event->ignore();
        return true;
    default:
        return false;
    }
}

} // namespace obre
