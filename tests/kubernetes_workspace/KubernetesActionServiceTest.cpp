/*
 * Runs Kubernetes actions through KubernetesActionService against a test API server on loopback
 * and checks what they leave behind: the request written, the question asked, the listed
 * operation, the console line and the audit record. A test builds its own ActionWorld, which wires
 * server, client, store and fakes into one service, and run() blocks until the action's coroutine
 * ends. Many actions are stored as data rows in a std::function, so one test body serves a whole
 * table. The second class sends edited YAML through the same world, replacing the service's
 * environment when a shell script has to stand in for kubectl, and also checks the change
 * summaries and their masking directly.
 */
#include "KubernetesTestServer.h"
#include "TestRegistry.h"
#include "WrittenAudit.h"

#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/models/IngressClass.h"
#include "kubernetes/models/K8sSecretMask.h"
#include "kubernetes/models/KubeList.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/K8sOperations.h"
#include "kubernetes/workspace/K8sRowMenu.h"
#include "kubernetes/workspace/KubernetesActionService.h"
#include "kubernetes/workspace/YAMLChangeSummary.h"
#include "RunProgram.h"
#include "console/AppLogger.h"
#include "platform/LocalAuthenticator.h"
#include "security/SecurityPolicy.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QTest>

#include <functional>

using namespace obre;
using namespace obre::test;

namespace {

using Run = std::function<QCoro::Task<K8sActionResult>(KubernetesActionService &, const QUuid &)>;

// The small fixture cluster served on loopback, a saved cluster of the given environment
// whose client talks to it, and a service writing to its own operations, console and audit
// file. Confirmations answer `confirmAnswer` and are remembered; the PROD gate asks `gate`.
struct ActionWorld {
    // Member order matters here: members are destroyed in reverse, so the service goes first and
    // the client, store, operations, logger and audit it holds pointers to are still alive while
    // it does. The server outlives the client that talks to it for the same reason.
    KubernetesTestServer server;
    // Empty until the constructor knows the server's address. The world owns the client; the
    // service only gets a raw pointer from the environment's lookup.
    std::unique_ptr<KubernetesAPIClient> client;
    KubernetesStore store;
    KubernetesClusterRecord record;
    K8sOperations operations;
    AppLogger logger;
    WrittenAudit written;
    // Built from written.defaults, so `written` has to stay declared above it.
    SecurityPolicy policy{written.defaults};
    FakeLocalAuthenticator gate{LocalAuthResult::Allowed};
    // Read by the client lookup at the time of each call, so a test can set it to false after
    // construction to cut the cluster off.
    bool connected = true;
    bool confirmAnswer = true;
    // A question is added before it is answered, so declined ones count too. Tests use its size to
    // prove that an action asked nothing.
    QList<SafeguardConfirmation> asked;
    KubernetesActionService service;

    // Builds a world ready for use: the server is listening, the cluster is saved and the service
    // has its environment. The environment decides the cluster's confirmation and PROD gate rules;
    // without an argument it is DEV.
    explicit ActionWorld(EnvironmentID environment = EnvironmentID::dev)
    {
        // The same literal goes into the client's parameters below, so the two have to be changed
        // together.
        server.bearerTokens << QStringLiteral("token");
        // QVERIFY would merely return from the constructor and let the test carry on with a
        // half-built world, so a failed start ends the whole run instead. The fixture is loaded
        // first, and listen() is not tried if that fails.
        if (!server.loadFixture(QStringLiteral("small-cluster")) || !server.listen())
            qFatal("Kubernetes test server did not start");
        // The id is not set here: the one the record is created with is what the client's
        // parameters, the client lookup and run() go by.
        record.contextName = QStringLiteral("shop-east");
        record.clusterName = QStringLiteral("shop-east");
        record.environmentId = environment;
        store.setClusters({record});
        KubernetesConnectionParams params;
        params.recordId = record.id;
        params.serverURL = server.baseUrl();
        params.auth = {KubernetesAuth::BearerToken{QStringLiteral("token")}};
        // Made only after listen() has succeeded, because the parameters take their address from
        // server.baseUrl().
        client = std::make_unique<KubernetesAPIClient>(params);

        KubernetesActionService::Environment env;
        env.store = &store;
        // Gives null both when the world is disconnected and when another cluster is asked for. It
        // captures `this`, as the confirm handler does, so a world must stay where it was
        // constructed.
        env.client = [this](const QUuid &id) { return connected && id == record.id ? client.get() : nullptr; };
        env.operations = &operations;
        env.audit = &written.audit;
        env.logger = &logger;
        // The confirmation is taken by value, so the coroutine keeps its own copy and does not
        // depend on the caller's. The answer is read when the question is put, which lets a test
        // change confirmAnswer between two runs.
        env.confirm = [this](SafeguardConfirmation confirmation) -> QCoro::Task<bool> {
            asked << confirmation;
            const bool answer = confirmAnswer;
            co_return answer;
        };
        // The gate holds pointers to two members of this world. FakeLocalAuthenticator starts as
        // Allowed, so PROD tests that are not about refusal pass it without further setup.
        env.prodGate = ProdForwardGate{&policy, &gate};
        // A fixed time makes the restart annotation a constant, which is what allows the restart
        // rows to compare the whole request body as text.
        env.clock = [] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC); };
        service.setEnvironment(std::move(env));
    }

    // Starts the action on the saved cluster and blocks until it has ended. QCoro::waitFor keeps
    // an event loop running meanwhile, so network replies and timers are still handled. To look at
    // an action in mid-flight, call the service directly and keep the task, as oneDrainPerNode
    // does.
    K8sActionResult run(const Run &action) { return QCoro::waitFor(action(service, record.id)); }

    QStringList consoleTexts() const
    {
        // Lets queued events run first, so a message still waiting in the event queue is in the
        // list read below.
        QCoreApplication::processEvents();
        QStringList texts;
        for (const auto &message : logger.logs())
            texts << message.text;
        return texts;
    }

    // Puts one more pod on the server as if it had been scheduled on `node`. The defaults make an
    // ordinary running pod that a drain should evict; the last two parameters turn it into one
    // that should be skipped.
    void addPod(const QString &ns, const QString &name, const QString &node, const QJsonObject &extraMetadata = {},
                const QString &phase = QStringLiteral("Running"))
    {
        // A random uid keeps the pods of one test distinct even when they are otherwise alike.
        QJsonObject metadata{{"name", name}, {"namespace", ns}, {"uid", QUuid::createUuid().toString(QUuid::WithoutBraces)}};
        // Inserted after the basic fields, so an extra entry with the same key replaces the basic
        // one. Here it adds ownerReferences or annotations.
        for (auto it = extraMetadata.begin(); it != extraMetadata.end(); ++it)
            metadata.insert(it.key(), it.value());
        server.upsert({{"apiVersion", "v1"},
                       {"kind", "Pod"},
                       {"metadata", metadata},
                       {"spec", QJsonObject{{"nodeName", node}, {"containers", QJsonArray{QJsonObject{{"name", "c"}}}}}},
                       {"status", QJsonObject{{"phase", phase}}}});
    }

    // Rebuilds the evicted pods from the recorded writes: those whose path ends in /eviction, each
    // named "namespace/name" from the metadata in its body rather than from its path. Other
    // writes, such as the patch that cordons the node, are left out.
    QStringList evictedPods() const
    {
        QStringList names;
        for (const auto &write : server.writes)
            if (write.path.endsWith(QStringLiteral("/eviction")))
                names << write.body["metadata"].toObject()["namespace"].toString() + '/'
                             + write.body["metadata"].toObject()["name"].toString();
        // Several evictions may be under way at once, so the order in which they arrive is not
        // fixed. Sorting lets a test compare against a plain list, which must itself be written in
        // sorted order.
        names.sort();
        return names;
    }
};

// Shortens the data rows. The aggregate is filled by position: cluster, kind, namespace, name. A
// cluster-wide object gets an empty namespace.
K8sActionTarget target(const QUuid &cluster, const QString &kind, const QString &ns, const QString &name)
{
    return {cluster, kind, ns, name};
}

} // namespace

// Every change to a cluster object through the one service: its request as the API server
// sees it, its confirmation and PROD gate, its operation, console line and audit record.
class KubernetesActionServiceTest : public QObject {
    Q_OBJECT
private slots:
    // Each row is one action with the request, title and audit action expected of it. Values are
    // streamed in the order of the columns and must have exactly their types, or Qt Test stops the
    // run.
    void requests_data()
    {
        QTest::addColumn<Run>("action");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("body"); // compact JSON, "" for none; restart times are fixed
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("auditAction");

        // The lambda is wrapped in Run explicitly, since a bare lambda has a type of its own and
        // would not match the column. A plain string literal is stored as a QString, so the byte
        // columns need their QByteArray spelled out.
        QTest::newRow("scale deployment")
            << Run([](auto &s, const QUuid &c) { return s.scale(target(c, "Deployment", "shop", "web"), 3); })
            << QByteArray("PATCH") << "/apis/apps/v1/namespaces/shop/deployments/web/scale"
            << QByteArray("application/merge-patch+json") << "{\"spec\":{\"replicas\":3}}"
            << "Scale Deployment web → 3" << "resource_scaled";
        // Zero is a real replica count: it has to appear in the body and in the title instead of
        // being taken for "not given".
        QTest::newRow("scale to zero")
            << Run([](auto &s, const QUuid &c) { return s.scale(target(c, "StatefulSet", "shop", "db"), 0); })
            << QByteArray("PATCH") << "/apis/apps/v1/namespaces/shop/statefulsets/db/scale"
            << QByteArray("application/merge-patch+json") << "{\"spec\":{\"replicas\":0}}"
            << "Scale StatefulSet db → 0" << "resource_scaled";
        // The pod actions take namespace and name instead of a target. The empty content type and
        // body mean that neither is compared for this row.
        QTest::newRow("delete pod")
            << Run([](auto &s, const QUuid &c) { return s.deletePod(c, "shop", "db-0"); }) << QByteArray("DELETE")
            << "/api/v1/namespaces/shop/pods/db-0" << QByteArray() << "" << "Delete Pod db-0" << "pod_deleted";
        // The expected body lists its keys alphabetically because QJsonObject keeps them sorted:
        // apiVersion, kind, metadata, and inside that name before namespace. Written in another
        // order, the text comparison in requests() would fail.
        QTest::newRow("evict pod")
            << Run([](auto &s, const QUuid &c) { return s.evictPod(c, "shop", "db-0"); }) << QByteArray("POST")
            << "/api/v1/namespaces/shop/pods/db-0/eviction" << QByteArray("application/json")
            << "{\"apiVersion\":\"policy/v1\",\"kind\":\"Eviction\",\"metadata\":{\"name\":\"db-0\",\"namespace\":\"shop\"}}"
            << "Evict Pod db-0" << "pod_evicted";
        // Shared by both restart rows. The change sits in the pod template's annotations, and a
        // changed template is what makes the controller roll out new pods. The timestamp is the
        // world's fixed clock, written in UTC with a trailing Z.
        const QString restartBody =
            "{\"spec\":{\"template\":{\"metadata\":{\"annotations\":{\"kubectl.kubernetes.io/restartedAt\":\"2026-03-04T05:06:07Z\"}}}}}";
        QTest::newRow("restart deployment")
            << Run([](auto &s, const QUuid &c) { return s.restart(target(c, "Deployment", "shop", "web")); })
            << QByteArray("PATCH") << "/apis/apps/v1/namespaces/shop/deployments/web"
            << QByteArray("application/strategic-merge-patch+json") << restartBody << "Restart Deployment web"
            << "deployment_restarted";
        // The audit action is the same for a StatefulSet as for a Deployment, so the kind has to
        // be read from the record's "kind" detail.
        QTest::newRow("restart stateful set")
            << Run([](auto &s, const QUuid &c) { return s.restart(target(c, "StatefulSet", "shop", "db")); })
            << QByteArray("PATCH") << "/apis/apps/v1/namespaces/shop/statefulsets/db"
            << QByteArray("application/strategic-merge-patch+json") << restartBody << "Restart StatefulSet db"
            << "deployment_restarted";
        // Pausing patches the Deployment itself and not a subresource, unlike scaling, whose path
        // ends in /scale.
        QTest::newRow("pause")
            << Run([](auto &s, const QUuid &c) { return s.pause(target(c, "Deployment", "shop", "cart")); })
            << QByteArray("PATCH") << "/apis/apps/v1/namespaces/shop/deployments/cart"
            << QByteArray("application/merge-patch+json") << "{\"spec\":{\"paused\":true}}"
            << "Pause Deployment cart" << "rollout_paused";
        QTest::newRow("resume")
            << Run([](auto &s, const QUuid &c) { return s.resume(target(c, "Deployment", "shop", "cart")); })
            << QByteArray("PATCH") << "/apis/apps/v1/namespaces/shop/deployments/cart"
            << QByteArray("application/merge-patch+json") << "{\"spec\":{\"paused\":false}}"
            << "Resume Deployment cart" << "rollout_resumed";
        QTest::newRow("delete namespaced")
            << Run([](auto &s, const QUuid &c) { return s.deleteObject(target(c, "ConfigMap", "shop", "web-config")); })
            << QByteArray("DELETE") << "/api/v1/namespaces/shop/configmaps/web-config" << QByteArray() << ""
            << "Delete ConfigMap web-config" << "resource_deleted";
        // With an empty namespace the path goes straight from the API version to the plural,
        // without a "namespaces" segment.
        QTest::newRow("delete cluster-wide")
            << Run([](auto &s, const QUuid &c) { return s.deleteObject(target(c, "ClusterRole", "", "view")); })
            << QByteArray("DELETE") << "/apis/rbac.authorization.k8s.io/v1/clusterroles/view" << QByteArray() << ""
            << "Delete ClusterRole view" << "resource_deleted";
        // The general delete given the kind Pod is audited as pod_deleted, just as deletePod is,
        // and not as resource_deleted like the other kinds here.
        QTest::newRow("delete kind Pod")
            << Run([](auto &s, const QUuid &c) { return s.deleteObject(target(c, "Pod", "default", "debug-shell")); })
            << QByteArray("DELETE") << "/api/v1/namespaces/default/pods/debug-shell" << QByteArray() << ""
            << "Delete Pod debug-shell" << "pod_deleted";
        QTest::newRow("cordon")
            << Run([](auto &s, const QUuid &c) { return s.cordon(c, "node-a"); }) << QByteArray("PATCH")
            << "/api/v1/nodes/node-a" << QByteArray("application/merge-patch+json")
            << "{\"spec\":{\"unschedulable\":true}}" << "Cordon Node node-a" << "node_cordoned";
        // Uncordoning sends an explicit false instead of removing the field, so the two requests
        // differ in one value only.
        QTest::newRow("uncordon")
            << Run([](auto &s, const QUuid &c) { return s.uncordon(c, "node-b"); }) << QByteArray("PATCH")
            << "/api/v1/nodes/node-b" << QByteArray("application/merge-patch+json")
            << "{\"spec\":{\"unschedulable\":false}}" << "Uncordon Node node-b" << "node_uncordoned";
    }
    // Runs one row in a fresh DEV world and follows its traces in turn: request, operation,
    // console, audit. Destructive rows get past their question because confirmAnswer starts as
    // true.
    void requests()
    {
        QFETCH(Run, action);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, body);
        QFETCH(QString, title);
        QFETCH(QString, auditAction);
        ActionWorld w;
        const K8sActionResult result = w.run(action);
        // QVERIFY2 may evaluate its message even when the check passes, hence the ternary: error()
        // is asked for only when there is an error.
        QVERIFY2(result, qPrintable(result ? QString() : result.error().description()));
        // Exactly one write: an action must not send a second request of its own, and requests
        // recorded here come from this row alone because the world is new.
        QCOMPARE(w.server.writes.size(), 1);
        const auto &write = w.server.writes.first();
        QCOMPARE(write.method, method);
        QCOMPARE(write.path, path);
        // An empty expectation skips the comparison, so rows without a content type or body make
        // no statement about them.
        if (!contentType.isEmpty())
            QCOMPARE(write.contentType, contentType);
        if (!body.isEmpty())
            QCOMPARE(QJsonDocument(write.body).toJson(QJsonDocument::Compact), body.toUtf8());

        // The list is newest first, so first() is the operation of the action just run.
        const K8sOperation operation = w.operations.operations().first();
        QCOMPARE(operation.title, title);
        QCOMPARE(operation.status, K8sOperation::Status::succeeded);
        // The line is put together from the operation's own fields. For the first row it reads
        // "K8s Deployment 'web' — Scale Deployment web → 3".
        QVERIFY(w.consoleTexts().contains(
            QStringLiteral("K8s %1 '%2' — %3").arg(operation.kind, operation.target, title)));

        const QList<AuditEvent> events = w.written.events();
        // One action gives one record. The details are then compared with the operation, which
        // ties the audit's kind and name to what the user saw listed.
        QCOMPARE(events.size(), 1);
        const AuditEvent &event = events.first();
        QCOMPARE(event.action, auditAction);
        QCOMPARE(event.category, AuditCategory::kubernetes);
        QCOMPARE(event.result, AuditResult::success);
        // The audit holds the environment's upper-case label, wrapped in an optional because a
        // record for an unknown cluster has none.
        QCOMPARE(event.environment, std::optional<QString>(QStringLiteral("DEV")));
        QCOMPARE(event.details.value("cluster"), QStringLiteral("shop-east"));
        QCOMPARE(event.details.value("kind"), operation.kind);
        QCOMPARE(event.details.value("name"), operation.target);

    }

    // An ingress class has no namespace: deleting one from its row names none in the request,
    // the question asked or the audit record.
    void clusterScopedDeleteFromItsRowNamesNoNamespace()
    {
        ActionWorld w;
        // Put on the server first so that the DELETE below has an object to remove.
        w.server.upsert({{"apiVersion", "networking.k8s.io/v1"},
                         {"kind", "IngressClass"},
                         {"metadata", QJsonObject{{"name", "nginx"}}}});
        // The row's object is decoded from JSON with a name and nothing else, so a namespace
        // showing up later could not have come from the object.
        const auto ingressClass = kube::decodeObject<kube::IngressClass>(QByteArray(R"({"metadata":{"name":"nginx"}})"));
        QVERIFY(ingressClass);
        K8sRowHooks hooks;
        hooks.actions = &w.service;
        hooks.clusterId = w.record.id;
        const QList<K8sMenuDef> menu = ingressClassRowMenu(*ingressClass, hooks);
        // Finds the entry through its exact title, using the title as the projection. Renaming the
        // menu entry makes the next check fail before the iterator is used.
        const auto remove = std::ranges::find(menu, QStringLiteral("Delete"), &K8sMenuDef::title);
        QVERIFY(remove != menu.end());
        // The handler returns no task to wait for, so from here on the test polls for the effects
        // instead of calling run().
        remove->handler();
        QTRY_COMPARE_WITH_TIMEOUT(w.server.writes.size(), 1, 10'000);
        QCOMPARE(w.server.writes.first().path, QStringLiteral("/apis/networking.k8s.io/v1/ingressclasses/nginx"));
        QCOMPARE(w.asked.size(), 1);
        // In a namespaced question the name is written as "shop/web". Here the bare name follows
        // the kind directly, and this text would not match if a namespace or a stray slash stood
        // before it.
        QVERIFY2(w.asked.first().message.contains(QStringLiteral("IngressClass \"nginx\" on cluster")),
                 qPrintable(w.asked.first().message));
        // Waited for separately, because a request recorded by the server does not mean that the
        // service has already had the answer and written its record.
        QTRY_COMPARE_WITH_TIMEOUT(w.written.events().size(), 1, 10'000);
        const AuditEvent event = w.written.events().first();
        QCOMPARE(event.details.value("name"), QStringLiteral("nginx"));
        // Asks contains() because value() gives an empty string for a missing key, which would
        // hide the difference between no namespace and an empty one.
        QVERIFY(!event.details.contains("namespace"));
    }

    // A refused request fails its operation with the server's reason, warns in the console,
    // audits the failure and hands the reason to the caller.
    void failedRequestIsReported()
    {
        ActionWorld w;
        // The cluster has no Deployment named "gone", so the patch is refused by the server and
        // not by the service.
        const K8sActionResult result =
            w.run([](auto &s, const QUuid &c) { return s.restart(target(c, "Deployment", "shop", "gone")); });
        QVERIFY(!result);
        QCOMPARE(result.error().kind, K8sActionError::Kind::request);
        const K8sOperation operation = w.operations.operations().first();
        QCOMPARE(operation.status, K8sOperation::Status::failed);
        // The same description has to turn up in the result, the operation, the console line and
        // the audit record. The checks compare against the result's text and so do not depend on
        // the server's exact wording.
        QCOMPARE(operation.error, result.error().description());
        QVERIFY(w.consoleTexts().contains(
            QStringLiteral("K8s Deployment 'gone' — Restart Deployment gone failed: ") + result.error().description()));
        const AuditEvent event = w.written.events().first();
        QCOMPARE(event.result, AuditResult::failure);
        QCOMPARE(event.severity, AuditSeverity::warning);
        QCOMPARE(event.errorMessage, std::optional<QString>(result.error().description()));
    }

    // Without a live connection nothing is sent, and the user is told so.
    void disconnectedClusterIsReported()
    {
        // The action still begins an operation and writes a record, both marked as failed. What is
        // missing is the request and the question.
        ActionWorld w;
        w.connected = false;
        const K8sActionResult result = w.run([](auto &s, const QUuid &c) { return s.cordon(c, "node-a"); });
        QVERIFY(!result);
        QCOMPARE(result.error().description(), QStringLiteral("The cluster is not connected."));
        QVERIFY(w.server.writes.isEmpty());
        QVERIFY(w.asked.isEmpty());
        QCOMPARE(w.operations.operations().first().status, K8sOperation::Status::failed);
        QCOMPARE(w.written.events().first().result, AuditResult::failure);
    }

    // A service given no operations list keeps one of its own: another service never sees its actions.
    void withoutAListTheServiceKeepsItsOwn()
    {
        // Uses the world only for its store, audit and logger. The two services are built from one
        // environment whose operations pointer is left unset.
        ActionWorld w;
        KubernetesActionService::Environment env;
        env.store = &w.store;
        // Without a client the cordon below fails at once, which is enough here: its operation is
        // listed all the same.
        env.client = [](const QUuid &) { return nullptr; };
        env.audit = &w.written.audit;
        env.logger = &w.logger;
        KubernetesActionService first(env);
        KubernetesActionService second(env);
        QVERIFY(&first.operations() != &second.operations());
        QVERIFY(!QCoro::waitFor(first.cordon(w.record.id, QStringLiteral("node-a"))));
        QCOMPARE(first.operations().operations().size(), 1);
        QCOMPARE(first.operations().operations().first().title, QStringLiteral("Cordon Node node-a"));
        QVERIFY(second.operations().operations().isEmpty());
        // The world's own list stays empty too, so an unset pointer does not fall back to some
        // list outside the service.
        QVERIFY(w.operations.operations().isEmpty());
    }

    // Destructive actions name the object; STAGING and PROD ask for their name typed; a
    // declined one sends nothing and is audited as cancelled. Non-destructive ones ask nothing.
    void confirmations_data()
    {
        // An empty optional means that a plain yes is enough; otherwise it holds the word the user
        // has to type.
        QTest::addColumn<EnvironmentID>("environment");
        QTest::addColumn<std::optional<QString>>("phrase");
        QTest::newRow("DEV plain") << EnvironmentID::dev << std::optional<QString>();
        QTest::newRow("STAGING typed") << EnvironmentID::staging << std::optional<QString>("STAGING");
        QTest::newRow("PROD typed") << EnvironmentID::prod << std::optional<QString>("PROD");
    }
    // Declines a delete, then accepts the same one, then runs a pause that needs no answer. One
    // world serves all three, so the counts of questions and writes add up across them.
    void confirmations()
    {
        QFETCH(EnvironmentID, environment);
        QFETCH(std::optional<QString>, phrase);
        ActionWorld w(environment);
        w.confirmAnswer = false;
        const Run remove = [](auto &s, const QUuid &c) { return s.deleteObject(target(c, "Deployment", "shop", "web")); };
        const K8sActionResult declined = w.run(remove);
        QCOMPARE(declined.error().kind, K8sActionError::Kind::notConfirmed);
        QCOMPARE(w.asked.size(), 1);
        QCOMPARE(w.asked.first().title, QStringLiteral("Delete Deployment \"web\"?"));
        QVERIFY(w.asked.first().message.contains(QStringLiteral("shop/web")));
        QCOMPARE(w.asked.first().phrase, phrase);
        QVERIFY(w.server.writes.isEmpty());
        // No reason was given to the authenticator, which shows that the question comes before the
        // PROD gate: declining it spares the user the second prompt. On the DEV and STAGING rows
        // the gate is not reached either.
        QVERIFY(w.gate.reasons.isEmpty());
        QCOMPARE(w.written.events().first().result, AuditResult::cancelled);

        w.confirmAnswer = true;
        // On the PROD row this also passes the gate, which allows by default.
        QVERIFY(w.run(remove));
        QCOMPARE(w.server.writes.size(), 1);
        QVERIFY(w.run([](auto &s, const QUuid &c) { return s.pause(target(c, "Deployment", "shop", "cart")); }));
        QCOMPARE(w.asked.size(), 2); // the pause asked nothing
    }

    // On PROD every action passes the gate first, destructive or not; a refusal sends nothing.
    void prodGate()
    {
        // Three actions in one world: a cordon refused by the gate, a delete whose authentication
        // is cancelled, and an eviction that is allowed. The counts at the end cover all of them.
        ActionWorld w(EnvironmentID::prod);
        w.gate.result = LocalAuthResult::Refused;
        const K8sActionResult denied = w.run([](auto &s, const QUuid &c) { return s.cordon(c, "node-a"); });
        QCOMPARE(denied.error().kind, K8sActionError::Kind::prodDenied);
        // The reason shown to the user names the action, its target and the cluster, so it can be
        // judged without the window behind it.
        QCOMPARE(w.gate.reasons, QStringList{QStringLiteral("Cordon Node 'node-a' on PROD cluster 'shop-east'")});
        QVERIFY(w.server.writes.isEmpty());
        QCOMPARE(w.written.events().first().result, AuditResult::denied);
        QCOMPARE(w.written.events().first().environment, std::optional<QString>(QStringLiteral("PROD")));

        // A refused gate says so in the operations list, where a menu's action is seen.
        w.confirmAnswer = true;
        // Cancelling the authentication and being refused end in the same error kind, prodDenied,
        // and neither sends a request.
        w.gate.result = LocalAuthResult::Cancelled;
        const K8sActionResult cancelled =
            w.run([](auto &s, const QUuid &c) { return s.deleteObject(target(c, "Deployment", "shop", "web")); });
        QCOMPARE(cancelled.error().kind, K8sActionError::Kind::prodDenied);
        // Looked up by title because the refused cordon left an operation in the list as well.
        const auto told = std::find_if(w.operations.operations().cbegin(), w.operations.operations().cend(),
                                       [](const K8sOperation &o) { return o.title == QStringLiteral("Delete Deployment web"); });
        QVERIFY(told != w.operations.operations().cend());
        QCOMPARE(told->status, K8sOperation::Status::failed);
        QCOMPARE(told->error, QStringLiteral("PROD authentication was not approved."));
        QVERIFY(w.server.writes.isEmpty());

        w.gate.result = LocalAuthResult::Allowed;
        QVERIFY(w.run([](auto &s, const QUuid &c) { return s.evictPod(c, "shop", "db-0"); }));
        // This first question belongs to the cancelled delete, since the cordon before it asked
        // nothing.
        QCOMPARE(w.asked.first().phrase, std::optional<QString>(QStringLiteral("PROD")));
        // One reason each for the cordon, the delete and the eviction; only the eviction got as
        // far as a write.
        QCOMPARE(w.gate.reasons.size(), 3);
        QCOMPARE(w.server.writes.size(), 1);
    }

    // The list holds the 50 newest operations, newest first; a finished one stays 5 seconds.
    void operationListBounds()
    {
        // Begins 51 operations, "op 0" to "op 50". The bound of 50 pushes out the first, so "op
        // 50" leads the list, "op 1" closes it and the id of "op 0" can no longer be found.
        K8sOperations list;
        QCOMPARE(list.lingerMs(), 5000);
        const QUuid oldest = list.begin(QStringLiteral("op 0"));
        for (int i = 1; i <= 50; ++i)
            list.begin(QStringLiteral("op %1").arg(i));
        QCOMPARE(list.operations().size(), 50);
        QCOMPARE(list.operations().first().title, QStringLiteral("op 50"));
        QCOMPARE(list.operations().last().title, QStringLiteral("op 1"));
        QVERIFY(!list.find(oldest));
    }

    // The operations that change one object in a namespace name its namespace and its saved
    // cluster; the others name neither. A client no saved cluster matches gives no cluster name.
    void operationsNameTheirPlace_data()
    {
        // `placed` says whether the operation should carry namespace and cluster name; `saved`
        // says whether the store knows the cluster.
        QTest::addColumn<Run>("action");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<bool>("saved");
        QTest::newRow("scale")
            << Run([](auto &s, const QUuid &c) { return s.scale(target(c, "Deployment", "shop", "web"), 2); }) << true
            << true;
        QTest::newRow("delete pod") << Run([](auto &s, const QUuid &c) { return s.deletePod(c, "shop", "db-0"); })
                                    << true << true;
        QTest::newRow("restart")
            << Run([](auto &s, const QUuid &c) { return s.restart(target(c, "Deployment", "shop", "web")); }) << true
            << true;
        QTest::newRow("delete deployment")
            << Run([](auto &s, const QUuid &c) { return s.deleteObject(target(c, "Deployment", "shop", "web")); })
            << true << true;
        QTest::newRow("delete, no saved cluster")
            << Run([](auto &s, const QUuid &c) { return s.deleteObject(target(c, "ConfigMap", "shop", "web-config")); })
            << true << false;
        // An eviction works on a pod in a namespace and still carries no place in its operation,
        // unlike a delete of the same pod.
        QTest::newRow("evict") << Run([](auto &s, const QUuid &c) { return s.evictPod(c, "shop", "db-0"); }) << false
                               << true;
        QTest::newRow("pause")
            << Run([](auto &s, const QUuid &c) { return s.pause(target(c, "Deployment", "shop", "cart")); }) << false
            << true;
        QTest::newRow("cordon") << Run([](auto &s, const QUuid &c) { return s.cordon(c, "node-a"); }) << false
                                << true;
    }
    void operationsNameTheirPlace()
    {
        QFETCH(Run, action);
        QFETCH(bool, placed);
        QFETCH(bool, saved);
        ActionWorld w;
        // Empties the store but leaves the client lookup alone, which goes by the record's id. The
        // action therefore succeeds on a cluster that has no saved name or environment.
        if (!saved)
            w.store.setClusters({});
        QVERIFY(w.run(action));
        const K8sOperation operation = w.operations.operations().first();
        QCOMPARE(operation.namespaceName, placed ? std::optional<QString>(QStringLiteral("shop")) : std::nullopt);
        // The cluster name needs both conditions. For the ConfigMap row the namespace is "shop"
        // while the cluster name stays empty.
        QCOMPARE(operation.clusterName,
                 placed && saved ? std::optional<QString>(QStringLiteral("shop-east")) : std::nullopt);
        QVERIFY(operation.auditAction && !operation.auditAction->isEmpty());
        // The record names the saved cluster and its environment, or neither: an unknown
        // cluster is not a DEV one.
        const AuditEvent event = w.written.events().last();
        QCOMPARE(event.details.value(QStringLiteral("cluster")), saved ? QStringLiteral("shop-east") : QString());
        // The line before cannot tell a missing entry from an empty one, since both read as an
        // empty string; this one requires the entry to be absent.
        QCOMPARE(event.details.contains(QStringLiteral("cluster")), saved);
        QCOMPARE(event.environment, saved ? std::optional<QString>(QStringLiteral("DEV")) : std::nullopt);
    }

    // An operation pushed out of the bounded list before it ends still gets its log line and
    // audit record; a finished one leaves the list after the linger time.
    void pushedOutOperationIsStillAudited()
    {
        ActionWorld w;
        // A short linger time, so the second half of the test need not wait the default five
        // seconds for each operation.
        w.operations.setLingerMs(50);
        // A QCoro task runs at once up to its first suspension, so the scale has begun its
        // operation by the time the loop starts. The loop does not return to the event loop, so
        // the reply cannot be handled before the list is full.
        QCoro::Task<K8sActionResult> scaling = w.service.scale(target(w.record.id, "Deployment", "shop", "web"), 4);
        for (int i = 0; i < K8sOperations::maxKept; ++i)
            w.operations.begin(QStringLiteral("other %1").arg(i));
        // The maxKept newer operations fill the list exactly, which leaves no room for the older
        // scale.
        QCOMPARE(w.operations.operations().size(), K8sOperations::maxKept);
        // Lets the scale finish after its entry has gone. Its title, target and audit action must
        // therefore be available from somewhere other than the list.
        QVERIFY(QCoro::waitFor(std::move(scaling)));
        QVERIFY(std::none_of(w.operations.operations().begin(), w.operations.operations().end(),
                             [](const K8sOperation &o) { return o.title.startsWith(QStringLiteral("Scale")); }));
        QCOMPARE(w.written.events().first().action, QStringLiteral("resource_scaled"));
        QVERIFY(w.consoleTexts().contains(QStringLiteral("K8s Deployment 'web' — Scale Deployment web → 4")));

        const QUuid done = w.operations.begin(QStringLiteral("quick"));
        w.operations.finish(done);
        // Still there right after finishing, because it is removed by elapsed time and the event
        // loop has not run since. The polling below runs the loop until it is gone.
        QVERIFY(w.operations.find(done));
        QTRY_VERIFY_WITH_TIMEOUT(!w.operations.find(done), 10'000);
        const QUuid failed = w.operations.begin(QStringLiteral("broken"));
        // Finishing with a message is what marks an operation as failed.
        w.operations.finish(failed, QStringLiteral("forbidden"));
        QVERIFY(w.operations.find(failed));
        QTRY_VERIFY_WITH_TIMEOUT(!w.operations.find(failed), 10'000); // a failure leaves like a success
    }

    // A drain cordons, lists the node's pods afresh and evicts all but DaemonSet, mirror and
    // finished pods, a few at a time.
    void drainEvictsTheRightPods()
    {
        // Adds three pods a drain must leave alone, each for a different reason, and one it must
        // take, next to the pods the fixture already has on node-a.
        ActionWorld w;
        // A DaemonSet's controller ignores the cordon and would put the pod straight back, so
        // evicting it achieves nothing.
        const QJsonObject daemonOwned{
            {"ownerReferences", QJsonArray{QJsonObject{{"kind", "DaemonSet"}, {"name", "agent"}}}}};
        w.addPod("kube-system", "agent-x1", "node-a", daemonOwned);
        // This annotation marks the API server's mirror of a static pod, which the kubelet runs
        // from its own configuration and which eviction cannot stop.
        w.addPod("kube-system", "etcd-node-a", "node-a",
                 {{"annotations", QJsonObject{{"kubernetes.io/config.mirror", "abc"}}}});
        w.addPod("shop", "report-done", "node-a", {}, "Succeeded");
        w.addPod("shop", "late-arrival", "node-a"); // not in any table yet: the list is fresh
        const K8sActionResult result = w.run([](auto &s, const QUuid &c) { return s.drain(c, "node-a"); });
        QVERIFY2(result, qPrintable(result ? QString() : result.error().description()));
        // The cordon has to be the first write. If evictions went out before it, replacement pods
        // could be scheduled on the same node again.
        QCOMPARE(w.server.writes.first().path, QStringLiteral("/api/v1/nodes/node-a"));
        QCOMPARE(w.server.writes.first().body["spec"].toObject()["unschedulable"].toBool(), true);
        // Four pods of the fixture plus shop/late-arrival. The three that are skipped must not
        // appear.
        QCOMPARE(w.evictedPods(), (QStringList{"default/debug-shell", "kube-system/coredns-76f75df574-4hxbn",
                                               "shop/cart-5f6d8b7c9-qq4rn", "shop/late-arrival",
                                               "shop/web-7d4b9c6f5-2xkqp"}));
        QCOMPARE(w.service.lastDrain().skipped, 3);
        QCOMPARE(w.service.lastDrain().evicted, 5);
        QVERIFY(w.service.lastDrain().maxInFlight >= 1);
        QVERIFY(w.service.lastDrain().maxInFlight <= 5);
        QCOMPARE(w.operations.operations().first().title, QStringLiteral("Drain Node node-a"));
        QCOMPARE(w.operations.operations().first().status, K8sOperation::Status::succeeded);
        QCOMPARE(w.written.events().last().action, QStringLiteral("node_drained"));
    }

    // Evictions refused by a disruption budget fail the drain with the count and the reason.
    void refusedEvictionsFailTheDrain()
    {
        // The server refuses each eviction, so all three pods on node-b count as failures and the
        // message begins with "3 of 3".
        ActionWorld w;
        w.server.blockEvictions = true;
        const K8sActionResult result = w.run([](auto &s, const QUuid &c) { return s.drain(c, "node-b"); });
        QVERIFY(!result);
        QCOMPARE(result.error().kind, K8sActionError::Kind::evictionsRefused);
        QVERIFY2(result.error().description().startsWith(QStringLiteral("3 of 3 pods could not be evicted")),
                 qPrintable(result.error().description()));
        QVERIFY(result.error().description().contains(QStringLiteral("disruption budget")));
        QCOMPARE(w.operations.operations().first().status, K8sOperation::Status::failed);
        // The refused evictions still end in a record for the drain as a whole, under the same
        // action name as a successful one.
        const AuditEvent event = w.written.events().last();
        QCOMPARE(event.action, QStringLiteral("node_drained"));
        QCOMPARE(event.result, AuditResult::failure);
    }

    // A second drain of a node while the first runs is refused; another node drains freely.
    void oneDrainPerNode()
    {
        ActionWorld w;
        // Kept as a pending task: it runs up to its first suspension and by then must have marked
        // the node as being drained, or the second call would start as well.
        QCoro::Task<K8sActionResult> first = w.service.drain(w.record.id, QStringLiteral("node-a"));
        const K8sActionResult second = w.run([](auto &s, const QUuid &c) { return s.drain(c, "node-a"); });
        QCOMPARE(second.error().description(), QStringLiteral("This node is already being drained."));
        QVERIFY(QCoro::waitFor(std::move(first)));
        // The mark has to be removed when a drain ends. Were it left behind, the node could not be
        // drained again by this service.
        QVERIFY(w.run([](auto &s, const QUuid &c) { return s.drain(c, "node-a"); })); // free again
    }

    // Path building needs no server or client, so these rows call a static function. An empty name
    // asks for the collection, and an empty namespace leaves that segment out.
    void apiPaths_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("ns");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("collection") << "Pod" << "" << "" << "/api/v1/pods";
        // "PV" is a short form of PersistentVolume. The namespace given is dropped because the
        // kind is cluster-wide, and the name still follows the plural.
        QTest::newRow("cluster-wide ignores namespace") << "PV" << "ops" << "data" << "/api/v1/persistentvolumes/data";
        // The plural is the lower-case kind with an "s". Kinds ending in "s" take "es" (Ingress
        // gives ingresses) and a final "y" becomes "ies" (NetworkPolicy gives networkpolicies).
        QTest::newRow("plural by rule") << "ServiceAccount" << "ops" << "ci" << "/api/v1/namespaces/ops/serviceaccounts/ci";
        // Kinds in a named API group live under /apis/group/version, those of the core group under
        // /api/v1.
        QTest::newRow("group") << "HorizontalPodAutoscaler" << "web" << "api"
                               << "/apis/autoscaling/v2/namespaces/web/horizontalpodautoscalers/api";
        QTest::newRow("ingress class") << "IngressClass" << "" << "nginx"
                                       << "/apis/networking.k8s.io/v1/ingressclasses/nginx";
        // Every kind of the table, asked with a namespace: its base, plural and scope.
        QTest::newRow("Pod") << "Pod" << "ops" << "x" << "/api/v1/namespaces/ops/pods/x";
        QTest::newRow("Deployment") << "Deployment" << "ops" << "x" << "/apis/apps/v1/namespaces/ops/deployments/x";
        QTest::newRow("StatefulSet") << "StatefulSet" << "ops" << "x" << "/apis/apps/v1/namespaces/ops/statefulsets/x";
        QTest::newRow("DaemonSet") << "DaemonSet" << "ops" << "x" << "/apis/apps/v1/namespaces/ops/daemonsets/x";
        QTest::newRow("ReplicaSet") << "ReplicaSet" << "ops" << "x" << "/apis/apps/v1/namespaces/ops/replicasets/x";
        QTest::newRow("Job") << "Job" << "ops" << "x" << "/apis/batch/v1/namespaces/ops/jobs/x";
        QTest::newRow("CronJob") << "CronJob" << "ops" << "x" << "/apis/batch/v1/namespaces/ops/cronjobs/x";
        QTest::newRow("Service") << "Service" << "ops" << "x" << "/api/v1/namespaces/ops/services/x";
        QTest::newRow("Ingress") << "Ingress" << "ops" << "x" << "/apis/networking.k8s.io/v1/namespaces/ops/ingresses/x";
        QTest::newRow("NetworkPolicy") << "NetworkPolicy" << "ops" << "x" << "/apis/networking.k8s.io/v1/namespaces/ops/networkpolicies/x";
        QTest::newRow("ConfigMap") << "ConfigMap" << "ops" << "x" << "/api/v1/namespaces/ops/configmaps/x";
        QTest::newRow("Secret") << "Secret" << "ops" << "x" << "/api/v1/namespaces/ops/secrets/x";
        QTest::newRow("PersistentVolumeClaim") << "PersistentVolumeClaim" << "ops" << "x" << "/api/v1/namespaces/ops/persistentvolumeclaims/x";
        // The short form must lead to the same path as PersistentVolumeClaim above.
        QTest::newRow("PVC") << "PVC" << "ops" << "x" << "/api/v1/namespaces/ops/persistentvolumeclaims/x";
        QTest::newRow("PersistentVolume") << "PersistentVolume" << "ops" << "x" << "/api/v1/persistentvolumes/x";
        QTest::newRow("Node") << "Node" << "ops" << "x" << "/api/v1/nodes/x";
        // A Namespace is itself a cluster-wide object, so the segment after "namespaces" is its
        // own name x and not the "ops" that was passed.
        QTest::newRow("Namespace") << "Namespace" << "ops" << "x" << "/api/v1/namespaces/x";
        QTest::newRow("Role") << "Role" << "ops" << "x" << "/apis/rbac.authorization.k8s.io/v1/namespaces/ops/roles/x";
        QTest::newRow("RoleBinding") << "RoleBinding" << "ops" << "x" << "/apis/rbac.authorization.k8s.io/v1/namespaces/ops/rolebindings/x";
        QTest::newRow("ClusterRole") << "ClusterRole" << "ops" << "x" << "/apis/rbac.authorization.k8s.io/v1/clusterroles/x";
        QTest::newRow("ClusterRoleBinding") << "ClusterRoleBinding" << "ops" << "x" << "/apis/rbac.authorization.k8s.io/v1/clusterrolebindings/x";
        QTest::newRow("PodDisruptionBudget") << "PodDisruptionBudget" << "ops" << "x" << "/apis/policy/v1/namespaces/ops/poddisruptionbudgets/x";
        QTest::newRow("PriorityClass") << "PriorityClass" << "ops" << "x" << "/apis/scheduling.k8s.io/v1/priorityclasses/x";
        QTest::newRow("RuntimeClass") << "RuntimeClass" << "ops" << "x" << "/apis/node.k8s.io/v1/runtimeclasses/x";
        QTest::newRow("StorageClass") << "StorageClass" << "ops" << "x" << "/apis/storage.k8s.io/v1/storageclasses/x";
        QTest::newRow("MutatingWebhookConfiguration") << "MutatingWebhookConfiguration" << "ops" << "x" << "/apis/admissionregistration.k8s.io/v1/mutatingwebhookconfigurations/x";
        QTest::newRow("ValidatingWebhookConfiguration") << "ValidatingWebhookConfiguration" << "ops" << "x" << "/apis/admissionregistration.k8s.io/v1/validatingwebhookconfigurations/x";
        QTest::newRow("Lease") << "Lease" << "ops" << "x" << "/apis/coordination.k8s.io/v1/namespaces/ops/leases/x";
        // Kinds described only by their kind file: their group, version and scope come from there.
        QTest::newRow("EndpointSlice") << "EndpointSlice" << "ops" << "x" << "/apis/discovery.k8s.io/v1/namespaces/ops/endpointslices/x";
        QTest::newRow("CustomResourceDefinition") << "CustomResourceDefinition" << "ops" << "x" << "/apis/apiextensions.k8s.io/v1/customresourcedefinitions/x";
        // Already plural: the usual rule would wrongly add another ending, so the path keeps the
        // lower-case kind as it is.
        QTest::newRow("Endpoints") << "Endpoints" << "ops" << "x" << "/api/v1/namespaces/ops/endpoints/x";
        QTest::newRow("ResourceQuota") << "ResourceQuota" << "ops" << "x" << "/api/v1/namespaces/ops/resourcequotas/x";
        QTest::newRow("LimitRange") << "LimitRange" << "ops" << "x" << "/api/v1/namespaces/ops/limitranges/x";
        QTest::newRow("ReplicationController") << "ReplicationController" << "ops" << "x" << "/api/v1/namespaces/ops/replicationcontrollers/x";
        QTest::newRow("Event") << "Event" << "ops" << "x" << "/api/v1/namespaces/ops/events/x";
        // A kind the program does not know: a namespaced core kind with the usual plural.
        QTest::newRow("unknown kind") << "Widget" << "ops" << "x" << "/api/v1/namespaces/ops/widgets/x";
    }
    void apiPaths()
    {
        QFETCH(QString, kind);
        QFETCH(QString, ns);
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(KubernetesActionService::apiPath(kind, ns, name), path);
    }
};

OBRE_TEST(KubernetesActionServiceTest)

namespace {

// A kubectl stand-in that records its arguments and standard input, then prints `out`,
// writes `err` to standard error and exits with `status`.
QString recordingKubectl(const QString &folder, const QString &out, const QString &err, int status)
{
    // The script overwrites `args` and `stdin` in the folder at each run, so a test reads what the
    // latest call got. `out` and `err` are printf formats inside single quotes: a backslash-n in
    // them becomes a line break, and they must not hold a single quote or a percent sign. The
    // three texts are filled in together, then the status takes the last placeholder.
    const QString path = folder + QStringLiteral("/kubectl");
    const QString script = QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1/args'\ncat > '%1/stdin'\n"
                                          "printf '%2'\nprintf '%3' >&2\nexit %4\n")
                               .arg(folder, out, err)
                               .arg(status);
    // An empty path means that the script could not be written; the checks on its recorded files
    // or its output then fail.
    return writeExecutable(path, script.toUtf8()) ? path : QString();
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Edited YAML sent through the action service: an update as a PUT of the text, a create
// through `kubectl apply -f -`, each audited with a bounded summary of what changed.
class YamlApplyTest : public QObject {
    Q_OBJECT
    static K8sWrite web() { return {"/apis/apps/v1/namespaces/shop/deployments/web", "Deployment", "shop", "web"}; }

    // The Deployment's YAML exactly as the server gives it, the starting point for an edit. On
    // failure it is empty, and a replace on it would change nothing.
    static QString loaded(ActionWorld &w)
    {
        const auto text = QCoro::waitFor(w.client->getYAML(web().path));
        return text ? *text : QString();
    }

    // The world's services with a kubectl (none: not installed) and a kubeconfig folder of
    // the test's own.
    static void useKubectl(ActionWorld &w, std::optional<QString> kubectl, const QString &folder)
    {
        // Replaces the service's environment as a whole, so the confirm handler, PROD gate and
        // clock set up by ActionWorld are gone afterwards. That suits the DEV worlds it is used
        // with, where applying YAML asks nothing.
        KubernetesActionService::Environment e;
        e.store = &w.store;
        // Ignores both the id and `connected`, so that flag has no effect once this environment is
        // in place. The reference to the world means it has to outlive the service's use of it.
        e.client = [&w](const QUuid &) { return w.client.get(); };
        e.operations = &w.operations;
        e.audit = &w.written.audit;
        e.logger = &w.logger;
        e.kubectlPath = [kubectl] { return kubectl; };
        e.kubeconfigPath = [folder](const QUuid &) { return folder + QStringLiteral("/snapshot.yaml"); };
        w.service.setEnvironment(std::move(e));
    }

    static K8sYamlApplyResult apply(ActionWorld &w, K8sYamlApply what)
    {
        // Filled in here so that callers can leave the first field as {}. The others are the
        // object written to, the old text, the new text and whether this is a create.
        what.clusterId = w.record.id;
        return QCoro::waitFor(w.service.applyYAML(std::move(what)));
    }

private slots:
    // The counts are in lines, so a line whose value changed counts once as added and once as
    // removed.
    void changeSummary_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("removed");

        const QString pod = "spec:\n  template:\n    spec:\n      dnsPolicy: ClusterFirst\n      hostNetwork: false\n";
        QTest::newRow("scalar deep in the template")
            << pod << QString(pod).replace("ClusterFirst", "Default")
            << QStringList{"spec.template.spec.dnsPolicy"} << 1 << 1;
        QTest::newRow("two sibling parents")
            << "metadata:\n  labels:\n    app: web\nspec:\n  replicas: 1\n"
            << "metadata:\n  labels:\n    app: shop\nspec:\n  replicas: 2\n"
            << QStringList{"metadata.labels.app", "spec.replicas"} << 2 << 2;
        // Both lines below spec go and one comes, hence 1 added and 2 removed. The removed child
        // spec.strategy.type is not listed, because its parent spec.strategy already is.
        QTest::newRow("a parent and its child name the parent")
            << "spec:\n  strategy:\n    type: Recreate\n" << "spec:\n  strategy: {}\n"
            << QStringList{"spec.strategy"} << 1 << 2;
        // Lines are matched by content and not by position, so moving one counts as no change at
        // all.
        QTest::newRow("reordered lines change nothing")
            << "a: 1\nb: 2\n" << "b: 2\na: 1\n" << QStringList{} << 0 << 0;
        // Paths follow indentation. The "- name" line stands as far left as "containers", so it
        // takes that key's place, and the indented image line below it becomes name.image.
        QTest::newRow("list items under a key at its own indentation")
            << "containers:\n- name: web\n  image: web:1\n" << "containers:\n- name: web\n  image: web:2\n"
            << QStringList{"name.image"} << 1 << 1;
    }
    void changeSummary()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QStringList, paths);
        QFETCH(int, added);
        QFETCH(int, removed);
        const YAMLChangeSummary summary = yamlChangeSummary(oldText, newText);
        QCOMPARE(summary.changedPaths, paths);
        QCOMPARE(summary.linesAdded, added);
        QCOMPARE(summary.linesRemoved, removed);
    }

    // The diff holds at most 60 lines each way and 4000 characters, while the counts are whole.
    void diffIsBounded()
    {
        // These lines are long enough for the character limit to bite. With its "+ " and line
        // break a line is 69 or 70 characters, so the 60 lines allowed would come to 4190. The
        // diff is cut at 3980 and the 14-character marker is added, which makes 3994 and stays
        // under 4000.
        QStringList lines;
        for (int i = 0; i < 70; ++i)
            lines << QStringLiteral("key%1: %2").arg(i).arg(QString(60, 'v'));
        const YAMLChangeSummary summary = yamlChangeSummary({}, lines.join('\n'));
        QCOMPARE(summary.linesAdded, 70);
        QVERIFY(summary.diff.endsWith(QStringLiteral("\n… (truncated)")));
        QCOMPARE(summary.diff.size(), 3980 + QStringLiteral("\n… (truncated)").size());

        // Now the line limit decides. At most 9 characters each, 60 such lines are far below 4000,
        // so exactly 60 are shown while the count still says 70.
        lines.clear();
        for (int i = 0; i < 70; ++i)
            lines << QStringLiteral("k%1: 1").arg(i);
        const YAMLChangeSummary shortLines = yamlChangeSummary({}, lines.join('\n'));
        QCOMPARE(shortLines.linesAdded, 70);
        QCOMPARE(shortLines.diff.count(QStringLiteral("+ ")), 60);
    }

    // A Secret's values never reach a diff, in either direction, nor in a create's diff; its
    // keys still name what changed.
    void secretValuesStayOutOfDiffs()
    {
        // One value on its key's own line and one in a block scalar, whose text stands on lines
        // without any key.
        const QString before = "apiVersion: v1\nkind: Secret\ndata:\n  password: c2VjcmV0MQ==\nstringData:\n"
                               "  token: |\n    hunter2\n    more\n";
        const QString after = QString(before).replace("c2VjcmV0MQ==", "bmV3c2VjcmV0").replace("hunter2", "swordfish");
        const YAMLChangeSummary summary = yamlChangeSummary(before, after);
        // The changed line of the block scalar has no key of its own, so it is reported under the
        // key that opens the block, stringData.token.
        QCOMPARE(summary.changedPaths, (QStringList{"data.password", "stringData.token"}));
        for (const char *value : {"c2VjcmV0MQ==", "bmV3c2VjcmV0", "hunter2", "swordfish"})
            QVERIFY2(!summary.diff.contains(value), qPrintable(summary.diff));
        // The line itself stays in the diff with its key; only the value is replaced. The extra
        // spaces are the key's own indentation after the "+ ".
        QVERIFY(summary.diff.contains(QStringLiteral("+   password: <redacted>")));
        const QString created = yamlCreateDiff(after);
        QVERIFY(!created.contains(QStringLiteral("swordfish")) && !created.contains(QStringLiteral("bmV3c2VjcmV0")));
        QVERIFY(created.contains(QStringLiteral("+ kind: Secret")));
        // A ConfigMap's data is no secret.
        QVERIFY(yamlCreateDiff("kind: ConfigMap\ndata:\n  mode: fast\n").contains(QStringLiteral("mode: fast")));
    }

    // Every form kubectl takes a Secret in: read as YAML, its values stay out of the diff and
    // the changed paths, in an update and in a create; a text that is not YAML is only counted.
    // `%1` is the value; the old text holds another.
    void secretFormsStayMasked_data()
    {
        // `paths` are the changed paths expected for the row. An empty list marks a text that is
        // not read, for which no diff may be shown either.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("oldValue");
        QTest::addColumn<QStringList>("paths");
        const QString b64 = "aHVudGVyMg==";
        const QString oldB64 = "c3dvcmRmaXNo";
        // The common text that several rows vary in one point, with %1 left open for the value.
        const QString basic = "apiVersion: v1\nkind: Secret\nmetadata:\n  name: db\ndata:\n  password: %1\n";
        QTest::newRow("quoted kind") << QString(basic).replace("kind: Secret", "kind: \"Secret\"") << b64 << oldB64
                                     << QStringList{"data.password"};
        QTest::newRow("kind with a comment") << QString(basic).replace("kind: Secret", "kind: Secret # db")
                                             << b64 << oldB64 << QStringList{"data.password"};
        QTest::newRow("CRLF") << QString(basic).replace("\n", "\r\n") << b64 << oldB64
                              << QStringList{"data.password"};
        // The whole map is on one line, so the changed path stops at stringData and cannot name
        // the entry inside it.
        QTest::newRow("flow map") << "kind: Secret\nstringData: {db-url: %1, mode: x}\n"
                                  << "postgres://u:pw@db/shop" << "postgres://u:old@db/shop"
                                  << QStringList{"stringData"};
        // A one-line JSON text has no indentation to go by, so its path is what stands before the
        // first colon, brace and quotes included. Odd as it looks, it must not contain the value.
        QTest::newRow("JSON") << R"({"apiVersion":"v1","kind":"Secret","metadata":{"name":"db"},"data":{"password":"%1"}})"
                              << b64 << oldB64 << QStringList{R"({"apiVersion")"};
        // Spread over lines, the JSON does give a nested path, with the keys still in their
        // quotes.
        QTest::newRow("indented JSON") << "{\n  \"kind\": \"Secret\",\n  \"data\": {\n    \"password\": \"%1\"\n  }\n}\n"
                                       << b64 << oldB64 << QStringList{R"("data"."password")"};
        // The Secret is an item of a List, so the kind on the outside says nothing about it. The
        // path begins with apiVersion because the "- apiVersion" line stands at the same
        // indentation as "items".
        QTest::newRow("in a List") << "apiVersion: v1\nkind: List\nitems:\n- apiVersion: v1\n  kind: Secret\n"
                                      "  stringData:\n    password: %1\n"
                                   << "hunter2" << "swordfish" << QStringList{"apiVersion.stringData.password"};
        // The items carry no kind of their own here; it is the kind of the list that makes them
        // Secrets.
        QTest::newRow("SecretList items without kind")
            << R"({"kind":"SecretList","apiVersion":"v1","items":[{"metadata":{"name":"db"},"data":{"password":"%1"}}]})"
            << b64 << oldB64 << QStringList{R"({"kind")"};
        QTest::newRow("quoted keys") << "kind: Secret\n\"stringData\":\n  \"password\": \"%1\"\n" << "hunter2"
                                     << "swordfish" << QStringList{R"("stringData"."password")"};
        // The first document is a ConfigMap, so each document has to be judged separately. The
        // path does not say which document it belongs to.
        QTest::newRow("second document") << "kind: ConfigMap\ndata:\n  mode: fast\n---\nkind: Secret\nstringData:\n"
                                            "  password: %1\n"
                                         << "hunter2" << "swordfish" << QStringList{"stringData.password"};
        // The value is written in an annotation and only referred to from stringData, so masking
        // the Secret's fields alone would leave it readable. The alias line is the same in both
        // texts, which is why the annotation is the only changed path.
        QTest::newRow("anchor and alias") << "kind: Secret\nmetadata:\n  annotations:\n    note: &pw %1\n"
                                             "stringData:\n  password: *pw\n"
                                          << "hunter2" << "swordfish" << QStringList{"metadata.annotations.note"};
        // The same trap with a merge key: data takes its entry from the labels, where the value is
        // actually written.
        QTest::newRow("merge key") << "kind: Secret\nmetadata:\n  labels: &base\n    password: %1\ndata:\n  <<: *base\n"
                                   << b64 << oldB64 << QStringList{"metadata.labels.password"};
        QTest::newRow("block scalar") << "kind: Secret\nstringData:\n  config: |\n    user=admin\n    password=%1\n"
                                      << "hunter2" << "swordfish" << QStringList{"stringData.config"};
        // A value held in stringData has to be masked wherever else it occurs. Both lines change,
        // so both paths are listed.
        QTest::newRow("copied into a label") << "kind: Secret\nmetadata:\n  labels:\n    copy: %1\n"
                                                "stringData:\n  password: %1\n"
                                             << "hunter2" << "swordfish"
                                             << QStringList{"metadata.labels.copy", "stringData.password"};
        // The annotation kubectl keeps contains a whole copy of the Secret as JSON, value
        // included. Its own name contains dots and a slash, which end up in the path unchanged.
        QTest::newRow("last-applied annotation")
            << "kind: Secret\nmetadata:\n  annotations:\n    kubectl.kubernetes.io/last-applied-configuration: |\n"
               "      {\"data\":{\"pin\":\"%1\"},\"kind\":\"Secret\"}\ndata:\n  pin: %1\n"
            << "NDI=" << "MTIz"
            << QStringList{"data.pin", "metadata.annotations.kubectl.kubernetes.io/last-applied-configuration"};
        // In a double-quoted scalar the escape stands for the letter e, so the kind is Secret only
        // once the YAML has been read; a search of the raw text would miss it.
        QTest::newRow("escaped kind") << "kind: \"S\\u0065cret\"\nstringData:\n  password: %1\n" << "hunter2"
                                      << "swordfish" << QStringList{"stringData.password"};
        // The quote and the brace are never closed, so the parser rejects the text.
        QTest::newRow("not YAML") << "kind: Secret\ndata: {password: \"%1\n" << b64 << oldB64 << QStringList{};
        // Line breaks for kubectl that yaml-cpp does not take for any: not read, only counted.
        QTest::newRow("lone CR") << "kind: Secret\nstringData:\r  password: %1\n" << "hunter2" << "swordfish"
                                 << QStringList{};
        QTest::newRow("NEL") << QString::fromUtf8("kind: Secret\nstringData:\u0085  password: %1\n") << "hunter2"
                             << "swordfish" << QStringList{};
        // Texts yaml-cpp reads without end: not read, only counted.
        QTest::newRow("leading comma") << ",\nkind: Secret\nstringData:\n  password: %1\n" << "hunter2"
                                       << "swordfish" << QStringList{};
        // The zero character is appended separately, because a QString made from a C string ends
        // at the first one.
        QTest::newRow("NUL") << QString("kind: Secret\nstringData:\n  password: %1\n") + QChar(0) << "hunter2"
                             << "swordfish" << QStringList{};
        // Each list refers twice to the one before it. Starting from two entries, l39 stands for 2
        // to the power of 40 of them, though the text is only some forty lines long. Expanding the
        // aliases would not end in reasonable time.
        QString laughs = "kind: Secret\nstringData: {password: %1}\nl0: &l0 [x, x]\n";
        for (int i = 1; i < 40; ++i)
            laughs += QStringLiteral("l%1: &l%1 [*l%2, *l%2]\n").arg(i).arg(i - 1);
        QTest::newRow("aliases that never end") << laughs << "hunter2" << "swordfish" << QStringList{};
    }
    void secretFormsStayMasked()
    {
        QFETCH(QString, text);
        QFETCH(QString, value);
        QFETCH(QString, oldValue);
        QFETCH(QStringList, paths);
        // The same template is filled with the old and the new value. arg() replaces each
        // occurrence of %1, so rows that use it twice get the same value in both places.
        const YAMLChangeSummary summary = yamlChangeSummary(QString(text).arg(oldValue), QString(text).arg(value));
        const QString created = yamlCreateDiff(QString(text).arg(value));
        // Puts together what a user or a record could get to see, so a single search per value
        // covers the diff, the paths and the create's diff.
        const QString shown = summary.diff + '\n' + summary.changedPaths.join('\n') + '\n' + created;
        for (const QString &secret : {value, oldValue})
            QVERIFY2(!shown.contains(secret), qPrintable(shown));
        QCOMPARE(summary.changedPaths, paths);
        // The texts differ in the value alone, so each changed line is removed once and added
        // once. This has to hold for unreadable texts too.
        QVERIFY(summary.linesAdded > 0 && summary.linesAdded == summary.linesRemoved);
        if (paths.isEmpty()) { // unreadable: counts only
            QCOMPARE(summary.diff, QString());
            QCOMPARE(created, QString());
        } else {
            // The marker has to be present: a diff that had simply dropped the lines would pass
            // the search above as well.
            QVERIFY2(created.contains(K8sSecretMask::redacted), qPrintable(created));
        }
    }

    // A Secret sent through the service leaves no value in the audit file, the console, the
    // operation list or the debug log: not on success, nor where the API server or kubectl
    // quote it back in a refusal.
    void secretValuesStayOutOfRecords()
    {
        ActionWorld w;
        // A key the audit log's own redaction does not know: only the mask keeps its value out.
        w.server.upsert({{"apiVersion", "v1"},
                         {"kind", "Secret"},
                         {"metadata", QJsonObject{{"name", "shop-db"}, {"namespace", "shop"}}},
                         {"data", QJsonObject{{"dsn", "b2xkLXZhbHVl"}}}});
        const K8sWrite secret{"/api/v1/namespaces/shop/secrets/shop-db", "Secret", "shop", "shop-db"};
        // Taken from the server, so that the edit below works on the text as it is really served.
        // The next check makes sure that the value stands there in quotes, which the replace
        // relies on.
        const QString old = *QCoro::waitFor(w.client->getYAML(secret.path));
        QVERIFY2(old.contains("\"b2xkLXZhbHVl\""), qPrintable(old));
        // None of these may turn up in any of the records gathered at the end of the test.
        const QStringList values{"b2xkLXZhbHVl", "old-value", "bmV3LXZhbHVl", "new-value", "fresh-value"};
        const QString edited = QString(old).replace("\"b2xkLXZhbHVl\"", "\"bmV3LXZhbHVl\"");

        QVERIFY(apply(w, {{}, secret, old, edited, false}));
        AuditEvent event = w.written.events().last();
        // The key is named although its value is hidden, so the record still tells what was
        // edited.
        QCOMPARE(event.details.value("changed_fields"), QStringLiteral("data.dsn"));
        QCOMPARE(event.details.value("diff"), QStringLiteral("-   dsn: <redacted>\n+   dsn: <redacted>\n"));

        // From here on the server refuses writes and quotes the value it was sent, as an admission
        // webhook may do.
        w.server.admission = [](const QJsonObject &object) -> std::optional<QString> {
            return "dsn " + object["data"].toObject()["dsn"].toString() + " is not allowed";
        };
        // Puts the first value back, so the refused text differs from the one just applied and the
        // value quoted in the refusal is the new one of this edit.
        const QString again = QString(edited).replace("\"bmV3LXZhbHVl\"", "\"b2xkLXZhbHVl\"");
        const K8sYamlApplyResult refused = apply(w, {{}, secret, edited, again, false});
        QVERIFY(!refused);
        QVERIFY2(refused.error().description().contains("dsn <redacted> is not allowed"),
                 qPrintable(refused.error().description()));
        QCOMPARE(w.written.events().last().result, AuditResult::failure);

        const QString folder = makeTestFolder(QStringLiteral("yaml-secret"));
        // Replaces the environment, so the next two applies go to the script. This one fails and
        // repeats the value on standard error, which the error text must mask.
        useKubectl(w, recordingKubectl(folder, "", "error: dsn fresh-value refused", 1), folder);
        const QString created = "apiVersion: v1\nkind: Secret\nmetadata: {name: db}\nstringData: {dsn: fresh-value}\n";
        const K8sYamlApplyResult failed = apply(w, {{}, secret, {}, created, true});
        QVERIFY(!failed);
        QCOMPARE(failed.error().description(), QStringLiteral("error: dsn <redacted> refused"));
        // Written to the same folder, so this script takes the place of the failing one.
        useKubectl(w, recordingKubectl(folder, "secret/db created", "", 0), folder);
        QVERIFY(apply(w, {{}, secret, {}, created, true}));
        QVERIFY(w.written.events().last().details.value("diff").contains("+ stringData: {dsn: <redacted>"));

        // Reads the raw audit file instead of the decoded events, so a value hiding in a field the
        // tests do not look at is found too.
        QString shown = QString::fromUtf8(fileBytes(w.written.folder.filePath("audit.log.jsonl")));
        shown += w.consoleTexts().join('\n');
        for (const K8sOperation &operation : w.operations.operations())
            shown += operation.error;
        // The debug log is reached through shared(), so entries made by other tests may be
        // searched along with those of this one.
        for (const K8sDebugLog::Entry &entry : K8sDebugLog::shared().entries())
            shown += entry.message;
        for (const QString &value : values)
            QVERIFY2(!shown.contains(value), qPrintable(value + " in:\n" + shown));
    }

    // An update is a PUT of the edited text; the audit names the changed field.
    void updateIsPut()
    {
        ActionWorld w;
        const QString old = loaded(w);
        QVERIFY(old.contains(QStringLiteral("replicas:")));
        // The line breaks around "spec:" matter: they match the top-level key at the start of a
        // line and not the indented spec of the pod template.
        const QString edited = QString(old).replace(QStringLiteral("\nspec:\n"), QStringLiteral("\nspec:\n  minReadySeconds: 7\n"));
        // Guards the replace: had it matched nothing, the test would send the unchanged text.
        QVERIFY(edited != old);
        const K8sYamlApplyResult result = apply(w, {{}, web(), old, edited, false});
        QVERIFY2(result, qPrintable(result ? QString() : result.error().description()));
        QCOMPARE(*result, QStringLiteral("Applied successfully"));
        QCOMPARE(w.server.writes.size(), 1);
        QCOMPARE(w.server.writes.first().method, QByteArray("PUT"));
        QCOMPARE(w.server.writes.first().path, web().path);
        QCOMPARE(w.server.writes.first().contentType, QByteArray("application/yaml"));
        // The server recorded the body as an object, so this shows that the YAML arrived in a
        // readable form with the number still a number.
        QCOMPARE(w.server.writes.first().body["spec"].toObject()["minReadySeconds"].toInt(), 7);

        const AuditEvent event = w.written.events().first();
        QCOMPARE(event.action, QStringLiteral("yaml_applied"));
        QCOMPARE(event.result, AuditResult::success);
        QCOMPARE(event.message, QStringLiteral("Edited web — spec.minReadySeconds  (+1/-0 lines)"));
        QCOMPARE(event.details.value("mode"), QStringLiteral("update"));
        QCOMPARE(event.details.value("path"), web().path);
        QCOMPARE(event.details.value("changed_fields"), QStringLiteral("spec.minReadySeconds"));
        QCOMPARE(event.details.value("diff"), QStringLiteral("+   minReadySeconds: 7\n"));

        // A key that looks like a placeholder is named as it is.
        const QString fresh = loaded(w);
        // The object is loaded again first, because the PUT above changed it and an edit of the
        // old text would be stale. The new key contains "%1", which would be filled with some
        // other text if the message were put together by chained arg() calls.
        const QString marked = QString(fresh).replace(QStringLiteral("\nspec:\n"), QStringLiteral("\nspec:\n  x%1: 1\n"));
        QVERIFY(apply(w, {{}, web(), fresh, marked, false}));
        // Searches all messages, so the check does not depend on where the second record stands.
        QStringList messages;
        for (const AuditEvent &written : w.written.events())
            messages << written.message;
        QVERIFY2(messages.contains(QStringLiteral("Edited web — spec.x%1  (+1/-0 lines)")), qPrintable(messages.join('\n')));
    }

    // A rejected PUT (stale version, forbidden) and a disconnected cluster fail, are reported
    // with the reason and audited as failed; nothing was changed.
    void updateFailures_data()
    {
        // `how` selects what goes wrong in the test body. An empty reason means that the wording
        // comes from the server and is not compared exactly.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason"); // part of the error text
        QTest::newRow("conflict") << "stale" << "";
        QTest::newRow("forbidden") << "forbidden" << "";
        QTest::newRow("disconnected") << "disconnected" << "The cluster is not connected.";
    }
    void updateFailures()
    {
        QFETCH(QString, how);
        QFETCH(QString, reason);
        ActionWorld w;
        const QString old = loaded(w);
        QString edited = QString(old).replace(QStringLiteral("\nspec:\n"), QStringLiteral("\nspec:\n  minReadySeconds: 5\n"));
        // The scale changes the Deployment after its text was loaded, so the version in that text
        // is out of date when it is sent.
        if (how == "stale") // someone else changed the object since it was loaded
            QVERIFY(w.run([](auto &s, const QUuid &c) { return s.scale(target(c, "Deployment", "shop", "web"), 4); }));
        // Set only after the YAML has been loaded, since the refusal is for the resource and could
        // stop the reading as well.
        if (how == "forbidden")
            w.server.failResource.insert(QStringLiteral("deployments.apps"), 403);
        if (how == "disconnected")
            w.connected = false;
        // The stale case has already written once and been audited once through its scale, so the
        // checks below compare with these counts and not with zero.
        const qsizetype writesBefore = w.server.writes.size();
        const qsizetype eventsBefore = w.written.events().size();
        const K8sYamlApplyResult result = apply(w, {{}, web(), old, edited, false});
        QVERIFY(!result);
        if (!reason.isEmpty())
            QCOMPARE(result.error().description(), reason);
        QVERIFY(!result.error().description().isEmpty());
        // Only here must nothing have gone out. In the other two cases it is the server that
        // refuses the request.
        if (how == "disconnected")
            QCOMPARE(w.server.writes.size(), writesBefore);
        // Either word tells the user that the object changed in the meantime; the check leaves the
        // exact phrase to the server.
        if (how == "stale")
            QVERIFY2(result.error().description().contains(QStringLiteral("modified"), Qt::CaseInsensitive)
                         || result.error().description().contains(QStringLiteral("conflict"), Qt::CaseInsensitive),
                     qPrintable(result.error().description()));
        const QList<AuditEvent> events = w.written.events();
        QCOMPARE(events.size(), eventsBefore + 1);
        QCOMPARE(events.last().result, AuditResult::failure);
        QCOMPARE(events.last().message, QStringLiteral("YAML apply failed for web"));
        QCOMPARE(events.last().errorMessage, std::optional<QString>(result.error().description()));
        const auto operations = w.operations.operations();
        // Found by title because the stale case has the scale's operation in the list too.
        const auto applied = std::ranges::find_if(
            operations, [](const K8sOperation &o) { return o.title == QStringLiteral("Apply YAML to Deployment web"); });
        QVERIFY(applied != operations.end());
        QCOMPARE(applied->status, K8sOperation::Status::failed);
    }

    // A create hands the text to kubectl with the cluster's kubeconfig and context; its first
    // output line is the result. Failures carry kubectl's own words, or its exit status.
    void createRunsKubectl_data()
    {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected"); // result line, or "✗" + error
        // The doubled backslashes reach the script as they are and become line breaks only in its
        // printf. The output therefore starts with an empty line, which must be passed over to get
        // to the result.
        QTest::newRow("created") << "\\ndeployment.apps/web created\\n" << "" << 0 << "deployment.apps/web created";
        // Success without any output still needs a result to show, and that is the word "applied".
        QTest::newRow("silent") << "" << "" << 0 << "applied";
        // The spaces and the line break around kubectl's message are trimmed before it becomes the
        // error.
        QTest::newRow("refused") << "" << "  error: bad object\\n" << 1 << "✗error: bad object";
        // With nothing on standard error the exit status is the only reason left to report.
        QTest::newRow("exit only") << "" << "" << 1 << "✗kubectl exit 1";
    }
    void createRunsKubectl()
    {
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(int, status);
        QFETCH(QString, expected);
        ActionWorld w;
        const QString folder = makeTestFolder(QStringLiteral("yaml-apply"));
        const QString kubectl = recordingKubectl(folder, out, err, status);
        useKubectl(w, kubectl, folder);
        const QString text = "apiVersion: apps/v1\nkind: Deployment\nmetadata:\n  name: web\n";
        const K8sYamlApplyResult result =
            apply(w, {{}, {"/apis/apps/v1/namespaces/shop/deployments/web", "Deployment", "shop", "web"}, {}, text, true});
        // The script writes one argument per line, so this checks their order and number as well
        // as their text. The context is the saved record's contextName.
        QCOMPARE(fileBytes(folder + "/args"),
                 QStringLiteral("apply\n-f\n-\n--kubeconfig=%1/snapshot.yaml\n--context=shop-east\n").arg(folder).toUtf8());
        // kubectl must get the text unchanged, down to the final line break.
        QCOMPARE(fileBytes(folder + "/stdin"), text.toUtf8());
        // A create does not use the client at all, so the test server must see no write.
        QVERIFY(w.server.writes.isEmpty());
        const AuditEvent event = w.written.events().first();
        QCOMPARE(event.details.value("mode"), QStringLiteral("create"));
        // The template's name is no name of what kubectl made.
        QVERIFY(!event.targetName && !event.details.contains("name"));
        // The mark is a single character, so mid(1) leaves exactly the expected error text.
        if (expected.startsWith(QStringLiteral("✗"))) {
            QVERIFY(!result);
            QCOMPARE(result.error().description(), expected.mid(1));
            QCOMPARE(event.result, AuditResult::failure);
            QCOMPARE(event.message, QStringLiteral("YAML apply failed"));
            return;
        }
        QVERIFY(result);
        QCOMPARE(*result, expected);
        QCOMPARE(event.message, QStringLiteral("Created YAML resource: ") + expected);
        QCOMPARE(event.details.value("summary"), expected);
        // The text has four lines; the line break at its end does not count as a fifth, empty one.
        QCOMPARE(event.details.value("lines_added"), QStringLiteral("4"));
        QVERIFY(event.details.value("diff").startsWith(QStringLiteral("+ apiVersion: apps/v1\n+ kind: Deployment")));
    }

    // Without kubectl a create cannot start. It still has to end in a proper error and a record of
    // the failure, and no script or folder is needed to show that.
    void createWithoutKubectl()
    {
        ActionWorld w;
        useKubectl(w, std::nullopt, {});
        const K8sYamlApplyResult result = apply(w, {{}, web(), {}, QStringLiteral("kind: Deployment\n"), true});
        QVERIFY(!result);
        QCOMPARE(result.error().description(), QStringLiteral("kubectl not found in PATH"));
        QCOMPARE(w.written.events().first().result, AuditResult::failure);
    }

    // On PROD the user types the environment's name and the PROD gate approves, before anything
    // is sent; a declined confirmation sends nothing. Elsewhere nothing is asked.
    void prodAsksFirst()
    {
        ActionWorld w(EnvironmentID::prod);
        const QString old = loaded(w);
        const QString edited = QString(old).replace(QStringLiteral("\nspec:\n"), QStringLiteral("\nspec:\n  minReadySeconds: 5\n"));
        w.confirmAnswer = false;
        QVERIFY(!apply(w, {{}, web(), old, edited, false}));
        QCOMPARE(w.asked.size(), 1);
        QCOMPARE(w.asked.first().phrase, QStringLiteral("PROD"));
        QVERIFY(w.server.writes.isEmpty());
        // The declined question stopped the apply before the gate, so the authenticator has not
        // been asked yet.
        QCOMPARE(w.gate.reasons.size(), 0);

        w.confirmAnswer = true;
        QVERIFY(apply(w, {{}, web(), old, edited, false}));
        // The accepted apply asks the gate once and then sends one request. The declined attempt
        // before it added to neither count.
        QCOMPARE(w.gate.reasons.size(), 1);
        QCOMPARE(w.server.writes.size(), 1);

        // The same edit on a DEV cluster goes through without any question, though it changes the
        // same Deployment.
        ActionWorld dev;
        QVERIFY(apply(dev, {{}, web(), loaded(dev), QString(loaded(dev)).replace(QStringLiteral("\nspec:\n"), QStringLiteral("\nspec:\n  minReadySeconds: 5\n")), false}));
        QVERIFY(dev.asked.isEmpty());
    }
};

OBRE_TEST(YamlApplyTest)
#include "KubernetesActionServiceTest.moc"
