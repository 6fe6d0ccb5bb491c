/*
 * Drives the time helpers with tables of texts and moments and compares what they read or write
 * with fixed answers. Each data function fills rows that the test function of the same base name
 * fetches by column name, and the whole-seconds check reuses the parsing table. Calls that depend
 * on the present receive the same fixed instant, so elapsed times never drift. Local clock times
 * and wording also rest on the process-wide zone and default locale, which are set before the
 * first case and put back after the last.
 */
#include "core/OBRETime.h"
#include "TestRegistry.h"

#include <QLocale>
#include <QTest>
#include <QTimeZone>

#include <ctime>

using namespace obre;
using Style = OBRETime::Style;

// Texts in a pinned locale (en_US) and time zone (Europe/Berlin), against a fixed "now".
class OBRETimeTest : public QObject {
    Q_OBJECT

    QByteArray m_savedTz;
    // Needed beside the saved bytes because qgetenv returns an empty array both for an unset
    // variable and for one set to nothing.
    bool m_hadTz = false;
    QLocale m_savedLocale;

    // Wednesday 2025-06-18 10:00 in Berlin (UTC+2).
    static QDateTime now() { return QDateTime(QDate(2025, 6, 18), QTime(8, 0), QTimeZone::utc()); }

private slots:
    // Qt Test calls this once before the first test function. The old values are read before
    // anything is overwritten, and tzset makes the C library take up the new TZ.
    void initTestCase()
    {
        m_hadTz = qEnvironmentVariableIsSet("TZ");
        m_savedTz = qgetenv("TZ");
        m_savedLocale = QLocale();
        qputenv("TZ", "Europe/Berlin");
        ::tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Qt Test calls this once after the last test function, so whatever runs later in the process
    // gets its former zone and locale back.
    void cleanupTestCase()
    {
        if (m_hadTz)
            qputenv("TZ", m_savedTz);
        else
            qunsetenv("TZ");
        ::tzset();
        QLocale::setDefault(m_savedLocale);
    }

    // An invalid QDateTime in the second column marks a text that must be refused.
    void parseISO_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("moment");
        const QDateTime base(QDate(2025, 3, 1), QTime(9, 15, 42), QTimeZone::utc());
        QTest::newRow("Z") << "2025-03-01T09:15:42Z" << base;
        QTest::newRow("fractions") << "2025-03-01T09:15:42.250Z" << base.addMSecs(250);
        // 10:15:42 less the one hour of offset is 09:15:42 UTC, the base moment.
        QTest::newRow("offset") << "2025-03-01T10:15:42+01:00" << base;
        QTest::newRow("no zone") << "2025-03-01T09:15:42" << QDateTime();
        QTest::newRow("offset without colon") << "2025-03-01T10:15:42+0100" << QDateTime();
        QTest::newRow("date only") << "2025-03-01" << QDateTime();
        QTest::newRow("bad month") << "2025-13-01T09:15:42Z" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
        // Fractions count to the millisecond, never rounded up; a dot needs a digit.
        QTest::newRow("one fraction digit") << "2025-03-01T09:15:42.5Z" << base.addMSecs(500);
        // The fraction is 123.999999 ms; rounding would give 124.
        QTest::newRow("nanoseconds cut to ms") << "2025-03-01T09:15:42.123999999Z" << base.addMSecs(123);
        QTest::newRow("dot without digits") << "2025-03-01T09:15:42.Z" << QDateTime();
        // A negative offset is added back: 04:15:42.75 plus five hours is 09:15:42.75 UTC.
        QTest::newRow("fraction with offset") << "2025-03-01T04:15:42.75-05:00" << base.addMSecs(750);
        // Offsets move the moment either way, across a day; none is beyond 14 hours.
        QTest::newRow("negative offset") << "2025-02-28T23:45:42-09:30" << base;
        QTest::newRow("14 hours ahead") << "2025-03-01T23:15:42+14:00" << base;
        QTest::newRow("zero negative offset") << "2025-03-01T09:15:42-00:00" << base;
        // Taking 14:01 from 23:16:42 would land exactly on the base moment, so it is the offset
        // alone that gets this text refused.
        QTest::newRow("offset beyond 14 hours") << "2025-03-01T23:16:42+14:01" << QDateTime();
        QTest::newRow("offset minutes 60") << "2025-03-01T09:15:42+01:60" << QDateTime();
        QTest::newRow("offset cut short") << "2025-03-01T09:15:42+01" << QDateTime();
        // Each field within its range, by the calendar.
        QTest::newRow("leap day") << "2024-02-29T00:00:00Z"
                                  << QDateTime(QDate(2024, 2, 29), QTime(0, 0), QTimeZone::utc());
        QTest::newRow("no leap day") << "2025-02-29T00:00:00Z" << QDateTime();
        QTest::newRow("year zero") << "0000-01-01T00:00:00Z" << QDateTime();
        // One millisecond before the epoch, so the count of milliseconds is negative.
        QTest::newRow("before the epoch")
            << "1969-12-31T23:59:59.999Z" << QDateTime(QDate(1970, 1, 1), QTime(0, 0), QTimeZone::utc()).addMSecs(-1);
        QTest::newRow("hour 24") << "2025-03-01T24:00:00Z" << QDateTime();
        QTest::newRow("second 60") << "2025-03-01T09:15:60Z" << QDateTime();
        // The exact shape, nothing around it.
        QTest::newRow("lower-case z") << "2025-03-01T09:15:42z" << QDateTime();
        QTest::newRow("space for T") << "2025-03-01 09:15:42Z" << QDateTime();
        QTest::newRow("one-digit month") << "2025-3-01T09:15:42Z" << QDateTime();
        QTest::newRow("sign in a field") << "2025-+3-01T09:15:42Z" << QDateTime();
        // U+0661 is a digit to Unicode, and QChar::isDigit accepts it, but only ASCII 0 to 9 may
        // count here.
        QTest::newRow("non-ASCII digit") << QStringView(u"2025-03-0\u0661T09:15:42Z").toString() << QDateTime();
        QTest::newRow("leading space") << " 2025-03-01T09:15:42Z" << QDateTime();
        QTest::newRow("text after") << "2025-03-01T09:15:42Zx" << QDateTime();
        QTest::newRow("newline after") << "2025-03-01T09:15:42Z\n" << QDateTime();
        QTest::newRow("garbage") << "not a date at all, really" << QDateTime();
    }

    void parseISO()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, moment);
        const auto parsed = OBRETime::parseISO(text);
        // A refused text becomes an invalid QDateTime, which equals the invalid one in the table.
        // Valid ones compare as instants, whatever zone they carry.
        QCOMPARE(parsed.value_or(QDateTime()), moment);
    }

    // Only the one form Kubernetes writes reads as whole seconds, and those read back exactly.
    void wholeSeconds_data() { parseISO_data(); }

    void wholeSeconds()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, moment);
        // The expected moment is written back in UTC and must match the input character for
        // character. A text with +01:00 or .250 comes back as 09:15:42Z and so differs; of the
        // table's rows, only "Z" and "leap day" pass.
        const bool wholeForm = moment.isValid() && moment.toUTC().toString(u"yyyy-MM-dd'T'HH:mm:ss'Z'") == text;
        const auto seconds = OBRETime::wholeSeconds(text);
        QCOMPARE(seconds.has_value(), wholeForm);
        if (seconds) {
            QCOMPARE(*seconds, moment.toSecsSinceEpoch());
            QCOMPARE(OBRETime::wholeSecondsText(*seconds), text);
        }
    }

    void textOfMissingOrRaw_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Style>("style");
        QTest::addColumn<QString>("expected");
        for (Style style :
             {Style::relative, Style::relativeShort, Style::compact, Style::absoluteShort, Style::full, Style::raw})
            QTest::addRow("empty, style %d", int(style)) << "" << style << "—";
        QTest::newRow("raw keeps any text") << "not a date" << Style::raw << "not a date";
        // The same text with a Z would be one hour before now; without a zone it names no moment.
        QTest::newRow("no zone gives dash") << "2025-06-18T07:00:00" << Style::relative << "—";
        // Raw text passes through with its own offset and is not rewritten to UTC.
        QTest::newRow("raw of a date") << "2025-06-18T09:00:00+02:00" << Style::raw << "2025-06-18T09:00:00+02:00";
        QTest::newRow("relative") << "2025-06-18T07:00:00Z" << Style::relative << "1h ago";
        // Berlin is at UTC+1 on March 1, not the UTC+2 of the fixed now, so 09:15 UTC shows as
        // 10:15.
        QTest::newRow("compact") << "2025-03-01T09:15:42Z" << Style::compact << "Mar 1, 2025, 10:15 AM";
    }

    void textOfMissingOrRaw()
    {
        QFETCH(QString, text);
        QFETCH(Style, style);
        QTEST(OBRETime::text(text, style, now()), "expected");
    }

    void formatStyles()
    {
        QCOMPARE(OBRETime::format(std::nullopt, Style::full, now()), "—");
        const QDateTime moment(QDate(2025, 3, 1), QTime(9, 15, 42), QTimeZone::utc());
        QCOMPARE(OBRETime::format(moment, Style::raw, now()), "2025-03-01T09:15:42Z");
        // Formatting a moment as raw drops the half second, whereas raw text given as a string is
        // kept whole.
        QCOMPARE(OBRETime::format(moment.addMSecs(500), Style::raw, now()), "2025-03-01T09:15:42Z");
        // The year is left out because it is the same as that of now.
        QCOMPARE(OBRETime::format(moment, Style::absoluteShort, now()), "Mar 1");
        // Only the start is compared, which leaves open what follows the seconds.
        const QString full = OBRETime::format(moment, Style::full, now());
        QVERIFY2(full.startsWith("March 1, 2025, 10:15:42 AM"), qPrintable(full));
    }

    // A column of times: seconds shown, the time zone's name left out, in the locale's form.
    void timeOfDayText()
    {
        // Already local time, so 9:15:42 is expected without any shift.
        const QDateTime moment(QDate(2025, 3, 1), QTime(9, 15, 42), Qt::LocalTime);
        const QString american = OBRETime::timeOfDayText(moment);
        QVERIFY2(american.startsWith(u"9:15:42") && american.endsWith(u"AM"), qPrintable(american));
        const QLocale american_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString german = OBRETime::timeOfDayText(moment);
        // Restored before the comparison, since a failing QCOMPARE returns at once and would leave
        // German set for the later tests.
        QLocale::setDefault(american_);
        QCOMPARE(german, QStringLiteral("09:15:42"));
    }

    // Positive seconds lie in the past, negative ones in the future. Units are cut, not rounded:
    // 3599 s is 59m and 86399 s is 23h.
    void relativeText_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("longForm");
        QTest::addColumn<QString>("shortForm");
        QTest::newRow("3s ago") << qint64(3) << "just now"
                                << "3s";
        // The short form gives the bare distance, so past and future read alike.
        QTest::newRow("3s ahead") << qint64(-3) << "just now"
                                  << "3s";
        QTest::newRow("5s ago") << qint64(5) << "5s ago"
                                << "5s";
        QTest::newRow("59s") << qint64(59) << "59s ago"
                             << "59s";
        QTest::newRow("60s") << qint64(60) << "1m ago"
                             << "1m";
        QTest::newRow("3599s") << qint64(3599) << "59m ago"
                               << "59m";
        QTest::newRow("3600s") << qint64(3600) << "1h ago"
                               << "1h";
        QTest::newRow("86399s") << qint64(86399) << "23h ago"
                                << "23h";
        QTest::newRow("86400s") << qint64(86400) << "1d ago"
                                << "1d";
        // 365 times 86400 s is the last distance still told in days.
        QTest::newRow("365 days") << qint64(31'536'000) << "365d ago"
                                  << "365d";
        QTest::newRow("2h ahead") << qint64(-7200) << "in 2h"
                                  << "2h";
        // 365 days and one second before 10:00:00 is 9:59:59 on June 18, 2024; the seconds are
        // dropped, not rounded up to 10:00. Both forms give way to the same date.
        QTest::newRow("one second past 365 days") << qint64(31'536'001) << "Jun 18, 2024, 9:59 AM"
                                                  << "Jun 18, 2024, 9:59 AM";
    }

    void relativeText()
    {
        QFETCH(qint64, secondsAgo);
        const QDateTime moment = now().addSecs(-secondsAgo);
        QTEST(OBRETime::relativeText(moment, false, now()), "longForm");
        QTEST(OBRETime::relativeText(moment, true, now()), "shortForm");
    }

    void absoluteShortText_data()
    {
        // Local Berlin moments; now is Wednesday 2025-06-18 10:00.
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("expected");
        const QTimeZone berlin("Europe/Berlin");
        const auto at = [&](int y, int m, int d, int h, int min) {
            return QDateTime(QDate(y, m, d), QTime(h, min), berlin);
        };
        QTest::newRow("earlier today") << at(2025, 6, 18, 0, 5) << "Today";
        QTest::newRow("later today") << at(2025, 6, 18, 23, 0) << "Today";
        // Ten hours and a minute before now, yet on the previous calendar day: the date decides,
        // not the elapsed hours.
        QTest::newRow("yesterday") << at(2025, 6, 17, 23, 59) << "Yesterday";
        QTest::newRow("three days ago") << at(2025, 6, 15, 12, 0) << "Sunday";
        // 22 hours ahead gives the weekday's name; the next row, 25 hours ahead on the same day,
        // gives a date.
        QTest::newRow("tomorrow within 24h") << at(2025, 6, 19, 8, 0) << "Thursday";
        QTest::newRow("more than 24h ahead") << at(2025, 6, 19, 11, 0) << "Jun 19";
        // The year appears once it differs from that of now, in either direction.
        QTest::newRow("ahead into next year") << at(2026, 1, 2, 9, 0) << "Jan 2, 2026";
        QTest::newRow("ten days ago") << at(2025, 6, 8, 10, 0) << "Jun 8";
        QTest::newRow("previous year") << at(2024, 12, 31, 10, 0) << "Dec 31, 2024";
    }

    void absoluteShortText()
    {
        QFETCH(QDateTime, moment);
        QTEST(OBRETime::absoluteShortText(moment, now()), "expected");
    }
};

OBRE_TEST(OBRETimeTest)
#include "OBRETimeTest.moc"
