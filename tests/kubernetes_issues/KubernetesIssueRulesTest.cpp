/*
 * Feeds hand-written Kubernetes objects to the issue rules and compares what they report, text for
 * text. Objects go from JSON through the decoder into a new store, the rules read that store's
 * state for one cluster, and the findings are flattened to strings so that a row can spell out
 * severity, id, title and message. Slots ending in _data fill the table of the slot named without
 * that ending, which QTest then runs once per row. The cluster id and a fixed clock are shared by
 * the tests, so ids and ages come out the same in each run.
 */
#include "IssueFixtures.h"
#include "TestRegistry.h"
#include "kubernetes/models/Job.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/models/PersistentVolumeClaim.h"
#include "kubernetes/models/Pod.h"

#include "kubernetes/issues/KubernetesIssueRules.h"

#include <QTest>
#include <QTimeZone>

// Lets a connection status be a test column: addColumn and QFETCH carry values through the
// meta-type system. The macro has to stand outside any namespace, which is why the type is written
// with its namespace here.
Q_DECLARE_METATYPE(obre::ClusterConnectionStatus)

using namespace obre;
using namespace Qt::StringLiterals;

namespace {

// The same id as U in lower case. This form builds the cluster, the other is what finding ids are
// expected to contain, so change both together.
const char *const uuid = "0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d3";
const QString U = u"0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3"_s;
// The pending rule takes its clock as an argument. A fixed time without milliseconds makes ages
// exact to the second, whenever the tests run.
const QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// "<severity> <id> | <title> | <message>" for each finding the object rules make.
QStringList objectFindings(const KubernetesClusterRecord &c, const KubernetesClusterRuntimeState &s)
{
    // Expected lists follow this order of rules, not severity. Running all rules over each object
    // also shows that the rules a row doesn't name stay silent.
    QList<K8sIssueFinding> all;
    all += crashLoopFindings(c, s);
    all += pendingPodFindings(c, s, now);
    all += oomKilledFindings(c, s);
    all += failedJobFindings(c, s);
    all += notReadyNodeFindings(c, s);
    all += pvcFindings(c, s);
    all += imagePullFindings(c, s);
    QStringList lines;
    for (const K8sIssueFinding &f : all)
        lines << toRaw(f.severity) + u' ' + f.issueId + u" | "_s + f.title + u" | "_s + f.message;
    return lines;
}

// Runs the rules over a cluster that holds the one given object. The caller has to name T, since
// JSON text says nothing about the kind to decode it as.
template<typename T>
QStringList findingsFor(const QByteArray &json)
{
    // A new store for each call keeps the object of one row out of the next.
    KubernetesStore store;
    const KubernetesClusterRecord c = test::cluster(u"prod"_s, uuid);
    store.mergeListing<T>(c.id, {test::object<T>(json)});
    return objectFindings(c, store.state(c.id));
}

// A pending pod created ageSeconds before now; 301 gives 2026-03-01T11:54:59Z. The conditions are
// pasted in as they are, so they must be a JSON array, "[]" for none.
QByteArray pendingPod(int ageSeconds, const QByteArray &conditions)
{
    const QString created = now.addSecs(-ageSeconds).toString(Qt::ISODate);
    // The quotes around the creation time are split over two literals: the first ends with the
    // opening quote, the second begins with the closing one.
    return R"({"metadata":{"name":"p","namespace":"ns","creationTimestamp":")" + created.toUtf8()
        + R"("},"status":{"phase":"Pending","conditions":)" + conditions + "}}";
}

} // namespace

// Each test builds its own store, so the slots can run in any order or alone. Where findings are
// compared as lists, a missing one, an extra one and a changed order all fail.
class KubernetesIssueRulesTest : public QObject {
    Q_OBJECT

private slots:
    // Names may hold dashes: joining namespace and name with a plain dash would give the pods
    // "a-b"/"c" and "a"/"b-c" one id, and ignoring one would hide the other.
    void idsOfDashedNamesNeverCollide()
    {
        KubernetesStore store;
        const KubernetesClusterRecord c = test::cluster(u"prod"_s, uuid);
        // The tail shared by the three pods. It starts with a comma because each pod's text leaves
        // its outer object open. Its container is crash-looping now and ran out of memory before,
        // so each pod breaks two rules.
        const QByteArray looping =
            R"(,"status":{"containerStatuses":[{"name":"x-y","state":{"waiting":{"reason":"CrashLoopBackOff"}},"lastState":{"terminated":{"reason":"OOMKilled"}}}]}})";
        // Joined with plain dashes, the first two pods would both read "a-b-c", and "a-b-c-x-y"
        // with the container's name added.
        store.mergeListing<kube::Pod>(
            c.id,
            {test::object<kube::Pod>(R"({"metadata":{"uid":"1","name":"c","namespace":"a-b"})" + looping),
             test::object<kube::Pod>(R"({"metadata":{"uid":"2","name":"b-c","namespace":"a"})" + looping),
             test::object<kube::Pod>(R"({"metadata":{"uid":"3","name":"b-c-x","namespace":"a"})" + looping)});
        // Equal ids fall together in the set. Three pods times two rules make 6 ids; with plain
        // dashes only 4 would be left.
        QSet<QString> ids;
        for (const auto &f : crashLoopFindings(c, store.state(c.id)) + oomKilledFindings(c, store.state(c.id)))
            ids.insert(f.issueId);
        QCOMPARE(ids.size(), 6);
        // The same check with three parts: both lists would read "a-b-c-x" if simply joined.
        QCOMPARE_NE(k8sIssueId(u"oom"_s, c.id, {u"a"_s, u"b"_s, u"c-x"_s}),
                    k8sIssueId(u"oom"_s, c.id, {u"a"_s, u"b-c"_s, u"x"_s}));
        // A name that already looks escaped must differ from the name it would stand for. If
        // dashes became %2D while percent signs stayed as they are, these two ids would be equal.
        QCOMPARE_NE(k8sIssueId(u"pvc"_s, c.id, {u"a%2Db"_s, u"c"_s}), k8sIssueId(u"pvc"_s, c.id, {u"a-b"_s, u"c"_s}));
        // Names without a dash read as written.
        QCOMPARE(k8sIssueId(u"crashloop"_s, c.id, {u"web"_s, u"api.v1"_s}), u"k8s-crashloop-"_s + U + u"-web-api.v1"_s);
    }

    void podRules_data()
    {
        // Values are streamed in the order of the columns and their types must match. A bare
        // string literal would be taken as a QString, hence the QByteArray around each JSON text.
        QTest::addColumn<QByteArray>("pod");
        QTest::addColumn<QStringList>("expected");
        // Severity and the start of the id; each row adds namespace, name, title and message.
        const QString loop = u"critical k8s-crashloop-"_s + U;
        // The count is the highest of all the pod's containers, also of one that is running: 7
        // here, neither the 2 of the looping container nor the sum of 9.
        QTest::newRow("crash loop takes the highest restart count")
            << QByteArray(R"({"metadata":{"name":"web","namespace":"shop"},"status":{"containerStatuses":[
                 {"name":"a","restartCount":2,"state":{"waiting":{"reason":"CrashLoopBackOff"}}},
                 {"name":"b","restartCount":7,"state":{"running":{}}}]}})")
            << QStringList{
                   loop
                   + u"-shop-web | CrashLoopBackOff: web | Pod 'web' in prod/shop is crash-looping (7 restarts)."_s};
        // One container leads to two findings. The crash loop id ends with the pod, while the
        // out-of-memory id goes on to the container, so several containers of one pod can be told
        // apart.
        QTest::newRow("crash loop and out-of-memory from one container")
            << QByteArray(R"({"metadata":{"name":"w","namespace":"s"},"status":{"containerStatuses":[
                 {"name":"app","restartCount":1,"state":{"waiting":{"reason":"CrashLoopBackOff"}},"lastState":{"terminated":{"reason":"OOMKilled"}}}]}})")
            << QStringList{
                   loop + u"-s-w | CrashLoopBackOff: w | Pod 'w' in prod/s is crash-looping (1 restarts)."_s,
                   u"critical k8s-oom-"_s + U
                       + u"-s-w-app | OOMKilled: w/app | Container 'app' in pod 'w' (prod/s) was killed due to out-of-memory."_s};
        // The reason is found in a terminated and in a waiting state too, not just in the last
        // state. A missing namespace reads "default" and a missing container name "unknown".
        QTest::newRow("out-of-memory now, waiting reason, unnamed container")
            << QByteArray(R"({"metadata":{"name":"w"},"status":{"containerStatuses":[
                 {"name":"a","state":{"terminated":{"reason":"OOMKilled"}}},{"state":{"waiting":{"reason":"OOMKilled"}}}]}})")
            << QStringList{
                   u"critical k8s-oom-"_s + U
                       + u"-default-w-a | OOMKilled: w/a | Container 'a' in pod 'w' (prod/default) was killed due to out-of-memory."_s,
                   u"critical k8s-oom-"_s + U
                       + u"-default-w-unknown | OOMKilled: w/unknown | Container 'unknown' in pod 'w' (prod/default) was killed due to out-of-memory."_s};
        // An empty pod name is still reported. The id then ends in a dash, the title has two
        // spaces before the bar, and a missing restart count reads 0.
        QTest::newRow("pod without metadata")
            << QByteArray(R"({"status":{"containerStatuses":[{"state":{"waiting":{"reason":"CrashLoopBackOff"}}}]}})")
            << QStringList{
                   loop + u"-default- | CrashLoopBackOff:  | Pod '' in prod/default is crash-looping (0 restarts)."_s};
        // States that are present but carry no reason must be passed over without a finding.
        QTest::newRow("status without a reason does not count") << QByteArray(
            R"({"metadata":{"name":"w"},"status":{"containerStatuses":[{"state":{"waiting":{}}},{"lastState":{}}]}})")
                                                                << QStringList{};
        // The init container's status has the same shape as one that is reported above, so reading
        // both lists alike would show up here.
        QTest::newRow("init containers are not read") << QByteArray(
            R"({"metadata":{"name":"w"},"status":{"initContainerStatuses":[{"state":{"waiting":{"reason":"CrashLoopBackOff"}}}]}})")
                                                      << QStringList{};
        // One finding per container, unlike the crash loop's one per pod. Reasons are matched with
        // their exact case, which leaves out "c", and a missing image shows as empty quotes.
        QTest::newRow("image pull, both reasons")
            << QByteArray(R"({"metadata":{"name":"w","namespace":"s"},"status":{"containerStatuses":[
                 {"name":"a","image":"reg/a:1","state":{"waiting":{"reason":"ImagePullBackOff"}}},
                 {"name":"b","state":{"waiting":{"reason":"ErrImagePull"}}},
                 {"name":"c","state":{"waiting":{"reason":"imagepullbackoff"}}}]}})")
            << QStringList{
                   u"critical k8s-imagepull-"_s + U
                       + u"-s-w-a | Image Pull Error: w | Container 'a' in 'w' (prod/s) cannot pull image 'reg/a:1'."_s,
                   u"critical k8s-imagepull-"_s + U
                       + u"-s-w-b | Image Pull Error: w | Container 'b' in 'w' (prod/s) cannot pull image ''."_s};
        // All pending rows use the same pod; the reason follows directly after the last space.
        const QString pending =
            u"warning k8s-pending-"_s + U + u"-ns-p | Pending Pod: p | Pod 'p' in prod/ns has been pending. "_s;
        // The limit itself does not count: 300 s gives nothing, 301 s in the next row gives a
        // finding.
        QTest::newRow("pending exactly 300 s") << pendingPod(300, "[]") << QStringList{};
        QTest::newRow("pending 301 s, no conditions")
            << pendingPod(301, "[]") << QStringList{pending + u"Pod cannot be scheduled"_s};
        // Conditions are read in order. The true one is skipped although it has a message, the
        // first false one supplies the reason, and the one after it is not reached.
        QTest::newRow("pending, first false condition's message") << pendingPod(
            900,
            R"([{"status":"True","message":"no"},{"status":"False","message":"0/3 nodes are available"},{"status":"False","message":"later"}])")
                                                                  << QStringList{pending
                                                                                 + u"0/3 nodes are available"_s};
        // The first false condition settles the reason even when it has no message: the general
        // text is used, not the message of a later condition.
        QTest::newRow("pending, first false condition without message")
            << pendingPod(900, R"([{"status":"False"},{"status":"False","message":"later"}])")
            << QStringList{pending + u"Pod cannot be scheduled"_s};
        // Without a readable creation time there is no age to hold against the limit, so the pod
        // is left alone.
        QTest::newRow("pending, unparseable creation time")
            << QByteArray(R"({"metadata":{"name":"p","creationTimestamp":"yesterday"},"status":{"phase":"Pending"}})")
            << QStringList{};
    }
    void podRules()
    {
        QFETCH(QByteArray, pod);
        QFETCH(QStringList, expected);
        QCOMPARE(findingsFor<kube::Pod>(pod), expected);
    }

    // The type to decode is a template argument and can't be a column, so each row names its kind
    // as text.
    void otherObjectRules_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("expected");
        // The message stops before the count, which the rows add along with the singular or
        // plural.
        const QString job = u"warning k8s-failedjob-"_s + U + u"-b-j | Failed Job: j | Job 'j' in prod/b has "_s;
        // A job that succeeded in the end is still reported for its failed attempt.
        QTest::newRow("job failed once")
            << u"job"_s
            << QByteArray(R"({"metadata":{"name":"j","namespace":"b"},"status":{"failed":1,"succeeded":1}})")
            << QStringList{job + u"1 failed attempt."_s};
        QTest::newRow("job failed twice")
            << u"job"_s << QByteArray(R"({"metadata":{"name":"j","namespace":"b"},"status":{"failed":2}})")
            << QStringList{job + u"2 failed attempts."_s};
        QTest::newRow("job without failures")
            << u"job"_s << QByteArray(R"({"metadata":{"name":"j"},"status":{"failed":0}})") << QStringList{};
        // The same finding is expected from a node with no conditions and from one whose Ready
        // condition is unknown.
        const QString node = u"critical k8s-nodenotready-"_s + U
            + u"-n1 | Node Not Ready: n1 | Node 'n1' in cluster 'prod' is not in Ready state. Workloads on this node may be affected."_s;
        // A node that says nothing about being ready is treated as not ready.
        QTest::newRow("node without conditions")
            << u"node"_s << QByteArray(R"({"metadata":{"name":"n1"}})") << QStringList{node};
        // Ready is given twice, true and then false. The first one counts, so there is no finding.
        QTest::newRow("node, first Ready condition decides")
            << u"node"_s
            << QByteArray(
                   R"({"metadata":{"name":"n1"},"status":{"conditions":[{"type":"Ready","status":"True"},{"type":"Ready","status":"False"}]}})")
            << QStringList{};
        // Conditions of other types are passed over, and for Ready a status of "Unknown" is as bad
        // as "False".
        QTest::newRow("node ready unknown")
            << u"node"_s
            << QByteArray(
                   R"({"metadata":{"name":"n1"},"status":{"conditions":[{"type":"MemoryPressure","status":"True"},{"type":"Ready","status":"Unknown"}]}})")
            << QStringList{node};
        // The phase sets the severity, title and message but is not part of the id, so a claim
        // that goes from pending to lost keeps its id.
        QTest::newRow("claim lost")
            << u"pvc"_s << QByteArray(R"({"metadata":{"name":"data","namespace":"db"},"status":{"phase":"Lost"}})")
            << QStringList{
                   u"critical k8s-pvc-"_s + U
                   + u"-db-data | PVC Lost: data | PersistentVolumeClaim 'data' in prod/db is lost. Dependent pods may fail to start."_s};
        QTest::newRow("claim pending")
            << u"pvc"_s << QByteArray(R"({"metadata":{"name":"data"},"status":{"phase":"Pending"}})")
            << QStringList{
                   u"warning k8s-pvc-"_s + U
                   + u"-default-data | PVC Pending: data | PersistentVolumeClaim 'data' in prod/default is pending. Dependent pods may fail to start."_s};
        // "lost" is not "Lost": the phase is compared with its exact case.
        QTest::newRow("claim phase in lower case")
            << u"pvc"_s << QByteArray(R"({"metadata":{"name":"d"},"status":{"phase":"lost"}})") << QStringList{};
    }
    void otherObjectRules()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, json);
        QFETCH(QStringList, expected);
        // Whatever is neither a job nor a node is decoded as a claim, so a misspelt kind in a row
        // ends up there.
        const QStringList found = kind == u"job" ? findingsFor<kube::Job>(json)
            : kind == u"node"                    ? findingsFor<kube::Node>(json)
                                                 : findingsFor<kube::PersistentVolumeClaim>(json);
        QCOMPARE(found, expected);
    }

    void connectivity_data()
    {
        using K = ClusterConnectionStatus::Kind;
        // This column works only because the status type is declared as a meta-type at the top.
        QTest::addColumn<ClusterConnectionStatus>("status");
        QTest::addColumn<QStringList>("expected");
        // A cluster that is connected, or still on its way there, is no issue.
        QTest::newRow("connected") << ClusterConnectionStatus::connected(u"v1.30"_s) << QStringList{};
        QTest::newRow("connecting") << ClusterConnectionStatus::of(K::connecting) << QStringList{};
        // The id ends with the kind of trouble, so each kind has an id of its own. The text given
        // with the status is added behind the fixed sentence.
        QTest::newRow("unreachable")
            << ClusterConnectionStatus::unreachable(u"Connection refused (port 6443)"_s)
            << QStringList{
                   u"critical k8s-connectivity-"_s + U
                   + u"-unreachable | Kubernetes cluster unreachable: prod | OBRE can't reach cluster 'prod'. Connection refused (port 6443)"_s};
        QTest::newRow("unauthorized")
            << ClusterConnectionStatus::of(K::unauthorized)
            << QStringList{
                   u"critical k8s-connectivity-"_s + U
                   + u"-unauthorized | Kubernetes cluster unauthorized: prod | Cluster 'prod' rejected OBRE's credentials. Check the kubeconfig user / token / exec-credential helper."_s};
        // A warning where the two before are critical, because the cluster itself can still be
        // reached.
        QTest::newRow("metrics")
            << ClusterConnectionStatus::of(K::metricsUnavailable)
            << QStringList{
                   u"warning k8s-connectivity-"_s + U
                   + u"-metricsUnavailable | Kubernetes metrics unavailable: prod | Cluster 'prod' is connected, but metrics-server is not responding. CPU/memory usage will not be shown."_s};
    }
    // A pod is reported the moment it has been pending for more than 300 s, not a second later.
    void pendingPastTheGraceByAFraction()
    {
        KubernetesStore store;
        const KubernetesClusterRecord c = test::cluster(u"prod"_s, uuid);
        // The pod is exactly 300 s old at now, which is still within the limit.
        store.mergeListing<kube::Pod>(c.id, {test::object<kube::Pod>(pendingPod(300, "[]"))});
        QVERIFY(pendingPodFindings(c, store.state(c.id), now).isEmpty());
        // Half a second later the age is 300.5 s. A rule that first cut ages to whole seconds
        // would see 300 again and miss it.
        QCOMPARE(pendingPodFindings(c, store.state(c.id), now.addMSecs(500)).size(), 1);
    }

    // Pending and crash-looping pods whose details are equal share one map of them; a namespace,
    // reason or count apart keeps a map of its own, with its own texts.
    void equalDetailsShareOneMap()
    {
        KubernetesStore store;
        const KubernetesClusterRecord c = test::cluster(u"prod"_s, uuid);
        // Ten minutes, well past the 300 s, so each pending pod is reported.
        const QByteArray created = now.addSecs(-600).toString(Qt::ISODate).toUtf8();
        const auto pod = [&](const char *name, const char *ns, const QByteArray &status) {
            return test::object<kube::Pod>(R"({"metadata":{"name":")" + QByteArray(name) + R"(","namespace":")" + ns
                                           + R"(","creationTimestamp":")" + created + R"("},"status":)" + status + "}");
        };
        const auto pending = [&](const char *name, const char *ns, const char *message) {
            return pod(name, ns,
                       R"({"phase":"Pending","conditions":[{"type":"PodScheduled","status":"False","message":")"
                           + QByteArray(message) + R"("}]})");
        };
        // These pods have no phase and the pending ones have no container statuses, so each pod
        // meets just one of the two rules.
        const auto looping = [&](const char *name, const char *ns, int restarts) {
            return pod(name, ns,
                       R"({"containerStatuses":[{"name":"c","restartCount":)" + QByteArray::number(restarts)
                           + R"(,"state":{"waiting":{"reason":"CrashLoopBackOff"}}}]})");
        };
        // Pods a and b agree in all details, as do e and f. The others differ in one thing each: c
        // in its namespace, d in its reason, which contains a's whole, and g in its restart count.
        store.mergeListing<kube::Pod>(c.id, {pending("a", "ns", "full"), pending("b", "ns", "full"),
                                             pending("c", "other", "full"), pending("d", "ns", "4:full"),
                                             looping("e", "ns", 3), looping("f", "ns", 3), looping("g", "ns", 4)});
        // Copying a QMap copies a reference to its data, so sharing survives the way into this
        // hash. Pod names differ across both namespaces, so none replaces another and 7 entries
        // mean one finding per pod.
        QHash<QString, QMap<QString, QString>> details;
        for (const K8sIssueFinding &f :
             pendingPodFindings(c, store.state(c.id), now) + crashLoopFindings(c, store.state(c.id)))
            details.insert(*f.podName, f.details);
        QCOMPARE(details.size(), 7);
        // This looks at the storage, not the content: two maps that are equal but were built
        // separately would fail.
        QVERIFY(details[u"a"_s].isSharedWith(details[u"b"_s]));
        QVERIFY(details[u"e"_s].isSharedWith(details[u"f"_s]));
        // The first pair spells out the type for the rest. Each pair differs in one value alone:
        // namespace, reason, restart count.
        for (const auto &[one, other] : {std::pair{u"a"_s, u"c"_s}, {u"a"_s, u"d"_s}, {u"e"_s, u"g"_s}})
            QVERIFY2(!details[one].isSharedWith(details[other]), qPrintable(one + u' ' + other));
        QCOMPARE(details[u"c"_s].value(u"Namespace"_s), u"other"_s);
        QCOMPARE(details[u"d"_s].value(u"Reason"_s), u"4:full"_s);
        QCOMPARE(details[u"g"_s].value(u"Restarts"_s), u"4"_s);
        // The whole map is compared, so a further key would fail. A pod name in it would make the
        // maps of a and b differ and end the sharing.
        QCOMPARE(details[u"b"_s], (QMap<QString, QString>{{u"Cluster"_s, u"prod"_s}, {u"Namespace"_s, u"ns"_s},
                                                          {u"Reason"_s, u"full"_s}}));
    }

    // What each rule puts in the details beside "Cluster", and where the finding leads: the
    // pod for the four pod rules, the cluster for the others.
    void detailsAndWhereFindingsLead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("expected");
        const QString cluster = u"Cluster=prod"_s;
        // The keys come out sorted because QMap iterates that way. The image pull finding names
        // the image but not the container, which its message does.
        QTest::newRow("out-of-memory and image pull")
            << u"pod"_s << QByteArray(R"({"metadata":{"name":"w","namespace":"s"},"status":{"containerStatuses":[
                 {"name":"a","image":"reg/a:1","state":{"waiting":{"reason":"ErrImagePull"}},"lastState":{"terminated":{"reason":"OOMKilled"}}}]}})")
            << QStringList{u"pod s/w "_s + cluster + u" Container=a Namespace=s Pod=w"_s,
                           u"pod s/w "_s + cluster + u" Image=reg/a:1 Namespace=s Pod=w"_s};
        QTest::newRow("crash loop") << u"pod"_s
                                    << QByteArray(R"({"metadata":{"name":"w"},"status":{"containerStatuses":[
                 {"restartCount":3,"state":{"waiting":{"reason":"CrashLoopBackOff"}}}]}})")
                                    << QStringList{u"pod default/w "_s + cluster + u" Namespace=default Restarts=3"_s};
        QTest::newRow("failed job") << u"job"_s
                                    << QByteArray(R"({"metadata":{"name":"j","namespace":"b"},"status":{"failed":4}})")
                                    << QStringList{u"cluster "_s + cluster + u" Failed=4 Namespace=b"_s};
        // Roles come from the label keys, with the part up to the slash removed and the empty
        // values ignored. They are sorted, so control-plane comes first although worker is written
        // first.
        QTest::newRow("node with roles")
            << u"node"_s
            << QByteArray(
                   R"({"metadata":{"name":"n1","labels":{"node-role.kubernetes.io/worker":"","node-role.kubernetes.io/control-plane":""}}})")
            << QStringList{u"cluster "_s + cluster + u" Node=n1 Roles=control-plane, worker"_s};
        // Without roles the key stays, with an empty value.
        QTest::newRow("node without roles") << u"node"_s << QByteArray(R"({"metadata":{"name":"n2"}})")
                                            << QStringList{u"cluster "_s + cluster + u" Node=n2 Roles="_s};
        QTest::newRow("claim") << u"pvc"_s
                               << QByteArray(
                                      R"({"metadata":{"name":"data","namespace":"db"},"status":{"phase":"Pending"}})")
                               << QStringList{u"cluster "_s + cluster + u" Namespace=db Phase=Pending"_s};
    }
    void detailsAndWhereFindingsLead()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, json);
        QFETCH(QStringList, expected);
        KubernetesStore store;
        const KubernetesClusterRecord c = test::cluster(u"prod"_s, uuid);
        if (kind == u"pod")
            store.mergeListing<kube::Pod>(c.id, {test::object<kube::Pod>(json)});
        else if (kind == u"job")
            store.mergeListing<kube::Job>(c.id, {test::object<kube::Job>(json)});
        else if (kind == u"node")
            store.mergeListing<kube::Node>(c.id, {test::object<kube::Node>(json)});
        else
            store.mergeListing<kube::PersistentVolumeClaim>(c.id, {test::object<kube::PersistentVolumeClaim>(json)});
        const KubernetesClusterRuntimeState &s = store.state(c.id);
        QStringList found;
        // The pending rule is left out: it is the one that needs a clock, and no pod in these rows
        // has a phase.
        for (const K8sIssueFinding &f : crashLoopFindings(c, s) + oomKilledFindings(c, s) + failedJobFindings(c, s)
                 + notReadyNodeFindings(c, s) + pvcFindings(c, s) + imagePullFindings(c, s)) {
            QCOMPARE(f.clusterId, c.id);
            QCOMPARE(f.source, u"kubernetes/prod"_s);
            // Both are set or neither is. A failed QCOMPARE leaves the function, so the next line
            // can read the namespace once it has seen a name.
            QCOMPARE(f.podNamespace.has_value(), f.podName.has_value());
            QString line = f.podName ? u"pod "_s + *f.podNamespace + u'/' + *f.podName : u"cluster"_s;
            for (auto it = f.details.cbegin(); it != f.details.cend(); ++it)
                line += u' ' + it.key() + u'=' + it.value();
            found << line;
        }
        QCOMPARE(found, expected);
    }

    void connectivity()
    {
        QFETCH(ClusterConnectionStatus, status);
        QFETCH(QStringList, expected);
        KubernetesStore store;
        const KubernetesClusterRecord c = test::cluster(u"prod"_s, uuid);
        // Connectivity is judged by the status kept for the cluster, so no objects are listed
        // here.
        test::setStatus(store, c.id, status);
        QStringList lines;
        for (const K8sIssueFinding &f : connectivityFindings(c, store.state(c.id))) {
            lines << toRaw(f.severity) + u' ' + f.issueId + u" | "_s + f.title + u" | "_s + f.message;
            QCOMPARE(f.source, u"kubernetes/prod"_s);
            QCOMPARE(f.details.value(u"Cluster"_s), u"prod"_s);
            // These findings lead to the cluster, so they must not name a pod.
            QVERIFY(!f.podName);
        }
        QCOMPARE(lines, expected);
    }
};

// The include after this line brings in the meta-object code of the class above. A Q_OBJECT class
// declared in a .cpp file needs it there to link.
OBRE_TEST(KubernetesIssueRulesTest)
#include "KubernetesIssueRulesTest.moc"
