#pragma once

#include "ManualMainQueue.h"

#include "appstate/AppState.h"
#include "files/editor/MonacoHostStore.h"
#include "kubernetes/inspectors/YAMLDocumentCache.h"
#include "kubernetes/store/KubernetesStore.h"
#include "model/ConnectivityRegistry.h"
#include "model/TunnelsStore.h"
#include "monitoring/HostInventoryService.h"
#include "monitoring/health/DiagnosticsSources.h"
#include "monitoring/SessionStatusEngine.h"
#include "platform/NotificationCenter.h"
#include "rdp/RDPSessionManager.h"
#include "terminal/ReachabilityCoordinator.h"
#include "terminal/ShellPrompts.h"
#include "terminal/TerminalLauncher.h"
#include "tunnels/TunnelManager.h"
#include "kubernetes/webui/KubernetesWebUIService.h"
#include "web/OBRETLSProxyManager.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace obre::test {

class RecordingTunnelManager : public TunnelManager {
public:
    using TunnelManager::TunnelManager;
    void start(const TunnelConfig &tunnel, const std::optional<Session> &session) override
    {
        starts.append({tunnel, session});
    }
    void stop(const QUuid &id, bool markConfigStopped) override
    {
        stops.append({id, markConfigStopped});
        TunnelManager::stop(id, markConfigStopped);
    }
    QList<QPair<TunnelConfig, std::optional<Session>>> starts;
    QList<QPair<QUuid, bool>> stops;
};

class RecordingRDPSessions : public RDPSessionManager {
public:
    void closeSession(const QUuid &id) override { closed.append(id); }
    QList<QUuid> closed;
};

class RecordingWebUIService : public KubernetesWebUIService {
public:
    void stop(const QUuid &id, const QString &reason) override { stops.append({id, reason}); }
    bool rebind(const QUuid &id) override
    {
        rebinds.append(id);
        return true;
    }
    QList<QPair<QUuid, QString>> stops;
    QList<QUuid> rebinds;
};

class RecordingTLSProxies : public OBRETLSProxyManager {
public:
    void release(const QString &host, int port) override { releases.append({host, port}); }
    QList<QPair<QString, int>> releases;
};

// One window's AppState over its own folder and its own neighbours, which record what the
// model asks of them. Time moves only through queue.advance().
class AppStateHarness {
public:
    AppStateHarness();

    AppStateServices services();
    // What the issue detector reads, over these tunnels, with PROD locked and no RDP session.
    DiagnosticsSources diagnosticsSources();
    // A new AppState over the folder (the load runs in its constructor).
    std::unique_ptr<AppState> make();

    QString configPath() const;
    void writeConfig(const QByteArray &json) const;
    QByteArray readConfig() const;

    QTemporaryDir folder;
    TunnelsStore tunnels;
    RecordingTunnelManager tunnelManager{tunnels};
    KubernetesStore kubernetes;
    // Empty until a test adds a source and rebuilds it.
    ConnectivityRegistry connectivity;
    RecordingRDPSessions rdp;
    MonacoHostStore editorHosts;
    YAMLDocumentCache yamlDocuments;
    RecordingWebUIService webUI;
    RecordingTLSProxies tlsProxies;
    NotificationCenter notifications;
    ManualMainQueue queue;
    HostInventoryService hostInventory; // no cache, no probes
    SessionStatusEngine sessionStatus{hostInventory};
    std::unique_ptr<ReachabilityCoordinator> reachability = ReachabilityCoordinator::makeForSystem();
    ShellPrompts shellPrompts;
    TerminalLaunchConfig terminalLaunch;
    int purgeCalls = 0;
};

// Sessions and tabs for the tables.
Session makeSession(const QString &name, SessionType type, const QString &host = QStringLiteral("h.example"));
WorkspaceTab makeTab(TabKind kind, const Session &session, std::optional<QUuid> id = std::nullopt);

} // namespace obre::test

Q_DECLARE_METATYPE(obre::Session)
Q_DECLARE_METATYPE(obre::SessionType)
Q_DECLARE_METATYPE(obre::TabKind)
