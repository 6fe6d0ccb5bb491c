/*
 * Tests the issue scan at three levels: the scan of a store or of an input taken from it, the
 * helpers that compare and share issue lists, and the feed that rescans after store changes and
 * publishes into a list. Small JSON fixtures are decoded into pods, jobs and nodes, put into a
 * store, and the findings are compared with the expected ones. Queued changes are flushed before a
 * result is read, and tests of the feed then wait on the event loop, since its scans finish later.
 * Several tests compare buffer addresses as well as values, because sharing texts between scans is
 * part of what is checked.
 */
#include "DiagnosticCapture.h"
#include "IssueFixtures.h"
#include "TestRegistry.h"
#include "kubernetes/models/Job.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/models/Pod.h"

#include "kubernetes/issues/KubernetesIssueDetector.h"
#include "kubernetes/workspace/ClusterHealth.h"
#include "kubernetes/workspace/K8sIssueFeed.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace obre;
using namespace Qt::StringLiterals;
using K = ClusterConnectionStatus::Kind;

namespace {

// The JSON carries no restart count, which the finding reports as "0" restarts. The name is
// spliced in unescaped, so it must not hold quotes or backslashes.
kube::Pod crashLooping(const QString &name)
{
    return test::object<kube::Pod>(
        R"({"metadata":{"name":")" + name.toUtf8()
        + R"(","namespace":"ns"},"status":{"containerStatuses":[{"name":"c","state":{"waiting":{"reason":"CrashLoopBackOff"}}}]}})");
}

// The job names no namespace; its finding then shows "default", as feedCarriesDetailsAndTargets
// expects.
kube::Job failedJob(const QString &name)
{
    return test::object<kube::Job>(R"({"metadata":{"name":")" + name.toUtf8() + R"("},"status":{"failed":3}})");
}

// Shortens each issue to its rule and cluster. Section 0 to 1 keeps the first two dash-separated
// parts of the id, so an id beginning "k8s-crashloop-" from cluster a becomes
// "k8s-crashloop@kubernetes/a".
QStringList ids(const QList<K8sDetectedIssue> &issues)
{
    QStringList list;
    for (const auto &issue : issues)
        list << issue.finding.issueId.section(u'-', 0, 1) + u'@' + issue.finding.source;
    return list;
}

// Uses the same namespace as crashLooping, so upserting one over the other under the same name
// replaces the pod. That is how a test makes a pod recover or start to loop.
kube::Pod runningPod(const QString &name)
{
    return test::object<kube::Pod>(
        R"({"metadata":{"name":")" + name.toUtf8()
        + R"(","namespace":"ns"},"status":{"phase":"Running","containerStatuses":[{"name":"c","state":{"running":{}}}]}})");
}

// The pods the scan's issues point at, in the order it lists them.
QStringList podsWithIssues(const QList<K8sDetectedIssue> &issues)
{
    // A finding without a pod, such as a failed job, appears as "-", so it still takes its place
    // in the order.
    QStringList names;
    for (const auto &issue : issues)
        names << issue.finding.podName.value_or(u"-"_s);
    return names;
}

// Keeps only lines with the scan's own tag, so that tests can rely on line positions and counts
// whatever else is logged.
QStringList texts(const test::DiagnosticCapture &capture)
{
    QStringList lines;
    for (const DiagnosticLine &line : capture.lines())
        if (line.tag == u"K8S-ISSUE-DEBUG")
            lines << line.text;
    return lines;
}

// `status` is a complete JSON object and goes in as it is. With no valid `created` the timestamp
// is left out altogether. ISODate has whole seconds only, so a pod can count as up to one second
// older than the time passed in.
kube::Pod podAt(const QString &name, const QByteArray &status, const QDateTime &created = {})
{
    const QByteArray since =
        created.isValid() ? R"(,"creationTimestamp":")" + created.toString(Qt::ISODate).toUtf8() + "\"" : QByteArray();
    return test::object<kube::Pod>(R"({"metadata":{"name":")" + name.toUtf8() + R"(","namespace":"ns")" + since
                                   + R"(},"status":)" + status + "}");
}

// Leaves out what a detected issue holds beside its finding, such as detectedAt, so scans made at
// different times can be compared.
QList<K8sIssueFinding> findingsOf(const K8sIssueScan &scan)
{
    QList<K8sIssueFinding> findings;
    for (const K8sDetectedIssue &issue : scan.issues)
        findings << issue.finding;
    return findings;
}

} // namespace

// Each slot builds its own store, list and feed, so the tests share no state and do not depend on
// their order. Qt Test runs the private slots, and the one ending in _data supplies the rows for
// its namesake.
class KubernetesIssueDetectorTest : public QObject {
    Q_OBJECT

private slots:
    // Every scan writes its closing line, with no switch to turn it on.
    void emptyStore()
    {
        KubernetesStore store;
        // Declared before the scan so that the scan's closing line falls within its lifetime.
        test::DiagnosticCapture capture;
        QVERIFY(scanKubernetesIssues(store).isEmpty());
        QCOMPARE(texts(capture),
                 QStringList{u"DONE clusters=0 scanned=0 skipped=[noState=0 unreachable=0 connecting=0 loading=0] "
                             u"connectivityFindings=0 totalFindings=0 → kubernetesIssues set"_s});
    }

    // Each cluster contributes by its state; the list is ordered by severity, then by the
    // store's cluster order, then connectivity before the object rules.
    void clustersContributeByState()
    {
        test::DiagnosticCapture capture;
        KubernetesStore store;
        const auto a = test::cluster(u"a"_s, "aaaaaaaa-0000-4000-8000-000000000001");
        const auto none = test::cluster(u"none"_s, "bbbbbbbb-0000-4000-8000-000000000002");
        const auto down = test::cluster(u"down"_s, "cccccccc-0000-4000-8000-000000000003");
        const auto busy = test::cluster(u"busy"_s, "dddddddd-0000-4000-8000-000000000004");
        const auto locked = test::cluster(u"locked"_s, "eeeeeeee-0000-4000-8000-000000000005");
        const auto loading = test::cluster(u"loading"_s, "ffffffff-0000-4000-8000-000000000006");
        store.setClusters({a, none, down, busy, locked, loading});
        // `none` is left out here and gets no status below either, which makes it the cluster
        // without state. The others receive the same pod and job, so any difference in their
        // issues comes from their status alone.
        for (const auto &c : {a, down, busy, locked, loading}) {
            store.mergeListing<kube::Pod>(c.id, {crashLooping(u"p"_s)});
            store.mergeListing<kube::Job>(c.id, {failedJob(u"j"_s)});
        }
        // The states cover the separate paths: a is scanned normally, down is skipped but yields a
        // connectivity finding, busy is skipped without one, locked yields one and is scanned too.
        // The last cluster is marked as loading but already holds a pod, so its objects are
        // scanned as well.
        test::setStatus(store, a.id, ClusterConnectionStatus::connected(u"v1"_s));
        test::setStatus(store, down.id, ClusterConnectionStatus::unreachable(u"refused"_s));
        test::setStatus(store, busy.id, ClusterConnectionStatus::of(K::connecting));
        test::setStatus(store, locked.id, ClusterConnectionStatus::of(K::unauthorized));
        test::setStatus(store, loading.id, ClusterConnectionStatus::of(K::metricsUnavailable), true);

        const QDateTime before = QDateTime::currentDateTimeUtc();
        const QList<K8sDetectedIssue> first = scanKubernetesIssues(store);
        // The first five are the most severe. The connectivity finding for missing metrics ranks
        // with the failed jobs, not with those for the unreachable and unauthorized clusters, so
        // it comes after the failed job of locked.
        QCOMPARE(ids(first),
                 (QStringList{
                     u"k8s-crashloop@kubernetes/a"_s,
                     u"k8s-connectivity@kubernetes/down"_s,
                     u"k8s-connectivity@kubernetes/locked"_s,
                     u"k8s-crashloop@kubernetes/locked"_s,
                     u"k8s-crashloop@kubernetes/loading"_s,
                     u"k8s-failedjob@kubernetes/a"_s,
                     u"k8s-failedjob@kubernetes/locked"_s,
                     u"k8s-connectivity@kubernetes/loading"_s,
                     u"k8s-failedjob@kubernetes/loading"_s,
                 }));
        QVERIFY(first.first().detectedAt >= before);
        const QStringList lines = texts(capture);
        // One line for each of the six clusters, in store order, and the closing line.
        QCOMPARE(lines.size(), 7);
        // The log shortens the cluster id to its first eight hex digits, in upper case.
        QCOMPARE(lines[0],
                 u"cluster=AAAAAAAA name=a SCANNED pods=1 nodes=0 jobs=1 pvcs=0 → crashLoop=1(podsWithFlag=1) "
                 u"pending=0 oom=0 failedJob=1 notReady=0 pvcPending=0 imageErr=0 total=2"_s);
        QCOMPARE(lines[1], u"cluster=BBBBBBBB name=none SKIP=noClusterState"_s);
        QCOMPARE(lines[2], u"cluster=CCCCCCCC name=down SKIP=unreachable connFindings=1"_s);
        QCOMPARE(lines[3], u"cluster=DDDDDDDD name=busy SKIP=connecting connFindings=0"_s);
        // Three scanned clusters give two object findings each, and with the three connectivity
        // findings that makes 3 × 2 + 3 = 9. The cluster marked as loading counts as scanned,
        // hence loading=0.
        QCOMPARE(lines[6],
                 u"DONE clusters=6 scanned=3 skipped=[noState=1 unreachable=1 connecting=1 loading=0] "
                 u"connectivityFindings=3 totalFindings=9 → kubernetesIssues set"_s);

        // A loading cluster without pods runs no object rule; the rest keep their ids.
        store.mergeListing<kube::Pod>(loading.id, {});
        const QList<K8sDetectedIssue> second = scanKubernetesIssues(store);
        QStringList expected;
        // Drops only the object findings of the loading cluster, leaving seven of nine. Its failed
        // job is still in the store, but without pods the cluster is skipped as a whole. Full ids
        // are compared here, so an id must not vary from scan to scan.
        for (const auto &issue : first)
            if (issue.finding.source != u"kubernetes/loading" || issue.finding.issueId.startsWith(u"k8s-connectivity"))
                expected << issue.finding.issueId;
        QStringList secondIds;
        for (const auto &issue : second)
            secondIds << issue.finding.issueId;
        QCOMPARE(secondIds, expected);
        QVERIFY(texts(capture).contains(u"cluster=FFFFFFFF name=loading SKIP=loadingEmpty pods=0 connFindings=1"_s));
    }

    // A burst of watch changes costs one scan, and the list the workspace reads follows.
    void feedCoalescesChanges()
    {
        test::DiagnosticCapture capture;
        KubernetesStore store;
        store.setBatchInterval(0);
        KubernetesIssueList list;
        // The feed is built on the store and the list, so both are declared before it and outlive
        // it.
        K8sIssueFeed feed(store, list);
        feed.setInterval(50);
        QSignalSpy changed(&list, &KubernetesIssueList::changed);
        const auto c = test::cluster(u"prod"_s, "aaaaaaaa-0000-4000-8000-000000000001");
        store.setClusters({c});
        test::setStatus(store, c.id, ClusterConnectionStatus::connected(u"v1"_s));
        // Nothing returns to the event loop between setClusters and the wait below, so the
        // cluster, its status and all 200 pods reach the feed as one burst.
        for (int i = 0; i < 200; ++i)
            store.queueUpsert(c.id, crashLooping(u"p"_s + QString::number(i)));
        store.flushQueuedChanges();
        // The two minutes are only an upper limit for slow machines; the wait ends as soon as the
        // condition holds.
        QTRY_COMPARE_WITH_TIMEOUT(list.issues().size(), 200, 120'000);
        QCOMPARE(feed.scanCount(), 1);
        QCOMPARE(list.issuesOf(c.id).size(), 200);
        QCOMPARE(list.issues().first().severity, u"critical"_s);

        // Dropping a cluster's state also counts as a change: it causes the second scan, which
        // finds nothing and empties the list.
        store.removeState(c.id);
        QTRY_VERIFY_WITH_TIMEOUT(list.issues().isEmpty(), 120'000);
        QCOMPARE(feed.scanCount(), 2);
    }

    // A rescan that finds what the list holds tells no one; one that changes a cluster's issues
    // tells of that cluster alone, and its count follows without copying the list.
    void feedTellsOnlyOfTheClustersARescanChanged()
    {
        KubernetesStore store;
        store.setBatchInterval(0);
        KubernetesIssueList list;
        K8sIssueFeed feed(store, list);
        feed.setInterval(10);
        const auto prod = test::cluster(u"prod"_s, "aaaaaaaa-0000-4000-8000-000000000001");
        const auto stage = test::cluster(u"stage"_s, "aaaaaaaa-0000-4000-8000-000000000002");
        store.setClusters({prod, stage});
        // Both clusters get a pod of the same name, so their issues can be told apart only by
        // cluster.
        for (const auto &c : {prod, stage}) {
            test::setStatus(store, c.id, ClusterConnectionStatus::connected(u"v1"_s));
            store.queueUpsert(c.id, crashLooping(u"api-0"_s));
        }
        store.flushQueuedChanges();
        QTRY_COMPARE_WITH_TIMEOUT(list.issues().size(), 2, 120'000);
        // The first scan has to be over before the spies are attached, or its signals could be
        // counted with those of the rescans.
        QTRY_VERIFY_WITH_TIMEOUT(!feed.isScanning(), 120'000);
        QSignalSpy changed(&list, &KubernetesIssueList::changed);
        QSignalSpy touched(&list, &KubernetesIssueList::clusterIssuesChanged);
        QSignalSpy scanned(&list, &KubernetesIssueList::scanned);
        const QDateTime firstScan = list.scannedAt();
        QVERIFY(firstScan.isValid());

        const int scans = feed.scanCount();
        // A running pod raises no issue, so this forces a rescan whose result equals the list
        // already held.
        store.queueUpsert(prod.id, runningPod(u"web-0"_s));
        store.flushQueuedChanges();
        // Waiting for a finished rescan gives the next check its meaning: without it, zero changes
        // could just mean that nothing had run yet.
        QTRY_VERIFY_WITH_TIMEOUT(feed.scanCount() > scans && !feed.isScanning(), 120'000);
        QCOMPARE(changed.size(), 0);
        // The same issues, detected anew: only their time moved on.
        QTRY_COMPARE_WITH_TIMEOUT(scanned.size(), 1, 120'000);
        QVERIFY(list.scannedAt() > firstScan);

        // Returns a copy, which shares its string buffers with the list's entry. An empty ref
        // stands for a cluster without issues, so a missing issue fails the comparison instead of
        // reading past the list.
        const auto heldOf = [&](const QUuid &cluster) {
            const QList<KubernetesIssueRef> held = list.issuesOf(cluster);
            return held.isEmpty() ? KubernetesIssueRef{} : held.first();
        };
        const KubernetesIssueRef prodIssue = heldOf(prod.id);
        store.queueUpsert(stage.id, crashLooping(u"api-1"_s));
        store.flushQueuedChanges();
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 120'000);
        // The cluster the rescan found unchanged keeps the very texts the list held.
        QCOMPARE(heldOf(prod.id), prodIssue);
        // Compares addresses, not text. prodIssue keeps the old buffer alive, so a new string
        // cannot land at the same address by chance.
        QCOMPARE(heldOf(prod.id).message.constData(), prodIssue.message.constData());
        QCOMPARE(touched.size(), 1);
        // A rescan that alters the list is announced by changed; scanned stays at the one signal
        // from the earlier rescan that found nothing new.
        QCOMPARE(scanned.size(), 1);
        QCOMPARE(touched.first().first().toUuid(), stage.id);
        QCOMPARE(list.issueCountOf(stage.id), 2);
        QCOMPARE(list.issueCountOf(prod.id), 1);
        // The null id stands for issues that belong to no cluster, and there are none here.
        QCOMPARE(list.issueCountOf(QUuid()), 0);
    }

    // Which clusters' issues differ: each cluster's own, in order, whatever the others do.
    void changedClustersAreFoundPerCluster()
    {
        const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
        // The id also serves as the title. Passing no cluster makes an issue that is reported
        // under the null id.
        const auto issue = [](const QString &id, std::optional<QUuid> cluster) {
            return KubernetesIssueRef{id, u"kubernetes/x"_s, cluster, u"warning"_s, id, {}, {}, {}, {}};
        };
        // Cluster a owns 1 and 3, in that order, and b owns 2. Each case below is judged by these
        // two sequences and not by positions in the whole list.
        const QList<KubernetesIssueRef> before{issue(u"1"_s, a), issue(u"2"_s, b), issue(u"3"_s, a)};
        struct Case {
            const char *what;
            QList<KubernetesIssueRef> after;
            QList<QUuid> changed;
        };
        // In the order 2, 1, 3 cluster a still reads 1, 3, so nothing changed. In the order 3, 2,
        // 1 it reads 3, 1, so a is reported, while b still has its single issue and is not.
        const QList<Case> cases{
            {"equal, another copy", {issue(u"1"_s, a), issue(u"2"_s, b), issue(u"3"_s, a)}, {}},
            {"clusters interleaved otherwise", {issue(u"2"_s, b), issue(u"1"_s, a), issue(u"3"_s, a)}, {}},
            {"one cluster's order", {issue(u"3"_s, a), issue(u"2"_s, b), issue(u"1"_s, a)}, {a}},
            {"one gone", {issue(u"1"_s, a), issue(u"2"_s, b)}, {a}},
            {"a cluster's last gone", {issue(u"1"_s, a), issue(u"3"_s, a)}, {b}},
            {"one added", {issue(u"1"_s, a), issue(u"2"_s, b), issue(u"3"_s, a), issue(u"4"_s, b)}, {b}},
            {"one of no cluster", {issue(u"1"_s, a), issue(u"2"_s, b), issue(u"3"_s, a), issue(u"5"_s, {})}, {QUuid()}},
        };
        for (const Case &c : cases)
            QVERIFY2(clustersWithChangedIssues(before, c.after) == c.changed, c.what);
        // Id, cluster and place stay the same and only the title differs, so a comparison by id
        // alone would miss this change.
        KubernetesIssueRef retitled = before.at(1);
        retitled.title = u"other"_s;
        QCOMPARE(clustersWithChangedIssues(before, {before.at(0), retitled, before.at(2)}), QList<QUuid>{b});

        // What is published is the list given, not a copy of it: with a large cluster's
        // thousands of issues a copy took tens of milliseconds of the window's time.
        KubernetesIssueList list;
        list.setIssues(before);
        QVERIFY(list.issues().isSharedWith(before));
        QCOMPARE(list.issueCountOf(a), 2);
    }

    // A rescan's findings equal to the issues held take the held texts as they are found, so the
    // scan holds no second set of them; one that changed keeps its own. Either way the scan finds
    // what it finds without them.
    void rescanFindingsTakeTheHeldTexts()
    {
        KubernetesStore store;
        store.setBatchInterval(0);
        KubernetesIssueList list;
        K8sIssueFeed feed(store, list);
        feed.setInterval(10);
        const auto prod = test::cluster(u"prod"_s, "aaaaaaaa-0000-4000-8000-000000000001");
        store.setClusters({prod});
        test::setStatus(store, prod.id, ClusterConnectionStatus::connected(u"v1"_s));
        store.queueUpsert(prod.id, crashLooping(u"api-0"_s));
        store.queueUpsert(prod.id, crashLooping(u"api-1"_s));
        store.flushQueuedChanges();
        QTRY_COMPARE_WITH_TIMEOUT(list.issues().size(), 2, 120'000);
        QTRY_VERIFY_WITH_TIMEOUT(!feed.isScanning(), 120'000);
        // This copy keeps the held buffers alive, so the addresses compared below stay meaningful
        // whatever the feed publishes later.
        const QList<KubernetesIssueRef> held = list.issues();

        // Has the name and namespace of the api-1 already stored, so it replaces that pod. The
        // restart count goes from none to 4, which changes the finding's message and details,
        // while api-0 is untouched.
        store.queueUpsert(prod.id, test::object<kube::Pod>(R"({"metadata":{"name":"api-1","namespace":"ns"},)"
                                                           R"("status":{"containerStatuses":[{"name":"c",)"
                                                           R"("restartCount":4,"state":{"waiting":)"
                                                           R"({"reason":"CrashLoopBackOff"}}}]}})"));
        store.flushQueuedChanges();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const K8sIssueScanInput input = k8sIssueScanInput(store);
        // Scans the same input at the same time twice, with and without the held texts, so any
        // difference between the results could come only from reusing them.
        const QList<K8sDetectedIssue> found = kubernetesIssueScan(input, now, heldIssueTexts(held)).issues;
        const QList<K8sDetectedIssue> alone = kubernetesIssueScan(input, now).issues;
        QCOMPARE(found.size(), 2);
        QCOMPARE(alone.size(), 2);
        // Must be asked only for a pod that has an issue in `held`, because the search result is
        // dereferenced without a check. Both pods here have one.
        const auto heldOf = [&](const QString &pod) {
            return *std::ranges::find_if(held, [&](const KubernetesIssueRef &issue) {
                return issue.navigationTarget && issue.navigationTarget->name == pod;
            });
        };
        for (qsizetype i = 0; i < found.size(); ++i) {
            const K8sIssueFinding &f = found.at(i).finding;
            QCOMPARE(f, alone.at(i).finding);
            const KubernetesIssueRef issue = heldOf(*f.podName);
            // Used as the expected outcome of each check below: for api-0 text and buffers must
            // match the held ones, for api-1 they must not. So even an unchanged part of a changed
            // issue, such as its title, keeps its own buffer.
            const bool unchanged = *f.podName == u"api-0"_s;
            QCOMPARE(f.message == issue.message, unchanged);
            QCOMPARE(f.message.constData() == issue.message.constData(), unchanged);
            QCOMPARE(f.title.constData() == issue.title.constData(), unchanged);
            QCOMPARE(f.issueId.constData() == issue.id.constData(), unchanged);
            QCOMPARE(f.details.isSharedWith(issue.details), unchanged);
        }
    }

    // An issue a rescan finds as it was is the copy already held, texts and details with it, and
    // a rescan that finds every issue as it was is the list held; what changed keeps what it found.
    void unchangedIssuesShareWhatIsHeld()
    {
        const QUuid a = QUuid::createUuid();
        // Texts made afresh at each call, as a scan makes them.
        const auto issue = [&](int n, const QString &message = u"looping"_s) {
            // The number and the concatenations below allocate new buffers on each call. A bare
            // literal would point at the same static data every time and look shared although
            // nothing had shared it, which is why the message gets a full stop appended.
            const QString id = QString::number(n);
            return KubernetesIssueRef{id,       u"kubernetes/x"_s, a,
                                      u"critical"_s, u"Issue "_s + id, message + u'.',
                                      {},       {{u"Restarts"_s, QString::number(n * 7)}}, {}};
        };
        const QList<KubernetesIssueRef> before{issue(1), issue(2), issue(3)};
        struct Case {
            const char *what;
            QList<KubernetesIssueRef> after;
            QList<int> shared; // the places of `before` each issue after shares, -1 for none
            bool wholeList;
        };
        // In the order 3, 1, 2 each issue is matched with its held twin at places 2, 0 and 1, so
        // the contents are shared though the list is not. Only an equal list in equal order
        // becomes the held list itself.
        const QList<Case> cases{
            {"as they were", {issue(1), issue(2), issue(3)}, {0, 1, 2}, true},
            {"one changed", {issue(1), issue(2, u"other"_s), issue(3)}, {0, -1, 2}, false},
            {"in another order", {issue(3), issue(1), issue(2)}, {2, 0, 1}, false},
            {"one added", {issue(1), issue(2), issue(3), issue(4)}, {0, 1, 2, -1}, false},
            {"one gone", {issue(1), issue(3)}, {0, 2}, false},
        };
        for (const Case &c : cases) {
            // shareUnchangedIssues alters its first argument in place. Working on a copy leaves
            // c.after as the expected content, because sharing may change where texts live but not
            // what they say.
            QList<KubernetesIssueRef> after = c.after;
            shareUnchangedIssues(after, before);
            QVERIFY2(after == c.after, c.what);
            QVERIFY2(after.isSharedWith(before) == c.wholeList, c.what);
            for (qsizetype i = 0; i < after.size(); ++i) {
                const int place = c.shared.at(i);
                // An issue marked -1 has no held twin, so it is compared with the first held
                // issue, with which it must share nothing.
                const KubernetesIssueRef &held = before.at(place < 0 ? 0 : place);
                const bool shares = after.at(i).message.constData() == held.message.constData()
                    && after.at(i).details.isSharedWith(held.details);
                // Sharing is required where a place is given and forbidden where it is -1, so an
                // issue that wrongly takes over held texts fails as well.
                QVERIFY2(shares == (place >= 0), c.what);
            }
        }
    }

    // A scan reads the cluster as it was when its input was taken, however the changes that
    // land meanwhile fall over the list's blocks and index; the store reads what was applied.
    void scanInputKeepsItsStateWhileChangesLand()
    {
        KubernetesStore store;
        store.setBatchInterval(0);
        const auto c = test::cluster(u"prod"_s, "aaaaaaaa-0000-4000-8000-000000000001");
        store.setClusters({c});
        test::setStatus(store, c.id, ClusterConnectionStatus::connected(u"v1"_s));
        // Enough pods for several blocks of rows; a few crash-loop, in the first, a middle and
        // the last block.
        const QList<int> looping{0, 1500, 2990};
        QList<kube::Pod> pods;
        for (int i = 0; i < 3000; ++i) {
            const QString name = u"p"_s + QString::number(i);
            pods << (looping.contains(i) ? crashLooping(name) : runningPod(name));
        }
        store.mergeListing<kube::Pod>(c.id, pods);
        store.mergeListing<kube::Job>(c.id, {failedJob(u"backup"_s)});
        // The three looping pods come in row order, followed by the failed job, which has no pod
        // and is less severe.
        const QStringList before{u"p0"_s, u"p1500"_s, u"p2990"_s, u"-"_s};
        QCOMPARE(podsWithIssues(scanKubernetesIssues(store)), before);

        // Taken before the changes are queued: none of the five below may show through it, though
        // the store itself applies them.
        const K8sIssueScanInput input = k8sIssueScanInput(store);
        store.queueUpsert(c.id, runningPod(u"p0"_s));                          // recovers
        store.queueUpsert(c.id, crashLooping(u"p2000"_s));                     // starts looping
        store.queueRemoval(c.id, K8sResource::pods, k8sObjectId(pods[1500])); // the last row moves in
        store.queueUpsert(c.id, crashLooping(u"new"_s));                       // a new row
        store.queueRemoval(c.id, K8sResource::jobs, k8sObjectId(failedJob(u"backup"_s)));
        store.flushQueuedChanges();

        QCOMPARE(podsWithIssues(scanKubernetesIssues(input)), before);
        // Besides the scan's result, the list and its lookup by id are checked directly: the
        // removed pod must still be found in the input, and the new one must not.
        const auto &held = input.states.constFind(c.id)->list<kube::Pod>();
        QCOMPARE(held.size(), 3000);
        QVERIFY(held.find(k8sObjectId(pods[1500])));
        QVERIFY(!held.find(k8sObjectId(crashLooping(u"new"_s))));
        QStringList after = podsWithIssues(scanKubernetesIssues(store));
        // Filling the gap of the removed row with the last one alters the row order, so only the
        // set of names is compared. p0 has recovered, p1500 and the job are gone, which leaves
        // p2990 and the two that began to loop.
        after.sort();
        QCOMPARE(after, (QStringList{u"new"_s, u"p2000"_s, u"p2990"_s}));
        // One pod was removed and one added, so the count is again 3000.
        QCOMPARE(store.state(c.id).list<kube::Pod>().size(), 3000);
    }

    // A scan that reads again only the pods whose objects changed lists what a scan reading
    // every pod lists, in the same order: each change below alters the issues.
    void scanReadingChangedPodsListsWhatAFullScanDoes_data()
    {
        QTest::addColumn<QString>("change");
        // The row name is also the value the test branches on. A name without a matching branch
        // would change nothing, and the check that the issues differ would then fail.
        for (const char *change : {"crash loop starts", "crash loop ends", "restarts rise", "first pod deleted",
                                   "pending pod ages", "pod added", "node removed", "cluster renamed"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    void scanReadingChangedPodsListsWhatAFullScanDoes()
    {
        QFETCH(QString, change);
        const QByteArray looping = R"({"containerStatuses":[{"name":"c","restartCount":4,"state":{"waiting":{"reason":"CrashLoopBackOff"}}}]})";
        const QByteArray running = R"({"phase":"Running","containerStatuses":[{"name":"c","state":{"running":{}}}]})";
        const QByteArray pending = R"({"phase":"Pending"})";
        // The scans take the time as an argument, so a pod's age is worked out from this fixed
        // moment and not from how long the test has run.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        KubernetesStore store;
        store.setBatchInterval(0);
        auto c = test::cluster(u"prod"_s, "aaaaaaaa-0000-4000-8000-000000000001");
        store.setClusters({c});
        test::setStatus(store, c.id, ClusterConnectionStatus::connected(u"v1"_s));
        // The pods cover the cases kept between scans: two looping, one healthy and one pending
        // for 290 seconds, which is ten short of the five minutes it may wait.
        store.mergeListing<kube::Pod>(c.id, {podAt(u"a"_s, looping), podAt(u"b"_s, running),
                                             podAt(u"young"_s, pending, now.addSecs(-290)), podAt(u"d"_s, looping)});
        // A node that is not ready adds a finding from outside the pods, which must go away when
        // the node is removed even though no pod changed.
        const auto node =
            test::object<kube::Node>(R"({"metadata":{"name":"n1"},"status":{"conditions":[{"type":"Ready","status":"False"}]}})");
        store.mergeListing<kube::Node>(c.id, {node});

        K8sPodFindingCache cache;
        // The first scan fills the cache and must already agree with a scan that has none.
        const K8sIssueScan first = kubernetesIssueScan(k8sIssueScanInput(store), now, {}, &cache);
        QCOMPARE(findingsOf(first), findingsOf(kubernetesIssueScan(k8sIssueScanInput(store), now)));

        // One second later the pending pod is at about 291 seconds, still not due, so in the other
        // rows only the named change alters the issues.
        QDateTime later = now.addSecs(1);
        // For the restarts row, the only 4 in the looping JSON is the restart count, so replacing
        // it yields 5 restarts and nothing else. For the ageing row the store stays as it is and
        // only the time moves: 290 + 20 = 310 seconds, past the limit of 300.
        if (change == u"crash loop starts")
            store.queueUpsert(c.id, podAt(u"b"_s, looping));
        else if (change == u"crash loop ends")
            store.queueUpsert(c.id, podAt(u"a"_s, running));
        else if (change == u"restarts rise")
            store.queueUpsert(c.id, podAt(u"d"_s, QByteArray(looping).replace("4", "5")));
        else if (change == u"first pod deleted")
            store.queueRemoval(c.id, K8sResource::pods, podAt(u"a"_s, looping).id());
        else if (change == u"pending pod ages")
            later = now.addSecs(20);
        else if (change == u"pod added")
            store.queueUpsert(c.id, podAt(u"e"_s, looping));
        else if (change == u"node removed")
            store.queueRemoval(c.id, K8sResource::nodes, node.id());
        else if (change == u"cluster renamed") {
            // The id stays the same and no pod changes, yet findings carry the context name in
            // their source and details. Those kept from the first scan must therefore not be
            // reused under the new name.
            c.contextName = u"prod-eu"_s;
            store.setClusters({c});
        }
        store.flushQueuedChanges();

        const K8sIssueScan full = kubernetesIssueScan(k8sIssueScanInput(store), later);
        // Guards the comparison below: if the change had left the issues alone, a cache that
        // returned stale findings would pass unnoticed.
        QVERIFY(findingsOf(full) != findingsOf(first));
        const K8sIssueScan kept = kubernetesIssueScan(k8sIssueScanInput(store), later, {}, &cache);
        QCOMPARE(findingsOf(kept), findingsOf(full));
        // The next due time has to agree too, so pending pods that were not read again must still
        // count towards it.
        QCOMPARE(kept.nextPendingDue, full.nextPendingDue);
    }

    // Changes of a large cluster are gathered longer, but a pod coming of age is looked at
    // within the usual interval even then.
    void largeClusterChangesWaitLongerButAgeingDoesNot()
    {
        KubernetesStore store;
        store.setBatchInterval(0);
        KubernetesIssueList list;
        K8sIssueFeed feed(store, list);
        // Long enough that no scan falls due from the interval while the scheduled waits are being
        // read.
        feed.setInterval(100'000);
        const auto c = test::cluster(u"prod"_s, "aaaaaaaa-0000-4000-8000-000000000001");
        store.setClusters({c});
        test::setStatus(store, c.id, ClusterConnectionStatus::connected(u"v1"_s));
        QList<kube::Pod> pods;
        // Together with the pending pod added after the loop, the cluster holds one pod more than
        // podsPerInterval, and its changes then wait two intervals instead of one.
        for (qsizetype i = 0; i < K8sIssueFeed::podsPerInterval; ++i)
            pods << runningPod(u"p"_s + QString::number(i));
        // Due a second from now.
        pods << podAt(u"young"_s, R"({"phase":"Pending"})", QDateTime::currentDateTimeUtc().addSecs(-299));
        store.mergeListing<kube::Pod>(c.id, pods);
        // Starts the first scan without waiting out the interval of 100 seconds.
        feed.scanNow();
        QTRY_VERIFY_WITH_TIMEOUT(feed.scanCount() == 1 && !feed.isScanning(), 120'000);
        store.queueUpsert(c.id, crashLooping(u"p0"_s));
        store.flushQueuedChanges();
        // Twice the interval of 100'000, because the change is in a large cluster.
        QCOMPARE(feed.scheduledWait(), 200'000);
        // About a second later the pending pod reaches 300 seconds, and the planned wait falls
        // back to a single interval. Only the plan is checked; the test does not sit through the
        // second scan.
        QTRY_COMPARE_WITH_TIMEOUT(feed.scheduledWait(), 100'000, 120'000);
    }

    // A pending pod becomes an issue by waiting, while nothing in the cluster changes: the
    // feed looks again when the pod comes of age.
    void pendingPodIsListedOnceItHasWaitedWithNothingChanging()
    {
        KubernetesStore store;
        KubernetesIssueList list;
        K8sIssueFeed feed(store, list);
        const auto c = test::cluster(u"prod"_s, "aaaaaaaa-0000-4000-8000-000000000001");
        store.setClusters({c});
        test::setStatus(store, c.id, ClusterConnectionStatus::connected(u"v1"_s));
        // Ten seconds short of the five minutes a pod may wait.
        const QByteArray created = QDateTime::currentDateTimeUtc().addSecs(-290).toString(Qt::ISODate).toUtf8();
        store.mergeListing<kube::Pod>(
            c.id, {test::object<kube::Pod>(R"({"metadata":{"name":"stuck","namespace":"ns","creationTimestamp":")"
                                           + created + R"("},"status":{"phase":"Pending"}})")});
        feed.scanNow();
        QTRY_COMPARE_WITH_TIMEOUT(feed.scanCount(), 1, 120'000);
        // An empty list proves something only once the scan is over; before that it could simply
        // not have been filled yet.
        QTRY_VERIFY_WITH_TIMEOUT(!feed.isScanning(), 120'000);
        QVERIFY(list.issues().isEmpty());
        // Nothing touches the store after the first scan, so the issue can appear only if the feed
        // scans again by itself.
        QTRY_COMPARE_WITH_TIMEOUT(list.issues().size(), 1, 120'000);
        QCOMPARE(list.issues().first().title, u"Pending Pod: stuck"_s);
    }

    // The list the workspace and the window read keeps each finding's details and where
    // opening it leads: a pod rule to its pod, the other rules to the cluster.
    void feedCarriesDetailsAndTargets()
    {
        KubernetesStore store;
        KubernetesIssueList list;
        K8sIssueFeed feed(store, list);
        const auto c = test::cluster(u"prod"_s, "aaaaaaaa-0000-4000-8000-000000000001");
        store.setClusters({c});
        test::setStatus(store, c.id, ClusterConnectionStatus::connected(u"v1"_s));
        store.mergeListing<kube::Pod>(c.id, {crashLooping(u"api-0"_s)});
        store.mergeListing<kube::Job>(c.id, {failedJob(u"backup"_s)});
        feed.scanNow();
        QTRY_COMPARE_WITH_TIMEOUT(list.issues().size(), 2, 120'000);
        const QList<KubernetesIssueRef> issues = list.issues();
        using Kind = KubernetesIssueTarget::Kind;
        // The crash loop is the more severe of the two, so it comes first and the failed job
        // second.
        QCOMPARE(issues[0].title, u"CrashLoopBackOff: api-0"_s);
        QCOMPARE(
            issues[0].details,
            (QMap<QString, QString>{{u"Cluster"_s, u"prod"_s}, {u"Namespace"_s, u"ns"_s}, {u"Restarts"_s, u"0"_s}}));
        // A pod's target carries the cluster, namespace and name, all of which are needed to find
        // the pod again.
        QCOMPARE(issues[0].navigationTarget, (KubernetesIssueTarget{Kind::kubernetesPod, c.id, u"ns"_s, u"api-0"_s}));
        QCOMPARE(issues[1].title, u"Failed Job: backup"_s);
        QCOMPARE(
            issues[1].details,
            (QMap<QString, QString>{{u"Cluster"_s, u"prod"_s}, {u"Namespace"_s, u"default"_s}, {u"Failed"_s, u"3"_s}}));
        // The target names only the cluster; namespace and pod name stay empty, although the
        // details above do show a namespace.
        QCOMPARE(issues[1].navigationTarget, (KubernetesIssueTarget{Kind::kubernetesCluster, c.id, {}, {}}));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file and
// not in a header.
OBRE_TEST(KubernetesIssueDetectorTest)
#include "KubernetesIssueDetectorTest.moc"
