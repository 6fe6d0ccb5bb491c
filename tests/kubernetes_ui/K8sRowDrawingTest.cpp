#include "TestRegistry.h"
#include "WorkspaceFixture.h"
#include "kubernetes/metrics/KubernetesMetricsEngine.h"
#include "kubernetes/models/ClusterRole.h"
#include "kubernetes/models/ClusterRoleBinding.h"
#include "kubernetes/models/DaemonSet.h"
#include "kubernetes/models/Job.h"
#include "kubernetes/models/ResourceQuota.h"
#include "kubernetes/models/Role.h"
#include "kubernetes/models/RoleBinding.h"
#include "kubernetes/models/ServiceAccount.h"
#include "kubernetes/store/K8sColumnLayout.h"
#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/store/K8sUsageBar.h"
#include "kubernetes/ui/K8sKindPage.h"
#include "kubernetes/ui/K8sNamespacePicker.h"
#include "kubernetes/ui/K8sResourceTableView.h"
#include "kubernetes/workspace/K8sCountFigures.h"
#include "kubernetes/workspace/K8sResourceTableModel.h"
#include "kubernetes/workspace/NamespaceCounts.h"
#include "platform/UserDefaults.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace obre;
using namespace obre::test;

namespace {

template<class T>
T decoded(const QByteArray &json)
{
    auto object = kube::decodeObject<T>(json);
    if (!object)
        qFatal("test object does not decode: %s", qPrintable(object.error().description()));
    return std::move(*object);
}

// The row a kind's table makes of one object.
template<class T>
K8sRow rowOf(K8sResource resource, const QByteArray &json)
{
    const T object = decoded<T>(json);
    return K8sKindRegistry::shared().table(resource)->row(&object, QDateTime::currentDateTimeUtc());
}

int columnOf(K8sResource resource, const QString &id)
{
    const auto &columns = K8sKindRegistry::shared().table(resource)->columns;
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).id == id)
            return i;
    qFatal("no column %s", qPrintable(id));
}

QString hex(QRgb color)
{
    return QColor::fromRgba(color).name().toUpper();
}

QStringList runTexts(const K8sCellExtra *extra)
{
    QStringList texts;
    if (extra)
        for (const K8sCellRun &run : extra->runs)
            texts << run.text;
    return texts;
}

const QByteArray wideRole = R"({"metadata":{"name":"editor","namespace":"shop","uid":"r1"},"rules":[
    {"verbs":["watch","get","list","create","update","patch","delete","deletecollection"],
     "apiGroups":[""],"resources":["pods","pods"]},
    {"verbs":["get"],"apiGroups":[""],"resources":["pods"]}]})";

} // namespace

// How the rows draw their objects: colours, chips, usage bars and the screenshots of the pods,
// nodes and roles tables.
class K8sRowDrawingTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // A pod's cells and dot, by its containers and phase.
    void podCells_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("color");
        QTest::newRow("running phase") << QByteArray(R"({"status":{"phase":"Running"}})") << "phase" << "Running"
                                       << "#34C759";
        QTest::newRow("pending phase") << QByteArray(R"({"status":{"phase":"Pending"}})") << "phase" << "Pending"
                                       << "#F59E0B";
        QTest::newRow("no phase") << QByteArray("{}") << "phase" << "Unknown" << "#6E6E6E";
        QTest::newRow("crash loop wins over running")
            << QByteArray(R"({"status":{"phase":"Running","containerStatuses":[{"state":{"waiting":)"
                          R"({"reason":"CrashLoopBackOff"}}}]}})")
            << "phase" << "CrashLoop" << "#F87171";
        QTest::newRow("out of memory before")
            << QByteArray(R"({"status":{"phase":"Running","containerStatuses":[{"lastState":{"terminated":)"
                          R"({"reason":"OOMKilled"}}}]}})")
            << "phase" << "Running" << "#F87171";
        QTest::newRow("no restarts") << QByteArray(R"({"status":{"containerStatuses":[{"restartCount":0}]}})")
                                     << "restarts" << "0" << "#C4CAD4";
        QTest::newRow("five restarts") << QByteArray(R"({"status":{"containerStatuses":[{"restartCount":5}]}})")
                                       << "restarts" << "5" << "#F59E0B";
        QTest::newRow("six restarts") << QByteArray(R"({"status":{"containerStatuses":[{"restartCount":6}]}})")
                                      << "restarts" << "6" << "#F87171";
        QTest::newRow("all ready") << QByteArray(R"({"spec":{"containers":[{"name":"a"}]},)"
                                                 R"("status":{"containerStatuses":[{"ready":true}]}})")
                                   << "containers" << "1/1" << "#34C759";
        QTest::newRow("no containers") << QByteArray("{}") << "containers" << "0/0" << "#F59E0B";
        QTest::newRow("guaranteed") << QByteArray(R"({"status":{"qosClass":"Guaranteed"}})") << "qos"
                                    << "Guaranteed" << "#34C759";
        QTest::newRow("no class") << QByteArray("{}") << "qos" << "\u2014" << "#6E6E6E";
        QTest::newRow("no node") << QByteArray("{}") << "node" << "\u2014" << "#C4CAD4";
        QTest::newRow("namespace link") << QByteArray("{}") << "namespace" << "default" << "#3B82F6";
    }
    void podCells()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QString, color);
        const K8sRow row = rowOf<kube::Pod>(K8sResource::pods, json);
        const int at = columnOf(K8sResource::pods, column);
        QCOMPARE(row.texts.at(at), text);
        QCOMPARE(hex(row.styles.at(at).color), color);
        if (column == u"phase")
            QCOMPARE(row.statusColor, color);
    }

    // The workload rows colour the dot and the ready figure by the one health verdict.
    void workloadCells()
    {
        const K8sRow scaledDown = rowOf<kube::Deployment>(K8sResource::deployments, R"({"spec":{"replicas":0}})");
        QCOMPARE(scaledDown.statusColor, "#34C759");
        const K8sRow behind = rowOf<kube::StatefulSet>(K8sResource::statefulSets,
                                                       R"({"spec":{"replicas":3},"status":{"readyReplicas":2}})");
        QCOMPARE(behind.statusColor, "#F59E0B");
        QCOMPARE(hex(behind.styles.at(columnOf(K8sResource::statefulSets, "ready")).color), "#F59E0B");
        const K8sRow surge = rowOf<kube::StatefulSet>(K8sResource::statefulSets,
                                                      R"({"spec":{"replicas":3},"status":{"readyReplicas":4}})");
        QCOMPARE(surge.statusColor, "#34C759");
        const K8sRow failing = rowOf<kube::Job>(K8sResource::jobs, R"({"status":{"failed":2,"succeeded":0}})");
        QCOMPARE(failing.statusColor, "#F87171");
        QCOMPARE(hex(failing.styles.at(columnOf(K8sResource::jobs, "failed")).color), "#F87171");
        QCOMPARE(hex(failing.styles.at(columnOf(K8sResource::jobs, "succeeded")).color), "#34C759");
        const K8sRow suspended =
            rowOf<kube::CronJob>(K8sResource::cronJobs, R"({"spec":{"suspend":true},"status":{"active":[{}]}})");
        QCOMPARE(suspended.texts.at(columnOf(K8sResource::cronJobs, "active")), "\u2014");
    }

    // Chips, coloured verbs and the risk hint of the access rows.
    void accessCells()
    {
        const K8sRow role = rowOf<kube::Role>(K8sResource::roles, wideRole);
        QCOMPARE(role.texts.at(columnOf(K8sResource::roles, "rules")), "2");
        QCOMPARE(role.texts.at(columnOf(K8sResource::roles, "resources")), "1");
        const K8sCellExtra *verbs = role.extraAt(columnOf(K8sResource::roles, "verbs"));
        QCOMPARE(runTexts(verbs),
                 (QStringList{"create", "delete", "deletecollection", "get", "list", "patch", "+2"}));
        QCOMPARE(verbs->tooltip, "create, delete, deletecollection, get, list, patch, update, watch");
        QCOMPARE(role.extraAt(columnOf(K8sResource::roles, "name")), nullptr); // no wildcard chip
        QCOMPARE(role.texts.at(columnOf(K8sResource::roles, "warn")), "\u2014");

        const K8sRow wildcard = rowOf<kube::Role>(
            K8sResource::roles, R"({"metadata":{"name":"w"},"rules":[{"verbs":["*"],"resources":["pods"]}]})");
        const K8sCellExtra *name = wildcard.extraAt(columnOf(K8sResource::roles, "name"));
        QCOMPARE(runTexts(name), (QStringList{"w", "*"}));
        QCOMPARE(name->runs.last().form, K8sCellRun::chip);
        QCOMPARE(hex(wildcard.extraAt(columnOf(K8sResource::roles, "verbs"))->runs.first().color), "#F87171");
        QCOMPARE(runTexts(wildcard.extraAt(columnOf(K8sResource::roles, "warn"))), QStringList{"dangerous"});

        const K8sRow admin = rowOf<kube::ClusterRole>(
            K8sResource::clusterRoles,
            R"({"aggregationRule":{},"rules":[{"verbs":["*"],"apiGroups":["*"],"resources":["*"]}]})");
        const K8sCellExtra *risk = admin.extraAt(columnOf(K8sResource::clusterRoles, "warn"));
        QCOMPARE(runTexts(risk), QStringList{"cluster-admin"});
        QCOMPARE(hex(risk->runs.first().color), "#E11D48");
        QCOMPARE(runTexts(admin.extraAt(columnOf(K8sResource::clusterRoles, "aggregated"))), QStringList{"agg"});

        const K8sRow account = rowOf<kube::ServiceAccount>(
            K8sResource::serviceAccounts, R"({"automountServiceAccountToken":false,"secrets":[{},{}]})");
        const K8sCellExtra *off = account.extraAt(columnOf(K8sResource::serviceAccounts, "automount"));
        QCOMPARE(runTexts(off), QStringList{"off"});
        QCOMPARE(off->tooltip, "automountServiceAccountToken: false \u2014 no auto-mounted token");
        QCOMPARE(hex(account.styles.at(columnOf(K8sResource::serviceAccounts, "secrets")).color), "#C4CAD4");
        const K8sCellStyle none = account.styles.at(columnOf(K8sResource::serviceAccounts, "pulls"));
        QCOMPARE(hex(none.color), "#6E6E6E");
        QCOMPARE(int(none.opacity), 50);
        const K8sRow defaults = rowOf<kube::ServiceAccount>(K8sResource::serviceAccounts, "{}");
        QCOMPARE(defaults.texts.at(columnOf(K8sResource::serviceAccounts, "automount")), "on");
        QCOMPARE(defaults.extraAt(columnOf(K8sResource::serviceAccounts, "automount")), nullptr);

        const K8sRow binding = rowOf<kube::RoleBinding>(K8sResource::roleBindings, "{}");
        QCOMPARE(binding.texts.at(columnOf(K8sResource::roleBindings, "role")), "/");
        QCOMPARE(binding.texts.at(columnOf(K8sResource::roleBindings, "subjects")), "\u2014");
        QCOMPARE(binding.texts.at(columnOf(K8sResource::roleBindings, "subjectCount")), "0");
    }

    // A namespace's figures from the cluster's lists, by the one workload verdict, and the
    // bindings that name each service account.
    void namespaceCounts()
    {
        WorkspaceFixture f;
        const QUuid id = f.record.id;
        f.store.mergeListing(id, QList<kube::Deployment>{
                                     decoded<kube::Deployment>(R"({"metadata":{"namespace":"n1","uid":"d0"},)"
                                                               R"("spec":{"replicas":0}})"),
                                     decoded<kube::Deployment>(R"({"metadata":{"namespace":"n1","uid":"d1"},)"
                                                               R"("spec":{"replicas":2},"status":{"readyReplicas":1}})")});
        f.store.mergeListing(id, QList<kube::StatefulSet>{decoded<kube::StatefulSet>(
                                     R"({"metadata":{"namespace":"n1","uid":"s1"},"spec":{"replicas":0}})")});
        f.store.mergeListing(id, QList<kube::DaemonSet>{decoded<kube::DaemonSet>(
                                     R"({"metadata":{"namespace":"n1","uid":"ds"},)"
                                     R"("status":{"desiredNumberScheduled":3,"numberReady":2}})")});
        f.store.mergeListing(
            id, QList<kube::Pod>{decoded<kube::Pod>(R"({"metadata":{"namespace":"n1","uid":"p1"},"status":)"
                                                    R"({"containerStatuses":[{"state":{"waiting":)"
                                                    R"({"reason":"CrashLoopBackOff"}}},{"state":{"waiting":)"
                                                    R"({"reason":"CrashLoopBackOff"}}}]}})")});
        f.store.mergeListing(id, QList<kube::ResourceQuota>{
                                     decoded<kube::ResourceQuota>(R"({"metadata":{"namespace":"n1","uid":"q1"},)"
                                                                  R"("status":{"hard":{"pods":"10"},"used":{"pods":"12"}}})"),
                                     decoded<kube::ResourceQuota>(R"({"metadata":{"namespace":"n2","uid":"q2"},)"
                                                                  R"("status":{"hard":{"configmaps":"5"}}})")});
        f.store.mergeListing(id, QList<kube::RoleBinding>{decoded<kube::RoleBinding>(
                                     R"({"metadata":{"namespace":"n1","uid":"b1"},"subjects":[)"
                                     R"({"kind":"ServiceAccount","name":"ci"},)"
                                     R"({"kind":"ServiceAccount","name":"ci","namespace":"n1"},)"
                                     R"({"kind":"User","name":"ci"}]})")});
        f.store.mergeListing(id, QList<kube::ClusterRoleBinding>{decoded<kube::ClusterRoleBinding>(
                                     R"({"metadata":{"uid":"c1"},"subjects":[{"kind":"ServiceAccount","name":"ci"},)"
                                     R"({"kind":"ServiceAccount","name":"ci","namespace":"n1"}]})")});
        const auto counts = namespaceOperationalCounts(f.store.state(id));
        const NamespaceOperationalCounts n1 = counts.value(QStringLiteral("n1"));
        QCOMPARE(n1.pods, qint64(1));
        QCOMPARE(n1.deployments, qint64(2));
        // The deployment one short and the daemon set one short; the crash-looping pod once.
        QCOMPARE(n1.unhealthyWorkloads, qint64(3));
        QCOMPARE(n1.quotaPressureFraction, std::optional<double>(1.2));
        QVERIFY(counts.contains(QStringLiteral("n2")) == false
                || !counts.value(QStringLiteral("n2")).quotaPressureFraction);
        QCOMPARE(serviceAccountBindingCounts(f.store.state(id)).value(QStringLiteral("n1/ci")), qint64(3));

        K8sCountFigures figures;
        figures.recount(f.store.state(id));
        K8sRow n1Row = kinds::baseRow(QStringLiteral("n1"), QStringLiteral("n1"), std::nullopt);
        const auto quota = figures.figure(n1Row, K8sUsageFigure::namespaceQuota);
        QCOMPARE(quota->text, "120%");
        QCOMPARE(hex(quota->style->color), "#E11D48");
        QCOMPARE(hex(figures.figure(n1Row, K8sUsageFigure::namespaceUnhealthy)->style->color), "#F87171");
        const auto none = figures.figure(n1Row, K8sUsageFigure::namespaceHpas);
        QCOMPARE(none->text, "0");
        QCOMPARE(int(none->style->opacity), 50);
        K8sRow n2Row = kinds::baseRow(QStringLiteral("n2"), QStringLiteral("n2"), std::nullopt);
        QVERIFY(!figures.figure(n2Row, K8sUsageFigure::namespaceQuota));
    }

    // The quota percentage is cut toward zero; the colour steps at 0.8, 0.95 and above 1.
    void quotaFigures_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<qint64>("percent");
        QTest::addColumn<QString>("color");
        QTest::newRow("low") << 0.29 << qint64(28) << "#22C55E";
        QTest::newRow("amber") << 0.8 << qint64(80) << "#F59E0B";
        QTest::newRow("red") << 0.999 << qint64(99) << "#F87171";
        QTest::newRow("at the limit") << 1.0 << qint64(100) << "#F87171";
        QTest::newRow("over") << 1.2 << qint64(120) << "#E11D48";
        QTest::newRow("huge") << 1e300 << qint64(10000) << "#E11D48";
    }
    void quotaFigures()
    {
        QFETCH(double, fraction);
        QTEST(K8sCountFigures::quotaPercent(fraction), "percent");
        QTEST(hex(K8sCountFigures::quotaColor(fraction)), "color");
    }

    // Bar colour thresholds, the percentage and how a fraction beyond reason is clamped.
    void usageBars_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<qint64>("percent");
        QTest::addColumn<double>("filled");
        QTest::addColumn<QString>("color");
        QTest::newRow("idle") << 0.0 << qint64(0) << 0.0 << "#34C759";
        QTest::newRow("half away from zero") << 0.125 << qint64(13) << 0.125 << "#34C759";
        QTest::newRow("just below half") << 0.4999 << qint64(50) << 0.4999 << "#34C759";
        QTest::newRow("half") << 0.5 << qint64(50) << 0.5 << "#3B82F6";
        QTest::newRow("three quarters") << 0.75 << qint64(75) << 0.75 << "#F59E0B";
        QTest::newRow("ninety") << 0.9 << qint64(90) << 0.9 << "#F87171";
        QTest::newRow("over capacity") << 1.5 << qint64(150) << 1.0 << "#F87171";
        QTest::newRow("negative") << -0.2 << qint64(-20) << 0.0 << "#34C759";
        QTest::newRow("not a number") << std::nan("") << qint64(0) << 0.0 << "#34C759";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << qint64(10000) << 1.0 << "#F87171";
        QTest::newRow("huge") << 1e300 << qint64(10000) << 1.0 << "#F87171";
    }
    void usageBars()
    {
        QFETCH(double, fraction);
        QTEST(usageBar::percent(fraction), "percent");
        QTEST(usageBar::filled(fraction), "filled");
        QTEST(hex(usageBar::color(fraction)), "color");
    }

    // Each page shows the figures of the metrics it is given, as a bar, and says why a figure
    // is missing.
    void figuresPerCluster()
    {
        WorkspaceFixture f;
        UserDefaults settings(m_dir.filePath(QStringLiteral("figures.ini")));
        const K8sKindTable &nodes = *K8sKindRegistry::shared().table(K8sResource::nodes);
        K8sColumnLayout layout(nodes.layoutKey, nodes.columns, settings);
        ClusterMetrics mine(f.record.id), other(QUuid::createUuid());
        mine.updateNode(QStringLiteral("node-a"), [](kube::NodeMetricState &state) {
            state.cpuRaw = QStringLiteral("1.20 cores");
            state.cpuPercent = 0.3;
        });
        other.updateNode(QStringLiteral("node-a"), [](kube::NodeMetricState &state) {
            state.cpuRaw = QStringLiteral("3.80 cores");
            state.cpuPercent = 0.95;
        });
        K8sKindPage page(f.store, f.record.id, nodes, layout, nullptr);
        K8sKindPage otherPage(f.store, f.record.id, nodes, layout, nullptr);
        page.setMetrics(&mine);
        otherPage.setMetrics(&other);
        const auto cell = [](K8sKindPage &shown, const char *id, int role) {
            const K8sResourceTableModel &model = *shown.model();
            for (int row = 0; row < model.rowCount(); ++row)
                if (model.rowAt(row).name == u"node-a")
                    return model.index(row, columnOf(K8sResource::nodes, QString::fromLatin1(id))).data(role);
            return QVariant();
        };
        QTRY_VERIFY(page.model()->rowCount() == 2);
        QCOMPARE(cell(page, "cpu", K8sResourceTableModel::UsageFractionRole).toDouble(), 0.3);
        QCOMPARE(cell(page, "cpu", Qt::ToolTipRole).toString(), "1.20 cores (30%)");
        QCOMPARE(cell(otherPage, "cpu", K8sResourceTableModel::UsageFractionRole).toDouble(), 0.95);
        QVERIFY(!cell(page, "memory", K8sResourceTableModel::UsageFractionRole).isValid());
        QCOMPARE(cell(page, "memory", Qt::ToolTipRole).toString(), "metrics-server not available");
        QCOMPARE(cell(page, "disk", Qt::ToolTipRole).toString(),
                 "kubelet /stats/summary unavailable (nodes/proxy RBAC may be denied)");
        QCOMPARE(cell(page, "disk", Qt::DisplayRole).toString(), "\u2014");
    }

    // The picker narrows by the entry's own text ("all" as "all") and reports the clicked entry.
    void namespacePicker()
    {
        K8sNamespacePicker picker({"all", "default", "kube-system", "shop", "tall"}, "shop",
                                  {{"all", 7}, {"default", 1}, {"kube-system", 2}, {"shop", 4}});
        QSignalSpy chosen(&picker, &K8sNamespacePicker::chosen);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        saveShot(picker, QStringLiteral("namespace-picker"));
        QTest::keyClicks(picker.searchField(), QStringLiteral("AL"));
        QCOMPARE(picker.shown(), (QStringList{"all", "tall"}));
        picker.searchField()->clear();
        QTest::keyClicks(picker.searchField(), QStringLiteral("names"));
        QCOMPARE(picker.shown(), QStringList());
        picker.searchField()->clear();
        QCOMPARE(picker.shown().size(), 5);
        QListWidget &list = *picker.list();
        const QRect shop = list.visualItemRect(list.item(3));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, shop.center());
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().first().toString(), "shop");
    }

    // The pods, nodes and roles tables drawn, at the window's size and at 900 by 500, one with
    // the keyboard focus on a selected row.
    void screenshots()
    {
        WorkspaceFixture f;
        f.store.mergeListing(f.record.id,
                             QList<kube::Role>{decoded<kube::Role>(wideRole),
                                               decoded<kube::Role>(R"({"metadata":{"name":"secret-reader",)"
                                                                   R"("namespace":"shop","uid":"r2"},"rules":[)"
                                                                   R"({"verbs":["get"],"resources":["secrets"]}]})"),
                                               decoded<kube::Role>(R"({"metadata":{"name":"root","namespace":)"
                                                                   R"("shop","uid":"r3"},"rules":[{"verbs":["*"],)"
                                                                   R"("resources":["*"],"apiGroups":["*"]}]})")});
        UserDefaults settings(m_dir.filePath(QStringLiteral("shots.ini")));
        ClusterMetrics metrics(f.record.id);
        metrics.updateNode(QStringLiteral("node-a"), [](kube::NodeMetricState &state) {
            state.cpuRaw = QStringLiteral("1.20 cores");
            state.cpuPercent = 0.3;
            state.memoryRaw = QStringLiteral("6.10 GiB");
            state.memPercent = 0.78;
        });
        metrics.updateNode(QStringLiteral("node-b"), [](kube::NodeMetricState &state) {
            state.cpuRaw = QStringLiteral("3.80 cores");
            state.cpuPercent = 0.95;
            state.memoryRaw = QStringLiteral("2.00 GiB");
            state.memPercent = 0.55;
            state.diskRaw = QStringLiteral("40 GiB");
            state.diskPercent = 0.41;
            state.hasDiskMetrics = true;
        });
        for (const K8sResource resource : {K8sResource::pods, K8sResource::nodes, K8sResource::roles}) {
            const K8sKindTable &kind = *K8sKindRegistry::shared().table(resource);
            K8sColumnLayout layout(kind.layoutKey, kind.columns, settings);
            K8sKindPage page(f.store, f.record.id, kind, layout, nullptr);
            page.setMetrics(&metrics);
            double others = 0;
            for (const K8sColumn &column : kind.columns)
                others += column.isFlexible ? 0 : column.width;
            for (const QSize size : {QSize(1440, 400), QSize(900, 500)}) {
                page.resize(size);
                page.show();
                QVERIFY(QTest::qWaitForWindowExposed(&page));
                QTRY_VERIFY(page.proxy()->rowCount() > 0);
                // The flexible column follows the width once it settles.
                const double flexible =
                    std::clamp(page.table()->viewport()->width() - others - 28, 280.0, 480.0);
                QTRY_COMPARE(layout.resolvedFlexWidth(), flexible);
                saveShot(page, QStringLiteral("rows-%1-%2").arg(toRaw(resource)).arg(size.width()));
            }
            page.table()->setFocus();
            page.table()->selectRow(0);
            QTRY_VERIFY(page.table()->hasFocus() || !page.isActiveWindow());
            saveShot(page, QStringLiteral("rows-%1-focus").arg(toRaw(resource)));
        }
    }
};

OBRE_TEST(K8sRowDrawingTest)
#include "K8sRowDrawingTest.moc"
