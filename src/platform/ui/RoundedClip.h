#pragma once

#include <QtGlobal>

class QWidget;

namespace obre {

// Clips `widget` and its children to a rounded rectangle of `radius` over its whole area, and
// keeps the clip in step with its size. A style sheet's border-radius rounds only the widget's
// own background: children that fill it would still show square corners.
void clipToRoundedRect(QWidget *widget, qreal radius);

} // namespace obre
