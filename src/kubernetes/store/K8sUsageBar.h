#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

namespace obre {

// What a usage bar shows for a fraction of capacity (1.0 = 100 %). A fraction that is not a
// number, or infinite, or beyond any real use, is clamped first, so no figure overflows the
// whole number it is printed as.
namespace usageBar {

// Above 100 times the capacity a figure says nothing more.
inline constexpr double maxFraction = 100;

inline double sanitized(double fraction)
{
    if (std::isnan(fraction))
        return 0;
    return std::clamp(fraction, -maxFraction, maxFraction);
}

// The share of the bar that is filled, 0…1.
inline double filled(double fraction)
{
    return std::clamp(sanitized(fraction), 0.0, 1.0);
}

// The whole percentage, halves away from zero (0.125 gives 13).
inline qint64 percent(double fraction)
{
    return qint64(std::round(sanitized(fraction) * 100));
}

inline QRgb color(double fraction)
{
    const double f = sanitized(fraction);
    if (f < 0.5)
        return 0xFF34C759;
    if (f < 0.75)
        return 0xFF3B82F6;
    if (f < 0.9)
        return 0xFFF59E0B;
    return 0xFFF87171;
}

} // namespace usageBar

} // namespace obre
