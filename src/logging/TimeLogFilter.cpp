#include "TimeLogFilter.h"

namespace obre {

QString toRaw(TimeLogFilter filter)
{
    return timeLogFilters.toRaw(filter);
}

QList<TimeLogFilter> allTimeLogFilters()
{
    const auto values = timeLogFilters.values();
    return {values.begin(), values.end()};
}

std::optional<TimeLogFilter> timeLogFilterFromRaw(const QString &raw)
{
    return timeLogFilters.fromRaw(raw);
}

std::optional<QDateTime> cutoff(TimeLogFilter filter, const QDateTime &now)
{
    switch (filter) {
    case TimeLogFilter::all:
        return std::nullopt;
    case TimeLogFilter::hour1:
        return now.addSecs(-3600);
    case TimeLogFilter::hour6:
        return now.addSecs(-21600);
    case TimeLogFilter::day1:
        return now.addSecs(-86400);
    case TimeLogFilter::today:
        return now.toLocalTime().date().startOfDay();
    }
    return std::nullopt;
}

} // namespace obre
