/*
 * Supplies the activity tests with a fixed clock and two kinds of sample events. Events from
 * fixtureEvent are placed relative to that clock and get a random id, so they suit queries and
 * counts. The golden events have fixed ids and UTC times, so text made from them can be compared
 * byte for byte.
 */
#include "ActivityFixture.h"

namespace obre::test {

ActivityClock fixedClock()
{
    return {QDateTime(QDate(2026, 3, 4), QTime(10, 0)), QLocale(QLocale::English, QLocale::UnitedStates)};
}

AuditEvent fixtureEvent(qint64 minutesBefore, AuditCategory category, AuditResult result, const QString &action,
                        const QString &user, std::optional<QString> target, const QString &message)
{
    AuditEvent e;
    e.id = QUuid::createUuid();
    // Counted back from a local time and then converted, so the UTC value depends on the machine's
    // time zone: 60 minutes before is 09:00 local.
    e.timestamp = fixedClock().now.addSecs(-minutesBefore * 60).toUTC();
    e.macUsername = user;
    e.category = category;
    e.action = action;
    e.result = result;
    e.targetName = target;
    e.message = message;
    return e;
}

// The first event fills the optional fields and puts quotes, a comma, a line break and a slash
// into its texts to exercise escaping; the second leaves the optional fields at their defaults.
QList<AuditEvent> goldenEvents()
{
    AuditEvent first;
    first.id = QUuid(QStringLiteral("{6F1C2A44-0B1E-4C55-9A3B-2D6E8F0A1B2C}"));
    first.timestamp = QDateTime(QDate(2026, 3, 4), QTime(9, 59, 30), Qt::UTC);
    first.macUsername = QStringLiteral("alice");
    first.fullUserName = QStringLiteral("Alice Example");
    first.machineName = QStringLiteral("ws-01");
    first.category = AuditCategory::tunnel;
    first.action = QStringLiteral("tunnel.started");
    first.severity = AuditSeverity::warning;
    first.targetType = AuditTargetType::tunnel;
    first.targetId = QUuid(QStringLiteral("{00000000-0000-4000-8000-00000000002A}"));
    first.targetName = QStringLiteral("db \"primary\", eu");
    first.environment = QStringLiteral("prod");
    first.message = QStringLiteral("Forward said \"ready\", then\nwaited");
    first.details = {{QStringLiteral("localPort"), QStringLiteral("15432")}, {QStringLiteral("b"), QStringLiteral("x/y")}};
    first.result = AuditResult::failure;
    first.errorMessage = QStringLiteral("bind: address in use");
    first.redacted = true;

    AuditEvent second;
    second.id = QUuid(QStringLiteral("{A0B1C2D3-E4F5-4607-8819-2A3B4C5D6E7F}"));
    second.timestamp = QDateTime(QDate(2026, 3, 3), QTime(23, 59, 59), Qt::UTC);
    second.macUsername = QStringLiteral("bob");
    second.category = AuditCategory::healthCheck;
    second.action = QStringLiteral("health_checked");
    second.message = QStringLiteral("All checks passed");
    second.result = AuditResult::success;
    return {first, second}; // newest first
}

} // namespace obre::test
