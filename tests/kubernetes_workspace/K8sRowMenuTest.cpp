/*
 * Checks the row menu builders by handing each a small JSON object, or in one case a model filled
 * in by hand, and looking at the entries that come back. The data-driven tests share one pattern:
 * a `_data` slot lists the builder, the object and the expected result, and the slot of the same
 * name fetches one row and compares. Entries are checked as a list of texts, by the text a copy
 * entry yields, or by the operation a cluster entry starts. The remaining tests install their own
 * hooks, call entry handlers directly and read what the hooks recorded in local variables.
 */
#include "RowMenuFixture.h"
#include "TestRegistry.h"

#include "kubernetes/models/ConfigMap.h"
#include "kubernetes/models/CronJob.h"
#include "kubernetes/models/DaemonSet.h"
#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/EndpointSlice.h"
#include "kubernetes/models/Endpoints.h"
#include "kubernetes/models/Ingress.h"
#include "kubernetes/models/IngressClass.h"
#include "kubernetes/models/Job.h"
#include "kubernetes/models/KubeNamespace.h"
#include "kubernetes/models/KubernetesApplication.h"
#include "kubernetes/models/NetworkPolicy.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/models/ReplicaSet.h"
#include "kubernetes/models/Service.h"
#include "kubernetes/models/StatefulSet.h"

#include <QJsonArray>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace obre::test::rowmenus;

// The row menus of workloads, batch, node and network kinds: their entries in order, the texts
// their copy entries put on the clipboard, and the operations their cluster entries start.
class K8sRowMenuTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before `shapes()` and runs that slot once per row. The values streamed
    // into a row must follow the order and the types of the columns added here, since they are
    // matched by position.
    void shapes_data()
    {
        QTest::addColumn<Build>("build");
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<QStringList>("entries");
        // The text that stands for a separator in the expected lists, so a rule that is missing,
        // doubled or misplaced fails the comparison just as a wrong title does.
        const QString sep = QStringLiteral("—");
        // The leading "!" belongs to the expected shape and not to the title: the operation rows
        // below find the same entry as "Delete Pod". Restart and evict carry no mark, although
        // restart ends in the same operation as delete.
        QTest::newRow("pod") << builder(&podRowMenu) << meta("db-0")
                             << QStringList{"Show Details", "Logs", "Shell / Exec", sep, "Copy Name",
                                            "Copy kubectl describe", "Copy kubectl logs", "Copy kubectl exec", sep,
                                            "Port Forward…", sep, "Restart Pod", "Evict Pod", sep, "!Delete Pod"};
        // Of the three workload kinds that can restart a rollout here, only this one also offers
        // pause, resume, logs and a way to its pods. The stateful set keeps scale and restart, the
        // daemon set restart alone.
        QTest::newRow("deployment")
            << builder(&deploymentRowMenu) << meta("web")
            << QStringList{"Show Details", "View Pods", sep, "Copy Name", "Copy kubectl describe", "Copy kubectl logs",
                           sep, "Scale…", "Restart Rollout", "Pause Rollout", "Resume Rollout", sep, "!Delete"};
        QTest::newRow("stateful set") << builder(&statefulSetRowMenu) << meta("db")
                                      << QStringList{"Show Details", sep, "Copy Name", "Copy kubectl describe", sep,
                                                     "Scale…", "Restart Rollout", sep, "!Delete"};
        QTest::newRow("daemon set") << builder(&daemonSetRowMenu) << meta("agent")
                                    << QStringList{"Show Details", sep, "Copy Name", "Copy kubectl describe", sep,
                                                   "Restart Rollout", sep, "!Delete"};
        // This menu has no details entry and copies a `get` command where the workloads copy
        // `describe`.
        QTest::newRow("config map") << builder(&configMapRowMenu) << meta("cfg")
                                    << QStringList{"Copy Name", "Copy kubectl get", sep, "!Delete"};
        // One list serves three kinds, so an entry added to the menu of just one of them means
        // giving that kind a list of its own.
        const QStringList batch{"Show Details", sep, "Copy Name", "Copy kubectl describe", sep, "!Delete"};
        QTest::newRow("job") << builder(&jobRowMenu) << meta("j") << batch;
        QTest::newRow("cron job") << builder(&cronJobRowMenu) << meta("cj") << batch;
        QTest::newRow("replica set") << builder(&replicaSetRowMenu) << meta("rs") << batch;
        const QStringList node{"Show Details", "View Pods on Node", sep, "Copy Name", "Copy SSH command", sep,
                               "Cordon Node", "Drain Node"};
        // Nodes are cluster-scoped, so the object is built with no namespace at all instead of the
        // fixture's usual one.
        QTest::newRow("node") << builder(&nodeRowMenu) << meta("n", std::nullopt) << node;
        QStringList cordoned = node;
        // Index 6 counts the separators too: details 0, pods 1, rule 2, name 3, SSH 4, rule 5,
        // cordon 6, drain 7. An entry put in before the cordon toggle shifts this index, and the
        // wrong text would then be replaced.
        cordoned[6] = "Uncordon Node";
        // `spec.unschedulable` set to true turns the toggle's title round, while the rest of the
        // menu stays the same. The plain node above has no spec from this test and counts as
        // schedulable.
        QTest::newRow("cordoned node") << builder(&nodeRowMenu)
                                       << with(meta("n", std::nullopt), "spec", QJsonObject{{"unschedulable", true}})
                                       << cordoned;
        QTest::newRow("namespace") << builder(&namespaceRowMenu) << meta("shop", std::nullopt)
                                   << QStringList{"Filter to Namespace", sep, "Copy Name"};
        // The start shared by the service, ingress and network policy menus. It already ends in a
        // separator, so the lists appended to it must not begin with one.
        const QStringList shared{"Show Details", "Edit", "!Delete", sep};
        QTest::newRow("service") << builder(&serviceRowMenu) << meta("web")
                                 << shared + QStringList{"Port Forward…", "Copy Name", "Copy kubectl describe"};
        QTest::newRow("ingress") << builder(&ingressRowMenu) << meta("web")
                                 << shared + QStringList{"Open Web UI", sep, "Copy Name", "Copy Hosts",
                                                         "Copy kubectl describe"};
        QTest::newRow("ingress class") << builder(&ingressClassRowMenu) << meta("nginx", std::nullopt)
                                       << QStringList{"Copy Name", "Copy Controller", "Copy kubectl describe", sep,
                                                      "!Delete"};
        QTest::newRow("endpoints") << builder(&endpointsRowMenu) << meta("web")
                                   << QStringList{"Copy Name", "Copy Ready Addresses", "Copy kubectl describe"};
        QTest::newRow("endpoint slice") << builder(&endpointSliceRowMenu) << meta("web-abc")
                                        << QStringList{"Copy Name", "Copy Service", "Copy kubectl describe"};
        QTest::newRow("network policy") << builder(&networkPolicyRowMenu) << meta("deny")
                                        << shared + QStringList{"Copy Name", "Copy Pod Selector",
                                                                "Copy kubectl describe"};
    }
    void shapes()
    {
        QFETCH(Build, build);
        QFETCH(QJsonObject, object);
        QFETCH(QStringList, entries);
        // The empty hooks show that the entries listed do not depend on which actions a row hands
        // in: "View Pods" and "Port Forward…" are expected here all the same.
        QCOMPARE(shape(build(object, {})), entries);
    }

    // An application, which the cluster cannot write, offers its details and its name only.
    void applicationMenu()
    {
        kube::KubernetesApplication app;
        app.name = QStringLiteral("web");
        app.namespaceName = QStringLiteral("shop");
        QStringList copied;
        K8sRowHooks hooks;
        // The lambda holds `copied` by reference, so the list is declared ahead of the hooks and
        // the entries and outlives both.
        hooks.copy = [&copied](const QString &text) { copied << text; };
        const QList<K8sMenuDef> entries = k8sRowMenu(K8sResource::applications, &app, app.namespaceName, app.name, hooks);
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QCOMPARE(shape(entries), (QStringList{"Show Details", "Copy Name"}));
        // `last()` needs a list that isn't empty, and the comparison above guarantees it: QCOMPARE
        // returns from the test on a mismatch, so this point is reached only when the last entry
        // is "Copy Name".
        entries.last().handler();
        QCOMPARE(copied, QStringList{"web"});
    }

    void copies_data()
    {
        // Each row names one entry by its title and gives the exact text expected from it, so
        // spaces and line breaks count.
        QTest::addColumn<Build>("build");
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("copied");
        QTest::newRow("pod describe") << builder(&podRowMenu) << meta("db-0") << "Copy kubectl describe"
                                      << "kubectl describe pod db-0 -n shop";
        // With no namespace in the metadata the command falls back to `default`.
        QTest::newRow("pod exec, no namespace") << builder(&podRowMenu) << meta("db-0", std::nullopt)
                                                << "Copy kubectl exec" << "kubectl exec -it db-0 -n default -- /bin/sh";
        // A namespace that is present but empty is not the same as a missing one: it gets no
        // fallback, which leaves two spaces between `-n` and `-f`.
        QTest::newRow("pod logs, empty namespace") << builder(&podRowMenu) << meta("db-0", QString())
                                                   << "Copy kubectl logs" << "kubectl logs db-0 -n  -f";
        // With no metadata at all both rules meet: the missing name becomes an empty text, hence
        // the two spaces after `pod`, and the missing namespace becomes `default`.
        QTest::newRow("pod without name") << builder(&podRowMenu) << QJsonObject() << "Copy kubectl describe"
                                          << "kubectl describe pod  -n default";
        // Logs are asked for by the label `app`, with the deployment's name as its value, and not
        // by a pod's name.
        QTest::newRow("deployment logs") << builder(&deploymentRowMenu) << meta("api", QStringLiteral("prod"))
                                         << "Copy kubectl logs" << "kubectl logs -l app=api -n prod -f";
        QTest::newRow("config map get") << builder(&configMapRowMenu) << meta("cfg") << "Copy kubectl get"
                                        << "kubectl get configmap cfg -n shop -o yaml";
        QTest::newRow("cron job describe") << builder(&cronJobRowMenu) << meta("nightly") << "Copy kubectl describe"
                                           << "kubectl describe cronjob nightly -n shop";
        const auto addresses = [](const QJsonArray &list) {
            return with(meta("worker-1", std::nullopt), "status", QJsonObject{{"addresses", list}});
        };
        // The node's object name is the host: its addresses are not read.
        QTest::newRow("ssh by name, not address")
            << builder(&nodeRowMenu)
            << addresses({QJsonObject{{"type", "InternalIP"}, {"address", "10.0.0.4"}},
                          QJsonObject{{"type", "ExternalIP"}, {"address", "203.0.113.7"}}})
            << "Copy SSH command" << "ssh worker-1";
        QTest::newRow("ssh without addresses") << builder(&nodeRowMenu) << meta("worker-1", std::nullopt)
                                               << "Copy SSH command" << "ssh worker-1";
        QTest::newRow("ssh without name") << builder(&nodeRowMenu) << QJsonObject() << "Copy SSH command" << "ssh ";
        // The second of the three rules has no host and is skipped instead of leaving a blank
        // line, so three rules give two lines.
        QTest::newRow("ingress hosts")
            << builder(&ingressRowMenu)
            << with(meta("web"), "spec",
                    QJsonObject{{"rules", QJsonArray{QJsonObject{{"host", "a.example"}}, QJsonObject{},
                                                     QJsonObject{{"host", "c.example"}}}}})
            << "Copy Hosts" << "a.example\nc.example";
        QTest::newRow("ingress without rules") << builder(&ingressRowMenu) << meta("web") << "Copy Hosts" << "";
        // The kind is cluster-scoped, so the command carries no `-n` part, not even the `default`
        // that pods fall back to.
        QTest::newRow("ingress class describe") << builder(&ingressClassRowMenu) << meta("nginx", std::nullopt)
                                                << "Copy kubectl describe" << "kubectl describe ingressclass nginx";
        QTest::newRow("ingress class controller")
            << builder(&ingressClassRowMenu)
            << with(meta("nginx", std::nullopt), "spec", QJsonObject{{"controller", "k8s.io/ingress-nginx"}})
            << "Copy Controller" << "k8s.io/ingress-nginx";
        QTest::newRow("ready addresses")
            << builder(&endpointsRowMenu)
            << with(meta("web"), "subsets",
                    QJsonArray{QJsonObject{{"addresses", QJsonArray{QJsonObject{{"ip", "10.1.0.1"}},
                                                                    QJsonObject{{"ip", "10.1.0.2"}}}}},
                               QJsonObject{{"addresses", QJsonArray{QJsonObject{{"ip", "10.1.0.3"}}}},
                                           {"notReadyAddresses", QJsonArray{QJsonObject{{"ip", "10.1.0.9"}}}}}})
            << "Copy Ready Addresses" << "10.1.0.1\n10.1.0.2\n10.1.0.3";
        QTest::newRow("slice without service label") << builder(&endpointSliceRowMenu) << meta("web-abc")
                                                     << "Copy Service" << "";
        // The service is read from the `kubernetes.io/service-name` label, not cut from the
        // slice's own name `web-abc`.
        QTest::newRow("slice service")
            << builder(&endpointSliceRowMenu)
            << QJsonObject{{"metadata", QJsonObject{{"name", "web-abc"},
                                                    {"labels", QJsonObject{{"kubernetes.io/service-name", "web"}}}}}}
            << "Copy Service" << "web";
        // A policy without a pod selector gets a readable text in place of an empty one, matching
        // the Kubernetes rule that an empty selector selects every pod in the namespace.
        QTest::newRow("all pods selector") << builder(&networkPolicyRowMenu) << meta("deny") << "Copy Pod Selector"
                                           << "<all pods>";
        // The labels are written here with `role` first and expected with `app` first: pairs come
        // out in key order, joined by a comma and a space.
        QTest::newRow("sorted selector")
            << builder(&networkPolicyRowMenu)
            << with(meta("db"), "spec",
                    QJsonObject{{"podSelector", QJsonObject{{"matchLabels", QJsonObject{{"role", "db"}, {"app", "pg"}}}}}})
            << "Copy Pod Selector" << "app=pg, role=db";
    }
    void copies()
    {
        QFETCH(Build, build);
        QFETCH(QJsonObject, object);
        QFETCH(QString, title);
        QFETCH(QString, copied);
        verifyCopy(build, object, title, copied);
    }

    // Cluster entries start the service's operations with the row's object; the pod's restart
    // is a deletion, and the cordon toggle does what its title says.
    void clusterEntriesStartOperations_data()
    {
        QTest::addColumn<Build>("build");
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("operation");
        // Expects the same operation text as the "Delete Pod" row below, whereas eviction has an
        // operation of its own.
        QTest::newRow("restart pod") << builder(&podRowMenu) << meta("db-0") << "Restart Pod" << "Delete Pod db-0";
        QTest::newRow("evict pod") << builder(&podRowMenu) << meta("db-0") << "Evict Pod" << "Evict Pod db-0";
        QTest::newRow("delete pod") << builder(&podRowMenu) << meta("db-0") << "Delete Pod" << "Delete Pod db-0";
        QTest::newRow("restart rollout") << builder(&daemonSetRowMenu) << meta("agent") << "Restart Rollout"
                                         << "Restart DaemonSet agent";
        QTest::newRow("pause") << builder(&deploymentRowMenu) << meta("web") << "Pause Rollout"
                               << "Pause Deployment web";
        QTest::newRow("cordon") << builder(&nodeRowMenu) << meta("n1", std::nullopt) << "Cordon Node"
                                << "Cordon Node n1";
        // The object needs the unschedulable spec, because without it the menu titles the entry
        // "Cordon Node" and there is no "Uncordon Node" to find.
        QTest::newRow("uncordon") << builder(&nodeRowMenu)
                                  << with(meta("n1", std::nullopt), "spec", QJsonObject{{"unschedulable", true}})
                                  << "Uncordon Node" << "Uncordon Node n1";
        QTest::newRow("drain") << builder(&nodeRowMenu) << meta("n1", std::nullopt) << "Drain Node"
                               << "Drain Node n1";
        QTest::newRow("job delete") << builder(&jobRowMenu) << meta("j") << "Delete" << "Delete Job j";
        QTest::newRow("ingress class delete") << builder(&ingressClassRowMenu) << meta("nginx", std::nullopt)
                                              << "Delete" << "Delete IngressClass nginx";
        QTest::newRow("service delete") << builder(&serviceRowMenu) << meta("web") << "Delete"
                                        << "Delete Service web";
    }
    void clusterEntriesStartOperations()
    {
        QFETCH(Build, build);
        QFETCH(QJsonObject, object);
        QFETCH(QString, title);
        QFETCH(QString, operation);
        verifyOperation(build, object, title, operation);
    }

    // "Show Details", "Logs" and "Shell / Exec" all inspect the pod; the row's own actions run
    // from their entries.
    void rowActions()
    {
        int details = 0;
        int forwards = 0;
        K8sRowHooks hooks;
        hooks.showDetails = [&] { ++details; };
        hooks.portForward = [&] { ++forwards; };
        // The hooks are set before the menu is built, since the builder takes them as an argument
        // along with the object.
        const QList<K8sMenuDef> pod = builder(&podRowMenu)(meta("db-0"), hooks);
        // The list holds plain string literals, so `title` is a QString by value, converted anew
        // on each pass.
        for (const QString title : {"Show Details", "Logs", "Shell / Exec"})
            entry(pod, title)->handler();
        entry(pod, "Port Forward…")->handler();
        // Three titles lead to the one details hook, giving 3. The count would be 4 if port
        // forwarding went there as well, and the separate counter shows that it ran its own hook
        // once.
        QCOMPARE(details, 3);
        QCOMPARE(forwards, 1);
        // A row that hands no action in: its entry does nothing.
        entry(builder(&deploymentRowMenu)(meta("web"), {}), "View Pods")->handler();
    }
};

// The class is declared in a source file and uses Q_OBJECT, so the moc output has to be included
// here, after the declaration, for its meta-object code to compile.
OBRE_TEST(K8sRowMenuTest)
#include "K8sRowMenuTest.moc"
