/*
 * Registers a kind at run time and follows its objects from a local API server through the store
 * to the rows of the workspace table. The model says how the JSON is read, the table descriptor
 * turns an object into a row, and the kind descriptor joins both to the API group, version and
 * plural. The registry is shared by the whole process, so the key is obtained through one function
 * that registers on its first call. The test then checks the same two objects as a typed list, as
 * generic rows and as cells of the page's proxy model.
 */
#include "KubernetesTestServer.h"
#include "SaveShot.h"
#include "TestRegistry.h"
#include "kubernetes/models/K8sSection.h"
#include "kubernetes/models/ObjectMeta.h"
#include "kubernetes/runtime/K8sConnectionDiagnostics.h"
#include "kubernetes/store/K8sColumnLayout.h"
#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/store/K8sResourceIdentity.h"
#include "kubernetes/ui/workspace/K8sKindPage.h"
#include "kubernetes/ui/workspace/K8sResourceTableView.h"
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/ui/workspace/K8sWorkspaceToolbar.h"
#include "kubernetes/ui/workspace/KubernetesClusterWorkspaceView.h"
#include "kubernetes/workspace/K8sInspectorStore.h"
#include "kubernetes/workspace/K8sResourceTableModel.h"
#include "kubernetes/workspace/KubernetesPortForwardManager.h"
#include "platform/UserDefaults.h"

#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace obre::test;

namespace {

// A kind only this test knows: its model, its kind file and its registration.
struct Gadget {
    static constexpr auto kind = "Gadget";

    // The spec and its colour are both optional, so the row builder has to cope with either of
    // them missing.
    struct Spec {
        std::optional<QString> colour;
        static constexpr auto fields() { return std::tuple{kube::field("colour", &Spec::colour)}; }
    };

    std::optional<kube::ObjectMeta> metadata;
    std::optional<Spec> spec;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return kube::ageText(metadata, now); }

    // The keys named here have to match what gadgetJson() writes, or the members stay unfilled and
    // the colour column has nothing to show.
    static constexpr auto fields()
    {
        return std::tuple{kube::field("metadata", &Gadget::metadata), kube::field("spec", &Gadget::spec)};
    }
};

K8sKindTable gadgetsTable()
{
    return K8sKindTable::of<Gadget>(
        QStringLiteral("gadgets"), QStringLiteral("No gadgets found"), K8sFilterRule::namespaceAndSearch,
        {kinds::flexName(), kinds::namespaceColumn(), kinds::column("colour", "COLOUR", 100, 60)},
        [](const Gadget &gadget, const QDateTime &) {
            const auto &meta = gadget.metadata;
            K8sRow row = kinds::baseRow(gadget.id(), meta ? meta->name : std::nullopt,
                                        meta ? meta->namespaceName : std::nullopt);
            // Cells are added in the order of the columns above: 0 is the name, 1 the namespace, 2
            // the colour. The test reads the header and the cells by these indexes.
            kinds::add(row, row.name);
            kinds::add(row, row.namespaceName);
            // A missing spec and a missing colour both add an empty cell, so the row still has one
            // cell for each column.
            kinds::add(row, gadget.spec ? gadget.spec->colour.value_or(QString()) : QString());
            return row;
        });
}

K8sKindDescriptor gadgetsKind()
{
    // Group, version and plural are repeated in the test server's addKind() call and in
    // gadgetJson(). The three places have to agree for the store's request to find the objects.
    return describeKind<Gadget>(
        {.api = {QStringLiteral("example.com"), QStringLiteral("v1"), QStringLiteral("gadgets")},
         .logName = QStringLiteral("gadgets"),
         .tier = K8sRefreshTier::further,
         .table = gadgetsTable(),
         .sample = [] { return std::optional<QString>(QStringLiteral("kind: Gadget\n")); },
         .title = QStringLiteral("Gadgets"),
         .icon = QStringLiteral("cube"),
         .section = K8sSection::config});
}

// Registered once for the run, as a kind of the program would be.
K8sResource gadgets()
{
    // The result of add() is dereferenced unchecked, so this has to be the kind's first
    // registration in the process. The static is initialised once, and later calls return the
    // stored key.
    static const K8sResource key = *K8sKindRegistry::shared().add(gadgetsKind())->resource;
    return key;
}

QJsonObject gadgetJson(const QString &name, const QString &colour)
{
    // The uid is built from the name, so different names give different objects: "sprocket"
    // becomes "uid-sprocket".
    return QJsonObject{{"apiVersion", "example.com/v1"},
                       {"kind", "Gadget"},
                       {"metadata", QJsonObject{{"name", name}, {"namespace", "shop"}, {"uid", "uid-" + name}}},
                       {"spec", QJsonObject{{"colour", colour}}}};
}

} // namespace

class RegisteredKindTest : public QObject {
    Q_OBJECT

private slots:
    // A kind registered from outside the built-in ones is a page of its section, is listed by
    // the store's refresh from the API server, and its table shows what the server has.
    void aKindRegisteredLaterIsListedRefreshedAndShown()
    {
        // Has to come before the direct add() below. The other way round, that add() would
        // register the kind and the one inside gadgets() would have no result to dereference.
        const K8sResource key = gadgets();
        QVERIFY(!K8sKindRegistry::shared().add(gadgetsKind())); // once only
        QCOMPARE(title(key), "Gadgets");
        QCOMPARE(k8sResourceFromRaw(u"Gadgets"), key);
        QVERIFY(allK8sResources().contains(key));
        // A kind added later goes to the end of its section.
        QCOMPARE(resources(K8sSection::config).last(), key);
        // The path holds the plural "gadgets", while the identity gives the kind "Gadget"; that
        // step relies on the registration.
        QCOMPARE(k8sResourceIdentity(QStringLiteral("/apis/example.com/v1/namespaces/shop/gadgets/g1")),
                 (K8sResourceIdentityParts{QStringLiteral("Gadget"), QStringLiteral("g1"), QStringLiteral("shop")}));

        KubernetesTestServer server;
        server.bearerTokens << QStringLiteral("token");
        server.addKind(QStringLiteral("example.com"), QStringLiteral("v1"), QStringLiteral("Gadget"),
                       QStringLiteral("gadgets"), true);
        // Both objects are in place before the store connects, so its first refresh can already
        // find them.
        server.upsert(gadgetJson(QStringLiteral("sprocket"), QStringLiteral("red")));
        server.upsert(gadgetJson(QStringLiteral("widget"), QStringLiteral("blue")));
        QVERIFY(server.listen());

        QTemporaryDir dir;
        K8sConnectionDiagnostics diagnostics;
        KubernetesStore store;
        store.load(KubernetesStoreFile(dir.path()));
        KubernetesClusterRecord record;
        record.contextName = QStringLiteral("test");
        record.clusterName = QStringLiteral("test");
        record.serverURL = server.baseUrl().toString();
        store.setClusters({record});
        KubernetesConnectionParams params;
        params.serverURL = server.baseUrl();
        params.auth = {KubernetesAuth::BearerToken{QStringLiteral("token")}};
        KubernetesStore::Environment environment;
        environment.diagnostics = &diagnostics;
        // The lambda refers to the local params and gives the same answer for whichever record is
        // asked about.
        environment.params = [&](const KubernetesClusterRecord &) { return std::optional(params); };
        store.setEnvironment(environment);
        store.connectCluster(record.id, true);
        // Both conditions matter: a refresh time alone would not rule out a refresh still under
        // way, whose results could change while the checks below read them.
        QVERIFY(QTest::qWaitFor(
            [&] { return store.state(record.id).lastRefreshed.has_value() && !store.isRefreshing(record.id); },
            120'000));
        const KubernetesClusterRuntimeState &state = store.state(record.id);
        QCOMPARE(state.list<Gadget>().size(), 2);
        QCOMPARE(state.rows(key).size(), 2);
        QCOMPARE(state.load(key).state, K8sKindLoad::State::loaded);

        K8sInspectorStore inspector(store);
        KubernetesPortForwardManager forwards(
            store, {[](const QUuid &) { return std::optional<QString>(); }, [] { return std::optional<QString>(); }});
        KubernetesClusterWorkspaceView::Services services;
        services.store = &store;
        services.inspector = &inspector;
        services.portForwards = &forwards;
        UserDefaults settings(dir.filePath(QStringLiteral("settings.ini")));
        K8sColumnLayouts columns(settings);
        services.columnLayouts = &columns;
        KubernetesClusterWorkspaceView view(record.id, services);
        view.resize(1200, 760);
        view.state().select(key);
        K8sKindPage *page = view.kindPage(key);
        QVERIFY(page);
        QCOMPARE(view.currentPage(), page);
        const QAbstractItemModel &rows = *page->proxy();
        QCOMPARE(rows.rowCount(), 2);
        QCOMPARE(rows.headerData(2, Qt::Horizontal).toString(), QStringLiteral("COLOUR"));
        QStringList shown;
        // Name and colour are joined, as in "sprocket/red", to prove that they come from the same
        // row. The list is sorted afterwards because the table's row order is not under test.
        for (int row = 0; row < rows.rowCount(); ++row)
            shown << rows.index(row, 0).data().toString() + u'/' + rows.index(row, 2).data().toString();
        shown.sort();
        QCOMPARE(shown, (QStringList{"sprocket/red", "widget/blue"}));
        QCOMPARE(view.toolbar()->countLabel()->text(), QStringLiteral("2"));
        saveShot(view, QStringLiteral("registered-kind-table"));
        // The params are declared after the store and so are destroyed before it; disconnecting
        // here happens while the reference held by the environment is still valid.
        store.disconnectCluster(record.id);
    }
};

OBRE_TEST(RegisteredKindTest)
#include "RegisteredKindTest.moc"
