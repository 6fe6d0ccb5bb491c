#include "kubernetes/workspace/K8sExecCommand.h"
#include "KubernetesTestServer.h"
#include "TestRegistry.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace Qt::StringLiterals;

class K8sExecCommandTest : public QObject {
    Q_OBJECT

private slots:
    // The names reach kubectl one argument each; a name that could pass for an option or
    // split in two is refused, naming its field.
    void arguments_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("namespaceName");
        QTest::addColumn<QString>("pod");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QStringList>("expected"); // after exec -it --kubeconfig=…; or {"!field"}
        const QString k = u"--kubeconfig=/data/snap dir/prod.yaml"_s;
        QTest::newRow("default shell") << u"prod"_s << u"shop"_s << u"db-0"_s << QString() << QStringList{}
                                       << QStringList{k,       u"--context=prod"_s, u"--namespace=shop"_s, u"db-0"_s,
                                                      u"--"_s, u"/bin/sh"_s};
        QTest::newRow("container and command kept whole")
            << u"arn:aws:eks:eu-west-1:1:cluster/my prod"_s << u"shop"_s << u"db-0"_s << u"postgres"_s
            << QStringList{u"psql"_s, u"-c"_s, u"select 1; drop"_s}
            << QStringList{k,
                           u"--context=arn:aws:eks:eu-west-1:1:cluster/my prod"_s,
                           u"--namespace=shop"_s,
                           u"--container=postgres"_s,
                           u"db-0"_s,
                           u"--"_s,
                           u"psql"_s,
                           u"-c"_s,
                           u"select 1; drop"_s};
        QTest::newRow("pod as an option")
            << u"prod"_s << u"shop"_s << u"--all-namespaces"_s << QString() << QStringList{} << QStringList{u"!pod"_s};
        QTest::newRow("pod with a space")
            << u"prod"_s << u"shop"_s << u"db-0 --as=admin"_s << QString() << QStringList{} << QStringList{u"!pod"_s};
        QTest::newRow("namespace as an option")
            << u"prod"_s << u"-n"_s << u"db-0"_s << QString() << QStringList{} << QStringList{u"!namespace"_s};
        QTest::newRow("container with a newline")
            << u"prod"_s << u"shop"_s << u"db-0"_s << u"a\nb"_s << QStringList{} << QStringList{u"!container"_s};
        QTest::newRow("no context") << QString() << u"shop"_s << u"db-0"_s << QString() << QStringList{}
                                    << QStringList{u"!context"_s};
    }
    void arguments()
    {
        QFETCH(QString, context);
        QFETCH(QString, namespaceName);
        QFETCH(QString, pod);
        QFETCH(QString, container);
        QFETCH(QStringList, command);
        QFETCH(QStringList, expected);
        const auto result =
            kubectlExecArguments({u"/data/snap dir/prod.yaml"_s, context, namespaceName, pod, container, command});
        if (expected.first().startsWith(u'!')) {
            QVERIFY(!result);
            QCOMPARE(result.error().field, expected.first().mid(1));
            return;
        }
        QVERIFY(result);
        QCOMPARE(*result, QStringList({u"exec"_s, u"-it"_s}) + expected);
    }

    // The real kubectl reads the arguments as meant: it looks the pod up in the named
    // namespace through the named context (a context name with a space; the file's current
    // context points elsewhere), then asks for the exec, which the test server refuses.
    void realKubectlFindsThePod_data()
    {
        QTest::addColumn<QString>("pod");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("stderrHas");
        QTest::addColumn<QString>("stderrLacks");
        // Found: kubectl goes on to the exec request, which the test server does not take.
        QTest::newRow("the pod and its container")
            << u"db-0"_s << u"postgres"_s << u"MethodNotAllowed"_s << u"not found"_s;
        QTest::newRow("another pod") << u"ghost"_s << QString() << u"\"ghost\" not found"_s << QString();
    }
    void realKubectlFindsThePod()
    {
        QFETCH(QString, pod);
        QFETCH(QString, container);
        QFETCH(QString, stderrHas);
        QFETCH(QString, stderrLacks);
        const QString kubectl = QStandardPaths::findExecutable(u"kubectl"_s);
        if (kubectl.isEmpty())
            QSKIP("kubectl is not installed");
        test::KubernetesTestServer server;
        server.allowAnonymous = true; // kubectl sends no token to a plain-http server
        QVERIFY(server.loadFixture(u"small-cluster"_s));
        QVERIFY(server.listen());
        QTemporaryDir folder;
        const QString config = folder.filePath(u"snapshot.yaml"_s);
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(u"apiVersion: v1\nkind: Config\ncurrent-context: other\n"
                   "clusters:\n- name: c\n  cluster:\n    server: %1\n"
                   "- name: elsewhere\n  cluster:\n    server: http://127.0.0.1:9\n"
                   "users:\n- name: u\n  user:\n    token: token\n"
                   "contexts:\n- name: other\n  context:\n    cluster: elsewhere\n    user: u\n"
                   "- name: test ctx\n  context:\n    cluster: c\n    user: u\n"_s.arg(server.baseUrl().toString())
                       .toUtf8());
        file.close();
        const auto arguments = kubectlExecArguments({config, u"test ctx"_s, u"shop"_s, pod, container, {u"/bin/sh"_s}});
        QVERIFY(arguments);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, folder.path());
        environment.remove(u"KUBECONFIG"_s);
        process.setProcessEnvironment(environment);
        process.start(kubectl, *arguments);
        process.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 60'000);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(process.exitCode() != 0, qPrintable(err)); // the test server does not upgrade
        if (!stderrHas.isEmpty())
            QVERIFY2(err.contains(stderrHas), qPrintable(err));
        if (!stderrLacks.isEmpty())
            QVERIFY2(!err.contains(stderrLacks), qPrintable(err));
    }
};

OBRE_TEST(K8sExecCommandTest)
#include "K8sExecCommandTest.moc"
