#include "AppStateHarness.h"
#include "ModelTestSupport.h"
#include "TestRegistry.h"

#include <QSignalSpy>
#include <QtTest>

using namespace obre;
using namespace obre::test;
using namespace std::chrono_literals;

namespace tab_state_test {

// The order of the members matters: the state is made from the harness, and the id is read from
// the state. Destruction runs the other way, so the state goes before the harness it works with.
struct TerminalWindow {
    AppStateHarness h;
    std::unique_ptr<AppState> state = h.make();
    // No file was saved, so start-up has made exactly the local session, with its tab under the
    // same id.
    QUuid id = state->inventory().sessions().first().id; // the local terminal tab
    QStringList typed;

    // Stands for a terminal becoming ready for input. The callback holds a pointer to this object,
    // so the window must stay where it is while the state can still type.
    void registerSender()
    {
        state->terminals().registerSender(id, [this](const QString &text) { typed << text; });
    }
    // Reports folders the way the shell does; nothing is typed by this.
    void visit(const QStringList &paths)
    {
        for (const QString &path : paths)
            state->terminals().recordDirectory(id, path);
    }
    // A terminal without a history reads as an empty one, so a failed expectation shows up in the
    // comparison.
    DirHistory history() const { return state->terminals().history(id).value_or(DirHistory()); }
};

// The identity is built from the host alone, so two attachments to the same host share one
// identity. An orphaned one still carries its origin's id, which lets a test see whether closing
// that terminal touches it.
SFTPAttachment attachment(const QUuid &origin, const QString &host, bool orphaned)
{
    SFTPAttachment a;
    a.id = QUuid::createUuid();
    a.originTerminalSessionID = origin;
    a.runtimeIdentity = RuntimeIdentity(RuntimeContext{RuntimeContextKind::sshHost(host), std::nullopt});
    if (orphaned)
        a.lifecycle = SFTPAttachment::Lifecycle::orphanedBy(SFTPAttachment::OrphanReason::originTerminalReconnect, 7);
    return a;
}

} // namespace tab_state_test

using namespace tab_state_test;

// Each test slot builds a new TerminalWindow, so histories, queued commands and the clock start
// afresh every time and for every row of a table.
class AppStateTabStateTest : public QObject {
    Q_OBJECT
private slots:
    // Steps through the terminal's directory history; each row is a list of actions:
    // "cd:X" the shell reports X, "<" back, ">" forward, "t:N" N ms pass, "reconnect" the
    // session reconnects and its new terminal registers.
    void terminalHistory_data()
    {
        // typed is the text sent to the shell. stack and index are the history after the last
        // action, and path is the folder then shown.
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("stack");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("path");

        // Three reports leave the index at 2. The steps move it to 1, 0 and 1, each typing one cd,
        // and the report that follows each step confirms it without adding an entry, so "/c" is
        // still there to go forward to.
        QTest::newRow("back, back, forward keeps the forward entry")
            << QStringList{"cd:/a", "cd:/b", "cd:/c", "<", "cd:/b", "<", "cd:/a", ">", "cd:/b"}
            << QStringList{"cd '/b'\n", "cd '/a'\n", "cd '/b'\n"} << QStringList{"/a", "/b", "/c"} << 1 << "/b";
        // Index 0 has nothing before it, so the step types nothing and leaves the history alone.
        QTest::newRow("back at the oldest entry")
            << QStringList{"cd:/a", "<"} << QStringList{} << QStringList{"/a"} << 0 << "/a";
        QTest::newRow("forward at the newest entry")
            << QStringList{"cd:/a", "cd:/b", ">"} << QStringList{} << QStringList{"/a", "/b"} << 1 << "/b";
        // The step back sets index 0 and starts a guard of 1500 ms. Once that is over, "/x" counts
        // as a new move: "/b" is cut off and "/x" becomes index 1.
        QTest::newRow("a new folder after the guard drops forward entries")
            << QStringList{"cd:/a", "cd:/b", "<", "t:1500", "cd:/x"} << QStringList{"cd '/a'\n"}
            << QStringList{"/a", "/x"} << 1 << "/x";
        // One millisecond earlier the guard still holds. "/x" becomes the shown folder, but the
        // stack and index stay as the step left them.
        QTest::newRow("a folder during the guard is not pushed")
            << QStringList{"cd:/a", "cd:/b", "<", "t:1499", "cd:/x"} << QStringList{"cd '/a'\n"}
            << QStringList{"/a", "/b"} << 0 << "/x";
        // The guard is one flag: the first step's removal ends it, a later step does not extend it.
        QTest::newRow("quick steps end the guard 1.5 s after the first")
            << QStringList{"cd:/a", "cd:/b", "cd:/c", "<", "t:1000", "<", "t:500", "cd:/x"}
            << QStringList{"cd '/b'\n", "cd '/a'\n"} << QStringList{"/a", "/x"} << 1 << "/x";
        // Inside single quotes a shell takes everything literally, so a quote in the name has to
        // close them, add an escaped quote and open them again.
        QTest::newRow("quotes survive") << QStringList{"cd:/tmp/it's", "cd:/b", "<"}
                                        << QStringList{"cd '/tmp/it'\\''s'\n"} << QStringList{"/tmp/it's", "/b"} << 0
                                        << "/tmp/it's";
        // A reported name with a line-kill and a line feed would type a command of its own.
        QTest::newRow("a folder with control characters is never typed")
            << QStringList{"cd:/a", "cd:/x\x15touch /tmp/owned\n", "cd:/b", "<"} << QStringList{"cd '/a'\n"}
            << QStringList{"/a", "/b"} << 0 << "/a";
        // A shell may report its folder again without having moved; repeating the current entry
        // must not create a back step that leads nowhere.
        QTest::newRow("same folder twice is one entry")
            << QStringList{"cd:/a", "cd:/a"} << QStringList{} << QStringList{"/a"} << 0 << "/a";
        // A reconnect within a step's guard starts the history afresh with the new shell's folder.
        QTest::newRow("a reconnect ends the guard")
            << QStringList{"cd:/a", "cd:/b", "<", "reconnect", "cd:/x"} << QStringList{"cd '/a'\n"}
            << QStringList{"/x"} << 0 << "/x";
    }
    void terminalHistory()
    {
        QFETCH(QStringList, actions);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, stack);
        QFETCH(int, index);
        QFETCH(QString, path);

        TerminalWindow w;
        w.registerSender();
        // What matches none of the earlier branches is taken as a wait, with the first two
        // characters cut off: "t:500" advances the queue by 500 ms. A new kind of action needs its
        // branch before that last one.
        for (const QString &action : actions) {
            if (action.startsWith(QLatin1String("cd:")))
                w.visit({action.mid(3)});
            else if (action == QLatin1String("<"))
                w.state->terminals().navigateBack(w.id);
            else if (action == QLatin1String(">"))
                w.state->terminals().navigateForward(w.id);
            else if (action == QLatin1String("reconnect")) {
                // Registering again plays the part of the new shell. The typed texts are not
                // cleared, so the row's list covers the time before and after the reconnect.
                w.state->reconnectSession(w.state->inventory().sessions().first());
                w.registerSender();
            }
            else
                w.h.queue.advance(std::chrono::milliseconds(action.mid(2).toInt()));
        }
        QCOMPARE(w.typed, typed);
        QCOMPARE(w.history().stack, stack);
        QCOMPARE(w.history().index, index);
        // Checked apart from the stack because the two can differ: in the guard row the path is
        // "/x" while index 0 names "/a".
        QCOMPARE(w.state->terminals().path(w.id).value_or(QString()), path);
    }

    // A folder reported by the selected tab's terminal refreshes the views that show it (the
    // toolbar's path and back button); one of a terminal in the background does not.
    void onlyTheSelectedTerminalsFolderIsNews()
    {
        TerminalWindow w;
        w.state->tabs().setSelectedTabId(w.id);
        // Created after the tab is selected, so it counts the folder reports that follow.
        QSignalSpy changed(&w.state->terminals(), &TerminalTabs::directoryChanged);
        w.visit({QStringLiteral("/a")});
        QCOMPARE(changed.size(), 1);
        // An id that is not the selected tab's stands for a terminal in the background; the count
        // has to stay at 1.
        w.state->terminals().recordDirectory(QUuid::createUuid(), QStringLiteral("/b"));
        QCOMPARE(changed.size(), 1);
    }

    // With no sender there is nobody to type the cd to. The index must stay at 1 and no guard may
    // start, or the history would claim "/a" while the shell is still in "/b".
    void noStepWithoutASender()
    {
        TerminalWindow w;
        w.visit({QStringLiteral("/a"), QStringLiteral("/b")});
        w.state->terminals().navigateBack(w.id);
        QCOMPARE(w.history().index, 1);
        QVERIFY(!w.state->terminals().isNavigating(w.id));
    }

    // A queued command waits for a sender and then another 600 ms: nothing is typed at 599 ms, and
    // the text arrives one millisecond later. It is used up by that, so a second registration
    // types nothing more.
    void pendingCommandIsTypedOnceAfterRegistration()
    {
        TerminalWindow w;
        w.state->terminals().queueCommand(w.id, QStringLiteral("uptime\n"));
        w.registerSender();
        w.h.queue.advance(599ms);
        QVERIFY(w.typed.isEmpty());
        w.h.queue.advance(1ms);
        QCOMPARE(w.typed, QStringList{QStringLiteral("uptime\n")});

        w.registerSender();
        w.h.queue.advance(1s);
        QCOMPARE(w.typed.size(), 1);
    }

    // Nothing queued for a closed terminal reaches the next terminal opened under its id.
    void closingATerminalDropsWhatWasQueuedForIt()
    {
        TerminalWindow w;
        // Kept for reopening. The tab comes back under the same id, so anything left over for that
        // id would be typed into the new terminal.
        const Session local = w.state->inventory().sessions().first();
        w.state->terminals().queueCommand(w.id, QStringLiteral("rm -rf build\n"));
        w.registerSender();
        // The sender is registered and the delay is running at this point, so closing has to stop
        // a command already on its way.
        w.state->closeTab(w.id);
        w.h.queue.advance(1s);
        QVERIFY(w.typed.isEmpty());

        w.state->terminals().queueCommand(w.id, QStringLiteral("make\n"));
        w.state->closeTab(w.id); // no tab: nothing changes, the command still waits
        w.state->openSession(local);
        // This time a tab exists, so closing it discards the waiting "make". The terminal opened
        // next registers and must receive nothing.
        w.state->closeTab(w.id);
        w.state->openSession(local);
        w.registerSender();
        w.h.queue.advance(1s);
        QVERIFY(w.typed.isEmpty());
    }

    // A program tab keeps its program through a reconnect and drops it when closed; its
    // duplicate runs the same program, after the checks of a reconnect, under the same badge.
    void programTabKeepsItsProgramUntilClosed()
    {
        TerminalWindow w;
        TerminalProgram program;
        program.command = terminalProgramCommand(QStringLiteral("/usr/bin/kubectl"), {QStringLiteral("exec")});
        program.environmentLabel = QStringLiteral("PROD");
        w.state->openProgram(QStringLiteral("exec: db-0"), program);
        const WorkspaceTab &tab = w.state->tabs().activeTabs().last();
        // The id is copied because the duplicate made below changes the tab list, after which the
        // reference is not to be relied on.
        const QUuid id = tab.id;
        QCOMPARE(tab.kind(), TabKind::terminal);
        QCOMPARE(w.state->tabs().selectedTabId(), std::optional<QUuid>(id));
        QCOMPARE(w.state->terminals().program(id)->command.arguments, QStringList{QStringLiteral("exec")});
        QVERIFY(!w.state->terminals().program(w.id)); // the other terminals keep their shells
        QVERIFY(!w.state->terminals().program(id)->rerun);
        // Restarting keeps the program but marks it as a repeat. Before this the mark is unset, as
        // the first run came straight from openProgram.
        w.state->terminals().restart(id);
        QVERIFY(w.state->terminals().program(id)->rerun); // its owner is asked before it runs again

        w.state->duplicateTab(w.state->tabs().activeTabs().last());
        const WorkspaceTab &twin = w.state->tabs().activeTabs().last();
        QVERIFY(twin.id != id);
        const std::optional<TerminalProgram> twinProgram = w.state->terminals().program(twin.id);
        QVERIFY(twinProgram);
        QCOMPARE(twinProgram->command.arguments, QStringList{QStringLiteral("exec")});
        // The twin counts as a repeat from the beginning, although nothing has run in its own tab
        // yet.
        QVERIFY(twinProgram->rerun);
        QCOMPARE(std::get<TerminalTabData>(twin.data).environmentLabel, std::optional<QString>(QStringLiteral("PROD")));

        w.state->closeTab(id);
        QVERIFY(!w.state->terminals().program(id));
        // The twin's program is stored under its own id, so closing the first tab leaves it in
        // place.
        QVERIFY(w.state->terminals().program(twin.id));
    }

    // Fills the terminal with state of several kinds before closing it: a sender, a history, a
    // reconnect, a context stack, a remote folder and two attachments that name it as their
    // origin.
    void closingATerminalDropsItsStateAndOrphansItsAttachments()
    {
        TerminalWindow w;
        w.registerSender();
        w.visit({QStringLiteral("/srv")});
        w.state->reconnectSession(w.state->inventory().sessions().first());
        w.state->terminals().setContextStack({w.id, {}, {}});
        w.state->files().recordRemoteDirectory(w.id, QStringLiteral("/var"));
        const QUuid activeTab = QUuid::createUuid();
        const QUuid orphanedTab = QUuid::createUuid();
        // Both attachments come from the same terminal, but one has already lost it through a
        // reconnect. Closing must treat them differently.
        const SFTPAttachment active = attachment(w.id, QStringLiteral("h1"), false);
        const SFTPAttachment orphaned = attachment(w.id, QStringLiteral("h1"), true);
        w.state->files().setAttachment(activeTab, active);
        w.state->files().setAttachment(orphanedTab, orphaned);

        w.state->closeTab(w.id);

        const TerminalTabs &t = w.state->terminals();
        // The closed terminal's runtime is gone as a whole.
        QVERIFY(!t.find(w.id));
        QVERIFY(!w.state->files().remotePath(w.id).has_value()); // no SFTP tab of the session was open
        // The active attachment outlives its terminal: its tab keeps it, but the origin id is
        // cleared and the reason is recorded as the terminal being closed.
        const SFTPAttachment nowOrphaned = w.state->files().sftpAttachments.value(activeTab);
        QVERIFY(!nowOrphaned.originTerminalSessionID);
        QCOMPARE(nowOrphaned.lifecycle,
                 SFTPAttachment::Lifecycle::orphanedBy(SFTPAttachment::OrphanReason::originTerminalClosed));
        // Compared as a whole, so the earlier reason and the origin id must both be left as they
        // were.
        QCOMPARE(w.state->files().sftpAttachments.value(orphanedTab), orphaned);
    }

    // Three lifetimes are told apart by closing the tabs one after another. An attachment goes
    // with its own tab, the remote folder, history and callbacks with the session's last SFTP tab,
    // and the open flag and local folder with its last file browser.
    void fileBrowserStateLivesAsLongAsTheSessionsBrowsers()
    {
        TerminalWindow w;
        const Session ssh = makeSession(QStringLiteral("files"), SessionType::ssh);
        const WorkspaceTab sftp1 = makeTab(TabKind::sftp, ssh);
        const WorkspaceTab sftp2 = makeTab(TabKind::sftp, ssh);
        const WorkspaceTab local = makeTab(TabKind::localFiles, ssh);
        w.state->tabs().addTab(sftp1);
        w.state->tabs().addTab(sftp2);
        w.state->tabs().addTab(local);
        w.state->files().setSessionFilesOpen(ssh.id, true);
        w.state->files().recordRemoteDirectory(ssh.id, QStringLiteral("/etc"));
        w.state->files().recordLocalDirectory(ssh.id, QUrl::fromLocalFile(QStringLiteral("/tmp")));
        w.state->files().registerCallbacks(
            ssh.id, [] {}, [](const QString &) {}, nullptr);
        const SFTPAttachment a1 = attachment(QUuid::createUuid(), QStringLiteral("h"), false);
        w.state->files().setAttachment(sftp1.id, a1);
        // The same host as the first attachment and therefore the same identity, so both tabs
        // share the one state stored under it.
        w.state->files().setAttachment(sftp2.id, attachment(QUuid::createUuid(), QStringLiteral("h"), false));
        w.state->files().setAttachmentState(a1.runtimeIdentity, {QStringLiteral("/etc"), {}});

        w.state->closeTab(sftp1.id);
        QVERIFY(w.state->files().remotePath(ssh.id).has_value());
        // The second SFTP tab still uses this identity, so the shared state has to survive the
        // first tab.
        QVERIFY(w.state->files().sftpAttachmentStateByIdentity.contains(a1.runtimeIdentity));
        QVERIFY(!w.state->files().sftpAttachments.contains(sftp1.id));

        w.state->closeTab(sftp2.id);
        QVERIFY(!w.state->files().remotePath(ssh.id).has_value());
        QVERIFY(!w.state->files().remoteHistory(ssh.id).has_value());
        QVERIFY(!w.state->files().remoteBrowser(ssh.id));
        QVERIFY(w.state->files().sftpAttachmentStateByIdentity.isEmpty());
        QVERIFY(w.state->files().sessionFilesOpen.contains(ssh.id)); // the local browser is still open

        w.state->closeTab(local.id);
        QVERIFY(!w.state->files().sessionFilesOpen.contains(ssh.id));
        QVERIFY(!w.state->files().localFilePaths.contains(ssh.id));
    }

    // With "/a" and "/b" visited the index is 1. Back shows "/a", the next back finds nothing
    // older, and forward shows "/b", so the browser is asked for exactly two folders.
    void sftpHistorySteps()
    {
        TerminalWindow w;
        const QUuid session = QUuid::createUuid();
        QStringList shown;
        for (const char *path : {"/a", "/b"})
            w.state->files().recordRemoteDirectory(session, QString::fromLatin1(path));
        // Like a terminal without a sender: if nobody can carry out the step, the index must not
        // move.
        w.state->files().navigateBack(session); // no navigate callback yet
        QCOMPARE(w.state->files().remoteHistory(session).value_or(DirHistory()).index, 1);

        w.state->files().registerCallbacks(
            session, [] {}, [&](const QString &path) { shown << path; }, nullptr);
        w.state->files().navigateBack(session);
        w.state->files().recordRemoteDirectory(session, QStringLiteral("/a")); // the browser reports it
        w.state->files().navigateBack(session);                          // at the oldest entry
        w.state->files().navigateForward(session);
        QCOMPARE(shown, QStringList({"/a", "/b"}));
        QCOMPARE(w.state->files().remoteHistory(session).value_or(DirHistory()).stack, QStringList({"/a", "/b"}));
        // The browser's last report was "/a", so "/b" here was set by the forward step itself.
        QCOMPARE(w.state->files().remotePath(session).value_or(QString()), QStringLiteral("/b"));
    }

    // Two tabs show the same resource and a third creates one with the same cluster and path. The
    // shared editor and document must last until the second of the two viewers closes, and the
    // creating tab must not count as a viewer.
    void closingAYAMLTabKeepsADocumentAnotherTabShows()
    {
        TerminalWindow w;
        const QUuid cluster = QUuid::createUuid();
        const QString path = QStringLiteral("/apis/apps/v1/namespaces/x/deployments/api");
        const auto yamlTab = [&](bool create) {
            WorkspaceTab tab =
                makeTab(TabKind::kubernetesYAML, placeholderSession(cluster, QStringLiteral("c")));
            tab.cluster()->id = cluster;
            tab.yaml()->path = path;
            tab.yaml()->isCreate = create;
            return tab;
        };
        const WorkspaceTab first = yamlTab(false);
        const WorkspaceTab second = yamlTab(false);
        const WorkspaceTab create = yamlTab(true);
        w.state->tabs().addTab(first);
        w.state->tabs().addTab(second);
        w.state->tabs().addTab(create);
        // These keys have to match the program's own spelling exactly, with the ids in upper case
        // and without braces. Tabs on one resource share a key made from cluster and path, while a
        // creating tab's key holds its own tab id.
        const QString resourceKey =
            QStringLiteral("yaml-res-") + cluster.toString(QUuid::WithoutBraces).toUpper() + path;
        const QString createKey = QStringLiteral("yaml-create-") + create.id.toString(QUuid::WithoutBraces).toUpper();
        w.h.editorHosts.hosts.insert(resourceKey, std::make_shared<QObject>());
        w.h.editorHosts.hosts.insert(createKey, std::make_shared<QObject>());
        w.h.yamlDocuments.store(QStringLiteral("kind: Deployment"), cluster, path);

        // Closed first, while both viewers are open, so that just its own editor may go.
        w.state->closeTab(create.id);
        QVERIFY(!w.h.editorHosts.hosts.contains(createKey));
        w.state->closeTab(first.id);
        // The second viewer still shows the resource, so both its editor and the stored document
        // have to remain.
        QVERIFY(w.h.editorHosts.hosts.contains(resourceKey));
        QVERIFY(w.h.yamlDocuments.contains(cluster, path));
        w.state->closeTab(second.id);
        QVERIFY(!w.h.editorHosts.hosts.contains(resourceKey));
        QCOMPARE(w.h.yamlDocuments.size(), 0);
    }

    void closingWebAndRDPTabsReleasesWhatTheyHold()
    {
        TerminalWindow w;
        const WorkspaceTab web = makeTab(TabKind::web, makeSession(QStringLiteral("w"), SessionType::web));
        const WorkspaceTab rdp = makeTab(TabKind::rdp, makeSession(QStringLiteral("r"), SessionType::rdp));
        w.state->tabs().addTab(web);
        w.state->tabs().addTab(rdp);
        // The test holds its own share of the state, so it can still be examined after the mirror
        // has let go of it.
        const std::shared_ptr<WebTabState> state = w.state->webMirror().webTabState(web.id);
        state->proxiedUpstream = std::pair(QStringLiteral("Grafana.example"), 443);
        std::optional<AuthChallengeDisposition> answered;
        // The challenge stays open until someone answers it. Closing the tab must answer with a
        // cancel and no credential, because whoever is waiting would otherwise never get a reply.
        state->holdTLSChallenge([&](AuthChallengeDisposition d, std::optional<ServerTrustCredential> credential) {
            answered = d;
            QVERIFY(!credential);
        }, std::nullopt);
        // Makes the tab the active page, so that closing it also has to clear the mirror's active
        // state.
        w.state->webMirror().bindActiveWebState(state);

        w.state->closeTab(web.id);
        w.state->closeTab(rdp.id);

        QCOMPARE(w.h.webUI.stops, (QList<QPair<QUuid, QString>>{{web.id, QStringLiteral("tab closed")}}));
        // The proxy is released once, with host and port as the state held them, including the
        // capital letter.
        QCOMPARE(w.h.tlsProxies.releases, (QList<QPair<QString, int>>{{QStringLiteral("Grafana.example"), 443}}));
        QVERIFY(!state->proxiedUpstream);
        QCOMPARE(answered, AuthChallengeDisposition::cancelAuthenticationChallenge);
        // Has to be checked before the last line of this case, where asking for the id creates a
        // new state under it.
        QVERIFY(!w.state->webMirror().webStatesByTabId().contains(web.id));
        QVERIFY(!w.state->webMirror().activeWebState());
        QCOMPARE(w.h.rdp.closed, QList<QUuid>{rdp.id});
        QVERIFY(w.state->webMirror().webTabState(web.id) != state); // a later tab with the id starts fresh
    }

    void webMirrorFollowsOnlyTheBoundState()
    {
        TerminalWindow w;
        const std::shared_ptr<WebTabState> a = w.state->webMirror().webTabState(QUuid::createUuid());
        const std::shared_ptr<WebTabState> b = w.state->webMirror().webTabState(QUuid::createUuid());
        a->setCurrentURL(QUrl(QStringLiteral("https://a.example")));
        b->setCurrentURL(QUrl(QStringLiteral("https://b.example")));
        b->setCanGoBack(true);
        const ActiveWebMirror &mirror = w.state->webMirror();

        // The unbind for a comes after b was bound, as can happen when an old page goes away late.
        // It must be ignored, or it would clear the page now shown.
        w.state->webMirror().bindActiveWebState(a);
        w.state->webMirror().bindActiveWebState(b);
        w.state->webMirror().unbindActiveWebState(a.get());
        QCOMPARE(mirror.activeWebState(), b);
        QCOMPARE(mirror.activeWebURL(), std::optional(QUrl(QStringLiteral("https://b.example"))));
        QVERIFY(mirror.activeWebCanGoBack());

        a->setSecurityState(WebSecurityState::of(WebSecurityState::Case::insecureHTTP));
        a->setLoading(true);
        // Syncing from a state that is not bound changes nothing, so the insecure and loading
        // values set on a stay out of the mirror.
        w.state->webMirror().syncActiveWebState(a.get());
        QCOMPARE(mirror.activeWebSecurityState(), WebSecurityState());
        QVERIFY(!mirror.activeWebIsLoading());

        // Setting the same certificate error twice has to count as one change. Security state and
        // upstream address reach the mirror at once, without a sync.
        QSignalSpy securityChanges(&mirror, &ActiveWebMirror::activeWebSecurityStateChanged);
        b->setSecurityState(WebSecurityState::invalidCertificate(QStringLiteral("expired")));
        b->setSecurityState(WebSecurityState::invalidCertificate(QStringLiteral("expired")));
        b->setDisplayUpstreamURL(QUrl(QStringLiteral("https://upstream.example")));
        QCOMPARE(securityChanges.size(), 1);
        QCOMPARE(mirror.activeWebSecurityState(), WebSecurityState::invalidCertificate(QStringLiteral("expired")));
        QCOMPARE(mirror.activeWebUpstreamURL(), std::optional(QUrl(QStringLiteral("https://upstream.example"))));

        // The page's own history and load reach the mirror only when it is synced.
        b->setLoading(true);
        b->setCanGoBack(false);
        b->setCanGoForward(true);
        b->setCurrentURL(QUrl(QStringLiteral("https://b.example/next")));
        w.state->webMirror().syncActiveWebState(b.get());
        QVERIFY(mirror.activeWebIsLoading());
        QVERIFY(!mirror.activeWebCanGoBack());
        QVERIFY(mirror.activeWebCanGoForward());
        QCOMPARE(mirror.activeWebURL(), std::optional(QUrl(QStringLiteral("https://b.example/next"))));

        // Unbinding the bound state puts the mirrored values back to empty or default and leaves
        // no binding behind, so later changes to b have no way in.
        w.state->webMirror().unbindActiveWebState(b.get());
        QVERIFY(!mirror.activeWebState());
        QVERIFY(!mirror.activeWebURL());
        QVERIFY(!mirror.activeWebCanGoForward());
        QVERIFY(!mirror.activeWebIsLoading());
        QCOMPARE(mirror.activeWebSecurityState(), WebSecurityState());
        QCOMPARE(mirror.webStateBindingCount(), 0);
    }

    void contextStacksAreKeptByTerminal()
    {
        TerminalWindow w;
        QSignalSpy changed(&w.state->terminals(), &TerminalTabs::contextStacksChanged);
        const RuntimeContext shell{RuntimeContextKind::localShell(), std::nullopt};
        w.state->terminals().setContextStack({w.id, shell, {}});
        const RuntimeContext hop{RuntimeContextKind::sshHost(QStringLiteral("db"), QStringLiteral("ops")), 12};
        // The second stack is for the same terminal and replaces the first, so the count stays at
        // 1 and the nested list holds just the new hop.
        w.state->terminals().setContextStack({w.id, shell, {hop}});
        QCOMPARE(w.state->terminals().contextStackCount(), 1);
        QCOMPARE(w.state->terminals().contextStack(w.id).value_or(TerminalContextStack()).nested,
                 QList<RuntimeContext>{hop});
        // Waits because the signal may arrive through the event loop, and does not rely on getting
        // one for each change.
        QTRY_VERIFY(!changed.isEmpty());
    }

    // The selected tab is the local terminal throughout. It belongs to the split when it is in
    // either place, first or second, and not when a split merely exists with another tab in it.
    void splitMembership()
    {
        TerminalWindow w;
        QVERIFY(!w.state->tabs().isSelectedTabInSplit());
        const QUuid right = QUuid::createUuid();
        w.state->tabs().setSplitState(SplitPaneState{SplitPaneMode::tab, w.id, std::nullopt, 0.5});
        QVERIFY(w.state->tabs().isSelectedTabInSplit());
        w.state->tabs().setSplitState(SplitPaneState{SplitPaneMode::tab, right, w.id, 0.5});
        QVERIFY(w.state->tabs().isSelectedTabInSplit());
        w.state->tabs().setSplitState(SplitPaneState{SplitPaneMode::tab, right, std::nullopt, 0.5});
        QVERIFY(!w.state->tabs().isSelectedTabInSplit());
    }

    // Both tunnels have a running state, but just one of them has a saved config. The other must
    // be stopped and its state removed, while the kept one is not touched.
    void zombieTunnelRuntimesAreStopped()
    {
        TerminalWindow w;
        TunnelConfig kept;
        w.h.tunnels.setTunnels({kept});
        const QUuid zombie = QUuid::createUuid();
        for (const QUuid &id : {kept.id, zombie})
            w.h.tunnelManager.lifecycleStates.insert(id, {TunnelLifecycleState::Case::active, 0, {}});
        // The mark for a tunnel stopped by the user must go too, or it would stay behind for an id
        // that no longer has a config.
        w.h.tunnelManager.userStoppedTunnels.insert(zombie);

        ConsoleCapture console;
        w.state->stopZombieTunnelRuntimes();

        QCOMPARE(w.h.tunnelManager.stops, (QList<QPair<QUuid, bool>>{{zombie, true}}));
        QCOMPARE(w.h.tunnelManager.lifecycleStates.keys(), QList<QUuid>{kept.id});
        QVERIFY(w.h.tunnelManager.userStoppedTunnels.isEmpty());
        // The message gives the id in upper case without braces, so the expected text has to be
        // built the same way.
        QVERIFY(console.lines().contains(
            QStringLiteral("Warning: Stopping zombie tunnel runtime %1: no TunnelConfig exists.")
                .arg(zombie.toString(QUuid::WithoutBraces).toUpper())));
    }
};

OBRE_TEST(AppStateTabStateTest)
#include "AppStateTabStateTest.moc"
