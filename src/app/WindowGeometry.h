#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace obre {

// The main window's place between runs: its frame in normal state (position of the outer
// frame, size of the content) and whether it was maximised.
struct SavedWindowGeometry {
    QRect frame;
    bool maximized = false;

    // "x,y,width,height" and "max" or "normal", as kept in the settings file.
    QString toText() const;
    static std::optional<SavedWindowGeometry> fromText(const QString &text);
    bool operator==(const SavedWindowGeometry &) const = default;
};

// Where a window with this frame goes on the screens (their available areas, the primary
// first): on the screen holding most of it, shrunk to fit but never below the minimum, and
// moved so it lies inside that screen; in the middle of the primary when no screen holds
// any of it.
QRect placeOnScreens(const QRect &frame, const QList<QRect> &screens, const QSize &minimum);

// A window of this size centred over another window's frame, moved to lie inside the screen
// that holds most of it.
QRect centredOver(const QRect &anchor, const QSize &size, const QList<QRect> &screens);

// The first start: 80 % of the screen, at most 1440 by 900, at least the minimum, centred.
QRect firstStartFrame(const QRect &screen, const QSize &minimum);

} // namespace obre
