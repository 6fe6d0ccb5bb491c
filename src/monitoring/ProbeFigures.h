#pragma once

#include <QtGlobal>

#include <cmath>
#include <optional>

// A figure a probe read that lies outside its range (a negative size, a share above 100 %) is
// not available: it is left out, never shown.
namespace obre::probefigures {

inline std::optional<double> inRange(std::optional<double> value, double low, double high)
{
    if (!value || !std::isfinite(*value) || *value < low || *value > high)
        return std::nullopt;
    return value;
}

inline std::optional<double> percent(std::optional<double> value)
{
    return inRange(value, 0, 100);
}

inline std::optional<double> nonNegative(std::optional<double> value)
{
    return inRange(value, 0, HUGE_VAL);
}

inline std::optional<qint64> nonNegative(std::optional<qint64> value)
{
    if (!value || *value < 0)
        return std::nullopt;
    return value;
}

// total − part, when both are figures and 0 ≤ part ≤ total.
inline std::optional<qint64> remainder(std::optional<qint64> total, std::optional<qint64> part)
{
    if (!total || !part || *part < 0 || *part > *total)
        return std::nullopt;
    return *total - *part;
}

} // namespace obre::probefigures
