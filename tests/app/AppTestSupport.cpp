#include "AppTestSupport.h"

#include "app/ui/AppModules.h"
#include "app/ui/ContentView.h"

#include <QDir>
#include <QWidget>

namespace obre::apptest {

namespace {

// The window's tab kinds and sections are those the program's modules register, before any
// test asks for them.
[[maybe_unused]] const bool modulesRegistered = (registerAppModules(), true);

} // namespace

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

SettingsPages settingsPages()
{
    return obre::settingsPages(appModules(),
                               {&root().credentials(), []() -> SIEMSettings & { return root().siemSettings(); }, &root().terminalPreferences(),
                                &root().vaultSettings(), &root().securityPolicy()});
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
