#include "TestRegistry.h"
#include "WorkspaceFixture.h"
#include "kubernetes/models/ClusterRole.h"
#include "kubernetes/models/ConfigMap.h"
#include "kubernetes/models/Role.h"
#include "kubernetes/ui/K8sKindPage.h"
#include "kubernetes/ui/K8sResourceTableView.h"
#include "kubernetes/workspace/ConfigMapInspectorState.h"
#include "kubernetes/workspace/K8sNavigation.h"

#include <QSignalSpy>
#include <QTest>

using namespace obre;
using namespace obre::test;

namespace navtest {

template<class T>
T decoded(const QByteArray &json)
{
    auto object = kube::decodeObject<T>(json);
    if (!object)
        qFatal("test object does not decode: %s", qPrintable(object.error().description()));
    return std::move(*object);
}

// The small cluster with a few objects whose names repeat across kinds and namespaces.
struct NavFixture {
    WorkspaceFixture f;
    NavFixture()
    {
        f.store.mergeListing(f.record.id,
                             QList<kube::Pod>{decoded<kube::Pod>(R"({"metadata":{"name":"loose","uid":"p-loose"}})"),
                                              decoded<kube::Pod>(R"({"metadata":{"name":"twin","namespace":"shop",
                                                                   "uid":"p-twin-1"}})"),
                                              decoded<kube::Pod>(R"({"metadata":{"name":"twin","namespace":"shop",
                                                                   "uid":"p-twin-2"}})")});
        f.store.mergeListing(f.record.id, QList<kube::Role>{decoded<kube::Role>(
                                              R"({"metadata":{"name":"reader","namespace":"shop","uid":"r1"}})")});
        f.store.mergeListing(f.record.id, QList<kube::ClusterRole>{decoded<kube::ClusterRole>(
                                              R"({"metadata":{"name":"admin","uid":"cr1"}})")});
    }
    const KubernetesClusterRuntimeState &state() const { return f.store.state(f.record.id); }
    QString idOf(const std::optional<K8sInspectedObject> &found) const { return found ? found->id : QString(); }
};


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
        K8sNavigator navigator(n.f.store, n.f.inspector);
        QSignalSpy reveals(&navigator, &K8sNavigator::revealInspector);
        QVERIFY(navigator.openNodeReference(QStringLiteral("node-b"), n.f.record.id));
        QCOMPARE(reveals.count(), 1);
        QVERIFY(n.f.inspector.object<kube::Node>());
        QCOMPARE(kube::nameOrEmpty(n.f.inspector.object<kube::Node>()->metadata), "node-b");

        QVERIFY(!navigator.openNamespaceReference(QStringLiteral("ghost"), n.f.record.id));
        QVERIFY(!navigator.openOwnerReference(QStringLiteral("deployment"), QStringLiteral("web"),
                                              QStringLiteral("shop"), n.f.record.id));
        QCOMPARE(reveals.count(), 1);
        QVERIFY(n.f.inspector.object<kube::Node>());

        QVERIFY(navigator.openNamespaceReference(QStringLiteral("shop"), n.f.record.id));
        QVERIFY(navigator.openNamespaceReference(QStringLiteral("shop"), n.f.record.id));
        QCOMPARE(reveals.count(), 3);
        QVERIFY(!n.f.inspector.object<kube::Node>());
        QCOMPARE(kube::nameOrEmpty(n.f.inspector.object<kube::KubeNamespace>()->metadata), "shop");
        QVERIFY(navigator.nodeExists(QStringLiteral("node-a"), n.f.record.id));
        QVERIFY(!navigator.nodeExists(QStringLiteral("node-z"), n.f.record.id));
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
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
        QCOMPARE(f.inspectorShown, 1);
        QVERIFY(f.inspector.object<kube::KubeNamespace>());
        QCOMPARE(kube::nameOrEmpty(f.inspector.object<kube::KubeNamespace>()->metadata), namespaceName);
    }

    // The key remembered per cluster and object, and the key chosen on a first visit.
    void configMapKeys()
    {
        ConfigMapInspectorState keys;
        QSignalSpy changes(&keys, &ConfigMapInspectorState::changed);
        const QUuid a = QUuid::createUuid();
        const QUuid b = QUuid::createUuid();
        const auto map = decoded<kube::ConfigMap>(
            R"({"metadata":{"uid":"m1"},"data":{"zeta":"1","alpha":"2"},"binaryData":{"blob":"AA=="}})");
        QCOMPARE(keys.keyToShow(a, map, QString()), "alpha");
        QCOMPARE(keys.keyToShow(a, map, QStringLiteral("blob")), "blob"); // still a key: kept
        QCOMPARE(keys.keyToShow(a, map, QStringLiteral("gone")), "alpha");
        keys.setSelectedKey(a, QStringLiteral("m1"), QStringLiteral("zeta"));
        keys.setSelectedKey(b, QStringLiteral("m1"), QStringLiteral("blob"));
        QCOMPARE(changes.count(), 2);
        QCOMPARE(keys.keyToShow(a, map, QStringLiteral("alpha")), "zeta");
        QCOMPARE(keys.keyToShow(b, map, QString()), "blob");
        keys.setSelectedKey(a, QStringLiteral("m1"), QString());
        QCOMPARE(keys.keyToShow(a, map, QString()), "alpha");
        QCOMPARE(changes.count(), 3);
        // Nothing is kept for an object without a uid.
        keys.setSelectedKey(a, QString(), QStringLiteral("zeta"));
        QCOMPARE(changes.count(), 3);
        const auto binaryOnly = decoded<kube::ConfigMap>(R"({"binaryData":{"y":"AA==","x":"AA=="}})");
        QCOMPARE(keys.keyToShow(a, binaryOnly, QString()), "x");
        QCOMPARE(keys.keyToShow(a, decoded<kube::ConfigMap>("{}"), QString()), QString());
    }
};

} // namespace navtest

using navtest::NavigationTest;
OBRE_TEST(NavigationTest)
#include "NavigationTest.moc"
