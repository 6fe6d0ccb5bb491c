#pragma once

#include <QObject>

namespace obre {

// Installed once on the application: a combo box, spin box or slider inside a scrolling page
// takes the mouse wheel only while it has the keyboard focus. Otherwise the wheel scrolls the
// page, so a pointer passing over a setting never changes it.
class WheelFocusGuard : public QObject {
public:
    using QObject::QObject;
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace obre
