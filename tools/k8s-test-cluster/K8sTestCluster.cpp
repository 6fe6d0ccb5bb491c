// The fixture cluster of the tests, served on 127.0.0.1 for trying the cluster workspace by
// hand: lists, watches, YAML, logs and pod exec. It makes a throwaway CA and server certificate
// beside the kubeconfig it writes (the server, the CA and a fresh random token, or with
// --client-cert a client certificate and key it requires instead), prints the kubeconfig's path
// and serves until stopped.
//
//     obre-k8s-test-cluster [--kubeconfig PATH] [--pods N] [--churn PER_SECOND] [--client-cert]
//
// SIGUSR1 makes the watches' versions expire, as a real server's do after a long disconnect:
// it ends the watch streams, changes 1,000 pods no watch sees and forgets its history, so the
// next watch is told 410 Gone and the window lists the pods again.
//
// Import the kubeconfig in the window (Kubernetes → import) to open the cluster.
#include "KubernetesTestServer.h"
#include "TestCertificates.h"

#include <QFileInfo>

#include "../common/QuitOnSignal.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
QString randomToken()
{
    QByteArray bytes(24, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(bytes.toHex());
}

// A few lines in every container's log, so the logs panel has something to follow.
void seedLogs(obre::test::KubernetesTestServer &server)
{
    for (const QJsonObject &pod : server.objects(QStringLiteral("pods"))) {
        const QJsonObject meta = pod.value("metadata").toObject();
        for (const QJsonValue &c : pod.value("spec").toObject().value("containers").toArray()) {
            const QString container = c.toObject().value("name").toString();
            for (int i = 1; i <= 20; ++i)
                server.appendLog(meta.value("namespace").toString(), meta.value("name").toString(), container,
                                 QStringLiteral("%1 line %2: request served in %3 ms")
                                     .arg(container)
                                     .arg(i)
                                     .arg(3 + i % 7));
        }
    }
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption kubeconfig("kubeconfig", "Where to write the kubeconfig.", "path",
                                        QDir::tempPath() + "/obre-k8s-test-cluster.kubeconfig");
    const QCommandLineOption pods("pods", "Extra pods in 40 namespaces.", "count", "0");
    const QCommandLineOption churn("churn", "Pod events a second (with --pods).", "count", "0");
    const QCommandLineOption clientCert("client-cert", "Ask for a client certificate instead of a bearer token.");
    parser.addOptions({kubeconfig, pods, churn, clientCert});
    parser.process(app);

    if (qEnvironmentVariableIsEmpty("OBRE_SOURCE_DIR"))
        qputenv("OBRE_SOURCE_DIR", OBRE_SOURCE_DIR);
    obre::test::KubernetesTestServer server;
    if (!server.loadFixture(QStringLiteral("small-cluster")))
        return 1;
    server.setMinorVersion(32);
    if (const int extra = parser.value(pods).toInt(); extra > 0)
        server.addPodDataSet(extra, 40);
    seedLogs(server);
    const bool byCertificate = parser.isSet(clientCert);
    const QString token = randomToken();
    if (!byCertificate)
        server.bearerTokens << token;
    const QString path = parser.value(kubeconfig);
    const QString certDir = QFileInfo(path).absoluteFilePath() + ".pki";
    QDir(certDir).removeRecursively();
    QDir().mkpath(certDir);
    const auto certs = obre::test::TestCertificates::create(certDir);
    if (!certs) {
        std::fprintf(stderr, "obre-k8s-test-cluster: %s\n", qPrintable(certs.error()));
        return 1;
    }
    if (!server.listenTls(certs->serverConfiguration(byCertificate ? obre::test::TestCertificates::RequireClientCertificate
                                                                   : obre::test::TestCertificates::NoClientCertificate))) {
        std::fprintf(stderr, "obre-k8s-test-cluster: cannot listen on 127.0.0.1\n");
        return 1;
    }
    if (const int perSecond = parser.value(churn).toInt(); perSecond > 0)
        server.setChurn(perSecond);

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "obre-k8s-test-cluster: cannot write %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        return 1;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString user = byCertificate ? QStringLiteral("    client-certificate: %1\n    client-key: %2\n")
                                             .arg(certs->clientCertificatePath(), certs->clientKeyPath())
                                       : QStringLiteral("    token: %1\n").arg(token);
    file.write(QStringLiteral("apiVersion: v1\nkind: Config\nclusters:\n- name: test-cluster\n  cluster:\n"
                              "    server: %1\n    certificate-authority: %2\nusers:\n- name: test-user\n  user:\n%3contexts:\n"
                              "- name: test-cluster\n  context:\n    cluster: test-cluster\n    user: test-user\n"
                              "current-context: test-cluster\n")
                   .arg(server.baseUrl().toString(), certs->caCertificatePath(), user)
                   .toUtf8());
    file.close();
    std::printf("serving %s\nkubeconfig %s\n", qPrintable(server.baseUrl().toString()), qPrintable(path));
    std::fflush(stdout);

    static int expirePipe[2];
    if (::pipe(expirePipe) == 0) {
        std::signal(SIGUSR1, [](int) {
            const char byte = 1;
            (void)::write(expirePipe[1], &byte, 1);
        });
        auto *expire = new QSocketNotifier(expirePipe[0], QSocketNotifier::Read, &app);
        QObject::connect(expire, &QSocketNotifier::activated, &app, [&server] {
            char byte;
            (void)::read(expirePipe[0], &byte, 1);
            server.endWatches();
            server.churn(1000);
            server.compact();
            std::printf("watch history expired after 1000 unseen pod changes\n");
            std::fflush(stdout);
        });
    }
    obre::tools::quitOnSignal(app);
    return app.exec();
}
