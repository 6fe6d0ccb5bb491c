/*
 * Checks how findings from windows, remote desktop connections, session status and Kubernetes
 * reach one IssuesStore and leave it again. A test joins its sources to the store with
 * feedWindowIssues or feedSharedIssues, changes a source and then looks at the merged list.
 * Changes in a source reach the store through the event loop after a delay, so those checks poll,
 * while a direct merge() or a first window feed can be checked at once. Where the list itself
 * would not change, the store's merge count shows that a rescan took place.
 */
#include "AppStateHarness.h"
#include "../kubernetes_client/KubernetesClientFixture.h"
#include "FakeRDPDriver.h"
#include "TestRegistry.h"
#include "TurnProbe.h"
#include "appstate/AppState.h"
#include "window/Inventory.h"
#include "issues/IssueFeeds.h"
#include "issues/IssueFilters.h"
#include "monitoring/IssuesStore.h"
#include "issues/ui/IssuesMainView.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/store/KubernetesStoreFile.h"
#include "kubernetes/workspace/K8sIssueFeed.h"
#include "kubernetes/workspace/KubernetesIssueList.h"
#include "model/ProdAccessState.h"
#include "monitoring/HostInventoryService.h"
#include "monitoring/HostMetricsService.h"
#include "monitoring/SessionStatusEngine.h"
#include "monitoring/MonitoringThresholds.h"
#include "monitoring/health/DiagnosticsDetector.h"
#include "platform/UserDefaults.h"
#include "logging/AuditLogStore.h"
#include "monitoring/health/DiagnosticsSources.h"
#include "rdp/RDPSessionManager.h"

#include <QAction>
#include <QJsonObject>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace obre;
using namespace Qt::StringLiterals;

namespace {

// Keeps the store's order and any duplicates, so comparing with a literal list checks the whole
// content and not just the presence of an id.
QStringList feedIds(const IssuesStore &store)
{
    QStringList ids;
    for (const AppIssue &issue : store.issues())
        ids << issue.id;
    return ids;
}

} // namespace

// Settings live in a temporary folder in the tests that need them, so neither the user's own
// settings nor an earlier test can influence the issues.
class IssueFeedsTest : public QObject {
    Q_OBJECT
private slots:
    // A window opened later feeds the store as well as the first; its issues leave with it.
    void everyWindowFeedsTheStore()
    {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(u"defaults.ini"_s));
        IssuesStore store(defaults);
        test::AppStateHarness first;
        HostMetricsService metrics;
        MonitoringThresholdStore thresholds(defaults);
        DiagnosticsSources sources = first.diagnosticsSources();
        sources.metrics = &metrics;
        sources.thresholds = &thresholds;
        // Both windows share this detector, so a difference in what they report comes from their
        // sessions and not from its sources.
        const auto detector = std::make_shared<DiagnosticsDetector>(sources);

        std::unique_ptr<AppState> plain = first.make();
        plain->inventory().setSessions({test::makeSession(u"dev"_s, SessionType::ssh)});
        feedWindowIssues(store, *plain, detector);
        // Checked without waiting: the feed has merged by the time it returns, and an ordinary
        // session gives no issue.
        QCOMPARE(feedIds(store), QStringList{});

        test::AppStateHarness second;
        auto prodWindow = second.make();
        Session prod = test::makeSession(u"db"_s, SessionType::ssh);
        prod.environment = EnvironmentID::prod;
        prodWindow->inventory().setSessions({prod});
        feedWindowIssues(store, *prodWindow, detector);
        // The first window is still fed and adds nothing, so this id comes from the production
        // session of the second.
        QCOMPARE(feedIds(store), QStringList{u"global:prod-auth-stale"_s});

        // The store must cope with a window that is gone: the next merge has to drop its issues
        // without reaching into the destroyed AppState. Merging directly avoids waiting for a
        // delayed rescan.
        prodWindow.reset();
        store.merge();
        QCOMPARE(feedIds(store), QStringList{});
    }

    // A window's live remote desktop that drops becomes an issue of the window without
    // anything else changing, and goes away with the connection.
    void liveRDPConnectionsAreIssues()
    {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(u"defaults.ini"_s));
        AuditLogStore audit(std::nullopt, defaults);
        IssuesStore store(defaults);
        // Plain pointers for sending events by hand. The unique_ptr goes to whoever calls the
        // factory, so an entry must not be used once its driver is destroyed.
        QList<test::FakeRDPDriver *> drivers;
        RDPSessionManager rdp(RDPSessionManager::Options{[&](RDPTrustStore &) {
                                                             auto driver = std::make_unique<test::FakeRDPDriver>();
                                                             drivers.append(driver.get());
                                                             return driver;
                                                         },
                                                         &audit, std::nullopt});
        test::AppStateHarness harness;
        DiagnosticsSources sources = harness.diagnosticsSources();
        // Asks the manager anew at each call, so a scan sees the connections of that moment. The
        // window below gets the same manager, so both work on the same connections.
        sources.liveRDPSessions = [&rdp] { return liveRDPSessions(rdp); };
        AppStateServices services = harness.services();
        services.rdpSessions = &rdp;
        AppState window(services);
        Session desk = test::makeSession(u"desk"_s, SessionType::rdp, u"desk.lab"_s);
        window.inventory().setSessions({desk});
        feedWindowIssues(store, window, std::make_shared<DiagnosticsDetector>(sources));
        QCOMPARE(feedIds(store), QStringList{});

        // The connection is kept by tab and not by session: the engine is opened and closed with
        // this id, while the issue is named after the id of desk.
        const QUuid tab = QUuid::createUuid();
        RDPSession &engine = rdp.engine(tab, desk, 0);
        RDPConnectionConfig config;
        config.host = desk.host;
        engine.connect(config, QString());
        // The rescan set off by the new engine has to be over before the failure is sent.
        // Otherwise that scan could pick up the failure, and the test would not show that the drop
        // causes a scan of its own.
        const int scans = store.mergeCount();
        QTRY_VERIFY(store.mergeCount() > scans); // the new engine's rescan, which finds nothing
        QCOMPARE(feedIds(store), QStringList{});
        // Enters through the driver's event callback. A failed TCP connection is what turns into
        // the failed-unreachable ending of the issue id.
        drivers.first()->onEvent(RDPSessionEvent::failedWith(RDPError::of(RDPError::Case::tcpConnectionFailure)));
        const QString failed = u"rdp:"_s + DiagnosticsDetector::idText(desk.id) + u":failed-unreachable"_s;
        QTRY_COMPARE(feedIds(store), QStringList{failed});
        QCOMPARE(store.issues().first().title, u"RDP Server Unreachable"_s);

        rdp.closeSession(tab);
        QTRY_COMPARE(feedIds(store), QStringList{});
    }

    // A session's status dot changing (an RDP connection dropping, say) rescans the issues.
    void statusDotsRescan()
    {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(u"defaults.ini"_s));
        ProdAccessState prodAccess(true);
        IssuesStore store(defaults);
        test::AppStateHarness harness;
        const DiagnosticsSources sources = harness.diagnosticsSources();
        KubernetesIssueList kubernetes;
        HostInventoryService inventory;
        SessionStatusEngine statuses(inventory);
        feedSharedIssues(store, std::make_shared<DiagnosticsDetector>(sources), kubernetes, prodAccess,
                         &statuses);
        const int before = store.mergeCount();
        // The id belongs to no session of the test, so the issue list is no measure here and the
        // merge count is watched instead.
        statuses.setStatus(ClusterConnectionVisualState::disconnected, QUuid::createUuid(), SessionStatusSource::rdp);
        QTRY_VERIFY(store.mergeCount() > before);
    }

    // The issues page stays live while "Rescan for Issues" lists the findings of 20,000 pods
    // (every third pod crash-looping or killed for memory) and while they are replaced.
    void rescanOfThousandsOfPodIssuesKeepsTheWindowTurning()
    {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(u"defaults.ini"_s));
        ProdAccessState prodAccess(true);
        IssuesStore store(defaults);
        test::AppStateHarness harness;
        const DiagnosticsSources sources = harness.diagnosticsSources();
        KubernetesIssueList kubernetes;
        const QUuid cluster = QUuid::createUuid();
        // Round 0 takes pods 0, 3, 6 up to 19998 and round 1 takes 1, 4, 7 up to 19999, 6667 each
        // with none in common, so going from one to the other replaces the entire list. Even
        // numbers are critical crash loops and odd ones memory warnings: pod 0 becomes
        // k8s:crash:pod-0 and pod 1 becomes k8s:oom:pod-1.
        const auto findings = [&](int round) {
            QList<KubernetesIssueRef> refs;
            for (int pod = round; pod < 20000; pod += 3) {
                KubernetesIssueRef ref;
                ref.id = u"k8s:%1:pod-%2"_s.arg(pod % 2 ? u"oom"_s : u"crash"_s).arg(pod);
                ref.severity = pod % 2 ? u"warning"_s : u"critical"_s;
                ref.title = pod % 2 ? u"Pod OOMKilled"_s : u"Pod CrashLoopBackOff"_s;
                ref.message = u"Container app of pod-%1 restarted %2 times"_s.arg(pod).arg(pod % 40);
                ref.source = u"kubernetes/load"_s;
                ref.clusterId = cluster;
                ref.details = {{u"Cluster"_s, u"load"_s}, {u"Namespace"_s, u"ns-%1"_s.arg(pod % 50)}};
                ref.navigationTarget = KubernetesIssueTarget{KubernetesIssueTarget::Kind::kubernetesPod, cluster,
                                                             u"ns-%1"_s.arg(pod % 50), u"pod-%1"_s.arg(pod)};
                refs.append(ref);
            }
            return refs;
        };
        kubernetes.setIssues(findings(0));
        feedSharedIssues(store, std::make_shared<DiagnosticsDetector>(sources), kubernetes, prodAccess);
        QObject window;
        IssuesMainView page(store, IssueFilters::of(window), {}, {});
        page.resize(1000, 650);
        page.show();
        // The first list has to be complete and its scan finished, so that the measurement covers
        // the rescan and the replacement and not the initial load.
        QTRY_COMPARE(store.issues().size(), kubernetes.issues().size());
        QTRY_VERIFY(!store.isScanning());
        // Built before the probe starts, as making thousands of entries on this thread would count
        // as a long turn.
        const QList<KubernetesIssueRef> replaced = findings(1);

        test::TurnProbe probe;
        probe.start();
        QAction *rescan = nullptr;
        // Finds the action by its visible text, so a new wording in the menu ends the test at the
        // check below.
        for (QMenu *menu : page.findChildren<QMenu *>())
            for (QAction *action : menu->actions())
                if (action->text() == u"Rescan for Issues"_s)
                    rescan = action;
        QVERIFY(rescan);
        const int merges = store.mergeCount();
        rescan->trigger();
        // The trigger merges once within the call, while the scan it starts may go on afterwards,
        // hence the wait that follows.
        QCOMPARE(store.mergeCount(), merges + 1);
        QTRY_VERIFY(!store.isScanning());
        kubernetes.setIssues(replaced);
        const auto listed = [&store](const QString &id) {
            return std::any_of(store.issues().cbegin(), store.issues().cend(),
                               [&id](const AppIssue &issue) { return issue.id == id; });
        };
        // Pod 1 exists only in the second round and pod 0 only in the first, so the two checks
        // together show that the list was replaced and not added to.
        QTRY_VERIFY(listed(u"k8s:oom:pod-1"_s));
        QVERIFY(!listed(u"k8s:crash:pod-0"_s));
        QTRY_VERIFY(!store.isScanning());
        QTest::qWait(50); // the page's refresh after the list
        probe.stop();
        // The limit is on the longest single turn of the event loop, not on the total time: the
        // work may take longer as long as it is split up.
        QVERIFY2(probe.longestMs() < 200, qPrintable(u"longest UI turn %1 ms"_s.arg(probe.longestMs())));
    }

    // A pod that turns up pending on a connected cluster is listed once it has waited long
    // enough, with nothing else changing and without reconnecting.
    void newPendingPodOfALiveClusterReachesTheList()
    {
        test::K8sServerFixture server;
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(u"defaults.ini"_s));
        KubernetesStore kubernetesStore;
        kubernetesStore.load(KubernetesStoreFile(dir.path()));
        KubernetesClusterRecord record;
        record.contextName = u"live"_s;
        record.clusterName = u"live"_s;
        record.serverURL = server.server.baseUrl().toString();
        kubernetesStore.setClusters({record});
        KubernetesStore::Environment environment;
        // Captures the server by reference, which holds because the server is declared before the
        // store and so is destroyed after it.
        environment.params = [&server](const KubernetesClusterRecord &) { return std::optional(server.params()); };
        kubernetesStore.setEnvironment(environment);
        KubernetesIssueList kubernetes;
        // First half of the path: this feed turns the cluster's pods into entries of the list.
        // feedSharedIssues below carries the list on into the issues store.
        K8sIssueFeed feed(kubernetesStore, kubernetes);
        ProdAccessState prodAccess(true);
        IssuesStore store(defaults);
        test::AppStateHarness harness;
        feedSharedIssues(store, std::make_shared<DiagnosticsDetector>(harness.diagnosticsSources()), kubernetes,
                         prodAccess);

        test::run(kubernetesStore.connectCluster(record.id, true));
        // Waits for an open watch on pods, so that the pods added below arrive as events on a live
        // connection and not with the first listing.
        QVERIFY(QTest::qWaitFor([&] { return server.server.openWatches(u"pods"_s) > 0; }, 60'000));
        const auto listed = [&store](const QString &name) {
            return std::any_of(store.issues().cbegin(), store.issues().cend(),
                               [&name](const AppIssue &issue) { return issue.title == u"Pending Pod: "_s + name; });
        };
        // Created long ago and pending: an issue as soon as the watch tells of it.
        const auto pendingPod = [](const QString &name, qint64 ageSeconds) {
            const QString created = QDateTime::currentDateTimeUtc().addSecs(-ageSeconds).toString(Qt::ISODate);
            return QJsonObject{{"apiVersion", "v1"},
                               {"kind", "Pod"},
                               {"metadata", QJsonObject{{"name", name}, {"namespace", "shop"}, {"uid", name + u"-uid"_s},
                                                        {"creationTimestamp", created}}},
                               {"status", QJsonObject{{"phase", "Pending"}}}};
        };
        // At 600 seconds it is well past the 300 at which a pending pod becomes an issue.
        server.server.upsert(pendingPod(u"stuck-old"_s, 600));
        QTRY_VERIFY_WITH_TIMEOUT(listed(u"stuck-old"_s), 30'000);
        // Just created: not yet an issue, and then one once it has waited, without any event.
        // Twenty seconds short of an issue: room for a loaded machine to deliver the event.
        server.server.upsert(pendingPod(u"stuck-new"_s, 280));
        // The pod must have reached the store first. Without this wait the check that it is not
        // listed could pass merely because its event had not arrived.
        QTRY_VERIFY_WITH_TIMEOUT(kubernetesStore.state(record.id).list<kube::Pod>().find(u"stuck-new-uid"_s), 30'000);
        // Gives the feed one interval to scan and the issues store its delay to merge, so that the
        // pod's absence is a decision and not a matter of timing.
        QTest::qWait(IssuesStore::debounce.count() + K8sIssueFeed::defaultInterval);
        QVERIFY(!listed(u"stuck-new"_s));
        // The pod began 280 seconds old and needs at most 20 more. The rest of the 90 seconds is
        // room for the scan and the merge on a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(listed(u"stuck-new"_s), 90'000);
        kubernetesStore.disconnectCluster(record.id);
    }

    // A Kubernetes issue is as new as the scan that listed it last: a rescan that finds the
    // same issue dates it anew, though the list tells of no change.
    void kubernetesIssuesCarryTheTimeOfTheirLatestScan()
    {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(u"defaults.ini"_s));
        ProdAccessState prodAccess(true);
        IssuesStore store(defaults);
        test::AppStateHarness harness;
        KubernetesIssueList kubernetes;
        feedSharedIssues(store, std::make_shared<DiagnosticsDetector>(harness.diagnosticsSources()), kubernetes,
                         prodAccess);
        KubernetesIssueRef ref;
        ref.id = u"k8s:crash:api-0"_s;
        ref.severity = u"critical"_s;
        ref.title = u"Pod CrashLoopBackOff"_s;
        ref.source = u"kubernetes/prod"_s;
        // Gives a null time while the issue is not listed, which matches neither expected time, so
        // the polling goes on.
        const auto detectedAt = [&store]() -> QDateTime {
            for (const AppIssue &issue : store.issues())
                if (issue.id == u"k8s:crash:api-0"_s)
                    return issue.detectedAt;
            return {};
        };
        // Ten minutes in the past, so the time of the merge itself cannot be mistaken for the time
        // of the scan.
        const QDateTime first = QDateTime::currentDateTimeUtc().addSecs(-600);
        kubernetes.setIssues({ref});
        kubernetes.setScannedAt(first);
        QTRY_COMPARE(detectedAt(), first);

        const QDateTime second = first.addSecs(300);
        // The same entry as before, so the scan time is the one thing that differs. The issue must
        // still move forward by 300 seconds.
        kubernetes.setIssues({ref});
        kubernetes.setScannedAt(second);
        QTRY_COMPARE(detectedAt(), second);
    }

    // Tests the conversion alone, without a store: the severity text becomes the enum value, and
    // cluster, namespace and pod name keep their places in the navigation target.
    void kubernetesIssuesKeepTheirTarget()
    {
        KubernetesIssueRef ref;
        ref.id = u"k8s:1"_s;
        ref.severity = u"critical"_s;
        ref.title = u"Pod CrashLoopBackOff"_s;
        ref.source = u"kubernetes/prod"_s;
        const QUuid cluster = QUuid::createUuid();
        ref.navigationTarget = KubernetesIssueTarget{KubernetesIssueTarget::Kind::kubernetesPod, cluster, u"web"_s,
                                                     u"api-1"_s};
        const AppIssue issue = kubernetesAppIssue(ref);
        QCOMPARE(issue.severity, IssueSeverity::critical);
        QCOMPARE(issue.category, IssueCategory::kubernetes);
        QCOMPARE(issue.targetName, std::nullopt);
        // The outer parentheses keep the macro from taking the commas inside the braces as
        // separators between its arguments.
        QCOMPARE(issue.navigationTarget,
                 (IssueNavigationTarget{IssueNavigationTarget::KubernetesPod{cluster, u"web"_s, u"api-1"_s}}));
    }
};

OBRE_TEST(IssueFeedsTest)
#include "IssueFeedsTest.moc"
