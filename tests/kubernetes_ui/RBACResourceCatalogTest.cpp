#include "TestRegistry.h"

#include "kubernetes/models/PolicyRuleEdits.h"
#include "kubernetes/ui/rbac/RBACResourceCatalog.h"

#include <QTest>

using namespace obre::kube;

// The resources the role form's rule editor offers, their groups read from the kinds.
class RBACResourceCatalogTest : public QObject {
    Q_OBJECT

private slots:
    void entries()
    {
        const auto &catalog = K8sResourceCatalog::entries();
        QCOMPARE(catalog.size(), 34);
        const auto exec = std::ranges::find_if(catalog, [](const auto &e) { return e.name == u"pods/exec"; });
        QVERIFY(exec != catalog.end());
        QCOMPARE(exec->id(), "pods/exec");
        QCOMPARE(exec->category, "Core");
        QCOMPARE(ruleEdits::resourceDisplayName(QStringLiteral("horizontalpodautoscalers")), "HPAs");
        QCOMPARE(ruleEdits::resourceDisplayName(QStringLiteral("*")), "*");
    }

    // Every resource with the group a rule needs for it; subresources take their resource's.
    void groups_data()
    {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<QString>("group");
        QTest::newRow("pods") << "pods" << "";
        QTest::newRow("services") << "services" << "";
        QTest::newRow("configmaps") << "configmaps" << "";
        QTest::newRow("secrets") << "secrets" << "";
        QTest::newRow("serviceaccounts") << "serviceaccounts" << "";
        QTest::newRow("namespaces") << "namespaces" << "";
        QTest::newRow("nodes") << "nodes" << "";
        QTest::newRow("endpoints") << "endpoints" << "";
        QTest::newRow("events") << "events" << "";
        QTest::newRow("persistentvolumeclaims") << "persistentvolumeclaims" << "";
        QTest::newRow("persistentvolumes") << "persistentvolumes" << "";
        QTest::newRow("resourcequotas") << "resourcequotas" << "";
        QTest::newRow("limitranges") << "limitranges" << "";
        QTest::newRow("pods/log") << "pods/log" << "";
        QTest::newRow("pods/exec") << "pods/exec" << "";
        QTest::newRow("pods/portforward") << "pods/portforward" << "";
        QTest::newRow("deployments") << "deployments" << "apps";
        QTest::newRow("daemonsets") << "daemonsets" << "apps";
        QTest::newRow("statefulsets") << "statefulsets" << "apps";
        QTest::newRow("replicasets") << "replicasets" << "apps";
        QTest::newRow("jobs") << "jobs" << "batch";
        QTest::newRow("cronjobs") << "cronjobs" << "batch";
        QTest::newRow("ingresses") << "ingresses" << "networking.k8s.io";
        QTest::newRow("networkpolicies") << "networkpolicies" << "networking.k8s.io";
        QTest::newRow("ingressclasses") << "ingressclasses" << "networking.k8s.io";
        QTest::newRow("roles") << "roles" << "rbac.authorization.k8s.io";
        QTest::newRow("clusterroles") << "clusterroles" << "rbac.authorization.k8s.io";
        QTest::newRow("rolebindings") << "rolebindings" << "rbac.authorization.k8s.io";
        QTest::newRow("clusterrolebindings") << "clusterrolebindings" << "rbac.authorization.k8s.io";
        QTest::newRow("storageclasses") << "storageclasses" << "storage.k8s.io";
        QTest::newRow("volumeattachments") << "volumeattachments" << "storage.k8s.io";
        QTest::newRow("horizontalpodautoscalers") << "horizontalpodautoscalers" << "autoscaling";
        QTest::newRow("poddisruptionbudgets") << "poddisruptionbudgets" << "policy";
        QTest::newRow("customresourcedefinitions") << "customresourcedefinitions" << "apiextensions.k8s.io";
    }
    void groups()
    {
        QFETCH(QString, resource);
        QFETCH(QString, group);
        const auto &catalog = K8sResourceCatalog::entries();
        const auto entry = std::ranges::find_if(catalog, [&](const auto &e) { return e.name == resource; });
        QVERIFY(entry != catalog.end());
        QCOMPARE(entry->apiGroup, group);
    }

    void catalogSearch_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QStringList>("labels"); // all of them when empty
        QTest::newRow("everything") << QString()
                                    << QStringList{"Core", "Workloads", "Batch", "Networking", "RBAC", "Storage",
                                                   "Autoscaling", "Policy", "Extensions"}
                                    << QStringList();
        QTest::newRow("by name") << "pods" << QStringList{"Core"}
                                 << QStringList{"Pods", "Pod Logs", "Pod Exec", "Pod Port Forward"};
        QTest::newRow("label or category") << "x" << QStringList{"Core", "Extensions"}
                                           << QStringList{"Pod Exec", "Custom Resource Definitions"};
        QTest::newRow("any case") << "CLUSTER" << QStringList{"RBAC"}
                                  << QStringList{"Cluster Roles", "Cluster Role Bindings"};
        QTest::newRow("groups are not searched") << "apps" << QStringList() << QStringList();
    }

    void catalogSearch()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, categories);
        QFETCH(QStringList, labels);
        const auto groups = ruleEdits::catalogGroups(search);
        QStringList shownCategories;
        QStringList shownLabels;
        for (const auto &group : groups) {
            shownCategories.append(group.category);
            for (const auto &entry : group.entries)
                shownLabels.append(entry.label);
        }
        QCOMPARE(shownCategories, categories);
        if (search.isEmpty())
            QCOMPARE(shownLabels.size(), K8sResourceCatalog::entries().size());
        else
            QCOMPARE(shownLabels, labels);
    }
};

OBRE_TEST(RBACResourceCatalogTest)

#include "RBACResourceCatalogTest.moc"
