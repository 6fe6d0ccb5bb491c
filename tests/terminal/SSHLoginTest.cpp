#include "SshdLogin.h"
#include "TestExpected.h"
#include "TestRegistry.h"
#include "VaultTestServer.h"

#include "logging/AuditLogStore.h"
#include "platform/Keychain.h"
#include "platform/PtyProcess.h"
#include "platform/UserDefaults.h"
#include "security/VaultKeychain.h"
#include "security/VaultSettings.h"
#include "terminal/TerminalLaunch.h"
#include "terminal/TerminalLauncher.h"
#include "terminal/TerminalSession.h"

#include <QNetworkAccessManager>
#include <QTest>

using namespace obre;
using namespace obre::test;

// A terminal's own ssh command line against a server where one account takes only keys and
// another only passwords: the user's agent is offered first, the password prompt follows
// where no key is taken.
class SSHLoginTest : public QObject {
    Q_OBJECT

    SshdLogin m_login{SshdFixture::Options{.passwordUser = true, .extraConfig = {}, .passwordUserRefusesKeys = true}};
    SshdFixture &m_sshd = m_login.sshd();

    Session sessionFor(const QString &user) const { return m_login.session(user, user); }
    void endMaster(const Session &session) { m_login.endTerminalMaster(session); }

private slots:
    void initTestCase()
    {
        // The user's key is in their agent, not named on any command line.
        const auto started = m_login.start();
        QVERIFY2(started, errorText(started));
    }

    void cleanupTestCase()
    {
        m_login.stop();
    }

    void terminalLogsIn_data()
    {
        QTest::addColumn<bool>("byPassword");
        QTest::newRow("key-only account, key in the agent") << false;
        QTest::newRow("password-only account, password typed") << true;
    }
    void terminalLogsIn()
    {
        QFETCH(bool, byPassword);
        if (byPassword && !m_sshd.hasPasswordUser())
            QSKIP(qPrintable(m_sshd.passwordUserUnavailableReason()));
        const Session session = sessionFor(byPassword ? m_sshd.passwordUser() : m_sshd.userName());
        endMaster(session);
        const auto command = TerminalLaunch::sshCommand(
            session, TerminalLaunch::newRemoteSessionId(), {},
            {.leadingOptions = {"-o", "GlobalKnownHostsFile=/dev/null"}, .knownHostsPath = m_sshd.knownHostsPath()});
        QVERIFY(command);
        QVERIFY(!command->arguments.contains("PubkeyAuthentication=no"));

        PtyProcess terminal;
        QByteArray screen;
        connect(&terminal, &PtyProcess::dataReceived, this, [&screen](const QByteArray &data) { screen += data; });
        QVERIFY(terminal.start(command->program, command->arguments, command->environment, QSize(100, 24)));
        if (byPassword) {
            QTRY_VERIFY_WITH_TIMEOUT(screen.contains("password:"), 60000);
            terminal.write(m_sshd.password().toUtf8() + "\r");
        }
        // The working-directory report comes before the first prompt; what is typed earlier
        // would meet ssh's password prompt, which drops pending input.
        QTRY_VERIFY2_WITH_TIMEOUT(screen.contains("]7;file://"), screen.right(800).constData(), 60000);
        terminal.write("echo logged-in-as-$(id -un)-$((6*7))\r");
        const QByteArray expected = "logged-in-as-" + session.username.toUtf8() + "-42";
        QTRY_VERIFY2_WITH_TIMEOUT(screen.contains(expected), screen.right(800).constData(), 60000);
        if (!byPassword)
            QVERIFY2(!screen.contains("password:"), screen.constData()); // the key was enough
        terminal.stop();
        endMaster(session);
    }

    // A password-only account whose session names a Vault secret: the terminal's ssh gets the
    // secret's password through askpass, and nobody types it.
    void vaultPasswordLogsTheTerminalIn()
    {
        if (!m_sshd.hasPasswordUser())
            QSKIP(qPrintable(m_sshd.passwordUserUnavailableReason()));
        VaultTestServer vault;
        QVERIFY(vault.listen());
        vault.addMount(QStringLiteral("secret"), VaultTestServer::KvVersion::v2);
        vault.putSecret(QStringLiteral("secret"), QStringLiteral("hosts/db"), {{"password", m_sshd.password()}});
        UserDefaults defaults(m_login.filePath("vault-defaults.ini"));
        MemoryKeychain keychain;
        VaultSettings settings{defaults, VaultKeychain(VaultKeychain::defaultService, &keychain)};
        settings.setEnabled(true);
        settings.setServerURLString(vault.baseUrl().toString());
        QVERIFY(settings.setToken(vault.token));
        AuditLogStore audit(std::nullopt, defaults);
        QNetworkAccessManager network;

        TerminalLaunchConfig config;
        config.ssh = {.leadingOptions = {"-o", "GlobalKnownHostsFile=/dev/null"}, .knownHostsPath = m_sshd.knownHostsPath()};
        config.audit = &audit;
        config.vault = [&] { return VaultContext{&settings, &audit, &network, std::chrono::milliseconds(5000)}; };
        Session session = sessionFor(m_sshd.passwordUser());
        session.secretRef = QStringLiteral("hosts/db#password");
        endMaster(session);
        QString directory;
        {
            TerminalSession terminal;
            terminal.resize(24, 80);
            terminal.setOnPwdChange([&directory](const QString &path) { directory = path; });
            startShellProcess(session, terminal, config);
            // The working-directory report comes with the first prompt: logged in.
            QTRY_VERIFY_WITH_TIMEOUT(!directory.isEmpty(), 60000);
        }
        endMaster(session);
        const auto reads = vault.requests();
        QCOMPARE(std::count_if(reads.begin(), reads.end(),
                               [](const HttpRequest &r) { return r.path.endsWith(QStringLiteral("/hosts/db")); }),
                 1);
    }
};

OBRE_TEST(SSHLoginTest)
#include "SSHLoginTest.moc"
