/*
 * Turns ISO date-time text into UTC moments or epoch seconds, and moments into display text.
 * Unless the style is raw, text() parses first and hands the result to format(), which picks a
 * writer by style; the relative writer falls back to the compact one for distant moments. A failed
 * parse travels as an empty optional and becomes the placeholder only in format(). The compact,
 * full and time-of-day writers share one mutex-guarded cache of locale patterns.
 */
#include "core/OBRETime.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <memory>
#include <mutex>

namespace obre::OBRETime {

namespace {

// The locale's long date without the weekday, e.g. "MMMM d, yyyy".
QString longDateFormat(const QLocale &locale)
{
    // Takes the commas and spaces on both sides along with the weekday: "dddd, MMMM d, yyyy" loses
    // "dddd, " and leaves "MMMM d, yyyy".
    static const QRegularExpression weekday(QStringLiteral("[,\\s]*dddd[,\\s]*"));
    QString format = locale.dateFormat(QLocale::LongFormat);
    const auto match = weekday.match(format);
    if (match.hasMatch()) {
        // Keep a separator only where the weekday stood between two other fields.
        const bool inside = match.capturedStart() > 0 && match.capturedEnd() < format.size();
        // Without the space, a weekday between two fields would leave them run together, since its
        // separators were matched too.
        format.replace(match.capturedStart(), match.capturedLength(), inside ? QStringLiteral(" ") : QString());
    }
    return format.trimmed();
}

// The medium style: the long date with abbreviated month names, e.g. "MMM d, yyyy".
QString mediumDateFormat(const QLocale &locale)
{
    return longDateFormat(locale).replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
}

// The display formats worked out from the user's locale: made once and kept, made again only
// when the locale changes, so that a view of many dates does not rebuild them for each one.
struct DisplayFormats {
    QString localeName;
    QString compact; // medium date, short time
    QString full;    // long date, long time
    QString timeOfDay;
};

// Handing out a shared pointer to const lets a caller go on reading its formats after another
// thread has replaced the kept ones.
std::shared_ptr<const DisplayFormats> displayFormats(const QLocale &locale)
{
    static std::mutex guard;
    static std::shared_ptr<const DisplayFormats> kept;
    const QString name = locale.bcp47Name() + u'|' + locale.name();
    // Held over the check, the rebuild and the copy of the pointer on return, so no thread reads
    // the pointer while another assigns it.
    const std::lock_guard lock(guard);
    if (!kept || kept->localeName != name) {
        auto made = std::make_shared<DisplayFormats>();
        made->localeName = name;
        made->compact = mediumDateFormat(locale) + QStringLiteral(", ") + locale.timeFormat(QLocale::ShortFormat);
        made->full = longDateFormat(locale) + QStringLiteral(", ") + locale.timeFormat(QLocale::LongFormat);
        // The long form is the one with seconds; its zone name ("t", "tttt", maybe in brackets)
        // would not fit a column of times and says nothing a local time needs.
        QString timeOfDay = locale.timeFormat(QLocale::LongFormat);
        // "h:mm:ss AP t" becomes "h:mm:ss AP", and "HH:mm:ss (t)" becomes "HH:mm:ss". A zone
        // written first leaves a leading space, which the trim below removes.
        timeOfDay.remove(QRegularExpression(QStringLiteral("\\s*\\(?t+\\)?")));
        made->timeOfDay = timeOfDay.trimmed();
        kept = std::move(made);
    }
    return kept;
}

QString localText(const QDateTime &date, const QString &format)
{
    return QLocale().toString(date.toLocalTime(), format);
}

} // namespace

std::optional<QDateTime> parseISO(QStringView text)
{
    // "YYYY-MM-DDTHH:MM:SS" at fixed places, then an optional fraction and the zone.
    constexpr qsizetype fixed = 19;
    // At least one character must follow the seconds, which also keeps every fixed index below, up
    // to 19, within the text.
    if (text.size() < fixed + 1)
        return std::nullopt;
    const auto digit = [&](qsizetype at) { return text[at] >= u'0' && text[at] <= u'9'; };
    bool bad = false;
    // A non-digit sets the shared flag and the sum goes on, so a result means nothing until the
    // flag has been tested.
    const auto number = [&](qsizetype at, qsizetype count) {
        int value = 0;
        for (qsizetype i = at; i < at + count; ++i) {
            bad = bad || !digit(i);
            value = value * 10 + (text[i].unicode() - u'0');
        }
        return value;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (bad || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':' || text[16] != u':')
        return std::nullopt;
    qsizetype at = fixed;
    int ms = 0;
    if (text[at] == u'.') {
        const qsizetype first = ++at;
        while (at < text.size() && digit(at)) {
            // Later digits are skipped but still have to be digits: ".123987" gives 123. The limit
            // also keeps a long fraction from overflowing the int.
            if (at - first < 3)
                ms = ms * 10 + (text[at].unicode() - u'0');
            ++at;
        }
        if (at == first)
            return std::nullopt;
        // Scales a short fraction up to milliseconds: ".5" reads as 5 and becomes 500.
        for (qsizetype given = at - first; given < 3; ++given)
            ms *= 10;
    }
    int offset = 0;
    // The exact size tests refuse trailing characters and come before the index reads, because a
    // fraction without a zone leaves the position at the end of the text.
    if (at + 1 == text.size() && text[at] == u'Z') {
        // UTC
    } else if (at + 6 == text.size() && (text[at] == u'+' || text[at] == u'-') && text[at + 3] == u':') {
        const int hours = number(at + 1, 2), minutes = number(at + 4, 2);
        // No time zone is further than 14 hours from UTC.
        constexpr int furthest = 14 * 3600;
        // The flag is tested again because the two offset numbers were read after the first test.
        // "+14:00" is 50400 seconds and passes, "+14:01" does not.
        if (bad || minutes > 59 || hours * 3600 + minutes * 60 > furthest)
            return std::nullopt;
        offset = (hours * 3600 + minutes * 60) * (text[at] == u'-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    const QDate date(year, month, day);
    // The number reader checks digits only, so ranges are checked here; February 30 and a leap
    // second of 60 are both refused.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    constexpr qint64 unixEpochDay = 2440588; // the Julian day of 1970-01-01
    // The offset is subtracted to reach UTC: 10:15:42+01:00 has offset 3600 and becomes 09:15:42.
    const qint64 seconds = (date.toJulianDay() - unixEpochDay) * 86400 + hour * 3600 + minute * 60 + second - offset;
    // Milliseconds are added forward even before 1970: 1969-12-31T23:59:59.250Z is -1 second, so
    // -1000 + 250 = -750.
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + ms, Qt::UTC);
}

QString text(const QString &isoText, Style style, const QDateTime &now)
{
    // Returned before parsing, so text that is no valid date still shows as it came.
    if (style == Style::raw)
        return isoText.isEmpty() ? missing : isoText;
    return format(parseISO(isoText), style, now);
}

std::optional<qint64> wholeSeconds(QStringView text)
{
    if (text.size() != 20 || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':' ||
        text[16] != u':' || text[19] != u'Z')
        return std::nullopt;
    // Gives -1 for a non-digit, which the range checks below turn into a refusal.
    const auto number = [&](qsizetype from, qsizetype length) -> int {
        int value = 0;
        for (qsizetype i = from; i < from + length; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    // Out-of-range fields must not roll over, or the text would not survive the round trip: second
    // 60 would come back as the next minute.
    if (year < 1000 || month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 59 || !QDate::isValid(year, month, day))
        return std::nullopt;
    constexpr qint64 unixEpochJulianDay = 2440588;
    return (QDate(year, month, day).toJulianDay() - unixEpochJulianDay) * 86400 + hour * 3600 + minute * 60 + second;
}

QString wholeSecondsText(qint64 seconds)
{
    // The quoted Z is literal text, so it is the UTC spec that makes it true.
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(u"yyyy-MM-dd'T'HH:mm:ss'Z'");
}

QString format(const std::optional<QDateTime> &date, Style style, const QDateTime &now)
{
    if (!date || !date->isValid())
        return missing;
    switch (style) {
    case Style::relative:
        return relativeText(*date, false, now);
    case Style::relativeShort:
        return relativeText(*date, true, now);
    case Style::compact:
        return compactText(*date);
    case Style::absoluteShort:
        return absoluteShortText(*date, now);
    case Style::full:
        return fullText(*date);
    // A moment carries no source text, so raw falls through to ISO in UTC, without milliseconds.
    case Style::raw:
        break;
    }
    return date->toUTC().toString(Qt::ISODate);
}

QString relativeText(const QDateTime &date, bool isShort, const QDateTime &now)
{
    // Positive for the past, negative for the future.
    const double interval = double(date.msecsTo(now)) / 1000.0;
    const double d = std::fabs(interval);
    // This is 365 days of 86400 seconds; exactly that much still reads "365d ago".
    if (d > 31'536'000.0)
        return compactText(date);
    qint64 count;
    char16_t unit;
    if (d < 60) {
        // Counts are cut, not rounded, here and in the larger units: 119 seconds is "1m".
        count = qint64(d);
        unit = u's';
    } else if (d < 3'600) {
        count = qint64(d / 60);
        unit = u'm';
    } else if (d < 86'400) {
        count = qint64(d / 3'600);
        unit = u'h';
    } else {
        count = qint64(d / 86'400);
        unit = u'd';
    }
    const QString amount = QString::number(count) + QChar(unit);
    // Leaves before the wording below, so the short form shows "3s" rather than "just now" and
    // does not tell past from future.
    if (isShort)
        return amount;
    if (d < 5)
        return QStringLiteral("just now");
    return interval > 0 ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
}

QString absoluteShortText(const QDateTime &date, const QDateTime &now)
{
    const QDateTime localDate = date.toLocalTime();
    const QDateTime localNow = now.toLocalTime();
    const QDate day = localDate.date();
    const QDate today = localNow.date();
    if (day == today)
        return QStringLiteral("Today");
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday");

    // Whole days from the moment to now, cut towards zero.
    qint64 days = day.daysTo(today);
    // With now at Friday 10:00, last Friday 15:00 is 7 calendar days back, but adding 7 days
    // passes now, so it counts as 6 and still gets a weekday name.
    if (days > 0 && localDate.addDays(days) > localNow)
        --days;
    else if (days < 0 && localDate.addDays(days) < localNow)
        ++days;
    if (days >= 0 && days <= 6)
        return localText(date, QStringLiteral("dddd"));
    if (day.year() == today.year())
        return localText(date, QStringLiteral("MMM d"));
    return localText(date, QStringLiteral("MMM d, yyyy"));
}

QString compactText(const QDateTime &date)
{
    const QLocale locale;
    return locale.toString(date.toLocalTime(), displayFormats(locale)->compact);
}

QString fullText(const QDateTime &date)
{
    const QLocale locale;
    return locale.toString(date.toLocalTime(), displayFormats(locale)->full);
}

QString timeOfDayFormat()
{
    // The result is copied out before the temporary shared pointer lets go of the formats.
    return displayFormats(QLocale())->timeOfDay;
}

QString timeOfDayText(const QDateTime &date)
{
    // Converted to local time before the date is dropped, since the time of day depends on the
    // zone.
    return QLocale().toString(date.toLocalTime().time(), timeOfDayFormat());
}

} // namespace obre::OBRETime
