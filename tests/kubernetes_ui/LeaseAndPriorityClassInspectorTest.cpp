/*
 * Checks what the inspector shows for leases and priority classes, and the Delete action they
 * offer. Most cases decode a small JSON object into content and read its header, rows and actions;
 * the link cases also draw that content, and the last one opens a whole workspace view.
 * DeleteWorld carries the delete cases: it joins a test server, a client, a store and an action
 * service whose callbacks the test can steer. A press of Delete runs from the content's last
 * header action through the service to the server, and the test then compares the recorded writes,
 * confirmations, gate calls and audit events.
 */
#include "InspectedContent.h"
#include "TestRegistry.h"
#include "WrittenAudit.h"
#include "kubernetes/models/Lease.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/models/PriorityClass.h"
#include "kubernetes/ui/inspector/InspLinkRow.h"
#include "kubernetes/ui/inspector/InspPanelHeader.h"
#include "kubernetes/ui/inspector/InspShapes.h"
#include "kubernetes/ui/inspector/InspText.h"
#include "kubernetes/ui/inspector/InspectorPanel.h"
#include "kubernetes/ui/inspector/K8sInspectorPane.h"
#include "kubernetes/ui/inspector/K8sNavLinks.h"
#include "kubernetes/workspace/K8sNavigation.h"
#include "platform/NotificationCenter.h"
#include "console/AppLogger.h"
#include "core/OBRETime.h"

#include <QSignalSpy>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// A lease renewed `secondsAgo` before the inspection, for `duration` seconds.
QByteArray leaseJson(qint64 secondsAgo, qint64 duration, const QByteArray &more = {})
{
    // Counted back from inspectedAt, the moment leaseRows also gives to OBRETime::text, so the age
    // in the row and the expected age have the same reference.
    const QString renewed = inspectedAt.addSecs(-secondsAgo).toString(Qt::ISODate);
    // `more` lands right after the quoted renewTime, still inside spec, so it must be empty or
    // begin with a comma, as in `,"leaseTransitions":0`. The last two values go in through one
    // arg() call, so a percent sign in one of them is not taken for a place to fill.
    return QStringLiteral(R"({"metadata":{"name":"kube-scheduler","namespace":"kube-system"},
        "spec":{"holderIdentity":"scheduler-1","leaseDurationSeconds":%1,"renewTime":"%2"%3}})")
        .arg(duration)
        .arg(renewed, QString::fromUtf8(more))
        .toUtf8();
}

// The served small cluster, a saved cluster of an environment whose client talks to it, and
// an action service with its own operations and an audit log written to a file.
struct DeleteWorld {
    // The order of the members matters. They are destroyed from the bottom up, so the service goes
    // before the store, operations, logger, audit, policy and gate whose addresses it was given,
    // and the client goes before the server. The policy is built from written.defaults, so
    // `written` must stay above it.
    KubernetesTestServer server;
    std::unique_ptr<KubernetesAPIClient> client;
    KubernetesStore store;
    KubernetesClusterRecord record;
    K8sOperations operations;
    AppLogger logger;
    WrittenAudit written;
    SecurityPolicy policy{written.defaults};
    // Set to allow, so a PROD delete gets through; the tests read its list of reasons to see
    // whether it was asked at all.
    FakeLocalAuthenticator gate{LocalAuthResult::Allowed};
    QList<SafeguardConfirmation> asked;
    // This flag and the next are read when the service calls back, not when it is set up, so a
    // test can flip them between two presses in the same world.
    bool confirmAnswer = true;
    bool connected = true;
    KubernetesActionService service;

    explicit DeleteWorld(EnvironmentID environment)
    {
        // Must be the same token as in params.auth below, which is what the client presents to
        // this server.
        server.bearerTokens << u"token"_s;
        // qFatal and not QVERIFY: a failed QVERIFY would only return from the constructor, and the
        // test would go on with a half-built world.
        if (!server.loadFixture(u"small-cluster"_s) || !server.listen())
            qFatal("Kubernetes test server did not start");
        // The two objects the delete cases remove. Their names, and the lease's namespace, must
        // match the JSON those cases inspect, since the DELETE is addressed from the inspected
        // object and not from what the server holds.
        server.upsert(QJsonObject{{"apiVersion", "coordination.k8s.io/v1"}, {"kind", "Lease"},
                                  {"metadata", QJsonObject{{"name", "kube-scheduler"}, {"namespace", "kube-system"}}}});
        server.upsert(QJsonObject{{"apiVersion", "scheduling.k8s.io/v1"}, {"kind", "PriorityClass"},
                                  {"metadata", QJsonObject{{"name", "batch-low"}}}, {"value", 100}});
        record.contextName = u"shop-east"_s;
        record.clusterName = u"shop-east"_s;
        record.environmentId = environment;
        store.setClusters({record});
        KubernetesConnectionParams params;
        params.recordId = record.id;
        params.serverURL = server.baseUrl();
        params.auth = {KubernetesAuth::BearerToken{u"token"_s}};
        client = std::make_unique<KubernetesAPIClient>(params);
        KubernetesActionService::Environment env;
        env.store = &store;
        // Gives the client for this one cluster and only while `connected` holds, otherwise null,
        // which a delete reports as notConnected. The lambda keeps `this` and env keeps addresses
        // of members, so a DeleteWorld must stay where it was built.
        env.client = [this](const QUuid &id) { return connected && id == record.id ? client.get() : nullptr; };
        env.operations = &operations;
        env.audit = &written.audit;
        env.logger = &logger;
        // The question is noted whatever the answer, so `asked` counts declined deletes too.
        // Nothing is awaited here, so the service is not held up as it would be by a real dialog.
        env.confirm = [this](SafeguardConfirmation confirmation) -> QCoro::Task<bool> {
            asked << confirmation;
            const bool answer = confirmAnswer;
            co_return answer;
        };
        env.prodGate = ProdForwardGate{&policy, &gate};
        // Comes last because env is moved away: a callback or pointer set after this line would
        // not reach the service.
        service.setEnvironment(std::move(env));
    }

    // Presses the inspector's Delete and waits for the service's answer.
    K8sActionResult pressDelete(const InspectorContent &content)
    {
        // Relies on Delete being the last header action, and on the list not being empty. Content
        // without Delete, such as a system-critical priority class with only yaml, ends in the
        // qFatal below instead of pressing something else.
        const InspectorAction &remove = content.header.actions.last();
        if (remove.id != u"delete")
            qFatal("no Delete action");
        // Filled by the callback, which may run after runInspectorAction has returned; an empty
        // optional means no answer yet, which a failed result could not be told from otherwise.
        std::optional<K8sActionResult> outcome;
        if (!runInspectorAction(remove, &service, [&outcome](const K8sActionResult &result) { outcome = result; }))
            qFatal("Delete did not run");
        // Keeps the event loop running so that the request can finish. On a timeout the process
        // ends here; returning would leave the callback with a reference to a local that is gone.
        if (!QTest::qWaitFor([&outcome] { return outcome.has_value(); }, hang))
            qFatal("Delete did not finish");
        return *outcome;
    }

    // Counts over the whole life of the world, so after a declined and a confirmed press the
    // answer is 1. Method and full path must both match: a DELETE sent to another object's path is
    // not counted.
    qsizetype deletes(const QString &path) const
    {
        return std::count_if(server.writes.cbegin(), server.writes.cend(),
                             [&](const auto &w) { return w.method == "DELETE" && w.path == path; });
    }
};

} // namespace

// The Lease and PriorityClass inspectors: the lease's dot, the holder's node
// link, and Delete asked of the action service (confirmed, gated on PROD, audited).
class LeaseAndPriorityClassInspectorTest : public QObject {
    Q_OBJECT

private slots:
    // The dot is the same green whatever the lease's state: the panel passes no verdict on
    // whether it has run out.
    void leaseDot_data()
    {
        QTest::addColumn<QByteArray>("json");

        // Renewed 5 seconds ago for 15, this lease has 10 seconds left. The next one, 60 seconds
        // ago for 15, is 45 seconds over, and the third stands exactly at its limit.
        QTest::newRow("renewed within its duration") << leaseJson(5, 15);
        QTest::newRow("duration passed") << leaseJson(60, 15);
        QTest::newRow("just ran out") << leaseJson(15, 15);
        QTest::newRow("no duration") << leaseJson(5, 0);
        // This row and the next leave nothing to reckon with, no spec at all or a renewal that is
        // no date, and must still give content with a dot.
        QTest::newRow("no spec") << QByteArray(R"({"metadata":{"name":"x"}})");
        QTest::newRow("unreadable renewal")
            << QByteArray(R"({"spec":{"leaseDurationSeconds":15,"renewTime":"yesterday"}})");
    }
    void leaseDot()
    {
        QFETCH(QByteArray, json);
        const InspectorContent content = contentOfJson<kube::Lease>(K8sResource::leases, json);
        QCOMPARE(hexOf(content.header.statusDotColor), u"#34C759"_s);
    }

    // Reads three leases in turn: an empty one, one with zeros and one filled in. Holder, duration
    // and renewal keep their row and show a dash when unset, while Lease Transitions and
    // Controlled By are left out when there is nothing to tell.
    void leaseRows()
    {
        const InspectorContent bare = contentOfJson<kube::Lease>(K8sResource::leases, "{}");
        // The title keeps its prefix and the space after it even when the object has no name.
        QCOMPARE(bare.header.title, u"Lease: "_s);
        QCOMPARE(bare.header.subtitle, u"default"_s);
        QCOMPARE(propertyRow(bare, u"Holder Identity"_s)->value, u"—"_s);
        QCOMPARE(propertyRow(bare, u"Lease Duration Seconds"_s)->value, u"—"_s);
        QCOMPARE(propertyRow(bare, u"Renew Time"_s)->value, u"—"_s);
        QVERIFY(!propertyRow(bare, u"Lease Transitions"_s));
        QVERIFY(!propertyRow(bare, u"Controlled By"_s));

        // A duration or a count of transitions of 0 reads as none; the renewal shows how long
        // ago, its tooltip the whole time.
        const InspectorContent zero =
            contentOfJson<kube::Lease>(K8sResource::leases, leaseJson(90, 0, R"(,"leaseTransitions":0)"));
        QCOMPARE(propertyRow(zero, u"Lease Duration Seconds"_s)->value, u"—"_s);
        QVERIFY(!propertyRow(zero, u"Lease Transitions"_s));
        const QString renewed = inspectedAt.addSecs(-90).toString(Qt::ISODate);
        QCOMPARE(propertyRow(zero, u"Renew Time"_s)->value,
                 OBRETime::text(renewed, OBRETime::Style::relative, inspectedAt));
        QCOMPARE(propertyRow(zero, u"Renew Time"_s)->tooltip,
                 std::optional<QString>(OBRETime::text(renewed, OBRETime::Style::full, inspectedAt)));

        const InspectorContent held = contentOfJson<kube::Lease>(
            K8sResource::leases, R"({"metadata":{"name":"l","ownerReferences":[{"kind":"Deployment"},{"kind":"Pod","name":"p","controller":false}]},
                "spec":{"holderIdentity":"scheduler-1_abc","leaseDurationSeconds":15,"leaseTransitions":3}})");
        QCOMPARE(propertyRow(held, u"Holder Identity"_s)->value, u"scheduler-1_abc"_s);
        QVERIFY(propertyRow(held, u"Holder Identity"_s)->monospaced);
        QCOMPARE(propertyRow(held, u"Lease Duration Seconds"_s)->value, u"15"_s);
        QCOMPARE(propertyRow(held, u"Lease Transitions"_s)->value, u"3"_s);
        // The first owner has neither a name nor a controller flag, and the Pod says it is not the
        // controller. The row shows the Deployment, as kind, space and empty name, which is where
        // the trailing space comes from.
        QCOMPARE(propertyRow(held, u"Controlled By"_s)->value, u"Deployment "_s);
        QCOMPARE(propertyRow(held, u"Namespace"_s)->value, u"default"_s);
        QVERIFY(propertyRow(held, u"Namespace"_s)->onTap); // a link to the namespace
        QStringList actions;
        for (const InspectorAction &action : held.header.actions)
            actions << action.id;
        QCOMPARE(actions, (QStringList{u"yaml"_s, u"delete"_s}));
    }

    // A holder or owner that names a node of the cluster links to that node's inspector.
    void holderNodeLink()
    {
        WorkspaceFixture f;
        std::optional<std::pair<K8sResource, QString>> shown;
        // No navigator is set, so the links are drawn as InspLinkRow and report through `inspect`.
        // The next test sets one and gets NodeLink widgets instead.
        K8sInspectorContext context;
        context.clusterId = f.record.id;
        context.store = &f.store;
        context.inspect = [&shown](K8sResource resource, const QString &id) { shown = {resource, id}; };
        // One lease gives both cases: its holder node-a is in the fixture's node list, its owner
        // node-gone is not.
        const InspectorContent content = contentOfJson<kube::Lease>(
            K8sResource::leases,
            R"({"metadata":{"name":"node-a","namespace":"kube-node-lease","ownerReferences":[{"kind":"Node","name":"node-gone","controller":true}]},
                "spec":{"holderIdentity":"node-a","leaseDurationSeconds":40}})",
            context);
        QWidget parent;
        const QList<InspLinkRow *> links = drawnOf<InspLinkRow>(content, parent);
        QCOMPARE(links.size(), 2);
        QCOMPARE(links.at(0)->label()->text(), u"Controlled By"_s);
        QVERIFY(!links.at(0)->isLive()); // no such node: dimmed, does nothing
        QCOMPARE(links.at(1)->label()->text(), u"Holder Identity"_s);
        QVERIFY(links.at(1)->isLive());
        // They stand among the properties with a property's label, live or dimmed.
        for (const InspLinkRow *link : links)
            QCOMPARE(link->label()->color().name().toUpper(), u"#9CA9BD"_s);
        QTest::mouseClick(links.at(0)->value(), Qt::LeftButton);
        QTest::mouseClick(links.at(1)->value(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(shown.has_value(), hang);
        QCOMPARE(shown->first, K8sResource::nodes);
        // The link hands over a list id, not a name, so the node is looked up in the store and its
        // name compared; the test need not know how ids are formed.
        QCOMPARE(kube::nameOrEmpty(f.store.state(f.record.id).list<kube::Node>().find(shown->second)->metadata),
                 u"node-a"_s);
    }

    // In the workspace (a navigator at hand) a holder or owner node is a node link: greyed with
    // its note while the node is not listed, live as soon as the node list has it, and a click
    // opens the node through the navigator, which reveals the inspector.
    void holderNodeLinkFollowsTheNodeList()
    {
        WorkspaceFixture f;
        NotificationCenter center;
        K8sNavigator navigator(f.store, f.inspector, center);
        // Created before the click, since a spy records only signals sent after it was attached.
        QSignalSpy reveals(&center, &NotificationCenter::posted);
        K8sInspectorContext context;
        context.clusterId = f.record.id;
        context.store = &f.store;
        context.navigator = &navigator;
        const InspectorContent content = contentOfJson<kube::Lease>(
            K8sResource::leases,
            R"({"metadata":{"name":"node-a","namespace":"kube-node-lease","ownerReferences":[{"kind":"Node","name":"node-new","controller":true}]},
                "spec":{"holderIdentity":"node-a"}})",
            context);
        QWidget parent;
        const QList<NodeLink *> links = drawnOf<NodeLink>(content, parent);
        QCOMPARE(links.size(), 2);
        NodeLink *owner = links.at(0);
        NodeLink *holder = links.at(1);
        QCOMPARE(qobject_cast<InspNavRow *>(owner->parentWidget())->labelPart()->text(), u"Controlled By"_s);
        QCOMPARE(qobject_cast<InspNavRow *>(holder->parentWidget())->labelPart()->text(), u"Holder Identity"_s);
        QVERIFY(holder->isLive());
        QVERIFY(!owner->isLive());
        QCOMPARE(owner->toolTip(), u"Node 'node-new' not present in cluster state"_s);
        // QColor keeps alpha in 16 bits, so 0.65 comes back as 42598/65535, about 0.650004.
        // QCOMPARE compares floats with a tolerance that lets this pass, and the f suffix gives
        // both sides the same type.
        QCOMPARE(owner->palette().color(QPalette::WindowText).alphaF(), 0.65f);

        // The listing holds the nodes already known plus the new one, as a fresh listing from a
        // cluster would, so node-a stays listed.
        QList<kube::Node> nodes = f.store.state(f.record.id).list<kube::Node>().items();
        nodes.append(decodedObject<kube::Node>(R"({"metadata":{"name":"node-new","uid":"n-new"}})"));
        f.store.mergeListing(f.record.id, nodes);
        // Checked without waiting: the link drawn earlier must have followed the store by the time
        // mergeListing returns.
        QVERIFY(owner->isLive());
        QCOMPARE(owner->toolTip(), u"View node 'node-new'"_s);
        parent.show();
        QTest::mouseClick(owner, Qt::LeftButton);
        QCOMPARE(reveals.count(), 1);
        QCOMPARE(kube::nameOrEmpty(f.inspector.object<kube::Node>()->metadata), u"node-new"_s);
        // The selection is the node's uid, n-new, while the line above compares its name,
        // node-new.
        QCOMPARE(f.inspector.selectedId(), u"n-new"_s);
    }

    // The rows stand on both sides of 1000000000. At that value the class is system-critical, with
    // a grey dot and no Delete; at 999999999 the dot is blue and Delete is there. A missing value
    // reads as 0 and is grey too but keeps Delete, so the dot alone does not tell whether a class
    // can be deleted.
    void priorityClassActions_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("actions");
        // Optional, so that a class with no subtitle differs from one whose subtitle is empty.
        QTest::addColumn<std::optional<QString>>("subtitle");
        QTest::addColumn<QString>("dot");
        QTest::addColumn<QStringList>("rows");

        const QStringList both{u"yaml"_s, u"delete"_s};
        QTest::newRow("system-critical")
            << QByteArray(R"({"metadata":{"name":"system-node-critical"},"value":1000000000,"preemptionPolicy":"Never"})")
            << QStringList{u"yaml"_s} << std::optional<QString>(u"system-critical"_s) << "#6E6E6E"
            << QStringList{u"Value=1000000000"_s, u"Global Default=false"_s, u"Preemption Policy=Never"_s};
        // An empty description gives no Description row, just like a missing one; the "no value"
        // row has a text there and gets the row first.
        QTest::newRow("just below")
            << QByteArray(R"({"metadata":{"name":"high"},"value":999999999,"globalDefault":true,"description":""})")
            << both << std::optional<QString>() << "#3B82F6"
            << QStringList{u"Value=999999999"_s, u"Global Default=true"_s, u"Preemption Policy=PreemptLowerPriority"_s};
        QTest::newRow("no value")
            << QByteArray(R"({"metadata":{"name":"plain"},"description":"Batch work"})") << both
            << std::optional<QString>() << "#6E6E6E"
            << QStringList{u"Description=Batch work"_s, u"Value=0"_s, u"Global Default=false"_s,
                           u"Preemption Policy=PreemptLowerPriority"_s};
    }
    void priorityClassActions()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, actions);
        QFETCH(std::optional<QString>, subtitle);
        QFETCH(QString, dot);
        QFETCH(QStringList, rows);
        const InspectorContent content = contentOfJson<kube::PriorityClass>(K8sResource::priorityClasses, json);
        QStringList ids;
        for (const InspectorAction &action : content.header.actions) {
            ids << action.id;
            if (action.id == u"delete") // the row menu's entry
                QCOMPARE(action.title + u' ' + action.icon.value_or(QString()), u"Delete trash"_s);
        }
        QCOMPARE(ids, actions);
        QCOMPARE(content.header.subtitle, subtitle);
        QCOMPARE(hexOf(content.header.statusDotColor), dot);
        // Skips the first two property rows, which the table does not list. A new row placed above
        // them would shift this comparison.
        QCOMPARE(rowsUnder(content, u"PROPERTIES"_s).mid(2), rows);
        saveContentShot(content, u"inspector-priorityclass-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        // Cluster-wide: its events are not filtered by a namespace, and shown even when there are none.
        for (const InspBlock &block : content.blocks)
            if (const auto *events = std::get_if<InspEventsQuery>(&block)) {
                QCOMPARE(events->namespaceName, QString());
                QVERIFY(events->showEmptyState);
            }
    }

    // Delete names the object in a confirmation, typed on STAGING and PROD, passes the PROD
    // gate there, sends DELETE to the object's own path and leaves an audit record.
    void deleteThroughTheActionService_data()
    {
        QTest::addColumn<EnvironmentID>("environment");
        QTest::addColumn<bool>("lease");
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::optional<QString>>("typed");
        // Counted after two presses, a declined and a confirmed one, so 1 on PROD means that only
        // the confirmed one reached the gate. STAGING asks for a typed phrase but expects 0 here.
        QTest::addColumn<int>("gateAsked");

        // A lease lives in a namespace and has it in its path; a priority class is cluster-wide,
        // so the path below has none.
        const QString leasePath = u"/apis/coordination.k8s.io/v1/namespaces/kube-system/leases/kube-scheduler"_s;
        const QString classPath = u"/apis/scheduling.k8s.io/v1/priorityclasses/batch-low"_s;
        QTest::newRow("lease on DEV") << EnvironmentID::dev << true << leasePath << std::optional<QString>() << 0;
        QTest::newRow("lease on STAGING") << EnvironmentID::staging << true << leasePath
                                          << std::optional<QString>(u"STAGING"_s) << 0;
        QTest::newRow("lease on PROD") << EnvironmentID::prod << true << leasePath << std::optional<QString>(u"PROD"_s)
                                       << 1;
        QTest::newRow("class on DEV") << EnvironmentID::dev << false << classPath << std::optional<QString>() << 0;
        QTest::newRow("class on PROD") << EnvironmentID::prod << false << classPath
                                       << std::optional<QString>(u"PROD"_s) << 1;
    }
    void deleteThroughTheActionService()
    {
        QFETCH(EnvironmentID, environment);
        QFETCH(bool, lease);
        QFETCH(QString, path);
        QFETCH(std::optional<QString>, typed);
        QFETCH(int, gateAsked);
        DeleteWorld w(environment);
        K8sInspectorContext context;
        // The service's client callback answers only for this id; with another one a delete would
        // find no connection.
        context.clusterId = w.record.id;
        const InspectorContent content = lease
            ? contentOfJson<kube::Lease>(K8sResource::leases, leaseJson(5, 15), context)
            : contentOfJson<kube::PriorityClass>(K8sResource::priorityClasses,
                                                 R"({"metadata":{"name":"batch-low"},"value":100})", context);
        const QString kind = lease ? u"Lease"_s : u"PriorityClass"_s;
        const QString name = lease ? u"kube-scheduler"_s : u"batch-low"_s;

        // Declining comes first, while the count of deletes is still 0, so a request sent in spite
        // of the refusal would show at once.
        w.confirmAnswer = false;
        const K8sActionResult declined = w.pressDelete(content);
        QCOMPARE(declined.error().kind, K8sActionError::Kind::notConfirmed);
        QCOMPARE(w.deletes(path), 0);
        QCOMPARE(w.asked.size(), 1);
        // The name may stand in either text; what counts is that the user can see which object is
        // meant.
        QVERIFY(w.asked.first().message.contains(name) || w.asked.first().title.contains(name));
        QCOMPARE(w.asked.first().phrase, typed);

        w.confirmAnswer = true;
        const K8sActionResult done = w.pressDelete(content);
        // The condition keeps error() from being called on a success, which has no error to give.
        QVERIFY2(done, qPrintable(done ? QString() : done.error().description()));
        QCOMPARE(w.deletes(path), 1);
        QCOMPARE(w.gate.reasons.size(), gateAsked); // a declined confirmation never reaches the gate
        QCOMPARE(w.operations.operations().first().title, u"Delete "_s + kind + u' ' + name);

        const QList<AuditEvent> events = w.written.events();
        // Two presses leave two records in the order they were made: the declined one as
        // cancelled, the confirmed one as success.
        QCOMPARE(events.size(), 2);
        QCOMPARE(events.at(0).result, AuditResult::cancelled);
        const AuditEvent &deleted = events.at(1);
        QCOMPARE(deleted.action, u"resource_deleted"_s);
        QCOMPARE(deleted.result, AuditResult::success);
        QCOMPARE(deleted.details.value(u"kind"_s), kind);
        QCOMPARE(deleted.details.value(u"name"_s), name);
        QCOMPARE(deleted.details.value(u"namespace"_s), lease ? u"kube-system"_s : QString());
        QCOMPARE(deleted.details.value(u"cluster"_s), u"shop-east"_s);

        // Disconnected: refused at once, nothing sent.
        w.connected = false;
        // confirmAnswer is still true, so only the missing connection can stop this press. The
        // count of deletes stays at the 1 from before.
        const K8sActionResult offline = w.pressDelete(content);
        QCOMPARE(offline.error().kind, K8sActionError::Kind::notConnected);
        QCOMPARE(w.deletes(path), 1);
    }

    // In the workspace: the panel says when the cluster is not connected, and shows a failed
    // delete's reason.
    void leasePanelInTheWorkspace()
    {
        ServedCluster served;
        WorkspaceFixture f;
        FixtureActions actions(f.store, [&served] { return served.client.get(); });
        const auto lease = decodedObject<kube::Lease>(R"({"metadata":{"name":"node-a","namespace":"kube-node-lease","uid":"l1",
            "creationTimestamp":"2026-11-01T00:00:00Z","ownerReferences":[{"kind":"Node","name":"node-a","controller":true}]},
            "spec":{"holderIdentity":"node-a","leaseDurationSeconds":40,"renewTime":"2026-11-01T00:00:00Z","leaseTransitions":2}})");
        // The upsert only waits in a queue, so it is flushed here for the lease to be in the store
        // before openInInspector asks for it by id.
        f.store.queueUpsert(f.record.id, lease);
        f.store.flushQueuedChanges();
        KubernetesClusterWorkspaceView::Services services = f.services();
        services.actions = &actions.service;
        // Steers only the client that the view gets. The action service has its own callback
        // above, which returns the served client whatever this flag says.
        bool connected = false;
        services.client = [&](const QUuid &) { return connected ? served.client.get() : nullptr; };
        KubernetesClusterWorkspaceView view(f.record.id, services);
        view.resize(1200, 760);
        view.show();
        view.openInInspector(K8sResource::leases, lease.id());
        InspectorPanel *panel = view.inspectorPane()->panel();
        QVERIFY(panel);
        QVERIFY(panel->notice().contains(u"Not connected"_s));
        QCOMPARE(panel->findChildren<NodeLink *>().size(), 2); // owner and holder, both listed nodes
        for (const NodeLink *link : panel->findChildren<NodeLink *>())
            QVERIFY(link->isLive());
        saveShot(*view.inspectorPane(), u"inspector-lease"_s);

        // The served cluster has no such lease: the DELETE fails and the panel says why.
        connected = true;
        const QList<InspHeaderActionButton *> buttons = panel->header()->actionButtons();
        QCOMPARE(buttons.size(), 2);
        QTest::mouseClick(buttons.last(), Qt::LeftButton);
        // The click returns before the confirmation is necessarily asked, so both this and the
        // failure notice are waited for.
        QTRY_COMPARE_WITH_TIMEOUT(actions.asked.size(), 1, hang);
        QVERIFY(actions.asked.first().contains(u"node-a"_s));
        QTRY_VERIFY_WITH_TIMEOUT(panel->notice().contains(u"not found"_s, Qt::CaseInsensitive), hang);
        // The request is recorded by the server even though the object is not there, which lets
        // the path of a failed delete be checked.
        QCOMPARE(served.server.writes.size(), 1);
        QCOMPARE(served.server.writes.first().path, u"/apis/coordination.k8s.io/v1/namespaces/kube-node-lease/leases/node-a"_s);
    }
};

// A class with Q_OBJECT defined in a .cpp file needs moc's output included in that same file,
// after the class; without the include below its meta-object code would be missing.
OBRE_TEST(LeaseAndPriorityClassInspectorTest)
#include "LeaseAndPriorityClassInspectorTest.moc"
