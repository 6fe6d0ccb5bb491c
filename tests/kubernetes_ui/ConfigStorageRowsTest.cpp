#include "TestRegistry.h"
#include "WorkspaceFixture.h"
#include "kubernetes/models/ConfigMap.h"
#include "kubernetes/models/Lease.h"
#include "kubernetes/models/MutatingWebhookConfiguration.h"
#include "kubernetes/models/PersistentVolume.h"
#include "kubernetes/models/PersistentVolumeClaim.h"
#include "kubernetes/models/PriorityClass.h"
#include "kubernetes/models/RuntimeClass.h"
#include "kubernetes/models/Secret.h"
#include "kubernetes/models/StorageClass.h"

#include <QTest>

using namespace obre;
using namespace obre::test;

namespace {

template<class T>
K8sRow configRowOf(K8sResource resource, const QByteArray &json)
{
    const T object = decodedObject<T>(json);
    return K8sKindRegistry::shared().table(resource)->row(&object, QDateTime::currentDateTimeUtc());
}

K8sRow storageRow(K8sResource resource, const QByteArray &json)
{
    return resource == K8sResource::pvs ? configRowOf<kube::PersistentVolume>(resource, json)
                                        : configRowOf<kube::PersistentVolumeClaim>(resource, json);
}

} // namespace

// The rows of ConfigMaps, Secrets, volumes and claims: counts of keys, never a secret's values,
// and the bound state of storage in the dot and the phase.
class ConfigStorageRowsTest : public QObject {
    Q_OBJECT

private slots:
    void storageBoundState_data()
    {
        QTest::addColumn<K8sResource>("resource");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("capacity");
        QTest::addColumn<QString>("phaseKey"); // a missing phase sorts as the empty text, not as "Unknown"
        const QString green = QStringLiteral("#34C759"), red = QStringLiteral("#F87171"),
                      amber = QStringLiteral("#F59E0B");
        QTest::newRow("claim bound, capacity from status")
            << K8sResource::pvcs
            << QByteArray(R"({"spec": {"resources": {"requests": {"storage": "5Gi"}}},
                              "status": {"phase": "Bound", "capacity": {"storage": "10Gi"}}})")
            << "Bound" << green << "10Gi" << "Bound";
        QTest::newRow("claim pending") << K8sResource::pvcs << QByteArray(R"({"status": {"phase": "Pending"}})")
                                       << "Pending" << red << "" << "Pending";
        QTest::newRow("claim without status") << K8sResource::pvcs << QByteArray("{}") << "Unknown" << red << "" << "";
        QTest::newRow("volume available") << K8sResource::pvs << QByteArray(R"({"status": {"phase": "Available"}})")
                                          << "Available" << amber << "" << "Available";
        QTest::newRow("volume bound, capacity from spec")
            << K8sResource::pvs << QByteArray(R"({"spec": {"capacity": {"storage": "1Ti"}}, "status": {"phase": "Bound"}})")
            << "Bound" << green << "1Ti" << "Bound";
        QTest::newRow("phase differing in case") << K8sResource::pvs << QByteArray(R"({"status": {"phase": "bound"}})")
                                                 << "bound" << amber << "" << "bound";
        QTest::newRow("volume empty phase") << K8sResource::pvs << QByteArray(R"({"status": {"phase": ""}})")
                                            << "Unknown" << amber << "" << "";
    }
    void storageBoundState()
    {
        QFETCH(K8sResource, resource);
        QFETCH(QByteArray, json);
        QFETCH(QString, phase);
        QFETCH(QString, color);
        QFETCH(QString, capacity);
        const K8sRow row = storageRow(resource, json);
        const int phaseColumn = kindColumn(resource, QStringLiteral("phase"));
        QCOMPARE(row.statusColor, color);
        QCOMPARE(row.texts.at(phaseColumn), phase);
        QCOMPARE(hexColor(row.styles.at(phaseColumn).color), color);
        QCOMPARE(row.texts.at(kindColumn(resource, QStringLiteral("capacity"))), capacity);
        QFETCH(QString, phaseKey);
        QCOMPARE(row.sortKeys.at(phaseColumn), QVariant(phaseKey));
    }

    void configurationRows()
    {
        const K8sRow map = configRowOf<kube::ConfigMap>(
            K8sResource::configMaps,
            R"({"metadata": {"name": "app", "namespace": "shop"}, "data": {"a": "1", "b": "2", "c": "3"},
                "binaryData": {"d": "AA==", "e": "AA=="}})");
        QCOMPARE(map.texts.at(kindColumn(K8sResource::configMaps, QStringLiteral("keys"))), QStringLiteral("5"));
        const K8sRow bare = configRowOf<kube::ConfigMap>(K8sResource::configMaps, "{}");
        QCOMPARE(bare.texts.at(kindColumn(K8sResource::configMaps, QStringLiteral("keys"))), QStringLiteral("0"));
        QCOMPARE(bare.name, QString());
        QCOMPARE(bare.namespaceName, QStringLiteral("default"));
        QCOMPARE(bare.texts.at(kindColumn(K8sResource::configMaps, QStringLiteral("age"))), QStringLiteral("\u2014"));

        const K8sRow secret = configRowOf<kube::Secret>(
            K8sResource::secrets, R"({"metadata": {"name": "db"}, "data": {"password": "aHVudGVyMg=="}})");
        QCOMPARE(secret.texts.at(kindColumn(K8sResource::secrets, QStringLiteral("type"))), QStringLiteral("Opaque"));
        QCOMPARE(secret.texts.at(kindColumn(K8sResource::secrets, QStringLiteral("keys"))), QStringLiteral("1"));
        // The type a little smaller than the counts beside it.
        const K8sCellStyle type = secret.styles.value(kindColumn(K8sResource::secrets, QStringLiteral("type")));
        const K8sCellStyle keys = secret.styles.value(kindColumn(K8sResource::secrets, QStringLiteral("keys")));
        QCOMPARE((QList<int>{type.size, type.weight, keys.size, keys.weight}),
                 (QList<int>{100, K8sCellStyle::medium, 105, K8sCellStyle::medium}));
        QCOMPARE(hexColor(type.color ? type.color : kinds::cell::secondary), QStringLiteral("#C4CAD4"));
        for (const QString &text : secret.texts)
            QVERIFY(!text.contains(u"aHVudGVyMg") && !text.contains(u"hunter2") && !text.contains(u"password"));
        const K8sRow empty = configRowOf<kube::Secret>(K8sResource::secrets, R"({"type": "kubernetes.io/tls"})");
        QCOMPARE(empty.texts.at(kindColumn(K8sResource::secrets, QStringLiteral("keys"))), QStringLiteral("0"));
        QCOMPARE(empty.texts.at(kindColumn(K8sResource::secrets, QStringLiteral("type"))),
                 QStringLiteral("kubernetes.io/tls"));
    }

    // A webhook configuration lists its review versions once each in ascending order; its
    // backend, a class's provisioner and a lease's holder are long names that keep their start
    // and end.
    void admissionAndStorageClassCells()
    {
        const K8sRow webhooks = configRowOf<kube::MutatingWebhookConfiguration>(
            K8sResource::mutatingWebhooks,
            R"({"webhooks": [{"admissionReviewVersions": ["v1", "v1beta1"],
                              "clientConfig": {"service": {"namespace": "kube-system", "name": "policy-webhook",
                                                           "path": "/mutate"}}},
                             {"admissionReviewVersions": ["v1beta1", "v1alpha1"]}, {}]})");
        QCOMPARE(webhooks.texts.at(kindColumn(K8sResource::mutatingWebhooks, QStringLiteral("reviewVers"))),
                 QStringLiteral("v1,v1alpha1,v1beta1"));
        const int backend = kindColumn(K8sResource::mutatingWebhooks, QStringLiteral("backend"));
        QCOMPARE(webhooks.texts.at(backend), QStringLiteral("kube-system/policy-webhook/mutate"));
        QVERIFY(webhooks.styles.at(backend).elideMiddle);
        QCOMPARE(webhooks.styles.at(backend).weight, K8sCellStyle::regular);
        QVERIFY(!webhooks.styles.value(kindColumn(K8sResource::mutatingWebhooks, QStringLiteral("failure"))).elideMiddle);

        const K8sRow storageClass = configRowOf<kube::StorageClass>(
            K8sResource::storageClasses, R"({"provisioner": "ebs.csi.aws.com"})");
        const int provisioner = kindColumn(K8sResource::storageClasses, QStringLiteral("provisioner"));
        QCOMPARE(storageClass.texts.at(provisioner), QStringLiteral("ebs.csi.aws.com"));
        QVERIFY(storageClass.styles.at(provisioner).elideMiddle);
        QVERIFY(!storageClass.styles.value(kindColumn(K8sResource::storageClasses, QStringLiteral("reclaim"))).elideMiddle);
        // The default class carries the green check symbol; any other class the muted dash.
        const K8sRow defaultClass = configRowOf<kube::StorageClass>(
            K8sResource::storageClasses,
            R"({"metadata": {"annotations": {"storageclass.kubernetes.io/is-default-class": "true"}}})");
        const int isDefault = kindColumn(K8sResource::storageClasses, QStringLiteral("default"));
        const K8sCellExtra *check = defaultClass.extraAt(isDefault);
        QVERIFY(check && check->runs.size() == 1);
        QCOMPARE(check->runs.first().form, K8sCellRun::symbol);
        QCOMPARE(check->runs.first().text, QStringLiteral("checkmark.circle.fill"));
        QCOMPARE(check->runs.first().color, kinds::cell::active);
        QCOMPARE(storageClass.texts.at(isDefault), QStringLiteral("\u2014"));

        const K8sRow lease = configRowOf<kube::Lease>(
            K8sResource::leases, R"({"spec": {"holderIdentity": "ip-10-0-1-17.ec2.internal_0f3c9a2e"}})");
        QVERIFY(lease.styles.at(kindColumn(K8sResource::leases, QStringLiteral("holder"))).elideMiddle);
        QVERIFY(!lease.styles.value(kindColumn(K8sResource::leases, QStringLiteral("duration"))).elideMiddle);
    }

    // Only "Retain" is amber; the default class is marked by either annotation holding exactly
    // "true"; absent values read as the API's defaults.
    void storageClassPolicyDefaultAndExpansion_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("reclaim");
        QTest::addColumn<QString>("reclaimColor");
        QTest::addColumn<QString>("binding");
        QTest::addColumn<bool>("isDefault");
        QTest::addColumn<QString>("expansion");
        QTest::newRow("empty") << QByteArray("{}") << "Delete" << "#C4CAD4" << "Immediate" << false << "no";
        QTest::newRow("retain, default, expands")
            << QByteArray(R"({"reclaimPolicy": "Retain", "volumeBindingMode": "WaitForFirstConsumer",
                              "allowVolumeExpansion": true,
                              "metadata": {"annotations": {"storageclass.kubernetes.io/is-default-class": "true"}}})")
            << "Retain" << "#F59E0B" << "WaitForFirstConsumer" << true << "yes";
        QTest::newRow("lower-case retain, beta default, no expansion")
            << QByteArray(R"({"reclaimPolicy": "retain", "allowVolumeExpansion": false,
                              "metadata": {"annotations": {"storageclass.beta.kubernetes.io/is-default-class": "true"}}})")
            << "retain" << "#C4CAD4" << "Immediate" << true << "no";
        QTest::newRow("capitalised True is not default")
            << QByteArray(R"({"reclaimPolicy": "Delete",
                              "metadata": {"annotations": {"storageclass.kubernetes.io/is-default-class": "True"}}})")
            << "Delete" << "#C4CAD4" << "Immediate" << false << "no";
    }
    void storageClassPolicyDefaultAndExpansion()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, reclaim);
        QFETCH(QString, reclaimColor);
        QFETCH(QString, binding);
        QFETCH(bool, isDefault);
        QFETCH(QString, expansion);
        const auto column = [](const char *id) { return kindColumn(K8sResource::storageClasses, QLatin1StringView(id)); };
        const K8sRow row = configRowOf<kube::StorageClass>(K8sResource::storageClasses, json);
        QCOMPARE(row.texts.at(column("reclaim")), reclaim);
        QCOMPARE(hexColor(row.styles.at(column("reclaim")).color), reclaimColor);
        QCOMPARE(row.texts.at(column("binding")), binding);
        QCOMPARE(hexColor(row.styles.at(column("binding")).color), QStringLiteral("#C4CAD4"));

        const K8sCellExtra *chip = row.extraAt(column("expansion"));
        QVERIFY(chip && chip->runs.size() == 1);
        QCOMPARE(chip->runs.first().form, K8sCellRun::chip);
        QCOMPARE(chip->runs.first().text, expansion);
        QCOMPARE(hexColor(chip->runs.first().color), expansion == u"yes" ? QStringLiteral("#22C55E") : QStringLiteral("#C4CAD4"));

        const K8sCellExtra *name = row.extraAt(column("name"));
        if (!isDefault) {
            QVERIFY(!name || name->runs.isEmpty());
            QCOMPARE(row.texts.at(column("default")), QStringLiteral("\u2014"));
            QCOMPARE(row.styles.at(column("default")).opacity, 50);
            return;
        }
        QVERIFY(name && name->runs.size() == 2);
        QCOMPARE(name->runs.last().form, K8sCellRun::chip);
        QCOMPARE(name->runs.last().text, QStringLiteral("default"));
        QCOMPARE(hexColor(name->runs.last().color), QStringLiteral("#F97316"));
        QCOMPARE(name->runTooltips,
                 (QStringList{QString(), QStringLiteral("Default StorageClass for PVCs without an explicit storageClassName")}));
        QCOMPARE(name->tooltip, QString());
        const K8sCellExtra *check = row.extraAt(column("default"));
        QVERIFY(check && check->runs.size() == 1);
        QCOMPARE(check->runs.first().text, QStringLiteral("checkmark.circle.fill"));
    }

    // A runtime class shows its handler in the secondary colour, or a dash dimmed to half when
    // the handler is absent or empty. A long handler runs on to more lines; the name keeps to one.
    void runtimeClassHandler_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("color");
        QTest::addColumn<int>("opacity");
        QTest::newRow("runc") << QByteArray(R"({"handler": "runc"})") << "runc" << "#C4CAD4" << 100;
        QTest::newRow("absent") << QByteArray("{}") << "\u2014" << "#6E6E6E" << 50;
        QTest::newRow("empty") << QByteArray(R"({"handler": ""})") << "\u2014" << "#6E6E6E" << 50;
    }
    void runtimeClassHandler()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, text);
        QFETCH(QString, color);
        QFETCH(int, opacity);
        const int handler = kindColumn(K8sResource::runtimeClasses, QStringLiteral("handler"));
        const K8sRow row = configRowOf<kube::RuntimeClass>(K8sResource::runtimeClasses, json);
        QCOMPARE(row.texts.at(handler), text);
        QCOMPARE(hexColor(row.styles.at(handler).color), color);
        QCOMPARE(int(row.styles.at(handler).opacity), opacity);
        QVERIFY(row.styles.at(handler).wraps);
        QVERIFY(!row.styles.at(kindColumn(K8sResource::runtimeClasses, QStringLiteral("name"))).wraps);
    }

    // A lease's holder, a class's description and a runtime's handler read at 10.5 points in
    // the regular weight, and so does the muted dash that stands for a missing one.
    void dashesMatchTheirTexts()
    {
        const struct {
            K8sResource kind;
            const char *column;
            K8sRow row;
        } cases[] = {
            {K8sResource::leases, "holder", configRowOf<kube::Lease>(K8sResource::leases, "{}")},
            {K8sResource::leases, "holder",
             configRowOf<kube::Lease>(K8sResource::leases, R"({"spec": {"holderIdentity": "node-a"}})")},
            {K8sResource::priorityClasses, "description",
             configRowOf<kube::PriorityClass>(K8sResource::priorityClasses, "{}")},
            {K8sResource::runtimeClasses, "handler",
             configRowOf<kube::RuntimeClass>(K8sResource::runtimeClasses, "{}")},
            {K8sResource::runtimeClasses, "handler",
             configRowOf<kube::RuntimeClass>(K8sResource::runtimeClasses, R"({"handler": "runc"})")},
        };
        for (const auto &c : cases) {
            const K8sCellStyle style = c.row.styles.value(kindColumn(c.kind, QString::fromLatin1(c.column)));
            QCOMPARE(style.size, 105);
            QCOMPARE(style.weight, K8sCellStyle::regular);
        }
    }
};

OBRE_TEST(ConfigStorageRowsTest)

#include "ConfigStorageRowsTest.moc"
