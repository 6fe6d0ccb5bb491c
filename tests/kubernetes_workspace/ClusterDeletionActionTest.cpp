/*
 * Runs KubernetesActionService::deleteCluster against a real store and audit log, with the user's
 * answer and the local authenticator replaced by settable fakes. A deletion passes the
 * confirmation first, then on PROD the gate, and only then leaves the store. The tests stop it at
 * each of these points and check the returned error, the saved clusters and the last audit event.
 */
#include "TestRegistry.h"
#include "WrittenAudit.h"

#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/KubernetesActionService.h"
#include "console/AppLogger.h"
#include "platform/LocalAuthenticator.h"
#include "security/SecurityPolicy.h"

#include <QCoroTask>
#include <QTest>

using namespace obre;
using namespace obre::test;

namespace {

// A saved cluster in a store with its own file and audit log, and a service whose
// confirmations answer `confirmAnswer` and whose PROD gate asks `gate`.
struct DeletionWorld {
    // Comes first because policy is initialised from written.defaults, and members are built in
    // declaration order.
    WrittenAudit written;
    KubernetesStore store;
    KubernetesClusterRecord record;
    KubernetesClusterRecord other;
    AppLogger logger;
    SecurityPolicy policy{written.defaults};
    FakeLocalAuthenticator gate{LocalAuthResult::Allowed};
    bool confirmAnswer = true;
    QList<SafeguardConfirmation> asked;
    // Declared last so that it is destroyed first, while the store, logger, policy and gate it
    // points to still exist.
    KubernetesActionService service;

    explicit DeletionWorld(EnvironmentID environment)
    {
        // Loading from the test's own folder ties the store to a file there, which a second store
        // can read later.
        store.load(KubernetesStoreFile(written.folder.path()));
        KubernetesStore::Environment storeEnvironment;
        storeEnvironment.audit = &written.audit;
        store.setEnvironment(storeEnvironment);
        record.contextName = record.clusterName = QStringLiteral("shop-east");
        record.environmentId = environment;
        other.contextName = other.clusterName = QStringLiteral("shop-west");
        store.setClusters({record, other});

        KubernetesActionService::Environment env;
        // The service gets plain addresses of this object's members, and the confirm lambda
        // captures this, so a DeletionWorld must stay where it was built: a copy or move would
        // leave them pointing at the old one.
        env.store = &store;
        env.client = [](const QUuid &) { return nullptr; }; // deleting needs no connection
        env.audit = &written.audit;
        env.logger = &logger;
        // Answers at once, without suspending. confirmAnswer is read at each question, so a test
        // can change it between two removals.
        env.confirm = [this](SafeguardConfirmation confirmation) -> QCoro::Task<bool> {
            asked << confirmation;
            const bool answer = confirmAnswer;
            co_return answer;
        };
        env.prodGate = ProdForwardGate{&policy, &gate};
        service.setEnvironment(std::move(env));
    }

    // Blocks until the coroutine has finished, so callers can check the store and the audit log
    // straight away.
    K8sActionResult remove() { return QCoro::waitFor(service.deleteCluster(record.id)); }
    bool saved() const { return store.cluster(record.id).has_value(); }
};

} // namespace

// Deleting a saved cluster from the sidebar is a destructive action like any other: it names
// the cluster, asks for the environment typed on STAGING and PROD, passes the PROD gate on
// PROD, and every outcome is audited.
class ClusterDeletionActionTest : public QObject {
    Q_OBJECT
private slots:
    void confirmation_data()
    {
        QTest::addColumn<EnvironmentID>("environment");
        QTest::addColumn<std::optional<QString>>("phrase");
        // An empty optional means the dialog asks for no typed phrase.
        QTest::newRow("DEV") << EnvironmentID::dev << std::optional<QString>();
        QTest::newRow("STAGING") << EnvironmentID::staging << std::optional<QString>(QStringLiteral("STAGING"));
        QTest::newRow("PROD") << EnvironmentID::prod << std::optional<QString>(QStringLiteral("PROD"));
    }
    void confirmation()
    {
        QFETCH(EnvironmentID, environment);
        QFETCH(std::optional<QString>, phrase);
        DeletionWorld w(environment);
        // Declining comes first because the cluster must still exist for the accepted deletion
        // further down.
        w.confirmAnswer = false;
        const K8sActionResult declined = w.remove();
        QCOMPARE(declined.error().kind, K8sActionError::Kind::notConfirmed);
        QVERIFY(w.saved());
        QCOMPARE(w.asked.size(), 1);
        QCOMPARE(w.asked.first().title, QStringLiteral("Delete Cluster \"shop-east\"?"));
        QVERIFY(w.asked.first().message.contains(QStringLiteral("\"shop-east\"")));
        QCOMPARE(w.asked.first().phrase, phrase);
        // Holds on the PROD row too: a declined confirmation ends the action before the gate is
        // asked.
        QVERIFY(w.gate.reasons.isEmpty());
        // The action name depends on the outcome: a cancelled attempt ends with "cluster_deleted",
        // a completed one with "kubernetes.cluster.deleted". Code that filters the log by action
        // has to know both.
        QCOMPARE(w.written.events().last().action, QStringLiteral("cluster_deleted"));
        QCOMPARE(w.written.events().last().result, AuditResult::cancelled);

        w.confirmAnswer = true;
        QVERIFY(w.remove());
        QVERIFY(!w.saved());
        QVERIFY(w.store.cluster(w.other.id)); // only the named one
        QCOMPARE(w.written.events().last().action, QStringLiteral("kubernetes.cluster.deleted"));
        QCOMPARE(w.written.events().last().result, AuditResult::success);
        QCOMPARE(w.written.events().last().targetName, std::optional<QString>(QStringLiteral("shop-east")));
        // The success event carries no environment, whichever row is running.
        QCOMPARE(w.written.events().last().environment, std::nullopt);
        // The deletion reached the file.
        KubernetesStore reread;
        // A fresh store shares no memory with the first, so the one cluster it finds must have
        // come from disk.
        reread.load(KubernetesStoreFile(w.written.folder.path()));
        QCOMPARE(reread.clusters().size(), 1);
        QCOMPARE(reread.clusters().first().id, w.other.id);
    }

    void prodGateDenies()
    {
        DeletionWorld w(EnvironmentID::prod);
        // confirmAnswer keeps its default of true, so the action gets past the confirmation and
        // the refusal can only come from the gate.
        w.gate.result = LocalAuthResult::Refused;
        const K8sActionResult denied = w.remove();
        QCOMPARE(denied.error().kind, K8sActionError::Kind::prodDenied);
        QVERIFY(w.saved());
        // Comparing the whole list also proves that the gate was asked exactly once. The name
        // appears twice because the cluster is both the thing deleted and the cluster acted on.
        QCOMPARE(w.gate.reasons, QStringList{QStringLiteral("Delete Cluster 'shop-east' on PROD cluster 'shop-east'")});
        QCOMPARE(w.written.events().last().result, AuditResult::denied);
    }
};

OBRE_TEST(ClusterDeletionActionTest)
#include "ClusterDeletionActionTest.moc"
