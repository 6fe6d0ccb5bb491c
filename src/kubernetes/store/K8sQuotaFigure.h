#pragma once

#include "kubernetes/store/K8sUsageBar.h"

namespace obre {

// How a quota's used fraction (1.0: the hard limit reached) is shown: a whole percentage and a
// colour. The fraction is clamped first, so a used value far above a tiny hard limit, or one
// that is not a number, still prints as a whole number.
namespace quotaFigure {

// The fraction times 100, cut toward zero (0.999 shows 99).
inline qint64 percent(double fraction)
{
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
