/*
 * Checks how custom-resource definitions become API paths and sorted groups, and how an engine
 * loads them and their instances from Kubernetes servers on loopback. The first tests feed JSON
 * fixtures straight to free functions; the later ones build a Cluster, fill its server, register
 * its client in m_connected and drive an engine. The engine finds clients through lookup(), so a
 * cluster counts as connected only while it is in that map. refresh() returns before the reply
 * arrives, so tests wait for isLoaded() or count loadSettled signals, and fetch instances only
 * after that. Instances are then read back from the engine's cache by cluster, definition and
 * namespace.
 */
#include "KubernetesTestServer.h"
#include "TestRegistry.h"

#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/models/KubeList.h"
#include "kubernetes/workspace/KubernetesCRDEngine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int crdHang = 60'000; // only catches hangs
// The plural and group joined by a dot, which is how the test server's slowResourceMs and
// failResource are keyed here; "widgets.example.com" further down has the same form.
const QString crdResource = u"customresourcedefinitions.apiextensions.k8s.io"_s;

// Goes through JSON text because the decoder takes bytes. A fixture that does not decode ends the
// whole run with qFatal, since QVERIFY cannot be used in a function that returns a value.
kube::CustomResourceDefinition crd(const QJsonObject &json)
{
    auto decoded = kube::decodeObject<kube::CustomResourceDefinition>(QJsonDocument(json).toJson());
    if (!decoded)
        qFatal("fixture definition does not decode");
    return *decoded;
}

// The default name matters to the path tests: with no plural in the spec, "widgets" is taken from
// "widgets.example.com".
QJsonObject definition(const QJsonObject &spec, const QString &name = u"widgets.example.com"_s)
{
    return {{"metadata", QJsonObject{{"name", name}}}, {"spec", spec}};
}

// Keeps the order of the list, which the path tests depend on: the first served version wins, or
// the first of all when none is served.
QJsonArray versions(const QList<std::pair<QString, bool>> &list)
{
    QJsonArray array;
    for (const auto &[name, served] : list)
        array.append(QJsonObject{{"name", name}, {"served", served}});
    return array;
}

// A cluster served on loopback, with a client of it.
struct Cluster {
    // Declared before the client, so it is destroyed after it and the client never outlives the
    // server it talks to.
    KubernetesTestServer server;
    std::unique_ptr<KubernetesAPIClient> client;
    // Random for each cluster, so two clusters in one test get separate entries in m_connected and
    // in the engine's cache.
    QUuid id = QUuid::createUuid();

    // The token the server accepts and the one the client sends must be the same text. The server
    // listens before its base URL is read, so the client is built with the address of a running
    // server.
    Cluster()
    {
        server.bearerTokens << u"token"_s;
        if (!server.listen())
            qFatal("Kubernetes test server did not start");
        KubernetesConnectionParams params;
        params.recordId = id;
        params.serverURL = server.baseUrl();
        params.auth = {KubernetesAuth::BearerToken{u"token"_s}};
        client = std::make_unique<KubernetesAPIClient>(params);
    }
};

QStringList names(const QList<DynamicResource> &resources)
{
    QStringList list;
    for (const DynamicResource &resource : resources)
        list << kube::nameOrEmpty(resource.metadata);
    return list;
}

// Keeps the engine's own order, so comparing the result checks the sorting as well as the
// contents.
QStringList groupIds(const KubernetesCRDEngine &engine)
{
    QStringList ids;
    for (const CRDGroup &group : engine.groups())
        ids << group.id;
    return ids;
}

} // namespace

// The custom-resource engine: instance paths, grouping, and the definitions and instances it
// loads from clusters served on loopback.
class KubernetesCRDEngineTest : public QObject {
    Q_OBJECT

    std::map<QUuid, KubernetesAPIClient *> m_connected;

    // The lambda reads the map each time it is called, not when the engine is built. A test can
    // therefore create an engine first and connect a cluster later by adding it to m_connected;
    // until then the engine gets a null client.
    KubernetesCRDEngine::ClientLookup lookup()
    {
        return [this](const QUuid &id) {
            const auto found = m_connected.find(id);
            return found == m_connected.end() ? nullptr : found->second;
        };
    }

    // Widgets (namespaced, two versions, the first not served) and gadgets (cluster-wide).
    static void serveDefinitions(Cluster &cluster, const QString &tag)
    {
        cluster.server.addCustomResourceDefinition(u"example.com"_s, u"Widget"_s, u"widgets"_s, u"Namespaced"_s,
                                                   {{u"v1beta1"_s, false}, {u"v1"_s, true}});
        cluster.server.addCustomResourceDefinition(u"cert-manager.io"_s, u"Gadget"_s, u"gadgets"_s, u"Cluster"_s);
        // The tag starts the instance names, so a test with two clusters can tell whose instances
        // it got: tag "a" gives "a-a" and "a-b", tag "b" gives "b-a" and "b-b".
        cluster.server.addCustomResource(u"example.com/v1"_s, u"Widget"_s, tag + u"-a"_s, u"team-a"_s);
        cluster.server.addCustomResource(u"example.com/v1"_s, u"Widget"_s, tag + u"-b"_s, u"team-b"_s);
        cluster.server.addCustomResource(u"cert-manager.io/v1"_s, u"Gadget"_s, tag + u"-g"_s);
    }

private slots:
    // Qt Test calls this before each test function and data row. The clusters are locals of the
    // tests, so pointers left in the map would dangle once a test has returned.
    void init() { m_connected.clear(); }

    void resourcePaths_data()
    {
        QTest::addColumn<QJsonObject>("definition");
        QTest::addColumn<QString>("namespaceName"); // "<none>" for no namespace
        QTest::addColumn<QString>("path");
        const QJsonObject names{{"plural", "widgets"}};
        const auto spec = [&](const QString &scope, const QJsonArray &list) {
            return QJsonObject{{"group", "example.com"}, {"scope", scope}, {"names", names}, {"versions", list}};
        };
        const QJsonArray v1 = versions({{u"v1"_s, true}});
        QTest::newRow("namespaced, one namespace") << definition(spec(u"Namespaced"_s, v1)) << u"team-a"_s
                                                   << u"/apis/example.com/v1/namespaces/team-a/widgets"_s;
        // The word "all" stands for every namespace and must not end up in the path as a namespace
        // of that name.
        QTest::newRow("namespaced, all") << definition(spec(u"Namespaced"_s, v1)) << u"all"_s
                                         << u"/apis/example.com/v1/widgets"_s;
        QTest::newRow("namespaced, empty") << definition(spec(u"Namespaced"_s, v1)) << QString()
                                           << u"/apis/example.com/v1/widgets"_s;
        QTest::newRow("namespaced, none") << definition(spec(u"Namespaced"_s, v1)) << u"<none>"_s
                                          << u"/apis/example.com/v1/widgets"_s;
        // A namespace passed for a cluster-wide definition is ignored rather than refused, so
        // callers may hand over whatever namespace is selected.
        QTest::newRow("cluster scope") << definition(spec(u"Cluster"_s, v1)) << u"team-a"_s
                                       << u"/apis/example.com/v1/widgets"_s;
        // The scope is compared exactly: "namespaced" is not "Namespaced", so the definition
        // counts as cluster-wide and team-a drops out of the path.
        QTest::newRow("scope in lower case") << definition(spec(u"namespaced"_s, v1)) << u"team-a"_s
                                             << u"/apis/example.com/v1/widgets"_s;
        QTest::newRow("first served version")
            << definition(spec(u"Cluster"_s, versions({{u"v1beta1"_s, false}, {u"v1"_s, true}}))) << u"<none>"_s
            << u"/apis/example.com/v1/widgets"_s;
        // With nothing served there is still a path, built from v1alpha1 because it stands first
        // in the list, not because of its name.
        QTest::newRow("none served: the first")
            << definition(spec(u"Cluster"_s, versions({{u"v1alpha1"_s, false}, {u"v1beta1"_s, false}})))
            << u"<none>"_s << u"/apis/example.com/v1alpha1/widgets"_s;
        // Neither versions nor scope is given here: the version falls back to v1 and the missing
        // scope counts as cluster-wide.
        QTest::newRow("no versions") << definition(QJsonObject{{"group", "example.com"}, {"names", names}})
                                     << u"<none>"_s << u"/apis/example.com/v1/widgets"_s;
        QTest::newRow("no plural: the name before the first dot")
            << definition(QJsonObject{{"group", "example.com"}}) << u"<none>"_s << u"/apis/example.com/v1/widgets"_s;
        // An empty group means the core API, which lives under /api/v1; joining the parts as for
        // other groups would give /apis//v1.
        QTest::newRow("empty group") << definition(QJsonObject{{"group", ""}, {"names", names}}) << u"<none>"_s
                                     << u"/api/v1/widgets"_s;
    }
    void resourcePaths()
    {
        QFETCH(QJsonObject, definition);
        QFETCH(QString, namespaceName);
        QFETCH(QString, path);
        const std::optional<QString> ns = namespaceName == u"<none>" ? std::nullopt : std::optional(namespaceName);
        QCOMPARE(crdResourcePath(crd(definition), ns), path);
        // The path of a single object is the list's path with the object's name added, so each row
        // checks both forms.
        QCOMPARE(crdResourcePath(crd(definition), ns, u"one"_s), path + u"/one"_s);
    }

    // Groups ascend by code point (upper case first), "unknown" holds definitions without a
    // group, an empty group is a group of its own; definitions ascend by name, stably.
    void grouping()
    {
        // The input is deliberately out of order: issuers comes before certificates within
        // cert-manager.io, and the empty group comes near the end, so an unsorted result would
        // fail.
        const QList<kube::CustomResourceDefinition> list{
            crd(definition({{"group", "cert-manager.io"}}, u"issuers.cert-manager.io"_s)),
            crd(definition({{"group", "argoproj.io"}}, u"rollouts.argoproj.io"_s)),
            crd(definition({{"group", "cert-manager.io"}}, u"certificates.cert-manager.io"_s)),
            crd(definition({}, u"loose"_s)),
            crd(definition({{"group", ""}}, u"empty"_s)),
            crd(definition({{"group", "Zeta.io"}}, u"z.Zeta.io"_s)),
        };
        const QList<CRDGroup> groups = groupCRDs(list);
        QStringList ids;
        for (const CRDGroup &group : groups)
            ids << group.id;
        // 'Z' is 0x5A and 'a' is 0x61, so Zeta.io comes before argoproj.io; ignoring letter case
        // would put it after cert-manager.io. The empty group sorts before all of them and stays
        // apart from "unknown".
        QCOMPARE(ids, (QStringList{QString(), u"Zeta.io"_s, u"argoproj.io"_s, u"cert-manager.io"_s, u"unknown"_s}));
        QCOMPARE(crdName(groups[3].crds[0]), u"certificates.cert-manager.io"_s);
        QCOMPARE(CRDGroupPresentation::of(u"cert-manager.io"_s).displayName, u"cert-manager"_s);
        QCOMPARE(CRDGroupPresentation::of(u"unknown"_s).symbol, u"puzzlepiece.extension"_s);
        QCOMPARE(CRDGroupPresentation::of(u"unknown"_s).color, QColor(0x6B, 0x72, 0x80));
    }

    // Beyond the basic plane a character still sorts by its value, after U+FF21, although its
    // first UTF-16 unit is lower.
    void groupsAndNamesOrderByScalarValue()
    {
        // U+1F600 is stored as the two units D83D DE00. Compared unit by unit, D83D is below FF21
        // and this group would come first; compared by value, 0x1F600 is above 0xFF21 and it comes
        // second.
        const QString astral = QString::fromUcs4(U"\U0001F600.io");
        const QString wide = QString::fromUcs4(U"\uFF21.io");
        const QList<CRDGroup> groups = groupCRDs({crd(definition({{"group", astral}}, u"b"_s + astral)),
                                                  crd(definition({{"group", wide}}, u"a"_s + wide)),
                                                  crd(definition({{"group", wide}}, u"a"_s + astral))});
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups[0].id, wide);
        QCOMPARE(groups[1].id, astral);
        // The same rule inside a group: both names begin with "a", and the next character decides.
        // Comparing UTF-16 units would put the name with U+1F600 first.
        QCOMPARE(crdName(groups[0].crds[0]), u"a"_s + wide);
    }

    void dynamicResources()
    {
        const auto read = [](const char *json) {
            return DynamicResource::fromJson(QJsonDocument::fromJson(json).object());
        };
        const auto numberSpec = read(R"({"metadata": {"name": "w", "uid": "u1"}, "spec": 42})");
        QVERIFY(numberSpec && numberSpec->spec);
        // A spec that is neither an object nor null does not make the read fail: the number 42
        // leaves a spec that is present but holds an empty string.
        QCOMPARE(numberSpec->spec->raw, QJsonValue(QString()));
        QVERIFY(!numberSpec->status);
        QCOMPARE(numberSpec->id(), u"u1"_s);
        const auto nullSpec = read(R"({"spec": null, "status": {"phase": "Ready"}})");
        // An explicit null counts as absent, just like a key that is not there, while the status
        // beside it is still read.
        QVERIFY(nullSpec && !nullSpec->spec && !nullSpec->metadata);
        QCOMPARE(nullSpec->status->raw.toObject().value("phase"_L1).toString(), u"Ready"_s);
        QVERIFY(nullSpec->id() != nullSpec->id()); // no uid: a new id on every read
        // ... in the canonical form every other object's id takes: 36 characters, upper case.
        const QString fresh = nullSpec->id();
        // 32 hex digits and 4 hyphens make 36; the form with braces that QUuid::toString() gives
        // by default would be 38.
        QCOMPARE(fresh.size(), 36);
        QCOMPARE(fresh, fresh.toUpper());
        QVERIFY(!QUuid::fromString(fresh).isNull());
        // Only a missing uid gets a generated id. An empty one is returned as it is.
        QCOMPARE(read(R"({"metadata": {"uid": ""}})")->id(), QString());
    }

    // The instances pane's search: name or namespace ("default" for an instance without one),
    // either letter case, list order kept; only the exact scope "Namespaced" has namespaces.
    void instanceSearchAndScope_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("empty keeps all in order") << QString() << QStringList{"zeta", "alpha", "loose", "bare"};
        QTest::newRow("upper case finds lower case") << u"ALPHA"_s << QStringList{"alpha"};
        // No name contains "team-", so these two rows can only be found through their namespaces,
        // team-b and team-a.
        QTest::newRow("namespace") << u"team-"_s << QStringList{"zeta", "alpha"};
        QTest::newRow("default is the missing namespace") << u"default"_s << QStringList{"loose", "bare"};
        QTest::newRow("nothing") << u"none"_s << QStringList{};
    }
    void instanceSearchAndScope()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, kept);
        const auto instance = [](const char *json) {
            return *DynamicResource::fromJson(QJsonDocument::fromJson(json).object());
        };
        const QList<DynamicResource> list{
            instance(R"({"metadata": {"name": "zeta", "namespace": "team-b"}})"),
            instance(R"({"metadata": {"name": "alpha", "namespace": "team-a"}})"),
            instance(R"({"metadata": {"name": "loose"}})"),
            instance(R"({"metadata": {"name": "bare"}})"),
        };
        QStringList names;
        for (const DynamicResource &resource : filterInstances(list, search))
            names << kube::nameOrEmpty(resource.metadata);
        QCOMPARE(names, kept);

        QVERIFY(crdIsNamespaced(crd(definition({{"scope", "Namespaced"}}))));
        // An empty scope counts as cluster-wide, and so does a missing one, checked after the
        // loop.
        for (const char *scope : {"namespaced", "Cluster", ""})
            QVERIFY2(!crdIsNamespaced(crd(definition({{"scope", scope}}))), scope);
        QVERIFY(!crdIsNamespaced(crd(definition({}))));
    }

    // The definitions load grouped; instances load for every namespace or one, namespaced and
    // cluster-wide; the cache keeps each namespace's list apart.
    void loadsDefinitionsAndInstances()
    {
        Cluster cluster;
        serveDefinitions(cluster, u"w"_s);
        m_connected[cluster.id] = cluster.client.get();
        KubernetesCRDEngine engine(lookup());
        engine.refresh(cluster.id);
        // The macro runs the event loop while it waits, which is what lets the request, the server
        // on the same thread and the reply make progress.
        QTRY_VERIFY_WITH_TIMEOUT(engine.isLoaded(), crdHang);
        QCOMPARE(groupIds(engine), (QStringList{u"cert-manager.io"_s, u"example.com"_s}));
        QCOMPARE(engine.allCRDs().size(), 2);
        QVERIFY(!engine.loadError());

        // Copies, not references, so they stay usable whatever a later refresh does to the
        // engine's groups. The indexes rest on the sorted order: cert-manager.io is 0 and
        // example.com is 1.
        const kube::CustomResourceDefinition widgets = engine.groups()[1].crds[0];
        const kube::CustomResourceDefinition gadgets = engine.groups()[0].crds[0];
        // A list never fetched is reported as no value, which a caller can tell from a fetched
        // list that is empty.
        QVERIFY(!engine.instances(cluster.id, widgets, std::nullopt));
        QCoro::waitFor(engine.fetchInstances(widgets, u"all"_s));
        QCOMPARE(names(*engine.instances(cluster.id, widgets, u"all"_s)), (QStringList{u"w-a"_s, u"w-b"_s}));
        QCoro::waitFor(engine.fetchInstances(widgets, u"team-b"_s));
        QCOMPARE(names(*engine.instances(cluster.id, widgets, u"team-b"_s)), QStringList{u"w-b"_s});
        // Fetched under "all" but read here without a namespace: both name the same cache entry.
        // The fetch for team-b in between has not replaced its two instances with one.
        QCOMPARE(names(*engine.instances(cluster.id, widgets, std::nullopt)), (QStringList{u"w-a"_s, u"w-b"_s}));
        // For a cluster-wide definition the namespace plays no part in the cache either: the list
        // fetched with team-b is found again without one.
        QCoro::waitFor(engine.fetchInstances(gadgets, u"team-b"_s));
        QCOMPARE(names(*engine.instances(cluster.id, gadgets, std::nullopt)), QStringList{u"w-g"_s});

        // Showing the browser again for the same cluster asks nothing more.
        QSignalSpy settled(&engine, &KubernetesCRDEngine::loadSettled);
        engine.refresh(cluster.id);
        // Checked straight after the call, before the event loop turns, so a load that had been
        // started would still show as loading.
        QVERIFY(!engine.isLoading());
        QCOMPARE(settled.size(), 0);
    }

    // Two clusters with the same definition: each keeps its own instances, and switching clusters
    // never shows the first cluster's definitions under the second.
    void twoClustersWithTheSameDefinition()
    {
        Cluster a;
        Cluster b;
        serveDefinitions(a, u"a"_s);
        serveDefinitions(b, u"b"_s);
        // Only b has this definition, so the group ids show whose list the engine holds.
        b.server.addCustomResourceDefinition(u"velero.io"_s, u"Backup"_s, u"backups"_s, u"Namespaced"_s);
        // The delay in milliseconds keeps b's answer away long enough to look at the engine
        // between the two lists.
        b.server.slowResourceMs.insert(crdResource, 300);
        m_connected[a.id] = a.client.get();
        m_connected[b.id] = b.client.get();
        KubernetesCRDEngine engine(lookup());
        engine.refresh(a.id);
        QTRY_VERIFY_WITH_TIMEOUT(engine.isLoaded(), crdHang);
        const kube::CustomResourceDefinition widgets = engine.groups()[1].crds[0];
        QCoro::waitFor(engine.fetchInstances(widgets, std::nullopt));

        engine.refresh(b.id);
        // The old state is dropped within refresh() itself, before any reply, so no event loop
        // turn lies between the call and these checks.
        QVERIFY(!engine.isLoaded());
        QVERIFY(engine.groups().isEmpty()); // not a's while b's list is on its way
        QTRY_VERIFY_WITH_TIMEOUT(engine.isLoaded(), crdHang);
        QCOMPARE(groupIds(engine), (QStringList{u"cert-manager.io"_s, u"example.com"_s, u"velero.io"_s}));
        // No cluster is passed: instances are fetched from the cluster the engine follows, now b,
        // even though this definition was read from a.
        QCoro::waitFor(engine.fetchInstances(widgets, std::nullopt));
        QCOMPARE(names(*engine.instances(b.id, widgets, std::nullopt)), (QStringList{u"b-a"_s, u"b-b"_s}));
        QCOMPARE(names(*engine.instances(a.id, widgets, std::nullopt)), (QStringList{u"a-a"_s, u"a-b"_s}));
    }

    // A load overtaken by a refresh for another cluster publishes nothing when it comes back; a
    // cancelled one leaves no error.
    void overtakenAndCancelledLoadsPublishNothing()
    {
        Cluster a;
        Cluster b;
        serveDefinitions(a, u"a"_s);
        a.server.addCustomResourceDefinition(u"velero.io"_s, u"Backup"_s, u"backups"_s, u"Namespaced"_s);
        // Makes a's answer arrive after b's, although a was asked first. a also has the velero.io
        // group, so publishing its late list would show in the group ids.
        a.server.slowResourceMs.insert(crdResource, 400);
        serveDefinitions(b, u"b"_s);
        m_connected[a.id] = a.client.get();
        m_connected[b.id] = b.client.get();
        KubernetesCRDEngine engine(lookup());
        QSignalSpy settled(&engine, &KubernetesCRDEngine::loadSettled);
        engine.refresh(a.id);
        engine.refresh(b.id);
        QTRY_COMPARE_WITH_TIMEOUT(settled.size(), 2, crdHang);
        // The signal carries the cluster and whether its load was published. b settles first with
        // true; a's overtaken load still settles, with false, so a listener waiting for it is not
        // left hanging.
        QCOMPARE(settled[0], (QVariantList{QVariant::fromValue(b.id), true}));
        QCOMPARE(settled[1], (QVariantList{QVariant::fromValue(a.id), false}));
        QCOMPARE(groupIds(engine), (QStringList{u"cert-manager.io"_s, u"example.com"_s}));
        QCOMPARE(engine.clusterId(), std::optional(b.id));

        a.server.slowResourceMs.remove(crdResource);
        // The refused reply gives the cancelled load an error it could leave behind, which makes
        // the check of loadError() below mean something.
        a.server.failResource.insert(crdResource, 403);
        engine.refresh(a.id);
        engine.cancel();
        QTRY_COMPARE_WITH_TIMEOUT(settled.size(), 3, crdHang);
        QCOMPARE(settled[2][1].toBool(), false);
        QVERIFY(!engine.loadError());
        QVERIFY(!engine.isLoading());
    }

    // A failed load shows its error; the next refresh of the same cluster loads again and
    // clears it. A cluster not connected yet is tried again too.
    void refreshAfterAFailureLoadsAgain()
    {
        Cluster cluster;
        serveDefinitions(cluster, u"w"_s);
        cluster.server.failResource.insert(crdResource, 403);
        KubernetesCRDEngine engine(lookup());
        // lookup() finds no client for the cluster, so no load starts and no error is set.
        engine.refresh(cluster.id); // not connected: nothing happens
        QVERIFY(!engine.isLoading() && !engine.isLoaded() && !engine.loadError());

        m_connected[cluster.id] = cluster.client.get();
        // Created after the first refresh, so the one signal awaited below belongs to the load
        // that fails.
        QSignalSpy settled(&engine, &KubernetesCRDEngine::loadSettled);
        engine.refresh(cluster.id);
        QTRY_COMPARE_WITH_TIMEOUT(settled.size(), 1, crdHang);
        QVERIFY(engine.loadError());
        QVERIFY(!engine.isLoaded());

        cluster.server.failResource.remove(crdResource);
        // The same cluster as before, yet it loads: only a successful load makes a repeated
        // refresh do nothing.
        engine.refresh(cluster.id);
        QTRY_VERIFY_WITH_TIMEOUT(engine.isLoaded(), crdHang);
        QVERIFY(!engine.loadError());
        QCOMPARE(engine.allCRDs().size(), 2);
    }

    // A connection loads the followed cluster again (its last load found it not connected), and
    // the first cluster when none is followed; another cluster's connection leaves it alone.
    void connectionsLoadTheFollowedCluster()
    {
        Cluster a;
        Cluster b;
        serveDefinitions(a, u"a"_s);
        serveDefinitions(b, u"b"_s);
        b.server.addCustomResourceDefinition(u"velero.io"_s, u"Backup"_s, u"backups"_s, u"Namespaced"_s);
        KubernetesCRDEngine engine(lookup());
        // Nothing loads, but the engine remembers a as the cluster to follow;
        // clusterConnected(a.id) below relies on that.
        engine.refresh(a.id); // the browser of a, before a is connected
        QVERIFY(!engine.isLoading() && !engine.isLoaded());

        m_connected[a.id] = a.client.get();
        engine.clusterConnected(a.id);
        QTRY_VERIFY_WITH_TIMEOUT(engine.isLoaded(), crdHang);
        QCOMPARE(groupIds(engine), (QStringList{u"cert-manager.io"_s, u"example.com"_s}));

        m_connected[b.id] = b.client.get();
        QSignalSpy settled(&engine, &KubernetesCRDEngine::loadSettled);
        engine.clusterConnected(b.id);
        // b now has a client, so only the rule that a is followed keeps the engine from loading b.
        QVERIFY(!engine.isLoading());
        QCOMPARE(engine.clusterId(), std::optional(a.id));
        QCOMPARE(groupIds(engine), (QStringList{u"cert-manager.io"_s, u"example.com"_s}));

        // A second engine that has never been refreshed follows no cluster, so the first one to
        // connect becomes its own.
        KubernetesCRDEngine fresh(lookup());
        fresh.clusterConnected(b.id);
        QTRY_VERIFY_WITH_TIMEOUT(fresh.isLoaded(), crdHang);
        QCOMPARE(fresh.clusterId(), std::optional(b.id));
        QCOMPARE(groupIds(fresh), (QStringList{u"cert-manager.io"_s, u"example.com"_s, u"velero.io"_s}));
        // The spy watches the first engine. Waiting for the second one has turned the event loop
        // meanwhile, so a load of b started late by the first would have been counted by now.
        QCOMPARE(settled.size(), 0);
    }

    // A failed instance list keeps the cached one.
    void failedFetchKeepsTheCache()
    {
        Cluster cluster;
        serveDefinitions(cluster, u"w"_s);
        m_connected[cluster.id] = cluster.client.get();
        KubernetesCRDEngine engine(lookup());
        engine.refresh(cluster.id);
        QTRY_VERIFY_WITH_TIMEOUT(engine.isLoaded(), crdHang);
        const kube::CustomResourceDefinition widgets = engine.groups()[1].crds[0];
        QCoro::waitFor(engine.fetchInstances(widgets, std::nullopt));
        cluster.server.failResource.insert(u"widgets.example.com"_s, 500);
        // The log is shared by the whole process, so warnings from earlier fetches have to go
        // before this one's is looked for.
        K8sDebugLog::shared().clear();
        QCoro::waitFor(engine.fetchInstances(widgets, std::nullopt));
        QCOMPARE(names(*engine.instances(cluster.id, widgets, std::nullopt)), (QStringList{u"w-a"_s, u"w-b"_s}));
        // The warning names the error's case and values, not its description.
        const auto warned = std::ranges::find_if(K8sDebugLog::shared().entries(), [](const K8sDebugLog::Entry &e) {
            return e.message.startsWith(u"CRD fetch[widgets.example.com]: "_s);
        });
        QVERIFY(warned != K8sDebugLog::shared().entries().end());
        QCOMPARE(warned->level, K8sDebugLog::Level::warn);
        QVERIFY2(warned->message.startsWith(u"CRD fetch[widgets.example.com]: httpError(500, \""_s), qPrintable(warned->message));

        // A list holding one object that cannot be read fails whole: the cache keeps the last
        // complete list rather than taking the readable rest.
        cluster.server.failResource.remove(u"widgets.example.com"_s);
        // Labels must be a map of strings, so the text given here makes w-c unreadable while w-a
        // and w-b stay readable.
        cluster.server.upsert(QJsonObject{{"apiVersion", "example.com/v1"}, {"kind", "Widget"},
                                          {"metadata", QJsonObject{{"name", "w-c"}, {"namespace", "team-a"},
                                                                   {"labels", "not a map"}}}});
        K8sDebugLog::shared().clear();
        QCoro::waitFor(engine.fetchInstances(widgets, std::nullopt));
        QCOMPARE(names(*engine.instances(cluster.id, widgets, std::nullopt)), (QStringList{u"w-a"_s, u"w-b"_s}));
        // The names above would read the same if w-c had merely been skipped, so it is this
        // warning that shows the fetch failed as a whole.
        QVERIFY(std::ranges::any_of(K8sDebugLog::shared().entries(), [](const K8sDebugLog::Entry &e) {
            return e.level == K8sDebugLog::Level::warn && e.message.startsWith(u"CRD fetch[widgets.example.com]: "_s);
        }));
    }
};

// The moc include below is needed because a class with Q_OBJECT is defined in a source file, and
// it has to come after that class.
OBRE_TEST(KubernetesCRDEngineTest)
#include "KubernetesCRDEngineTest.moc"
