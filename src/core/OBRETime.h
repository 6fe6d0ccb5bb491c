#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The one place moments become text, so the same moment reads the same in every view.
// Display texts use the current locale and the local time zone.
namespace obre::OBRETime {

enum class Style { relative, relativeShort, compact, absoluteShort, full, raw };

// ISO 8601 internet date-time with or without fractional seconds ("2025-03-01T09:15:42Z",
// "2025-03-01T10:15:42.250+01:00"); a text without a time zone is refused, and so is
// anything before or after the date-time. Fractions count to the millisecond, the rest cut
// off. Result in UTC. Allocates nothing: a scan may parse the dates of every pod.
std::optional<QDateTime> parseISO(QStringView text);

// The form Kubernetes writes its times in, UTC to the second ("2025-03-01T09:15:42Z"), as
// seconds since the epoch and back: nothing for any other text, so a text read as seconds
// always reads back as it came. Years 1000 to 9999.
std::optional<qint64> wholeSeconds(QStringView text);
QString wholeSecondsText(qint64 seconds);

// An ISO text in a style: "—" when it is empty or does not parse; `raw` gives it unchanged.
QString text(const QString &isoText, Style style, const QDateTime &now = QDateTime::currentDateTimeUtc());
// A moment in a style; "—" when there is none.
QString format(const std::optional<QDateTime> &date, Style style,
               const QDateTime &now = QDateTime::currentDateTimeUtc());

// "just now", "5m ago", "in 2h"; the short form "5m", "2h". Beyond 365 days the compact text.
QString relativeText(const QDateTime &date, bool isShort, const QDateTime &now = QDateTime::currentDateTimeUtc());
// "Today", "Yesterday", a weekday within the last week, else month and day (and year).
QString absoluteShortText(const QDateTime &date, const QDateTime &now = QDateTime::currentDateTimeUtc());

// Medium date with short time, and long date with long time (tooltips).
QString compactText(const QDateTime &date);
QString fullText(const QDateTime &date);

// The time of day alone, with seconds and without the time zone ("09:15:42", "9:15:42 AM"),
// and the locale's format for it (for a list of many times).
QString timeOfDayText(const QDateTime &date);
QString timeOfDayFormat();

inline const QString missing = QStringLiteral("—");

} // namespace obre::OBRETime
