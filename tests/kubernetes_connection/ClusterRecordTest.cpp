/*
 * Pins down how a KubernetesClusterRecord is read from JSON, written back and compared, and which
 * text a ClusterConnectionStatus shows. The reading tests go through readRecord, which turns
 * literal JSON into the object that fromJson takes and hands back a record or a decode error.
 * Acceptance and rejection are told apart by that result alone; the content of the error is not
 * compared. The round trip starts from a record built in memory, because it also shows which
 * fields equality leaves out.
 */
#include "TestRegistry.h"

#include "kubernetes/connection/KubernetesClusterRecord.h"

#include <QJsonDocument>
#include <QTest>

using namespace obre;

namespace {

// Text that does not parse becomes an empty object here, not a parse error, so a fixture with a
// typing slip reaches fromJson without any keys.
std::expected<KubernetesClusterRecord, json::DecodeError> readRecord(const QByteArray &json)
{
    return KubernetesClusterRecord::fromJson(QJsonDocument::fromJson(json).object());
}

} // namespace

class ClusterRecordTest : public QObject {
    Q_OBJECT

private slots:
    void minimalRecordTakesDefaults()
    {
        // Set back one second, so that an addedAt slightly behind this clock reading, such as one
        // cut to whole seconds, still passes.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const auto record =
            readRecord("{\"contextName\": \"ctx\", \"clusterName\": \"c\", \"serverURL\": \"https://c\"}");
        QVERIFY(record);
        QVERIFY(!record->id.isNull());
        QCOMPARE(record->namespace_, "default");
        QCOMPARE(record->environmentId, EnvironmentID::dev);
        QCOMPARE(record->colorHex, "#4A90D9");
        QVERIFY(record->notes.isEmpty() && record->subgroup.isEmpty() && !record->isStarred);
        QVERIFY(record->addedAt >= before);
        QCOMPARE(record->cloudProvider, KubernetesClusterRecord::CloudProvider::generic);
        QVERIFY(!record->nickname && !record->ingressExposure && !record->secretRef);
    }

    // The id is read in either letter case, the all-zero one too; a text that is no UUID fails.
    void idTexts_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("read"); // empty: unreadable
        // The id goes in lower case and is expected back in upper case, because toJson writes it
        // that way.
        QTest::newRow("lower case") << "0b4c9f8e-1d2a-4e5f-8a7b-6c5d4e3f2a10" << "0B4C9F8E-1D2A-4E5F-8A7B-6C5D4E3F2A10";
        QTest::newRow("all zero") << "00000000-0000-0000-0000-000000000000" << "00000000-0000-0000-0000-000000000000";
        QTest::newRow("no UUID") << "cluster-1" << "";
        QTest::newRow("empty") << "" << "";
    }
    void idTexts()
    {
        QFETCH(QString, id);
        QFETCH(QString, read);
        const auto record = readRecord(QStringLiteral(R"({"id": "%1", "contextName": "a", "clusterName": "c", "serverURL": "s"})")
                                           .arg(id).toUtf8());
        // An empty read column stands for a failed decode, so the row passes when the record is
        // missing exactly where no text is expected.
        QCOMPARE(bool(record), !read.isEmpty());
        if (record)
            QCOMPARE(record->toJson().value("id").toString(), read);
    }

    void unreadableRecords_data()
    {
        // Rows differ from a readable record in one value. Keep the rest well formed and complete,
        // or the row would be rejected for another reason than the one in its name.
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("provider outside the list") << QByteArray(
            "{\"contextName\": \"a\", \"clusterName\": \"c\", \"serverURL\": \"s\", \"cloudProvider\": \"EKS\"}");
        QTest::newRow("environment in upper case") << QByteArray(
            "{\"contextName\": \"a\", \"clusterName\": \"c\", \"serverURL\": \"s\", \"environmentId\": \"PROD\"}");
        QTest::newRow("required key null")
            << QByteArray("{\"contextName\": null, \"clusterName\": \"c\", \"serverURL\": \"s\"}");
        QTest::newRow("number for text") << QByteArray(
            "{\"contextName\": \"a\", \"clusterName\": 1, \"serverURL\": \"s\"}");
        QTest::newRow("text for a flag") << QByteArray(
            "{\"contextName\": \"a\", \"clusterName\": \"c\", \"serverURL\": \"s\", \"isStarred\": \"yes\"}");
        QTest::newRow("text for a date") << QByteArray(
            "{\"contextName\": \"a\", \"clusterName\": \"c\", \"serverURL\": \"s\", \"addedAt\": \"2024-01-01\"}");
        QTest::newRow("bad scheme") << QByteArray("{\"contextName\": \"a\", \"clusterName\": \"c\", \"serverURL\": "
                                                  "\"s\", \"ingressExposure\": {\"forceScheme\": \"ftp\"}}");
    }
    void unreadableRecords()
    {
        QFETCH(QByteArray, json);
        QVERIFY(!readRecord(json));
    }

    void roundTripAndEquality()
    {
        KubernetesClusterRecord record;
        record.contextName = "prod";
        record.clusterName = "gke_prod";
        record.serverURL = "https://10.0.0.1";
        record.nickname = "Production";
        record.namespace_ = "payments";
        record.environmentId = EnvironmentID::prod;
        record.isStarred = true;
        // The 250 milliseconds are there to show that a fraction of a second survives the round
        // trip.
        record.addedAt = QDateTime::fromMSecsSinceEpoch(1700000000250, Qt::UTC);
        record.cloudProvider = KubernetesClusterRecord::CloudProvider::gke;
        record.ingressExposure = IngressExposure{443, std::nullopt, QString("apps.example"), WebUIScheme::https};
        record.secretRef = "kv/k8s#token";

        const QJsonObject json = record.toJson();
        QCOMPARE(json.value("id").toString(), record.id.toString(QUuid::WithoutBraces).toUpper());
        // The date is written as seconds with a fraction, counted from a point 978307200 seconds
        // after the Unix epoch: 1700000000250 ms is 1700000000.25 s, which gives 721692800.25.
        QCOMPARE(json.value("addedAt").toDouble(), 1700000000.25 - 978307200);
        QCOMPARE(json.value("ingressExposure").toObject().value("forceScheme").toString(), "https");
        const auto back = KubernetesClusterRecord::fromJson(json);
        QVERIFY(back);
        QCOMPARE(*back, record);
        // Equality passes over addedAt and nickname, as the renamed copy below shows, so the
        // comparison of whole records would not notice their loss.
        QCOMPARE(back->addedAt, record.addedAt);
        QCOMPARE(back->nickname, record.nickname);

        KubernetesClusterRecord renamed = record;
        renamed.nickname.reset();
        renamed.addedAt = QDateTime::currentDateTimeUtc();
        QCOMPARE(renamed, record);
        // Unlike the two fields changed above, secretRef takes part in equality; dropping it is
        // the one further change that makes the copies differ.
        renamed.secretRef.reset();
        QVERIFY(!(renamed == record));

        KubernetesClusterRecord plain = record;
        plain.nickname.reset();
        plain.ingressExposure.reset();
        plain.secretRef.reset();
        // Unset optional fields leave their keys out altogether; a key holding null would fail
        // this check.
        const QJsonObject plainJson = plain.toJson();
        QVERIFY(!plainJson.contains("nickname") && !plainJson.contains("ingressExposure")
                && !plainJson.contains("secretRef"));

        // The same holds inside the exposure: with httpsPort alone set, the object has that single
        // key.
        const QJsonObject exposure = IngressExposure{8443, {}, {}, {}}.toJson();
        QCOMPARE(exposure, (QJsonObject{{"httpsPort", 8443}}));
    }

    void statusTexts()
    {
        using S = ClusterConnectionStatus;
        QCOMPARE(S::connected("v1.29.3").displayText(), "Connected · v1.29.3");
        // An empty detail keeps the separator and its trailing space.
        QCOMPARE(S::unreachable({}).displayText(), "Unreachable · ");
        QCOMPARE(S::of(S::Kind::unknown).displayText(), "Unknown");
        QCOMPARE(S::of(S::Kind::connecting).displayText(), "Connecting…");
        QCOMPARE(S::of(S::Kind::unauthorized).displayText(), "Unauthorized");
        QCOMPARE(S::of(S::Kind::metricsUnavailable).displayText(), "Metrics N/A");
        // Two statuses of the same kind still differ when their version texts do.
        QVERIFY(S::connected("a") != S::connected("b"));
        QVERIFY(S::of(S::Kind::unknown) == S::of(S::Kind::unknown));
    }
};

OBRE_TEST(ClusterRecordTest)

#include "ClusterRecordTest.moc"
