#include "FreePort.h"
#include "ReachabilityTestSupport.h"
#include "SshdFixture.h"
#include "TestExpected.h"
#include "TestHome.h"
#include "TestRegistry.h"

#include "console/AppLogger.h"
#include "logging/AuditLogStore.h"
#include "platform/Keychain.h"
#include "platform/LocalAuthenticator.h"
#include "platform/UserDefaults.h"
#include "platform/ui/LocalAuthDialog.h"
#include "security/KeychainCredentialStore.h"
#include "security/SecurityPolicy.h"
#include "security/WrongPasswordAudit.h"
#include "terminal/ProdTerminalGate.h"
#include "terminal/SSHConnectGate.h"
#include "terminal/TerminalLaunchGates.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/TerminalLauncher.h"

#include <QApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTcpServer>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

using namespace obre;
using namespace obre::test;
using namespace std::chrono_literals;

namespace {

// A terminal for the gates: what they wrote, and whether it is still shown.
struct GateTerminal {
    std::unique_ptr<QObject> tab = std::make_unique<QObject>();
    QString written;
    QStringList diagnostics; // "[SSH-Gate]" lines
    TaggedLineCapture gateLines{u"SSH-Gate", diagnostics};
    bool inWindow = true;

    TerminalGateDisplay display()
    {
        TerminalGateDisplay display;
        display.write = [this](const QString &text) { written += text; };
        display.isInWindow = [this] { return inWindow; };
        return display;
    }
};

// A shared terminal view that records what the registry and the gates did to it.
class RecordingTerminalView final : public InteractiveTerminal {
public:
    void setCredentialSession(std::optional<Session> session) override { credentialSession = std::move(session); }
    void setOnPtyExitObserved(std::function<void(std::optional<qint32>)> observer) override
    {
        onExit = std::move(observer);
    }
    void feed(const QString &text) override { shown += text; }
    QObject *object() override { return &m_object; }

    std::optional<Session> credentialSession;
    std::function<void(std::optional<qint32>)> onExit;
    QString shown;
    int shellStarts = 0;

private:
    QObject m_object;
};

} // namespace

class TerminalGatesTest : public QObject {
    Q_OBJECT

    static Session sessionOf(SessionType type, EnvironmentID environment, const QString &host = "db-1",
                             qint64 port = 22)
    {
        Session session;
        session.type = type;
        session.environment = environment;
        session.host = host;
        session.port = port;
        return session;
    }

    template<typename T>
    static bool finishes(const std::shared_ptr<std::optional<T>> &result, int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&result] { return result->has_value(); }, timeoutMs);
    }

private slots:
    void connectGateAgainstARealServer()
    {
        SshdFixture sshd;
        const auto started = sshd.start();
        QVERIFY2(started, errorText(started));
        QStringList lines;
        const TaggedLineCapture reach(u"Reach", lines);
        ReachabilityCoordinator::Environment environment;
        environment.consoleNote = [](const QString &) {};
        ReachabilityCoordinator coordinator(std::move(environment));

        // Reached: ssh may start.
        GateTerminal open;
        const Session session = sessionOf(SessionType::ssh, EnvironmentID::dev, sshd.host() + " ", sshd.port());
        auto allowed =
            capture(SSHConnectGate::run(session, open.display(), open.tab.get(), "makeNSView", &coordinator));
        QCOMPARE(open.written, SSHConnectGate::verifyingText(session.host)); // written before any wait
        QVERIFY(finishes(allowed));
        QCOMPARE(allowed->value(), SSHConnectGate::Outcome::allowed);
        QCOMPARE(open.written, QStringLiteral("\033[36m• Verifying reachability of 127.0.0.1 …\033[0m\r\n"));
        const QString id = session.id.toString(QUuid::WithoutBraces).toUpper().left(8);
        QCOMPARE(
            open.diagnostics,
            (QStringList{QStringLiteral("[SSH-Gate] awaiting verdict id=%1 host=127.0.0.1  path=makeNSView").arg(id),
                         QStringLiteral("[SSH-Gate] allowed id=%1 host=127.0.0.1  path=makeNSView").arg(id)}));

        // Refused: the notice explains, nothing starts.
        sshd.stop();
        GateTerminal refused;
        auto blocked =
            capture(SSHConnectGate::run(session, refused.display(), refused.tab.get(), "makeNSView", &coordinator));
        QVERIFY(finishes(blocked));
        QCOMPARE(blocked->value(), SSHConnectGate::Outcome::blocked);
        QCOMPARE(refused.written,
                 SSHConnectGate::verifyingText(session.host)
                     + "\033[31m• Skipped connect — 127.0.0.1  is unreachable.\033[0m\r\n"
                       "  Connection refused\r\n"
                       "  Close this tab and reopen when reachability is restored.\r\n");
        QCOMPARE(refused.diagnostics.last(),
                 QStringLiteral("[SSH-Gate] skipped id=%1 host=127.0.0.1  reason=Connection refused").arg(id));

        // Closed meanwhile: nothing written after the first line.
        GateTerminal closed;
        auto aborted =
            capture(SSHConnectGate::run(session, closed.display(), closed.tab.get(), "makeNSView", &coordinator));
        closed.inWindow = false;
        QVERIFY(finishes(aborted));
        QCOMPARE(aborted->value(), SSHConnectGate::Outcome::aborted);
        QCOMPARE(closed.written, SSHConnectGate::verifyingText(session.host));
        QCOMPARE(closed.diagnostics.last(),
                 QStringLiteral("[SSH-Gate] aborting id=%1 reason=tv-detached path=makeNSView").arg(id));
    }

    void connectGateSaysNoNetwork()
    {
        const int type = int(SessionType::ssh);
        ManualReachability r;
        r.pathMonitor.report(false, "none");
        GateTerminal terminal;
        // A stored host carrying a terminal escape (here: set the window title).
        const Session session = sessionOf(SessionType(type), EnvironmentID::dev, "db-1\033]0;owned\007");
        QVERIFY(SSHConnectGate::applies(session));
        auto outcome = capture(
            SSHConnectGate::run(session, terminal.display(), terminal.tab.get(), "makeNSView", r.coordinator.get()));
        QCOMPARE(outcome->value(), SSHConnectGate::Outcome::blocked);
        QVERIFY(terminal.written.endsWith("is unreachable.\033[0m\r\n  No network\r\n"
                                          "  Close this tab and reopen when reachability is restored.\r\n"));
        QCOMPARE(terminal.written.count(QChar(0x1B)), 4); // only the gate's own colours
        QVERIFY(terminal.written.contains(QStringLiteral("db-1\uFFFD]0;owned\uFFFD")));
        QVERIFY(!terminal.diagnostics.join('\n').contains(QChar(0x1B)));
        QVERIFY(r.coordinator->isRegistered(session.id));
        terminal.tab.reset(); // the tab closes: its registration ends with it
        QVERIFY(!r.coordinator->isRegistered(session.id));
        QVERIFY(!SSHConnectGate::applies(sessionOf(SessionType::local, EnvironmentID::dev)));
        QVERIFY(!SSHConnectGate::applies(sessionOf(SessionType::telnet, EnvironmentID::dev)));
    }

    // An SSH tab's child waits for the connect gate; a Telnet tab's ssh command line and a
    // local shell start at once, with no "Verifying" line.
    void terminalTabsWaitForTheConnectGate_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("gated");
        QTest::newRow("ssh") << int(SessionType::ssh) << true;
        QTest::newRow("telnet") << int(SessionType::telnet) << false;
        QTest::newRow("local") << int(SessionType::local) << false;
    }

    void terminalTabsWaitForTheConnectGate()
    {
        QFETCH(int, type);
        QFETCH(bool, gated);
        ManualReachability r;
        r.pathMonitor.report(false, "none");
        TerminalLaunchConfig config;
        config.reachability = r.coordinator.get();

        Session session = sessionOf(SessionType(type), EnvironmentID::dev, "127.0.0.1", freeLoopbackPort());
        session.username = QStringLiteral("ops");
        TerminalSession terminal;
        QStringList gateLines;
        const TaggedLineCapture capture{u"SSH-Gate", gateLines};
        KeychainCredentialStore credentials(Keychain::shared(), UserDefaults::standard(), LocalAuthenticator::shared());
        launchTerminal(session, terminal, {}, {}, credentials, config, {});
        const auto screen = [&terminal] {
            const TerminalScreen &s = terminal.engine().screen();
            return s.text({{s.firstLineId(), 0}, {s.lastLineId(), s.columns() - 1}});
        };
        if (!gated) {
            QTRY_VERIFY(terminal.processId() > 0);
            QCOMPARE(terminal.launch(), TerminalSession::Launch::started);
            QVERIFY(!r.coordinator->isRegistered(session.id));
            QVERIFY(!screen().contains("Verifying reachability"));
            QVERIFY(gateLines.isEmpty());
            return;
        }
        QVERIFY(r.coordinator->isRegistered(session.id));
        QTRY_VERIFY(screen().contains("is unreachable."));
        QVERIFY(screen().contains("Verifying reachability of 127.0.0.1"));
        QVERIFY(screen().contains("No network"));
        QCOMPARE(terminal.processId(), 0); // ssh never started
        QTRY_COMPARE(terminal.launch(), TerminalSession::Launch::refused);
        QVERIFY(!gateLines.isEmpty());
        for (const QString &line : gateLines)
            QVERIFY2(line.contains(" path=makeNSView") || line.startsWith("[SSH-Gate] skipped "), qPrintable(line));

        // A launch with no coordinator to ask never starts a remote host's shell.
        TerminalSession unchecked;
        launchTerminal(session, unchecked, {}, {}, credentials, TerminalLaunchConfig{}, {});
        QCOMPARE(unchecked.launch(), TerminalSession::Launch::refused);
        QCOMPARE(unchecked.processId(), 0);
    }

    // Every refusal at the PROD password prompt is written where it happened: each wrong
    // password the prompt asks again after, then the gate's own denial or cancel.
    void refusalsAtThePasswordPromptAreAudited_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<bool>("thenCancel");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("opens");
        const QString wrong = "local_auth_failed:denied";
        QTest::newRow("cancelled") << QStringList{} << true << QStringList{"prod_access_denied:cancelled"} << false;
        QTest::newRow("wrong, then cancelled")
            << QStringList{"nope"} << true << QStringList{wrong, "prod_access_denied:cancelled"} << false;
        QTest::newRow("wrong three times") << QStringList{"a", "b", "c"} << false
                                           << QStringList{wrong, wrong, "prod_access_denied:denied"} << false;
        QTest::newRow("wrong, then right") << QStringList{"nope", "right"} << false << QStringList{wrong} << true;
    }
    void refusalsAtThePasswordPromptAreAudited()
    {
        QFETCH(QStringList, typed);
        QFETCH(bool, thenCancel);
        QFETCH(QStringList, rows);
        QFETCH(bool, opens);
        QTemporaryDir dir;
        UserDefaults defaults(dir.path() + "/defaults.conf");
        SecurityPolicy policy(defaults);
        policy.setRequireLocalAuthForProtected(true);
        AuditLogStore audit{std::nullopt, defaults};
        PasswordAuthenticator authenticator([](QByteArray &password) {
            const bool right = password == "right";
            password.fill(0);
            return right;
        });
        authenticator.onWrongPassword = [&audit](const QString &reason) { recordWrongLocalPassword(audit, reason); };
        ProdTerminalGate gate(sessionOf(SessionType::ssh, EnvironmentID::prod), {&policy, &authenticator, &audit});
        gate.evaluate();
        LocalAuthDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = [] {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *found = qobject_cast<LocalAuthDialog *>(widget); found && found->isVisible())
                    return found;
            return static_cast<LocalAuthDialog *>(nullptr);
        }()));
        // The right password closes the dialog, which may be gone before the gate has its answer.
        const QPointer<LocalAuthDialog> shown = dialog;
        int asked = 0;
        for (const QString &password : typed) {
            QVERIFY(shown);
            QTest::keyClicks(shown->passwordField(), password);
            QTest::keyClick(shown->passwordField(), Qt::Key_Return);
            ++asked;
            QTRY_VERIFY(gate.gateState() != ProdTerminalGate::GateState::evaluating
                        || (shown && shown->passwordField()->isEnabled() && audit.recentEvents().size() >= asked));
        }
        if (thenCancel) {
            QVERIFY(shown);
            shown->reject();
        }
        QTRY_VERIFY(gate.gateState() != ProdTerminalGate::GateState::evaluating);
        QCOMPARE(gate.gateState() == ProdTerminalGate::GateState::approved, opens);
        QStringList written;
        for (const AuditEvent &event : audit.recentEvents())
            written.prepend(event.action + u':' + toRaw(event.result));
        QCOMPARE(written, rows);
    }

    // The files of a PROD session are asked for as files, not as a terminal, and by the
    // session the user knows.
    void fileAccessReason_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("reason");
        QTest::newRow("named") << "billing db" << "ops" << 22 << "Open the files of PROD session 'billing db' (ops@db-1)";
        QTest::newRow("other port") << "billing db" << "" << 2222
                                    << "Open the files of PROD session 'billing db' (db-1:2222)";
        QTest::newRow("named as its host") << " db-1 " << "ops" << 22 << "Open the files of PROD host ops@db-1";
        QTest::newRow("no name") << "" << "" << 0 << "Open the files of PROD host db-1";
    }
    void fileAccessReason()
    {
        QFETCH(QString, name);
        QFETCH(QString, user);
        QFETCH(int, port);
        QFETCH(QString, reason);
        Session session = sessionOf(SessionType::ssh, EnvironmentID::prod, " db-1", port);
        session.name = name;
        session.username = user;
        QCOMPARE(ProdTerminalGate::fileAccessReason(session), reason);
    }

    void prodGate_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("environment");
        QTest::addColumn<bool>("policyOn");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("asked");

        using G = ProdTerminalGate::GateState;
        const int ssh = int(SessionType::ssh);
        const int prod = int(EnvironmentID::prod);
        const int allowed = int(LocalAuthResult::Allowed);
        QTest::newRow("prod allowed") << ssh << prod << true << allowed << int(G::approved) << 1;
        QTest::newRow("prod refused") << ssh << prod << true << int(LocalAuthResult::Refused) << int(G::denied) << 1;
        QTest::newRow("prod cancelled") << ssh << prod << true << int(LocalAuthResult::Cancelled) << int(G::denied)
                                        << 1;
        QTest::newRow("prod, policy off")
            << ssh << prod << false << int(LocalAuthResult::Refused) << int(G::approved) << 0;
        QTest::newRow("staging") << ssh << int(EnvironmentID::staging) << true << int(LocalAuthResult::Refused)
                                 << int(G::approved) << 0;
        QTest::newRow("local in prod") << int(SessionType::local) << prod << true << int(LocalAuthResult::Refused)
                                       << int(G::approved) << 0;
        QTest::newRow("telnet in prod") << int(SessionType::telnet) << prod << true << int(LocalAuthResult::Refused)
                                        << int(G::denied) << 1;
    }

    void prodGate()
    {
        QFETCH(int, type);
        QFETCH(int, environment);
        QFETCH(bool, policyOn);
        QFETCH(int, answer);
        QFETCH(int, expected);
        QFETCH(int, asked);

        QTemporaryDir dir;
        UserDefaults defaults(dir.path() + "/defaults.conf");
        SecurityPolicy policy(defaults);
        policy.setRequireLocalAuthForProtected(policyOn);
        FakeLocalAuthenticator authenticator{LocalAuthResult(answer)};
        AuditLogStore audit{std::nullopt, defaults};
        const Session session = sessionOf(SessionType(type), EnvironmentID(environment));
        // Every refused attempt is audited and shown in the console, as a denial or a cancel.
        const auto refusals = [&] {
            QStringList seen;
            for (const AuditEvent &event : audit.recentEvents()) {
                if (event.action != "prod_access_denied")
                    continue;
                const bool aimed = event.category == AuditCategory::security && event.targetId == session.id
                    && event.environment == QStringLiteral("PROD");
                seen << toRaw(event.result) + (aimed ? QString() : QStringLiteral(" (wrong target)"));
            }
            return seen;
        };
        const QString refusedLine = QStringLiteral("PROD access to 'db-1' refused");
        const auto consoleLines = [&] {
            return int(std::count_if(AppLogger::shared().logs().cbegin(), AppLogger::shared().logs().cend(),
                                     [&](const LogMessage &m) { return m.text.startsWith(refusedLine); }));
        };
        const int linesBefore = consoleLines();
        const QString refusal = answer == int(LocalAuthResult::Cancelled) ? "cancelled" : "denied";
        const bool refused = expected == int(ProdTerminalGate::GateState::denied);

        ProdTerminalGate gate(session, {&policy, &authenticator, &audit});
        QCOMPARE(gate.gateState(), ProdTerminalGate::GateState::evaluating);
        QCOMPARE(gate.message(), QStringLiteral("Authenticating…"));
        gate.evaluate();
        QTRY_COMPARE(int(gate.gateState()), expected);
        QCOMPARE(int(authenticator.reasons.size()), asked);
        gate.evaluate(); // a settled gate does not ask again
        QCOMPARE(int(authenticator.reasons.size()), asked);
        QCOMPARE(refusals(), refused ? QStringList{refusal} : QStringList{});
        QTRY_COMPARE(consoleLines(), linesBefore + (refused ? 1 : 0));

        if (gate.gateState() == ProdTerminalGate::GateState::denied) {
            QCOMPARE(gate.message(), QStringLiteral("PROD authentication required"));
            authenticator.result = LocalAuthResult::Allowed; // "Try Again" succeeds
            gate.tryAgain();
            QTRY_COMPARE(gate.gateState(), ProdTerminalGate::GateState::approved);
            QCOMPARE(int(authenticator.reasons.size()), asked + 1);
        }

        // The same decision for terminals without the overlay.
        authenticator.result = LocalAuthResult(answer);
        GateTerminal terminal;
        auto authorized =
            capture(ProdTerminalGate::authorize(session, terminal.display(), {&policy, &authenticator, &audit}));
        QVERIFY(finishes(authorized));
        QCOMPARE(authorized->value(), expected == int(ProdTerminalGate::GateState::approved));
        QCOMPARE(terminal.written.isEmpty(), authorized->value());
        QCOMPARE(refusals(), refused ? QStringList({refusal, refusal}) : QStringList{});
        QTRY_COMPARE(consoleLines(), linesBefore + (refused ? 2 : 0));
    }

    void sharedTerminalsPassTheGatesAndARefusalIsRetried()
    {
        QTemporaryDir dir;
        UserDefaults defaults(dir.path() + "/defaults.conf");
        SecurityPolicy policy(defaults);
        FakeLocalAuthenticator authenticator{LocalAuthResult::Cancelled};
        ManualReachability r;
        TerminalGateServices services{{&policy, &authenticator}, r.coordinator.get()};

        std::vector<std::shared_ptr<RecordingTerminalView>> views;
        InteractiveSSHRegistry registry(
            [&views] {
                views.push_back(std::make_shared<RecordingTerminalView>());
                return views.back();
            },
            gatedLaunch([](const Session &,
                           InteractiveTerminal &view) { ++static_cast<RecordingTerminalView &>(view).shellStarts; },
                        services));

        const Session prod = sessionOf(SessionType::ssh, EnvironmentID::prod, "127.0.0.1", freeLoopbackPort());
        const auto refused = registry.session(prod);
        QTRY_VERIFY(refused->didDie);
        QCOMPARE(views[0]->shellStarts, 0);
        QCOMPARE(views[0]->shown, QStringLiteral("\033[31m• PROD authentication required\033[0m\r\n"));
        QCOMPARE(authenticator.reasons.size(), 1);

        // The next request asks again; now the closed port stops it.
        authenticator.result = LocalAuthResult::Allowed;
        const auto retried = registry.session(prod);
        QVERIFY(retried != refused);
        QCOMPARE(views[1]->shown, SSHConnectGate::verifyingText(prod.host));
        QVERIFY(r.coordinator->isRegistered(prod.id));
        QTRY_VERIFY(r.coordinator->state(prod.id)->lastFailure); // the real probe's answer
        r.time.advance(100ms);                                   // the verdict's next look
        QVERIFY(retried->didDie);
        QCOMPARE(views[1]->shellStarts, 0);
        QVERIFY(views[1]->shown.contains("  Connection refused\r\n"));

        // Reached: the shell starts, and the live terminal is shared.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const Session open = sessionOf(SessionType::ssh, EnvironmentID::prod, "127.0.0.1", server.serverPort());
        const auto live = registry.session(open);
        QTRY_VERIFY(r.coordinator->state(open.id)->lastSuccess);
        r.time.advance(100ms);
        QCOMPARE(views.back()->shellStarts, 1);
        QVERIFY(!live->didDie);
        QCOMPARE(registry.session(open), live);
    }
};

OBRE_TEST(TerminalGatesTest)
#include "TerminalGatesTest.moc"
