#pragma once

#include <QColor>
#include <QString>

namespace obre {

// A hexadecimal colour at an opacity, as a style-sheet colour.
inline QString dashboardRgba(const QString &hex, double opacity)
{
    const QColor color(hex);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(opacity);
}

inline QColor dashboardColor(const QString &hex, double opacity = 1)
{
    QColor color(hex);
    color.setAlphaF(opacity);
    return color;
}

} // namespace obre
