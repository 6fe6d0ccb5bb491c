// The file browsers as the window makes them: the folders an SFTP tab's browser reports are
// kept where its next browser starts, per machine for a tab attached to a terminal; the file
// browser section's list of sessions.
#include "AppTestSupport.h"
#include "TestRegistry.h"

#include "app/SessionToolbarActions.h"
#include "app/SessionToolbarValues.h"
#include "app/ui/ContentView.h"
#include "kubernetes/store/KubernetesStore.h"
#include "modules/ui/ViewRegistry.h"
#include "sessionlist/ui/SessionListPanel.h"
#include "sftp/ui/SFTPBrowserView.h"

#include <QPointer>
#include <QTest>

using namespace obre;

namespace {

RuntimeContext dbHopLayer(const QString &host, const QString &user)
{
    return RuntimeContext{RuntimeContextKind{RuntimeContextKind::Case::sshHost, host, user}, 7};
}

std::unique_ptr<ContentView> makeFilesWindow()
{
    auto view = std::make_unique<ContentView>(apptest::makeAppState(), nullptr, ContentView::Options{});
    view->resize(1400, 860);
    view->show();
    return view;
}

// The browser of the tab's pane (by the tab's session: each file tab has its own), once the
// window has made it.
SFTPBrowserView *browserOfTab(ContentView &view, const QUuid &tabId)
{
    const WorkspaceTab *tab = view.appState().tabs().tab(tabId);
    if (!tab)
        return nullptr;
    const Session session = tab->session;
    SFTPBrowserView *found = nullptr;
    const bool made = QTest::qWaitFor([&] {
        for (SFTPBrowserView *browser : view.findChildren<SFTPBrowserView *>())
            if (browser->browser().session().id == session.id)
                found = browser;
        return found != nullptr;
    });
    return made ? found : nullptr;
}

// A terminal tab on a bastion whose shell went on to db.internal as root.
Session terminalOnDb(AppState &state, const QString &name)
{
    Session bastion = apptest::sshSession(name, "bastion.example", 22, "ops");
    apptest::openTerminalTab(state, bastion);
    state.terminals().setContextStack(
        TerminalContextStack{bastion.id, dbHopLayer("bastion.example", "ops"), {dbHopLayer("db.internal", "root")}});
    return bastion;
}

} // namespace

class FileBrowserWindowTest : public QObject {
    Q_OBJECT
private slots:
    // An attached tab's moves are its machine's, not its own session's: the folder and
    // history follow, a second tab on the machine and a later attachment start there.
    void attachedBrowsersKeepTheirMachinesFolder()
    {
        auto view = makeFilesWindow();
        AppState &state = view->appState();
        const Session first = terminalOnDb(state, "bastion-1");
        const QUuid tab = *state.attachSFTP(first.id);
        const SFTPAttachment attachment = state.files().sftpAttachments.value(tab);
        SFTPBrowserView *browser = browserOfTab(*view, tab);
        QVERIFY(browser);
        QCOMPARE(browser->browser().startPath(), "/");
        // Opening at the top folder is told at once: the first move can be stepped back from.
        QCOMPARE(state.files().sftpAttachmentStateByIdentity.value(attachment.runtimeIdentity).history.stack,
                 QStringList{"/"});

        browser->onPathChange("/var/log");
        browser->onPathChange("/var/log"); // reported again: one history entry
        const SFTPState moved = state.files().sftpAttachmentStateByIdentity.value(attachment.runtimeIdentity);
        QCOMPARE(moved.cwd, "/var/log");
        QCOMPARE(moved.history.stack, (QStringList{"/", "/var/log"}));
        QCOMPARE(moved.history.index, 1);
        QCOMPARE(SessionToolbarValues::from(state).backTip, "Go back to /");
        QCOMPARE(state.files().remotePath(state.tabs().tab(tab)->session.id), std::nullopt);

        // The terminal goes; its file tab stays, and attaching from another terminal on the
        // same machine opens where that tab left off.
        state.closeTab(first.id, true);
        const Session second = terminalOnDb(state, "bastion-2");
        const auto again = state.attachSFTP(second.id);
        QVERIFY(again && *again != tab);
        SFTPBrowserView *resumed = browserOfTab(*view, *again);
        QVERIFY(resumed);
        QCOMPARE(resumed->browser().startPath(), "/var/log");
        resumed->onPathChange("/etc");
        QCOMPARE(state.files().sftpAttachmentStateByIdentity.value(attachment.runtimeIdentity).history.stack,
                 (QStringList{"/", "/var/log", "/etc"}));
    }

    // Two file tabs on one machine (the first outlived its terminal) share its folder: a move
    // in one moves the other, and the toolbar's Back and Forward step the machine's history.
    void attachedTabsShareTheMachinesHistory()
    {
        auto view = makeFilesWindow();
        AppState &state = view->appState();
        // On loopback: a browser that tries to list finds nothing listening.
        const auto onDb = [&](const QString &name) {
            Session bastion = apptest::sshSession(name, "127.0.0.1", 9, "ops");
            apptest::openTerminalTab(state, bastion);
            state.terminals().setContextStack(
                TerminalContextStack{bastion.id, dbHopLayer("127.0.0.1", "ops"), {dbHopLayer("db.internal", "root")}});
            return bastion;
        };
        const Session first = onDb("bastion-1");
        const QUuid firstTab = *state.attachSFTP(first.id);
        QPointer<SFTPBrowserView> firstBrowser = browserOfTab(*view, firstTab);
        QVERIFY(firstBrowser);
        firstBrowser->onPathChange("/var");
        state.closeTab(first.id, true);
        const QUuid secondTab = *state.attachSFTP(onDb("bastion-2").id);
        QPointer<SFTPBrowserView> secondBrowser = browserOfTab(*view, secondTab);
        QVERIFY(secondBrowser);
        QCOMPARE(secondBrowser->browser().startPath(), "/var");

        secondBrowser->onPathChange("/var/log");
        QVERIFY(firstBrowser); // kept while its tab is not shown; it follows at once
        QCOMPARE(firstBrowser->browser().requestedPath(), "/var/log");
        SessionToolbarValues values = SessionToolbarValues::from(state);
        QVERIFY(values.canGoBack);
        QVERIFY(!values.canGoForward);
        QCOMPARE(values.backTip, "Go back to /var");
        QCOMPARE(values.addressBarPath, "/var/log");

        SessionToolbarActions::goBack(state, values);
        const RuntimeIdentity machine = state.files().sftpAttachments.value(secondTab).runtimeIdentity;
        QCOMPARE(state.files().sftpAttachmentStateByIdentity.value(machine).cwd, "/var");
        QCOMPARE(secondBrowser->browser().requestedPath(), "/var");
        values = SessionToolbarValues::from(state);
        QVERIFY(values.canGoForward);
        QCOMPARE(values.forwardTip, "Go forward to /var/log");

        // The first tab, shown again, is at the machine's folder and steps the same history.
        state.tabs().setSelectedTabId(firstTab);
        firstBrowser = browserOfTab(*view, firstTab);
        QVERIFY(firstBrowser);
        QCOMPARE(firstBrowser->browser().requestedPath(), "/var");
        values = SessionToolbarValues::from(state);
        QCOMPARE(values.addressBarPath, "/var");
        SessionToolbarActions::goForward(state, values);
        QCOMPARE(state.files().sftpAttachmentStateByIdentity.value(machine).cwd, "/var/log");
        QCOMPARE(firstBrowser->browser().requestedPath(), "/var/log");
        QVERIFY(secondBrowser);
        QCOMPARE(secondBrowser->browser().requestedPath(), "/var/log");
        QCOMPARE(state.files().sftpAttachmentStateByIdentity.value(machine).history.stack,
                 (QStringList{"/", "/var", "/var/log"}));
    }

    // A tab of a saved session keeps its folder under that session.
    void sessionBrowsersKeepTheSessionsFolder()
    {
        auto view = makeFilesWindow();
        AppState &state = view->appState();
        const Session host = apptest::sshSession("files-host", "files.example", 22, "ops");
        state.openSFTPTab(host);
        const QUuid tab = *state.tabs().selectedTabId();
        SFTPBrowserView *browser = browserOfTab(*view, tab);
        QVERIFY(browser);
        QCOMPARE(state.files().remotePath(host.id), std::optional<QString>("/"));
        browser->onPathChange("/srv/www");
        QCOMPARE(state.files().remotePath(host.id), std::optional<QString>("/srv/www"));
        QCOMPARE(SessionToolbarValues::from(state).backTip, "Go back to /");
        // Going back lists the folder through the browser's navigate callback; what is typed in
        // the filter stays.
        browser->setFilterText("LOG");
        state.files().navigateBack(host.id);
        QCOMPARE(browser->browser().requestedPath(), "/");
        QCOMPARE(browser->filterText(), "LOG");
        browser->setFilterText({});
        browser->onPathChange("/srv/www");
        // Another browser of the tab (the pane made again) starts in that folder.
        std::unique_ptr<QWidget> again(ViewRegistry::builtIn().make(ViewKey::sftpBrowser, state.tabs().tab(tab), view.get()));
        auto *reopened = qobject_cast<SFTPBrowserView *>(again.get());
        QVERIFY(reopened);
        QCOMPARE(reopened->browser().startPath(), "/srv/www");
    }

    // The file browser section lists the sessions as the sessions section does, but none of
    // the saved clusters.
    void theFileBrowserSectionListsNoClusters()
    {
        auto view = makeFilesWindow();
        AppState &state = view->appState();
        KubernetesStore &store = apptest::root().kubernetesStore();
        KubernetesClusterRecord cluster;
        cluster.contextName = "files-lab";
        cluster.environmentId = EnvironmentID::dev;
        store.setClusters({cluster});
        const auto shown = [&] {
            QList<SessionListPanel *> panels = view->findChildren<SessionListPanel *>();
            panels.removeIf([](SessionListPanel *panel) { return !panel->isVisible(); });
            return panels.size() == 1 ? panels.first() : nullptr;
        };
        QTRY_VERIFY(shown());
        SessionListPanel *sessions = shown();
        QCOMPARE(sessions->objectName(), "SessionListPanel");
        QVERIFY(sessions->model().rowOfCluster(cluster.id) >= 0);
        const QList<Session> listed = sessions->model().visibleSessionsInOrder();

        state.navigation().setSidebarSection(SidebarSection::files);
        // The section's own list (the sessions section's is gone).
        QTRY_VERIFY(shown() && shown()->objectName() == "FileBrowserSessionList");
        SessionListPanel *files = shown();
        QVERIFY(!files->listsClusters());
        QCOMPARE(files->context(), SidebarContext::terminal); // it opens sessions as the sessions section does
        QCOMPARE(files->model().rowOfCluster(cluster.id), -1);
        QCOMPARE(files->model().inputs().clusters.size(), 0);
        QCOMPARE(files->model().visibleSessionsInOrder(), listed);
        apptest::shoot(*view, "file-browser-section");
        store.setClusters({});
    }
};

OBRE_TEST(FileBrowserWindowTest)
#include "FileBrowserWindowTest.moc"
