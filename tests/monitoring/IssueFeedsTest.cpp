#include "AppStateHarness.h"
#include "TestRegistry.h"
#include "appstate/AppState.h"
#include "appstate/Inventory.h"
#include "issues/IssueFeeds.h"
#include "issues/IssuesStore.h"
#include "kubernetes/workspace/KubernetesIssueList.h"
#include "model/ProdAccessState.h"
#include "monitoring/HostInventoryService.h"
#include "monitoring/HostMetricsService.h"
#include "monitoring/SessionStatusEngine.h"
#include "monitoring/MonitoringThresholds.h"
#include "monitoring/health/DiagnosticsDetector.h"
#include "platform/UserDefaults.h"

#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace Qt::StringLiterals;

namespace {

QStringList feedIds(const IssuesStore &store)
{
    QStringList ids;
    for (const AppIssue &issue : store.issues())
        ids << issue.id;
    return ids;
}

} // namespace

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
        DiagnosticsSources sources;
        sources.metrics = &metrics;
        sources.thresholds = &thresholds;
        sources.tunnels = &first.tunnels;
        sources.tunnelManager = &first.tunnelManager;
        sources.isProdUnlocked = [] { return false; };
        sources.liveRDPSessions = [] { return QList<LiveRDPSession>{}; };
        const auto detector = std::make_shared<DiagnosticsDetector>(sources);

        std::unique_ptr<AppState> plain = first.make();
        plain->inventory().setSessions({test::makeSession(u"dev"_s, SessionType::ssh)});
        feedWindowIssues(store, *plain, detector);
        QCOMPARE(feedIds(store), QStringList{});

        test::AppStateHarness second;
        auto prodWindow = second.make();
        Session prod = test::makeSession(u"db"_s, SessionType::ssh);
        prod.environment = EnvironmentID::prod;
        prodWindow->inventory().setSessions({prod});
        feedWindowIssues(store, *prodWindow, detector);
        QCOMPARE(feedIds(store), QStringList{u"global:prod-auth-stale"_s});

        prodWindow.reset();
        store.merge();
        QCOMPARE(feedIds(store), QStringList{});
    }

    // A session's status dot changing (an RDP connection dropping, say) rescans the issues.
    void statusDotsRescan()
    {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(u"defaults.ini"_s));
        IssuesStore store(defaults);
        test::AppStateHarness harness;
        DiagnosticsSources sources;
        sources.tunnels = &harness.tunnels;
        sources.tunnelManager = &harness.tunnelManager;
        sources.isProdUnlocked = [] { return false; };
        sources.liveRDPSessions = [] { return QList<LiveRDPSession>{}; };
        KubernetesIssueList kubernetes;
        HostInventoryService inventory;
        SessionStatusEngine statuses(inventory);
        feedSharedIssues(store, std::make_shared<DiagnosticsDetector>(sources), kubernetes, ProdAccessState::shared(),
                         &statuses);
        const int before = store.mergeCount();
        statuses.setStatus(ClusterConnectionVisualState::disconnected, QUuid::createUuid(), SessionStatusSource::rdp);
        QTRY_VERIFY(store.mergeCount() > before);
    }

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
        QCOMPARE(issue.navigationTarget,
                 (IssueNavigationTarget{IssueNavigationTarget::KubernetesPod{cluster, u"web"_s, u"api-1"_s}}));
    }
};

OBRE_TEST(IssueFeedsTest)
#include "IssueFeedsTest.moc"
