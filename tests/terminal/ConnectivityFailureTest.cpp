/*
 * Checks how ssh's error output and exit status become a failure cause, a short message and a
 * longer detail. One test runs the real ssh into failures and classifies what it printed; the
 * others feed fixed texts and compare the exact wording. The last one changes the process-wide
 * defaults and puts them back. The order inside the real ssh test matters, because it adds a key
 * to the server's authorized keys and finally replaces the server's host key.
 */
#include "FreePort.h"
#include "RunProgram.h"
#include "SshdFixture.h"
#include "TestRegistry.h"
#include "platform/UserDefaults.h"
#include "security/SecurityPolicy.h"
#include "terminal/ConnectivityFailureCause.h"

#include <QScopeGuard>

#include <QTcpServer>
#include <QTest>

using namespace obre;

using C = ConnectivityFailureCause;

// The classifier fed what a real ssh printed against the sshd fixture, and its fixed texts.
class ConnectivityFailureTest : public QObject {
    Q_OBJECT
private:
    static test::ProgramResult ssh(const QStringList &arguments)
    {
        // The two-minute limit is far above the 2-second ConnectTimeout of the silent listener
        // case, so there ssh's own limit ends the run and its own words reach the classifier.
        return test::runProgram("/usr/bin/ssh", arguments,
                                {.standardInput = {}, .environment = {}, .timeoutMs = 120000});
    }

private slots:
    // Each ssh runs while its case is appended, and the loop at the end does the judging. A new
    // case that needs the original host key has to go before the replacement of that key.
    void realSshFailuresAreClassified()
    {
        test::SshdFixture sshd({.passwordUser = true, .extraConfig = {}});
        const auto started = sshd.start();
        QVERIFY2(started, qPrintable(started ? QString() : started.error()));
        const QStringList base = sshd.sshBaseArguments(); // ends in "-p", port
        // Takes the fixture's "-p" and port off the end before adding another pair: ssh keeps the
        // first value it is given for an option, so a second "-p" would have no effect.
        const auto withPort = [&](quint16 port, const QStringList &more) {
            QStringList args = base.mid(0, base.size() - 2);
            return args + QStringList{"-p", QString::number(port)} + more;
        };

        struct Case {
            const char *name;
            test::ProgramResult result;
            C expected;
        };
        QList<Case> cases;
        cases.append({"refused",
                      ssh(withPort(test::freeLoopbackPort(), {"-o", "BatchMode=yes", "--", "127.0.0.1", "true"})),
                      C::connectionRefused});
        // A host whose key nobody recorded, with strict checking (no name lookup leaves the machine).
        const QString emptyKnownHosts = test::makeTestFolder("empty-known-hosts") + "/known_hosts";
        // Opening for writing creates the file, and the temporary QFile closes it at the end of
        // the statement. ssh then reads a list that exists but names no host.
        QFile(emptyKnownHosts).open(QIODevice::WriteOnly);
        // The empty list stands ahead of the base arguments because the first value of an option
        // wins in ssh. The refusal is about the host key, which has no cause of its own, so
        // C::unknown is expected.
        cases.append({"unknown host",
                      ssh(sshd.sshKeyArguments() + QStringList{"-o", "UserKnownHostsFile=" + emptyKnownHosts} + base
                          + QStringList{"--", sshd.host(), "true"}),
                      C::unknown});
        // A listener that accepts and never speaks: ssh gives up waiting for the banner.
        QTcpServer silent;
        // The kernel completes the TCP handshake from the listen backlog, so nothing here has to
        // take the connection. The listener must stay in scope until ssh has given up, or the case
        // would turn into a refusal.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        cases.append({"timeout",
                      ssh(withPort(silent.serverPort(),
                                   {"-o", "ConnectTimeout=2", "-o", "BatchMode=yes", "--", "127.0.0.1", "true"})),
                      C::timeout});
        // Without a password user this case is left out with a warning, and the remaining cases
        // still run.
        if (sshd.hasPasswordUser()) {
            // ssh's own number of tries: sshd's "please try again" shows the password was refused.
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("SSH_ASKPASS", sshd.askpassProgramPath());
            // "force" makes ssh ask the askpass program even where it has a terminal or no
            // display, so the run does not wait for someone to type.
            environment.insert("SSH_ASKPASS_REQUIRE", "force");
            // The prefix makes the secret differ from the real password whatever that is.
            environment.insert("OBRE_TEST_ASKPASS_SECRET", "not-" + sshd.password());
            // Batch mode has to be off, since it suppresses password questions altogether. Public
            // keys are switched off so that no key can log in before the password is tried.
            cases.append({"wrong password",
                          test::runProgram("/usr/bin/ssh",
                                           base
                                               + QStringList{"-o", "BatchMode=no", "-o", "PubkeyAuthentication=no",
                                                             "-o", "PreferredAuthentications=password", "-l",
                                                             sshd.passwordUser(), "--", sshd.host(), "true"},
                                           {.standardInput = {}, .environment = environment, .timeoutMs = 120000}),
                          C::authFailure});
        } else
            qWarning("no password user: %s", qPrintable(sshd.passwordUserUnavailableReason()));
        // Keys as ssh -v reports them: one the server accepts that only opens with its
        // passphrase, which batch mode cannot ask for, and one the server does not know.
        const QString keys = test::makeTestFolder("client-keys");
        // The stranger gets an empty passphrase, so ssh can open it in batch mode and the only
        // thing left to fail is the server's refusal. ssh-keygen writes each public half next to
        // its key as name.pub.
        for (const auto &[name, passphrase] : {std::pair{"locked", "locked-secret"}, std::pair{"stranger", ""}}) {
            const auto made = test::runProgram("/usr/bin/ssh-keygen", {"-q", "-t", "ed25519", "-N", passphrase, "-C",
                                                                      name, "-f", keys + "/" + name});
            QVERIFY2(made.ok(), made.standardError.constData());
        }
        QFile lockedPublic(keys + "/locked.pub");
        QVERIFY(lockedPublic.open(QIODevice::ReadOnly));
        // Appending keeps the entries the fixture already has. Only the locked key is added, which
        // is what sets the two key cases apart.
        QFile authorized(sshd.directory() + "/authorized_keys");
        QVERIFY(authorized.open(QIODevice::Append));
        authorized.write(lockedPublic.readAll());
        // Closing flushes the new line to disk; the server reads this file when the key is
        // offered.
        authorized.close();
        // IdentitiesOnly keeps the agent's other keys out, as one of them might log in. The "-v"
        // output is needed because the line about an accepted key appears only there, and it
        // separates a locked key from an unknown one.
        const auto withKey = [&](const QString &key) {
            return ssh(QStringList{"-v", "-o", "BatchMode=yes", "-o", "IdentitiesOnly=yes", "-i", key} + base
                       + QStringList{"-l", sshd.userName(), "--", sshd.host(), "true"});
        };
        // ssh can offer the public half without opening the private one, so the server accepts the
        // key before the missing passphrase ends the login.
        cases.append({"key that needs its passphrase", withKey(keys + "/locked"), C::keyNeedsPassphrase});
        cases.append({"key the server does not know", withKey(keys + "/stranger"), C::keyAuthFailure});
        // The fixture's known hosts hold the old key; the server now shows a new one.
        const QString oldKnownHosts = test::makeTestFolder("old-known-hosts") + "/known_hosts";
        // The copy is taken before the replacement, so it still holds the old key whatever happens
        // to the fixture's own list.
        QVERIFY(QFile::copy(sshd.knownHostsPath(), oldKnownHosts));
        QVERIFY(sshd.replaceHostKey());
        cases.append({"changed key",
                      ssh(sshd.sshKeyArguments() + QStringList{"-o", "UserKnownHostsFile=" + oldKnownHosts} + base
                          + QStringList{"--", sshd.host(), "true"}),
                      C::unknown});

        for (const Case &c : cases) {
            const QString stderrText = QString::fromUtf8(c.result.standardError);
            qInfo("%s: exit %d: %s", c.name, c.result.exitCode, qPrintable(stderrText.trimmed()));
            // A run that succeeds by accident would make the classification meaningless, so it
            // stops the test first.
            QVERIFY2(!c.result.ok(), c.name);
            // "db1" is only the label to show; the runs went to other addresses. Passing false for
            // the key-only switch keeps the saved defaults of this machine out of the result.
            const auto classified = classifyConnectivityFailure(stderrText, c.result.exitCode, "db1", false);
            QVERIFY2(classified.cause == c.expected, qPrintable(QString(c.name) + ": " + toRaw(classified.cause)));
            QVERIFY(classified.message.contains("(db1)") || classified.cause == C::processLaunchFailed);
        }
    }

    void rulesAndTexts()
    {
        struct Row {
            QString text;
            qint32 status;
            QString host;
            bool keyOnly;
            C cause;
            QString message;
        };
        // An empty host drops the suffix: "Connection timed out." against "Connection timed out
        // (db1).". Status 124 means a timeout even without text, and "timed out" in the text wins
        // over status -1, which otherwise means that the launch failed. An accepted key counts as
        // locked only if no "Authenticated to" follows: with it, the 127 belongs to the remote
        // command and the cause is unknown. "unreachable network thing" shows that the two words
        // alone, in the wrong order, match no rule.
        const QList<Row> rows{
            {"connect to host db1 port 22: Connection timed out", 255, "db1", false, C::timeout,
             "Connection timed out (db1)."},
            {"Permission denied (publickey,password).", 255, "", false, C::keyAuthFailure,
             "SSH key not accepted. Check key configuration."},
            {"Permission denied (publickey).", 255, "h", true, C::keyAuthFailure,
             "SSH key not accepted (h). Force key-only authentication is ON \u2014 password fallback is disabled. "
             "Settings \u2192 Authentication Mode."},
            {"debug1: Server accepts key: /k/id_ed25519 ED25519 SHA256:x explicit\n"
             "debug1: No more authentication methods to try.\nops@db1: Permission denied (publickey).",
             255, "db1", true, C::keyNeedsPassphrase,
             "SSH key needs its passphrase (db1). Add the key to the agent (ssh-add), or open a terminal to the host: "
             "its connection is then shared."},
            {"debug1: Server accepts key: /k/id_ed25519\ndebug1: Authenticated to db1 ([10.0.0.4]:22) using "
             "\"publickey\".\nbash: line 1: probe: command not found",
             127, "", false, C::unknown, "Connection failed (exit 127)."},
            {"Permission denied, please try again.", 255, "", false, C::authFailure,
             "Authentication failed. Check username and password."},
            {"connect to host x port 22: Network is unreachable", 255, "", false, C::networkUnreachable,
             "Network unreachable \u2014 likely requires VPN connectivity."},
            {"From 10.0.0.1 icmp_seq=1 Destination Host Unreachable", 1, "", false, C::hostUnreachable,
             "Host unreachable \u2014 check VPN or network connectivity."},
            {"unreachable network thing", 1, "", false, C::unknown, "Connection failed (exit 1)."},
            {"ssh: Could not resolve hostname web9: nodename nor servname provided, or not known", 255, "", false,
             C::dnsFailure, "DNS resolution failed. Check hostname or VPN DNS."},
            {"getaddrinfo db1: Temporary failure in name resolution", 255, "db1", false, C::dnsFailure,
             "DNS resolution failed (db1). Check hostname or VPN DNS."},
            {"", 124, "", false, C::timeout, "Connection timed out."},
            {"launch: timed out", -1, "", false, C::timeout, "Connection timed out."},
            {"whatever", -1, "h", false, C::processLaunchFailed, "Could not launch SSH process."},
            {"bash: No such file or directory", 1, "", false, C::processLaunchFailed, "Could not launch SSH process."},
        };
        for (const Row &row : rows) {
            const auto c = classifyConnectivityFailure(row.text, row.status, row.host, row.keyOnly);
            QCOMPARE(c.cause, row.cause);
            QCOMPARE(c.message, row.message);
        }
        // Empty output is named in the detail, so the text does not just end after "Stderr:".
        const auto empty = classifyConnectivityFailure("", 255, "", false);
        QCOMPARE(empty.detail, QString("Connection failed, exit 255. Stderr: (no stderr output)"));
        // Trimming comes before the cut to 200 characters. The other way round, the two leading
        // spaces would use up part of the limit and only 198 x would be left.
        const QString longText = "  " + QString(5000, 'x') + "  ";
        QCOMPARE(classifyConnectivityFailure(longText, 255, "", false).detail,
                 "Connection failed, exit 255. Stderr: " + QString(200, 'x'));
        for (const C cause : {C::vpnOrNetworkUnavailable, C::permissionDenied, C::unknown})
            QCOMPARE(connectivityFailureCauseFromRaw(toRaw(cause)), cause);
        // The titles callers hand on and read back.
        QStringList titles;
        // The exact strings are pinned because they are also read back into causes: changing one
        // would make values already handed on unreadable.
        for (const C cause : {C::vpnOrNetworkUnavailable, C::timeout, C::dnsFailure, C::connectionRefused,
                              C::hostUnreachable, C::noRouteToHost, C::networkUnreachable, C::authFailure,
                              C::keyAuthFailure, C::permissionDenied, C::unknownHost, C::processLaunchFailed,
                              C::unknown})
            titles << toRaw(cause);
        QCOMPARE(titles, (QStringList{"VPN / Network Unavailable", "Connection Timed Out", "DNS Resolution Failed",
                                      "Connection Refused", "Host Unreachable", "No Route to Host",
                                      "Network Unreachable", "Authentication Failed", "SSH Key Not Accepted",
                                      "Permission Denied", "Unknown Host", "Process Launch Failed",
                                      "Unknown Error"}));
        // Reading back is case-sensitive: "Connection Refused" is known, the lower-case form gives
        // no cause.
        QCOMPARE(connectivityFailureCauseFromRaw("connection refused"), std::nullopt);
        // A timeout does not count as network level, although its detail text mentions the VPN
        // too.
        QVERIFY(isNetworkLevel(C::vpnOrNetworkUnavailable) && !isNetworkLevel(C::timeout));
    }

    // Each rule's own pair of texts, with the target's suffix where the rule puts it (the launch
    // failure's message has none).
    void everyRuleWritesItsMessageAndDetail_data()
    {
        // The cause travels as an int, so the test data needs no support for the enum itself. The
        // target is "db1" in each row, set in the test function.
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint32>("status");
        QTest::addColumn<int>("cause");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("detail");
        const auto row = [](const char *name, const QString &text, qint32 status, C cause, const QString &message,
                            const QString &detail) {
            QTest::newRow(name) << text << status << int(cause) << message << detail;
        };
        row("no route", "connect to host db1 port 22: No route to host", 255, C::noRouteToHost,
            "No route to host (db1) \u2014 likely requires VPN connectivity.",
            "Connection failed: no route to host (db1). Host may be on a private network; check VPN.");
        // Here "is" is missing from the phrase, while rulesAndTexts has "Network is unreachable";
        // both wordings must lead to the same cause.
        row("network", "connect: Network unreachable", 255, C::networkUnreachable,
            "Network unreachable (db1) \u2014 likely requires VPN connectivity.",
            "Connection failed: network unreachable (db1). Check VPN or network configuration.");
        row("host", "connect to host db1: Host is unreachable", 255, C::hostUnreachable,
            "Host unreachable (db1) \u2014 check VPN or network connectivity.",
            "Connection failed: host unreachable (db1). Probable cause: VPN not connected or host offline.");
        row("dns", "ssh: Could not resolve hostname db1: Name or service not known", 255, C::dnsFailure,
            "DNS resolution failed (db1). Check hostname or VPN DNS.",
            "Connection failed: DNS lookup failed (db1). Possible causes: wrong hostname, VPN not active, or DNS "
            "unavailable.");
        // With no text at all, status 124 alone has to decide.
        row("timeout", "", 124, C::timeout, "Connection timed out (db1).",
            "Connection timed out (db1). Host may be unreachable, firewalled, or VPN required.");
        row("refused", "connect to host db1 port 22: Connection refused", 255, C::connectionRefused,
            "Connection refused (db1). Check that SSH is running on the correct port.",
            "Connection refused (db1). SSH daemon may not be running or the port is blocked by firewall.");
        row("password", "Authentication failed.", 255, C::authFailure,
            "Authentication failed (db1). Check username and password.", "Authentication failed (db1). Verify credentials.");
        // This wording has its own cause and is not folded into the DNS failure, although its
        // detail mentions DNS.
        row("unknown host", "Unknown host db1", 255, C::unknownHost, "Unknown host (db1). Verify the hostname.",
            "Connection failed: unknown host (db1). Check hostname spelling and DNS.");
        // The text matches no phrase, so the status -1 decides.
        row("launch", "could not start", -1, C::processLaunchFailed, "Could not launch SSH process.",
            "Process launch failed (db1). Verify /usr/bin/ssh is available.");
        // The spaces and the line break around the text must be gone from the detail. The message
        // puts target and exit status in two separate pairs of brackets.
        row("anything else", "  Host key verification failed.\n", 255, C::unknown, "Connection failed (db1) (exit 255).",
            "Connection failed (db1), exit 255. Stderr: Host key verification failed.");
    }
    void everyRuleWritesItsMessageAndDetail()
    {
        QFETCH(QString, text);
        QFETCH(qint32, status);
        const auto c = classifyConnectivityFailure(text, status, "db1", false);
        // QTEST compares with the named column of the current row, so the expected values need no
        // QFETCH.
        QTEST(int(c.cause), "cause");
        QTEST(c.message, "message");
        QTEST(c.detail, "detail");
    }

    // The key-only switch is read from the defaults at each call, not once.
    void keyRejectionFollowsTheSwitchAtTheCall()
    {
        const QString key = QLatin1String(SecurityPolicy::forceKeyOnlyAuthenticationKey);
        UserDefaults &defaults = UserDefaults::standard();
        const QVariant before = defaults.value(key);
        // The guard also runs when a failed QCOMPARE returns early, so later tests don't inherit
        // the switch. An invalid QVariant means that the key was not set; it is then removed
        // again, not stored as an empty value.
        const auto restore = qScopeGuard([&] {
            before.isValid() ? defaults.setValue(key, before) : defaults.remove(key);
        });
        const QString refused = QStringLiteral("ops@db1: Permission denied (publickey).");
        // With no stored value the switch counts as off, whatever this machine had saved before.
        defaults.remove(key);
        QCOMPARE(classifyConnectivityFailure(refused, 255, "db1").detail,
                 QString("Auth failed: SSH key rejected (db1). Verify key is added to remote authorized_keys."));
        defaults.setValue(key, true);
        // The same call with the same text now gives the other detail, which shows that the switch
        // is looked up when the argument is left out.
        QCOMPARE(classifyConnectivityFailure(refused, 255, "db1").detail,
                 QString("Auth failed (db1): publickey rejected and password auth disabled by "
                         "SecurityPolicy.forceKeyOnlyAuthentication. Either configure SSH key auth or disable the "
                         "policy in Security settings."));
        // A stored false must act like a missing value, not like a key that merely exists.
        defaults.setValue(key, false);
        QCOMPARE(classifyConnectivityFailure(refused, 255, "db1").cause, C::keyAuthFailure);
        QVERIFY(!classifyConnectivityFailure(refused, 255, "db1").message.contains("key-only"));
    }
};

OBRE_TEST(ConnectivityFailureTest)
#include "ConnectivityFailureTest.moc"
