#include "AppTestSupport.h"

#include "app/ui/ContentView.h"
#include "logging/AppLogger.h"
#include "logging/AuditLogStore.h"
#include "logging/SIEMKeychain.h"
#include "logging/SyslogExporter.h"
#include "platform/UserDefaults.h"
#include "security/KeychainCredentialStore.h"
#include "security/SecurityPolicy.h"
#include "security/VaultClient.h"
#include "security/VaultSettings.h"
#include "terminal/TerminalPreferences.h"

#include <QDir>
#include <QWidget>

namespace obre::apptest {

AppServices &root()
{
    static AppServices services;
    return services;
}

AppStateServices services()
{
    AppStateServices services = root().bundle();
    services.purgeLegacySSHPasswords = {};
    return services;
}

SettingsWindow::Services settingsServices()
{
    static SIEMKeychain siemKeychain;
    return {&SecurityPolicy::shared(),     &root().credentials(),
            &UserDefaults::standard(),     &AuditLogStore::shared(),
            &AppLogger::shared(),          &root().siemSettings(),
            &SyslogExporter::shared(),     &siemKeychain,
            &VaultSettings::shared(),      VaultClient::sharedNetwork(),
            &TerminalPreferences::shared()};
}

std::unique_ptr<AppState> makeAppState()
{
    return std::make_unique<AppState>(services());
}

std::unique_ptr<ContentView> makeContentView()
{
    return std::make_unique<ContentView>(makeAppState(), nullptr, ContentView::Options{});
}

Session localSession(const QString &name)
{
    Session session;
    session.id = QUuid::createUuid();
    session.name = name;
    session.type = SessionType::local;
    session.host = QStringLiteral("localhost");
    return session;
}

Session sshSession(const QString &name, const QString &host, int port, const QString &user)
{
    Session session;
    session.id = QUuid::createUuid();
    session.name = name;
    session.type = SessionType::ssh;
    session.host = host;
    session.port = port;
    session.username = user;
    return session;
}

void closeAllTabs(AppState &state)
{
    for (const WorkspaceTab &tab : QList<WorkspaceTab>(state.tabs().activeTabs()))
        state.closeTab(tab.id, true);
}

void openTerminalTab(AppState &state, const Session &session)
{
    state.tabs().addTab(WorkspaceTab::make(session.id, session, TabKind::terminal));
    state.tabs().setSelectedTabId(session.id);
}

void shoot(QWidget &widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("OBRE_SHOTS_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget.grab().save(folder + "/" + name + ".png");
}

} // namespace obre::apptest
