#include "TestRegistry.h"
#include "WorkspaceFixture.h"
#include "kubernetes/models/ClusterRole.h"
#include "kubernetes/models/ConfigMap.h"
#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/models/Role.h"
#include "kubernetes/ui/workspace/K8sKindPage.h"
#include "kubernetes/ui/inspector/InspLinkRow.h"
#include "kubernetes/ui/inspector/InspText.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"
#include "kubernetes/ui/inspector/K8sNavLinks.h"
#include "kubernetes/ui/workspace/K8sResourceTableView.h"
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/workspace/ConfigMapInspectorState.h"
#include "kubernetes/workspace/K8sNavigation.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include "platform/NotificationCenter.h"

#include <QSignalSpy>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QTest>

using namespace obre;
using namespace Qt::StringLiterals;
using namespace obre::test;

namespace navtest {

// The small cluster with a few objects whose names repeat across kinds and namespaces.
struct NavFixture {
    WorkspaceFixture f;
    NavFixture()
    {
        f.store.mergeListing(f.record.id,
                             QList<kube::Pod>{decodedObject<kube::Pod>(R"({"metadata":{"name":"loose","uid":"p-loose"}})"),
                                              decodedObject<kube::Pod>(R"({"metadata":{"name":"twin","namespace":"shop",
                                                                   "uid":"p-twin-1"}})"),
                                              decodedObject<kube::Pod>(R"({"metadata":{"name":"twin","namespace":"shop",
                                                                   "uid":"p-twin-2"}})")});
        f.store.mergeListing(f.record.id, QList<kube::Role>{decodedObject<kube::Role>(
                                              R"({"metadata":{"name":"reader","namespace":"shop","uid":"r1"}})")});
        f.store.mergeListing(f.record.id, QList<kube::ClusterRole>{decodedObject<kube::ClusterRole>(
                                              R"({"metadata":{"name":"admin","uid":"cr1"}})")});
    }
    const KubernetesClusterRuntimeState &state() const { return f.store.state(f.record.id); }
    QString idOf(const std::optional<K8sInspectedObject> &found) const { return found ? found->id : QString(); }
};

void addNode(NavFixture &n, const char *name)
{
    QList<kube::Node> nodes;
    for (const kube::Node &node : n.state().list<kube::Node>())
        nodes.append(node);
    nodes.append(decodedObject<kube::Node>(QByteArray(R"({"metadata":{"name":")") + name + R"("}})"));
    n.f.store.mergeListing(n.f.record.id, nodes);
}


// Links resolve in the live state of their cluster and open only what is there.
class NavigationTest : public QObject {
    Q_OBJECT

private slots:
    // Which object a reference leads to: found, unknown, another namespace, another case.
    void resolution()
    {
        NavFixture n;
        const QUuid id = n.f.record.id;
        const auto &state = n.state();
        const auto shopNamespace = k8sref::namespaceNamed(state, id, QStringLiteral("shop"));
        QVERIFY(shopNamespace);
        QCOMPARE(shopNamespace->resource, K8sResource::namespaces);
        QCOMPARE(shopNamespace->clusterId, id);
        // An unknown namespace opens nothing (no made-up namespace).
        QVERIFY(!k8sref::namespaceNamed(state, id, QStringLiteral("ghost")));
        QVERIFY(!k8sref::namespaceNamed(state, id, QString()));
        QVERIFY(k8sref::nodeNamed(state, id, QStringLiteral("node-a")));
        QVERIFY(!k8sref::nodeNamed(state, id, QStringLiteral("NODE-A")));
        // A cluster without state resolves nothing.
        QVERIFY(!k8sref::nodeNamed(n.f.store.state(QUuid::createUuid()), id, QStringLiteral("node-a")));

        // A pod without a namespace lives in "default".
        QCOMPARE(n.idOf(k8sref::owner(state, id, QStringLiteral("Pod"), QStringLiteral("loose"),
                                      QStringLiteral("default"))),
                 "p-loose");
        QVERIFY(!k8sref::owner(state, id, QStringLiteral("Pod"), QStringLiteral("loose"), QString()));
        QVERIFY(!k8sref::owner(state, id, QStringLiteral("Pod"), QStringLiteral("db-0"), QStringLiteral("default")));
        // Two objects of one name and namespace: the first in the list's order.
        QString firstTwin;
        for (const kube::Pod &pod : state.list<kube::Pod>())
            if (firstTwin.isEmpty() && kube::nameOrEmpty(pod.metadata) == u"twin")
                firstTwin = pod.id();
        QCOMPARE(n.idOf(k8sref::owner(state, id, QStringLiteral("Pod"), QStringLiteral("twin"), QStringLiteral("shop"))),
                 firstTwin);
        QVERIFY(!k8sref::owner(state, id, QStringLiteral("pod"), QStringLiteral("loose"), QStringLiteral("default")));
        QVERIFY(!k8sref::owner(state, id, QStringLiteral("Service"), QStringLiteral("web"), QStringLiteral("shop")));
        QVERIFY(k8sref::owner(state, id, QStringLiteral("Deployment"), QStringLiteral("web"), QStringLiteral("shop")));

        QVERIFY(k8sref::role(state, id, QStringLiteral("Role"), QStringLiteral("reader"), QStringLiteral("shop")));
        QVERIFY(!k8sref::role(state, id, QStringLiteral("Role"), QStringLiteral("reader"), QString()));
        QVERIFY(k8sref::role(state, id, QStringLiteral("ClusterRole"), QStringLiteral("admin"), QString()));
        QVERIFY(k8sref::role(state, id, QStringLiteral("ClusterRole"), QStringLiteral("admin"), QStringLiteral("x")));
        QVERIFY(!k8sref::role(state, id, QStringLiteral("Role"), QStringLiteral("admin"), QString()));
        QVERIFY(k8sref::service(state, id, QStringLiteral("web"), QStringLiteral("shop")));
        QVERIFY(!k8sref::service(state, id, QStringLiteral("web"), QStringLiteral("default")));
        QVERIFY(!k8sref::service(state, id, QString(), QStringLiteral("shop")));
    }

    // An open puts the object in the inspector and asks for the inspector once; a miss
    // leaves the inspector as it was and asks for nothing.
    void openAndReveal()
    {
        NavFixture n;
        NotificationCenter center;
        K8sNavigator navigator(n.f.store, n.f.inspector, center);
        QSignalSpy reveals(&center, &NotificationCenter::posted);
        QVERIFY(navigator.openNodeReference(QStringLiteral("node-b"), n.f.record.id));
        QCOMPARE(reveals.count(), 1);
        // The workspace hears the name; the post carries nothing else.
        QCOMPARE(reveals.first().at(0).toString(), QStringLiteral("OBRE.k8sRevealInspector"));
        QVERIFY(reveals.first().at(1).toMap().isEmpty());
        QVERIFY(n.f.inspector.object<kube::Node>());
        QCOMPARE(kube::nameOrEmpty(n.f.inspector.object<kube::Node>()->metadata), "node-b");

        QVERIFY(!navigator.openNamespaceReference(QString(), n.f.record.id));
        QVERIFY(!navigator.openNodeReference(QStringLiteral("node-z"), n.f.record.id));
        QVERIFY(!navigator.openOwnerReference(QStringLiteral("deployment"), QStringLiteral("web"),
                                              QStringLiteral("shop"), n.f.record.id));
        QCOMPARE(reveals.count(), 1);
        QVERIFY(n.f.inspector.object<kube::Node>());

        QVERIFY(navigator.openNamespaceReference(QStringLiteral("shop"), n.f.record.id));
        QVERIFY(navigator.openNamespaceReference(QStringLiteral("shop"), n.f.record.id));
        QCOMPARE(reveals.count(), 3);
        QVERIFY(!n.f.inspector.object<kube::Node>());
        QCOMPARE(kube::nameOrEmpty(n.f.inspector.object<kube::KubeNamespace>()->metadata), "shop");

        // A namespace the state does not list (or a cluster without state) still opens, by its
        // name and as active, and highlights no row; each open picks a fresh selection.
        for (const QUuid &cluster : {n.f.record.id, QUuid::createUuid()}) {
            QVERIFY(navigator.openNamespaceReference(QStringLiteral("ghost"), cluster));
            const QString firstSelection = n.f.inspector.selectedId();
            QVERIFY(navigator.openNamespaceReference(QStringLiteral("ghost"), cluster));
            QVERIFY(n.f.inspector.selectedId() != firstSelection);
            const auto *ghost = n.f.inspector.object<kube::KubeNamespace>();
            QVERIFY(ghost);
            QVERIFY(ghost == n.f.inspector.objectPointer());
            QCOMPARE(kube::nameOrEmpty(ghost->metadata), "ghost");
            QCOMPARE(ghost->status->phase.value_or(QString()), "Active");
            for (const kube::KubeNamespace &listed : n.state().list<kube::KubeNamespace>())
                QVERIFY(listed.id() != n.f.inspector.selectedId());
        }
        QCOMPARE(reveals.count(), 7);
        // A listed namespace opened afterwards is the store's own object again.
        QVERIFY(navigator.openNamespaceReference(QStringLiteral("shop"), n.f.record.id));
        QCOMPARE(n.f.inspector.object<kube::KubeNamespace>(),
                 n.state().list<kube::KubeNamespace>().find(n.f.inspector.inspected()->id));

        // A workload, role, account or service reference opens its object but leaves the
        // highlighted row (here the namespace's) as it is.
        const QString highlighted = n.f.inspector.selectedId();
        QVERIFY(navigator.openOwnerReference(QStringLiteral("Deployment"), QStringLiteral("web"),
                                             QStringLiteral("shop"), n.f.record.id));
        QVERIFY(n.f.inspector.object<kube::Deployment>());
        QCOMPARE(n.f.inspector.selectedId(), highlighted);
        QVERIFY(navigator.openServiceReference(QStringLiteral("web"), QStringLiteral("shop"), n.f.record.id));
        QCOMPARE(n.f.inspector.selectedId(), highlighted);
    }

    // A click on a row's namespace opens the namespace and shows the inspector; a click on
    // its name still opens the row's own object.
    void namespaceCellClick()
    {
        WorkspaceFixture f;
        auto &view = f.open();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.state().select(K8sResource::pods);
        K8sKindPage *page = view.kindPage(K8sResource::pods);
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->proxy()->rowCount() > 0, hang);
        K8sResourceTableView *table = page->table();
        const auto &columns = page->proxy()->sourceModel()->columnCount();
        int namespaceColumn = -1;
        for (int c = 0; c < columns; ++c)
            if (page->proxy()->headerData(c, Qt::Horizontal).toString() == u"NAMESPACE")
                namespaceColumn = c;
        QVERIFY(namespaceColumn >= 0);
        const QModelIndex cell = page->proxy()->index(0, namespaceColumn);
        const QString namespaceName = cell.data().toString();
        QCOMPARE(cell.data(Qt::ToolTipRole).toString(), QStringLiteral("Open namespace '%1'").arg(namespaceName));
        QCOMPARE(cell.data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("Namespace %1, open inspector").arg(namespaceName));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
        QCOMPARE(f.inspectorShown, 1);
        QVERIFY(f.inspector.object<kube::KubeNamespace>());
        QCOMPARE(kube::nameOrEmpty(f.inspector.object<kube::KubeNamespace>()->metadata), namespaceName);
    }

    // The inspector's links: a row whose value opens its object, a namespace with its menu,
    // and a node link that is live only while the node is listed.
    void inspectorLinks()
    {
        NavFixture n;
        const QUuid id = n.f.record.id;
        NotificationCenter center;
        K8sNavigator navigator(n.f.store, n.f.inspector, center);
        QSignalSpy reveals(&center, &NotificationCenter::posted);
        QWidget panel;
        auto *column = new QVBoxLayout(&panel);
        int taps = 0;
        auto *row = new InspNavRow(QStringLiteral("Namespace"), QStringLiteral("shop"), QColor(0x3B, 0x82, 0xF6),
                                   [&] { ++taps; }, &panel);
        auto *space = new NamespaceLink(QStringLiteral("shop"), id, navigator, &panel);
        // A name wider than the row keeps its head and its tail.
        const QString longName = u"payments-"_s + QString(80, u'x') + u"-canary"_s;
        auto *longRow = new InspNavRow(QStringLiteral("Namespace"), longName, QColor(0x3B, 0x82, 0xF6), [] {}, &panel);
        auto *longLink = new InspNavRow(QStringLiteral("Namespace"), new NamespaceLink(longName, id, navigator), &panel);
        auto *present = new NodeLink(QStringLiteral("node-a"), id, navigator, n.f.store, &panel);
        auto *absent = new NodeLink(QStringLiteral("node-c"), id, navigator, n.f.store, &panel);
        for (QWidget *widget : {static_cast<QWidget *>(row), static_cast<QWidget *>(space),
                                static_cast<QWidget *>(longRow), static_cast<QWidget *>(longLink),
                                static_cast<QWidget *>(present), static_cast<QWidget *>(absent)})
            column->addWidget(widget);
        panel.resize(360, 220);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        for (InspNavRow *shortened : {longRow, longLink}) {
            const QString shown = shortened->valuePart()->shownText();
            QVERIFY2(shown.startsWith(u"payments-"_s) && shown.endsWith(u"-canary"_s) && shown.contains(u'\u2026'),
                     qPrintable(shown));
            QVERIFY(shortened->width() <= panel.width());
        }

        QTest::mouseClick(row->labelPart(), Qt::LeftButton);
        QCOMPARE(taps, 0); // the label is no link
        QTest::mouseClick(row->valuePart(), Qt::LeftButton);
        QCOMPARE(taps, 1);
        // A property row whose value opens an object announces the value, not the label, as a link.
        InspLinkRow service(QStringLiteral("Service"), QStringLiteral("Service/web"), true, [] {});
        QCOMPARE(service.value()->accessibleDescription(), "link");
        QCOMPARE(service.label()->accessibleDescription(), QString());
        QCOMPARE(row->valuePart()->accessibleDescription(), "link");

        QCOMPARE(space->toolTip(), "View namespace 'shop'");
        QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
        space->menuActions().at(0)->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), "shop");
        QTest::mouseClick(space, Qt::LeftButton);
        QCOMPARE(reveals.count(), 1);
        QCOMPARE(kube::nameOrEmpty(n.f.inspector.object<kube::KubeNamespace>()->metadata), "shop");

        QVERIFY(present->nodeExists() && !absent->nodeExists());
        // A cluster without state has no nodes.
        QVERIFY(!NodeLink(QStringLiteral("node-a"), QUuid::createUuid(), navigator, n.f.store).nodeExists());
        QVERIFY(present->isLive());
        QCOMPARE(present->toolTip(), "View node 'node-a'");
        QVERIFY(!absent->isLive());
        QCOMPARE(absent->toolTip(), "Node 'node-c' not present in cluster state");
        // Only a live link is announced as one.
        QCOMPARE(present->accessibleDescription(), "link");
        QCOMPARE(absent->accessibleDescription(), QString());
        saveShot(panel, QStringLiteral("inspector-links"));
        QTest::mouseClick(absent, Qt::LeftButton);
        QCOMPARE(reveals.count(), 1);
        // The node arrives: the link comes alive.
        addNode(n, "node-c");
        QTRY_VERIFY_WITH_TIMEOUT(absent->isLive(), hang);
        QVERIFY(absent->nodeExists());
        QCOMPARE(absent->accessibleDescription(), "link");
        QTest::mouseClick(absent, Qt::LeftButton);
        QCOMPARE(reveals.count(), 2);
        QCOMPARE(kube::nameOrEmpty(n.f.inspector.object<kube::Node>()->metadata), "node-c");
    }

    // An inspector in the window's right column may outlive the workspace and its navigator:
    // its node link still follows the node list, and a click then opens nothing.
    void nodeLinkOutlivesItsNavigator()
    {
        NavFixture n;
        NotificationCenter center;
        auto navigator = std::make_unique<K8sNavigator>(n.f.store, n.f.inspector, center);
        QSignalSpy reveals(&center, &NotificationCenter::posted);
        NodeLink link(QStringLiteral("node-late"), n.f.record.id, *navigator, n.f.store);
        link.show();
        QVERIFY(!link.isLive());
        navigator.reset();
        addNode(n, "node-late");
        QVERIFY(link.isLive());
        QTest::mouseClick(&link, Qt::LeftButton);
        QCOMPARE(reveals.count(), 0);
        QVERIFY(!n.f.inspector.inspected());
    }

    // A lease's holder is free text from the cluster: its link and tooltip show it as written.
    void nodeLinkShowsItsNameAsWritten()
    {
        NavFixture n;
        NotificationCenter center;
        K8sNavigator navigator(n.f.store, n.f.inspector, center);
        const QString name = QStringLiteral("<b>holder</b> &amp; co");
        NodeLink link(name, n.f.record.id, navigator, n.f.store);
        const auto seen = [](const QString &tip) {
            QTextDocument document;
            if (Qt::mightBeRichText(tip))
                document.setHtml(tip);
            else
                document.setPlainText(tip);
            return document.toPlainText();
        };
        QCOMPARE(seen(link.toolTip()), u"Node '"_s + name + u"' not present in cluster state"_s);
        // The whole text takes its room, tags and all.
        QVERIFY(link.sizeHint().width() >= link.fontMetrics().horizontalAdvance(name));
        addNode(n, "<b>holder</b> &amp; co");
        QVERIFY(link.isLive());
        QCOMPARE(seen(link.toolTip()), u"View node '"_s + name + u"'"_s);
    }

    // An autoscaler's target names a workload or pod: its link opens the object through the
    // navigator, which shows the inspector; another kind or a missing name is no link.
    void targetLinks()
    {
        NavFixture n;
        NotificationCenter center;
        K8sNavigator navigator(n.f.store, n.f.inspector, center);
        QSignalSpy reveals(&center, &NotificationCenter::posted);
        K8sInspectorContext context;
        context.clusterId = n.f.record.id;
        context.navigator = &navigator;
        QVERIFY(!insp::objectLink(context, QStringLiteral("Service"), QStringLiteral("shop"), QStringLiteral("web")));
        QVERIFY(!insp::objectLink(context, QStringLiteral("Deployment"), QStringLiteral("shop"), QString()));

        const auto pod = insp::objectLink(context, QStringLiteral("Pod"), QStringLiteral("default"),
                                          QStringLiteral("loose"));
        QVERIFY(pod);
        pod();
        QCOMPARE(reveals.count(), 1);
        QCOMPARE(kube::nameOrEmpty(n.f.inspector.object<kube::Pod>()->metadata), "loose");
        insp::objectLink(context, QStringLiteral("Deployment"), QStringLiteral("shop"), QStringLiteral("web"))();
        QCOMPARE(reveals.count(), 2);
        QCOMPARE(kube::nameOrEmpty(n.f.inspector.object<kube::Deployment>()->metadata), "web");
        // A target the cluster does not have leaves the inspector as it is.
        insp::objectLink(context, QStringLiteral("Deployment"), QStringLiteral("shop"), QStringLiteral("ghost"))();
        QCOMPARE(reveals.count(), 2);
        QVERIFY(n.f.inspector.object<kube::Deployment>());

        context.navigator = nullptr;
        QVERIFY(!insp::objectLink(context, QStringLiteral("Deployment"), QStringLiteral("shop"), QStringLiteral("web")));
    }

    // The key remembered by the ConfigMap's uid, and the key chosen on a first visit.
    void configMapKeys()
    {
        ConfigMapInspectorState keys;
        QSignalSpy changes(&keys, &ConfigMapInspectorState::selectedKeysChanged);
        const auto map = decodedObject<kube::ConfigMap>(
            R"({"metadata":{"uid":"m1"},"data":{"zeta":"1","alpha":"2"},"binaryData":{"blob":"AA=="}})");
        const auto other = decodedObject<kube::ConfigMap>(
            R"({"metadata":{"uid":"m2"},"data":{"zeta":"1","alpha":"2"},"binaryData":{"blob":"AA=="}})");
        QCOMPARE(keys.keyToShow(map, QString()), "alpha");
        QCOMPARE(keys.keyToShow(map, QStringLiteral("blob")), "blob"); // still a key: kept
        QCOMPARE(keys.keyToShow(map, QStringLiteral("gone")), "alpha");
        keys.setSelectedKey(QStringLiteral("m1"), QStringLiteral("zeta"));
        keys.setSelectedKey(QStringLiteral("m2"), QStringLiteral("blob"));
        keys.setSelectedKey(QStringLiteral("m2"), QStringLiteral("blob"));
        QCOMPARE(changes.count(), 2);
        QCOMPARE(keys.keyToShow(map, QStringLiteral("alpha")), "zeta");
        QCOMPARE(keys.keyToShow(other, QString()), "blob");
        QCOMPARE(keys.selectedKeys(), (QHash<QString, QString>{{"m1", "zeta"}, {"m2", "blob"}}));
        // A remembered key is shown without asking whether the map still has it.
        keys.setSelectedKey(QStringLiteral("m2"), QStringLiteral("gone"));
        QCOMPARE(keys.keyToShow(other, QStringLiteral("alpha")), "gone");
        keys.setSelectedKey(QStringLiteral("m1"), QString());
        QCOMPARE(keys.keyToShow(map, QString()), "alpha");
        QCOMPARE(changes.count(), 4);
        // Nothing is kept for an object without a uid.
        keys.setSelectedKey(QString(), QStringLiteral("zeta"));
        QCOMPARE(changes.count(), 4);
        const auto binaryOnly = decodedObject<kube::ConfigMap>(R"({"binaryData":{"y":"AA==","x":"AA=="}})");
        QCOMPARE(keys.keyToShow(binaryOnly, QString()), "x");
        QCOMPARE(keys.keyToShow(decodedObject<kube::ConfigMap>("{}"), QString()), QString());
    }
};

} // namespace navtest

using navtest::NavigationTest;
OBRE_TEST(NavigationTest)
#include "NavigationTest.moc"
