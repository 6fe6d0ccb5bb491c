/*
 * Checks the catalog of Kubernetes resources and the two lookups in ruleEdits that are tested
 * against it: display names and grouped search. Qt Test pairs a slot with its _data slot by name.
 * The _data slot runs first and fills a table, then the test slot runs once per row and fetches
 * that row's columns. The tests share nothing but the catalog returned by
 * K8sResourceCatalog::entries(), so adding, moving or renaming a resource there has to be matched
 * in the expected total, in the ordered table and, where a search term hits it, in the search
 * rows.
 */
#include "TestRegistry.h"

#include "kubernetes/models/PolicyRuleEdits.h"
#include "kubernetes/ui/rbac/RBACResourceCatalog.h"

#include <QTest>

using namespace obre::kube;

// The resources the role form's rule editor offers, their groups read from the kinds.
class RBACResourceCatalogTest : public QObject {
    Q_OBJECT

private slots:
    // Samples the catalog as a whole: its size, one subresource looked up by name, and the display
    // names of one listed and one unlisted resource.
    void entries()
    {
        // Bound by reference so that the iterator found below and catalog.end() belong to the same
        // container.
        const auto &catalog = K8sResourceCatalog::entries();
        // The total must equal the number of rows in entriesInOrder_data, whose places run from 0
        // to 33. Those rows alone would not notice an extra resource appended after the last one;
        // this count does.
        QCOMPARE(catalog.size(), 34);
        const auto exec = std::ranges::find_if(catalog, [](const auto &e) { return e.name == u"pods/exec"; });
        // Stops the test here when the name is missing, since the next lines dereference the
        // iterator.
        QVERIFY(exec != catalog.end());
        // The slash is part of the resource's name, and with the empty core group the id is that
        // bare name.
        QCOMPARE(exec->id(), "pods/exec");
        QCOMPARE(exec->category, "Core");
        // A listed resource is shown by its catalog label, here the short "HPAs" of the table
        // below.
        QCOMPARE(ruleEdits::resourceDisplayName(QStringLiteral("horizontalpodautoscalers")), "HPAs");
        // "*" is the RBAC wildcard for all resources and has no row in the catalog, so it comes
        // back unchanged.
        QCOMPARE(ruleEdits::resourceDisplayName(QStringLiteral("*")), "*");
    }

    // Every resource in catalog order, with the group a rule needs for it (subresources take
    // their resource's), its title and its heading.
    void entriesInOrder_data()
    {
        // Column types must match what the rows stream in and what the test reads back. Qt Test
        // stores the string literals below as QString, and place stays an int.
        QTest::addColumn<int>("place");
        QTest::addColumn<QString>("resource");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("category");
        // Numbers the rows as they are added, so a row's position here is the index it is checked
        // against: pods is 0, deployments 16, customresourcedefinitions 33. A row inserted in the
        // middle shifts all later ones, and so must go exactly where the catalog has it.
        int place = 0;
        // The empty group is a real value, not a gap: Kubernetes rules write the core API group as
        // "".
        QTest::newRow("pods") << place++ << "pods"
                              << ""
                              << "Pods"
                              << "Core";
        QTest::newRow("services") << place++ << "services"
                                  << ""
                                  << "Services"
                                  << "Core";
        QTest::newRow("configmaps") << place++ << "configmaps"
                                    << ""
                                    << "ConfigMaps"
                                    << "Core";
        QTest::newRow("secrets") << place++ << "secrets"
                                 << ""
                                 << "Secrets"
                                 << "Core";
        QTest::newRow("serviceaccounts") << place++ << "serviceaccounts"
                                         << ""
                                         << "Service Accounts"
                                         << "Core";
        QTest::newRow("namespaces") << place++ << "namespaces"
                                    << ""
                                    << "Namespaces"
                                    << "Core";
        QTest::newRow("nodes") << place++ << "nodes"
                               << ""
                               << "Nodes"
                               << "Core";
        QTest::newRow("endpoints") << place++ << "endpoints"
                                   << ""
                                   << "Endpoints"
                                   << "Core";
        // Kubernetes also serves events under events.k8s.io; the catalog is expected to offer them
        // under the core group.
        QTest::newRow("events") << place++ << "events"
                                << ""
                                << "Events"
                                << "Core";
        QTest::newRow("persistentvolumeclaims") << place++ << "persistentvolumeclaims"
                                                << ""
                                                << "Persistent Volume Claims"
                                                << "Core";
        QTest::newRow("persistentvolumes") << place++ << "persistentvolumes"
                                           << ""
                                           << "Persistent Volumes"
                                           << "Core";
        QTest::newRow("resourcequotas") << place++ << "resourcequotas"
                                        << ""
                                        << "Resource Quotas"
                                        << "Core";
        QTest::newRow("limitranges") << place++ << "limitranges"
                                     << ""
                                     << "Limit Ranges"
                                     << "Core";
        // The three pod subresources close the Core section at places 13 to 15 instead of
        // following pods at 0.
        QTest::newRow("pods/log") << place++ << "pods/log"
                                  << ""
                                  << "Pod Logs"
                                  << "Core";
        QTest::newRow("pods/exec") << place++ << "pods/exec"
                                   << ""
                                   << "Pod Exec"
                                   << "Core";
        QTest::newRow("pods/portforward") << place++ << "pods/portforward"
                                          << ""
                                          << "Pod Port Forward"
                                          << "Core";
        // From place 16 on the groups are no longer empty. The group goes into a rule while the
        // category is only a heading, so the two are spelled independently: "apps" sits under
        // "Workloads".
        QTest::newRow("deployments") << place++ << "deployments"
                                     << "apps"
                                     << "Deployments"
                                     << "Workloads";
        QTest::newRow("daemonsets") << place++ << "daemonsets"
                                    << "apps"
                                    << "DaemonSets"
                                    << "Workloads";
        QTest::newRow("statefulsets") << place++ << "statefulsets"
                                      << "apps"
                                      << "StatefulSets"
                                      << "Workloads";
        QTest::newRow("replicasets") << place++ << "replicasets"
                                     << "apps"
                                     << "ReplicaSets"
                                     << "Workloads";
        // Jobs and cron jobs have a heading of their own and are not listed under Workloads.
        QTest::newRow("jobs") << place++ << "jobs"
                              << "batch"
                              << "Jobs"
                              << "Batch";
        QTest::newRow("cronjobs") << place++ << "cronjobs"
                                  << "batch"
                                  << "CronJobs"
                                  << "Batch";
        QTest::newRow("ingresses") << place++ << "ingresses"
                                   << "networking.k8s.io"
                                   << "Ingresses"
                                   << "Networking";
        QTest::newRow("networkpolicies") << place++ << "networkpolicies"
                                         << "networking.k8s.io"
                                         << "Network Policies"
                                         << "Networking";
        QTest::newRow("ingressclasses") << place++ << "ingressclasses"
                                        << "networking.k8s.io"
                                        << "Ingress Classes"
                                        << "Networking";
        QTest::newRow("roles") << place++ << "roles"
                               << "rbac.authorization.k8s.io"
                               << "Roles"
                               << "RBAC";
        QTest::newRow("clusterroles") << place++ << "clusterroles"
                                      << "rbac.authorization.k8s.io"
                                      << "Cluster Roles"
                                      << "RBAC";
        QTest::newRow("rolebindings") << place++ << "rolebindings"
                                      << "rbac.authorization.k8s.io"
                                      << "Role Bindings"
                                      << "RBAC";
        QTest::newRow("clusterrolebindings") << place++ << "clusterrolebindings"
                                             << "rbac.authorization.k8s.io"
                                             << "Cluster Role Bindings"
                                             << "RBAC";
        QTest::newRow("storageclasses") << place++ << "storageclasses"
                                        << "storage.k8s.io"
                                        << "Storage Classes"
                                        << "Storage";
        QTest::newRow("volumeattachments") << place++ << "volumeattachments"
                                           << "storage.k8s.io"
                                           << "Volume Attachments"
                                           << "Storage";
        // This label and the next are abbreviations, unlike the other titles, which spell the kind
        // out. The entries test relies on this one too.
        QTest::newRow("horizontalpodautoscalers") << place++ << "horizontalpodautoscalers"
                                                  << "autoscaling"
                                                  << "HPAs"
                                                  << "Autoscaling";
        QTest::newRow("poddisruptionbudgets") << place++ << "poddisruptionbudgets"
                                              << "policy"
                                              << "PDBs"
                                              << "Policy";
        QTest::newRow("customresourcedefinitions") << place++ << "customresourcedefinitions"
                                                   << "apiextensions.k8s.io"
                                                   << "Custom Resource Definitions"
                                                   << "Extensions";
    }
    void entriesInOrder()
    {
        // Runs once per row, so a wrong entry is reported under its resource name and the other
        // rows are still checked.
        QFETCH(int, place);
        const auto &catalog = K8sResourceCatalog::entries();
        // Guards the access below: with a catalog shorter than the table, the surplus rows fail
        // here instead of reading past its end.
        QVERIFY(place < catalog.size());
        const K8sResourceCatalog::Entry &entry = catalog.at(place);
        // QTEST compares the value with the named column of the current row, which is why only
        // place needs a QFETCH.
        QTEST(entry.name, "resource");
        QTEST(entry.apiGroup, "group");
        QTEST(entry.label, "label");
        QTEST(entry.category, "category");
    }

    // Gives each search text with the headings and titles it should leave, both in catalog order.
    void catalogSearch_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QStringList>("labels"); // all of them when empty
        QTest::newRow("everything") << QString()
                                    << QStringList{"Core", "Workloads", "Batch", "Networking", "RBAC", "Storage",
                                                   "Autoscaling", "Policy", "Extensions"}
                                    << QStringList();
        // The last three match through their names, such as pods/log; the title "Pod Logs" does
        // not contain "pods".
        QTest::newRow("by name") << "pods" << QStringList{"Core"}
                                 << QStringList{"Pods", "Pod Logs", "Pod Exec", "Pod Port Forward"};
        // "Pod Exec" contains the x itself, while the custom resource definitions match only
        // through their category, "Extensions".
        QTest::newRow("label or category") << "x" << QStringList{"Core", "Extensions"}
                                           << QStringList{"Pod Exec", "Custom Resource Definitions"};
        QTest::newRow("any case") << "CLUSTER" << QStringList{"RBAC"}
                                  << QStringList{"Cluster Roles", "Cluster Role Bindings"};
        // Case as the user's language reads it: a sharp s stands for "ss".
        QTest::newRow("full case mapping") << QStringLiteral("cla\u00dfes") << QStringList{"Networking", "Storage"}
                                           << QStringList{"Ingress Classes", "Storage Classes"};
        // "apps" is the API group of four workloads but occurs in no name, title or category, so
        // no heading is left either.
        QTest::newRow("groups are not searched") << "apps" << QStringList() << QStringList();
    }

    void catalogSearch()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, categories);
        QFETCH(QStringList, labels);
        // Flattened below into headings and titles, so the comparisons cover order and duplicates
        // as well as content.
        const auto groups = ruleEdits::catalogGroups(search);
        QStringList shownCategories;
        QStringList shownLabels;
        for (const auto &group : groups) {
            shownCategories.append(group.category);
            for (const auto &entry : group.entries)
                shownLabels.append(entry.label);
        }
        QCOMPARE(shownCategories, categories);
        // The choice depends on the search text, not on an empty labels column: "apps" also
        // expects no labels, and there the empty list is compared literally. For the empty search
        // only the number of titles is checked, as entriesInOrder already covers them one by one.
        if (search.isEmpty())
            QCOMPARE(shownLabels.size(), K8sResourceCatalog::entries().size());
        else
            QCOMPARE(shownLabels, labels);
    }
};

// The class is declared in a .cpp file, so its Q_OBJECT code comes from the .moc include below;
// without it the program does not link.
OBRE_TEST(RBACResourceCatalogTest)

#include "RBACResourceCatalogTest.moc"
