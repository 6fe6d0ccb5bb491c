#include "app/WindowGeometry.h"

#include <QStringList>

#include <algorithm>

namespace obre {

QString SavedWindowGeometry::toText() const
{
    return QStringLiteral("%1,%2,%3,%4,%5")
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height())
        .arg(maximized ? QStringLiteral("max") : QStringLiteral("normal"));
}

std::optional<SavedWindowGeometry> SavedWindowGeometry::fromText(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 5 || (parts[4] != QLatin1String("max") && parts[4] != QLatin1String("normal")))
        return std::nullopt;
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (numbers[2] <= 0 || numbers[3] <= 0)
        return std::nullopt;
    return SavedWindowGeometry{QRect(numbers[0], numbers[1], numbers[2], numbers[3]), parts[4] == QLatin1String("max")};
}

QRect placeOnScreens(const QRect &frame, const QList<QRect> &screens, const QSize &minimum)
{
    if (screens.isEmpty())
        return QRect(frame.topLeft(), frame.size().expandedTo(minimum));
    QRect screen = screens.first();
    qint64 best = 0;
    for (const QRect &candidate : screens) {
        const QRect shared = candidate.intersected(frame);
        const qint64 area = shared.isEmpty() ? 0 : qint64(shared.width()) * shared.height();
        if (area > best) {
            best = area;
            screen = candidate;
        }
    }
    const QSize size = frame.size().boundedTo(screen.size()).expandedTo(minimum);
    if (best == 0) { // on no screen that is there now: the middle of the primary
        QRect centred(QPoint(0, 0), size);
        centred.moveCenter(screen.center());
        return QRect(std::max(centred.left(), screen.left()), std::max(centred.top(), screen.top()), size.width(),
                     size.height());
    }
    const int x = std::clamp(frame.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    const int y = std::clamp(frame.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return QRect(QPoint(x, y), size);
}

QRect centredOver(const QRect &anchor, const QSize &size, const QList<QRect> &screens)
{
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(anchor.center());
    return placeOnScreens(frame, screens, size);
}

QRect firstStartFrame(const QRect &screen, const QSize &minimum)
{
    const QSize size =
        QSize(screen.width() * 4 / 5, screen.height() * 4 / 5).boundedTo(QSize(1440, 900)).expandedTo(minimum);
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(screen.center());
    return placeOnScreens(frame, {screen}, minimum);
}

} // namespace obre
