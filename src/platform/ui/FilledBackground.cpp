/*
 * Changes the window colour in a copy of the palette, then turns on the filling that paints it.
 */
#include "platform/ui/FilledBackground.h"

#include <QPalette>
#include <QWidget>

namespace obre {

void fillBackground(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace obre
