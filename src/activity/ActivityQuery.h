#pragma once

#include "logging/AuditEvent.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>

#include <array>
#include <optional>

namespace obre {

// The time window of the activity list.
enum class ActivityTimeRange { all, today, week, month };
// The column the activity list is sorted by.
enum class ActivitySortColumn { date, subject, status, target, user };

QString toRaw(ActivityTimeRange range);
std::optional<ActivityTimeRange> activityTimeRangeFromRaw(const QString &raw);
QString toRaw(ActivitySortColumn column);
std::optional<ActivitySortColumn> activitySortColumnFromRaw(const QString &raw);
QList<ActivityTimeRange> allActivityTimeRanges();
QList<ActivitySortColumn> allActivitySortColumns();

// "Success", "Failed", "Cancelled", "Denied", "Started": the rows', the filter bar's and the
// status sort's word for a result.
QString resultLabel(AuditResult result);

// The clock and calendar a query runs against: now, and the local days around it.
struct ActivityClock {
    QDateTime now; // local time of the moment the query is made
    QLocale locale;

    static ActivityClock current();
    qint64 nowSecs() const { return now.toSecsSinceEpoch(); }
    // [start, end) of today and of yesterday in local time, as seconds since the epoch.
    qint64 todayStart() const;
    qint64 tomorrowStart() const;
    qint64 yesterdayStart() const;
};

// The filters of the view (the filter bar) and of the window (the sidebar).
struct ActivityViewFilters {
    QString searchText;
    std::optional<AuditCategory> category;
    std::optional<AuditSeverity> severity;
    std::optional<AuditResult> result;
    ActivityTimeRange timeRange = ActivityTimeRange::all;

    bool isActive() const
    {
        return !searchText.isEmpty() || category || severity || result || timeRange != ActivityTimeRange::all;
    }
    bool operator==(const ActivityViewFilters &) const = default;
};
struct ActivityExternalFilters {
    std::optional<AuditCategory> category;
    std::optional<AuditResult> result;
    ActivityTimeRange timeRange = ActivityTimeRange::all;
    bool operator==(const ActivityExternalFilters &) const = default;
};

// A text as the search compares it: lower-cased, canonically equivalent characters made one.
QString searchForm(const QString &text);

// The filter a query applies, once the view's and the window's choices are joined: the filter
// bar's category and result win over the sidebar's, the sidebar's time range over the bar's.
struct ActivityFilter {
    std::optional<AuditCategory> category;
    std::optional<AuditSeverity> severity;
    std::optional<AuditResult> result;
    std::optional<qint64> fromSecs; // inclusive
    std::optional<qint64> toSecs;   // exclusive
    QString search;                 // in its searchForm; empty: no search

    static ActivityFilter join(const ActivityViewFilters &view, const ActivityExternalFilters &external,
                               const ActivityClock &clock);
    bool passesIndexed(AuditCategory c, AuditSeverity s, AuditResult r, qint64 secs) const;
    bool matchesSearch(const AuditEvent &event) const;
    bool passes(const AuditEvent &event) const;
    bool operator==(const ActivityFilter &) const = default;
};

// The day titles of the list: "Today", "Yesterday", else the weekday, month and day in the
// clock's locale. Not thread-safe (it keeps a cache): one per worker.
class DayTitles {
public:
    explicit DayTitles(const ActivityClock &clock);
    QString title(qint64 secs);
    // "Wednesday, Mar 4, 2026": the date line of a day header.
    static QString fullDate(qint64 secs, const QLocale &locale);

private:
    QDate m_today;
    QLocale m_locale;
    qint64 m_cachedStart = 1;
    qint64 m_cachedEnd = 0;
    QString m_cachedTitle;
    QHash<QDate, QString> m_titles;
};

// "Mar 4, 2026 at 9:05:07 AM": an event's time to the second in the locale's words, local time.
QString detailsTimeText(const QDateTime &time, const QLocale &locale);
// "42 secs ago", "1 min ago", "3h ago", "2d ago". Times in milliseconds: the age is the whole
// seconds between them, its fraction dropped toward zero (a future event reads negative).
QString relativeAgeText(qint64 eventMs, qint64 nowMs);
// The secondary line of the target column: "duration", else "elapsed", else "IP " and "ip",
// else "commit".
std::optional<QString> detailHint(const AuditEvent &event);
// "[Category] action · message · Result".
QString eventSummary(const AuditEvent &event);
// The pretty-printed JSON of one event, as "Copy JSON" gives it.
QString eventJson(const AuditEvent &event);

// A summary card's trend line and its colour.
QString trendText(qint64 value, qint64 yesterday, bool tallyOnly);
QString trendColorHex(qint64 value, qint64 yesterday, bool tallyOnly);
// "1 event", "12 events".
QString eventCountText(qint64 count);

} // namespace obre
