/*
 * Attaches a file browser to the machine a terminal tab is currently on and checks the route, the
 * tab and the stored state that result. A test gives a terminal a stack of runtime layers, calls
 * attachSFTP with the terminal's id, then inspects the returned id or error together with the
 * window's tabs and attachments. Attachments are kept by id, but folder state is kept by machine
 * identity, so several attachments can share one folder. Layer order matters throughout: the last
 * nested layer is where the terminal is now, and the earlier ones are the way there.
 */
#include "ConsoleLines.h"
#include "InventoryFixture.h"
#include "TestRegistry.h"

#include "appstate/TerminalEndpoint.h"
#include "platform/AppPaths.h"
#include "terminal/TerminalLaunch.h"

#include <QtTest>

using namespace obre;
using namespace obre::test;

namespace {

// The sequence number is fixed at 7 so that a test can recognize it later as the attachment's
// attachedAtSeq.
RuntimeContext layer(RuntimeContextKind::Case kind, const QString &host = {}, std::optional<QString> user = {})
{
    return RuntimeContext{RuntimeContextKind{kind, host, std::move(user)}, 7};
}

RuntimeContext ssh(const QString &host, std::optional<QString> user = {})
{
    return layer(RuntimeContextKind::Case::sshHost, host, std::move(user));
}

// A terminal tab on "bastion" whose stack is the given layers over its ssh connection.
struct AttachWindow {
    InventoryWindow w;
    Session session = sessionIn("bastion", "DEV");
    WorkspaceTab terminal;

    // The host is set before the tab is made from the session, and the tab is shown before its
    // stack is stored under the same id. An empty nested list leaves the terminal on the bastion
    // itself.
    explicit AttachWindow(const QList<RuntimeContext> &nested = {})
    {
        session.host = "bastion.example";
        terminal = makeTab(TabKind::terminal, session, session.id);
        w.showTabs({terminal}, terminal.id);
        w.state->terminals().setContextStack(TerminalContextStack{terminal.id, ssh("bastion.example", "ops"), nested});
    }
};

} // namespace

// QTest columns hold their values as metatypes, so these types are declared, at global scope,
// before the first addColumn or QFETCH that uses them.
Q_DECLARE_METATYPE(obre::AttachError::Kind)
Q_DECLARE_METATYPE(obre::RuntimeContext)

class AttachTest : public QObject {
    Q_OBJECT
private slots:
    void refusals_data()
    {
        QTest::addColumn<QList<RuntimeContext>>("nested");
        QTest::addColumn<AttachError::Kind>("error");
        QTest::addColumn<QString>("caseText"); // the start of what the diagnostic lines carry
        using C = RuntimeContextKind::Case;
        QTest::newRow("kubernetes exec on top")
            << QList<RuntimeContext>{layer(C::kubernetesExec)} << AttachError::Kind::unsupportedRuntimeKind << "unsupportedRuntimeKind";
        // The ssh layer beneath doesn't help: the container is the last layer, so it is the
        // machine to attach to.
        QTest::newRow("container on top")
            << QList<RuntimeContext>{ssh("db"), layer(C::container)} << AttachError::Kind::unsupportedRuntimeKind
            << "unsupportedRuntimeKind";
        QTest::newRow("local shell over an ssh layer")
            << QList<RuntimeContext>{ssh("db"), layer(C::localShell)} << AttachError::Kind::localShellNotSupported
            << "localShellNotSupported";
        // Here the last layer is an ordinary ssh host, but the way to it leads through a
        // container, and that alone refuses the attachment.
        QTest::newRow("ssh reached through a container")
            << QList<RuntimeContext>{layer(C::container), ssh("db")} << AttachError::Kind::unsupportedRuntimeKind
            << "unsupportedRuntimeKind";
        // ssh would take a host starting with "-" as an option. The error text carries further
        // detail, so the expectation ends at the opening bracket.
        QTest::newRow("a host named by the terminal that reads as an option")
            << QList<RuntimeContext>{ssh("-oProxyCommand=x")} << AttachError::Kind::invalidHop << "invalidHop(";
    }
    void refusals()
    {
        QFETCH(QList<RuntimeContext>, nested);
        QFETCH(AttachError::Kind, error);
        QFETCH(QString, caseText);
        AttachWindow a(nested);
        const auto result = a.w.state->attachSFTP(a.terminal.id);
        QVERIFY(!result);
        QCOMPARE(result.error().kind, error);
        // An expectation ending in "(" is compared only as a prefix; the others must match the
        // whole text. "invalidHop(" therefore accepts whatever detail follows it.
        QVERIFY2(caseText.endsWith(u'(') ? result.error().caseText().startsWith(caseText)
                                         : result.error().caseText() == caseText,
                 qPrintable(result.error().caseText()));
        // A refusal must leave nothing behind: no stored attachment, and still only the terminal's
        // tab.
        QVERIFY(a.w.state->files().sftpAttachments.isEmpty());
        QCOMPARE(a.w.state->tabs().activeTabs().size(), 1);
    }

    // A random id has no stack stored under it, which gives an error of its own rather than an
    // attachment to some default host.
    void noStack()
    {
        InventoryWindow w;
        const auto result = w.state->attachSFTP(QUuid::createUuid());
        QCOMPARE(result.error().kind, AttachError::Kind::noStackForSession);
        QCOMPARE(result.error().caseText(), QStringLiteral("noStackForSession"));
    }

    void attachOpensOneBrowserPerMachine()
    {
        AttachWindow a({ssh("db.internal", "root")});
        const auto first = a.w.state->attachSFTP(a.terminal.id);
        QVERIFY(first);
        const SFTPAttachment attachment = a.w.state->files().sftpAttachments.value(*first);
        QCOMPARE(attachment.runtimeIdentity.primaryHost, QStringLiteral("db.internal"));
        // The second hop is reached from inside the first, so the transport is nestedExec; with no
        // nested layer it would be direct.
        QCOMPARE(attachment.transport.kind, FilesystemTransport::Kind::nestedExec);
        QCOMPARE(attachment.transportEndpoint.host, QStringLiteral("db.internal"));
        QCOMPARE(attachment.originTerminalSessionID, std::optional<QUuid>(a.terminal.id));
        QCOMPARE(attachment.attachedAtSeq, std::optional<quint64>(7));
        // The new tab is the last one and shares its id with the attachment, so either can be
        // found from the other.
        const WorkspaceTab tab = a.w.state->tabs().activeTabs().last();
        QCOMPARE(tab.id, *first);
        QCOMPARE(tab.kind(), TabKind::sftp);
        QCOMPARE(tab.session.host, QStringLiteral("db.internal"));
        QCOMPARE(tab.session.username, QStringLiteral("root"));
        QCOMPARE(a.w.state->tabs().selectedTabId(), std::optional<QUuid>(*first));
        // Folder state is looked up by machine identity, not by attachment id, and starts at the
        // root folder.
        const SFTPState fresh = a.w.state->files().sftpAttachmentStateByIdentity.value(attachment.runtimeIdentity);
        QCOMPARE(fresh.cwd, QStringLiteral("/"));
        QCOMPARE(fresh.history.index, -1);

        // The terminal is selected again first; otherwise the browser would still be selected and
        // the check below couldn't show that the second call brings it forward.
        a.w.state->tabs().setSelectedTabId(a.terminal.id);
        const auto second = a.w.state->attachSFTP(a.terminal.id);
        QCOMPARE(second.error(), AttachError::alreadyAttached(*first));
        // The error text embeds the existing attachment's id in upper case without braces, so the
        // id itself has to be converted the same way.
        QCOMPARE(second.error().caseText(),
                 "alreadyAttached(" + first->toString(QUuid::WithoutBraces).toUpper() + ")");
        QCOMPARE(a.w.state->tabs().selectedTabId(), std::optional<QUuid>(*first));
        // Two tabs remain, the terminal and the first browser; the refused call added none.
        QCOMPARE(a.w.state->tabs().activeTabs().size(), 2);
    }

    void diagnosticLinesNameTheChain()
    {
        AttachWindow a({ssh("db.internal", "root")});
        // Capturing begins after the window is set up, so only what the attachment prints can
        // count towards the four lines.
        ConsoleCapture console;
        const test::ConsoleDiagnosticsScope routing;
        const QUuid id = *a.w.state->attachSFTP(a.terminal.id);
        // Diagnostic lines shorten ids to their first eight characters in upper case.
        const QString shortId = id.toString(QUuid::WithoutBraces).toUpper().left(8);
        // The hop chain's own lines ("[hop-select]", "[transport-…]") come from the transport.
        QStringList lines;
        for (const QString &line : console.texts())
            if (!line.startsWith("[hop-select]") && !line.startsWith("[transport-"))
                lines << line;
        // The count is checked before the lines are read by index, since reading past the end of
        // the list would abort the run.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(0),
                 QString::fromUtf8("SFTP attach transport resolve: identity.primary='db.internal' "
                                   "identity.aliases={} \u2192 transport=nested(ops@bastion.example:22 "
                                   "\u2192 root@db.internal:22)"));
        // This line is written before the attachment is stored, so the count is 0 here and 1 in
        // the last line.
        QCOMPARE(lines.at(1),
                 "[SFTP-DIAG-B] PRE-store attachment attachmentId=" + shortId
                     + " transportDesc=nested(ops@bastion.example:22 \u2192 root@db.internal:22) "
                       "transportEndpointHost='db.internal' originTerminalSessionId="
                     + a.terminal.id.toString(QUuid::WithoutBraces).toUpper().left(8)
                     + " identityPrimary='db.internal' dictCountBefore=0");
        // The whole chain arrives as one captured text with line breaks inside. Only hop 0 has a
        // pinned control path, because only the connection to the bastion belongs to the terminal;
        // db.internal is reached through it.
        QCOMPARE(lines.at(2),
                 "[SFTP-DIAG-CHAIN]\nattachment=" + shortId
                     + "\ntransport=nestedExec\nhops=[\n"
                       "  [0] ops@bastion.example:22 strict=accept-new pinnedControlPath=YES\n"
                       "  [1] root@db.internal:22 strict=accept-new\n]\ndepth=2\n"
                       "targetHost=root@db.internal:22\ntransportEndpoint.host='db.internal'");
        // Only the beginning and the end of the last line are fixed; its middle may change without
        // failing the test.
        QVERIFY(lines.at(3).startsWith("[SFTP-DIAG-C] POST-store attachment containsKey=true"));
        QVERIFY(lines.at(3).endsWith("dictCountAfter=1"));
    }

    // A machine is its host in any case and its user as typed; its other names don't count.
    // Closing its last file tab drops its folder.
    void machinesAreHostAndUserAndKeepAFolderWhileShown()
    {
        AttachWindow a({ssh("WEB01", "root")});
        const QUuid first = *a.w.state->attachSFTP(a.terminal.id);
        // Replaces the terminal's stack with a single layer over the same bastion, as if the user
        // had moved to another machine in the same tab.
        const auto stackOf = [&](RuntimeContext top) {
            a.w.state->terminals().setContextStack(
                TerminalContextStack{a.terminal.id, ssh("bastion.example", "ops"), {top}});
        };
        // Both the capitals and the aliases differ from the first attachment, yet it is still
        // found as the same machine.
        RuntimeContext named = ssh("web01", "root");
        named.aliases = {"10.0.0.8"};
        stackOf(named);
        QCOMPARE(a.w.state->attachSFTP(a.terminal.id).error(), AttachError::alreadyAttached(first));

        // Only the user's capital differs, and that is enough for a second machine with its own
        // attachment and folder.
        stackOf(ssh("web01", "Root"));
        const auto other = a.w.state->attachSFTP(a.terminal.id);
        QVERIFY(other && *other != first);
        // The identity is saved now because the attachment it comes from is gone once its tab is
        // closed.
        const RuntimeIdentity machine = a.w.state->files().sftpAttachments.value(first).runtimeIdentity;
        QVERIFY(a.w.state->files().sftpAttachments.value(*other).runtimeIdentity != machine);

        // The first one orphaned, a new tab on its machine shares the folder until both are closed.
        SFTPAttachment orphan = a.w.state->files().sftpAttachments.value(first);
        // The value is a copy, so the changed lifecycle takes effect only when setAttachment
        // stores it back.
        orphan.lifecycle = SFTPAttachment::Lifecycle::orphanedBy(SFTPAttachment::OrphanReason::originTerminalClosed);
        a.w.state->files().setAttachment(first, orphan);
        stackOf(ssh("web01", "root"));
        // An orphaned attachment doesn't count as already attached, so this yields a new id for
        // the same machine.
        const QUuid again = *a.w.state->attachSFTP(a.terminal.id);
        // After the first tab closes, its attachment is gone but the folder stays, because the
        // newer tab still shows that machine.
        a.w.state->closeTab(first, true);
        QVERIFY(!a.w.state->files().sftpAttachments.contains(first));
        QVERIFY(a.w.state->files().sftpAttachmentStateByIdentity.contains(machine));
        a.w.state->closeTab(again, true);
        QVERIFY(!a.w.state->files().sftpAttachmentStateByIdentity.contains(machine));
        // The one folder left belongs to the "Root" user's machine, whose tab was never closed.
        QCOMPARE(a.w.state->files().sftpAttachmentStateByIdentity.size(), 1);
    }

    void identityOfALayer_data()
    {
        QTest::addColumn<RuntimeContext>("a");
        QTest::addColumn<RuntimeContext>("b");
        QTest::addColumn<bool>("same");
        using C = RuntimeContextKind::Case;
        // The fields are filled by position, so the empty braces stand for the unused host and
        // user ahead of the pod hint.
        const auto pod = [](std::optional<QString> hint) {
            return RuntimeContext{RuntimeContextKind{C::kubernetesExec, {}, {}, std::move(hint)}, 1};
        };
        // One more empty field than for a pod, because engine and id come after the hint.
        const auto container = [](std::optional<ContainerEngine> engine, std::optional<QString> id) {
            return RuntimeContext{RuntimeContextKind{C::container, {}, {}, {}, engine, std::move(id)}, 1};
        };
        RuntimeContext aliased = ssh("web01", "root");
        aliased.aliases = {"Web01.Example"};
        QTest::newRow("host names differing in capitals") << ssh("WEB01", "root") << ssh("web01", "root") << true;
        QTest::newRow("users differing in capitals") << ssh("web01", "Root") << ssh("web01", "root") << false;
        QTest::newRow("only the aliases differ") << aliased << ssh("web01", "root") << true;
        QTest::newRow("pod hints differing in capitals") << pod("API-0") << pod("api-0") << true;
        // A missing hint and an empty one are different values, so folding capitals must not merge
        // them.
        QTest::newRow("a pod without a hint and one with an empty hint") << pod(std::nullopt) << pod(QString()) << false;
        // The ids would match once capitals are ignored, as the next row shows, so the engine
        // alone keeps these two apart.
        QTest::newRow("one container id under two engines")
            << container(ContainerEngine::docker, "ABC") << container(ContainerEngine::podman, "abc") << false;
        QTest::newRow("container ids differing in capitals")
            << container(ContainerEngine::docker, "ABC") << container(ContainerEngine::docker, "abc") << true;
    }
    void identityOfALayer()
    {
        QFETCH(RuntimeContext, a);
        QFETCH(RuntimeContext, b);
        QFETCH(bool, same);
        const RuntimeIdentity first(a);
        const RuntimeIdentity second(b);
        QCOMPARE(first == second, same);
        // Equality and hash have to agree. If the hash kept capitals while equality ignored them,
        // WEB01 and web01 would compare equal and the lookup would still miss the stored folder.
        QHash<RuntimeIdentity, int> folders{{first, 1}};
        QCOMPARE(folders.contains(second), same);
    }

    void anOrphanedAttachmentIsNotReusedButItsFolderIs()
    {
        AttachWindow a({ssh("db.internal", "root")});
        const QUuid first = *a.w.state->attachSFTP(a.terminal.id);
        // Orphaning is done by editing a copy and storing it; the terminal tab stays open, so it
        // can be attached again below.
        SFTPAttachment orphan = a.w.state->files().sftpAttachments.value(first);
        orphan.lifecycle = SFTPAttachment::Lifecycle::orphanedBy(SFTPAttachment::OrphanReason::originTerminalClosed);
        a.w.state->files().setAttachment(first, orphan);
        // Its browser moved on before the terminal went.
        a.w.state->files().recordSFTPPath("/var/log", orphan, a.w.state->tabs().tab(first)->session.id);

        const auto second = a.w.state->attachSFTP(a.terminal.id);
        QVERIFY(second && *second != first);
        // A fresh machine would start at "/". Finding /var/log shows that the new attachment took
        // over the existing state instead of resetting it.
        QCOMPARE(a.w.state->files().sftpAttachmentStateByIdentity.value(orphan.runtimeIdentity).cwd,
                 QStringLiteral("/var/log"));
    }

    void theTerminalsOwnHostReusesItsControlSocket()
    {
        // With no nested layers the terminal is on the bastion, so the chain is a single direct
        // hop. Its control path must equal the one computed for the terminal's session, or the
        // browser couldn't share that connection.
        AttachWindow a;
        const QUuid id = *a.w.state->attachSFTP(a.terminal.id);
        const SFTPAttachment attachment = a.w.state->files().sftpAttachments.value(id);
        QCOMPARE(attachment.transport.kind, FilesystemTransport::Kind::direct);
        QCOMPARE(attachment.transport.chain.first().pinnedControlPath,
                 std::optional<QString>(TerminalLaunch::controlSocketPath(a.session)));
    }

    // A stored port ssh can't be given refuses the attachment; it never becomes another port.
    void aPortOutOfRangeIsRefused()
    {
        // AttachWindow builds its tab in the constructor, so the window is put together by hand
        // here to set the port before the tab is made.
        InventoryWindow w;
        Session s = sessionIn("bastion", "DEV");
        s.host = "bastion.example";
        // The value is 4294967296 + 22, so a check made after narrowing to 32 bits would see a
        // valid port.
        s.port = 4294967318; // 22 once cut to 32 bits
        const WorkspaceTab terminal = makeTab(TabKind::terminal, s, s.id);
        w.showTabs({terminal}, terminal.id);
        w.state->terminals().setContextStack(TerminalContextStack{terminal.id, ssh("bastion.example", "ops"), {}});

        const auto result = w.state->attachSFTP(terminal.id);
        QVERIFY(!result);
        QCOMPARE(result.error().description(), QStringLiteral("The port must be a number from 1 to 65535."));
        QVERIFY(w.state->files().sftpAttachments.isEmpty());
        // The hop built directly from the tab is refused as well, not only the attachment that
        // would use it.
        QVERIFY(!terminalEndpointHop(terminal));
    }

    void controlPathComesFromThePrivateFolder()
    {
        InventoryWindow w;
        Session s = sessionIn("web", "DEV");
        s.host = "web-1";
        // Without a username the socket name has two dashes after the port, and the hop carries no
        // user at all rather than an empty one.
        s.username.clear();
        const WorkspaceTab tab = makeTab(TabKind::terminal, s, s.id);
        const SshHop hop = *terminalEndpointHop(tab);
        QVERIFY(hop.pinnedControlPath->startsWith(AppPaths::runtimeDirectory() + "/obre-ssh-web-1-22--"));
        // The hop and the terminal must arrive at the same path separately, since sharing a
        // connection depends on both naming the same socket.
        QCOMPARE(*hop.pinnedControlPath, TerminalLaunch::controlSocketPath(s));
        QVERIFY(!hop.user);
        QCOMPARE(hop.strictHostKeyChecking, QStringLiteral("accept-new"));
        // The session's name and its host both count as names of the terminal's machine.
        QCOMPARE(terminalHostAliases(&tab), (QSet<QString>{"web", "web-1"}));
        QCOMPARE(hopDiagnosticLine(0, hop),
                 QStringLiteral("  [0] web-1:22 strict=accept-new pinnedControlPath=YES"));

        // A blank in the host names the socket with "_", and is no host ssh can be given.
        s.host = "web 1";
        // Naming the socket and accepting the host are separate steps: "web 1" still gives a
        // usable file name with web_1, but the hop built from the same session is refused.
        QVERIFY(TerminalLaunch::controlSocketPath(s).startsWith(AppPaths::runtimeDirectory() + "/obre-ssh-web_1-22--"));
        const auto spaced = terminalEndpointHop(makeTab(TabKind::terminal, s, s.id));
        QCOMPARE(spaced.error().description(), QStringLiteral("The host must not contain spaces."));
    }
};

OBRE_TEST(AttachTest)
#include "AttachTest.moc"
