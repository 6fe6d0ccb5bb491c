#pragma once

#include "core/EnumTable.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace obre {

// The time windows of the console's filter bar, in the order the chips show them.
enum class TimeLogFilter { all, hour1, hour6, day1, today };

inline constexpr EnumTable timeLogFilters{std::array{
    EnumEntry{TimeLogFilter::all, "All"},
    EnumEntry{TimeLogFilter::hour1, "1h"},
    EnumEntry{TimeLogFilter::hour6, "6h"},
    EnumEntry{TimeLogFilter::day1, "24h"},
    EnumEntry{TimeLogFilter::today, "Today"},
}};

QString toRaw(TimeLogFilter filter);
// Only the exact raw value ("All", "1h", "6h", "24h", "Today") makes a filter.
std::optional<TimeLogFilter> timeLogFilterFromRaw(const QString &raw);
QList<TimeLogFilter> allTimeLogFilters();
// The oldest time a message may carry to be shown, or nothing for no limit. "Today" starts
// at local midnight of now's day.
std::optional<QDateTime> cutoff(TimeLogFilter filter, const QDateTime &now);

} // namespace obre
