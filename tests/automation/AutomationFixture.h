/*
 * Gives automation tests a ready store over a cluster that is saved as production but served by a
 * test server, along with builders for unhealthy pods and jobs. Tests change objects on the
 * server, start an operation and wait with waitSettled before they read lastRun or problems. Both
 * stores work on the same KubernetesStore, which takes its queue, diagnostics and connection
 * parameters from the fixture.
 */
#pragma once

#include "../kubernetes_client/KubernetesClientFixture.h"
#include "ManualMainQueue.h"
#include "automation/AutomationOperationStore.h"
#include "kubernetes/runtime/K8sConnectionDiagnostics.h"
#include "kubernetes/store/KubernetesStore.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace obre::test {

// Milliseconds, so two minutes. It is an upper limit: a wait ends as soon as its condition holds.
inline constexpr int kDeadline = 120'000;

inline QJsonObject pod(const QString &ns, const QString &name, const QJsonObject &status)
{
    return {{"apiVersion", "v1"},
            {"kind", "Pod"},
            {"metadata", QJsonObject{{"name", name}, {"namespace", ns}, {"uid", name + "-uid"},
                                     {"creationTimestamp", "2026-01-01T00:00:00Z"}}},
            {"status", status}};
}

inline QJsonObject crashLoopingPod(const QString &ns, const QString &name)
{
    // The phase stays Running while the container waits, so the trouble is visible only in the
    // container's state and its restart count.
    const QJsonObject waiting{{"waiting", QJsonObject{{"reason", "CrashLoopBackOff"}}}};
    return pod(ns, name,
               {{"phase", "Running"},
                {"containerStatuses",
                 QJsonArray{QJsonObject{{"name", "app"}, {"restartCount", 7}, {"ready", false}, {"state", waiting}}}}});
}

inline QJsonObject failedJob(const QString &ns, const QString &name)
{
    return {{"apiVersion", "batch/v1"},
            {"kind", "Job"},
            {"metadata", QJsonObject{{"name", name}, {"namespace", ns}, {"uid", name + "-uid"}}},
            {"status", QJsonObject{{"failed", 3}}}};
}

inline quint16 closedPort()
{
    // Listening without a port number lets the system pick a free one. The server is destroyed on
    // return, so the port is closed by the time the caller uses it.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

// A Kubernetes store with one saved cluster served by the test server, and the automation
// store over it.
struct AutomationFixture {
    QTemporaryDir dir;
    K8sServerFixture server;
    K8sConnectionDiagnostics diagnostics;
    ManualMainQueue queue;
    KubernetesStore kubernetes;
    KubernetesClusterRecord record;
    KubernetesConnectionParams params;
    std::unique_ptr<AutomationOperationStore> store;

    AutomationFixture()
        : params(server.params())
    {
        // The small cluster has a pod without a start time that no rule judges; a healthy
        // cluster here is the rest of it.
        server.server.remove(QStringLiteral("pods"), QStringLiteral("default"), QStringLiteral("debug-shell"));
        kubernetes.load(KubernetesStoreFile(dir.path()));
        record.contextName = QStringLiteral("prod-eu-1");
        record.clusterName = QStringLiteral("prod-eu-1");
        record.environmentId = EnvironmentID::prod;
        record.serverURL = params.serverURL.toString();
        kubernetes.setClusters({record});
        KubernetesStore::Environment environment;
        environment.queue = &queue;
        environment.diagnostics = &diagnostics;
        // The record is ignored, so every cluster a test saves, however many, connects to the same
        // test server.
        environment.params = [this](const KubernetesClusterRecord &) { return std::optional(params); };
        kubernetes.setEnvironment(environment);
        makeStore();
    }
    ~AutomationFixture()
    {
        // The automation store refers to the Kubernetes store, so it goes before the cluster is
        // disconnected.
        store.reset();
        kubernetes.disconnectCluster(record.id);
    }

    void makeStore()
    {
        // The old store is gone before the new one opens the same runs file, so two stores never
        // share it.
        store.reset();
        AutomationOperationStore::Options options;
        options.runsFile = dir.filePath(QStringLiteral("automation-runs.json"));
        options.actor = [] { return QStringLiteral("ada@example.org"); };
        store = std::make_unique<AutomationOperationStore>(kubernetes, options);
    }

    Operation inspection() const { return store->operations().value(0); }
    bool settled() const { return store->runStatus().kind == OperationRunStatus::Kind::settled; }
    bool waitSettled() { return QTest::qWaitFor([this] { return settled(); }, kDeadline); }
    // Valid only once the status holds a run; call waitSettled first.
    OperationRun lastRun() const { return *store->runStatus().run; }

    // Severity, object and namespace of each finding that is not healthy.
    QStringList problems() const
    {
        QStringList list;
        for (const OperationFinding &f : store->liveFindings())
            if (f.severity != OperationFinding::Severity::healthy)
                list << findingSeverities.toRaw(f.severity) + ' ' + f.target + ' ' + f.namespace_.value_or("-");
        return list;
    }
};


} // namespace obre::test
