#pragma once

#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <optional>

namespace obre {

// Pointer and keyboard flags of the RDP input events.
namespace RDPInputFlags {
inline constexpr int pointerMove = 0x0800;
inline constexpr int pointerDown = 0x8000;
inline constexpr int pointerButton1 = 0x1000;
inline constexpr int pointerButton2 = 0x2000;
inline constexpr int pointerButton3 = 0x4000;
inline constexpr int pointerWheel = 0x0200;
inline constexpr int pointerHorizontalWheel = 0x0400;
inline constexpr int pointerWheelNegative = 0x0100;
inline constexpr int extendedDown = 0x8000;
inline constexpr int extendedButton1 = 0x0001;
inline constexpr int extendedButton2 = 0x0002;
inline constexpr int keyExtended = 0x0100;
inline constexpr int keyRelease = 0x8000;
} // namespace RDPInputFlags

// Where a point of a view showing the frame scaled to fit (centred, bars around it) lands on the
// remote desktop; clamped to the frame, so the bars land on the nearest edge pixel. Nothing
// before the first frame or while the view has no area.
std::optional<QPoint> rdpRemotePoint(QPointF local, QSizeF view, QSize frame);
// The rectangle of the view the frame is drawn into.
QRectF rdpFrameRect(QSizeF view, QSize frame);

// The pointer flags of a wheel turn given in eighths of a degree (120 per notch, as Windows
// counts); nothing for no turn.
std::optional<int> rdpWheelFlags(int delta, bool horizontal);

struct RDPScancode {
    int code = 0;
    bool extended = false;
    bool operator==(const RDPScancode &) const = default;
};
// The set-1 scancode of an X11 key code; nothing for keys without one.
std::optional<RDPScancode> rdpScancodeForX11(quint32 keycode);

} // namespace obre
