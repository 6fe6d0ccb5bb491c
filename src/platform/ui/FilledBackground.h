#pragma once

class QColor;
class QWidget;

namespace obre {

// Paints the widget's whole area in one colour behind its children, through its palette's
// window colour: its other colours stay as inherited.
void fillBackground(QWidget *widget, const QColor &color);

} // namespace obre
