#include "DiagnosticsSettle.h"
#include "LiveKubeconfigHome.h"
#include "TestRegistry.h"
#include "core/BackgroundPool.h"
#include "kubernetes/models/ClusterRole.h"
#include "kubernetes/models/ClusterRoleBinding.h"
#include "kubernetes/models/ConfigMap.h"
#include "kubernetes/models/CronJob.h"
#include "kubernetes/models/CustomResourceDefinition.h"
#include "kubernetes/models/DaemonSet.h"
#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/EndpointSlice.h"
#include "kubernetes/models/Endpoints.h"
#include "kubernetes/models/HorizontalPodAutoscaler.h"
#include "kubernetes/models/Ingress.h"
#include "kubernetes/models/IngressClass.h"
#include "kubernetes/models/Job.h"
#include "kubernetes/models/KubeEvent.h"
#include "kubernetes/models/KubeNamespace.h"
#include "kubernetes/models/Lease.h"
#include "kubernetes/models/LimitRange.h"
#include "kubernetes/models/MutatingWebhookConfiguration.h"
#include "kubernetes/models/NetworkPolicy.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/models/PersistentVolume.h"
#include "kubernetes/models/PersistentVolumeClaim.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/models/PodDisruptionBudget.h"
#include "kubernetes/models/PriorityClass.h"
#include "kubernetes/models/ReplicaSet.h"
#include "kubernetes/models/ReplicationController.h"
#include "kubernetes/models/ResourceQuota.h"
#include "kubernetes/models/Role.h"
#include "kubernetes/models/RoleBinding.h"
#include "kubernetes/models/RuntimeClass.h"
#include "kubernetes/models/Secret.h"
#include "kubernetes/models/Service.h"
#include "kubernetes/models/ServiceAccount.h"
#include "kubernetes/models/StatefulSet.h"
#include "kubernetes/models/StorageClass.h"
#include "kubernetes/models/ValidatingWebhookConfiguration.h"

#include "../kubernetes_client/KubernetesClientFixture.h"
#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/connection/KubeConfig.h"
#include "kubernetes/connection/KubeconfigSnapshot.h"
#include "kubernetes/runtime/K8sConnectionDiagnostics.h"
#include "kubernetes/runtime/K8sProviders.h"
#include "kubernetes/store/K8sResourceIdentity.h"
#include "console/AppLogger.h"
#include "kubernetes/store/KubernetesStore.h"
#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"

#include <QProcess>
#include <QSignalSpy>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QFutureWatcher>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

using namespace obre;
using namespace obre::test;

namespace {

constexpr int kLifecycleDeadline = 120'000;

QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A kubeconfig of three contexts on the test server: two by token, one by an exec plug-in.
QString kubeconfig(const K8sServerFixture &server, const QString &pluginPath)
{
    const QString ca = QString::fromLatin1(readBytes(k8sCertificates().caCertificatePath()).toBase64());
    return QStringLiteral(R"(apiVersion: v1
kind: Config
current-context: alpha
clusters:
- name: test
  cluster:
    server: %1
    certificate-authority-data: %2
- name: other
  cluster:
    server: https://other.example:6443
contexts:
- name: alpha
  context: {cluster: test, user: token-user, namespace: shop}
- name: beta
  context: {cluster: test, user: exec-user}
- name: gamma
  context: {cluster: other, user: gamma-user}
users:
- name: token-user
  user: {token: static-token}
- name: exec-user
  user:
    exec:
      apiVersion: client.authentication.k8s.io/v1
      command: %3
- name: gamma-user
  user: {token: gamma-secret}
)")
        .arg(server.server.baseUrl().toString(), ca, pluginPath);
}

// A saved cluster record of the context, with a fresh id.
KubernetesClusterRecord clusterRecord(const QString &contextName, std::optional<KubernetesClusterRecord::CloudProvider> provider = {})
{
    KubernetesClusterRecord record;
    record.id = QUuid::createUuid();
    record.contextName = contextName;
    if (provider)
        record.cloudProvider = *provider;
    return record;
}

struct LifecycleFixture {
    K8sServerFixture server;
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    AuditLogStore audit{dir.filePath(QStringLiteral("audit.log.jsonl")), defaults};
    K8sConnectionDiagnostics diagnostics;
    KubernetesStore store;
    int confirmations = 0;
    QString plugin = dir.filePath(QStringLiteral("plugin.sh"));

    LifecycleFixture()
    {
        QFile file(plugin);
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\necho '{\"apiVersion\":\"client.authentication.k8s.io/v1\",\"kind\":\"ExecCredential\","
                   "\"status\":{\"token\":\"static-token\"}}'\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        store.load(KubernetesStoreFile(dir.path()));
        KubernetesStore::Environment environment;
        environment.audit = &audit;
        environment.diagnostics = &diagnostics;
        environment.kubeconfig = [](const KubernetesClusterRecord &record) {
            return KubeconfigSnapshot::read(record.id);
        };
        environment.confirmExecPlugin = [this](QString, QStringList) -> QCoro::Task<bool> {
            ++confirmations;
            co_return true;
        };
        store.setEnvironment(environment);
    }

    QByteArray auditFile()
    {
        audit.waitForWrites();
        return readFileBytes(dir.filePath(QStringLiteral("audit.log.jsonl")));
    }
    // Imports the "alpha" context and waits for it to connect; a null id when either fails.
    QUuid importConnectedAlpha()
    {
        const auto imported =
            run(store.importClusters(kubeconfig(server, plugin), {QStringLiteral("alpha")}, EnvironmentID::prod));
        return !imported.error && connected(imported.imported[0]) ? imported.imported[0] : QUuid();
    }
    bool connected(const QUuid &id)
    {
        return QTest::qWaitFor(
            [&] { return store.state(id).connectionStatus.kind == ClusterConnectionStatus::Kind::connected; },
            kLifecycleDeadline);
    }
};

} // namespace

class KubernetesStoreLifecycleTest : public QObject {
    Q_OBJECT

private slots:
    void importTwoContextsAsksForThePluginOnce()
    {
        LifecycleFixture f;
        const auto result = run(f.store.importClusters(
            kubeconfig(f.server, f.plugin), {QStringLiteral("alpha"), QStringLiteral("beta")}, EnvironmentID::prod));
        QVERIFY2(!result.error, qPrintable(result.error.value_or(QString())));
        QCOMPARE(result.imported.size(), 2);
        QCOMPARE(f.confirmations, 1);
        QCOMPARE(f.store.clusters().size(), 2);
        const KubernetesClusterRecord alpha = f.store.clusters()[0];
        QCOMPARE(alpha.namespace_, "shop");
        QCOMPARE(f.store.clusters()[1].namespace_, "default");
        // Each snapshot reaches its own context only.
        const QString snapshot = *KubeconfigSnapshot::read(alpha.id);
        QVERIFY(snapshot.contains(QStringLiteral("alpha")));
        QVERIFY(!snapshot.contains(QStringLiteral("beta")) && !snapshot.contains(QStringLiteral("gamma-secret")));
        QCOMPARE(KubernetesStoreFile(f.dir.path()).load().data.clusters.size(), 2);

        // Both connect; the plug-in runs without a second question.
        QVERIFY(f.connected(result.imported[0]));
        QVERIFY(f.connected(result.imported[1]));
        QCOMPARE(f.confirmations, 1);

        const QByteArray audit = f.auditFile();
        QCOMPARE(audit.count("kubernetes.cluster.imported"), 2);
        // The records name the context; the cluster's environment is not theirs to carry.
        QVERIFY(audit.contains("Imported Kubernetes cluster 'alpha'"));
        QVERIFY(!audit.contains("\"environment\":\""));

        // The same context again is refused and changes nothing.
        const auto again =
            run(f.store.importClusters(kubeconfig(f.server, f.plugin), {QStringLiteral("alpha")}, EnvironmentID::dev));
        QCOMPARE(again.error, QStringLiteral("Invalid kubeconfig: Cluster with this server + context already exists"));
        QCOMPARE(f.store.clusters().size(), 2);
    }

    void refusedPluginImportsNothing()
    {
        LifecycleFixture f;
        KubernetesStore::Environment environment;
        environment.audit = &f.audit;
        environment.diagnostics = &f.diagnostics;
        environment.confirmExecPlugin = [](QString, QStringList) -> QCoro::Task<bool> { co_return false; };
        f.store.setEnvironment(environment);
        const auto result =
            run(f.store.importClusters(kubeconfig(f.server, f.plugin), {QStringLiteral("beta")}, EnvironmentID::dev));
        QVERIFY(result.error);
        QVERIFY(f.store.clusters().isEmpty());
    }

    // Each import says what it found on the console, and warns of a managed cluster reached by
    // a bare address. A second record is refused only for the same server text and context.
    void importLinesAndTheDuplicateRule()
    {
        using namespace Qt::StringLiterals;
        LifecycleFixture f;
        // Nothing listens on port 1 of the loopback: the connect attempts fail at once.
        const QString text = QStringLiteral(R"(apiVersion: v1
kind: Config
clusters:
- name: lab
  cluster: {server: "https://127.0.0.1:1"}
- name: six
  cluster: {server: "https://[::1]:1"}
- name: named
  cluster: {server: "https://localhost:1"}
contexts:
- name: lab-aks
  context: {cluster: lab, user: nobody}
- name: six-openshift
  context: {cluster: six}
- name: named-aks
  context: {cluster: named}
- name: plain
  context: {cluster: lab}
)");
        AppLogger::shared().clear();
        for (const char *context : {"lab-aks", "six-openshift", "named-aks", "plain"}) {
            const auto result = run(f.store.importClusters(text, {QString::fromLatin1(context)}, EnvironmentID::dev));
            QVERIFY2(!result.error, qPrintable(result.error.value_or(QString())));
        }
        const auto importLines = [] {
            QStringList lines;
            for (const LogMessage &message : AppLogger::shared().logs())
                if (message.text.startsWith(QStringLiteral("[K8sImport]")))
                    lines << message.text;
            return lines;
        };
        const auto warning = [](const QString &context, const QString &server) {
            return QStringLiteral("[K8sImport] \u26A0\uFE0F  '%1' server is a raw IP (%2). TLS validation uses the IP SAN "
                                  "in the cluster certificate. If connection fails with TLS errors, verify "
                                  "certificate-authority-data in the kubeconfig matches the current cluster CA.")
                .arg(context, server);
        };
        const QStringList expected{
            u"[K8sImport] context='lab-aks' server='https://127.0.0.1:1' exec='<none>' \u2192 provider=aks"_s,
            warning(u"lab-aks"_s, u"https://127.0.0.1:1"_s),
            u"[K8sImport] context='six-openshift' server='https://[::1]:1' exec='<none>' \u2192 provider=openshift"_s,
            warning(u"six-openshift"_s, u"https://[::1]:1"_s),
            u"[K8sImport] context='named-aks' server='https://localhost:1' exec='<none>' \u2192 provider=aks"_s,
            u"[K8sImport] context='plain' server='https://127.0.0.1:1' exec='<none>' \u2192 provider=generic"_s,
        };
        QTRY_COMPARE_WITH_TIMEOUT(importLines(), expected, kLifecycleDeadline);

        // The same context and server text again is refused, and says nothing.
        AppLogger::shared().clear();
        const auto again = run(f.store.importClusters(text, {QStringLiteral("plain")}, EnvironmentID::dev));
        QCOMPARE(again.error, QStringLiteral("Invalid kubeconfig: Cluster with this server + context already exists"));
        QCOMPARE(f.store.clusters().size(), 4);
        // The same context on a server written otherwise is another cluster, added last.
        const QString slashed =
            QString(text).replace(u"https://127.0.0.1:1\""_s, u"https://127.0.0.1:1/\""_s);
        const auto other = run(f.store.importClusters(slashed, {QStringLiteral("plain")}, EnvironmentID::dev));
        QVERIFY2(!other.error, qPrintable(other.error.value_or(QString())));
        QCOMPARE(f.store.clusters().size(), 5);
        QCOMPARE(f.store.clusters().last().serverURL, QStringLiteral("https://127.0.0.1:1/"));
        QCOMPARE(f.store.clusters().last().contextName, QStringLiteral("plain"));
        QCOMPARE(f.store.clusters().last().namespace_, QStringLiteral("default"));
        // A generic cluster gets no warning, whatever its address.
        const QString line = u"[K8sImport] context='plain' server='https://127.0.0.1:1/' exec='<none>' \u2192 provider=generic"_s;
        QTRY_VERIFY_WITH_TIMEOUT(importLines().contains(line), kLifecycleDeadline);
        QCOMPARE(importLines(), QStringList{line});
    }

    // A cluster name given twice, first to an entry without a server: the record, the snapshot
    // and the connection all take the usable entry. Aliases that never end are refused.
    void importTakesOneClusterEntryAndRefusesEndlessAliases()
    {
        LifecycleFixture f;
        const QString doubled = kubeconfig(f.server, f.plugin)
                                    .replace(QStringLiteral("clusters:\n"),
                                             QStringLiteral("clusters:\n- name: test\n  cluster: {proxy-url: x}\n"));
        const auto result = run(f.store.importClusters(doubled, {QStringLiteral("alpha")}, EnvironmentID::dev));
        QVERIFY2(!result.error, qPrintable(result.error.value_or(QString())));
        const QString server = f.server.server.baseUrl().toString();
        QCOMPARE(f.store.clusters()[0].serverURL, server);
        const auto snapshot = KubeConfig::parse(*KubeconfigSnapshot::read(result.imported[0]));
        QVERIFY(snapshot && snapshot->cluster(QStringLiteral("test")));
        QCOMPARE(snapshot->cluster(QStringLiteral("test"))->cluster.server, server);
        QVERIFY(f.connected(result.imported[0]));

        const auto endless =
            run(f.store.importClusters(QStringLiteral("kind: Config\nclusters: &c\n- *c\ncontexts:\n- name: x\n"
                                                      "  context: {cluster: x}\n"),
                                       {QStringLiteral("x")}, EnvironmentID::dev));
        QCOMPARE(endless.error, QStringLiteral("Invalid kubeconfig: a YAML alias refers to a node that contains it"));
        QCOMPARE(f.store.clusters().size(), 1);
    }

    // A kubeconfig naming its CA by a path relative to itself, as kubectl reads it: the import
    // inlines that file from the kubeconfig's folder, and the cluster connects over TLS.
    void relativeFilesAreReadFromTheKubeconfigsFolder()
    {
        LifecycleFixture f;
        const QString folder = f.dir.filePath(QStringLiteral("configs"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/pki")));
        QVERIFY(QFile::copy(k8sCertificates().caCertificatePath(), folder + QStringLiteral("/pki/ca.crt")));
        QString text = kubeconfig(f.server, f.plugin);
        const qsizetype data = text.indexOf(QStringLiteral("certificate-authority-data: "));
        text.replace(data, text.indexOf(u'\n', data) - data, QStringLiteral("certificate-authority: pki/ca.crt"));
        const auto result = run(f.store.importClusters(text, {QStringLiteral("alpha")}, EnvironmentID::dev, folder));
        QVERIFY2(!result.error, qPrintable(result.error.value_or(QString())));
        const auto snapshot = KubeConfig::parse(*KubeconfigSnapshot::read(result.imported[0]));
        QVERIFY(snapshot && snapshot->cluster(QStringLiteral("test")));
        QVERIFY(snapshot->cluster(QStringLiteral("test"))->cluster.certificateAuthorityData);
        QVERIFY(f.connected(result.imported[0]));
    }

    void failedSaveFailsTheImport()
    {
        LifecycleFixture f;
        QVERIFY(QDir().mkpath(f.dir.filePath(QStringLiteral("kubernetes.json/x"))));
        const auto result =
            run(f.store.importClusters(kubeconfig(f.server, f.plugin), {QStringLiteral("alpha")}, EnvironmentID::dev));
        QVERIFY(result.error && result.error->contains(QStringLiteral("could not be written")));
        QVERIFY(f.store.clusters().isEmpty());
    }

    // Deleting a cluster stops its running forwards (the snapshot still there while they end),
    // keeps their saved entries, removes its state, its runtime and its snapshot, and audits it.
    void deletionStopsForwardsThenRemovesEverything()
    {
        LifecycleFixture f;
        const QUuid id = f.importConnectedAlpha();
        QVERIFY(!id.isNull());
        const auto forward = kube::KubernetesPortForward::make(id, QStringLiteral("alpha"), QStringLiteral("shop"),
                                                               QStringLiteral("pod"), QStringLiteral("web"), 18080, 80,
                                                               QStringLiteral("web"));
        const auto other = kube::KubernetesPortForward::make(QUuid::createUuid(), QStringLiteral("x"),
                                                             QStringLiteral("shop"), QStringLiteral("pod"),
                                                             QStringLiteral("db"), 15432, 5432, QStringLiteral("db"));
        QVERIFY(f.store.upsertPortForward(forward));
        QVERIFY(f.store.upsertPortForward(other));
        QProcess portForward; // stands in for the kubectl port-forward the runner keeps
        portForward.start(QStringLiteral("/bin/sleep"), {QStringLiteral("600")});
        QVERIFY(portForward.waitForStarted());
        bool snapshotPresentWhileStopping = false;
        KubernetesStore::Environment environment;
        environment.audit = &f.audit;
        environment.diagnostics = &f.diagnostics;
        environment.stopPortForwards = [&](const QList<QUuid> &ids) {
            QCOMPARE(ids, QList<QUuid>{forward.id});
            snapshotPresentWhileStopping = KubeconfigSnapshot::read(id).has_value();
            portForward.terminate();
            portForward.waitForFinished(kLifecycleDeadline);
        };
        f.store.setEnvironment(environment);
        f.store.setSelectedClusterId(id);
        QSignalSpy stopped(&f.store, &KubernetesStore::clusterStopped);

        f.store.deleteCluster(id);
        // The cluster's web UI tabs are told why they closed.
        QCOMPARE(stopped.size(), 1);
        QCOMPARE(stopped.first().at(1).toString(), QStringLiteral("cluster deleted"));
        QVERIFY(snapshotPresentWhileStopping);
        QCOMPARE(portForward.state(), QProcess::NotRunning);
        QVERIFY(f.store.clusters().isEmpty());
        QVERIFY(!f.store.hasState(id) && !f.store.runtime(id) && !f.store.apiClient(id));
        QVERIFY(!KubeconfigSnapshot::read(id));
        QCOMPARE(f.store.portForwards().size(), 2);
        QCOMPARE(f.store.portForwards()[0].id, forward.id);
        QVERIFY(!f.store.selectedClusterId());
        const auto saved = KubernetesStoreFile(f.dir.path()).load().data;
        QVERIFY(saved.clusters.isEmpty());
        QCOMPARE(saved.portForwards.size(), 2);
        const QByteArray audit = f.auditFile();
        QVERIFY(audit.contains("kubernetes.cluster.deleted"));
        QVERIFY(audit.contains("Deleted Kubernetes cluster 'alpha'"));
    }

    // The live kubeconfig's context moved to another server: the cluster stays where it was
    // imported, the drift is shown, and only the user's acceptance (audited) moves it.
    void driftedContextWaitsForTheUserToAcceptTheNewServer()
    {
        LifecycleFixture f;
        const QUuid id = f.importConnectedAlpha();
        QVERIFY(!id.isNull());
        const QString imported = f.server.server.baseUrl().toString();
        K8sServerFixture moved;
        const LiveKubeconfigHome home;
        QFile liveFile(home.configPath());
        QVERIFY(liveFile.open(QIODevice::WriteOnly));
        liveFile.write(kubeconfig(moved, f.plugin).toUtf8());
        liveFile.close();
        KubernetesStore::Environment environment; // the real reload of the live file and the snapshot
        environment.audit = &f.audit;
        environment.diagnostics = &f.diagnostics;
        environment.confirmExecPlugin = [](QString, QStringList) -> QCoro::Task<bool> { co_return true; };
        f.store.setEnvironment(environment);

        f.store.disconnectCluster(id);
        run(f.store.connectCluster(id, true));
        QVERIFY(f.connected(id));
        QCOMPARE(f.store.state(id).kubeconfigDrift,
                 (std::optional<KubeconfigDrift>{{imported, moved.server.baseUrl().toString()}}));
        QVERIFY(moved.server.http().requests().isEmpty());
        QCOMPARE(f.store.cluster(id)->serverURL, imported);
        QCOMPARE(KubeconfigSnapshot::server(*f.store.cluster(id), *KubeconfigSnapshot::read(id)), imported);
        const auto events = test::settle(f.diagnostics).events(id);
        QVERIFY(std::ranges::any_of(events, [](const K8sConnectionEvent &e) {
            return e.severity == K8sConnectionEventSeverity::warning && e.message.contains("now points at");
        }));

        QVERIFY(f.store.acceptKubeconfigServer(id));
        QVERIFY(!f.store.state(id).kubeconfigDrift);
        QCOMPARE(f.store.cluster(id)->serverURL, moved.server.baseUrl().toString());
        QCOMPARE(KubeconfigSnapshot::server(*f.store.cluster(id), *KubeconfigSnapshot::read(id)),
                 moved.server.baseUrl().toString());
        QVERIFY(QTest::qWaitFor([&] { return !moved.server.http().requests().isEmpty(); }, kLifecycleDeadline));
        QVERIFY(f.connected(id));
        QVERIFY(!f.store.state(id).kubeconfigDrift);
        const QByteArray audit = f.auditFile();
        QVERIFY(audit.contains("kubernetes.cluster.server_accepted"));
        QVERIFY(audit.contains(moved.server.baseUrl().toString().toUtf8()));
        // Nothing left to accept.
        QVERIFY(!f.store.acceptKubeconfigServer(id));
    }

    // A cluster deleted while its connection settings are still being worked out stays gone:
    // neither the settings' failure nor a connect brings a state back for it.
    void deleteOrDisconnectDuringConnectEndsIt_data()
    {
        QTest::addColumn<bool>("resolves");
        QTest::addColumn<bool>("deletes");
        QTest::newRow("deleted, settings fail") << false << true;
        QTest::newRow("deleted, settings resolve") << true << true;
        QTest::newRow("disconnected, settings resolve") << true << false;
    }
    void deleteOrDisconnectDuringConnectEndsIt()
    {
        QFETCH(bool, resolves);
        QFETCH(bool, deletes);
        LifecycleFixture f;
        const QUuid id = f.importConnectedAlpha();
        QVERIFY(!id.isNull());
        QString text = kubeconfig(f.server, f.plugin);
        if (!resolves)
            text.replace(QStringLiteral("name: alpha"), QStringLiteral("name: renamed"));
        KubernetesStore::Environment environment;
        environment.audit = &f.audit;
        environment.diagnostics = &f.diagnostics;
        environment.kubeconfig = [text](const KubernetesClusterRecord &) { return std::optional(text); };
        f.store.setEnvironment(environment);

        // The stages this attempt logged (an attempt begins with an empty log).
        const auto transportEvents = [&] {
            const QList<K8sConnectionEvent> events = test::settle(f.diagnostics).events(id);
            return std::count_if(events.cbegin(), events.cend(),
                                 [](const K8sConnectionEvent &e) { return e.stage == QStringLiteral("Transport"); });
        };
        // The settings resolve on the background pool: hold it, so the connect is still waiting
        // for them when the cluster goes.
        QThreadPool &pool = *backgroundPool();
        const int threads = pool.maxThreadCount();
        pool.setMaxThreadCount(1);
        QSemaphore hold;
        QFuture<void> holder = QtConcurrent::run(backgroundPool(), [&hold] { hold.acquire(); });
        QCoro::Task<> connecting = f.store.connectCluster(id, true);
        const bool waited = !connecting.isReady();
        if (deletes)
            f.store.deleteCluster(id);
        else
            f.store.disconnectCluster(id);
        hold.release();
        holder.waitForFinished();
        pool.setMaxThreadCount(threads);
        QVERIFY(waited);
        QVERIFY(QTest::qWaitFor([&] { return connecting.isReady(); }, kLifecycleDeadline));
        if (deletes) {
            QVERIFY(!f.store.hasState(id));
        } else {
            // The disconnect cancelled the connect: it does not go on to connect afterwards.
            QCOMPARE(transportEvents(), 0); // the attempt never got as far as its API server
            QCOMPARE(f.store.state(id).connectionStatus.kind, ClusterConnectionStatus::Kind::unknown);
        }
    }

    // Deleting the selected cluster selects the first one left (none when none is left); any
    // other deletion leaves the selection alone, and an id no record has changes nothing.
    void deletionMovesTheSelection_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("deleted"); // -1: an id no record has
        QTest::addColumn<int>("selectedAfter"); // in the list before; -1: none
        QTest::newRow("the middle one of three") << 3 << 1 << 1 << 0;
        QTest::newRow("the first one of three") << 3 << 0 << 0 << 1;
        QTest::newRow("the only one") << 1 << 0 << 0 << -1;
        QTest::newRow("one that is not selected") << 3 << 2 << 0 << 2;
        QTest::newRow("an unknown id") << 2 << 1 << -1 << 1;
    }
    void deletionMovesTheSelection()
    {
        QFETCH(int, count);
        QFETCH(int, selected);
        QFETCH(int, deleted);
        QFETCH(int, selectedAfter);
        LifecycleFixture f;
        QList<KubernetesClusterRecord> records;
        for (int n = 0; n < count; ++n) {
            records << clusterRecord(QStringLiteral("ctx-%1").arg(n));
        }
        f.store.setClusters(records);
        f.store.setSelectedClusterId(records[selected].id);
        const QString file = f.dir.filePath(QStringLiteral("kubernetes.json"));
        const QByteArray before = readFileBytes(file);

        f.store.deleteCluster(deleted < 0 ? QUuid::createUuid() : records[deleted].id);
        QCOMPARE(f.store.selectedClusterId(),
                 selectedAfter < 0 ? std::nullopt : std::optional(records[selectedAfter].id));
        QCOMPARE(f.store.clusters().size(), deleted < 0 ? count : count - 1);
        if (deleted < 0) {
            QCOMPARE(readFileBytes(file), before);
            QVERIFY(!f.auditFile().contains("kubernetes.cluster.deleted"));
        } else {
            QCOMPARE(KubernetesStoreFile(f.dir.path()).load().data.clusters.size(), count - 1);
            QVERIFY(f.auditFile().contains("Deleted Kubernetes cluster 'ctx-" + QByteArray::number(deleted) + "'"));
        }
    }

    // At start-up every saved cluster is connected once, in list order; a cluster that cannot
    // be connected does not stop the others.
    void startUpConnectsTheSavedClustersInOrder()
    {
        LifecycleFixture f;
        QList<KubernetesClusterRecord> records;
        for (const QString &name : {QStringLiteral("c-one"), QStringLiteral("c-two"), QStringLiteral("c-three")}) {
            records << clusterRecord(name);
        }
        f.store.setClusters(records);
        KubernetesStore::Environment environment;
        environment.audit = &f.audit;
        environment.diagnostics = &f.diagnostics;
        environment.kubeconfig = [](const KubernetesClusterRecord &) { return std::optional<QString>(); };
        f.store.setEnvironment(environment);
        const qsizetype mark = K8sDebugLog::shared().entries().size();
        run(f.store.connectSavedClusters());
        QStringList aborted;
        for (const K8sDebugLog::Entry &entry : K8sDebugLog::shared().entries().mid(mark))
            if (entry.message.startsWith(QStringLiteral("[K8sConnect] aborted")))
                aborted << entry.message;
        QCOMPARE(aborted, (QStringList{QStringLiteral("[K8sConnect] aborted \u2014 no kubeconfig for 'c-one'"),
                                       QStringLiteral("[K8sConnect] aborted \u2014 no kubeconfig for 'c-two'"),
                                       QStringLiteral("[K8sConnect] aborted \u2014 no kubeconfig for 'c-three'")}));
        for (const KubernetesClusterRecord &record : records)
            QVERIFY(!f.store.runtime(record.id) && !f.store.hasState(record.id));

        KubernetesStore empty;
        QCoro::Task<> nothing = empty.connectSavedClusters();
        QVERIFY(nothing.isReady());
    }

    // A connect of an id no saved cluster has says so once, as a warning with the id's first
    // eight characters, and touches nothing: no runtime, no state, the id's connection log as
    // it was.
    void connectWithoutARecordOnlySaysSo()
    {
        LifecycleFixture f;
        const QUuid unknown = QUuid::fromString(QStringLiteral("{0a1b2c3d-0000-4000-8000-000000000001}"));
        f.diagnostics.record(unknown, K8sConnectionEventSeverity::info, QStringLiteral("Connect"),
                             QStringLiteral("earlier"));
        const qsizetype mark = K8sDebugLog::shared().entries().size();
        run(f.store.connectCluster(unknown, true));
        const QList<K8sDebugLog::Entry> lines = K8sDebugLog::shared().entries().mid(mark);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].message, QStringLiteral("[K8sConnect] aborted \u2014 no record for 0A1B2C3D"));
        QCOMPARE(lines[0].level, K8sDebugLog::Level::warn);
        QVERIFY(!f.store.runtime(unknown));
        QVERIFY(!f.store.hasState(unknown));
        const QList<K8sConnectionEvent> events = test::settle(f.diagnostics).events(unknown);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0].message, QStringLiteral("earlier"));
    }

    // Disconnecting a cluster that never connected still stops its engines and web UI, and
    // leaves it a state that says unknown and is not loading.
    void disconnectOfANeverConnectedCluster()
    {
        LifecycleFixture f;
        const KubernetesClusterRecord record = clusterRecord(QStringLiteral("idle"));
        f.store.setClusters({record});
        f.store.updateState(record.id, [](KubernetesClusterRuntimeState &s) {
            s.connectionStatus = ClusterConnectionStatus::of(ClusterConnectionStatus::Kind::connecting);
            s.isLoading = true;
        });
        QSignalSpy stopped(&f.store, &KubernetesStore::clusterStopped);
        // The engines and the web UI are asked to stop before the state is written.
        QStringList order;
        QObject::connect(&f.store, &KubernetesStore::clusterStopped, &f.store, [&] {
            order << (f.store.state(record.id).isLoading ? QStringLiteral("stopped while loading")
                                                         : QStringLiteral("stopped after the write"));
        });
        QObject::connect(&f.store, &KubernetesStore::clusterStateChanged, &f.store,
                         [&] { order << QStringLiteral("state"); });
        f.store.disconnectCluster(record.id);
        QCOMPARE(order, (QStringList{QStringLiteral("stopped while loading"), QStringLiteral("state")}));
        QCOMPARE(stopped.size(), 1);
        QCOMPARE(stopped.first().at(0).toUuid(), record.id);
        QCOMPARE(stopped.first().at(1).toString(), QStringLiteral("user-initiated disconnect"));
        QVERIFY(!f.store.runtime(record.id));
        QCOMPARE(f.store.state(record.id).connectionStatus.kind, ClusterConnectionStatus::Kind::unknown);
        QVERIFY(!f.store.state(record.id).isLoading);
        QVERIFY(test::settle(f.diagnostics).events(record.id).isEmpty());
    }

    // A YAML session opened in the drawer goes on in a tab as a one-shot request: a create form
    // with its template (or the text typed so far), an object's with the text given or none.
    void yamlSessionMovesToATabRequest()
    {
        LifecycleFixture f;
        const KubernetesClusterRecord record = clusterRecord(QStringLiteral("shop"));
        f.store.setClusters({record});
        f.store.moveYAMLSessionToTab(QStringLiteral("ignored"));
        QVERIFY(!f.store.pendingYAMLTabRequest());

        const QString path = QStringLiteral("/apis/apps/v1/namespaces/shop/deployments/api");
        struct Case {
            bool create;
            std::optional<QString> text;
            std::optional<QString> initialText;
        };
        const QString manifest = QStringLiteral("kind: ConfigMap\n");
        const Case cases[] = {{false, std::nullopt, std::nullopt},
                              {false, QStringLiteral("edited"), QStringLiteral("edited")},
                              {true, std::nullopt, manifest},
                              {true, QStringLiteral("typed"), QStringLiteral("typed")}};
        for (const Case &c : cases) {
            if (c.create)
                f.store.openYAMLCreateSession(record.id, K8sResource::configMaps, manifest);
            else
                f.store.openYAMLSession(record.id, path);
            f.store.moveYAMLSessionToTab(c.text);
            QVERIFY(!f.store.activeYAMLSession());
            const K8sYAMLTabRequest expected =
                c.create ? K8sYAMLTabRequest{record.id, QStringLiteral("shop"), {}, QStringLiteral("ConfigMap"),
                                             QStringLiteral("(new)"), {}, true, manifest, c.initialText}
                         : K8sYAMLTabRequest{record.id, QStringLiteral("shop"), path, QStringLiteral("Deployment"),
                                             QStringLiteral("api"), QStringLiteral("shop"), false, std::nullopt,
                                             c.initialText};
            QCOMPARE(f.store.pendingYAMLTabRequest(), std::optional(expected));
        }
    }

    // The sidebars light a page only for its own cluster, and a section only when it lists the
    // page shown.
    void navigationSelectionQueries()
    {
        KubernetesStore store;
        const QUuid cluster = QUuid::createUuid();
        const QUuid other = QUuid::createUuid();
        const QList<K8sResource> workloads{K8sResource::pods, K8sResource::deployments};
        QVERIFY(!store.isSelected(cluster, K8sResource::overview));
        QVERIFY(!store.isSectionActive(cluster, workloads));

        store.setNavSelection(KubernetesNavigationSelection{cluster, K8sResource::deployments});
        QVERIFY(store.isSelected(cluster, K8sResource::deployments));
        QVERIFY(!store.isSelected(cluster, K8sResource::pods));
        QVERIFY(!store.isSelected(other, K8sResource::deployments));
        QVERIFY(store.isSectionActive(cluster, workloads));
        QVERIFY(!store.isSectionActive(cluster, {}));
        QVERIFY(!store.isSectionActive(cluster, {K8sResource::services}));
        QVERIFY(!store.isSectionActive(other, workloads));
    }

    // Retry stores the new report and connects only once nothing required is missing.
    void retryConnectsOnceTheToolsAreThere()
    {
        LifecycleFixture f;
        const KubernetesClusterRecord record =
            clusterRecord(QStringLiteral("aks-shop"), KubernetesClusterRecord::CloudProvider::aks);
        f.store.setClusters({record});
        QTemporaryDir tools;
        KubernetesStore::Environment environment;
        environment.audit = &f.audit;
        environment.diagnostics = &f.diagnostics;
        environment.params = [&f](const KubernetesClusterRecord &) { return std::optional(f.server.params()); };
        environment.toolSearch = [folder = tools.path()] {
            K8sToolSearch search;
            search.loginShellPath = folder;
            return search;
        };
        f.store.setEnvironment(environment);

        run(f.store.recheckProvider(record.id));
        auto report = f.store.state(record.id).providerDiagnostic;
        QVERIFY(report && report->isBlocking());
        QVERIFY(!f.store.runtime(record.id));
        QVERIFY(test::settle(f.diagnostics).events(record.id).isEmpty()); // no attempt began

        QFile kubelogin(tools.filePath(QStringLiteral("kubelogin")));
        QVERIFY(kubelogin.open(QIODevice::WriteOnly));
        kubelogin.write("#!/bin/sh\nexit 0\n");
        kubelogin.close();
        QVERIFY(kubelogin.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        run(f.store.recheckProvider(record.id));
        report = f.store.state(record.id).providerDiagnostic;
        QVERIFY(report && !report->isBlocking());
        QVERIFY(f.store.runtime(record.id));
        const QList<K8sConnectionEvent> events = test::settle(f.diagnostics).events(record.id);
        QVERIFY(!events.isEmpty());
        QCOMPARE(events.first().message, QStringLiteral("Starting connection to aks-shop\u2026"));
        QVERIFY(f.connected(record.id));
    }

    // A managed cluster deleted while its prerequisite check runs stays gone: the report that
    // comes back afterwards is not kept for it, from a Retry or from a connect's own check.
    void providerCheckEndingAfterDeletionKeepsNothing_data()
    {
        QTest::addColumn<bool>("retry");
        QTest::newRow("Retry") << true;
        QTest::newRow("connect's check") << false;
    }
    void providerCheckEndingAfterDeletionKeepsNothing()
    {
        QFETCH(bool, retry);
        LifecycleFixture f;
        const KubernetesClusterRecord record =
            clusterRecord(QStringLiteral("gke_shop"), KubernetesClusterRecord::CloudProvider::gke);
        f.store.setClusters({record});
        KubernetesStore::Environment environment;
        environment.audit = &f.audit;
        environment.diagnostics = &f.diagnostics;
        environment.toolSearch = [] { return K8sToolSearch(); }; // finds nothing: no child process
        f.store.setEnvironment(environment);

        QThreadPool &pool = *backgroundPool();
        const int threads = pool.maxThreadCount();
        pool.setMaxThreadCount(1);
        QSemaphore hold;
        QFuture<void> holder = QtConcurrent::run(backgroundPool(), [&hold] { hold.acquire(); });
        std::optional<QCoro::Task<>> rechecking;
        if (retry)
            rechecking.emplace(f.store.recheckProvider(record.id));
        else
            f.store.validateProviderDependencies(record.id, record.cloudProvider);
        f.store.deleteCluster(record.id);
        QVERIFY(!f.store.hasState(record.id));
        hold.release();
        holder.waitForFinished();
        pool.setMaxThreadCount(threads);
        QVERIFY(pool.waitForDone(kLifecycleDeadline));
        // What the ended check posted to this thread is delivered before this watcher's end.
        QFutureWatcher<void> after;
        QSignalSpy delivered(&after, &QFutureWatcherBase::finished);
        after.setFuture(QtFuture::makeReadyFuture());
        QVERIFY(delivered.wait(kLifecycleDeadline));
        if (rechecking)
            QVERIFY(QTest::qWaitFor([&] { return rechecking->isReady(); }, kLifecycleDeadline));
        QVERIFY(!f.store.hasState(record.id));
        QVERIFY(!f.store.runtime(record.id));
    }

    void resourceIdentity_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ns");
        QTest::newRow("pod") << "/api/v1/namespaces/default/pods/web-1"
                             << "Pod"
                             << "web-1"
                             << "default";
        QTest::newRow("deployment") << "/apis/apps/v1/namespaces/shop/deployments/api"
                                    << "Deployment"
                                    << "api"
                                    << "shop";
        QTest::newRow("node") << "/api/v1/nodes/node-a"
                              << "Node"
                              << "node-a"
                              << "";
        QTest::newRow("namespace") << "/api/v1/namespaces/default"
                                   << "Namespace"
                                   << "default"
                                   << "default";
        QTest::newRow("endpoint slice") << "/apis/discovery.k8s.io/v1/namespaces/a/endpointslices/s"
                                        << "EndpointSlice"
                                        << "s"
                                        << "a";
        QTest::newRow("webhook") << "/apis/admissionregistration.k8s.io/v1/validatingwebhookconfigurations/w"
                                 << "ValidatingWebhookConfiguration"
                                 << "w"
                                 << "";
        QTest::newRow("lease") << "/apis/coordination.k8s.io/v1/namespaces/k/leases/l"
                               << "Lease"
                               << "l"
                               << "k";
        QTest::newRow("unknown plural") << "/apis/x/v1/Widgets/w"
                                        << "Widget"
                                        << "w"
                                        << "";
        QTest::newRow("one piece") << "pods"
                                   << "Resource"
                                   << "pods"
                                   << "";
        QTest::newRow("empty namespace") << "/apis/rbac.authorization.k8s.io/v1/namespaces//rolebindings/rb"
                                         << "RoleBinding"
                                         << "rb"
                                         << "";
        QTest::newRow("empty name") << "/apis/rbac.authorization.k8s.io/v1/namespaces/default/rolebindings/"
                                    << "RoleBinding"
                                    << ""
                                    << "default";
        QTest::newRow("slashes") << "///"
                                 << "Resource"
                                 << "///"
                                 << "";
    }
    void resourceIdentity()
    {
        QFETCH(QString, path);
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, ns);
        QCOMPARE(k8sResourceIdentity(path), (K8sResourceIdentityParts{kind, name, ns}));
    }

    // Every kind of the live state has its plural in the table, not the letter-dropping guess.
    void everyKnownKindHasItsPlural()
    {
        const QStringList plurals{"pods",
                                  "deployments",
                                  "statefulsets",
                                  "daemonsets",
                                  "replicasets",
                                  "jobs",
                                  "cronjobs",
                                  "nodes",
                                  "namespaces",
                                  "services",
                                  "endpoints",
                                  "endpointslices",
                                  "ingresses",
                                  "ingressclasses",
                                  "networkpolicies",
                                  "persistentvolumeclaims",
                                  "persistentvolumes",
                                  "storageclasses",
                                  "configmaps",
                                  "secrets",
                                  "events",
                                  "customresourcedefinitions",
                                  "serviceaccounts",
                                  "roles",
                                  "clusterroles",
                                  "rolebindings",
                                  "clusterrolebindings",
                                  "leases",
                                  "priorityclasses",
                                  "runtimeclasses",
                                  "mutatingwebhookconfigurations",
                                  "validatingwebhookconfigurations",
                                  "horizontalpodautoscalers",
                                  "poddisruptionbudgets",
                                  "resourcequotas",
                                  "limitranges",
                                  "replicationcontrollers"};
        const QStringList kinds{kube::Pod::kind,
                                kube::Deployment::kind,
                                kube::StatefulSet::kind,
                                kube::DaemonSet::kind,
                                kube::ReplicaSet::kind,
                                kube::Job::kind,
                                kube::CronJob::kind,
                                kube::Node::kind,
                                kube::KubeNamespace::kind,
                                kube::Service::kind,
                                kube::Endpoints::kind,
                                kube::EndpointSlice::kind,
                                kube::Ingress::kind,
                                kube::IngressClass::kind,
                                kube::NetworkPolicy::kind,
                                kube::PersistentVolumeClaim::kind,
                                kube::PersistentVolume::kind,
                                kube::StorageClass::kind,
                                kube::ConfigMap::kind,
                                kube::Secret::kind,
                                kube::KubeEvent::kind,
                                kube::CustomResourceDefinition::kind,
                                kube::ServiceAccount::kind,
                                kube::Role::kind,
                                kube::ClusterRole::kind,
                                kube::RoleBinding::kind,
                                kube::ClusterRoleBinding::kind,
                                kube::Lease::kind,
                                kube::PriorityClass::kind,
                                kube::RuntimeClass::kind,
                                kube::MutatingWebhookConfiguration::kind,
                                kube::ValidatingWebhookConfiguration::kind,
                                kube::HorizontalPodAutoscaler::kind,
                                kube::PodDisruptionBudget::kind,
                                kube::ResourceQuota::kind,
                                kube::LimitRange::kind,
                                kube::ReplicationController::kind};
        QCOMPARE(plurals.size(), kinds.size());
        for (qsizetype i = 0; i < plurals.size(); ++i)
            QCOMPARE(k8sKindForPlural(plurals[i]), kinds[i]);
    }
};

OBRE_TEST(KubernetesStoreLifecycleTest)
#include "KubernetesStoreLifecycleTest.moc"
