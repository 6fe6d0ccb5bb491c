#include "TimeLogFilter.h"

namespace obre {

QString toRaw(TimeLogFilter filter)
{
    switch (filter) {
    case TimeLogFilter::all:
        return QStringLiteral("All");
    case TimeLogFilter::hour1:
        return QStringLiteral("1h");
    case TimeLogFilter::hour6:
        return QStringLiteral("6h");
    case TimeLogFilter::day1:
        return QStringLiteral("24h");
    case TimeLogFilter::today:
        return QStringLiteral("Today");
    }
    return {};
}

QList<TimeLogFilter> allTimeLogFilters()
{
    return {TimeLogFilter::all, TimeLogFilter::hour1, TimeLogFilter::hour6, TimeLogFilter::day1, TimeLogFilter::today};
}

std::optional<TimeLogFilter> timeLogFilterFromRaw(const QString &raw)
{
    for (TimeLogFilter filter : allTimeLogFilters())
        if (toRaw(filter) == raw)
            return filter;
    return std::nullopt;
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
