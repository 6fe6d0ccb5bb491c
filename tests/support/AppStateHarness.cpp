#include "AppStateHarness.h"

#include "core/SidebarPerfTrace.h"
#include "console/AppLogger.h"

#include <QFile>

namespace obre::test {

AppStateHarness::AppStateHarness()
{
    terminalLaunch.reachability = reachability.get();
    terminalLaunch.prompts = &shellPrompts;
}

DiagnosticsSources AppStateHarness::diagnosticsSources()
{
    DiagnosticsSources sources;
    sources.tunnels = &tunnels;
    sources.tunnelStates = &tunnelManager;
    sources.isProdUnlocked = [] { return false; };
    sources.liveRDPSessions = [] { return QList<LiveRDPSession>{}; };
    return sources;
}

AppStateServices AppStateHarness::services()
{
    AppStateServices s;
    s.storage = StorageManager(StorageManager::defaultFileName, folder.path());
    s.tunnelsStore = &tunnels;
    s.tunnelManager = &tunnelManager;
    s.tunnelStates = &tunnelManager;
    s.kubernetesStore = &kubernetes;
    s.connectivity = &connectivity;
    s.rdpSessions = &rdp;
    s.editorHosts = &editorHosts;
    s.yamlDocuments = &yamlDocuments;
    s.webUIService = &webUI;
    s.tlsProxies = &tlsProxies;
    s.notifications = &notifications;
    s.mainQueue = &queue;
    s.purgeLegacySSHPasswords = [this] { ++purgeCalls; };
    // The views built on a test window use the application's own logger and traces; they get
    // no Kubernetes views.
    s.logger = &AppLogger::shared();
    s.perfTrace = &SidebarPerfTrace::shared();
    s.shellPrompts = &shellPrompts;
    s.reachability = reachability.get();
    s.sessionStatus = &sessionStatus;
    s.terminalLaunch = &terminalLaunch;
    return s;
}

std::unique_ptr<AppState> AppStateHarness::make()
{
    return std::make_unique<AppState>(services());
}

QString AppStateHarness::configPath() const
{
    return folder.filePath(StorageManager::defaultFileName);
}

void AppStateHarness::writeConfig(const QByteArray &json) const
{
    QFile file(configPath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(json);
}

QByteArray AppStateHarness::readConfig() const
{
    QFile file(configPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Session makeSession(const QString &name, SessionType type, const QString &host)
{
    Session session;
    session.name = name;
    session.type = type;
    session.host = host;
    session.username = QStringLiteral("ops");
    return session;
}

WorkspaceTab makeTab(TabKind kind, const Session &session, std::optional<QUuid> id)
{
    return WorkspaceTab::make(id.value_or(QUuid::createUuid()), session, kind);
}

} // namespace obre::test
