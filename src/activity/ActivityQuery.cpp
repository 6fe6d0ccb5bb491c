/*
 * Decides which audit events a filter lets through, and turns events, times and counts into
 * display text. The choices of the view and of its surroundings are joined once into a filter with
 * epoch-second bounds and folded search text; each event is then judged by its cheap fields first
 * and its texts last. The current time comes in as a value, so everything computed from one clock
 * agrees on what today is. Days are local calendar days, with an inclusive start and an exclusive
 * end. Apart from the day titles, which remember earlier answers, the functions keep no changing
 * state.
 */
#include "activity/ActivityQuery.h"

#include "core/EnumTable.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

namespace obre {

namespace {
// The same table serves both directions of the conversion and the list of all values, so a new
// range needs its entry here; the sort columns below work alike.
constexpr EnumTable timeRanges{std::array{
    EnumEntry{ActivityTimeRange::all, "all"},
    EnumEntry{ActivityTimeRange::today, "today"},
    EnumEntry{ActivityTimeRange::week, "week"},
    EnumEntry{ActivityTimeRange::month, "month"},
}};
constexpr EnumTable sortColumns{std::array{
    EnumEntry{ActivitySortColumn::date, "date"},
    EnumEntry{ActivitySortColumn::subject, "subject"},
    EnumEntry{ActivitySortColumn::status, "status"},
    EnumEntry{ActivitySortColumn::target, "target"},
    EnumEntry{ActivitySortColumn::user, "user"},
}};

template<typename Table>
auto listOf(const Table &table)
{
    const auto values = table.values();
    return QList(values.begin(), values.end());
}

qint64 startOf(QDate date)
{
    // Local time. Where a clock change skips midnight, this is the first moment of the day that
    // exists.
    return date.startOfDay().toSecsSinceEpoch();
}
} // namespace

QString searchForm(const QString &text)
{
    // A composed "é" and an "e" followed by its combining accent are the same text to the search.
    return text.toLower().normalized(QString::NormalizationForm_C);
}

QString toRaw(ActivityTimeRange range)
{
    return timeRanges.toRaw(range);
}

std::optional<ActivityTimeRange> activityTimeRangeFromRaw(const QString &raw)
{
    return timeRanges.fromRaw(raw);
}

QString toRaw(ActivitySortColumn column)
{
    return sortColumns.toRaw(column);
}

std::optional<ActivitySortColumn> activitySortColumnFromRaw(const QString &raw)
{
    return sortColumns.fromRaw(raw);
}

QList<ActivityTimeRange> allActivityTimeRanges()
{
    return listOf(timeRanges);
}

QList<ActivitySortColumn> allActivitySortColumns()
{
    return listOf(sortColumns);
}

QString resultLabel(AuditResult result)
{
    switch (result) {
    case AuditResult::success:
        return QStringLiteral("Success");
    case AuditResult::failure:
        return QStringLiteral("Failed");
    case AuditResult::cancelled:
        return QStringLiteral("Cancelled");
    case AuditResult::denied:
        return QStringLiteral("Denied");
    // Leaves the switch for the shared return, which also gives a text to a value outside the
    // enum. Without a default, the compiler can still warn of an unhandled result.
    case AuditResult::started:
        break;
    }
    return QStringLiteral("Started");
}

ActivityClock ActivityClock::current()
{
    return {QDateTime::currentDateTime(), QLocale()};
}

qint64 ActivityClock::todayStart() const
{
    return startOf(now.date());
}

qint64 ActivityClock::tomorrowStart() const
{
    // Goes by the calendar instead of adding 86,400 seconds, as a day with a clock change has 23
    // or 25 hours.
    return startOf(now.date().addDays(1));
}

qint64 ActivityClock::yesterdayStart() const
{
    return startOf(now.date().addDays(-1));
}

ActivityFilter ActivityFilter::join(const ActivityViewFilters &view, const ActivityExternalFilters &external,
                                    const ActivityClock &clock)
{
    ActivityFilter f;
    // For category and result the view's own choice wins, and the external one only fills a gap.
    f.category = view.category ? view.category : external.category;
    f.result = view.result ? view.result : external.result;
    f.severity = view.severity;
    // The time range goes the other way round: an external range wins unless it is "all".
    const ActivityTimeRange range = external.timeRange != ActivityTimeRange::all ? external.timeRange : view.timeRange;
    switch (range) {
    case ActivityTimeRange::all:
        break;
    case ActivityTimeRange::today:
        f.fromSecs = clock.todayStart();
        f.toSecs = clock.tomorrowStart();
        break;
    case ActivityTimeRange::week:
        // A rolling span, not whole days: at 15:00 on a Friday it starts at 15:00 the Friday
        // before. It has no upper bound, so events recorded later still pass.
        f.fromSecs = clock.now.addDays(-7).toSecsSinceEpoch();
        break;
    case ActivityTimeRange::month:
        // addMonths keeps to valid dates: from 31 March it goes back to the last day of February.
        f.fromSecs = clock.now.addMonths(-1).toSecsSinceEpoch();
        break;
    }
    f.search = searchForm(view.searchText);
    return f;
}

// Needs only the four values passed in, so an entry can be ruled out without its whole event. An
// unset filter field lets everything through.
bool ActivityFilter::passesIndexed(AuditCategory c, AuditSeverity s, AuditResult r, qint64 secs) const
{
    if (category && *category != c)
        return false;
    if (severity && *severity != s)
        return false;
    if (result && *result != r)
        return false;
    if (fromSecs && secs < *fromSecs)
        return false;
    // The end is exclusive: an event at exactly tomorrow's midnight is not part of today.
    return !toSecs || secs < *toSecs;
}

bool ActivityFilter::matchesSearch(const AuditEvent &e) const
{
    if (search.isEmpty())
        return true;
    // Only the event's text is folded here, as join has already folded the search; an unfolded
    // "Prod" would never be found in "prod".
    const auto holds = [this](const QString &text) { return searchForm(text).contains(search); };
    // Each field is searched by itself, so a match cannot span two of them. A missing target name
    // counts as empty and matches nothing.
    return holds(e.message) || holds(e.action) || holds(e.targetName.value_or(QString())) || holds(e.macUsername)
        || holds(displayName(e.category));
}

bool ActivityFilter::passes(const AuditEvent &e) const
{
    // The cheap comparisons come first and spare most of the text folding when they fail.
    return passesIndexed(e.category, e.severity, e.result, e.timestamp.toSecsSinceEpoch()) && matchesSearch(e);
}

DayTitles::DayTitles(const ActivityClock &clock)
    : m_today(clock.now.date())
    , m_locale(clock.locale)
{
}

QString DayTitles::title(qint64 secs)
{
    // Neighbouring entries of a list sorted by date mostly share a day, so this answers them
    // without any date conversion.
    if (secs >= m_cachedStart && secs < m_cachedEnd)
        return m_cachedTitle;
    const QDate date = QDateTime::fromSecsSinceEpoch(secs).date();
    m_cachedStart = startOf(date);
    m_cachedEnd = startOf(date.addDays(1));
    if (date == m_today)
        m_cachedTitle = QStringLiteral("Today");
    else if (date == m_today.addDays(-1))
        m_cachedTitle = QStringLiteral("Yesterday");
    else {
        // Formatted titles are kept per date, for lists that jump between days. Today and
        // Yesterday are decided before this and are not stored.
        auto found = m_titles.constFind(date);
        if (found == m_titles.constEnd())
            found = m_titles.insert(date, m_locale.toString(date, QStringLiteral("dddd, MMM d")));
        m_cachedTitle = *found;
    }
    return m_cachedTitle;
}

QString DayTitles::fullDate(qint64 secs, const QLocale &locale)
{
    return locale.toString(QDateTime::fromSecsSinceEpoch(secs).date(), QStringLiteral("dddd, MMM d, yyyy"));
}

QString detailsTimeText(const QDateTime &time, const QLocale &locale)
{
    const QDateTime local = time.toLocalTime();
    // The locale's long time without its zone name: hours, minutes and seconds.
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
    // For example, "HH:mm:ss t" becomes "HH:mm:ss". The pattern takes the spaces before the zone
    // too, and trimmed removes what is left when the zone comes first.
    const QString clock = locale.timeFormat(QLocale::LongFormat).remove(zone).trimmed();
    return locale.toString(local.date(), QStringLiteral("MMM d, yyyy")) + QStringLiteral(" at ")
        + locale.toString(local.time(), clock);
}

QString relativeAgeText(qint64 eventMs, qint64 nowMs)
{
    // Whole units, rounded down at every step: 119 seconds are "1 min ago", and 7,199 are "1h
    // ago".
    const qint64 t = (nowMs - eventMs) / 1000;
    if (t <= 59)
        return QStringLiteral("%1 sec%2 ago").arg(t).arg(t == 1 ? QString() : QStringLiteral("s"));
    if (t <= 3599) {
        const qint64 m = t / 60;
        return QStringLiteral("%1 min%2 ago").arg(m).arg(m == 1 ? QString() : QStringLiteral("s"));
    }
    if (t <= 86399)
        return QStringLiteral("%1h ago").arg(t / 3600);
    return QStringLiteral("%1d ago").arg(t / 86400);
}

// The first key present wins, in the order duration, elapsed, ip, commit; an event with both a
// duration and an IP shows the duration. Only the IP gets a label.
std::optional<QString> detailHint(const AuditEvent &e)
{
    if (auto it = e.details.constFind(QStringLiteral("duration")); it != e.details.constEnd())
        return *it;
    if (auto it = e.details.constFind(QStringLiteral("elapsed")); it != e.details.constEnd())
        return *it;
    if (auto it = e.details.constFind(QStringLiteral("ip")); it != e.details.constEnd())
        return QStringLiteral("IP ") + *it;
    if (auto it = e.details.constFind(QStringLiteral("commit")); it != e.details.constEnd())
        return *it;
    return std::nullopt;
}

QString eventSummary(const AuditEvent &e)
{
    const QString dot = QStringLiteral(" \u00B7 ");
    return QLatin1Char('[') + displayName(e.category) + QStringLiteral("] ") + e.action + dot + e.message + dot
        + resultLabel(e.result);
}

QString eventJson(const AuditEvent &e)
{
    QByteArray text = QJsonDocument(e.toJson()).toJson(QJsonDocument::Indented);
    // Indented output ends in a line break, which is dropped so that the text ends with its
    // closing brace.
    if (text.endsWith('\n'))
        text.chop(1);
    // Slashes escaped as the exports write them; a slash stands only inside a string.
    text.replace("/", "\\/");
    return QString::fromUtf8(text);
}

QString trendText(qint64 value, qint64 yesterday, bool tallyOnly)
{
    if (tallyOnly)
        return (value == 0 ? QStringLiteral("No") : QString::number(value)) + QStringLiteral(" events tracked");
    // Also keeps the division below from having a zero divisor.
    if (yesterday == 0)
        return value != 0 ? QStringLiteral("New today") : QStringLiteral("No changes");
    const double change = double(value - yesterday) / double(yesterday) * 100.0;
    // Halves round away from zero: 5 after 8 is -37.5 and shows "-38% vs yesterday", while 15
    // after 12 shows "+25%". The minus sign comes with the number, so only the plus is added.
    const qint64 rounded = qint64(std::round(change));
    return (rounded > 0 ? QStringLiteral("+") : QString()) + QString::number(rounded) + QStringLiteral("% vs yesterday");
}

QString trendColorHex(qint64 value, qint64 yesterday, bool tallyOnly)
{
    // Grey also covers a yesterday of zero, where trendText may say "New today". The counts are
    // compared, not the rounded percentage: 1,001 after 1,000 is green although the text says 0%.
    if (tallyOnly || yesterday <= 0 || value == yesterday)
        return QStringLiteral("#A0A0A0");
    return value > yesterday ? QStringLiteral("#4ADE80") : QStringLiteral("#F87171");
}

QString eventCountText(qint64 count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" event") : QStringLiteral(" events"));
}

} // namespace obre
