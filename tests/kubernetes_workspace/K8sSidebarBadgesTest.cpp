/*
 * Seeds a KubernetesStore with hand-made objects and checks the numbers and colors that the
 * sidebar derives from it. Counts and section totals read the state that init() rebuilds before
 * each test run, while the tone rows drop that state and seed their own. The figures() helper
 * bundles the store's state and kinds with a scope and two plain numbers, forwards and issues, and
 * the badge functions take that bundle.
 */
#include "TestRegistry.h"

#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/HelmRelease.h"
#include "kubernetes/models/KubeEvent.h"
#include "kubernetes/models/KubeList.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/models/PersistentVolume.h"
#include "kubernetes/models/PersistentVolumeClaim.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/models/Service.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/K8sSidebarBadges.h"

#include <QTest>

#include <functional>

using namespace obre;
using namespace Qt::StringLiterals;

namespace {

// Returns the object by value, moved out of the decode result. A fixture that does not decode
// aborts the run with the decoder's message instead of failing one test.
template<typename T>
T decoded(const QByteArray &json)
{
    auto object = kube::decodeObject<T>(json);
    if (!object)
        qFatal("fixture does not decode: %s", qPrintable(object.error().description()));
    return std::move(*object);
}

// The name doubles as uid, so pods in one listing need distinct names. An empty ns leaves the
// namespace key out altogether instead of writing an empty value. The status is raw JSON, which
// lets a caller pass null.
kube::Pod pod(const QByteArray &name, const QByteArray &ns, const QByteArray &status = "{\"phase\":\"Running\"}")
{
    const QByteArray meta = ns.isEmpty() ? "{\"name\":\"" + name + "\",\"uid\":\"" + name + "\"}"
                                         : "{\"name\":\"" + name + "\",\"uid\":\"" + name + "\",\"namespace\":\"" + ns + "\"}";
    return decoded<kube::Pod>("{\"metadata\":" + meta + ",\"status\":" + status + "}");
}

// specStatus is spliced in right after the metadata object, so it must start with a comma:
// ,"spec":{"replicas":3} gives {"metadata":{...},"spec":{"replicas":3}}.
kube::Deployment deployment(const QByteArray &name, const QByteArray &specStatus)
{
    return decoded<kube::Deployment>("{\"metadata\":{\"name\":\"" + name + "\",\"uid\":\"" + name
                                     + "\",\"namespace\":\"shop\"}" + specStatus + "}");
}

// Takes its status with a leading comma, like deployment(). No namespace is written because nodes
// are cluster-scoped.
kube::Node node(const QByteArray &name, const QByteArray &status)
{
    return decoded<kube::Node>("{\"metadata\":{\"name\":\"" + name + "\",\"uid\":\"" + name + "\"}" + status + "}");
}

// An empty status is valid here and gives a claim with metadata alone.
kube::PersistentVolumeClaim claim(const QByteArray &name, const QByteArray &status)
{
    return decoded<kube::PersistentVolumeClaim>("{\"metadata\":{\"name\":\"" + name + "\",\"uid\":\"" + name
                                                + "\",\"namespace\":\"shop\"}" + status + "}");
}

// Filled in directly instead of decoded, with a random id, so two releases may share a name and
// still be distinct.
kube::HelmRelease release(const QString &name, const QString &ns)
{
    kube::HelmRelease r;
    r.id = QUuid::createUuid();
    r.name = name;
    r.namespaceName = ns;
    return r;
}

using Setup = std::function<void(KubernetesStore &, const QUuid &)>;

} // namespace

// The sidebar's badges over a cluster's live state: counts limited to the chosen namespace,
// tints over the whole cluster.
class K8sSidebarBadgesTest : public QObject {
    Q_OBJECT
    KubernetesStore store;
    // Stays the same for the whole run; isolation between tests comes from removing the state kept
    // under it.
    QUuid id = QUuid::createUuid();

    // Reads the store at the moment of the call, so seed the store first. Forwards and issues are
    // handed in as numbers, not taken from the cluster state.
    K8sSidebarFigures figures(const QString &scope, qsizetype forwards = 0, qsizetype issues = 0) const
    {
        return {store.state(id), store.kinds(), scope, forwards, issues};
    }

private slots:
    // Qt Test calls this before each test function and again before each data row. Removing the
    // state first keeps objects from an earlier row out of the new counts.
    void init()
    {
        store.removeState(id);
        // Pods a and b make up the two of "default", and c is the one in "shop". Pods d and e are
        // near misses that would raise the shop count to 2 or 3 if matching ignored case or
        // accepted a prefix.
        store.mergeListing<kube::Pod>(id, {pod("a", "default"), pod("b", ""), pod("c", "shop"), pod("d", "Shop"),
                                           pod("e", "shop-eu")});
        store.mergeListing<kube::HelmRelease>(id, {release("web", "shop"), release("orphan", ""),
                                                   release("db", "default")});
        // The events lie in two namespaces, so a count that followed the scope would give 1
        // instead of 2.
        store.mergeListing<kube::KubeEvent>(id, {decoded<kube::KubeEvent>(
                                                     R"({"metadata":{"name":"e1","uid":"e1","namespace":"shop"}})"),
                                                 decoded<kube::KubeEvent>(
                                                     R"({"metadata":{"name":"e2","uid":"e2","namespace":"other"}})")});
        store.mergeListing<kube::Service>(
            id, {decoded<kube::Service>(R"({"metadata":{"name":"s","uid":"s","namespace":"shop"}})")});
        store.mergeListing<kube::PersistentVolume>(id, {decoded<kube::PersistentVolume>(R"({"metadata":{"name":"v","uid":"v"}})")});
    }

    void counts_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<K8sResource>("resource");
        QTest::addColumn<qsizetype>("count");
        QTest::newRow("all pods") << "" << K8sResource::pods << qsizetype(5);
        // No namespace reads as "default"; names match exactly (no prefix, no case folding).
        QTest::newRow("default pods") << "default" << K8sResource::pods << qsizetype(2);
        QTest::newRow("shop pods") << "shop" << K8sResource::pods << qsizetype(1);
        QTest::newRow("unknown namespace") << "nowhere" << K8sResource::pods << qsizetype(0);
        // A release's empty namespace counts only under every namespace.
        QTest::newRow("releases all") << "" << K8sResource::helmReleases << qsizetype(3);
        // Counts db alone. Unlike pod b, the release with no namespace is not read as belonging to
        // "default".
        QTest::newRow("releases default") << "default" << K8sResource::helmReleases << qsizetype(1);
        QTest::newRow("events ignore the scope") << "shop" << K8sResource::events << qsizetype(2);
        QTest::newRow("volumes ignore the scope") << "shop" << K8sResource::pvs << qsizetype(1);
        // This 2 and the 4 of the next row are the numbers that counts() passes to figures(), not
        // objects in the store.
        QTest::newRow("forwards") << "shop" << K8sResource::portForwards << qsizetype(2);
        QTest::newRow("issues") << "shop" << K8sResource::issues << qsizetype(4);
        // Roles have no badge, which reads as zero and not as an error.
        QTest::newRow("kinds without a badge") << "" << K8sResource::roles << qsizetype(0);
    }
    void counts()
    {
        QFETCH(QString, scope);
        QFETCH(K8sResource, resource);
        QFETCH(qsizetype, count);
        // Forwards and issues get different values, so mixing the two up would fail a row.
        QCOMPARE(sidebarBadgeCount(resource, figures(scope, 2, 4)), count);
    }

    void sectionTotals()
    {
        // Just pod c. The release in "shop" and the two events would push this above 1 if they
        // belonged to the section.
        QCOMPARE(sidebarSectionTotal(K8sSection::workloads, figures(u"shop"_s)), 1);
        // One service in "shop" plus the three forwards.
        QCOMPARE(sidebarSectionTotal(K8sSection::network, figures(u"shop"_s, 3)), 1 + 3);
        // The service drops out with the scope, but the forwards stay because they do not depend
        // on the namespace.
        QCOMPARE(sidebarSectionTotal(K8sSection::network, figures(u"default"_s, 3)), 3);
        // The volume has no namespace and is counted under "shop" as well.
        QCOMPARE(sidebarSectionTotal(K8sSection::storage, figures(u"shop"_s)), 1);
        QCOMPARE(sidebarSectionTotal(K8sSection::access, figures(kube::everyNamespace)), 0);
    }

    void tones_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<K8sResource>("resource");
        QTest::addColumn<K8sBadgeTone>("tone");
        // The list is captured by value because the closure is stored in the row and runs in
        // tones(), after this function has returned.
        const auto pods = [](QList<kube::Pod> list) {
            return Setup([list](KubernetesStore &s, const QUuid &c) { s.mergeListing<kube::Pod>(c, list); });
        };
        // The phase still says Running, so the red tone has to come from the container's waiting
        // reason.
        const QByteArray crash = R"({"phase":"Running","containerStatuses":[{"name":"x","state":{"waiting":{"reason":"CrashLoopBackOff"}}}]})";
        // The container is running again and the reason survives only in lastState, which
        // therefore has to be looked at too.
        const QByteArray oom = R"({"phase":"Running","containerStatuses":[{"name":"x","state":{"running":{}},"lastState":{"terminated":{"reason":"OOMKilled"}}}]})";
        const QByteArray pending = R"({"phase":"Pending"})";
        QTest::newRow("pods running") << pods({pod("a", "shop")}) << K8sResource::pods << K8sBadgeTone::neutral;
        // The literal null replaces the helper's default Running status. A pod whose phase is
        // unknown is not treated as a problem.
        QTest::newRow("pod without status") << pods({pod("a", "shop", "null")}) << K8sResource::pods << K8sBadgeTone::neutral;
        QTest::newRow("pod pending") << pods({pod("a", "shop", pending)}) << K8sResource::pods << K8sBadgeTone::amber;
        // Red wins over amber whichever pod comes first; another namespace still tints.
        QTest::newRow("crash loop beats pending") << pods({pod("a", "shop", pending), pod("b", "elsewhere", crash)})
                                                  << K8sResource::pods << K8sBadgeTone::red;
        QTest::newRow("killed for memory, running now") << pods({pod("a", "shop", oom)}) << K8sResource::pods
                                                        << K8sBadgeTone::red;

        const auto deployments = [](QList<kube::Deployment> list) {
            return Setup([list](KubernetesStore &s, const QUuid &c) { s.mergeListing<kube::Deployment>(c, list); });
        };
        QTest::newRow("deployment ready") << deployments({deployment("a", R"(,"spec":{"replicas":3},"status":{"readyReplicas":3})")})
                                          << K8sResource::deployments << K8sBadgeTone::neutral;
        // Two ready out of three wanted is enough for amber; the row above has three of three and
        // stays neutral.
        QTest::newRow("deployment short") << deployments({deployment("a", R"(,"spec":{"replicas":3},"status":{"readyReplicas":2})")})
                                          << K8sResource::deployments << K8sBadgeTone::amber;
        // A missing status counts as no ready replicas, so 0 of 1 is short.
        QTest::newRow("deployment without status") << deployments({deployment("a", R"(,"spec":{"replicas":1})")})
                                                   << K8sResource::deployments << K8sBadgeTone::amber;
        // Wanting no replica serves nothing: flagged like a short one.
        QTest::newRow("deployment at zero") << deployments({deployment("a", R"(,"spec":{"replicas":0})")})
                                            << K8sResource::deployments << K8sBadgeTone::amber;
        // A missing replica count gets the same tone as an explicit zero.
        QTest::newRow("deployment without replicas") << deployments({deployment("a", R"(,"spec":{})")})
                                                     << K8sResource::deployments << K8sBadgeTone::amber;

        const auto claims = [](QList<kube::PersistentVolumeClaim> list) {
            return Setup([list](KubernetesStore &s, const QUuid &c) { s.mergeListing<kube::PersistentVolumeClaim>(c, list); });
        };
        QTest::newRow("claims bound") << claims({claim("a", R"(,"status":{"phase":"Bound"})")}) << K8sResource::pvcs
                                      << K8sBadgeTone::neutral;
        // One unbound claim tints the badge even though another is bound.
        QTest::newRow("claim pending") << claims({claim("a", R"(,"status":{"phase":"Bound"})"), claim("b", R"(,"status":{"phase":"Pending"})")})
                                       << K8sResource::pvcs << K8sBadgeTone::amber;
        // No phase at all is treated like a phase other than Bound.
        QTest::newRow("claim without status") << claims({claim("a", "")}) << K8sResource::pvcs << K8sBadgeTone::amber;

        const auto nodes = [](QList<kube::Node> list) {
            return Setup([list](KubernetesStore &s, const QUuid &c) { s.mergeListing<kube::Node>(c, list); });
        };
        // An empty listing is neutral: red needs a node that is not ready, not merely the absence
        // of ready ones.
        QTest::newRow("no nodes") << nodes({}) << K8sResource::nodes << K8sBadgeTone::neutral;
        // Ready comes second, so it has to be found by its type and not by position. A
        // DiskPressure of "False" is the healthy value and must not tint.
        QTest::newRow("node ready") << nodes({node("n", R"(,"status":{"conditions":[{"type":"DiskPressure","status":"False"},{"type":"Ready","status":"True"}]})")})
                                    << K8sResource::nodes << K8sBadgeTone::neutral;
        // A node that does not report Ready counts as not ready.
        QTest::newRow("node without Ready") << nodes({node("n", R"(,"status":{"conditions":[{"type":"DiskPressure","status":"False"}]})")})
                                            << K8sResource::nodes << K8sBadgeTone::red;
        // "Unknown" is not "True", so it gets the same red as a node lacking the condition.
        QTest::newRow("node unknown") << nodes({node("n", R"(,"status":{"conditions":[{"type":"Ready","status":"Unknown"}]})")})
                                      << K8sResource::nodes << K8sBadgeTone::red;
        // The crashing pod is in the same cluster, yet it must not color the events badge.
        QTest::newRow("events never tint") << pods({pod("a", "shop", crash)}) << K8sResource::events << K8sBadgeTone::neutral;
    }
    void tones()
    {
        QFETCH(Setup, setup);
        QFETCH(K8sResource, resource);
        QFETCH(K8sBadgeTone, tone);
        // Drops what init() seeded, so that the row's own objects alone decide the tone.
        store.removeState(id);
        setup(store, id);
        // No fixture lives in the namespace "nowhere", so a tint that followed the scope would
        // leave the amber and red rows neutral.
        QCOMPARE(sidebarBadgeTone(resource, figures(u"nowhere"_s)), tone);
    }

    // Never connected: no state, yet its forwards and issues still show.
    void clusterWithoutState()
    {
        // Nothing was ever merged under this fresh id, so the store has no listings for it.
        const QUuid other = QUuid::createUuid();
        // Built by hand because figures() is tied to the seeded id.
        const K8sSidebarFigures none{store.state(other), store.kinds(), kube::everyNamespace, 2, 1};
        QCOMPARE(sidebarBadgeCount(K8sResource::pods, none), 0);
        // With no state there are no nodes to judge, so the tone is neutral and not red.
        QCOMPARE(sidebarBadgeTone(K8sResource::nodes, none), K8sBadgeTone::neutral);
        QCOMPARE(sidebarBadgeCount(K8sResource::portForwards, none), 2);
        // A single issue is enough for red, and it comes from the number passed in, so no state is
        // needed.
        QCOMPARE(sidebarBadgeTone(K8sResource::issues, none), K8sBadgeTone::red);
        // Pins the exact text of the red color, in upper case with a leading #, since the
        // comparison is case-sensitive.
        QCOMPARE(badgeHex(sidebarBadgeTone(K8sResource::issues, none)), u"#F87171"_s);
    }
};

OBRE_TEST(K8sSidebarBadgesTest)
#include "K8sSidebarBadgesTest.moc"
