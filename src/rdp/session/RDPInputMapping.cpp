/*
 * Converts between view and remote coordinates, and packs wheel turns and X11 key codes into the
 * form RDP input events take.
 */
#include "rdp/session/RDPInputMapping.h"

#include "rdp/bridge/RDPBridge.h"

#include <QRectF>

#include <algorithm>
#include <cmath>

namespace obre {

QRectF rdpFrameRect(QSizeF view, QSize frame)
{
    if (frame.isEmpty() || view.isEmpty())
        return {};
    const qreal scale = std::min(view.width() / frame.width(), view.height() / frame.height());
    const QSizeF shown(frame.width() * scale, frame.height() * scale);
    return {QPointF((view.width() - shown.width()) / 2, (view.height() - shown.height()) / 2), shown};
}

std::optional<QPoint> rdpRemotePoint(QPointF local, QSizeF view, QSize frame)
{
    if (frame.isEmpty() || view.isEmpty())
        return std::nullopt;
    // A 1000x500 view of a 1000x1000 frame has scale 0.5 and left edge 250, so (300, 100) becomes
    // (100, 200).
    const QRectF shown = rdpFrameRect(view, frame);
    const qreal scale = shown.width() / frame.width();
    const int x = int(std::floor((local.x() - shown.left()) / scale));
    const int y = int(std::floor((local.y() - shown.top()) / scale));
    return QPoint(std::clamp(x, 0, frame.width() - 1), std::clamp(y, 0, frame.height() - 1));
}

std::optional<int> rdpWheelFlags(int delta, bool horizontal)
{
    if (delta == 0)
        return std::nullopt;
    // The turn is a nine-bit two's complement number whose sign bit is the negative flag: 120
    // gives 0x0278 vertically, -120 gives 0x0388.
    const int rotation = std::clamp(delta, -256, 255);
    int flags = horizontal ? RDPInputFlags::pointerHorizontalWheel : RDPInputFlags::pointerWheel;
    if (rotation < 0)
        flags |= RDPInputFlags::pointerWheelNegative;
    return flags | (rotation & 0xFF);
}

std::optional<RDPScancode> rdpScancodeForX11(quint32 keycode)
{
    const quint32 scancode = rdp_bridge_scancode_from_x11_keycode(keycode);
    // The low byte is the code and bit 0x100 marks an extended key; a zero low byte means no key.
    if ((scancode & 0xFF) == 0)
        return std::nullopt;
    return RDPScancode{int(scancode & 0xFF), (scancode & 0x100) != 0};
}

} // namespace obre
