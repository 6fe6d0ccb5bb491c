#pragma once

#include <QWidget>

namespace obre {

// Shows or hides a widget only when that changes whether it shows with its parent. Showing a
// widget polishes it and its children, and a style sheet set over a polished widget polishes
// it again: a part made before its parent is shown is left to be polished once, with the rest.
inline void setShownWithParent(QWidget *widget, bool shown)
{
    if (widget->isVisibleTo(widget->parentWidget()) != shown)
        widget->setVisible(shown);
}

} // namespace obre
