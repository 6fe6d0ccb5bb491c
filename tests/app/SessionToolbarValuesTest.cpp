#include "AppTestSupport.h"
#include "TestRegistry.h"
#include "app/SessionToolbarValues.h"
#include "web/WebTabState.h"

#include <QTest>

using namespace obre;

class SessionToolbarValuesTest : public QObject {
    Q_OBJECT
private slots:
    // Back and forward read the history of what the selected tab shows: the web page's own,
    // the file browser's for an SFTP tab, the terminal's for every other tab, none without a
    // tab. Each source here answers differently, so reading the wrong one shows.
    void toolbarHistorySources_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("tips"); // back, forward; "+" in front: enabled
        QTest::addColumn<QString>("addressBarPath");
        QTest::addColumn<QString>("addressBarSession"); // its name; empty for none
        QTest::newRow("terminal") << "terminal" << QStringList{"+Go back to /", "+Go forward to /etc/ssh"} << "/etc"
                                  << "remote";
        QTest::newRow("SFTP, though the session has a shell history too")
            << "sftp" << QStringList{"+Go back to /srv", "No forward directory"} << "/srv/a" << "remote";
        QTest::newRow("local files: the terminal's history")
            << "localFiles" << QStringList{"+Go back to /home", "No forward directory"} << "/tmp" << "";
        QTest::newRow("web") << "web" << QStringList{"No previous page", "+Go forward"} << "" << "";
        QTest::newRow("no tab") << "none" << QStringList{"No previous directory", "No forward directory"} << ""
                                << "";
    }
    void toolbarHistorySources()
    {
        QFETCH(QString, selected);
        QFETCH(QStringList, tips);
        QFETCH(QString, addressBarPath);
        QFETCH(QString, addressBarSession);
        auto state = apptest::makeAppState();
        apptest::closeAllTabs(*state);

        const Session remote = apptest::sshSession("remote", "db.example", 22, "ops");
        apptest::openTerminalTab(*state, remote);
        state->terminals().registerSender(remote.id, [](const QString &) {});
        for (const char *path : {"/", "/etc", "/etc/ssh"})
            state->terminals().recordDirectory(remote.id, path);
        state->terminals().navigateBack(remote.id);
        state->openSFTPTab(remote);
        for (const char *path : {"/srv", "/srv/a"})
            state->files().recordRemoteDirectory(remote.id, path);

        const Session local = apptest::localSession("shell");
        apptest::openTerminalTab(*state, local);
        for (const char *path : {"/home", "/tmp"})
            state->terminals().recordDirectory(local.id, path);
        state->openLocalFilesTab(local);
        state->files().recordLocalDirectory(local.id, QUrl::fromLocalFile("/var"));

        const QUuid web = state->openWebTab(QUrl("https://grafana.example/d"), "Grafana");
        const std::shared_ptr<WebTabState> page = state->webMirror().webTabState(web);
        page->setCanGoForward(true);
        state->webMirror().bindActiveWebState(page);

        const auto tabOf = [&](const QUuid &session, TabKind kind) -> std::optional<QUuid> {
            for (const WorkspaceTab &tab : state->tabs().activeTabs())
                if (tab.session.id == session && tab.kind() == kind)
                    return tab.id;
            return std::nullopt;
        };
        const QHash<QString, std::optional<QUuid>> tabs{{"terminal", remote.id},
                                                        {"sftp", tabOf(remote.id, TabKind::sftp)},
                                                        {"localFiles", tabOf(local.id, TabKind::localFiles)},
                                                        {"web", web},
                                                        {"none", std::nullopt}};
        state->tabs().setSelectedTabId(tabs.value(selected));

        const SessionToolbarValues v = SessionToolbarValues::from(*state);
        QCOMPARE(QStringList({(v.canGoBack ? "+" : "") + v.backTip, (v.canGoForward ? "+" : "") + v.forwardTip}), tips);
        QCOMPARE(v.addressBarPath.value_or(QString()), addressBarPath);
        QCOMPARE(v.addressBarSession ? v.addressBarSession->name : QString(), addressBarSession);
        QCOMPARE(v.localFilePath, selected == "localFiles" ? std::optional<QString>("/var") : std::nullopt);
        QCOMPARE(v.webDisplayURL, selected == "web" ? std::optional<QString>("https://grafana.example/d") : std::nullopt);
    }

    // The star reads the saved session, not the tab's copy of it: a copy that says favourite
    // without a saved record shows no star, a saved favourite shows it.
    void favouriteIsTheSavedSessions()
    {
        auto state = apptest::makeAppState();
        apptest::closeAllTabs(*state);
        Session unsaved = apptest::sshSession("unsaved", "a.example", 22, "ops");
        unsaved.isFavorite = true;
        apptest::openTerminalTab(*state, unsaved);
        QVERIFY(!SessionToolbarValues::from(*state).isFavorite);

        const Session saved = apptest::sshSession("saved", "b.example", 22, "ops");
        apptest::openTerminalTab(*state, saved);
        Session record = saved;
        record.isFavorite = true;
        const QList<Session> before = state->inventory().sessions();
        state->inventory().setSessions(before + QList<Session>{record});
        const SessionToolbarValues v = SessionToolbarValues::from(*state);
        QCOMPARE(v.addressBarSession->id, saved.id);
        QVERIFY(v.isFavorite);
        state->inventory().setSessions(before);
    }

    // The toolbar is drawn again exactly when something it shows changed: the page address
    // alone never redraws it, the address it shows and the session behind the bar do.
    void equalityIsWhatTheToolbarShows()
    {
        SessionToolbarValues a;
        a.webURL = QUrl("https://one.example");
        a.addressBarSession = apptest::sshSession("db", "db.example", 22, "ops");
        SessionToolbarValues b = a;
        b.webURL = QUrl("https://two.example");
        QVERIFY(a == b);
        b.webDisplayURL = "two.example";
        QVERIFY(a != b);
        b = a;
        b.hasSplit = true;
        QVERIFY(a != b);
        b = a;
        b.addressBarSession->host = "db2.example"; // the same session, its host edited
        QVERIFY(a != b);
        b = a;
        b.addressBarSession.reset();
        QVERIFY(a != b);
    }
};

OBRE_TEST(SessionToolbarValuesTest)
#include "SessionToolbarValuesTest.moc"
