#include "SaveShot.h"
#include "terminal/TerminalSessionAdapter.h"
#include "ConsoleLines.h"
#include "TestRegistry.h"
#include "platform/Keychain.h"
#include "platform/LocalAuthenticator.h"
#include "platform/UserDefaults.h"
#include "security/KeychainCredentialStore.h"
#include "terminal/SudoPromptFiller.h"
#include "terminal/TerminalPTYDriver.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/PasswordAwareTerminalView.h"
#include "terminal/ui/SudoSaveOfferDialog.h"
#include "terminal/ui/TerminalRemoteFeatures.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QSignalSpy>

#include <QTemporaryDir>
#include <QTest>

using namespace obre;

namespace {

// Defaults and a credential store of their own, in memory and a temporary folder.
struct CredentialsFixture {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("defaults.ini")};
    MemoryKeychain keychain;
    FakeLocalAuthenticator auth;
    KeychainCredentialStore store{keychain, defaults, auth};
};

} // namespace

// The remote features reach a tab's terminal session through the adapter.
class TerminalSessionAdapterTest : public QObject {
    Q_OBJECT
private slots:
    void readsTheScreenAndHoldsTheSessionWeakly()
    {
        auto view = std::make_unique<TerminalSession>();
        view->resize(24, 80);
        TerminalSessionAdapter terminal(*view);
        view->feedText("first\r\n[sudo] password for ops: \r\n\r\n");
        QTRY_COMPARE(terminal.lastScreenLine().trimmed(), QString("[sudo] password for ops:"));
        terminal.setRunbookDriving(true);
        QVERIFY(view->isRunbookDriving() && terminal.isRunbookDriving());

        // A step on a tab whose shell armed no bridge ends at once, and leaves the view alone.
        Session session;
        session.host = "db1";
        session.username = "ops";
        terminal.setRunbookDriving(false);
        TerminalPTYDriver driver(session, std::make_shared<ProcessSSHCommandRunner>());
        std::optional<TerminalStepOutcome> outcome;
        TerminalStepRequest request;
        request.scriptBody = "true";
        driver.run(&terminal, request, {{}, {}, {}, [&](const TerminalStepOutcome &o) { outcome = o; }});
        QVERIFY(outcome && outcome->failure->startsWith("SSH terminal for ops@db1 has no OBRE session id"));
        QVERIFY(!view->isRunbookDriving());

        view.reset();
        QCOMPARE(terminal.lifetime(), nullptr);
        QCOMPARE(terminal.remoteSessionId(), std::nullopt);
        terminal.sendToChild("ignored");
    }

    // The tab's own connection is the bottom layer: the local shell for a local session, the
    // saved host (and user, when one is saved) for every other type.
    void transportLayerFollowsTheSessionType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("display");
        QTest::newRow("local") << int(SessionType::local) << "ops" << "local";
        QTest::newRow("ssh without user") << int(SessionType::ssh) << "" << "ssh:@db1";
        QTest::newRow("telnet") << int(SessionType::telnet) << "ops" << "ssh:ops@db1";
    }
    void transportLayerFollowsTheSessionType()
    {
        QFETCH(int, type);
        QFETCH(QString, user);
        QFETCH(QString, display);
        CredentialsFixture credentials;
        Session session;
        session.host = "db1";
        session.username = user;
        session.type = SessionType(type);
        PasswordAwareTerminalView view;
        QList<TerminalContextStack> stacks;
        attachRemoteFeatures(
            *view.terminalSession(), session, [&](const TerminalContextStack &s) { stacks << s; }, credentials.store,
            credentials.defaults, [] { return nullptr; });
        QCOMPARE(stacks.size(), 1);
        const RuntimeContext &transport = stacks[0].transport;
        QCOMPARE(transport.kind.displayForm(), display);
        if (user.isEmpty())
            QCOMPARE(transport.kind.user, std::nullopt);
        QVERIFY(transport.aliases.isEmpty() && transport.signalSet.isEmpty() && !transport.confirmedAtSeq);
        QCOMPARE(stacks[0].sessionId, session.id);
    }

    void tabViewsCarryTheCoordinatorAndTheSudoFiller()
    {
        const test::ConsoleDiagnosticsScope routing;
        CredentialsFixture credentials;
        UserDefaults &defaults = credentials.defaults;
        KeychainCredentialStore &store = credentials.store;
        Session session;
        session.host = "db1";
        session.username = "ops";
        session.type = SessionType::ssh;
        QList<TerminalContextStack> stacks;
        PasswordAwareTerminalView view;
        TerminalSession &terminalSession = *view.terminalSession();
        terminalSession.setContextDetector(std::make_unique<TerminalContextDetector>(session.id));
        attachRemoteFeatures(
            terminalSession, session, [&](const TerminalContextStack &s) { stacks << s; }, store, defaults,
            [&] { return &view; });
        QCOMPARE(stacks.size(), 1);
        QCOMPARE(stacks[0].transport.kind, RuntimeContextKind::sshHost("db1", "ops"));

        // Nothing stored: the save offer shows once over the tab's window.
        view.resize(700, 300);
        view.show();
        terminalSession.receive("[sudo] password for ops: ");
        SudoSaveOfferDialog *offer = nullptr;
        QTRY_VERIFY((offer = view.findChild<SudoSaveOfferDialog *>()) != nullptr);
        test::saveShot(*offer, QStringLiteral("sudo-save-offer"));
        const QStringList texts = [&] {
            QStringList all;
            for (const QLabel *label : offer->findChildren<QLabel *>())
                all << label->text();
            return all;
        }();
        QVERIFY2(texts.contains("Store the sudo password for ops@db1 in the keyring so OBRE can fill it with your "
                                "password next time. It is kept separate from your SSH credential."),
                 qPrintable(texts.join(" | ")));
        QCOMPARE(offer->passwordField()->placeholderText(), "sudo password");
        offer->passwordField()->setText("pw");
        offer->accept();
        QVERIFY(store.exists("db1", 22, "ops"));
        QTRY_VERIFY(test::consoleMentions("[SUDO-AUTH] save-offer=saved credentialType=sudo"));
        QTRY_VERIFY(test::consoleMentions("[SUDO-AUTH] promptType=sudo credentialType=sudo biometricAvailable=true "
                                          "alternateScreen=false allowed=false blockReason=no-sudo-credential "
                                          "cacheHit=false"));
    }

    // Only an SSH tab's saved session scopes sudo prompts: a telnet tab's host never gets a
    // saved sudo password typed (or offered to be saved) over its clear-text link.
    void onlySSHTabsScopeSudoPrompts()
    {
        const test::ConsoleDiagnosticsScope routing;
        CredentialsFixture credentials;
        Session session;
        session.host = "db1";
        session.port = 23;
        session.username = "ops";
        session.type = SessionType::telnet;
        PasswordAwareTerminalView view;
        view.resize(700, 300);
        view.show();
        TerminalSession &terminalSession = *view.terminalSession();
        attachRemoteFeatures(
            terminalSession, session, [](const TerminalContextStack &) {}, credentials.store, credentials.defaults,
            [&] { return &view; });
        terminalSession.receive("[sudo] password for ops: ");
        QTRY_VERIFY(test::consoleMentions("[SUDO-AUTH] promptType=sudo credentialType=sudo biometricAvailable=false "
                                          "alternateScreen=false allowed=false blockReason=no-runtime-scope"));
        QCoreApplication::processEvents();
        QVERIFY(!view.findChild<SudoSaveOfferDialog *>());
    }

    // A workbench pane's terminal (made by the interactive registry, shown by views that come
    // and go) gets one filler, scoped by the saved SSH session the registry gave it; its save
    // offer shows over the latest view.
    void paneTerminalsAnswerSudoPromptsOnce()
    {
        const test::ConsoleDiagnosticsScope routing;
        CredentialsFixture credentials;
        Session session;
        session.host = "db1";
        session.username = "ops";
        session.type = SessionType::ssh;
        TerminalSession terminal;
        terminal.resize(24, 80);
        terminal.setCredentialSession(session);
        QWidget first, second;
        second.resize(700, 300);
        second.show();
        SudoPromptFiller *filler = sudoPromptFiller(terminal, terminal.credentialSession(), credentials.store,
                                                    [&] { return &first; });
        QCOMPARE(sudoPromptFiller(terminal, terminal.credentialSession(), credentials.store, [&] { return &second; }),
                 filler);
        terminal.receive("[sudo] password for ops: ");
        QTRY_VERIFY(second.findChild<SudoSaveOfferDialog *>() != nullptr);
        QVERIFY(!first.findChild<SudoSaveOfferDialog *>());
        QTRY_VERIFY(test::consoleMentions("[SUDO-AUTH] promptType=sudo credentialType=sudo biometricAvailable=true "
                                          "alternateScreen=false allowed=false blockReason=no-sudo-credential "
                                          "cacheHit=false"));
    }

    // While a runbook drives the tab a sudo prompt is neither answered nor logged, but it stays
    // in the detector's output: the next chunk after the runbook let go classifies it.
    void aPromptSeenWhileARunbookDroveIsClassifiedAfterwards()
    {
        const test::ConsoleDiagnosticsScope routing;
        CredentialsFixture credentials;
        Session session;
        session.host = "db1";
        session.username = "ops";
        session.type = SessionType::ssh;
        PasswordAwareTerminalView view;
        TerminalSession &terminalSession = *view.terminalSession();
        attachRemoteFeatures(
            terminalSession, session, [](const TerminalContextStack &) {}, credentials.store, credentials.defaults,
            [] { return nullptr; });
        const QString decision = "[SUDO-AUTH] promptType=sudo credentialType=sudo biometricAvailable=true "
                                 "alternateScreen=false allowed=false blockReason=no-sudo-credential cacheHit=false";
        const auto sudoLines = [] {
            const QStringList texts = test::consoleTexts();
            return std::count_if(texts.cbegin(), texts.cend(),
                                 [](const QString &text) { return text.contains("[SUDO-AUTH]"); });
        };
        const auto before = sudoLines();
        terminalSession.setRunbookDriving(true);
        terminalSession.receive("[sudo] password for ops: ");
        QCoreApplication::processEvents();
        QCOMPARE(sudoLines(), before);
        terminalSession.setRunbookDriving(false);
        terminalSession.receive(" ");
        QTRY_COMPARE(sudoLines(), before + 1);
        QVERIFY(test::consoleTexts().last().contains(decision));
    }

    // The switch to and from the alternate screen counts in a chunk that also ends in half a
    // character: a prompt that follows on the alternate screen belongs to a full-screen program.
    void theAlternateScreenIsFollowedAcrossSplitCharacters()
    {
        TerminalSession terminal;
        terminal.setPromptHandler([](const QString &) {});
        terminal.receive(QByteArrayView("\x1b[?1049hpaused \xc3"));
        QVERIFY(terminal.isAlternateScreen());
        terminal.receive(QByteArrayView("\xa9 \x1b[?1049l\xe2\x82"));
        QVERIFY(!terminal.isAlternateScreen());
    }

    // A tab's own wiring, with a real bash: its output goes through the session's detector
    // into the coordinator. The address a login banner came from names no layer; the host the
    // shell's title and prompt mark name becomes one, and leaves with the shell.
    void aLiveTabStacksTheHostItsShellNames()
    {
        CredentialsFixture credentials;
        UserDefaults &defaults = credentials.defaults;
        KeychainCredentialStore &store = credentials.store;
        Session session;
        session.id = QUuid::createUuid();
        session.type = SessionType::local;
        TerminalSession terminal;
        terminal.resize(24, 200);
        terminal.setContextDetector(std::make_unique<TerminalContextDetector>(session.id));
        QList<TerminalContextStack> stacks;
        attachRemoteFeatures(
            terminal, session, [&](const TerminalContextStack &s) { stacks << s; }, store, defaults,
            [] { return nullptr; });
        QProcessEnvironment env;
        env.insert("PATH", "/usr/bin:/bin");
        env.insert("TERM", "xterm-256color");
        env.insert("HOME", credentials.dir.path());
        env.insert("PS1", "$ ");
        QVERIFY(terminal.start("/bin/bash", {"--norc", "--noprofile", "-i"}, env).has_value());
        QSignalSpy finished(&terminal, &PtySession::processFinished);

        terminal.write("printf 'Last login: Mon Dec 14 09:12:01 2026 from 10.1.2.3\\r\\n'\r");
        terminal.write("printf '\\e]0;alice@otherhost: ~\\a\\e]133;A;alice@otherhost\\aalice@otherhost:~$ "
                       "\\e]133;B\\a'\r");
        const auto lastLayers = [&] { return stacks.isEmpty() ? QList<RuntimeContext>() : stacks.last().nested; };
        QTRY_VERIFY_WITH_TIMEOUT(lastLayers().size() == 1, 120000);
        QCOMPARE(lastLayers()[0].kind, RuntimeContextKind::sshHost("otherhost", "alice"));
        for (const TerminalContextStack &stack : stacks)
            for (const RuntimeContext &layer : stack.nested)
                QVERIFY2(!layer.matches("10.1.2.3"), qPrintable(layer.kind.displayForm()));

        terminal.write("exit\r");
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 120000);
        QVERIFY(lastLayers().isEmpty());
    }
};

OBRE_TEST(TerminalSessionAdapterTest)
#include "TerminalSessionAdapterTest.moc"
