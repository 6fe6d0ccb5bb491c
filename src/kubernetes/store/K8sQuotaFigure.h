#pragma once

#include "kubernetes/store/K8sUsageBar.h"

#include <cmath>

namespace obre {

// How a quota's used fraction (1.0: the hard limit reached) is shown: a whole percentage and a
// colour. A fraction whose percentage is not a number or does not fit a whole number (a used
// value vastly above a tiny hard limit) is clamped, so it still prints as one.
namespace quotaFigure {

// The fraction times 100, cut toward zero (0.999 shows 99, 150 times the limit 15000).
inline qint64 percent(double fraction)
{
    const double hundredfold = fraction * 100;
    if (std::isfinite(hundredfold) && std::abs(hundredfold) < 9.0e18)
        return qint64(hundredfold);
    return qint64(usageBar::sanitized(fraction) * 100);
}

// Chosen from the unrounded fraction: beyond the limit, at 95 % or more, at 80 % or more, below.
inline QRgb color(double fraction)
{
    const double f = usageBar::sanitized(fraction);
    if (f > 1.0)
        return 0xFFE11D48;
    if (f >= 0.95)
        return 0xFFF87171;
    if (f >= 0.8)
        return 0xFFF59E0B;
    return 0xFF22C55E;
}

} // namespace quotaFigure

} // namespace obre
