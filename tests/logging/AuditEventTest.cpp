#include "logging/AuditEvent.h"
#include "HashCheck.h"
#include "StoredNames.h"
#include "TestRegistry.h"

#include <QColor>
#include <QJsonDocument>
#include <QTest>

using namespace obre;

class AuditEventTest : public QObject {
    Q_OBJECT
private:
    static AuditEvent minimal()
    {
        AuditEvent e;
        e.id = QUuid::createUuid();
        e.timestamp = QDateTime(QDate(2025, 3, 4), QTime(9, 15, 0), Qt::UTC);
        e.macUsername = "alice";
        e.category = AuditCategory::healthCheck;
        e.action = "health_check_started";
        e.severity = AuditSeverity::info;
        e.message = "Health check started";
        e.result = AuditResult::started;
        return e;
    }

    // Every optional field present.
    static AuditEvent full()
    {
        AuditEvent e = minimal();
        e.fullUserName = "Alice Example";
        e.machineName = "ws-01";
        e.targetType = AuditTargetType::monitoringTarget;
        e.targetId = QUuid::createUuid();
        e.targetName = "db \"primary\"";
        e.environment = "prod";
        e.tabKind = "ssh";
        e.sidebarSection = "Hosts";
        e.details = {{"count", "3"}, {"note", "line\nbreak"}};
        e.errorMessage = "timeout";
        e.redacted = true;
        return e;
    }

private slots:
    void roundTripsEveryField()
    {
        const AuditEvent e = full();
        const QByteArray line = e.toJsonLine();
        QVERIFY(!line.contains('\n'));
        QCOMPARE(line, QJsonDocument(e.toJson()).toJson(QJsonDocument::Compact));
        QCOMPARE(AuditEvent::fromJsonLine(line), std::optional<AuditEvent>(e));

        const QJsonObject json = e.toJson();
        QCOMPARE(json.size(), 19);
        QCOMPARE(json["timestamp"].toString(), QStringLiteral("2025-03-04T09:15:00Z"));
        QCOMPARE(json["id"].toString(), e.id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(json["targetType"].toString(), QStringLiteral("monitoringTarget"));
    }

    void lineEscapesEveryCharacter()
    {
        AuditEvent e = minimal();
        QString awkward = QStringLiteral("quote \" backslash \\ tab \t cr \r ff \f bs \b ä € 😀 ");
        awkward += QChar(0x01);
        awkward += QChar(0x1f);
        e.message = awkward;
        e.details = {{"k\"ey", awkward}};
        const QByteArray line = e.toJsonLine();
        QVERIFY(!line.contains('\n'));
        QCOMPARE(AuditEvent::fromJsonLine(line), std::optional<AuditEvent>(e));
        QCOMPARE(AuditEvent::fromJson(QJsonDocument::fromJson(line).object()), std::optional<AuditEvent>(e));
    }

    void minimalEventHasTenKeys()
    {
        const AuditEvent event = minimal();
        const QJsonObject json = event.toJson();
        QCOMPARE(json.size(), 10);
        QVERIFY(json["details"].isObject());
        QVERIFY(json["details"].toObject().isEmpty());
        QCOMPARE(AuditEvent::fromJson(json), std::optional<AuditEvent>(event));
    }

    void decoding_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined: remove the key
        QTest::addColumn<bool>("decodes");
        for (const char *key : {"id", "timestamp", "macUsername", "category", "action", "severity", "message",
                                "details", "result", "redacted"})
            QTest::addRow("missing %s", key) << key << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("category with capital") << "category" << QJsonValue("Session") << false;
        QTest::newRow("fractional seconds") << "timestamp" << QJsonValue("2025-03-04T09:15:00.250Z") << false;
        QTest::newRow("offset instead of Z") << "timestamp" << QJsonValue("2025-03-04T09:15:00+00:00") << false;
        QTest::newRow("impossible date") << "timestamp" << QJsonValue("2025-02-30T09:15:00Z") << false;
        QTest::newRow("unknown severity") << "severity" << QJsonValue("fatal") << false;
        QTest::newRow("unknown target type") << "targetType" << QJsonValue("pod") << false;
        QTest::newRow("bad target id") << "targetId" << QJsonValue("not-a-uuid") << false;
        QTest::newRow("lower-case target id")
            << "targetId" << QJsonValue("0f8fad5b-d9cb-469f-a165-70867728950e") << true;
        QTest::newRow("details number") << "details" << QJsonValue(QJsonObject{{"n", 1}}) << false;
        QTest::newRow("redacted as text") << "redacted" << QJsonValue("false") << false;
        QTest::newRow("null optional") << "environment" << QJsonValue(QJsonValue::Null) << true;
        QTest::newRow("optional of wrong type") << "environment" << QJsonValue(3) << false;
        QTest::newRow("unknown key") << "color" << QJsonValue("blue") << true;
    }
    void decoding()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, decodes);
        QJsonObject json = minimal().toJson();
        if (value.isUndefined())
            json.remove(key);
        else
            json.insert(key, value);
        QCOMPARE(AuditEvent::fromJson(json).has_value(), decodes);
    }

    // Equal events hash alike; an event differing in any one field is unequal and (for these
    // values) hashes differently.
    void hashCoversEveryField()
    {
        const AuditEvent base = full();
        const test::FieldChanges<AuditEvent> changes{
            {"id", [](AuditEvent &e) { e.id = QUuid::createUuid(); }},
            {"timestamp", [](AuditEvent &e) { e.timestamp = e.timestamp.addSecs(1); }},
            {"macUsername", [](AuditEvent &e) { e.macUsername = "bob"; }},
            {"fullUserName", [](AuditEvent &e) { e.fullUserName.reset(); }},
            {"machineName", [](AuditEvent &e) { e.machineName = "ws-02"; }},
            {"category", [](AuditEvent &e) { e.category = AuditCategory::rdp; }},
            {"action", [](AuditEvent &e) { e.action = "other"; }},
            {"severity", [](AuditEvent &e) { e.severity = AuditSeverity::critical; }},
            {"targetType", [](AuditEvent &e) { e.targetType = AuditTargetType::host; }},
            {"targetId", [](AuditEvent &e) { e.targetId.reset(); }},
            {"targetName", [](AuditEvent &e) { e.targetName = ""; }},
            {"environment", [](AuditEvent &e) { e.environment.reset(); }},
            {"tabKind", [](AuditEvent &e) { e.tabKind = "web"; }},
            {"sidebarSection", [](AuditEvent &e) { e.sidebarSection = "Sites"; }},
            {"message", [](AuditEvent &e) { e.message = "other"; }},
            {"details", [](AuditEvent &e) { e.details.insert("a", "2"); }},
            {"result", [](AuditEvent &e) { e.result = AuditResult::denied; }},
            {"errorMessage", [](AuditEvent &e) { e.errorMessage.reset(); }},
            {"redacted", [](AuditEvent &e) { e.redacted = !e.redacted; }},
        };
        QCOMPARE(changes.size(), 19);
        test::verifyHashCoversEveryField(base, changes);
        if (QTest::currentTestFailed())
            return;
        // Details hash by their pairs, not by how the map was filled.
        AuditEvent a = base, b = base;
        a.details = {{"x", "1"}, {"y", "2"}};
        b.details.clear();
        b.details.insert("y", "2");
        b.details.insert("x", "1");
        QCOMPARE(qHash(a), qHash(b));
        a.details = {{"xy", ""}};
        b.details = {{"x", "y"}};
        QVERIFY(qHash(a) != qHash(b));
    }

    // The texts audit log files and SIEM collectors already hold.
    void storedNamesStayAsWritten()
    {
        using C = AuditCategory;
        test::verifyStoredNames<C>(
            allAuditCategories(),
            {{C::session, "session"},
             {C::terminal, "terminal"},
             {C::sftp, "sftp"},
             {C::tunnel, "tunnel"},
             {C::web, "web"},
             {C::monitoring, "monitoring"},
             {C::healthCheck, "healthCheck"},
             {C::issues, "issues"},
             {C::runbook, "runbook"},
             {C::security, "security"},
             {C::importFlow, "importFlow"},
             {C::settings, "settings"},
             {C::splitView, "splitView"},
             {C::system, "system"},
             {C::kubernetes, "kubernetes"},
             {C::rdp, "rdp"}},
            [](C value) { return toRaw(value); }, auditCategoryFromRaw);
        if (QTest::currentTestFailed())
            return;
        using S = AuditSeverity;
        test::verifyStoredNames<S>(
            allAuditSeverities(),
            {{S::debug, "debug"}, {S::info, "info"}, {S::warning, "warning"}, {S::critical, "critical"}},
            [](S value) { return toRaw(value); }, auditSeverityFromRaw);
        if (QTest::currentTestFailed())
            return;
        using R = AuditResult;
        test::verifyStoredNames<R>(
            allAuditResults(),
            {{R::success, "success"},
             {R::failure, "failure"},
             {R::cancelled, "cancelled"},
             {R::denied, "denied"},
             {R::started, "started"}},
            [](R value) { return toRaw(value); }, auditResultFromRaw);
        if (QTest::currentTestFailed())
            return;
        using T = AuditTargetType;
        test::verifyStoredNames<T>(
            allAuditTargetTypes(),
            {{T::session, "session"},
             {T::host, "host"},
             {T::tunnel, "tunnel"},
             {T::file, "file"},
             {T::tab, "tab"},
             {T::webTab, "webTab"},
             {T::runbook, "runbook"},
             {T::issue, "issue"},
             {T::preset, "preset"},
             {T::monitoringTarget, "monitoringTarget"},
             {T::system, "system"}},
            [](T value) { return toRaw(value); }, auditTargetTypeFromRaw);
    }

    void displayNames()
    {
        using C = AuditCategory;
        const QList<std::pair<C, QString>> categories{{C::session, "Session"},
                                                      {C::terminal, "Terminal"},
                                                      {C::sftp, "SFTP"},
                                                      {C::tunnel, "Tunnel"},
                                                      {C::web, "Web"},
                                                      {C::monitoring, "Monitoring"},
                                                      {C::healthCheck, "Health"},
                                                      {C::issues, "Issues"},
                                                      {C::runbook, "Runbook"},
                                                      {C::security, "Security"},
                                                      {C::importFlow, "Import"},
                                                      {C::settings, "Settings"},
                                                      {C::splitView, "Split View"},
                                                      {C::system, "System"},
                                                      {C::kubernetes, "Kubernetes"},
                                                      {C::rdp, "RDP"}};
        for (const auto &[category, name] : categories)
            QCOMPARE(displayName(category), name);
        QCOMPARE(displayName(AuditSeverity::debug), QStringLiteral("Debug"));
        QCOMPARE(displayName(AuditSeverity::critical), QStringLiteral("Critical"));
        QCOMPARE(displayName(AuditTargetType::tab), QStringLiteral("Tab"));
    }

    void vocabularies()
    {
        const auto categories = allAuditCategories();
        QCOMPARE(categories.size(), 16);
        QCOMPARE(categories.first(), AuditCategory::session);
        QCOMPARE(categories.last(), AuditCategory::rdp);
        for (AuditCategory c : categories)
            QCOMPARE(auditCategoryFromRaw(toRaw(c)), c);
        QCOMPARE(auditCategoryFromRaw("healthCheck"), AuditCategory::healthCheck);
        QCOMPARE(displayName(AuditCategory::healthCheck), QStringLiteral("Health"));
        QCOMPARE(iconName(AuditCategory::system), QStringLiteral("macmini.fill"));
        using C = AuditCategory;
        const QList<std::pair<AuditCategory, QColor>> colours{
            {C::session, QColor(0x64, 0xB5, 0xF6)},     {C::terminal, QColor(0x4A, 0xDE, 0x80)},
            {C::sftp, QColor(0xFB, 0x92, 0x3C)},        {C::tunnel, QColor(0x22, 0xD3, 0xEE)},
            {C::web, QColor(0x34, 0xC7, 0x59)},         {C::monitoring, QColor(0x64, 0xB5, 0xF6)},
            {C::healthCheck, QColor(0x4A, 0xDE, 0x80)}, {C::issues, QColor(0xF5, 0x9E, 0x0B)},
            {C::runbook, QColor(0x81, 0x8C, 0xF8)},     {C::security, QColor(0xF8, 0x71, 0x71)},
            {C::importFlow, QColor(0x81, 0x8C, 0xF8)},  {C::settings, QColor(0x6E, 0x6E, 0x6E)},
            {C::splitView, QColor(0x6E, 0x6E, 0x6E)},   {C::system, QColor(0x6E, 0x6E, 0x6E)},
            {C::kubernetes, QColor(0x38, 0xBD, 0xF8)},  {C::rdp, QColor(0x60, 0xA5, 0xFA)},
        };
        QCOMPARE(colours.size(), categories.size());
        for (const auto &[category, colour] : colours)
            QVERIFY2(color(category) == colour, qPrintable(toRaw(category) + " is " + color(category).name()));
        QCOMPARE(neutralGrey(), QColor(0x6E, 0x6E, 0x6E));

        const auto targets = allAuditTargetTypes();
        QCOMPARE(targets.size(), 11);
        QCOMPARE(targets.first(), AuditTargetType::session);
        QCOMPARE(targets.last(), AuditTargetType::system);
        QCOMPARE(displayName(AuditTargetType::monitoringTarget), QStringLiteral("Monitor"));
        QCOMPARE(displayName(AuditTargetType::webTab), QStringLiteral("Web Tab"));

        QCOMPARE(allAuditSeverities().size(), 4);
        QVERIFY(AuditSeverity::debug < AuditSeverity::critical);
        QCOMPARE(auditResultFromRaw("cancelled"), AuditResult::cancelled);
        QCOMPARE(auditResultFromRaw("Cancelled"), std::nullopt);
    }
};

OBRE_TEST(AuditEventTest)
#include "AuditEventTest.moc"
