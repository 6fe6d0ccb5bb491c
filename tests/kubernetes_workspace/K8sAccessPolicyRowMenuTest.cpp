/*
 * Checks the row menus of many Kubernetes kinds against tables of small JSON objects. Each row
 * carries a menu function wrapped by builder(), the object to build it for and the expected
 * result, and the test bodies pass these to the helpers of the row menu fixture. One table
 * compares the order of entries, one the copied text and one the delete operation. The last test
 * stands apart: it takes the command copied for a Secret and runs it with the installed kubectl
 * against a local test server.
 */
#include "KubernetesTestServer.h"
#include "RowMenuFixture.h"
#include "TestRegistry.h"

#include "kubernetes/models/ClusterRole.h"
#include "kubernetes/models/ClusterRoleBinding.h"
#include "kubernetes/models/HorizontalPodAutoscaler.h"
#include "kubernetes/models/KubeEvent.h"
#include "kubernetes/models/Lease.h"
#include "kubernetes/models/LimitRange.h"
#include "kubernetes/models/MutatingWebhookConfiguration.h"
#include "kubernetes/models/PersistentVolume.h"
#include "kubernetes/models/PersistentVolumeClaim.h"
#include "kubernetes/models/PodDisruptionBudget.h"
#include "kubernetes/models/PriorityClass.h"
#include "kubernetes/models/ReplicationController.h"
#include "kubernetes/models/ResourceQuota.h"
#include "kubernetes/models/Role.h"
#include "kubernetes/models/RoleBinding.h"
#include "kubernetes/models/RuntimeClass.h"
#include "kubernetes/models/Secret.h"
#include "kubernetes/models/ServiceAccount.h"
#include "kubernetes/models/StorageClass.h"
#include "kubernetes/models/ValidatingWebhookConfiguration.h"

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace obre::test::rowmenus;
using namespace Qt::StringLiterals;

namespace {

// Makes one rule for each verb list, in the given order. The rows hand the result to both the role
// and the cluster role menu, as the two summarise verbs from the same field.
QJsonObject rules(const QList<QStringList> &verbLists)
{
    QJsonArray list;
    for (const QStringList &verbs : verbLists)
        list.append(verbLists.isEmpty() ? QJsonObject() : QJsonObject{{"verbs", QJsonArray::fromStringList(verbs)}});
    return with(meta("reader"), "rules", list);
}

// The given clientConfig goes first and a second webhook with another URL follows it. The backend
// rows therefore also show that the copied text comes from the first webhook and does not mix in
// the second.
QJsonObject webhook(const QJsonObject &clientConfig)
{
    return with(meta("hooks", std::nullopt), "webhooks",
                QJsonArray{QJsonObject{{"clientConfig", clientConfig}},
                           QJsonObject{{"clientConfig", QJsonObject{{"url", "https://second.example"}}}}});
}

} // namespace

// The row menus of access, policy, storage, scheduling, secret and event kinds: their entries in
// order, the texts their copy entries put on the clipboard, and the deletions they start.
class K8sAccessPolicyRowMenuTest : public QObject {
    Q_OBJECT
private slots:
    void shapes_data()
    {
        // The menu functions are separate functions, one for each kind. builder() gives them one
        // common type, so a single column can hold them.
        QTest::addColumn<Build>("build");
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<QStringList>("entries");
        // The dash and the exclamation mark before Delete are the notation in which shape()
        // reports a menu, not menu text. The delete test below looks up its entry as plain
        // "Delete".
        const QString sep = u"—"_s;
        // The opening entries of the kinds that can be shown and edited from the row. Kinds listed
        // through copyThenDelete below have neither entry and put Delete last instead.
        const QStringList shared{"Show Details", "Edit", "!Delete", sep};
        QTest::newRow("service account") << builder(&serviceAccountRowMenu) << meta("ci")
                                         << shared + QStringList{"Copy Name", "Copy kubectl describe"};
        const QStringList role = shared + QStringList{"Copy Name", "Copy Verbs Summary", "Copy kubectl describe"};
        QTest::newRow("role") << builder(&roleRowMenu) << meta("r") << role;
        QTest::newRow("cluster role") << builder(&clusterRoleRowMenu) << meta("r", std::nullopt) << role;
        const QStringList binding = shared + QStringList{"Copy Name", "Copy Role Reference", "Copy kubectl describe"};
        QTest::newRow("role binding") << builder(&roleBindingRowMenu) << meta("b") << binding;
        QTest::newRow("cluster role binding") << builder(&clusterRoleBindingRowMenu) << meta("b", std::nullopt)
                                              << binding;
        // Builds the list for kinds whose Delete closes the menu. "Copy Value" gives Copy Name,
        // Copy Value, Copy kubectl describe, the separator and Delete. An argument of {} is an
        // empty QString, so the middle entry is left out and four entries remain before any are
        // added for the kind.
        const auto copyThenDelete = [sep](const QString &own) {
            QStringList entries{"Copy Name"};
            if (!own.isEmpty())
                entries << own;
            return entries + QStringList{"Copy kubectl describe", sep, "!Delete"};
        };
        QTest::newRow("priority class") << builder(&priorityClassRowMenu) << meta("p", std::nullopt)
                                        << copyThenDelete("Copy Value");
        QTest::newRow("runtime class") << builder(&runtimeClassRowMenu) << meta("gvisor", std::nullopt)
                                       << copyThenDelete("Copy Handler");
        QTest::newRow("storage class") << builder(&storageClassRowMenu) << meta("fast", std::nullopt)
                                       << copyThenDelete("Copy Provisioner");
        QTest::newRow("mutating webhooks") << builder(&mutatingWebhookConfigurationRowMenu) << meta("m", std::nullopt)
                                           << copyThenDelete("Copy Backend");
        QTest::newRow("validating webhooks") << builder(&validatingWebhookConfigurationRowMenu)
                                             << meta("v", std::nullopt) << copyThenDelete("Copy Backend");
        // A lease offers copying alone, so there is no Delete and no separator before it.
        QTest::newRow("lease") << builder(&leaseRowMenu) << meta("leader")
                               << QStringList{"Copy Name", "Copy Holder", "Copy kubectl describe"};
        QTest::newRow("hpa") << builder(&horizontalPodAutoscalerRowMenu) << meta("web")
                             << shared + QStringList{"Copy Name", "Copy Target", "Copy kubectl describe"};
        QTest::newRow("pdb") << builder(&podDisruptionBudgetRowMenu) << meta("web")
                             << shared + QStringList{"Copy Name", "Copy Selector", "Copy kubectl describe"};
        QTest::newRow("quota") << builder(&resourceQuotaRowMenu) << meta("q") << copyThenDelete({});
        QTest::newRow("limit range") << builder(&limitRangeRowMenu) << meta("l") << copyThenDelete({});
        QTest::newRow("rc") << builder(&replicationControllerRowMenu) << meta("rc") << copyThenDelete("Copy Selector");
        QTest::newRow("pvc") << builder(&persistentVolumeClaimRowMenu) << meta("data") << copyThenDelete({});
        QTest::newRow("pv") << builder(&persistentVolumeRowMenu) << meta("pv-1", std::nullopt) << copyThenDelete({});
        // A Secret has no describe entry; its place is taken by the redacted get command, which
        // redactedSecretCommandShowsKeysOnly runs for real.
        QTest::newRow("secret") << builder(&secretRowMenu) << meta("db-creds")
                                << QStringList{"Copy Name", "Copy kubectl get (redacted)", sep, "!Delete"};
        // An event's entries come with the data they copy.
        QTest::newRow("bare event") << builder(&eventRowMenu) << QJsonObject() << QStringList{"Copy Reason"};
        // An empty message counts as no message, so Copy Message is missing. Without a namespace
        // key on the object the kubectl command is missing too, and with it the separator that
        // would stand before it.
        QTest::newRow("event, object without namespace, empty message")
            << builder(&eventRowMenu)
            << QJsonObject{{"involvedObject", QJsonObject{{"name", "web-1"}}}, {"message", ""}}
            << QStringList{"Copy Reason", "Copy Object Name"};
        // With name, namespace and message all present every optional event entry appears, and the
        // separator sets the kubectl command apart from the plain texts.
        QTest::newRow("full event")
            << builder(&eventRowMenu)
            << QJsonObject{{"involvedObject", QJsonObject{{"name", "web-1"}, {"namespace", "shop"}}},
                           {"message", "Back-off"}}
            << QStringList{"Copy Reason", "Copy Object Name", "Copy Message", sep, "Copy kubectl get events"};
    }
    void shapes()
    {
        QFETCH(Build, build);
        QFETCH(QJsonObject, object);
        QFETCH(QStringList, entries);
        // The hooks are left at their defaults, so the list of entries has to follow from the
        // object alone.
        QCOMPARE(shape(build(object, {})), entries);
    }

    void copies_data()
    {
        QTest::addColumn<Build>("build");
        QTest::addColumn<QJsonObject>("object");
        // Qt Test turns a streamed string literal into a QString, so literals fit these columns.
        // Other values must have exactly the type the column was declared with.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("copied");
        // The two rules share "get". Merging gives get, list, watch and create, with get kept
        // once, and sorting turns that into create, get, list, watch.
        QTest::newRow("verbs: merged, once each, sorted")
            << builder(&roleRowMenu) << rules({{"get", "list", "watch"}, {"get", "create"}}) << "Copy Verbs Summary"
            << "create, get, list, watch";
        // The asterisk has a lower character code than any letter, so plain sorting puts it before
        // "list". It is shown beside the other verbs and does not replace them.
        QTest::newRow("verbs: asterisk first") << builder(&clusterRoleRowMenu) << rules({{"list", "*"}})
                                               << "Copy Verbs Summary" << "*, list";
        // The braces hold one empty list, so this object has a single rule with an empty verbs
        // array. The next row differs in having no rules field at all; both have to give an empty
        // text.
        QTest::newRow("verbs: rules without verbs") << builder(&clusterRoleRowMenu) << rules({{}})
                                                    << "Copy Verbs Summary" << "";
        QTest::newRow("verbs: no rules") << builder(&clusterRoleRowMenu) << meta("r") << "Copy Verbs Summary" << "";
        // The reference is kind, slash, name. The apiGroup is present to show that it stays out of
        // the text.
        QTest::newRow("role reference")
            << builder(&roleBindingRowMenu)
            << with(meta("b"), "roleRef", QJsonObject{{"kind", "ClusterRole"}, {"name", "view"}, {"apiGroup", "x"}})
            << "Copy Role Reference" << "ClusterRole/view";
        // Missing parts become empty and the slash stays: no reference at all gives "/", and a
        // reference with a name but no kind gives "/view" in the next row.
        QTest::newRow("no role reference") << builder(&clusterRoleBindingRowMenu) << meta("b", std::nullopt)
                                           << "Copy Role Reference" << "/";
        QTest::newRow("reference without kind")
            << builder(&roleBindingRowMenu) << with(meta("b"), "roleRef", QJsonObject{{"name", "view"}})
            << "Copy Role Reference" << "/view";
        // A service account lives in a namespace, so when the object names none the command falls
        // back to "default". Compare the next two rows, whose cluster-wide kinds get no -n option
        // at all.
        QTest::newRow("sa describe, no namespace") << builder(&serviceAccountRowMenu) << meta("ci", std::nullopt)
                                                   << "Copy kubectl describe" << "kubectl describe sa ci -n default";
        QTest::newRow("cluster role describe") << builder(&clusterRoleRowMenu) << meta("admin", std::nullopt)
                                               << "Copy kubectl describe" << "kubectl describe clusterrole admin";
        QTest::newRow("cluster binding describe")
            << builder(&clusterRoleBindingRowMenu) << meta("b", std::nullopt) << "Copy kubectl describe"
            << "kubectl describe clusterrolebinding b";
        // A priority class without a value copies 0 rather than an empty text.
        QTest::newRow("priority: absent") << builder(&priorityClassRowMenu) << meta("p", std::nullopt)
                                          << "Copy Value" << "0";
        // The number must come out in plain digits. QString::number() on a double uses six
        // significant digits by default and would give 1e+09 here.
        QTest::newRow("priority: large")
            << builder(&priorityClassRowMenu) << with(meta("p", std::nullopt), "value", 1000000000) << "Copy Value"
            << "1000000000";
        QTest::newRow("priority: negative") << builder(&priorityClassRowMenu)
                                            << with(meta("p", std::nullopt), "value", -5) << "Copy Value" << "-5";
        // The entry stays in the menu when its field is missing, and copies an empty text.
        QTest::newRow("runtime: no handler") << builder(&runtimeClassRowMenu) << meta("r", std::nullopt)
                                             << "Copy Handler" << "";
        QTest::newRow("storage provisioner")
            << builder(&storageClassRowMenu)
            << with(meta("fast", std::nullopt), "provisioner", "ebs.csi.aws.com") << "Copy Provisioner"
            << "ebs.csi.aws.com";
        // Here the dash is the copied text itself, standing in for a missing backend. It is not
        // the separator mark of the shapes table.
        QTest::newRow("backend: no webhooks") << builder(&validatingWebhookConfigurationRowMenu)
                                              << meta("v", std::nullopt) << "Copy Backend" << "—";
        // The path already begins with a slash, so it is joined to "ns/svc" as it is; adding
        // another slash would give "ns/svc//validate".
        const QJsonObject service{{"namespace", "ns"}, {"name", "svc"}, {"path", "/validate"}};
        QTest::newRow("backend: service with path")
            << builder(&mutatingWebhookConfigurationRowMenu) << webhook({{"service", service}}) << "Copy Backend"
            << "ns/svc/validate";
        // A service reference needs both namespace and name to be used. This one has just a name,
        // so the URL next to it is copied instead.
        QTest::newRow("backend: url when the service lacks its namespace")
            << builder(&validatingWebhookConfigurationRowMenu)
            << webhook({{"url", "https://hook.example"}, {"service", QJsonObject{{"name", "svc"}}}}) << "Copy Backend"
            << "https://hook.example";
        QTest::newRow("lease holder")
            << builder(&leaseRowMenu) << with(meta("leader"), "spec", QJsonObject{{"holderIdentity", "node-a"}})
            << "Copy Holder" << "node-a";
        // The lease follows the same rule as the service account: no namespace in the object means
        // "default" in the command.
        QTest::newRow("lease describe") << builder(&leaseRowMenu) << meta("leader", std::nullopt)
                                        << "Copy kubectl describe" << "kubectl describe lease leader -n default";
        QTest::newRow("hpa target")
            << builder(&horizontalPodAutoscalerRowMenu)
            << with(meta("web"), "spec",
                    QJsonObject{{"scaleTargetRef", QJsonObject{{"kind", "Deployment"}, {"name", "web"}}}})
            << "Copy Target" << "Deployment/web";
        // Without a kind the target is empty as a whole. This differs from the role reference,
        // where the same gap leaves "/view".
        QTest::newRow("hpa target without kind")
            << builder(&horizontalPodAutoscalerRowMenu)
            << with(meta("web"), "spec", QJsonObject{{"scaleTargetRef", QJsonObject{{"name", "web"}}}})
            << "Copy Target" << "";
        // Labels are written as key=value, ordered by key and joined with a comma and a space, so
        // app=pg precedes tier=db although the object is written the other way round.
        QTest::newRow("pdb selector sorted")
            << builder(&podDisruptionBudgetRowMenu)
            << with(meta("db"), "spec",
                    QJsonObject{{"selector", QJsonObject{{"matchLabels", QJsonObject{{"tier", "db"}, {"app", "pg"}}}}}})
            << "Copy Selector" << "app=pg, tier=db";
        // Only matchLabels feed the text. A selector made of expressions gives an empty text, not
        // a partial rendering of the expression.
        QTest::newRow("pdb with expressions only")
            << builder(&podDisruptionBudgetRowMenu)
            << with(meta("db"), "spec",
                    QJsonObject{{"selector", QJsonObject{{"matchExpressions",
                                                          QJsonArray{QJsonObject{{"key", "app"},
                                                                                 {"operator", "Exists"}}}}}}})
            << "Copy Selector" << "";
        // Kubernetes itself falls back to the template's labels when a replication controller has
        // no selector. The menu does not: it copies what the selector field holds, which is
        // nothing here.
        QTest::newRow("rc selector, not the template's labels")
            << builder(&replicationControllerRowMenu)
            << with(meta("rc"), "spec",
                    QJsonObject{{"template", QJsonObject{{"metadata", QJsonObject{{"labels", QJsonObject{
                                                                                      {"app", "web"}}}}}}}})
            << "Copy Selector" << "";
        // The namespace "shop" comes from the fixture, as meta() is called without one. Rows that
        // need an object without a namespace pass std::nullopt.
        QTest::newRow("quota describe") << builder(&resourceQuotaRowMenu) << meta("q") << "Copy kubectl describe"
                                        << "kubectl describe quota q -n shop";
        // A missing name is not replaced by anything, so the command ends in the space that would
        // have preceded it.
        QTest::newRow("pv without name") << builder(&persistentVolumeRowMenu) << QJsonObject()
                                         << "Copy kubectl describe" << "kubectl describe pv ";
        // The reason wins when both fields are there. The next two rows follow the fallback: first
        // the type, then a dash when neither is set.
        QTest::newRow("reason") << builder(&eventRowMenu)
                                << QJsonObject{{"reason", "BackOff"}, {"type", "Warning"}} << "Copy Reason"
                                << "BackOff";
        QTest::newRow("type without reason") << builder(&eventRowMenu) << QJsonObject{{"type", "Warning"}}
                                             << "Copy Reason" << "Warning";
        QTest::newRow("neither") << builder(&eventRowMenu) << QJsonObject() << "Copy Reason" << "—";
        // A namespace key that is present but empty still counts as present, so the command is
        // offered, unlike in the shapes table where the key is missing. The empty value leaves two
        // spaces after -n.
        QTest::newRow("events of an object in an empty namespace")
            << builder(&eventRowMenu) << QJsonObject{{"involvedObject", QJsonObject{{"name", "w"}, {"namespace", ""}}}}
            << "Copy kubectl get events" << "kubectl get events -n  --field-selector involvedObject.name=w";
    }
    void copies()
    {
        QFETCH(Build, build);
        QFETCH(QJsonObject, object);
        QFETCH(QString, title);
        QFETCH(QString, copied);
        verifyCopy(build, object, title, copied);
    }

    // Every Delete goes through the action service with the kind word, and "default" for a
    // namespaced object without namespace; cluster-wide kinds name none.
    void deletesGoThroughTheService_data()
    {
        QTest::addColumn<Build>("build");
        QTest::addColumn<QJsonObject>("object");
        // The expected text is "Delete", the kind word in the API's spelling and the object's
        // name, as in "Delete Role r". The namespace is not part of it.
        QTest::addColumn<QString>("operation");
        QTest::newRow("role, no namespace") << builder(&roleRowMenu) << meta("r", std::nullopt) << "Delete Role r";
        QTest::newRow("cluster role") << builder(&clusterRoleRowMenu) << meta("admin", std::nullopt)
                                      << "Delete ClusterRole admin";
        QTest::newRow("hpa") << builder(&horizontalPodAutoscalerRowMenu) << meta("web")
                             << "Delete HorizontalPodAutoscaler web";
        QTest::newRow("pv") << builder(&persistentVolumeRowMenu) << meta("pv-1", std::nullopt)
                            << "Delete PersistentVolume pv-1";
        QTest::newRow("secret") << builder(&secretRowMenu) << meta("db-creds") << "Delete Secret db-creds";
    }
    void deletesGoThroughTheService()
    {
        QFETCH(Build, build);
        QFETCH(QJsonObject, object);
        QFETCH(QString, operation);
        verifyOperation(build, object, u"Delete"_s, operation);
    }

    // The redacted command, run by the real kubectl against a cluster, prints the Secret's keys
    // and none of its values.
    void redactedSecretCommandShowsKeysOnly()
    {
        const QString kubectl = QStandardPaths::findExecutable(u"kubectl"_s);
        if (kubectl.isEmpty())
            QSKIP("kubectl is not installed");
        KubernetesTestServer server;
        // The kubeconfig written below has a user without credentials, so the server has to accept
        // requests that carry none.
        server.allowAnonymous = true;
        QVERIFY(server.loadFixture(u"small-cluster"_s));
        // Secret data travels base64 encoded, so the encoded form is what a leaking command would
        // print. It is kept in a variable to search the output for it later.
        const QString password = QString::fromLatin1(QByteArray("hunter2-very-secret").toBase64());
        server.upsert(QJsonObject{{"apiVersion", "v1"},
                                  {"kind", "Secret"},
                                  {"metadata", QJsonObject{{"name", "db-creds"}, {"namespace", "prod"}}},
                                  {"data", QJsonObject{{"password", password}, {"user", "YWRtaW4="}}}});
        QVERIFY(server.listen());
        QStringList clipboard;
        K8sRowHooks hooks;
        // Collects the copied text in a list instead of the system clipboard, so the test can
        // count the copies and run the command afterwards. The hook is set before the hooks are
        // passed to the menu builder.
        hooks.copy = [&](const QString &text) { clipboard << text; };
        entry(builder(&secretRowMenu)(meta("db-creds", u"prod"_s), hooks), u"Copy kubectl get (redacted)"_s)->handler();
        QCOMPARE(clipboard.size(), 1);
        // Only the start of the command is fixed here. The rest is judged by what it prints when
        // it runs.
        QVERIFY(clipboard.first().startsWith(u"kubectl get secret db-creds -n prod "_s));

        QTemporaryDir folder;
        QFile config(folder.filePath(u"config"_s));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(u"apiVersion: v1\nkind: Config\ncurrent-context: t\nclusters:\n- name: c\n  cluster:\n"
                     "    server: %1\nusers:\n- name: u\n  user: {}\ncontexts:\n- name: t\n  context:\n"
                     "    cluster: c\n    user: u\n"_s.arg(server.baseUrl().toString())
                         .toUtf8());
        // Closing the file writes out what QFile still buffers; kubectl would otherwise read an
        // incomplete configuration.
        config.close();
        QProcess shell;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // HOME and KUBECONFIG both point into the temporary folder, so the kubectl settings of the
        // person running the test cannot change the result or direct the command at a real
        // cluster.
        environment.insert(u"HOME"_s, folder.path());
        environment.insert(u"KUBECONFIG"_s, config.fileName());
        // The folder of the kubectl found above comes first, so bash runs that same one. The two
        // system folders supply any other tools the command calls.
        environment.insert(u"PATH"_s, QFileInfo(kubectl).absolutePath() + u":/usr/bin:/bin"_s);
        shell.setProcessEnvironment(environment);
        // The copied text is passed whole as one -c argument, so bash handles its quoting and
        // pipes as it would for a pasted line.
        shell.start(u"bash"_s, {u"-c"_s, clipboard.first()});
        // This polls while the event loop of this thread keeps running, so a server living in the
        // thread can answer kubectl. A blocking waitForFinished() would not give it that chance.
        QTRY_VERIFY_WITH_TIMEOUT(shell.state() == QProcess::NotRunning, 60'000);
        const QString out = QString::fromUtf8(shell.readAllStandardOutput());
        QVERIFY2(shell.exitCode() == 0, qPrintable(QString::fromUtf8(shell.readAllStandardError())));
        // The list has to match exactly, one key on each line. Skipping empty parts drops the
        // empty piece after the final newline.
        QCOMPARE(out.split(u'\n', Qt::SkipEmptyParts), (QStringList{u"password"_s, u"user"_s}));
        QVERIFY(!out.contains(password));
        QVERIFY(!out.contains(u"YWRtaW4="_s));
    }
};

OBRE_TEST(K8sAccessPolicyRowMenuTest)
#include "K8sAccessPolicyRowMenuTest.moc"
