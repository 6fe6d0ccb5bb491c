#include "logging/AuditEvent.h"
#include "TestRegistry.h"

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

private slots:
    void roundTripsEveryField()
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
        QCOMPARE(colorHex(AuditCategory::session), colorHex(AuditCategory::monitoring));
        for (AuditCategory c : {AuditCategory::settings, AuditCategory::splitView, AuditCategory::system})
            QCOMPARE(colorHex(c), QStringLiteral("#6E6E6E"));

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
