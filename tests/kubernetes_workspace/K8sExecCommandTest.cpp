/*
 * Checks kubectlExecArguments, which turns a pod, its namespace, context and command into the
 * arguments of kubectl exec. The first test compares the argument lists and the refusals without
 * starting a process. The other two pass the built arguments to the installed kubectl, with a
 * kubeconfig written to a temporary folder, and let it talk to a local Kubernetes test server.
 * They judge the run by exit code, output and the commands the server recorded, and are skipped
 * when kubectl is not installed.
 */
#include "kubernetes/workspace/K8sExecCommand.h"
#include "KubernetesTestServer.h"
#include "TestCertificates.h"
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

    static bool writeFile(const QString &path, const QString &text)
    {
        QFile file(path);
        // write() returns -1 on failure, and 0 is fine for an empty text. The file is closed when
        // the function returns, so the text is out of QFile's buffer before kubectl is started.
        return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
    }
    // kubectl with a home of its own and no KUBECONFIG, so only the snapshot counts.
    static void startKubectl(QProcess &process, const QString &kubectl, const QString &home,
                             const QStringList &arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, home);
        environment.remove(u"KUBECONFIG"_s);
        process.setProcessEnvironment(environment);
        process.start(kubectl, arguments);
    }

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
        // A row whose first item begins with "!" expects a refusal and names the field after the
        // mark. Accepted rows begin with the --kubeconfig option, so the two cannot be confused.
        QTest::addColumn<QStringList>("expected"); // after exec -it --kubeconfig=…; or {"!field"}
        // The folder name has a space on purpose. Option and path form one argument joined by "=",
        // so the space needs no quoting.
        const QString k = u"--kubeconfig=/data/snap dir/prod.yaml"_s;
        // An empty container leaves the --container option out, and an empty command becomes
        // /bin/sh. The "--" ends kubectl's own options before the command.
        QTest::newRow("default shell") << u"prod"_s << u"shop"_s << u"db-0"_s << QString() << QStringList{}
                                       << QStringList{k,       u"--context=prod"_s, u"--namespace=shop"_s, u"db-0"_s,
                                                      u"--"_s, u"/bin/sh"_s};
        // The spaces and the semicolon stay inside their arguments because no shell splits them.
        // Standing after "--", the -c belongs to psql and not to kubectl.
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
        // A space is refused in a pod name but accepted in a context name, as the row above with
        // "my prod" shows.
        QTest::newRow("pod with a space")
            << u"prod"_s << u"shop"_s << u"db-0 --as=admin"_s << QString() << QStringList{} << QStringList{u"!pod"_s};
        QTest::newRow("namespace as an option")
            << u"prod"_s << u"-n"_s << u"db-0"_s << QString() << QStringList{} << QStringList{u"!namespace"_s};
        QTest::newRow("container with a newline")
            << u"prod"_s << u"shop"_s << u"db-0"_s << u"a\nb"_s << QStringList{} << QStringList{u"!container"_s};
        // An empty context is an error, whereas an empty container in the first row simply means
        // that none is named.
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
        // For "!pod" the check compares the error's field with "pod". The early return matters
        // because a refused result holds no argument list to read below.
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
    // context points elsewhere), then runs the shell, which ends as its input is closed.
    void realKubectlFindsThePod_data()
    {
        QTest::addColumn<QString>("pod");
        QTest::addColumn<QString>("container");
        // An empty stderrHas also means that the run should succeed: the body expects exit code 0
        // exactly when this column is empty.
        QTest::addColumn<QString>("stderrHas");
        QTest::addColumn<QString>("stderrLacks");
        // Found: kubectl goes on to the exec, and the shell sees its input closed.
        QTest::newRow("the pod and its container") << u"db-0"_s << u"postgres"_s << QString() << u"not found"_s;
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
        server.setMinorVersion(32); // a kubectl that speaks WebSocket to it
        QVERIFY(server.listen());
        QTemporaryDir folder;
        const QString config = folder.filePath(u"snapshot.yaml"_s);
        // The current context leads to a different server than the one under test. If --context
        // were lost or its name cut at the space, kubectl would not reach the test server and
        // neither row could pass.
        QVERIFY(writeFile(
            config,
            u"apiVersion: v1\nkind: Config\ncurrent-context: other\n"
            "clusters:\n- name: c\n  cluster:\n    server: %1\n"
            "- name: elsewhere\n  cluster:\n    server: http://127.0.0.1:9\n"
            "users:\n- name: u\n  user:\n    token: token\n"
            "contexts:\n- name: other\n  context:\n    cluster: elsewhere\n    user: u\n"
            "- name: test ctx\n  context:\n    cluster: c\n    user: u\n"_s.arg(server.baseUrl().toString())));
        const auto arguments = kubectlExecArguments({config, u"test ctx"_s, u"shop"_s, pod, container, {u"/bin/sh"_s}});
        QVERIFY(arguments);
        QProcess process;
        startKubectl(process, kubectl, folder.path(), *arguments);
        // With its input closed the remote shell reads end of file and exits. Left open, the shell
        // would wait for input until the time limit below.
        process.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 60'000);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        // Both sides are true for the pod that exists and both are false for "ghost", so one
        // comparison covers success and failure. The error output is shown if they differ.
        QVERIFY2((process.exitCode() == 0) == stderrHas.isEmpty(), qPrintable(err));
        if (stderrHas.isEmpty())
            QCOMPARE(server.execCommands, QList<QStringList>{{u"/bin/sh"_s}});
        if (!stderrHas.isEmpty())
            QVERIFY2(err.contains(stderrHas), qPrintable(err));
        if (!stderrLacks.isEmpty())
            QVERIFY2(!err.contains(stderrLacks), qPrintable(err));
    }

    // End to end over TLS with a client certificate: the real kubectl, with the arguments built
    // here and a kubeconfig snapshot, runs a command in a pod of the test server. The output
    // arrives whole though the server cuts it every 3 bytes (inside "ü", "ß" and "✓"); the
    // input reaches the container; the exit code and a missing command come back as kubectl
    // reports them.
    void realKubectlRunsInThePod_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<bool>("interactive");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("stderrHas");
        // Cut every 3 bytes, the first piece is "gr" and the first byte of "ü", and "✓" is also
        // parted after its first byte. The expected literal is broken before "e" because "e" is a
        // hex digit and would otherwise be read as part of the \x9f escape.
        QTest::newRow("output split inside characters")
            << QStringList{u"echo"_s, u"grüße"_s, u"✓ ok"_s} << false << QByteArray() << 0
            << QByteArray("gr\xc3\xbc\xc3\x9f"
                          "e \xe2\x9c\x93 ok\n")
            << QString();
        QTest::newRow("input comes back") << QStringList{u"cat"_s} << true << QByteArray("héllo\nwörld\n") << 0
                                          << QByteArray("héllo\nwörld\n") << QString();
        // The exit code of the remote command becomes the exit code of kubectl itself, which also
        // reports it on stderr; stdout stays empty.
        QTest::newRow("exit code") << QStringList{u"sh"_s, u"-c"_s, u"exit 3"_s} << false << QByteArray() << 3
                                   << QByteArray() << u"command terminated with exit code 3"_s;
        QTest::newRow("missing command") << QStringList{u"nosuch"_s} << false << QByteArray() << 1 << QByteArray()
                                         << u"\"nosuch\": executable file not found"_s;
    }
    void realKubectlRunsInThePod()
    {
        QFETCH(QStringList, command);
        QFETCH(bool, interactive);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, output);
        QFETCH(QString, stderrHas);
        const QString kubectl = QStandardPaths::findExecutable(u"kubectl"_s);
        if (kubectl.isEmpty())
            QSKIP("kubectl is not installed");
        const auto certs = test::TestCertificates::create();
        QVERIFY(certs);
        test::KubernetesTestServer server;
        server.execFrameBytes = 3;
        QVERIFY(server.loadFixture(u"small-cluster"_s));
        server.setMinorVersion(32); // a kubectl that speaks WebSocket to it
        // The server asks for a client certificate, so the connection depends on the certificate
        // and key named in the kubeconfig. That is why anonymous access is not switched on here,
        // unlike in the test before.
        QVERIFY(server.listenTls(certs->serverConfiguration(test::TestCertificates::RequireClientCertificate)));
        QTemporaryDir folder;
        const QString config = folder.filePath(u"snapshot.yaml"_s);
        // The four values are filled in by one arg() call, which replaces them in a single pass,
        // so a percent sign inside a path is not taken for a placeholder.
        QVERIFY(writeFile(config,
                          u"apiVersion: v1\nkind: Config\ncurrent-context: test\n"
                          "clusters:\n- name: c\n  cluster:\n    server: %1\n    certificate-authority: %2\n"
                          "users:\n- name: u\n  user:\n    client-certificate: %3\n    client-key: %4\n"
                          "contexts:\n- name: test\n  context:\n    cluster: c\n    user: u\n"_s.arg(
                              server.baseUrl().toString(), certs->caCertificatePath(), certs->clientCertificatePath(),
                              certs->clientKeyPath())));
        K8sExecTarget target{config, u"test"_s, u"shop"_s, u"db-0"_s, u"postgres"_s, command};
        // Set apart from the six values above because the rows vary it: it is true for the row
        // that sends input, and false for those that just read a result.
        target.interactive = interactive;
        const auto arguments = kubectlExecArguments(target);
        QVERIFY(arguments);
        QProcess process;
        startKubectl(process, kubectl, folder.path(), *arguments);
        QVERIFY(process.waitForStarted());
        process.write(input);
        // The channel closes after the pending input has been written, so nothing is cut off. The
        // end of input is what lets cat finish.
        process.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 60'000);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        // Compared as raw bytes, so a character damaged at a cut cannot be hidden by decoding.
        QCOMPARE(process.readAllStandardOutput(), output);
        QVERIFY2(process.exitCode() == exitCode, qPrintable(err));
        if (!stderrHas.isEmpty())
            QVERIFY2(err.contains(stderrHas), qPrintable(err));
        // The missing-shell check has to recognise the error of "nosuch" and stay false for the
        // other rows, including the one where a shell did run and returned 3.
        QCOMPARE(looksLikeMissingShell(err), command.first() == u"nosuch"_s);
        // The server must have received the command once, with its parts unchanged: "exit 3"
        // arrives as one argument, not two.
        QCOMPARE(server.execCommands, QList<QStringList>{command});
    }
};

OBRE_TEST(K8sExecCommandTest)
#include "K8sExecCommandTest.moc"
