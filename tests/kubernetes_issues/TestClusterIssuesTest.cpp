#include "IssueFixtures.h"
#include "KubernetesTestServer.h"
#include "TestRegistry.h"
#include "kubernetes/models/Pod.h"

#include "kubernetes/issues/KubernetesIssueRules.h"
#include "kubernetes/workspace/K8sOverview.h"
#include "kubernetes/workspace/K8sOverviewPods.h"

#include <QJsonDocument>
#include <QTest>

using namespace obre;
using namespace Qt::StringLiterals;

namespace {

// The server's pods as the client decodes them, in a store as a listing puts them.
void listInto(KubernetesStore &store, const QUuid &clusterId, const test::KubernetesTestServer &server)
{
    QList<kube::Pod> pods;
    for (const QJsonObject &object : server.objects(u"pods"_s))
        pods << test::object<kube::Pod>(QJsonDocument(object).toJson(QJsonDocument::Compact));
    store.mergeListing(clusterId, pods);
}

struct Census {
    qsizetype pods = 0, running = 0, crashLooping = 0;
    QHash<QString, qint64> restartsOfLooping; // by uid
    QSet<QString> lastReasons;                // of the crash-looping containers' last runs
    bool everyLoopingRunEnded = true;         // each has a last state with exit code and reason
};

Census census(const KubernetesClusterRuntimeState &state)
{
    Census c;
    for (const kube::Pod &pod : state.list<kube::Pod>()) {
        ++c.pods;
        c.running += pod.status->phase == u"Running" ? 1 : 0;
        if (!pod.isCrashLooping())
            continue;
        ++c.crashLooping;
        c.restartsOfLooping.insert(*pod.metadata->uid, pod.totalRestarts());
        for (const kube::ContainerStatus &s : *pod.status->containerStatuses) {
            if (!s.state || !s.state->waiting)
                continue;
            const auto &ended = s.lastState ? s.lastState->terminated : std::nullopt;
            c.everyLoopingRunEnded = c.everyLoopingRunEnded && ended && ended->exitCode && ended->reason;
            if (ended && ended->reason)
                c.lastReasons << *ended->reason;
        }
    }
    return c;
}

} // namespace

// The project's large test cluster looks like a busy real one: thousands of pods crash-loop,
// and churn restarts containers without wearing down its shares of running, pending and
// crash-looping pods. What the overview and the issue rules count agrees with what it serves.
class TestClusterIssuesTest : public QObject {
    Q_OBJECT

private slots:
    void crashLoopingPodsAreCountedAlikeThroughChurn()
    {
        test::KubernetesTestServer server;
        server.addPodDataSet(4000, 10);
        KubernetesStore store;
        const auto cluster = test::cluster(u"big"_s, "aaaaaaaa-0000-4000-8000-000000000001");
        store.setClusters({cluster});
        listInto(store, cluster.id, server);

        const Census before = census(store.state(cluster.id));
        QCOMPARE(before.pods, 4000);
        QVERIFY2(before.crashLooping > 400 && before.crashLooping < 600,
                 qPrintable(QString::number(before.crashLooping)));
        QVERIFY(before.everyLoopingRunEnded);
        QCOMPARE(before.lastReasons, (QSet<QString>{u"OOMKilled"_s, u"Error"_s}));

        const auto agree = [&](const Census &c) {
            const KubernetesClusterRuntimeState &state = store.state(cluster.id);
            QCOMPARE(crashLoopFindings(cluster, state).size(), c.crashLooping);
            K8sOverviewPods overview(store, cluster.id);
            overview.setFollowing(true);
            QCOMPARE(overview.crashLooping(), c.crashLooping);
            QCOMPARE(overview.running(), c.running);
            const K8sSummaryCard card = summaryCards(state, overview.running(), overview.crashLooping()).at(5);
            QCOMPARE(card.label, u"CrashLoop"_s);
            QCOMPARE(card.value, c.crashLooping);
            QCOMPARE(card.value, summaryCards(state).at(5).value);
            // Out-of-memory kills: a third of the crash-looping pods and a few that recovered.
            const qsizetype oom = oomKilledFindings(cluster, state).size();
            QVERIFY2(oom > c.crashLooping / 4 && oom < c.crashLooping, qPrintable(QString::number(oom)));
        };
        agree(before);
        if (QTest::currentTestFailed())
            return;

        server.setChurn(1000);
        QTRY_VERIFY_WITH_TIMEOUT(server.churnEvents() >= 3000, 120'000);
        server.setChurn(0);
        listInto(store, cluster.id, server);

        const Census after = census(store.state(cluster.id));
        QCOMPARE(after.pods, 4000);
        QVERIFY(after.everyLoopingRunEnded);
        // The shares hold (a flip of phases would drift towards half of the pods pending).
        QVERIFY2(qAbs(after.crashLooping - before.crashLooping) < 100, qPrintable(QString::number(after.crashLooping)));
        QVERIFY2(after.running > before.running - 100, qPrintable(QString::number(after.running)));
        // Crash-looping pods that stayed have restarted further, none went back.
        int rose = 0;
        for (auto it = after.restartsOfLooping.cbegin(); it != after.restartsOfLooping.cend(); ++it) {
            const qint64 was = before.restartsOfLooping.value(it.key(), -1);
            if (was < 0)
                continue;
            QVERIFY(it.value() >= was);
            rose += it.value() > was ? 1 : 0;
        }
        QVERIFY2(rose > 50, qPrintable(QString::number(rose)));
        agree(after);
    }
};

OBRE_TEST(TestClusterIssuesTest)
#include "TestClusterIssuesTest.moc"
