/*
 * Checks how an automation workspace is written to JSON and read back, and that fromJson gives
 * nothing at all once a single value is bad. The tests take a fresh workspace from
 * sampleWorkspace, and the failing cases pass its JSON through edited, which alters one value at a
 * given path. A last test looks up enum values by their raw text.
 */
#include "TestRegistry.h"

#include "automation/AutomationWorkspaceRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace obre;
using namespace Qt::StringLiterals;

namespace {

// Ids are random on each call, so two samples never compare equal; a test that compares must keep
// the one it made.
AutomationWorkspace sampleWorkspace()
{
    AutomationWorkspace workspace{QUuid::createUuid(), u"payments-infra"_s, u"/srv/infra"_s, {}, {}};
    // The order counts: the tests reach these entries and the assets by index, and expect
    // production and terraform at index 0.
    workspace.environments = {{QUuid::createUuid(), u"prod-eu-1"_s, EnvironmentRiskTier::production},
                              {QUuid::createUuid(), u"stg"_s, EnvironmentRiskTier::staging}};
    workspace.assets = {{QUuid::createUuid(), workspace.id, u"modules/vpc/main.tf"_s, AssetKind::terraform, u"x"_s},
                        {QUuid::createUuid(), workspace.id, u"notes.bin"_s, AssetKind::unknown, {}}};
    return workspace;
}

// Paths alternate key, index, key, so their length must be odd: {"assets", "0", "kind"} opens
// assets, takes element 0 and recurses with {"kind"}.
QJsonObject edited(QJsonObject object, const QStringList &path, const QJsonValue &value)
{
    if (path.size() == 1) {
        // An undefined value asks for the key to be removed, which is how the rows for missing
        // keys work.
        if (value.isUndefined())
            object.remove(path.first());
        else
            object[path.first()] = value;
        return object;
    }
    QJsonArray array = object[path.first()].toArray();
    array[path[1].toInt()] = edited(array[path[1].toInt()].toObject(), path.mid(2), value);
    // toArray gave a copy, so without this write-back the nested change would be lost.
    object[path.first()] = array;
    return object;
}

} // namespace

class AutomationWorkspaceRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void roundTrip()
    {
        const AutomationWorkspace workspace = sampleWorkspace();
        const QByteArray bytes = QJsonDocument(workspace.toJson()).toJson();
        QCOMPARE(AutomationWorkspace::fromJson(QJsonDocument::fromJson(bytes).object()), workspace);
        QCOMPARE(workspace.toJson()["assets"][0]["kind"].toString(), u"terraform"_s);
        QCOMPARE(workspace.toJson()["environments"][0]["riskTier"].toString(), u"production"_s);
        // QUuid::toString gives lower case, hence toUpper for the expected text.
        QCOMPARE(workspace.toJson()["id"].toString(), workspace.id.toString(QUuid::WithoutBraces).toUpper());
        // Read in either letter case.
        QJsonObject lower = workspace.toJson();
        lower["id"] = workspace.id.toString(QUuid::WithoutBraces).toLower();
        QCOMPARE(AutomationWorkspace::fromJson(lower), workspace);

        // No environments and no assets: empty arrays, read back equal.
        const AutomationWorkspace empty{QUuid::createUuid(), u"empty"_s, u"/tmp/e"_s, {}, {}};
        // A missing key would read as undefined and fail here, so the key must be written even
        // with nothing in it.
        QCOMPARE(empty.toJson()["environments"], QJsonValue(QJsonArray{}));
        QCOMPARE(empty.toJson()["assets"], QJsonValue(QJsonArray{}));
        QCOMPARE(AutomationWorkspace::fromJson(empty.toJson()), empty);

        // Environments of one name are still two environments.
        const WorkspaceEnvironment a{QUuid::createUuid(), u"prod"_s, EnvironmentRiskTier::production};
        WorkspaceEnvironment b = a;
        b.id = QUuid::createUuid();
        QVERIFY(a != b);
    }

    void decodingFailsWhole_data()
    {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("missing name") << QStringList{"name"} << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("missing assets") << QStringList{"assets"} << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("root path a number") << QStringList{"rootPath"} << QJsonValue(3);
        QTest::newRow("id not a UUID") << QStringList{"id"} << QJsonValue(u"workspace-1"_s);
        // QUuid's own parser takes braces, so this row passes only if the decoder is stricter than
        // that parser.
        QTest::newRow("id in braces") << QStringList{"id"}
                                      << QJsonValue(u"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}"_s);
        QTest::newRow("asset's workspace id without hyphens")
            << QStringList{"assets", "0", "workspaceID"} << QJsonValue(u"E621E1F8C36C495A93FC0C247A3E6E5F"_s);
        QTest::newRow("assets an object") << QStringList{"assets"} << QJsonValue(QJsonObject{});
        QTest::newRow("tier outside the list") << QStringList{"environments", "1", "riskTier"} << QJsonValue(u"qa"_s);
        QTest::newRow("environment without id") << QStringList{"environments", "0", "id"}
                                                << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("kind in other case") << QStringList{"assets", "0", "kind"} << QJsonValue(u"Terraform"_s);
        QTest::newRow("content null") << QStringList{"assets", "1", "mockContent"} << QJsonValue(QJsonValue::Null);
    }

    // One bad key anywhere, nested ones included, fails the workspace: there are no defaults.
    void decodingFailsWhole()
    {
        QFETCH(QStringList, path);
        QFETCH(QJsonValue, value);
        const QJsonObject json = edited(sampleWorkspace().toJson(), path, value);
        QCOMPARE(AutomationWorkspace::fromJson(json), std::nullopt);
        // An unedited sample must decode, which ties the failure above to the edit.
        QVERIFY(AutomationWorkspace::fromJson(sampleWorkspace().toJson()));
    }

    void rawTextsAreExact()
    {
        QCOMPARE(assetKinds.fromRaw(u"unknown"), std::optional(AssetKind::unknown));
        // Unlisted text gives nullopt and does not fall back to AssetKind::unknown, which has a
        // raw text of its own.
        QCOMPARE(assetKinds.fromRaw(u"helmvalues"), std::nullopt);
        QCOMPARE(assetKindCategories.fromRaw(u"scripts"), std::optional(AssetKindCategory::scripts));
        QCOMPARE(automationInspectorTabs.fromRaw(u"Git"), std::nullopt);
    }
};

OBRE_TEST(AutomationWorkspaceRecordsTest)
#include "AutomationWorkspaceRecordsTest.moc"
