#include "KubeconfigTestFiles.h"
#include "LiveKubeconfigHome.h"
#include "RunProgram.h"
#include "TestRegistry.h"

#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/connection/KubeConfig.h"
#include "kubernetes/connection/KubeconfigSnapshot.h"
#include "kubernetes/connection/KubectlCredentials.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <atomic>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace obre;
using namespace obre::test;

namespace {

int modeOf(const QString &path)
{
    struct stat st { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QByteArray twoContexts(const QByteArray &prodServer)
{
    return "apiVersion: v1\nkind: Config\ncurrent-context: dev\n"
           "clusters:\n- name: prod\n  cluster:\n    server: "
        + prodServer
        + "\n"
          "    certificate-authority: ca.crt\n"
          "- name: dev\n  cluster:\n    server: https://dev.example\n"
          "contexts:\n- name: prod\n  context: {cluster: prod, user: prod-user}\n"
          "- name: dev\n  context: {cluster: dev, user: dev-user}\n"
          "users:\n- name: prod-user\n  user:\n    client-certificate: certs/prod.crt\n    client-key: certs/prod.key\n"
          "- name: dev-user\n  user:\n    token: dev-secret-token\n";
}

// Every mode the files of a folder show while they are created, written and renamed.
class ModeWatcher {
public:
    explicit ModeWatcher(const QString &folder)
        : m_folder(folder)
        , m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                            IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_TO);
        m_thread = std::thread([this] { run(); });
    }
    ~ModeWatcher()
    {
        stop();
        ::close(m_fd);
    }
    QList<QPair<QString, int>> stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_seen;
    }

private:
    void run()
    {
        alignas(inotify_event) char buffer[8192];
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0) {
                    const QString name = QFile::decodeName(event->name);
                    if (const int mode = modeOf(m_folder + "/" + name); mode >= 0)
                        m_seen.append({name, mode});
                }
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

    QString m_folder;
    int m_fd;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    QList<QPair<QString, int>> m_seen;
};

} // namespace

class KubeconfigSnapshotTest : public QObject {
    Q_OBJECT

    std::optional<LiveKubeconfigHome> m_home;
    QString m_live;
    qsizetype m_logMark = 0;

    KubernetesClusterRecord record(const QString &context)
    {
        KubernetesClusterRecord r;
        r.contextName = context;
        return r;
    }
    QList<K8sDebugLog::Entry> newLogEntries()
    {
        const auto &all = K8sDebugLog::shared().entries();
        QList<K8sDebugLog::Entry> fresh = all.mid(m_logMark);
        m_logMark = all.size();
        return fresh;
    }

private slots:
    void init()
    {
        m_home.emplace();
        const QString dir = m_home->home() + "/.kube";
        QDir(dir).mkpath("certs");
        writeFile(dir + "/ca.crt", "CA-PEM");
        writeFile(dir + "/certs/prod.crt", "PROD-CERT");
        writeFile(dir + "/certs/prod.key", "PROD-KEY");
        m_live = m_home->configPath();
        m_logMark = K8sDebugLog::shared().entries().size();
    }
    void cleanup() { m_home.reset(); }

    // The snapshot holds the one context, its cluster and its user, with their files inlined:
    // no other user's credentials, nothing kubectl could use to reach another cluster.
    void snapshotHoldsOnlyItsContext()
    {
        writeFile(m_live, twoContexts("https://prod.example:6443"));
        const KubernetesClusterRecord prod = record("prod");
        const auto result = KubeconfigSnapshot::reload(prod);
        QVERIFY(result);
        QVERIFY(!result->fromSnapshot);
        QCOMPARE(result->sourcePath, m_live);

        const auto saved = KubeconfigSnapshot::read(prod.id);
        QVERIFY(saved);
        QCOMPARE(*saved, result->yaml);
        QVERIFY(!saved->contains("dev-secret-token"));
        QVERIFY(!saved->contains("dev.example"));
        const auto config = KubeConfig::parse(*saved);
        QVERIFY(config);
        QCOMPARE(config->contexts.size(), 1);
        QCOMPARE(config->clusters.size(), 1);
        QCOMPARE(config->users.size(), 1);
        QCOMPARE(config->currentContext, "prod");
        QCOMPARE(config->clusters[0].cluster.certificateAuthorityData, QString("CA-PEM").toUtf8().toBase64());
        QVERIFY(!config->clusters[0].cluster.certificateAuthorityPath);
        QCOMPARE(config->users[0].user.clientKeyData, QString("PROD-KEY").toUtf8().toBase64());

        const QString path = KubeconfigSnapshot::filePath(prod.id);
        QCOMPARE(QFileInfo(path).fileName(), "kubecfg-" + prod.id.toString(QUuid::WithoutBraces).toUpper() + ".yaml");
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(modeOf(KubeconfigSnapshot::folder()), 0700);

        // kubectl reads the snapshot and sees one context.
        const auto kubectl = K8sDebugLog::kubectlPath();
        QVERIFY(kubectl);
        const ProgramResult contexts =
            runProgram(*kubectl, {"config", "get-contexts", "-o", "name", "--kubeconfig=" + path});
        QVERIFY2(contexts.ok(), qPrintable(contexts.describe()));
        QCOMPARE(contexts.standardOutput.trimmed(), "prod");
        const KubernetesAuth auth = resolveAuthViaKubectl(path, "prod", *kubectl, std::chrono::minutes(2));
        QCOMPARE(auth, (KubernetesAuth{KubernetesAuth::ClientCert{"PROD-CERT", "PROD-KEY"}}));

        const auto entries = newLogEntries();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].level, K8sDebugLog::Level::info);
        QCOMPARE(entries[0].message,
                 "[KubeconfigReload] live source for 'prod' path=" + m_live
                     + " server=https://prod.example:6443 context=prod");
    }

    // Texts stay texts and flags stay flags in the copy: a quoted number, a plain true.
    void snapshotKeepsYamlTypes()
    {
        writeFile(m_live,
                  "clusters:\n- name: '1'\n  cluster:\n    server: https://one\n    insecure-skip-tls-verify: true\n"
                  "contexts:\n- name: \"2024\"\n  context: {cluster: '1', user: 'true'}\n"
                  "users:\n- name: 'true'\n  user:\n    token: \"0042\"\n    extra: [1, null, ~, yes]\n");
        const KubernetesClusterRecord year = record("2024");
        const auto result = KubeconfigSnapshot::reload(year);
        QVERIFY(result);
        const auto config = KubeConfig::parse(result->yaml);
        QVERIFY(config);
        QCOMPARE(config->contexts.size(), 1);
        QVERIFY(config->clusters[0].cluster.insecureSkipTLSVerify);
        QCOMPARE(config->users[0].name, "true");
        QCOMPARE(config->users[0].user.token, "0042");
    }

    // The file is 0600 from its first byte: every state inotify catches is 0600, and a file
    // that was 0644 becomes 0600.
    void snapshotIsPrivateWhileWritten()
    {
        const QUuid id = QUuid::createUuid();
        QVERIFY(KubeconfigSnapshot::write("first", id));
        const QString path = KubeconfigSnapshot::filePath(id);
        QVERIFY(
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        QCOMPARE(modeOf(path), 0644);

        const QString big(256 * 1024, QLatin1Char('x'));
        ModeWatcher watcher(KubeconfigSnapshot::folder());
        for (int i = 0; i < 20; ++i)
            QVERIFY(KubeconfigSnapshot::write(big + QString::number(i), id));
        QTest::qWait(300);
        const auto seen = watcher.stop();
        QVERIFY(!seen.isEmpty());
        for (const auto &[name, mode] : seen)
            QVERIFY2(mode == 0600, qPrintable(QStringLiteral("%1 was %2").arg(name).arg(mode, 0, 8)));
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(KubeconfigSnapshot::read(id), big + "19");
    }

    // The same context name on another server may be another cluster: the snapshot keeps
    // serving and the drift is reported until the new server is accepted.
    void driftKeepsTheSnapshotUntilTheNewServerIsAccepted()
    {
        const KubernetesClusterRecord prod = record("prod");
        writeFile(m_live, twoContexts("https://old.example"));
        QVERIFY(KubeconfigSnapshot::reload(prod));
        const QString kept = *KubeconfigSnapshot::read(prod.id);
        writeFile(m_live, twoContexts("https://new.example"));
        newLogEntries();
        const auto result = KubeconfigSnapshot::reload(prod);
        QVERIFY(result && result->fromSnapshot);
        QCOMPARE(result->yaml, kept);
        QCOMPARE(result->drift, (std::optional<KubeconfigDrift>{{"https://old.example", "https://new.example"}}));
        const auto entries = newLogEntries();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].level, K8sDebugLog::Level::warn);
        QCOMPARE(entries[0].message,
                 "[KubeconfigReload] DRIFT detected for 'prod' snapshot=https://old.example "
                 "live=https://new.example — keeping the snapshot until the new server is accepted");
        QCOMPARE(KubeconfigSnapshot::read(prod.id), kept);

        // Accepting a server the live file no longer names changes nothing.
        QVERIFY(!KubeconfigSnapshot::acceptLiveServer(prod, "https://other.example"));
        QCOMPARE(KubeconfigSnapshot::read(prod.id), kept);
        QVERIFY(KubeconfigSnapshot::acceptLiveServer(prod, "https://new.example"));
        QCOMPARE(KubeconfigSnapshot::server(prod, *KubeconfigSnapshot::read(prod.id)), "https://new.example");
        const auto after = KubeconfigSnapshot::reload(prod);
        QVERIFY(after && !after->fromSnapshot && !after->drift);
    }

    void snapshotServesWhenLiveLacksTheContext()
    {
        const KubernetesClusterRecord prod = record("prod");
        writeFile(m_live, twoContexts("https://prod.example"));
        QVERIFY(KubeconfigSnapshot::reload(prod));
        const QString kept = *KubeconfigSnapshot::read(prod.id);
        writeFile(m_live,
                  "contexts:\n- name: Prod\n  context: {cluster: prod}\nclusters:\n- name: prod\n  cluster:\n"
                  "    server: https://elsewhere\n"); // letter case counts
        newLogEntries();
        auto result = KubeconfigSnapshot::reload(prod);
        QVERIFY(result && result->fromSnapshot);
        QCOMPARE(result->yaml, kept);
        QCOMPARE(result->sourcePath, KubeconfigSnapshot::filePath(prod.id));
        auto entries = newLogEntries();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].message,
                 "[KubeconfigReload] snapshot fallback for 'prod' path=" + KubeconfigSnapshot::filePath(prod.id)
                     + " server=https://prod.example (live kubeconfig missing context 'prod')");

        // An empty snapshot and no live file: the empty text, "?" for the server.
        QFile::remove(m_live);
        QVERIFY(KubeconfigSnapshot::write("", prod.id));
        result = KubeconfigSnapshot::reload(prod);
        QVERIFY(result && result->fromSnapshot && result->yaml.isEmpty());
        entries = newLogEntries();
        QVERIFY(entries[0].message.contains(" server=? (live kubeconfig missing context 'prod')"));

        // Neither: one error line and no answer.
        KubeconfigSnapshot::remove(prod.id);
        KubeconfigSnapshot::remove(prod.id);
        QVERIFY(!KubeconfigSnapshot::reload(prod));
        entries = newLogEntries();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].level, K8sDebugLog::Level::error);
        QCOMPARE(entries[0].message,
                 "[KubeconfigReload] NO kubeconfig available for 'prod' — snapshot and "
                 "~/.kube/config both empty/missing");
    }

    // A live file whose aliases never end is refused with its reason; the snapshot serves.
    void endlessAliasesInTheLiveFileLeaveTheSnapshot()
    {
        const KubernetesClusterRecord prod = record("prod");
        writeFile(m_live, twoContexts("https://prod.example"));
        QVERIFY(KubeconfigSnapshot::reload(prod));
        const QString kept = *KubeconfigSnapshot::read(prod.id);
        writeFile(m_live, twoContexts("https://prod.example") + "extensions: &x\n- name: loop\n  extension: *x\n");
        newLogEntries();
        const auto result = KubeconfigSnapshot::reload(prod);
        QVERIFY(result && result->fromSnapshot);
        QCOMPARE(result->yaml, kept);
        const auto entries = newLogEntries();
        QVERIFY(!entries.isEmpty());
        QCOMPARE(entries[0].level, K8sDebugLog::Level::error);
        QCOMPARE(entries[0].message,
                 "[KubeconfigReload] live kubeconfig refused: " + m_live
                     + ": a YAML alias refers to a node that contains it");
    }

    // $KUBECONFIG is kubectl's own variable: the live kubeconfig is ~/.kube/config whatever it names.
    void kubeconfigVariableIsNotRead()
    {
        const QString other = writeFile(makeTestFolder("elsewhere") + "/config", twoContexts("https://elsewhere.example"));
        const KubeconfigVariable variable(other);
        const KubernetesClusterRecord prod = record("prod");
        QVERIFY(!KubeconfigSnapshot::reload(prod));
        QVERIFY(!KubeconfigSnapshot::read(prod.id));

        writeFile(m_live, twoContexts("https://prod.example"));
        newLogEntries();
        const auto result = KubeconfigSnapshot::reload(prod);
        QVERIFY(result && !result->fromSnapshot);
        QCOMPARE(result->sourcePath, m_live);
        QCOMPARE(KubeconfigSnapshot::server(prod, result->yaml), "https://prod.example");
        const auto entries = newLogEntries();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].message,
                 "[KubeconfigReload] live source for 'prod' path=" + QDir::homePath()
                     + "/.kube/config server=https://prod.example context=prod");
    }

    void unparsableSnapshotIsRepairedWithoutDrift()
    {
        const KubernetesClusterRecord prod = record("prod");
        QVERIFY(KubeconfigSnapshot::write("kind: [broken", prod.id));
        writeFile(m_live, twoContexts("https://prod.example"));
        QVERIFY(KubeconfigSnapshot::reload(prod));
        const auto entries = newLogEntries();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].level, K8sDebugLog::Level::info);
        QVERIFY(KubeconfigSnapshot::server(prod, *KubeconfigSnapshot::read(prod.id)));
    }
};

OBRE_TEST(KubeconfigSnapshotTest)

#include "KubeconfigSnapshotTest.moc"
