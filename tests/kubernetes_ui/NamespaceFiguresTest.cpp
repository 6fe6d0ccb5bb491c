/*
 * Feeds hand-written Kubernetes objects to the counting functions and compares the figures that
 * come out. JSON text is decoded into typed objects, merged into a store holding a single cluster,
 * and that cluster's state goes to namespaceOperationalCounts or serviceAccountBindingCounts. The
 * namespace cases share stateOf for this, while the binding cases fill a store of their own from
 * two separate lists. Qt Test runs a slot once per row of the _data slot with the same name, so a
 * new rule usually needs just a new row. No state is carried from one case to the next.
 */
#include "TestRegistry.h"
#include "WorkspaceFixture.h"
#include "kubernetes/models/ClusterRoleBinding.h"
#include "kubernetes/models/DaemonSet.h"
#include "kubernetes/models/HorizontalPodAutoscaler.h"
#include "kubernetes/models/LimitRange.h"
#include "kubernetes/models/NetworkPolicy.h"
#include "kubernetes/models/PodDisruptionBudget.h"
#include "kubernetes/models/ResourceQuota.h"
#include "kubernetes/models/RoleBinding.h"
#include "kubernetes/workspace/NamespaceCounts.h"

#include <QTest>

using namespace obre;
using namespace obre::test;

namespace {

// A cluster state holding the given objects, each "Kind:json".
KubernetesClusterRuntimeState stateOf(const QStringList &objects)
{
    KubernetesStore store;
    KubernetesClusterRecord record;
    // The default record is the store's single cluster; its id keys the merges below and the state
    // read back at the end.
    store.setClusters({record});
    QList<kube::Pod> pods;
    QList<kube::Deployment> deployments;
    QList<kube::StatefulSet> sets;
    QList<kube::DaemonSet> daemons;
    QList<kube::ResourceQuota> quotas;
    QList<kube::NetworkPolicy> policies;
    QList<kube::LimitRange> ranges;
    QList<kube::HorizontalPodAutoscaler> hpas;
    QList<kube::PodDisruptionBudget> pdbs;
    // Counts across all kinds, so a pod and a quota in the same list get different uids too.
    int n = 0;
    for (const QString &object : objects) {
        // Splits at the first colon only: "Pod:{"metadata": ...}" gives the kind "Pod", and
        // section 1 to the end keeps the later colons of the JSON.
        const QString kind = object.section(u':', 0, 0);
        // Each object its own uid, so that none replaces another.
        QByteArray json = object.section(u':', 1).toUtf8();
        // A plain text replacement: {"namespace": "n"} becomes {"uid": "u1", "namespace": "n"}.
        // The object must spell "metadata": { with exactly one space or it gets no uid, and its
        // metadata needs at least one member, because the inserted text ends in a comma.
        json.replace("\"metadata\": {", "\"metadata\": {\"uid\": \"u" + QByteArray::number(++n) + "\", ");
        // A kind without a branch of its own lands in the last else and is decoded as a quota, so
        // a new kind needs its list, its branch and its merge.
        if (kind == u"Pod")
            pods << decodedObject<kube::Pod>(json);
        else if (kind == u"Deployment")
            deployments << decodedObject<kube::Deployment>(json);
        else if (kind == u"StatefulSet")
            sets << decodedObject<kube::StatefulSet>(json);
        else if (kind == u"DaemonSet")
            daemons << decodedObject<kube::DaemonSet>(json);
        else if (kind == u"NetworkPolicy")
            policies << decodedObject<kube::NetworkPolicy>(json);
        else if (kind == u"LimitRange")
            ranges << decodedObject<kube::LimitRange>(json);
        else if (kind == u"HorizontalPodAutoscaler")
            hpas << decodedObject<kube::HorizontalPodAutoscaler>(json);
        else if (kind == u"PodDisruptionBudget")
            pdbs << decodedObject<kube::PodDisruptionBudget>(json);
        else
            quotas << decodedObject<kube::ResourceQuota>(json);
    }
    store.mergeListing(record.id, pods);
    store.mergeListing(record.id, deployments);
    store.mergeListing(record.id, sets);
    store.mergeListing(record.id, daemons);
    store.mergeListing(record.id, quotas);
    store.mergeListing(record.id, policies);
    store.mergeListing(record.id, ranges);
    store.mergeListing(record.id, hpas);
    store.mergeListing(record.id, pdbs);
    // Returned by value, since the store ends with this call.
    return store.state(record.id);
}

} // namespace

// The figures of the namespaces table, one case per rule: workloads judged by their ready
// replicas (a deployment asking for none counts as unhealthy), pods by crash loops and out-of-memory kills, quotas by their tracked
// dimensions only.
class NamespaceFiguresTest : public QObject {
    Q_OBJECT

private slots:
    void figures_data()
    {
        // QFETCH finds the columns by name and the stream operator checks their types, hence the
        // explicit qint64(0) and -1.0 in the rows.
        QTest::addColumn<QStringList>("objects");
        QTest::addColumn<qint64>("unhealthy");
        QTest::addColumn<double>("quota"); // -1: no figure ("—"), only without a quota
        const QString meta = QStringLiteral(R"("metadata": {"namespace": "n"})");
        // The text passed in follows the metadata member, so it must start with a comma or be
        // empty.
        const auto deployment = [&](const char *rest) { return u"Deployment:{"_qs + meta + rest + u'}'; };
        const auto pod = [&](const char *status) { return u"Pod:{"_qs + meta + u", \"status\": "_qs + status + u'}'; };
        const auto quota = [&](const char *status) { return u"ResourceQuota:{"_qs + meta + u", \"status\": "_qs + status + u'}'; };
        QTest::newRow("deployment ready") << QStringList{deployment(R"(, "spec": {"replicas": 3}, "status": {"readyReplicas": 3})")} << qint64(0) << -1.0;
        QTest::newRow("deployment one short") << QStringList{deployment(R"(, "spec": {"replicas": 3}, "status": {"readyReplicas": 2})")} << qint64(1) << -1.0;
        // A missing status counts like zero ready replicas: none of the 3 wanted is there, so the
        // deployment is unhealthy.
        QTest::newRow("deployment without status") << QStringList{deployment(R"(, "spec": {"replicas": 3})")} << qint64(1) << -1.0;
        QTest::newRow("deployment scaled to zero") << QStringList{deployment(R"(, "spec": {"replicas": 0})")} << qint64(1) << -1.0;
        // Without a replica count there is no number to reach, and the deployment is judged like
        // one scaled to zero; the next row shows the same without any spec.
        QTest::newRow("deployment without replica count") << QStringList{deployment(R"(, "spec": {})")} << qint64(1) << -1.0;
        QTest::newRow("deployment without spec") << QStringList{deployment("")} << qint64(1) << -1.0;
        // Zero wanted replicas are fine here, unlike for a deployment: 0 ready of 0 wanted is not
        // short.
        QTest::newRow("stateful set scaled to zero")
            << QStringList{u"StatefulSet:{"_qs + meta + uR"(, "spec": {"replicas": 0}})"_qs} << qint64(0) << -1.0;
        QTest::newRow("stateful set short")
            << QStringList{u"StatefulSet:{"_qs + meta + uR"(, "spec": {"replicas": 2}, "status": {"readyReplicas": 1}})"_qs} << qint64(1) << -1.0;
        // No status means nothing is known to be missing, so the daemon set is healthy where a
        // deployment without status is not.
        QTest::newRow("daemon set without status") << QStringList{u"DaemonSet:{"_qs + meta + u'}'} << qint64(0) << -1.0;
        // Two containers fail in different ways, yet the result is 1: pods are counted, not
        // containers or reasons.
        QTest::newRow("crash loop and OOM in one pod")
            << QStringList{pod(R"({"containerStatuses": [{"state": {"waiting": {"reason": "CrashLoopBackOff"}}},
                                                       {"lastState": {"terminated": {"reason": "OOMKilled"}}}]})")}
            << qint64(1) << -1.0;
        // The kill is found in the container's last state, even though no current state is given.
        QTest::newRow("out-of-memory kill alone")
            << QStringList{pod(R"({"containerStatuses": [{"lastState": {"terminated": {"reason": "OOMKilled"}}}]})")}
            << qint64(1) << -1.0;
        QTest::newRow("reason in other case") << QStringList{pod(R"({"containerStatuses": [{"state": {"waiting": {"reason": "crashloopbackoff"}}}]})")} << qint64(0) << -1.0;
        // Only the ordinary container statuses are judged; the same reason in an init container
        // leaves the pod healthy.
        QTest::newRow("init container crash loop")
            << QStringList{pod(R"({"initContainerStatuses": [{"state": {"waiting": {"reason": "CrashLoopBackOff"}}}]})")} << qint64(0) << -1.0;
        QTest::newRow("pods quota half used") << QStringList{quota(R"({"hard": {"pods": "10"}, "used": {"pods": "5"}})")} << qint64(0) << 0.5;
        // The fractions are 5/10 = 0.5 and 9/10 = 0.9. The larger one is the namespace's figure,
        // not their sum or mean.
        QTest::newRow("highest of two quotas")
            << QStringList{quota(R"({"hard": {"pods": "10"}, "used": {"pods": "5"}})"),
                           quota(R"({"hard": {"limits.cpu": "10"}, "used": {"limits.cpu": "9"}})")}
            << qint64(0) << 0.9;
        // Storage entries are added up before dividing: (10 + 5) / (10 + 10) = 0.75. Taking the
        // fullest entry alone would give 10/10 = 1.0.
        QTest::newRow("storage limits summed")
            << QStringList{quota(R"({"hard": {"requests.storage": "10Gi", "gold.storageclass.storage.k8s.io/requests.storage": "10Gi"},
                                      "used": {"requests.storage": "10Gi", "gold.storageclass.storage.k8s.io/requests.storage": "5Gi"}})")}
            << qint64(0) << 0.75;
        // 12/10 stays 1.2; the figure is not capped at 1.
        QTest::newRow("over the limit") << QStringList{quota(R"({"hard": {"pods": "10"}, "used": {"pods": "12"}})")} << qint64(0) << 1.2;
        // The config maps are used up, 5 of 5, but do not count. As a quota exists, the figure is
        // 0.0 and not absent.
        QTest::newRow("no tracked dimension") << QStringList{quota(R"({"hard": {"configmaps": "5"}, "used": {"configmaps": "5"}})")} << qint64(0) << 0.0;
        QTest::newRow("no hard limits") << QStringList{quota(R"({})")} << qint64(0) << 0.0;
    }
    void figures()
    {
        QFETCH(QStringList, objects);
        QFETCH(qint64, unhealthy);
        QFETCH(double, quota);
        // The rows put their objects in namespace "n", so this one record holds the whole result.
        const auto counts = namespaceOperationalCounts(stateOf(objects)).value(QStringLiteral("n"));
        QCOMPARE(counts.unhealthyWorkloads, unhealthy);
        // A negative value expects an unset optional, while 0.0 expects one that is set to zero.
        // The figure is a fraction despite its name: 0.5 stands for 50 %.
        if (quota < 0)
            QVERIFY(!counts.quotaPressurePercent);
        else
            QCOMPARE(counts.quotaPressurePercent, std::optional<double>(quota));
    }

    // Objects without a namespace count for "default"; a state without objects gives nothing.
    void defaultNamespaceAndEmptyState()
    {
        QVERIFY(namespaceOperationalCounts(stateOf({})).isEmpty());
        const auto counts = namespaceOperationalCounts(stateOf({u"Pod:{\"metadata\": {\"name\": \"a\"}}"_qs, u"Pod:{\"metadata\": {\"name\": \"b\"}}"_qs}));
        QCOMPARE(counts.value(QStringLiteral("default")).pods, qint64(2));
    }

    // Each list counts into its own figure, under its own namespace; a namespace with none of
    // them keeps the empty record.
    void policyCountsPerNamespace()
    {
        // Keeps the space in "metadata": {, which stateOf looks for when it inserts the uid.
        const auto in = [](const char *kind, const char *ns) {
            return QString::fromLatin1(kind) + u":{\"metadata\": {\"namespace\": \""_qs + QString::fromLatin1(ns) + u"\"}}"_qs;
        };
        // Namespace "a" gets 1, 2, 3 and 4 objects of the four kinds, so a list counted into
        // another list's figure changes a number checked below.
        const auto counts = namespaceOperationalCounts(stateOf(
            {in("NetworkPolicy", "a"), in("LimitRange", "a"), in("LimitRange", "a"), in("HorizontalPodAutoscaler", "a"),
             in("HorizontalPodAutoscaler", "a"), in("HorizontalPodAutoscaler", "a"), in("PodDisruptionBudget", "a"),
             in("PodDisruptionBudget", "a"), in("PodDisruptionBudget", "a"), in("PodDisruptionBudget", "a"),
             in("NetworkPolicy", "b"), in("Pod", "b")}));
        const NamespaceOperationalCounts a = counts.value(QStringLiteral("a"));
        QCOMPARE(a.networkPolicies, qint64(1));
        QCOMPARE(a.limitRanges, qint64(2));
        QCOMPARE(a.hpas, qint64(3));
        QCOMPARE(a.pdbs, qint64(4));
        // The one pod belongs to "b" and must not show up under "a".
        QCOMPARE(a.pods, qint64(0));
        const NamespaceOperationalCounts b = counts.value(QStringLiteral("b"));
        QCOMPARE(b.networkPolicies, qint64(1));
        QCOMPARE(b.pods, qint64(1));
        QCOMPARE(b.pdbs, qint64(0));
        QCOMPARE(counts.value(QStringLiteral("c")), NamespaceOperationalCounts{});
    }

    // The binding count of a service account: role binding subjects fall back to the binding's
    // namespace and then "default"; cluster role binding subjects count only with both a
    // namespace and a name; the kind matches only as "ServiceAccount" exactly.
    void serviceAccountBindings_data()
    {
        QTest::addColumn<QStringList>("roleBindings");
        QTest::addColumn<QStringList>("clusterRoleBindings");
        // The key is the namespace and the name joined by a slash; either part is written out as
        // the count should file it.
        QTest::addColumn<QString>("key");
        QTest::addColumn<qint64>("count");
        const QString builder = QStringLiteral(R"({"kind": "ServiceAccount", "name": "builder"})");
        // Here ns is a whole JSON member, not a bare name: with teamA the metadata reads {"name":
        // "b", "namespace": "team-a"}, and an empty ns leaves the namespace out. Both placeholders
        // are filled by one arg call, so a percent sign in the first text is not taken for a
        // placeholder.
        const auto binding = [](const QString &ns, const QString &subjects) {
            return QStringLiteral(R"({"metadata": {"name": "b"%1}, "subjects": [%2]})")
                .arg(ns.isEmpty() ? QString() : u", "_qs + ns, subjects);
        };
        const QString teamA = QStringLiteral(R"("namespace": "team-a")");
        QTest::newRow("subject takes the binding's namespace")
            << QStringList{binding(teamA, builder)} << QStringList{} << "team-a/builder" << qint64(1);
        QTest::newRow("no namespace at all counts for default")
            << QStringList{binding({}, builder)} << QStringList{} << "default/builder" << qint64(1);
        QTest::newRow("subject's own namespace first")
            << QStringList{binding(teamA, uR"({"kind": "ServiceAccount", "name": "builder", "namespace": "ops"})"_qs)}
            << QStringList{} << "ops/builder" << qint64(1);
        // A role binding subject without a name is still counted, under a key that ends in the
        // slash. The cluster role binding further down drops such a subject.
        QTest::newRow("subject without a name")
            << QStringList{binding(teamA, uR"({"kind": "ServiceAccount"})"_qs)} << QStringList{} << "team-a/" << qint64(1);
        QTest::newRow("kind in other case")
            << QStringList{binding(teamA, uR"({"kind": "serviceaccount", "name": "builder"})"_qs)} << QStringList{}
            << "team-a/builder" << qint64(0);
        QTest::newRow("subject without a kind")
            << QStringList{binding(teamA, uR"({"name": "builder"})"_qs)} << QStringList{} << "team-a/builder" << qint64(0);
        // A cluster role binding offers no namespace to fall back on, so the subject is dropped
        // and not filed under "default".
        QTest::newRow("cluster binding subject without a namespace")
            << QStringList{} << QStringList{binding({}, builder)} << "default/builder" << qint64(0);
        QTest::newRow("cluster binding subject without a name")
            << QStringList{} << QStringList{binding({}, uR"({"kind": "ServiceAccount", "namespace": "team-a"})"_qs)}
            << "team-a/" << qint64(0);
        // Subjects are counted, not bindings, so one binding naming the account twice gives 2.
        QTest::newRow("named twice in one binding")
            << QStringList{binding(teamA, builder + u", "_qs + builder)} << QStringList{} << "team-a/builder"
            << qint64(2);
        // Both kinds of binding add to the same key: 2 + 1 = 3. The two role bindings have the
        // same name and namespace and differ only in the uid given to them on decoding.
        QTest::newRow("two role bindings and a cluster role binding")
            << QStringList{binding(teamA, builder), binding(teamA, builder)}
            << QStringList{binding({}, uR"({"kind": "ServiceAccount", "name": "builder", "namespace": "team-a"})"_qs)}
            << "team-a/builder" << qint64(3);
    }
    void serviceAccountBindings()
    {
        QFETCH(QStringList, roleBindings);
        QFETCH(QStringList, clusterRoleBindings);
        QFETCH(QString, key);
        QFETCH(qint64, count);
        KubernetesStore store;
        KubernetesClusterRecord record;
        store.setClusters({record});
        int n = 0;
        // The counter is captured by reference and shared by both lists, so the last row gets b1,
        // b2 and b3. The lambda returns a copy of the bytes, not a reference to its local.
        const auto withUid = [&n](const QString &json) {
            QByteArray bytes = json.toUtf8();
            return bytes.replace("\"metadata\": {", "\"metadata\": {\"uid\": \"b" + QByteArray::number(++n) + "\", ");
        };
        QList<kube::RoleBinding> roles;
        for (const QString &json : roleBindings)
            roles << decodedObject<kube::RoleBinding>(withUid(json));
        QList<kube::ClusterRoleBinding> clusterRoles;
        for (const QString &json : clusterRoleBindings)
            clusterRoles << decodedObject<kube::ClusterRoleBinding>(withUid(json));
        store.mergeListing(record.id, roles);
        store.mergeListing(record.id, clusterRoles);
        const QHash<QString, qint64> counts = serviceAccountBindingCounts(store.state(record.id));
        QCOMPARE(counts.value(key), count);
        // A missing key also reads as 0, so the rows expecting 0 check in addition that the
        // subject was not counted under some other key.
        if (count == 0)
            QVERIFY(counts.isEmpty());
    }
};

OBRE_TEST(NamespaceFiguresTest)

#include "NamespaceFiguresTest.moc"
