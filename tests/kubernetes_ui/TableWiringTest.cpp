/*
 * Opens a cluster workspace view over a fixture's store and checks what row clicks, row menu
 * entries and the namespace, search and pod filters do to the tables, the inspector, the drawer
 * and the console. The tests look up a row's uid by name, call the menu entry's handler directly,
 * and read the result back from the view's state, the proxy's rows or the fixture's inspector.
 * Mouse tests send events to the table's viewport, so the view has to be shown before them. Other
 * tests go below the view and check pod scopes, label selectors, filter rules and row wirings
 * directly. The logger is shared by the whole process, so the test that makes the console visible
 * hides it again.
 */
#include "TestRegistry.h"
#include "console/AppLogger.h"
#include "kubernetes/ui/drawer/K8sBottomDrawer.h"
#include "modules/AppStateServices.h"
#include "WorkspaceFixture.h"
#include "kubernetes/models/DaemonSet.h"
#include "kubernetes/models/ClusterRole.h"
#include "kubernetes/models/ClusterRoleBinding.h"
#include "kubernetes/models/Role.h"
#include "kubernetes/models/RoleBinding.h"
#include "kubernetes/models/Ingress.h"
#include "kubernetes/models/ServiceAccount.h"
#include "kubernetes/models/ReplicaSet.h"
#include "kubernetes/ui/workspace/K8sKindPage.h"
#include "kubernetes/ui/sheets/K8sPortForwardsSection.h"
#include "kubernetes/ui/sidebar/KubernetesPortForwardRow.h"
#include "kubernetes/ui/workspace/K8sResourceTableView.h"
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/ui/workspace/K8sWorkspaceToolbar.h"
#include "kubernetes/workspace/K8sPodScope.h"
#include "kubernetes/workspace/K8sResourceTableModel.h"
#include "kubernetes/workspace/K8sRowWiring.h"
#include "kubernetes/workspace/K8sSidebarSelection.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// Walks the proxy's rows, so only rows that pass the current filters count, and maps each one back
// to the source model, where the row data is. The names are sorted, which makes the result
// independent of the table's sort order; expected lists must therefore be written in sorted order.
QStringList shownNames(const K8sKindPage &page)
{
    QStringList names;
    for (int row = 0; row < page.proxy()->rowCount(); ++row)
        names << page.model()->rowAt(page.proxy()->mapToSource(page.proxy()->index(row, 0)).row()).name;
    names.sort();
    return names;
}

// Searches the source model and not the proxy, so a row that a filter hides is still found. When
// two rows share a name, the first one wins. A missing name aborts the whole test process through
// qFatal, which is why nothing is returned after the loop.
QString uidOf(const K8sKindPage &page, const QString &name)
{
    for (int row = 0; row < page.model()->rowCount(); ++row)
        if (page.model()->rowAt(row).name == name)
            return page.model()->rowAt(row).uid;
    qFatal("no row %s", qPrintable(name));
}

// Runs the first entry with this title by calling its handler, without opening a menu. A failed
// check inside this helper returns from the helper only: the test is marked as failed, but the
// calling function goes on with its next line.
void runEntry(const QList<K8sMenuDef> &entries, const QString &title)
{
    for (const K8sMenuDef &entry : entries)
        if (entry.title == title) {
            QVERIFY(entry.handler);
            entry.handler();
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no entry ") + title));
}

// The middle of a row's name cell (not the namespace link, which opens the namespace).
QPoint centreOf(K8sResourceTableView &table, const QString &uid)
{
    // The name column is looked up by kind because its position can differ between tables.
    const int name = kindColumn(table.rows()->kind().resource, QStringLiteral("name"));
    // The uid gives a source row, while the view lays out proxy rows, so the index has to be
    // mapped first. The row must pass the filters, as a hidden one maps to an invalid index with
    // an empty rectangle. The point is in viewport coordinates, so clicks go to the viewport and
    // not to the table.
    const QModelIndex index = table.proxy()->mapFromSource(table.rows()->index(table.rows()->rowOf(uid), name));
    return table.visualRect(index).center();
}

// The titles of the next popup menu, which is closed at once so the caller does not wait.
std::shared_ptr<QStringList> answerNextMenu()
{
    // The list is shared between the caller and the timer's lambda, because it is filled after
    // this function has returned.
    auto titles = std::make_shared<QStringList>();
    // Has to be armed before the event that opens the menu: the timer fires once an event loop
    // runs, which is then the menu's own. If no popup is open at that moment, the list stays
    // empty.
    QTimer::singleShot(0, [titles] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // A marked entry (an icon, a destructive role) is told by a trailing "!".
        for (const QAction *action : menu->actions())
            if (!action->isSeparator())
                *titles << action->text()
                        + (!action->icon().isNull() || action->property("destructive").toBool() ? u"!"_s : QString());
        menu->close();
    });
    return titles;
}

} // namespace

// How a table row is wired: the click selects and inspects, the right click and the "…" show
// the kind's menu, and "View Pods" chooses pods by what they are, not by their names.
class TableWiringTest : public QObject {
    Q_OBJECT

private slots:
    // The fixture's "web" deployment has a neighbour "web-admin" whose pods' names begin
    // with "web": a search for the name lists them, the owner and the selector do not.
    void viewPodsChoosesByNodeOwnerAndSelector()
    {
        WorkspaceFixture f;
        // This pod differs from those of "web" in all that counts: its app label is "web-admin"
        // and its node is node-c. Only its name begins with "web".
        kube::Pod admin = *f.pod(QStringLiteral("cart-5f6d8b7c9-qq4rn"));
        admin.metadata->name = QStringLiteral("web-admin-6c9f7-xk2pq");
        admin.metadata->labels = kube::Labels{{QStringLiteral("app"), QStringLiteral("web-admin")}};
        admin.spec->nodeName = QStringLiteral("node-c");
        // A pod without the selector's labels that the deployment's replica set owns.
        kube::Pod owned = *f.pod(QStringLiteral("db-0"));
        owned.metadata->name = QStringLiteral("web-canary");
        // Without labels no selector can choose this pod, so if it is listed for the deployment,
        // it came through its owner.
        owned.metadata->labels.reset();
        // The owner is the replica set and not the deployment, and it carries no uid, so it is
        // matched by kind and name.
        owned.metadata->ownerReferences =
            QList<kube::OwnerReference>{decodedObject<kube::OwnerReference>(R"({"kind": "ReplicaSet", "name": "web-7d4b9c6f5"})")};
        f.store.queueUpsert(f.record.id, admin);
        f.store.queueUpsert(f.record.id, owned);
        f.store.flushQueuedChanges();
        // The middle link of the chain: the pod "web-canary" names this replica set as its owner,
        // and the replica set names the deployment "web". Without this listing nothing would tie
        // that pod to the deployment.
        f.store.mergeListing(f.record.id, QList<kube::ReplicaSet>{decodedObject<kube::ReplicaSet>(R"({
            "metadata": {"name": "web-7d4b9c6f5", "namespace": "shop",
                         "ownerReferences": [{"kind": "Deployment", "name": "web"}]}})")});

        auto &view = f.open();
        view.state().setFilterText(QStringLiteral("db")); // left over: the chosen pods replace it
        runEntry(view.rowMenu(K8sResource::nodes, uidOf(*view.kindPage(K8sResource::nodes), u"node-a"_s)),
                 QStringLiteral("View Pods on Node"));
        K8sKindPage *pods = view.kindPage(K8sResource::pods);
        // The entry's handler changes the page by itself; the test has not selected the pods.
        QCOMPARE(view.state().selectedResource(), K8sResource::pods);
        QCOMPARE(view.state().filterText(), QString());
        // The pod on node-c is absent, and so are the other pods of "web", which shows that the
        // node decides and not the name.
        QCOMPARE(shownNames(*pods), (QStringList{"cart-5f6d8b7c9-qq4rn", "coredns-76f75df574-4hxbn", "debug-shell",
                                                 "web-7d4b9c6f5-2xkqp"}));
        QVERIFY(view.toolbar()->scopeChip()->isVisibleTo(view.toolbar()));
        QCOMPARE(view.toolbar()->scopeChip()->text(), QStringLiteral("Node node-a"));

        // A pod scheduled there later joins the chosen ones.
        kube::Pod later = *f.pod(QStringLiteral("debug-shell"));
        later.metadata->name = QStringLiteral("later");
        // The copy keeps the node of "debug-shell", which is node-a. Neither the page nor the
        // scope is touched here, so the open table has to pick the pod up from the store's change.
        f.store.queueUpsert(f.record.id, later);
        f.store.flushQueuedChanges();
        QVERIFY(shownNames(*pods).contains(u"later"_s));

        view.state().select(K8sResource::deployments);
        runEntry(view.rowMenu(K8sResource::deployments, uidOf(*view.kindPage(K8sResource::deployments), u"web"_s)),
                 QStringLiteral("View Pods"));
        // "web-canary" can only be here through its replica set, since it has no labels, and
        // "web-admin-6c9f7-xk2pq" is left out although its name begins with "web".
        QCOMPARE(shownNames(*pods), (QStringList{"web-7d4b9c6f5-2xkqp", "web-7d4b9c6f5-9mzlt", "web-canary"}));
        QCOMPARE(view.toolbar()->scopeChip()->text(), QStringLiteral("Deployment shop/web"));
        saveShot(view, QStringLiteral("pods-of-deployment"));

        // The chip lets every pod back; so does coming back to the page from elsewhere.
        QTest::mouseClick(view.toolbar()->scopeChip(), Qt::LeftButton);
        // Ten rows are all the pods of the store, among them the three this test added.
        QCOMPARE(pods->proxy()->rowCount(), 10);
        QVERIFY(!view.toolbar()->scopeChip()->isVisibleTo(view.toolbar()));
        view.state().setPodScope(podsOnNode(QStringLiteral("node-c")));
        QCOMPARE(shownNames(*pods), QStringList{"web-admin-6c9f7-xk2pq"});
        // Leaving the pods page drops the scope, so the way back lists ten rows again and not the
        // single pod of node-c.
        view.state().select(K8sResource::services);
        view.state().select(K8sResource::pods);
        QCOMPARE(pods->proxy()->rowCount(), 10);
    }

    // "Filter to Namespace" sets the window's namespace filter to the row's namespace: the
    // namespaced tables then list that namespace only (an object without one is of "default"),
    // while the namespaces and the cluster-wide tables still list everything.
    void filterToNamespaceNarrowsTheNamespacedTables()
    {
        WorkspaceFixture f;
        // "deployer" has no namespace, so it must vanish under "shop" and show up under "default".
        f.store.mergeListing(f.record.id, QList<kube::ServiceAccount>{
            decodedObject<kube::ServiceAccount>(R"({"metadata": {"name": "builder", "namespace": "shop"}})"),
            decodedObject<kube::ServiceAccount>(R"({"metadata": {"name": "deployer"}})")});
        f.store.mergeListing(f.record.id, QList<kube::ClusterRole>{
            decodedObject<kube::ClusterRole>(R"({"metadata": {"name": "view"}})")});
        // Stands in for the sidebar's selection, so that the test can see the namespace arrive
        // there as well as in the view's own state.
        K8sSidebarSelection pane;
        KubernetesClusterWorkspaceView::Services services = f.services();
        services.pane = &pane;
        f.view = std::make_unique<KubernetesClusterWorkspaceView>(f.record.id, services);
        KubernetesClusterWorkspaceView &view = *f.view;
        // A table takes the filters when it is shown.
        const auto shownOn = [&view](K8sResource resource) {
            view.state().select(resource);
            return shownNames(*view.kindPage(resource));
        };
        // Goes back to the namespaces page each time, which works for a second namespace only
        // because that table is not narrowed by the first one.
        const auto filterTo = [&view](const QString &name) {
            view.state().select(K8sResource::namespaces);
            K8sKindPage *namespaces = view.kindPage(K8sResource::namespaces);
            runEntry(view.rowMenu(K8sResource::namespaces, uidOf(*namespaces, name)), u"Filter to Namespace"_s);
        };
        const QStringList every{"default", "kube-system", "shop"};
        QCOMPARE(shownOn(K8sResource::namespaces), every);

        filterTo(u"shop"_s);
        QCOMPARE(view.state().selectedNamespace(), u"shop"_s);
        QCOMPARE(pane.selectedNamespace(), u"shop"_s);
        QCOMPARE(shownOn(K8sResource::namespaces), every);
        // Both services are in "shop", so the filter keeps them, while "deployer" drops out of the
        // service accounts checked next.
        QCOMPARE(shownOn(K8sResource::services), (QStringList{"db", "web"}));
        QCOMPARE(shownOn(K8sResource::serviceAccounts), QStringList{"builder"});
        // A cluster role belongs to no namespace; under a namespace rule this table would be
        // empty.
        QCOMPARE(shownOn(K8sResource::clusterRoles), QStringList{"view"});

        filterTo(u"default"_s);
        QCOMPARE(pane.selectedNamespace(), u"default"_s);
        // The second choice replaces the first: "builder" of "shop" goes and "deployer" without a
        // namespace comes.
        QCOMPARE(shownOn(K8sResource::serviceAccounts), QStringList{"deployer"});

        // The search narrows the namespaces by name, whatever the letter case.
        view.state().setFilterText(u"SHO"_s);
        // "default" is still the selected namespace here, yet "shop" is found, so the namespaces
        // table follows the search alone.
        QCOMPARE(shownOn(K8sResource::namespaces), QStringList{"shop"});
    }

    // Owners are matched by uid when both sides have one (a recreated workload of the same
    // name owns nothing of its predecessor's), else by kind and name; selectors as the API
    // defines them, an empty one choosing nothing.
    void podScopeRules_data()
    {
        QTest::addColumn<QByteArray>("pod");
        QTest::addColumn<bool>("chosen");
        // Splices the text in after a trailing comma, so it must hold at least one JSON member.
        // The namespace is fixed to "shop", that of the daemon set under test.
        const auto pod = [](const char *meta) {
            return QByteArray(R"({"metadata": {"name": "p", "namespace": "shop", )") + meta + "}}";
        };
        QTest::newRow("owned by uid") << pod(R"("ownerReferences": [{"kind": "DaemonSet", "name": "agent", "uid": "u1"}])") << true;
        // Kind and name agree but u0 is not u1. Both sides have a uid, so there is no falling back
        // to the name.
        QTest::newRow("older owner of the same name")
            << pod(R"("ownerReferences": [{"kind": "DaemonSet", "name": "agent", "uid": "u0"}])") << false;
        // The pod's reference has no uid, so kind and name decide although the daemon set itself
        // has one.
        QTest::newRow("owned by name without uid") << pod(R"("ownerReferences": [{"kind": "DaemonSet", "name": "agent"}])") << true;
        QTest::newRow("other kind of the same name")
            << pod(R"("ownerReferences": [{"kind": "ReplicaSet", "name": "agent"}])") << false;
        // From here on the pods have no owner, so the selector alone decides. Both of its parts
        // must hold: app equals "agent", and tier is one of the listed values.
        QTest::newRow("selector matches") << pod(R"("labels": {"app": "agent", "tier": "node"})") << true;
        // The label app matches, but "edge" is not in the list that holds only "node", so one
        // failing part is enough to refuse the pod.
        QTest::newRow("selector expression fails") << pod(R"("labels": {"app": "agent", "tier": "edge"})") << false;
        QTest::newRow("label of a name-alike") << pod(R"("labels": {"app": "agent-admin", "tier": "node"})") << false;
        // The labels would match; only the namespace "ops" keeps this pod out. It is written in
        // full because the helper above fixes the namespace.
        QTest::newRow("other namespace")
            << QByteArray(R"({"metadata": {"name": "p", "namespace": "ops", "labels": {"app": "agent", "tier": "node"}}})")
            << false;
    }
    void podScopeRules()
    {
        QFETCH(QByteArray, pod);
        QFETCH(bool, chosen);
        KubernetesStore store;
        KubernetesClusterRecord record;
        store.setClusters({record});
        store.mergeListing(record.id, QList<kube::Pod>{decodedObject<kube::Pod>(pod)});
        const auto set = decodedObject<kube::DaemonSet>(R"({
            "metadata": {"name": "agent", "namespace": "shop", "uid": "u1"},
            "spec": {"selector": {"matchLabels": {"app": "agent"},
                                  "matchExpressions": [{"key": "tier", "operator": "In", "values": ["node"]}]}}})");
        const auto scope = podsOfWorkload(K8sResource::daemonSets, &set);
        // A scope is optional, so it is checked before it is dereferenced below.
        QVERIFY(scope);
        // The store holds a single pod, so the number of ids is the answer itself: 1 when chosen,
        // 0 when not.
        QCOMPARE(podIdsInScope(store.state(record.id), *scope).size(), chosen ? 1 : 0);
    }

    void labelSelectors_data()
    {
        QTest::addColumn<QByteArray>("selector");
        QTest::addColumn<bool>("matches");
        // Were this true, a workload with an empty selector would gather every pod of its
        // namespace.
        QTest::newRow("empty chooses nothing") << QByteArray("{}") << false;
        // The labels hold only app=web. NotIn is also met when the key is missing altogether, not
        // just when its value differs.
        QTest::newRow("NotIn absent key") << QByteArray(R"({"matchExpressions": [{"key": "x", "operator": "NotIn", "values": ["1"]}]})") << true;
        QTest::newRow("Exists") << QByteArray(R"({"matchExpressions": [{"key": "app", "operator": "Exists"}]})") << true;
        QTest::newRow("DoesNotExist") << QByteArray(R"({"matchExpressions": [{"key": "app", "operator": "DoesNotExist"}]})") << false;
        // The key app does exist, so the refusal comes from the operator: one that is not known
        // matches nothing instead of being skipped.
        QTest::newRow("unknown operator") << QByteArray(R"({"matchExpressions": [{"key": "app", "operator": "Like"}]})") << false;
        // Values are compared with their letter case, so "Web" does not match "web", unlike the
        // search text, which ignores it.
        QTest::newRow("label value differs") << QByteArray(R"({"matchLabels": {"app": "Web"}})") << false;
    }
    void labelSelectors()
    {
        QFETCH(QByteArray, selector);
        QFETCH(bool, matches);
        const kube::Labels labels{{QStringLiteral("app"), QStringLiteral("web")}};
        QCOMPARE(labelSelectorMatches(decodedObject<kube::LabelSelector>(selector), labels), matches);
    }

    // Every kind's filter rule follows where its objects live: a cluster-scoped kind under a
    // namespace rule would empty its table whenever a namespace is selected, a namespaced kind
    // under the search-only rule would ignore the selection.
    void filterRuleFollowsEachKindsScope()
    {
        // Goes through the registry itself, so a newly registered kind is checked without a change
        // here.
        for (const K8sKindDescriptor *kind : K8sKindRegistry::shared().kinds()) {
            // Without a table there is no filter rule to check, and without an API plural the kind
            // is not taken from the API, so its scope says nothing.
            if (!kind->table || kind->api.plural.isEmpty())
                continue;
            // Services are namespaced and so expect namespaceAndSearch; cluster roles are not and
            // expect searchOnly.
            K8sFilterRule expected = kind->api.namespaced ? K8sFilterRule::namespaceAndSearch : K8sFilterRule::searchOnly;
            // Events and endpoint slices have rules of their own, which replace the one derived
            // from the scope. Another kind with a special rule needs its exception here too.
            if (kind->resource == K8sResource::events)
                expected = K8sFilterRule::events;
            if (kind->resource == K8sResource::endpointSlices)
                expected = K8sFilterRule::serviceSearch;
            QVERIFY2(kind->table->filter == expected, qPrintable(kind->api.plural));
        }
        // Checked by name, so that this rule holds whether or not the loop above skips the kind.
        QCOMPARE(K8sKindRegistry::shared().table(K8sResource::helmReleases)->filter, K8sFilterRule::namespaceAndSearch);
    }

    // A click selects the row and inspects it; a right click shows the kind's menu, the same
    // entries as its "…", all as plain items, and leaves the selection where it was.
    void clickAndRightClick()
    {
        WorkspaceFixture f;
        auto &view = f.open();
        view.state().select(K8sResource::deployments);
        QVERIFY(showWorkspace(view));
        K8sKindPage *page = view.kindPage(K8sResource::deployments);
        K8sResourceTableView &table = *page->table();
        const QString web = uidOf(*page, u"web"_s);
        const QString cart = uidOf(*page, u"cart"_s);

        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, centreOf(table, web));
        QCOMPARE(f.inspector.selectedId(), web);
        // Selected rows are proxy rows, which is what uidAt takes. With nothing selected, value(0)
        // gives an invalid index instead of failing on an empty list.
        QCOMPARE(table.uidAt(table.selectionModel()->selectedRows().value(0).row()), web);

        // Armed before the right click, since sending the menu event below does not return until
        // the menu is closed.
        const auto titles = answerNextMenu();
        const QPoint at = centreOf(table, cart);
        // The button's press and release come before the menu's event, as a real right click.
        QTest::mousePress(table.viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(table.viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, table.viewport()->mapToGlobal(at));
        QApplication::sendEvent(table.viewport(), &rightClick);
        // The right click was on "cart", yet the selected and the inspected row are both still
        // "web".
        QCOMPARE(table.uidAt(table.selectionModel()->selectedRows().value(0).row()), web);
        QCOMPARE(f.inspector.selectedId(), web);
        QStringList expected;
        // Separators are left out on both sides. Since a marked entry would be read as "View
        // Pods!" and not "View Pods", the equal lists also prove that no item has an icon or a
        // destructive role.
        for (const K8sMenuDef &entry : view.rowMenu(K8sResource::deployments, cart))
            if (entry.kind != K8sMenuDef::Kind::separator)
                expected << entry.title;
        QCOMPARE(*titles, expected);
        QVERIFY(titles->contains(u"View Pods"_s));

        // The selection stays with the object when the rows are rebuilt.
        f.store.mergeListing(f.record.id, fixtureObjects<kube::Deployment>(fixtureCluster()));
        view.state().setFilterText(QStringLiteral("w"));
        view.state().setFilterText(QString());
        QCOMPARE(uidOf(*page, u"web"_s), web);
        QCOMPARE(table.uidAt(table.selectionModel()->selectedRows().value(0).row()), web);
    }

    // An ingress row is a row like the others for a click; its web UI opens from the menu or
    // a double click.
    // "Edit" of a row opens the object's YAML in the drawer and shows the window's console;
    // the inspector is left as it was.
    void editOpensTheYamlAndTheConsole()
    {
        WorkspaceFixture f;
        AppStateServices window;
        window.kubernetesStore = &f.store;
        window.logger = &AppLogger::shared();
        KubernetesClusterWorkspaceView::Services services = f.services();
        // Only the console hook comes from the window's services; everything else stays as the
        // fixture provides it.
        services.showConsole = KubernetesClusterWorkspaceView::windowServices(window, {}).showConsole;
        f.view = std::make_unique<KubernetesClusterWorkspaceView>(f.record.id, services);
        KubernetesClusterWorkspaceView &view = *f.view;
        view.resize(1200, 760);
        view.show();
        // Hidden first, so that its being visible at the end can only come from "Edit".
        AppLogger::shared().setVisible(false);
        view.state().select(K8sResource::services);
        // Takes whichever service the store lists first. The expected path is built from that same
        // object, so the test does not depend on which one it is.
        const QString web = f.store.state(f.record.id).list<kube::Service>().begin()->id();
        const kube::Service &service = *f.store.state(f.record.id).list<kube::Service>().begin();
        runEntry(view.rowMenu(K8sResource::services, web), QStringLiteral("Edit"));
        QVERIFY(f.store.isDrawerOpen());
        QCOMPARE(view.drawer()->tab(), K8sDrawerTab::yaml);
        const auto &session = f.store.activeYAMLSession();
        QVERIFY(session);
        QCOMPARE(session->clusterId, f.record.id);
        // For a service "web" in "shop" this gives /api/v1/namespaces/shop/services/web.
        QCOMPARE(session->path, QStringLiteral("/api/v1/namespaces/") + kube::namespaceOrDefault(service.metadata)
                     + QStringLiteral("/services/") + kube::nameOrEmpty(service.metadata));
        QVERIFY(!f.inspector.inspected());
        QVERIFY(AppLogger::shared().isVisible());
        // The logger outlives this test, so its visibility is put back for those that run after
        // it.
        AppLogger::shared().setVisible(false);
    }

    // The access kinds' "Edit" opens their object too, an object without namespace in "default".
    void editOpensAccessObjects_data()
    {
        QTest::addColumn<int>("resource");
        QTest::addColumn<QString>("path");
        // A cluster-wide object has no namespaces segment in its path, while the roles below get
        // "default" because their object names no namespace.
        QTest::newRow("cluster role") << int(K8sResource::clusterRoles)
                                      << u"/apis/rbac.authorization.k8s.io/v1/clusterroles/admin"_s;
        QTest::newRow("cluster role binding") << int(K8sResource::clusterRoleBindings)
                                              << u"/apis/rbac.authorization.k8s.io/v1/clusterrolebindings/admin"_s;
        QTest::newRow("role without namespace") << int(K8sResource::roles)
                                                << u"/apis/rbac.authorization.k8s.io/v1/namespaces/default/roles/admin"_s;
        QTest::newRow("role binding") << int(K8sResource::roleBindings)
                                      << u"/apis/rbac.authorization.k8s.io/v1/namespaces/default/rolebindings/admin"_s;
    }

    void editOpensAccessObjects()
    {
        QFETCH(int, resource);
        QFETCH(QString, path);
        WorkspaceFixture f;
        // One JSON text serves all four kinds. As they share the name "admin", a session opened
        // for the wrong kind would show in the path.
        const char *admin = R"({"metadata": {"name": "admin"}})";
        f.store.mergeListing(f.record.id, QList<kube::ClusterRole>{decodedObject<kube::ClusterRole>(admin)});
        f.store.mergeListing(f.record.id, QList<kube::ClusterRoleBinding>{decodedObject<kube::ClusterRoleBinding>(admin)});
        f.store.mergeListing(f.record.id, QList<kube::Role>{decodedObject<kube::Role>(admin)});
        f.store.mergeListing(f.record.id, QList<kube::RoleBinding>{decodedObject<kube::RoleBinding>(admin)});
        f.view = std::make_unique<KubernetesClusterWorkspaceView>(f.record.id, f.services());
        KubernetesClusterWorkspaceView &view = *f.view;
        // The resource comes from the data table as an int and is cast back to the enum at each
        // use.
        view.state().select(K8sResource(resource));
        runEntry(view.rowMenu(K8sResource(resource), uidOf(*view.kindPage(K8sResource(resource)), u"admin"_s)),
                 u"Edit"_s);
        QVERIFY(f.store.isDrawerOpen());
        const auto &session = f.store.activeYAMLSession();
        QVERIFY(session);
        QCOMPARE(session->clusterId, f.record.id);
        QCOMPARE(session->path, path);
    }

    void ingressWebUIFromClickOrMenu()
    {
        WorkspaceFixture f;
        f.store.mergeListing(f.record.id, fixtureObjects<kube::Ingress>(fixtureCluster()));
        QStringList opened;
        // The services are adjusted in a lambda that is called on the spot, because the hook has
        // to be in place when the view is built.
        f.view = std::make_unique<KubernetesClusterWorkspaceView>(f.record.id, [&] {
            auto services = f.services();
            // Notes the ingress's name instead of opening anything, so the length of the list is
            // the number of times the web UI was asked for.
            services.openWebUI = [&opened](const kube::Ingress &ingress, const QUuid &) {
                opened << kube::nameOrEmpty(ingress.metadata);
            };
            return services;
        }());
        auto &view = *f.view;
        view.resize(1200, 760);
        view.show();
        view.state().select(K8sResource::ingresses);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        K8sKindPage *page = view.kindPage(K8sResource::ingresses);
        K8sResourceTableView &table = *page->table();
        const QString web = uidOf(*page, u"web"_s);

        // A click opens the address and leaves the highlight and the inspector alone.
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, centreOf(table, web));
        QCOMPARE(opened, QStringList{u"web"_s});
        QVERIFY(f.inspector.selectedId().isEmpty());
        QVERIFY(!f.inspector.inspected());
        QVERIFY(table.selectionModel()->selectedRows().isEmpty());
        // A double click is one click, not two.
        const QPoint at = centreOf(table, web);
        // The event order of a real double click: press, release, double click, release. The count
        // goes from 1 to 2, so the second half must not open the address again.
        QTest::mousePress(table.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(table.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(table.viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(opened.size(), 2);
        runEntry(view.rowMenu(K8sResource::ingresses, web), QStringLiteral("Open Web UI"));
        QCOMPARE(opened.size(), 3);
        // As a click on an ingress opens its address, this entry is the way to the inspector, and
        // it must not raise the count.
        runEntry(view.rowMenu(K8sResource::ingresses, web), QStringLiteral("Show Details"));
        QCOMPARE(f.inspector.selectedId(), web);

        // Other kinds have no web UI: a click inspects.
        view.state().select(K8sResource::services);
        K8sResourceTableView &services = *view.kindPage(K8sResource::services)->table();
        QTest::mouseClick(services.viewport(), Qt::LeftButton, {}, centreOf(services, services.uidAt(0)));
        // Still 3, so the click on a service did not reach the web UI hook.
        QCOMPARE(opened.size(), 3);
        QCOMPARE(f.inspector.inspected()->resource, K8sResource::services);
    }

    // Rows of the kinds without a click action: a click neither highlights them nor touches
    // the inspector; their menu stays.
    void quietKindsIgnoreAClick()
    {
        WorkspaceFixture f;
        auto &view = f.open();
        view.resize(1200, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.state().select(K8sResource::deployments);
        K8sResourceTableView &maps = *view.kindPage(K8sResource::deployments)->table();
        QVERIFY(maps.proxy()->rowCount() > 0);
        // A deployment is inspected first, so that the inspector holds something a click on a
        // quiet row could wrongly replace or clear.
        QTest::mouseClick(maps.viewport(), Qt::LeftButton, {}, maps.visualRect(maps.proxy()->index(0, 1)).center());
        const QString inspectedId = f.inspector.selectedId();
        QVERIFY(!inspectedId.isEmpty());
        view.state().select(K8sResource::events);
        K8sResourceTableView &secrets = *view.kindPage(K8sResource::events)->table();
        // Without a row the click below would hit empty ground and the test would pass without
        // proving anything.
        QVERIFY(secrets.proxy()->rowCount() > 0);
        QTest::mouseClick(secrets.viewport(), Qt::LeftButton, {}, secrets.visualRect(secrets.proxy()->index(0, 1)).center());
        QCOMPARE(f.inspector.selectedId(), inspectedId);
        QCOMPARE(f.inspector.inspected()->resource, K8sResource::deployments);
        QVERIFY(secrets.selectionModel()->selectedRows().isEmpty());
        QVERIFY(!view.rowMenu(K8sResource::events, secrets.uidAt(0)).isEmpty());
        // The remaining quiet kinds are checked in the built-in wirings directly, which needs no
        // rows of those kinds.
        const K8sRowWirings wirings = K8sRowWirings::builtIn();
        for (const K8sResource quiet : {K8sResource::pvcs, K8sResource::pvs, K8sResource::secrets, K8sResource::events,
                                        K8sResource::runtimeClasses, K8sResource::storageClasses,
                                        K8sResource::mutatingWebhooks, K8sResource::validatingWebhooks})
            QCOMPARE(wirings.click(quiet), K8sRowClick::none);
        // The counterpart: kinds that do act on a click, so a wiring table that answered none for
        // everything would fail.
        QCOMPARE(wirings.click(K8sResource::configMaps), K8sRowClick::inspect);
        QCOMPARE(wirings.click(K8sResource::ingresses), K8sRowClick::webUI);
    }

    // A row's scale entry does what the kind's registered wiring makes of the row, and nothing
    // when the kind has no such entry.
    void rowHooksComeFromTheKindsWiring()
    {
        WorkspaceFixture f;
        KubernetesClusterWorkspaceView::Services services = f.services();
        // Empty wirings in place of the built-in ones.
        services.rowWirings = K8sRowWirings();
        KubernetesClusterWorkspaceView bare(f.record.id, services);
        const QString web = uidOf(*bare.kindPage(K8sResource::deployments), u"web"_s);
        // The entry is in the menu and has a handler even without a wiring, but running it must
        // leave no pending scale.
        runEntry(bare.rowMenu(K8sResource::deployments, web), QStringLiteral("Scale…"));
        QVERIFY(!bare.pendingScale());

        K8sRowWiring deployments;
        // The hook gets the object as an untyped pointer along with its row. The suffix and the 7
        // are made up here, so finding them in the pending scale proves that it came from this
        // hook and not from the deployment.
        deployments.scale = [](const void *, const K8sRow &row) {
            PendingScale pending;
            pending.kind = QStringLiteral("Deployment");
            pending.name = row.name + u"-registered"_s;
            pending.current = 7;
            return std::optional(pending);
        };
        services.rowWirings.add(K8sResource::deployments, std::move(deployments));
        // A second view over the same store, so the uid found through the first one is valid here
        // as well.
        KubernetesClusterWorkspaceView wired(f.record.id, services);
        runEntry(wired.rowMenu(K8sResource::deployments, web), QStringLiteral("Scale…"));
        QVERIFY(wired.pendingScale());
        QCOMPARE(wired.pendingScale()->name, u"web-registered"_s);
        QCOMPARE(wired.pendingScale()->current, 7);
    }

    // The port-forward list of a workspace holds its own cluster's forwards only.
    void portForwardsOfThisClusterOnly()
    {
        WorkspaceFixture f;
        KubernetesClusterRecord other;
        other.contextName = other.clusterName = QStringLiteral("staging");
        // Both clusters have to be known to the store, so that the empty list below is due to the
        // filtering by cluster and not to a missing record.
        f.store.setClusters({f.record, other});
        QVERIFY(f.forwards.add(other, {QString(), QStringLiteral("18081"), QStringLiteral("80"), QStringLiteral("shop"),
                                       QStringLiteral("service"), QStringLiteral("api")}));
        auto &view = f.open();
        view.state().select(K8sResource::portForwards);
        auto *section = qobject_cast<K8sPortForwardsSection *>(view.currentPage());
        QVERIFY(section);
        // The forward of "staging" exists already, but it must not get a row in this workspace.
        QCOMPARE(section->findChildren<KubernetesPortForwardRow *>().size(), 0);
        // Only a visible label counts, so the text may stay in the section as a hidden widget once
        // there is a row.
        const auto emptyText = [section] {
            for (const QLabel *label : section->findChildren<QLabel *>())
                if (label->text() == u"No port forwards configured" && label->isVisibleTo(section))
                    return true;
            return false;
        };
        QVERIFY(emptyText());
        saveShot(view, QStringLiteral("port-forwards-empty"));
        // Added while the section is open, which has to notice it without being selected again.
        // The local port differs from that of the other forward.
        QVERIFY(f.forwards.add(f.record, {QString(), QStringLiteral("18080"), QStringLiteral("80"),
                                          QStringLiteral("shop"), QStringLiteral("service"), QStringLiteral("web")}));
        // Polled, since the rows may be rebuilt only after the event loop has run.
        QTRY_COMPARE(section->findChildren<KubernetesPortForwardRow *>().size(), 1);
        QTRY_VERIFY(!emptyText());
        saveShot(view, QStringLiteral("port-forwards-one"));
    }
};

OBRE_TEST(TableWiringTest)

#include "TableWiringTest.moc"
