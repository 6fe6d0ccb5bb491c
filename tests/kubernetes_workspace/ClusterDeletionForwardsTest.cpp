/*
 * Deletes one of two clusters from a KubernetesStore and checks which of their two port-forward
 * processes ends. The manager starts a script in place of kubectl, and the store reaches the
 * manager through a callback in its environment, so that callback has to be set before the
 * deletion. The running count, the saved forwards and the state of the child processes are then
 * compared for both clusters.
 */
#include "FreePort.h"
#include "RunProgram.h"
#include "TestRegistry.h"

#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/KubernetesPortForwardManager.h"
#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace obre::test;

class ClusterDeletionForwardsTest : public QObject {
    Q_OBJECT

private slots:
    // Deleting a cluster stops its running kubectl port-forward through the hook the program
    // installs and keeps it saved; another cluster's forward keeps running.
    void deletingAClusterStopsItsRunningForwards()
    {
        constexpr int hang = 120'000;
        QTemporaryDir folder;
        // A stand-in for kubectl that runs until it is stopped, whatever it is given.
        const QString kubectl = folder.filePath(QStringLiteral("kubectl"));
        // The exec makes the sleep take over the process that QProcess holds, so stopping that
        // process leaves no orphan behind. Its 600 seconds outlast the 120 second waits, so a
        // child that ends within a wait was stopped and did not run out.
        QVERIFY(writeExecutable(kubectl, "#!/bin/sh\nexec sleep 600\n"));

        KubernetesStore store;
        store.load(KubernetesStoreFile(folder.path()));
        KubernetesClusterRecord doomed;
        doomed.contextName = doomed.clusterName = QStringLiteral("doomed");
        KubernetesClusterRecord kept;
        kept.contextName = kept.clusterName = QStringLiteral("kept");
        store.setClusters({doomed, kept});
        KubernetesPortForwardManager forwards(store,
                                 {[](const QUuid &) { return std::optional<QString>(QStringLiteral("/dev/null")); },
                                  [kubectl] { return std::optional<QString>(kubectl); }});
        UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
        AuditLogStore audit(std::nullopt, defaults);
        KubernetesStore::Environment environment;
        environment.audit = &audit;
        environment.stopPortForwards = [&forwards](const QList<QUuid> &ids) { forwards.stopForwards(ids); };
        store.setEnvironment(environment);

        const auto start = [&](const KubernetesClusterRecord &cluster, const QString &port) -> QProcess * {
            const auto added = forwards.add(cluster,
                                            {QString(), port, QStringLiteral("80"), QStringLiteral("shop"),
                                             QStringLiteral("service"), QStringLiteral("web")});
            if (!added || !forwards.start(added->id, cluster.contextName))
                return nullptr;
            const QList<QProcess *> children = forwards.findChildren<QProcess *>();
            // Children are listed in the order they were added, so the last one belongs to the
            // forward just started. The keptChild != doomedChild check below guards this.
            return children.isEmpty() ? nullptr : children.last();
        };
        QProcess *doomedChild = start(doomed, QString::number(test::freeLoopbackPort()));
        QVERIFY(doomedChild && doomedChild->waitForStarted(hang));
        QProcess *keptChild = start(kept, QString::number(test::freeLoopbackPort()));
        QVERIFY(keptChild && keptChild != doomedChild && keptChild->waitForStarted(hang));
        QCOMPARE(forwards.runningCount(), 2);

        // The spy has to be connected before the deletion. wait() is ended by a signal emitted
        // after it is entered, so the child has to finish through the event loop, after
        // deleteCluster has returned.
        QSignalSpy ended(doomedChild, &QProcess::finished);
        store.deleteCluster(doomed.id);
        QVERIFY(ended.wait(hang)); // the child is gone, not left running
        QCOMPARE(forwards.runningCount(), 1);
        QCOMPARE(forwards.forwards(doomed.id).size(), 1); // stopped, still saved
        QCOMPARE(forwards.forwards(kept.id).size(), 1);
        QCOMPARE(keptChild->state(), QProcess::Running);
    }
};

OBRE_TEST(ClusterDeletionForwardsTest)
#include "ClusterDeletionForwardsTest.moc"
