#include "core/OBRETime.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace obre::OBRETime {

namespace {

// The locale's long date without the weekday, e.g. "MMMM d, yyyy".
QString longDateFormat(const QLocale &locale)
{
    static const QRegularExpression weekday(QStringLiteral("[,\\s]*dddd[,\\s]*"));
    QString format = locale.dateFormat(QLocale::LongFormat);
    const auto match = weekday.match(format);
    if (match.hasMatch()) {
        // Keep a separator only where the weekday stood between two other fields.
        const bool inside = match.capturedStart() > 0 && match.capturedEnd() < format.size();
        format.replace(match.capturedStart(), match.capturedLength(), inside ? QStringLiteral(" ") : QString());
    }
    return format.trimmed();
}

// The medium style: the long date with abbreviated month names, e.g. "MMM d, yyyy".
QString mediumDateFormat(const QLocale &locale)
{
    return longDateFormat(locale).replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
}

QString localText(const QDateTime &date, const QString &format)
{
    return QLocale().toString(date.toLocalTime(), format);
}

} // namespace

std::optional<QDateTime> parseISO(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):(["
                                                           "0-9]{2})(?:\\.([0-9]+))?(Z|([+-])([0-9]{2}):([0-9]{2}))$"));
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int ms = m.hasCaptured(7) ? m.captured(7).left(3).leftJustified(3, u'0').toInt() : 0;
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offset = 0;
    if (m.captured(8) != u"Z") {
        const int hours = m.captured(10).toInt();
        const int minutes = m.captured(11).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offset = (hours * 3600 + minutes * 60) * (m.captured(9) == u"-" ? -1 : 1);
    }
    const QDateTime moment(date, time, QTimeZone(offset));
    if (!moment.isValid())
        return std::nullopt;
    return moment.toUTC();
}

QString text(const QString &isoText, Style style, const QDateTime &now)
{
    if (style == Style::raw)
        return isoText.isEmpty() ? missing : isoText;
    return format(parseISO(isoText), style, now);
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
    case Style::raw:
        break;
    }
    return date->toUTC().toString(Qt::ISODate);
}

QString relativeText(const QDateTime &date, bool isShort, const QDateTime &now)
{
    const double interval = double(date.msecsTo(now)) / 1000.0;
    const double d = std::fabs(interval);
    if (d > 31'536'000.0)
        return compactText(date);
    qint64 count;
    char16_t unit;
    if (d < 60) {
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
    const QDateTime local = date.toLocalTime();
    return locale.toString(local, mediumDateFormat(locale)) + QStringLiteral(", ")
        + locale.toString(local, locale.timeFormat(QLocale::ShortFormat));
}

QString fullText(const QDateTime &date)
{
    const QLocale locale;
    const QDateTime local = date.toLocalTime();
    return locale.toString(local, longDateFormat(locale)) + QStringLiteral(", ")
        + locale.toString(local, locale.timeFormat(QLocale::LongFormat));
}

} // namespace obre::OBRETime
