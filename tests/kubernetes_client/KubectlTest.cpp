/*
 * Runs the installed kubectl as a child process against a Kubernetes test server in this process
 * and checks both what kubectl prints and what the server ends up holding. Each test builds a
 * server fixture, writes a kubeconfig for it with kubeconfig(), and passes that path to kubectl(),
 * which returns exit code and output. Server and test share one thread, so kubectl() has to keep
 * the event loop turning while the child runs. initTestCase() must come first, since it fills in
 * the program path and the folder that both helpers use.
 */
#include "KubernetesClientFixture.h"
#include "TestRegistry.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace obre;
using namespace obre::test;

namespace {

// An exitCode of -1 stands for a run with no exit code of its own, such as one that kubectl() had
// to kill.
struct KubectlRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

// The real kubectl against the Kubernetes test server: the server speaks what kubectl expects.
class KubectlTest : public QObject {
    Q_OBJECT

    QString m_kubectl;
    // Holds the kubeconfig files and kubectl's cache, so nothing is read from or written to the
    // user's own ~/.kube.
    QString m_dir;

    // A kubeconfig (kubectl reads JSON too) for the server with the given user entry.
    QString kubeconfig(const KubernetesTestServer &server, const QJsonObject &user)
    {
        // A new UUID in each name lets one test hold several configs at once: the "wrong" token's
        // file does not replace the one with the good token.
        const QString path =
            m_dir + QStringLiteral("/kubeconfig-%1.json").arg(QUuid::createUuid().toString(QUuid::Id128));
        const QJsonObject config{
            {"apiVersion", "v1"},
            {"kind", "Config"},
            {"clusters",
             QJsonArray{QJsonObject{
                 {"name", "test"},
                 {"cluster",
                  QJsonObject{{"server", server.baseUrl().toString()},
                              {"certificate-authority-data",
                               QString::fromLatin1(readBytes(k8sCertificates().caCertificatePath()).toBase64())}}}}}},
            {"users", QJsonArray{QJsonObject{{"name", "user"}, {"user", user}}}},
            {"contexts",
             QJsonArray{
                 QJsonObject{{"name", "test"}, {"context", QJsonObject{{"cluster", "test"}, {"user", "user"}}}}}},
            {"current-context", "test"}};
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        file.write(QJsonDocument(config).toJson());
        // The file carries a bearer token or a private key, so only the owner may read it.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // Leaving the function closes the QFile and so flushes it; the JSON is complete on disk
        // before a caller starts kubectl with this path.
        return path;
    }

    // kubectl runs while the server keeps serving on this thread.
    KubectlRun kubectl(const QString &config, const QStringList &arguments)
    {
        // The request timeout of 60 s makes kubectl give up by itself well before the 180 s this
        // function waits.
        QProcess process;
        process.setProgram(m_kubectl);
        process.setArguments(
            QStringList{"--kubeconfig", config, "--cache-dir", m_dir + "/cache", "--request-timeout", "60s"}
            + arguments);
        // With the null device as input, a kubectl that prompts for something reads end of file
        // instead of waiting for the test.
        process.setStandardInputFile(QProcess::nullDevice());
        // The spy is connected before start(), so a quick exit cannot be missed. Its wait() runs
        // an event loop, in which the server answers kubectl; QProcess::waitForFinished() here
        // would block this thread and leave both sides waiting.
        QSignalSpy finished(&process, &QProcess::finished);
        process.start();
        if (!finished.wait(180000)) {
            process.kill();
            process.waitForFinished();
        }
        // exitCode() has a meaning only after a normal exit. A killed or crashed process gives -1,
        // which fails the checks for 0.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

private slots:
    void initTestCase()
    {
        m_kubectl = K8sDebugLog::kubectlPath().value_or(QString());
        // A failure in initTestCase() makes Qt Test skip the test functions, so none of them runs
        // with an empty program path.
        QVERIFY2(!m_kubectl.isEmpty(), "kubectl is missing: scripts/install-deps installs it");
        m_dir = makeTestFolder("kubectl");
    }

    void readsWithATokenAndPages()
    {
        K8sServerFixture fixture;
        const QString config = kubeconfig(fixture.server, {{"token", "static-token"}});
        const KubectlRun version = kubectl(config, {"version", "-o", "json"});
        QVERIFY2(version.exitCode == 0, version.err.constData());
        QCOMPARE(QJsonDocument::fromJson(version.out).object()["serverVersion"].toObject()["gitVersion"].toString(),
                 QString("v1.29.3"));

        // Seven pods in chunks of three take three requests (3 + 3 + 1), and kubectl merges them
        // into one list of seven items.
        const KubectlRun pods = kubectl(config, {"get", "pods", "-A", "-o", "json", "--chunk-size=3"});
        QVERIFY2(pods.exitCode == 0, pods.err.constData());
        QCOMPARE(QJsonDocument::fromJson(pods.out).object()["items"].toArray().size(), 7);
        int pages = 0;
        // The path is compared without the query, so the follow-up requests with a continue token
        // are counted as well.
        for (const HttpRequest &request : fixture.server.http().requests())
            if (request.path == "/api/v1/pods")
                ++pages;
        QCOMPARE(pages, 3);

        const KubectlRun deployments = kubectl(config, {"get", "deployments.apps", "-n", "shop", "-o", "name"});
        QVERIFY2(deployments.exitCode == 0, deployments.err.constData());
        QCOMPARE(deployments.out, QByteArray("deployment.apps/cart\ndeployment.apps/web\n"));

        const KubectlRun logs = kubectl(config, {"logs", "-n", "shop", "web-7d4b9c6f5-2xkqp", "--tail=1"});
        QVERIFY2(logs.exitCode == 0, logs.err.constData());
        QCOMPARE(logs.out, QByteArray("GET /checkout 502\n"));

        // Same server, other token: only the credentials differ from the runs above. Either of two
        // wordings is accepted for the refusal.
        const KubectlRun denied = kubectl(kubeconfig(fixture.server, {{"token", "wrong"}}), {"get", "pods", "-A"});
        QVERIFY(denied.exitCode != 0);
        QVERIFY2(denied.err.contains("Unauthorized") || denied.err.contains("credentials"), denied.err.constData());
    }

    void writesWithAClientCertificate()
    {
        // The server demands a client certificate and the kubeconfig holds no token, so the
        // certificate is the one identity kubectl can show.
        K8sServerFixture fixture(TestCertificates::RequireClientCertificate);
        const TestCertificates &certs = k8sCertificates();
        const QString config = kubeconfig(
            fixture.server,
            {{"client-certificate-data", QString::fromLatin1(readBytes(certs.clientCertificatePath()).toBase64())},
             {"client-key-data", QString::fromLatin1(readBytes(certs.clientKeyPath()).toBase64())}});

        const KubectlRun scaled = kubectl(
            config, {"patch", "deployment", "web", "-n", "shop", "--type=merge", "-p", R"({"spec":{"replicas":4}})"});
        QVERIFY2(scaled.exitCode == 0, scaled.err.constData());
        QCOMPARE(fixture.server.writes.last().contentType, QByteArray("application/merge-patch+json"));
        // The server's stored object is checked rather than kubectl's output, which shows that the
        // patch was applied and not just accepted.
        QCOMPARE(fixture.server.object("deployments.apps", "shop", "web")->value("spec").toObject().value("replicas"),
                 QJsonValue(4));

        const KubectlRun cordoned = kubectl(config, {"cordon", "node-b"});
        QVERIFY2(cordoned.exitCode == 0, cordoned.err.constData());
        // Nodes belong to no namespace, hence the empty second argument.
        QVERIFY(fixture.server.object("nodes", "", "node-b")->value("spec").toObject().value("unschedulable").toBool());

        const KubectlRun created =
            kubectl(config, {"create", "configmap", "flags", "-n", "shop", "--from-literal=a=1"});
        QVERIFY2(created.exitCode == 0, created.err.constData());
        QVERIFY(fixture.server.object("configmaps", "shop", "flags"));

        // Without --wait=false kubectl would go on after the delete request and wait until the
        // object is gone.
        const KubectlRun deleted = kubectl(config, {"delete", "configmap", "flags", "-n", "shop", "--wait=false"});
        QVERIFY2(deleted.exitCode == 0, deleted.err.constData());
        QVERIFY(!fixture.server.object("configmaps", "shop", "flags"));
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output has to be included here, after the
// class definition.
OBRE_TEST(KubectlTest)
#include "KubectlTest.moc"
