#include "logging/SyslogFormatter.h"
#include "TestRegistry.h"
#include "logging/AuditEvent.h"

#include <QCoreApplication>
#include <QTest>

using namespace obre;
using Options = SyslogFormatter::Options;

Q_DECLARE_METATYPE(obre::SyslogFormatter::Options)

class SyslogFormatterTest : public QObject {
    Q_OBJECT

    static AuditEvent baseEvent()
    {
        AuditEvent event;
        event.id = QUuid("{12345678-9abc-def0-1234-56789abcdef0}");
        event.timestamp = QDateTime(QDate(2025, 3, 4), QTime(9, 15, 0, 250), Qt::UTC);
        event.macUsername = "alice";
        event.machineName = "ws-01";
        event.category = AuditCategory::session;
        event.action = "session_deleted";
        event.severity = AuditSeverity::info;
        event.result = AuditResult::success;
        event.message = "Deleted session prod-db";
        return event;
    }

    static Options baseOptions()
    {
        Options options;
        options.appName = "OBRE";
        options.facility = 16;
        options.enterpriseId = "32473";
        options.procId = "4242";
        options.includeBOM = true;
        return options;
    }

    static QByteArray sd(const QByteArray &result = "success", const QByteArray &severity = "info",
                         const QByteArray &extra = {})
    {
        return "[obre@32473 eventId=\"12345678-9ABC-DEF0-1234-56789ABCDEF0\" category=\"session\" "
               "action=\"session_deleted\" result=\""
            + result + "\" severity=\"" + severity + "\" user=\"alice\"" + extra + " redacted=\"false\"]";
    }

    static QByteArray tail() { return QByteArray(" \xEF\xBB\xBF") + "Deleted session prod-db"; }

private slots:
    void formatsGoldenMessages_data()
    {
        QTest::addColumn<AuditEvent>("event");
        QTest::addColumn<Options>("options");
        QTest::addColumn<QByteArray>("expected");

        const QByteArray head = "2025-03-04T09:15:00.250Z ws-01 OBRE 4242 session_deleted ";
        AuditEvent e = baseEvent();
        Options o = baseOptions();
        QTest::newRow("success info") << e << o << "<134>1 " + head + sd() + tail();

        o.organization = "Acme \"Ops\" [EU]";
        QTest::newRow("organisation element")
            << e << o << "<134>1 " + head + sd() + "[obreMeta@32473 org=\"Acme \\\"Ops\\\" [EU\\]\"]" + tail();

        o.enterpriseId.clear();
        // Without an enterprise number no element goes: an SD-ID without "@" is IANA's.
        QTest::newRow("no enterprise number, no structured data") << e << o << "<134>1 " + head + "-" + tail();

        o = baseOptions();
        e.result = AuditResult::failure;
        e.severity = AuditSeverity::debug;
        QTest::newRow("failure outranks debug") << e << o << "<131>1 " + head + sd("failure", "debug") + tail();

        e = baseEvent();
        e.result = AuditResult::denied;
        QTest::newRow("denied") << e << o << "<132>1 " + head + sd("denied") + tail();
        e.result = AuditResult::cancelled;
        QTest::newRow("cancelled") << e << o << "<133>1 " + head + sd("cancelled") + tail();
        e.result = AuditResult::success;
        e.severity = AuditSeverity::critical;
        QTest::newRow("critical") << e << o << "<130>1 " + head + sd("success", "critical") + tail();

        e = baseEvent();
        e.result = AuditResult::started;
        e.severity = AuditSeverity::warning;
        o.facility = 23;
        QTest::newRow("started warning, local7") << e << o << "<188>1 " + head + sd("started", "warning") + tail();

        e = baseEvent();
        o = baseOptions();
        e.message.clear();
        QTest::newRow("empty message ends after the structured data") << e << o << "<134>1 " + head + sd();
        o.enterpriseId.clear();
        QTest::newRow("empty message without structured data") << e << o << "<134>1 " + head + "-";

        e = baseEvent();
        o = baseOptions();
        o.includeBOM = false;
        QTest::newRow("no byte-order mark") << e << o << "<134>1 " + head + sd() + " Deleted session prod-db";

        // Header fields keep printable ASCII only, cut to their limits; "-" when nothing is left.
        o = baseOptions();
        e.machineName = "ws 01\t";
        o.appName = QString(60, 'A');
        e.action = "bulk delete of every session in group Alpha";
        QByteArray actionHead =
            "<134>1 2025-03-04T09:15:00.250Z ws01 " + QByteArray(48, 'A') + " 4242 bulkdeleteofeverysessioningroupA ";
        QByteArray actionSd = sd();
        actionSd.replace("action=\"session_deleted\"", "action=\"bulk delete of every session in group Alpha\"");
        QTest::newRow("header fields filtered and cut") << e << o << actionHead + actionSd + tail();

        // A date outside the four-digit years has no RFC 3339 form: the timestamp is nil.
        const QByteArray rest = " ws-01 OBRE 4242 session_deleted " + sd() + tail();
        e = baseEvent();
        o = baseOptions();
        e.timestamp = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
        QTest::newRow("first moment of year 1") << e << o << "<134>1 0001-01-01T00:00:00.000Z" + rest;
        e.timestamp = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
        QTest::newRow("last moment of year 9999") << e << o << "<134>1 9999-12-31T23:59:59.999Z" + rest;
        e.timestamp = QDateTime(QDate(0, 12, 31), QTime(23, 59, 59), Qt::UTC);
        QTest::newRow("year 0") << e << o << "<134>1 -" + rest;
        e.timestamp = QDateTime(QDate(-44, 3, 15), QTime(12, 0), Qt::UTC);
        QTest::newRow("before year 1") << e << o << "<134>1 -" + rest;
        e.timestamp = QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC);
        QTest::newRow("year 10000") << e << o << "<134>1 -" + rest;
        e.timestamp = QDateTime();
        QTest::newRow("no date") << e << o << "<134>1 -" + rest;

        e = baseEvent();
        o = baseOptions();
        e.machineName = QString::fromUtf8("рабочая-станция");
        o.appName.clear();
        QTest::newRow("nothing printable becomes nil")
            << e << o << "<134>1 2025-03-04T09:15:00.250Z - - 4242 session_deleted " + sd() + tail();
        e.machineName.reset();
        o.hostname = "collector-side";
        o.procId = "p 1";
        QTest::newRow("hostname and procid options")
            << e << o << "<134>1 2025-03-04T09:15:00.250Z collector-side - p1 session_deleted " + sd() + tail();

        // Optional parameters, escaping, and only the listed detail keys in code-point order.
        e = baseEvent();
        o = baseOptions();
        e.fullUserName = "Alice Doe";
        e.targetType = AuditTargetType::host;
        e.targetName = "C:\\dir \"x\" [y] a=b]";
        e.targetId = QUuid("{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}");
        e.environment = "PROD";
        e.tabKind = "terminal";
        e.sidebarSection = "sessions";
        e.errorMessage = "boom";
        e.redacted = true;
        e.details = {{"status", "ok"}, {"host", "db-1"},  {"password", "hunter2"},
                     {"name", ""},     {"steps_ok", "3"}, {"stepsOk", "x"}};
        QByteArray full = "[obre@32473 eventId=\"12345678-9ABC-DEF0-1234-56789ABCDEF0\" category=\"session\" "
                          "action=\"session_deleted\" result=\"success\" severity=\"info\" user=\"alice\" "
                          "userFull=\"Alice Doe\" targetType=\"host\" target=\"C:\\\\dir \\\"x\\\" [y\\] a=b\\]\" "
                          "targetId=\"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE\" environment=\"PROD\" redacted=\"true\" "
                          "host=\"db-1\" status=\"ok\" steps_ok=\"3\"]";
        QTest::newRow("optional fields, escaping, forwarded details") << e << o << "<134>1 " + head + full + tail();

        e.fullUserName = "";
        e.targetName = "";
        e.environment = "";
        e.targetType.reset();
        e.targetId.reset();
        e.details.clear();
        e.redacted = false;
        QTest::newRow("empty optional texts are left out") << e << o << "<134>1 " + head + sd() + tail();
    }

    void formatsGoldenMessages()
    {
        QFETCH(AuditEvent, event);
        QFETCH(Options, options);
        QFETCH(QByteArray, expected);
        QCOMPARE(SyslogFormatter::format(event, options), expected);
    }

    void framesByByteCount()
    {
        AuditEvent event = baseEvent();
        event.message = QString::fromUtf8("café");
        const QByteArray message = SyslogFormatter::format(event, baseOptions());
        const QByteArray framed = SyslogFormatter::frame(message);
        // "é" counts two bytes and the byte-order mark three.
        const QByteArray expectedCount = QByteArray::number(message.size());
        QCOMPARE(framed, expectedCount + ' ' + message);
        QCOMPARE(message.size(),
                 (SyslogFormatter::format(baseEvent(), baseOptions()).size()
                  - QByteArray("Deleted session prod-db").size() + 5));
        QVERIFY(message.endsWith("\xEF\xBB\xBF"
                                 "caf\xC3\xA9"));
    }

    void usesThisProcessWhenNoProcIdIsGiven()
    {
        Options options = baseOptions();
        options.procId.reset();
        const QByteArray message = SyslogFormatter::format(baseEvent(), options);
        QVERIFY(
            message.contains(" OBRE " + QByteArray::number(QCoreApplication::applicationPid()) + " session_deleted "));
    }

    void forwardsExactlyTheListedKeysInOrder()
    {
        const QStringList &keys = SyslogFormatter::forwardedDetailKeys();
        QCOMPARE(keys.size(), 68);
        QCOMPARE(keys.first(), QString("approver"));
        QCOMPARE(keys.last(), QString("vaultPath"));
        QVERIFY(keys.indexOf("steps") < keys.indexOf("steps_cancelled"));
        QVERIFY(!keys.contains("password"));
    }
};

OBRE_TEST(SyslogFormatterTest)
#include "SyslogFormatterTest.moc"
