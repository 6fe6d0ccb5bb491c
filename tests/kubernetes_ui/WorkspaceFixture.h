#pragma once

#include "KubernetesTestServer.h"
#include "SaveShot.h"
#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/models/CronJob.h"
#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/KubeEvent.h"
#include "kubernetes/models/KubeList.h"
#include "kubernetes/models/KubeNamespace.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/models/Service.h"
#include "kubernetes/models/StatefulSet.h"
#include "kubernetes/store/K8sColumnLayout.h"
#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/workspace/K8sResourceTableView.h"
#include "kubernetes/ui/workspace/KubernetesClusterWorkspaceView.h"
#include "kubernetes/workspace/K8sInspectorStore.h"
#include "kubernetes/workspace/K8sPerfMonitor.h"
#include "kubernetes/workspace/K8sOperations.h"
#include "kubernetes/workspace/KubernetesActionService.h"
#include "kubernetes/workspace/KubernetesPortForwardManager.h"
#include "logging/AuditLogStore.h"
#include "platform/LocalAuthenticator.h"
#include "platform/UserDefaults.h"
#include "security/SecurityPolicy.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace obre::test {

// The objects of a fixture cluster of one kind, decoded as the client decodes a list.
template<class T>
QList<T> fixtureObjects(const QJsonArray &objects)
{
    QJsonArray items;
    for (const QJsonValue &object : objects)
        if (object[QStringLiteral("kind")].toString() == QLatin1StringView(T::kind))
            items.append(object);
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("items"), items}}).toJson();
    auto list = kube::decodeList<T>(body);
    if (!list)
        qFatal("fixture objects of %s do not decode", T::kind);
    return list->items;
}

// One object decoded as the client decodes it; a test object that does not decode is fatal.
template<class T>
T decodedObject(const QByteArray &json)
{
    auto object = kube::decodeObject<T>(json);
    if (!object)
        qFatal("test object does not decode: %s", qPrintable(object.error().description()));
    return std::move(*object);
}

// The position of a column in a kind's table.
inline int kindColumn(K8sResource resource, const QString &id)
{
    const auto &columns = K8sKindRegistry::shared().table(resource)->columns;
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).id == id)
            return i;
    qFatal("no column %s", qPrintable(id));
}

// "#RRGGBB" in capitals, as the rows' colours are written.
// The tooltips the pointer meets moving across a table cell at its middle, in turn, each
// run of one tooltip once.
inline QStringList tooltipsAcross(const K8sResourceTableView &table, const QRect &cell)
{
    QStringList met;
    for (int x = cell.left(); x <= cell.right(); ++x) {
        const QString tip = table.toolTipAt(QPoint(x, cell.center().y()));
        if (met.isEmpty() || met.last() != tip)
            met << tip;
    }
    return met;
}

inline QString hexColor(QRgb color)
{
    return QColor::fromRgba(color).name().toUpper();
}

inline QJsonArray fixtureCluster(const QString &name = QStringLiteral("small-cluster"))
{
    QFile file(KubernetesTestServer::fixturePath(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture %s is missing", qPrintable(name));
    return QJsonDocument::fromJson(file.readAll()).object()[QStringLiteral("objects")].toArray();
}

// A store holding one saved cluster whose live state is the small fixture cluster, its own
// inspector and forwards, and a workspace over them. No network.
struct WorkspaceFixture {
    KubernetesStore store;
    K8sInspectorStore inspector{store};
    KubernetesPortForwardManager forwards{store,
                             {[this](const QUuid &) { return snapshot; }, [] { return std::optional<QString>(); }}};
    KubernetesClusterRecord record;
    std::optional<QString> snapshot;
    int inspectorShown = 0;
    QStringList confirmations;
    bool confirmAnswer = true;
    QTemporaryDir columnsFolder;
    UserDefaults columnSettings{columnsFolder.filePath(QStringLiteral("columns.ini"))};
    K8sColumnLayouts columns{columnSettings};
    K8sPerfMonitor perf;
    std::unique_ptr<KubernetesClusterWorkspaceView> view;

    explicit WorkspaceFixture(EnvironmentID environment = EnvironmentID::dev)
    {
        record.contextName = QStringLiteral("prod");
        record.clusterName = QStringLiteral("prod");
        record.environmentId = environment;
        store.setClusters({record});
        store.setBatchInterval(0);
        const QJsonArray objects = fixtureCluster();
        store.mergeListing(record.id, fixtureObjects<kube::Pod>(objects));
        store.mergeListing(record.id, fixtureObjects<kube::Deployment>(objects));
        store.mergeListing(record.id, fixtureObjects<kube::Service>(objects));
        store.mergeListing(record.id, fixtureObjects<kube::Node>(objects));
        store.mergeListing(record.id, fixtureObjects<kube::KubeNamespace>(objects));
        store.mergeListing(record.id, fixtureObjects<kube::KubeEvent>(objects));
        store.mergeListing(record.id, fixtureObjects<kube::StatefulSet>(objects));
        store.mergeListing(record.id, fixtureObjects<kube::CronJob>(objects));
    }

    KubernetesClusterWorkspaceView::Services services()
    {
        KubernetesClusterWorkspaceView::Services s;
        s.store = &store;
        s.inspector = &inspector;
        s.portForwards = &forwards;
        s.showInspector = [this] { ++inspectorShown; };
        auto ask = [this](const QString &title, const QString &, const QString &, std::function<void()> onConfirm) {
            confirmations << title;
            if (confirmAnswer)
                onConfirm();
        };
        s.confirm = ask;
        s.confirmTyped = ask;
        s.perf = &perf;
        s.columnLayouts = &columns;
        return s;
    }

    KubernetesClusterWorkspaceView &open()
    {
        view = std::make_unique<KubernetesClusterWorkspaceView>(record.id, services());
        view->resize(1200, 760);
        return *view;
    }

    const kube::Pod *pod(const QString &name) const
    {
        for (const kube::Pod &pod : store.state(record.id).list<kube::Pod>())
            if (kube::nameOrEmpty(pod.metadata) == name)
                return &pod;
        return nullptr;
    }
};

inline constexpr int hang = 120'000; // only catches hangs

// Shows a workspace and waits until its page, which it makes after its first frame, is laid
// out with the rest.
[[nodiscard]] inline bool showWorkspace(KubernetesClusterWorkspaceView &view)
{
    view.show();
    if (!QTest::qWaitForWindowExposed(&view) || !QTest::qWaitFor([&] { return view.isPageMade(); }, hang))
        return false;
    view.layout()->activate();
    return true;
}

// The fixture cluster served over loopback, and a client of it.
struct ServedCluster {
    KubernetesTestServer server;
    std::unique_ptr<KubernetesAPIClient> client;

    ServedCluster()
    {
        server.bearerTokens << QStringLiteral("token");
        if (!server.loadFixture(QStringLiteral("small-cluster")) || !server.listen())
            qFatal("Kubernetes test server did not start");
        KubernetesConnectionParams params;
        params.recordId = QUuid::createUuid();
        params.serverURL = server.baseUrl();
        params.auth = {KubernetesAuth::BearerToken{QStringLiteral("token")}};
        client = std::make_unique<KubernetesAPIClient>(params);
    }
};

// An action service over a workspace fixture's store: its own operations and audit log, the
// PROD gate answered by `gate`, confirmations answered by `confirmAnswer` and remembered as
// "title / phrase" (the phrase empty for a plain one), unless `confirm` is given.
struct FixtureActions {
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    AuditLogStore audit{std::nullopt, defaults};
    SecurityPolicy policy{defaults};
    FakeLocalAuthenticator gate{LocalAuthResult::Allowed};
    K8sOperations ownOperations;
    QStringList asked;
    bool confirmAnswer = true;
    KubernetesActionService service;

    FixtureActions(KubernetesStore &store, std::function<KubernetesAPIClient *()> client,
                   K8sOperations *operations = nullptr,
                   std::function<QCoro::Task<bool>(SafeguardConfirmation)> confirm = {})
    {
        KubernetesActionService::Environment env;
        env.store = &store;
        env.client = [client](const QUuid &) { return client(); };
        env.operations = operations ? operations : &ownOperations;
        env.audit = &audit;
        env.confirm = confirm ? std::move(confirm) : [this](SafeguardConfirmation asking) -> QCoro::Task<bool> {
            asked << asking.title + QStringLiteral(" / ") + asking.phrase.value_or(QString());
            const bool answer = confirmAnswer;
            co_return answer;
        };
        env.prodGate = ProdForwardGate{&policy, &gate};
        environment = env;
        service.setEnvironment(std::move(env));
    }

    // Runs `path` as kubectl, with the kubeconfig snapshot `kubeconfig` for every cluster.
    void useKubectl(const QString &path, const QString &kubeconfig)
    {
        environment.kubectlPath = [path] { return std::optional<QString>(path); };
        environment.kubeconfigPath = [kubeconfig](const QUuid &) { return kubeconfig; };
        service.setEnvironment(environment);
    }

private:
    KubernetesActionService::Environment environment;
};

} // namespace obre::test
