#include "ConsoleLines.h"
#include "DiagnosticCapture.h"
#include "SftpFixture.h"

#include "core/ShellQuoting.h"
#include "console/AppLogger.h"
#include "security/SecurityPolicy.h"
#include "security/VaultClient.h"
#include "sftp/SFTPDragStaging.h"
#include "terminal/SSHControlSocket.h"
#include "sftp/SFTPLocalFiles.h"

#include <QCoro/QCoroTimer>
#include <QLocalServer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <QTemporaryDir>
#include <QUuid>

namespace {

// Whether the console holds a files line of the category that begins with the text.
bool consoleHas(LogCategory category, const QString &start)
{
    const QList<LogMessage> &logs = AppLogger::shared().logs();
    return std::any_of(logs.cbegin(), logs.cend(), [&](const LogMessage &m) {
        return m.text.startsWith(start) && m.category == category && m.source == LogSource::files;
    });
}

// The folder downloads' exit lines so far, each whole (an error text may span lines).
QStringList tarExitMessages()
{
    QStringList lines;
    for (const LogMessage &m : AppLogger::shared().logs())
        if (m.text.startsWith("[tar-download.exit]"))
            lines << m.text;
    return lines;
}

// The folder downloads' exit lines so far, one a line.
QString tarExitLines()
{
    QStringList lines;
    for (const LogMessage &m : AppLogger::shared().logs())
        if (m.text.startsWith("[tar-download.exit]"))
            lines << m.text;
    return lines.join('\n');
}

} // namespace

class SFTPBrowserSshdTest : public QObject {
    Q_OBJECT

    SftpFixture f;

private slots:
    void initTestCase() { f.start(); }
    void cleanupTestCase() { f.stop(); }
    // A browser closed while its password is looked up removes the askpass materials made
    // for the command under the name they were made with.
    void closedDuringThePasswordLookupRemovesItsMaterials()
    {
        SFTPBrowser::Environment e = f.environment();
        auto asked = std::make_shared<bool>(false);
        e.resolvePassword = [asked](Session) -> QCoro::Task<QString> {
            *asked = true;
            co_await QCoro::sleepFor(std::chrono::milliseconds(200));
            co_return QStringLiteral("secret");
        };
        const ConsoleSince since;
        const auto removedAs = [&since](const QString &tag) {
            return std::count_if(since.messages().cbegin(), since.messages().cend(), [&](const LogMessage &m) {
                return m.text == u'[' + tag + QStringLiteral("] askpass materials removed.");
            });
        };
        const Session session = f.session();
        const QString tag = QStringLiteral("sftp[") + session.host + u']';
        auto browser = std::make_unique<SFTPBrowser>(session, std::nullopt, e);
        QTRY_VERIFY_WITH_TIMEOUT(*asked, hang);
        browser->close();
        QTRY_COMPARE_WITH_TIMEOUT(removedAs(tag), 1, hang);
    }

    // Every hostile name lists as exactly one entry at its true path; links keep their own
    // path and target.
    void listsHostileNamesExactly()
    {
        const QString dir = f.folder("hostile");
        for (const QString &name : hostileFileNames())
            QVERIFY(writeFile(dir + '/' + name, "x"));
        QDir().mkpath(dir + "/sub folder");
        QVERIFY(QFile::link("/etc", dir + "/etc link"));

        SFTPBrowser *browser = &f.browser();
        // Made without a transport: the fallback names the host and where the browser was made.
        const QString host = f.session().host;
        const Session made = browser->session();
        QVERIFY(consoleHas(LogCategory::info,
                           "[SFTP-DIAG-E] SFTPBrowserVM.init sessionId=" + made.id.toString(QUuid::WithoutBraces).toUpper().left(8)
                               + " sessionName='" + made.name + "' sessionHost='" + host + "' sessionUser='"
                               + made.username + "' sessionPort=" + QString::number(made.port)
                               + " transportNil=true transportDesc=<FALLBACK\u2192.direct(" + host + ")>"));
        QVERIFY(consoleHas(LogCategory::warning,
                           "[SFTP-DIAG-E-FALLBACK] transport is nil \u2014 falling back to .direct(SshHop(host: '" + host
                               + "')). If '" + host + "' is a nested/in-cluster name the local computer cannot resolve, "
                               "the ssh-keyscan that follows will fail. Call stack:\n   "));
        QCoro::waitFor(browser->navigate(dir));
        QCOMPARE(browser->lastError(), std::nullopt);
        QCOMPARE(browser->currentPath(), dir);
        QSet<QString> names;
        for (const SFTPItem &item : browser->items()) {
            names.insert(item.name);
            QCOMPARE(item.path, dir + '/' + item.name);
        }
        const QStringList hostile = hostileFileNames();
        QSet<QString> expected(hostile.cbegin(), hostile.cend());
        expected << "sub folder" << "etc link";
        QCOMPARE(names, expected);
        const auto link = std::find_if(browser->items().cbegin(), browser->items().cend(),
                                       [](const SFTPItem &i) { return i.name == "etc link"; });
        QVERIFY(link->isSymlink && !link->isDirectory);
        QCOMPARE(link->linkTarget, QStringLiteral("/etc"));
        QVERIFY(!QFileInfo::exists(dir + "/pwned"));
        // Folder sizes follow in one batch.
        QTRY_COMPARE_WITH_TIMEOUT(browser->folderSizes().value(dir + "/sub folder").state,
                                  FolderSizeState::Case::calculated, hang);
    }

    // Completion lists the folder over ssh and offers its visible folders only (a link counts
    // as what it leads to); files and hidden names are never offered.
    void completesPathsFromTheRemoteFolder()
    {
        const QString dir = f.folder("complete");
        QDir().mkpath(dir + "/docs");
        QDir().mkpath(dir + "/Downloads");
        QDir().mkpath(dir + "/.ssh");
        QVERIFY(writeFile(dir + "/Dockerfile", "FROM scratch\n"));
        QVERIFY(writeFile(dir + "/.profile", "\n"));
        QVERIFY(writeFile(dir + "/dot 'quoted' name", "x"));
        QVERIFY(QFile::link(dir + "/docs", dir + "/docs-link"));
        SFTPBrowser *browser = &f.browser();
        const auto paths = [&](const QString &typed) {
            QStringList out;
            for (const RemotePathSuggestion &suggestion : QCoro::waitFor(browser->completePath(typed)))
                out << suggestion.path;
            return out;
        };
        QStringList trail;
        std::optional<test::TaggedLineCapture> capture(std::in_place, u"SFTP-AC", trail);
        QCOMPARE(paths(dir + "/do"), (QStringList{dir + "/docs/", dir + "/docs-link/", dir + "/Downloads/"}));
        // Its trail on standard output: what was typed, how it was split, listed and kept.
        QCOMPARE(trail, (QStringList{"[SFTP-AC] input='" + dir + "/do' parsedParent='" + dir + "/' prefix='do' listPath='"
                                         + dir + "'",
                                     "[SFTP-AC] remote list count for '" + dir + "': 5",
                                     "[SFTP-AC] filtered count: 3, first 10: [\"docs\", \"docs-link\", \"Downloads\"]"}));
        // A folder that is not absolute is never listed, and says why.
        trail.clear();
        QVERIFY(paths("docs/x").isEmpty());
        QCOMPARE(trail, (QStringList{"[SFTP-AC] input='docs/x' parsedParent='docs/' prefix='x' listPath='docs'",
                                     "[SFTP-AC] error for 'docs': the path is not absolute."}));
        QTRY_VERIFY_WITH_TIMEOUT(consoleHas(LogCategory::error, "SFTP-AC error 'docs': the path is not absolute."), hang);
        capture.reset();
        // Each completion leaves its trail in the console: what was typed, listed and kept.
        QTRY_VERIFY_WITH_TIMEOUT(consoleHas(LogCategory::activity, "SFTP-AC input='" + dir + "/do' parent='" + dir + "/' prefix='do'"), hang);
        QTRY_VERIFY_WITH_TIMEOUT(consoleHas(LogCategory::activity, "SFTP-AC remote list '" + dir + "' \u2192 5 entries"), hang);
        QTRY_VERIFY_WITH_TIMEOUT(consoleHas(LogCategory::activity, "SFTP-AC filtered 3/3, source: remote-sftp-listing"), hang);
        QVERIFY(paths(dir + "/.ss").isEmpty());
        QDir().mkpath(dir + "/quoted 'folder'");
        QCOMPARE(paths(dir + "/"), (QStringList{dir + "/docs/", dir + "/docs-link/", dir + "/Downloads/",
                                                dir + "/quoted 'folder'/"}));
        QVERIFY(paths(dir + "/missing/").isEmpty());
    }

    // The deep search finds names at any depth whatever their case; a search that finds
    // nothing because its folder is gone is a failure, not an empty result.
    void deepSearchFindsNamesBelowTheFolder()
    {
        const QString dir = f.folder("search");
        QDir().mkpath(dir + "/a/b");
        QVERIFY(writeFile(dir + "/a/b/Report-2026.txt", "x"));
        QVERIFY(writeFile(dir + "/report.log", "x"));
        QVERIFY(writeFile(dir + "/a/other.txt", "x"));
        SFTPBrowser *browser = &f.browser();
        QCoro::waitFor(browser->navigate(dir));
        QCOMPARE(browser->lastError(), std::nullopt);
        // The listing's folder sizes are still being measured: the search leaves them be.
        QCOMPARE(browser->folderSizes().value(dir + "/a").state, FolderSizeState::Case::calculating);
        QCoro::waitFor(browser->deepSearch(QStringLiteral("REPORT")));
        QCOMPARE(browser->lastError(), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(browser->folderSizes().value(dir + "/a").state, FolderSizeState::Case::calculated,
                                  hang);
        QStringList found;
        for (const SFTPItem &item : browser->items())
            found << item.path;
        found.sort();
        QCOMPARE(found, QStringList({dir + "/a/b/Report-2026.txt", dir + "/report.log"}));

        QVERIFY(QDir(dir).removeRecursively());
        QCoro::waitFor(browser->deepSearch(QStringLiteral("report")));
        QCOMPARE(browser->lastError(), QStringLiteral("Search failed: SSH command failed (exit 1)."));
    }

    void listsLargeFolders()
    {
        const QString dir = f.folder("large");
        for (int i = 0; i < 3000; ++i)
            QVERIFY(writeFile(dir + QStringLiteral("/file-%1").arg(i), {}));
        SFTPBrowser *browser = &f.browser();
        QCoro::waitFor(browser->navigate(dir));
        QCOMPARE(browser->items().size(), 3000);
    }

    // A path that is a file (or a link to one) lists that one entry under its own path; a
    // folder holding an entry of its own name is still listed as a folder.
    void listingAFileListsTheFile()
    {
        const QString dir = f.folder("single/single");
        QVERIFY(writeFile(dir + "/-it's.log", "12345"));
        QVERIFY(QFile::link(dir + "/-it's.log", f.m_tree + "/single/log link"));
        SFTPBrowser *browser = &f.browser();
        for (const QString &path : {dir + "/-it's.log", f.m_tree + "/single/log link"}) {
            QCoro::waitFor(browser->navigate(path));
            QCOMPARE(browser->lastError(), std::nullopt);
            QCOMPARE(browser->currentPath(), path);
            QCOMPARE(browser->items().size(), 1);
            QCOMPARE(browser->items().first().path, path);
            QCOMPARE(browser->items().first().name, remote::lastComponent(path));
            QCOMPARE(browser->items().first().size, 5);
            QVERIFY(!browser->items().first().isDirectory);
        }
        QCoro::waitFor(browser->navigate(f.m_tree + "/single"));
        QCOMPARE(browser->items().size(), 2);
        QVERIFY(std::any_of(browser->items().cbegin(), browser->items().cend(), [&](const SFTPItem &item) {
            return item.path == dir && item.isDirectory;
        }));
    }

    // The login diagnostic says what the user's agent holds, and that nothing was asked
    // when there is no agent.
    void authDiagnosticNamesTheAgentsKeys()
    {
        // Some login line since the restart holds the text (a folder measuring of an earlier
        // listing may still log its own).
        ConsoleSince since;
        const auto authLine = [&since](const QString &needle) {
            QString last;
            for (const LogMessage &message : since.messages())
                if (message.source == LogSource::security && message.text.startsWith("[sftp-auth-diag] host=")) {
                    last = message.text;
                    if (last.contains(needle))
                        return last;
                }
            return QStringLiteral("not found; last: ") + last;
        };
        const QByteArray before = qgetenv("SSH_AUTH_SOCK");
        const auto restore = qScopeGuard([&] {
            if (before.isEmpty())
                qunsetenv("SSH_AUTH_SOCK");
            else
                qputenv("SSH_AUTH_SOCK", before);
        });
        SFTPBrowser *browser = &f.browser();
        qunsetenv("SSH_AUTH_SOCK");
        since.restart();
        QCoro::waitFor(browser->navigate(f.m_tree));
        const QString none = QStringLiteral(" SSH_AUTH_SOCK=<absent> agentSocketExists=false agentIdentities=<not checked> "
                             "agentIdentityList=<not queried> controlMasterPath=");
        QVERIFY2(authLine(none).contains(none), qPrintable(authLine(none)));
        // The session by the first 8 characters of its id's upper-case text.
        const QString session = " sessionId=" + browser->session().id.toString(QUuid::WithoutBraces).toUpper().left(8)
            + " keychainPwdPresent=";
        QVERIFY2(authLine(session).contains(session), qPrintable(authLine(session)));
        // The second line: the browser's commands ride on the session's master connection,
        // which the listing left behind.
        const QString master = sshControlSocketPath(browser->session().host,
                                                    browser->session().port == 0 ? 22 : browser->session().port,
                                                    browser->session().username);
        since.restart();
        QCoro::waitFor(browser->navigate(f.m_tree));
        const auto reuseLines = [&since] {
            QStringList lines;
            for (const LogMessage &message : since.messages())
                if (message.source == LogSource::security && message.text.startsWith("[sftp-auth-diag] ControlMaster"))
                    lines << message.text;
            return lines;
        };
        QVERIFY2(reuseLines().contains("[sftp-auth-diag] ControlMaster socket found at '" + master
                                       + "'. SFTP SSH will attempt to reuse it (ControlMaster=auto). If reuse "
                                         "succeeds, no re-auth needed."),
                 qPrintable(reuseLines().join(u'\n')));

        QTemporaryDir dir;
        const QString socket = dir.filePath("agent.sock");
        QProcess agent;
        agent.start("/usr/bin/ssh-agent", {"-D", "-a", socket});
        QVERIFY(agent.waitForStarted());
        const auto stop = qScopeGuard([&] {
            agent.terminate();
            agent.waitForFinished();
        });
        // The socket's file is there once it is bound, a moment before the agent listens: wait
        // until the agent answers (ssh-add -l says 1, no identities, rather than 2, no agent).
        const auto agentAnswers = [&socket] {
            QProcess probe;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("SSH_AUTH_SOCK"), socket);
            probe.setProcessEnvironment(environment);
            probe.start(QStringLiteral("/usr/bin/ssh-add"), {QStringLiteral("-l")});
            return probe.waitForFinished(hang) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket) && agentAnswers(), hang);
        qputenv("SSH_AUTH_SOCK", socket.toUtf8());
        since.restart();
        QCoro::waitFor(browser->navigate(f.m_tree));
        const QString empty = QStringLiteral(" agentSocketExists=true agentIdentities=0 "
                              "agentIdentityList=agent empty (no identities loaded) controlMasterPath=");
        QVERIFY2(authLine(empty).contains(empty), qPrintable(authLine(empty)));
    }

    // Keys only: a session with a Vault reference is logged in without its secret, which is
    // not even looked up, and ssh gets nothing to answer a password prompt with.
    void keysOnlyLooksUpNoPassword()
    {
        SecurityPolicy policy(*f.m_defaults);
        policy.setForceKeyOnlyAuthentication(true);
        const auto restore = qScopeGuard([&policy] { policy.setForceKeyOnlyAuthentication(false); });
        SFTPBrowser::Environment e = f.environment();
        e.resolvePassword = nullptr; // the browser's own lookup, through the Vault
        e.policy = &policy;
        auto asked = std::make_shared<bool>(false);
        e.vault = [asked] {
            *asked = true;
            return VaultContext{};
        };
        Session s = f.session();
        s.id = QUuid::createUuid(); // its own lines, apart from the shared browser's
        s.secretRef = QStringLiteral("vault:kv/ops#password");
        const QString mine = QStringLiteral(" sessionId=") + s.id.toString(QUuid::WithoutBraces).toUpper().left(8) + u' ';
        const ConsoleSince since;
        auto browser = f.open(s, e);
        QCoro::waitFor(browser->navigate(f.m_tree));
        QCOMPARE(browser->currentPath(), f.m_tree);
        QVERIFY(!*asked);
        bool authLogged = false;
        for (const LogMessage &message : since.messages()) {
            const QString &text = message.text;
            if (text.startsWith(QStringLiteral("[sftp-auth-diag] host=")) && text.contains(mine)) {
                QVERIFY2(text.contains(QStringLiteral(" keychainPwdPresent=NO forceKeyOnly=true ")), qPrintable(text));
                authLogged = true;
            }
        }
        QVERIFY(authLogged);
    }

    // A listing of a missing folder fails with the remote reason and keeps the last one.
    void failedListingKeepsThePreviousOne()
    {
        SFTPBrowser *browser = &f.browser();
        QCoro::waitFor(browser->navigate(f.m_tree));
        const QList<SFTPItem> before = browser->items();
        const ConsoleSince since;
        QCoro::waitFor(browser->navigate(f.m_tree + "/missing"));
        QVERIFY(browser->lastError()->startsWith("Failed to list '" + f.m_tree + "/missing': SSH command failed (exit 1)"));
        QCOMPARE(browser->items(), before);
        QCOMPARE(browser->currentPath(), f.m_tree);
        // The child's lines: what it was started with (never the command), then how it ended.
        const auto logged = [&since](LogCategory category, const QString &pattern) {
            const QRegularExpression line(pattern);
            return std::any_of(since.messages().cbegin(), since.messages().cend(), [&](const LogMessage &message) {
                return message.source == LogSource::files && message.category == category
                    && line.match(message.text).hasMatch();
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(logged(LogCategory::info, QStringLiteral(
                                            "^\\[sftp-exec\\] exec=/usr/bin/ssh env\\.SSH_ASKPASS=false "
                                            "env\\.SSH_ASKPASS_REQUIRE=<absent> env\\.SSH_AUTH_SOCK=\\S+.* "
                                            "stdin=/dev/null \\(interactive prompts impossible\\)$")),
                                 hang);
        QTRY_VERIFY_WITH_TIMEOUT(logged(LogCategory::error, QStringLiteral(
                                            "^\\[sftp-exec-fail\\] exit=1 env\\.SSH_ASKPASS=false "
                                            "env\\.SSH_AUTH_SOCK=(true|false) stderr='[^<].*' stdout-bytes=\\d+$")),
                                 hang);
    }

    // The listed folders are measured in bytes, pseudo file systems by name never; a listing
    // without folders measures nothing, and every listing, failed ones too, drops the sizes
    // of the one before.
    void folderSizesBelongToTheirListing()
    {
        const QString dir = f.folder("sizes");
        QDir().mkpath(dir + "/data");
        QVERIFY(writeFile(dir + "/data/blob", QByteArray(64 * 1024, 'x')));
        QDir().mkpath(dir + "/cgroup");
        QDir().mkpath(dir + "/proc");
        QVERIFY(writeFile(dir + "/plain.txt", "x"));
        SFTPBrowser *browser = &f.browser();
        QCoro::waitFor(browser->navigate(dir));
        QTRY_COMPARE_WITH_TIMEOUT(browser->folderSizes().value(dir + "/data").state, FolderSizeState::Case::calculated,
                                  hang);
        QVERIFY(browser->folderSizes().value(dir + "/data").bytes >= 64 * 1024);
        QCOMPARE(browser->folderSizes().keys(), QList<QString>{dir + "/data"});

        QCoro::waitFor(browser->navigate(dir + "/data"));
        QCOMPARE(browser->items().size(), 1);
        QVERIFY(browser->folderSizes().isEmpty());

        QCoro::waitFor(browser->navigate(dir));
        QTRY_VERIFY_WITH_TIMEOUT(!browser->folderSizes().isEmpty(), hang);
        QCoro::waitFor(browser->navigate(dir + "/missing"));
        QVERIFY(browser->lastError());
        QCOMPARE(browser->currentPath(), dir);
        QVERIFY(browser->folderSizes().isEmpty());
    }

    // A password account (askpass) meets a root-owned 0700 folder and a 0600 file: both are
    // refused with the remote reason, the file is offered for sudo and audited.
    void permissionDeniedAsPasswordUser()
    {
        if (!f.m_sshd.hasPasswordUser())
            QSKIP(qPrintable(f.m_sshd.passwordUserUnavailableReason()));
        const passwd *account = ::getpwnam(f.m_sshd.passwordUser().toUtf8().constData());
        QVERIFY(account);
        const QString home = QString::fromUtf8(account->pw_dir);
        QVERIFY(QDir().mkpath(home + "/locked"));
        ::chmod(QFile::encodeName(home + "/locked").constData(), 0700);
        QVERIFY(writeFile(home + "/secret.conf", "root only", 0600));

        Session s = f.session();
        s.username = f.m_sshd.passwordUser();
        SFTPBrowser::Environment e = f.environment();
        const QString password = f.m_sshd.password();
        e.resolvePassword = [password](Session) -> QCoro::Task<QString> { co_return password; };
        auto browser = f.open(s, e);
        QCoro::waitFor(browser->navigate(home));
        QCOMPARE(browser->lastError(), std::nullopt);
        QVERIFY(!browser->items().isEmpty());

        QCoro::waitFor(browser->navigate(home + "/locked"));
        QVERIFY(browser->lastError()->contains("Permission denied"));
        QCOMPARE(browser->currentPath(), home);

        const qsizetype denied = f.auditCount("file_open_denied", AuditResult::denied);
        QCoro::waitFor(browser->openItem(itemFor(home + "/secret.conf")));
        QVERIFY(browser->lastError()->startsWith("Could not open 'secret.conf': SSH command failed (exit 1)"));
        QCOMPARE(browser->permissionDeniedItem()->path, home + "/secret.conf");
        QCOMPARE(f.auditCount("file_open_denied", AuditResult::denied), denied + 1);
        QCOMPARE(browser->fileContentToView(), std::nullopt);
    }

    // Sudo mode as a password account allowed to use sudo: a wrong password is told as such,
    // the right one reads a root-only file, saves it back with its owner and mode, and
    // downloads it; nothing is left in /tmp or beside the download, and the password shows up
    // in no log line or audit event.
    void sudoModeAsPasswordUser()
    {
        if (!f.m_sshd.hasPasswordUser())
            QSKIP(qPrintable(f.m_sshd.passwordUserUnavailableReason()));
        if (!QFileInfo(QStringLiteral("/usr/bin/sudo")).isExecutable())
            QSKIP("sudo is not installed");
        const QString user = f.m_sshd.passwordUser();
        const passwd *account = ::getpwnam(user.toUtf8().constData());
        QVERIFY(account);
        const uid_t userId = account->pw_uid;
        const QString home = QString::fromUtf8(account->pw_dir);
        // Staging copies an earlier, interrupted run left behind are not this run's.
        const QStringList stagedEarlier = QDir(QStringLiteral("/tmp")).entryList({QStringLiteral("obre-sudo-*")}, QDir::Files);
        // The account may run sudo with its own password, for this test only.
        const QString rule = "/etc/sudoers.d/obre-test-" + QUuid::createUuid().toString(QUuid::Id128);
        QVERIFY(writeFile(rule, (user + " ALL=(ALL) ALL\n").toUtf8(), 0440));
        const auto removeRule = qScopeGuard([&] { QFile::remove(rule); });
        const QString path = home + "/it's root.conf";
        QVERIFY(writeFile(path, "root only\n", 0600));
        const SFTPItem item = itemFor(path);

        Session s = f.session();
        s.username = user;
        SFTPBrowser::Environment e = f.environment();
        const QString password = f.m_sshd.password();
        e.resolvePassword = [password](Session) -> QCoro::Task<QString> { co_return password; };
        auto browser = f.open(s, e);

        QVERIFY(!QCoro::waitFor(browser->sudoOpen(item, QStringLiteral("not-the-password"))));
        QCOMPARE(browser->lastError(), QStringLiteral("Authentication failed: incorrect sudo password"));
        QCOMPARE(browser->fileContentToView(), std::nullopt);
        QVERIFY(browser->sudoPasswordInMemory().isEmpty());

        QVERIFY(QCoro::waitFor(browser->sudoOpen(item, password)));
        QCOMPARE(browser->lastError(), std::nullopt);
        QCOMPARE(browser->fileContentToView(), QStringLiteral("root only\n"));
        QVERIFY(browser->viewingFileSudoMode());
        QCOMPARE(browser->sudoPasswordInMemory(), password);

        const qsizetype saved = f.auditCount("file_saved", AuditResult::success);
        QVERIFY(QCoro::waitFor(browser->sudoSave(QStringLiteral("changed \u00fc\n"), path, password)));
        QCOMPARE(browser->lastError(), std::nullopt);
        QCOMPARE(readFile(path), QStringLiteral("changed \u00fc\n").toUtf8());
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(info.st_uid, uid_t(0));
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        QVERIFY(!browser->isTransferring());
        QCOMPARE(f.auditCount("file_saved", AuditResult::success), saved + 1);
        // The password login's askpass goes away under the name of the sudo run that used it.
        const auto removedAs = [&](const char *kind) {
            const QString line = QLatin1Char('[') + QLatin1StringView(kind) + browser->session().host
                + QStringLiteral("]] askpass materials removed.");
            const QList<LogMessage> &logs = AppLogger::shared().logs();
            return std::any_of(logs.cbegin(), logs.cend(), [&](const LogMessage &m) {
                return m.source == LogSource::security && m.text == line;
            });
        };
        QVERIFY(removedAs("sftp-sudo["));
        QVERIFY(removedAs("sftp-sudo-scp["));
        const auto stagedByUser = [userId, &stagedEarlier] {
            QStringList left;
            const QFileInfoList staged = QDir(QStringLiteral("/tmp")).entryInfoList({QStringLiteral("obre-sudo-*")}, QDir::Files);
            for (const QFileInfo &file : staged)
                if (file.ownerId() == userId && !stagedEarlier.contains(file.fileName()))
                    left << file.fileName();
            return left;
        };
        QCOMPARE(stagedByUser(), QStringList());

        // A failing step (the target's folder is gone) is told and still removes the staging file.
        QVERIFY(!QCoro::waitFor(browser->sudoSave(QStringLiteral("x"), home + "/gone/it.conf", password)));
        QVERIFY2(browser->lastError()->startsWith("File not found: "), qPrintable(*browser->lastError()));
        QCOMPARE(stagedByUser(), QStringList());

        const QString local = makeTestFolder(QStringLiteral("sudo-download"));
        QVERIFY(QCoro::waitFor(browser->sudoDownload(item, local + "/copy.conf", password)));
        QCOMPARE(readFile(local + "/copy.conf"), QStringLiteral("changed \u00fc\n").toUtf8());
        // Only its owner could read it there, and so here.
        QCOMPARE(::stat(QFile::encodeName(local + "/copy.conf").constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
        // Its two lines: the command before the child, what it wrote after.
        QVERIFY(consoleHas(LogCategory::info, "[download.sudo.audit] exec="));
        QVERIFY(consoleHas(LogCategory::info,
                           QStringLiteral("[download.sudo.exit] exitCode=0 localBytesWritten=%1 stderr=")
                               .arg(QStringLiteral("changed \u00fc\n").toUtf8().size())));
        QVERIFY(!QCoro::waitFor(browser->sudoDownload(itemFor(home + "/missing.conf"), local + "/missing.conf", password)));
        QVERIFY2(browser->lastError()->startsWith("File not found: "), qPrintable(*browser->lastError()));
        QCOMPARE(QDir(local).entryList(QDir::Files | QDir::Hidden), QStringList{"copy.conf"});
        // A local file that cannot be written is told for the item, as sudo's failures are.
        QVERIFY(!QCoro::waitFor(browser->sudoDownload(item, local + "/no-folder/copy.conf", password)));
        QVERIFY2(browser->lastError()->startsWith("Could not open '" + item.name + "': Could not write the local file '"),
                 qPrintable(*browser->lastError()));
        QVERIFY(!browser->isTransferring());

        // A save whose browser closes at once still lands, is audited, and leaves no staging
        // copy on the host.
        {
            std::unique_ptr<SFTPBrowser> closing = f.open(s, e);
            const qsizetype savedBefore = f.auditCount("file_saved", AuditResult::success);
            QCoro::Task<bool> save = closing->sudoSave(QStringLiteral("closed\n"), path, password);
            closing.reset();
            QVERIFY(QCoro::waitFor(std::move(save)));
            QCOMPARE(readFile(path), QByteArray("closed\n"));
            QCOMPARE(f.auditCount("file_saved", AuditResult::success), savedBefore + 1);
            QCOMPARE(stagedByUser(), QStringList());
        }

        QTRY_VERIFY_WITH_TIMEOUT(!AppLogger::shared().logs().isEmpty(), hang);
        QCoreApplication::processEvents();
        for (const LogMessage &line : AppLogger::shared().logs())
            QVERIFY2(!line.text.contains(password), qPrintable(line.text));
        for (const AuditEvent &event : f.m_audit->recentEvents())
            QVERIFY2(!event.toJsonLine().contains(password.toUtf8()), event.toJsonLine().constData());
    }

    // Create, rename and delete act on exactly the named entry for every hostile name, each
    // writes one audit event, and the listing is reloaded.
    void changesWithHostileNames()
    {
        const QString dir = f.folder("changes");
        SFTPBrowser *browser = &f.browser();
        QCoro::waitFor(browser->navigate(dir));
        const qsizetype created = f.auditCount("file_created", AuditResult::success);
        const qsizetype renamed = f.auditCount("file_renamed", AuditResult::success);
        const qsizetype deleted = f.auditCount("file_deleted", AuditResult::success);
        // A few of the names: each change costs a remote round trip and a reload (the
        // command texts meet every name in RemoteCommandsTest).
        const QStringList names{"O'Brien", "$(touch pwned)", "new\nline", "-rf"};
        for (const QString &name : names) {
            QCoro::waitFor(browser->createFile(name));
            QCOMPARE(browser->lastError(), std::nullopt);
            QVERIFY2(QFileInfo(dir + '/' + name).isFile(), qPrintable(name));
            QCoro::waitFor(browser->renameItem(itemFor(dir + '/' + name), name + " 2"));
            QVERIFY(QFileInfo(dir + '/' + name + " 2").isFile());
            QCoro::waitFor(browser->createFolder(name));
            QVERIFY(QFileInfo(dir + '/' + name).isDir());
            QVERIFY(writeFile(dir + '/' + name + "/inside", "x"));
        }
        QCOMPARE(browser->items().size(), 2 * names.size());
        const QList<SFTPItem> listed = browser->items(); // each delete reloads the listing
        for (const SFTPItem &item : listed)
            QCoro::waitFor(browser->deleteItem(item));
        QCOMPARE(entries(dir), QStringList());
        QVERIFY(!QFileInfo::exists(dir + "/pwned"));
        QCOMPARE(browser->items(), QList<SFTPItem>());
        const qsizetype n = names.size();
        QCOMPARE(f.auditCount("file_created", AuditResult::success), created + n);
        QCOMPARE(f.auditCount("file_renamed", AuditResult::success), renamed + n);
        QCOMPARE(f.auditCount("file_deleted", AuditResult::success), deleted + 2 * n);

        // An item found deeper down (a search result) is renamed where it lies, not moved here.
        QVERIFY(QDir().mkpath(dir + "/deep"));
        QVERIFY(writeFile(dir + "/deep/found.txt", "x"));
        QCoro::waitFor(browser->renameItem(itemFor(dir + "/deep/found.txt"), "kept.txt"));
        QCOMPARE(entries(dir + "/deep"), QStringList{"kept.txt"});
        QVERIFY(!QFileInfo::exists(dir + "/kept.txt"));
        QVERIFY(QDir(dir + "/deep").removeRecursively());

        // A failure is told, audited and the listing reloaded.
        const qsizetype failed = f.auditCount("file_deleted", AuditResult::failure);
        QCoro::waitFor(browser->deleteItem(itemFor(dir + "/gone")));
        const QString error = browser->lastError().value_or(QStringLiteral("<none>"));
        QVERIFY2(error.startsWith("Delete failed: SSH command failed (exit 1): rm: cannot remove"), qPrintable(error));
        QCOMPARE(f.auditCount("file_deleted", AuditResult::failure), failed + 1);
    }

    // What each change tells: its console line (an error line for a failed delete or rename
    // only), and for a delete the one audit event of the attempt.
    void changesTellTheConsoleAndTheAuditLog()
    {
        const QString dir = f.folder("told");
        SFTPBrowser *browser = &f.browser();
        QCoro::waitFor(browser->navigate(dir));
        const Session session = browser->session();
        const QString host = session.host;
        const QString env = displayName(session.environment);
        const auto hasLine = [](LogCategory category, const QString &text) {
            const QList<LogMessage> &logs = AppLogger::shared().logs();
            return std::any_of(logs.cbegin(), logs.cend(), [&](const LogMessage &m) {
                return m.text == text && m.category == category && m.source == LogSource::files;
            });
        };
        // The operations' own error lines; the runner's "[sftp-exec-fail] …" diagnostics aside.
        const auto errorLines = [] {
            const QList<LogMessage> &logs = AppLogger::shared().logs();
            return std::count_if(logs.cbegin(), logs.cend(), [](const LogMessage &m) {
                return m.category == LogCategory::error && m.source == LogSource::files && !m.text.startsWith(u'[');
            });
        };

        QCoro::waitFor(browser->createFile("a.txt"));
        QVERIFY(hasLine(LogCategory::activity, "Created file 'a.txt' on " + host + " [" + env + "]"));
        QCoro::waitFor(browser->renameItem(itemFor(dir + "/a.txt"), "b.txt"));
        QVERIFY(hasLine(LogCategory::activity, "Renamed 'a.txt' \u2192 'b.txt' on " + host));
        QCoro::waitFor(browser->createFolder("sub"));
        QVERIFY(hasLine(LogCategory::activity, "Created folder 'sub' on " + host + " [" + env + "]"));

        QCoro::waitFor(browser->deleteItem(itemFor(dir + "/b.txt")));
        QVERIFY(hasLine(LogCategory::activity, "Deleted 'b.txt' on " + host + " [" + env + "]"));
        const AuditEvent done = f.audit().recentEvents().first();
        QCOMPARE(done.action, QStringLiteral("file_deleted"));
        QCOMPARE(done.category, AuditCategory::sftp);
        QCOMPARE(done.severity, AuditSeverity::info);
        QCOMPARE(done.targetType, std::optional(AuditTargetType::file));
        QCOMPARE(done.targetId, std::optional(session.id));
        QCOMPARE(done.targetName, std::optional<QString>("b.txt"));
        QCOMPARE(done.environment, std::optional(env));
        QCOMPARE(done.message, "Deleted '" + dir + "/b.txt' on " + host);
        QCOMPARE(done.details, (QMap<QString, QString>{{"path", dir + "/b.txt"}, {"host", host}}));
        QCOMPARE(done.result, AuditResult::success);
        QCOMPARE(done.errorMessage, std::nullopt);

        // Failures: the prefix in the error the view shows, the error line, the failure event.
        QCoro::waitFor(browser->deleteItem(itemFor(dir + "/gone")));
        const QString deleteError = browser->lastError().value_or(QString());
        QVERIFY2(deleteError.startsWith("Delete failed: SSH command failed (exit 1): "), qPrintable(deleteError));
        const QString description = deleteError.mid(QStringLiteral("Delete failed: ").size());
        QVERIFY(hasLine(LogCategory::error, "SFTP delete 'gone' failed: " + description));
        const AuditEvent failed = f.audit().recentEvents().first();
        QCOMPARE(failed.action, QStringLiteral("file_deleted"));
        QCOMPARE(failed.severity, AuditSeverity::warning);
        QCOMPARE(failed.message, "Delete failed for '" + dir + "/gone' on " + host);
        QCOMPARE(failed.details, (QMap<QString, QString>{}));
        QCOMPARE(failed.result, AuditResult::failure);
        QCOMPARE(failed.errorMessage, std::optional(description));

        QCoro::waitFor(browser->renameItem(itemFor(dir + "/gone"), "still-gone"));
        const QString renameError = browser->lastError().value_or(QString());
        QVERIFY2(renameError.startsWith("Rename failed: SSH command failed (exit 1): "), qPrintable(renameError));
        QVERIFY(hasLine(LogCategory::error,
                        "SFTP rename 'gone' failed: " + renameError.mid(QStringLiteral("Rename failed: ").size())));

        // A folder where a file is: mkdir fails, which only the error text tells.
        QCoro::waitFor(browser->createFile("plain"));
        const auto before = errorLines();
        QCoro::waitFor(browser->createFolder("plain/inner"));
        const QString folderError = browser->lastError().value_or(QString());
        QVERIFY2(folderError.startsWith("Create folder failed: SSH command failed (exit 1): "), qPrintable(folderError));
        QCOMPARE(errorLines(), before);
    }

    // Open reads the whole text; save replaces it only as a whole and keeps the mode.
    void openAndSaveKeepMode()
    {
        const QString dir = f.folder("edit");
        const QString path = dir + "/it's a conf";
        QVERIFY(writeFile(path, "old text\n", 0640));
        SFTPBrowser *browser = &f.browser();
        const qsizetype saved = f.auditCount("file_saved", AuditResult::success);
        QCoro::waitFor(browser->openItem(itemFor(path)));
        QCOMPARE(browser->fileContentToView(), QStringLiteral("old text\n"));
        QCOMPARE(browser->viewingFilePath(), path);
        QCoro::waitFor(browser->saveRemoteFile(QStringLiteral("new \u00fc text"), path));
        QCOMPARE(browser->lastError(), std::nullopt);
        QCOMPARE(readFile(path), QStringLiteral("new \u00fc text").toUtf8());
        QCOMPARE(QFileInfo(path).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup);
        QCOMPARE(entries(dir), QStringList{"it's a conf"});
        QVERIFY(!browser->isTransferring());
        QCOMPARE(f.auditCount("file_saved", AuditResult::success), saved + 1);

        // Opening an empty file gives an empty text, not none.
        QVERIFY(writeFile(dir + "/empty", {}));
        QCoro::waitFor(browser->openItem(itemFor(dir + "/empty")));
        QCOMPARE(browser->fileContentToView(), QString(""));

        // A link to a folder listed as a file: cat says it is a directory, so the browser goes in.
        QDir().mkpath(dir + "/inner");
        QVERIFY(QFile::link(dir + "/inner", dir + "/inner link"));
        QCoro::waitFor(browser->openItem(itemFor(dir + "/inner link")));
        QCOMPARE(browser->lastError(), std::nullopt);
        QCOMPARE(browser->currentPath(), dir + "/inner link");
        QCOMPARE(browser->fileContentToView(), QString(""));

        // With no place to stage the text, the save fails before anything is sent.
        const QString staging = localfiles::stagingFolder();
        QVERIFY(QDir(staging).removeRecursively());
        QVERIFY(writeFile(staging, "in the way"));
        QCoro::waitFor(browser->saveRemoteFile(QStringLiteral("lost"), path));
        QFile::remove(staging);
        QVERIFY(browser->lastError() && browser->lastError()->startsWith("Save failed (local write): "));
        QCOMPARE(readFile(path), QStringLiteral("new \u00fc text").toUtf8());
        QVERIFY(!browser->isTransferring());
        QCOMPARE(f.auditCount("file_saved", AuditResult::success), saved + 1);
    }

    // A save the user asked for is carried out whole even when its browser closes on the way:
    // closed at once (the text still being staged here) or while the text is on its way.
    void saveOutlivesItsBrowser_data()
    {
        QTest::addColumn<bool>("whileUploading");
        QTest::newRow("closed at once") << false;
        QTest::newRow("closed during the upload") << true;
    }
    void saveOutlivesItsBrowser()
    {
        QFETCH(bool, whileUploading);
        const QString dir = f.folder(whileUploading ? "outlive-upload" : "outlive-at-once");
        const QString name = whileUploading ? QStringLiteral("upload.conf") : QStringLiteral("at-once.conf");
        const QString path = dir + u'/' + name;
        QVERIFY(writeFile(path, "old\n", 0640));
        // Large enough that the upload is seen under way.
        const QString text = QString(whileUploading ? 48 * 1024 * 1024 : 16, u'x');
        const qsizetype saved = f.auditCount("file_saved", AuditResult::success);
        std::unique_ptr<SFTPBrowser> browser = f.open();
        QCoro::Task<bool> save = browser->saveRemoteFile(text, path);
        if (whileUploading) {
            QDeadlineTimer deadline(hang);
            while (entries(dir).size() < 2 && !deadline.hasExpired()) {
                QCoreApplication::processEvents();
                QThread::usleep(500);
            }
            QCOMPARE(entries(dir).size(), 2); // the remote staging file beside the target
        }
        browser.reset();
        QVERIFY(QCoro::waitFor(std::move(save)));
        QCOMPARE(readFile(path), text.toUtf8());
        QCOMPARE(entries(dir), QStringList{name});
        QCOMPARE(f.auditCount("file_saved", AuditResult::success), saved + 1);
        QTRY_VERIFY(consoleHas(LogCategory::activity, QStringLiteral("Saved '") + name + QStringLiteral("' on ")));
        QVERIFY(QDir(dir).removeRecursively());
    }

    // A download or an upload under way when its browser closes runs to its end: the file
    // lands whole in its place, and nothing is said of it.
    void transfersOutliveTheirBrowser()
    {
        const QString dir = f.folder("outlive-transfers");
        const QString pipe = dir + "/stream";
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString target = f.m_login.filePath("outlived.bin");
        const QByteArray head = randomBytes(16 * 1024), tail = randomBytes(16 * 1024);
        std::unique_ptr<SFTPBrowser> browser = f.open();
        browser->downloadItem(itemFor(pipe), target);
        {
            PipeWriter writer;
            QVERIFY(writer.open(pipe)); // the remote cat is reading
            QVERIFY(writer.write(head));
            browser.reset();
            QVERIFY(writer.write(tail));
        }
        QTRY_COMPARE_WITH_TIMEOUT(readFile(target), head + tail, hang);
        QTRY_COMPARE_WITH_TIMEOUT(QDir(f.m_login.folder()).entryList({"*.part"}, QDir::Files | QDir::Hidden),
                                  QStringList(), hang);
        QVERIFY(!consoleHas(LogCategory::activity, QStringLiteral("Downloaded 'stream'")));

        const QString upDir = f.folder("outlive-transfers-up");
        const QString local = f.m_login.filePath("outlived-up.bin");
        // Large enough that the upload is seen under way.
        const QByteArray payload = randomBytes(48 * 1024 * 1024);
        QVERIFY(writeFile(local, payload));
        QVERIFY(writeFile(upDir + "/outlived-up.bin", "old"));
        browser = f.open();
        QCoro::waitFor(browser->navigate(upDir));
        browser->uploadFile(local);
        QDeadlineTimer deadline(hang);
        while (entries(upDir).size() < 2 && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::usleep(500);
        }
        QCOMPARE(entries(upDir).size(), 2); // the remote staging file beside the target
        browser.reset();
        QTRY_COMPARE_WITH_TIMEOUT(entries(upDir), QStringList{"outlived-up.bin"}, hang);
        QCOMPARE(readFile(upDir + "/outlived-up.bin"), payload);
        QVERIFY(!consoleHas(LogCategory::activity, QStringLiteral("Uploaded 'outlived-up.bin'")));
        QFile::remove(local);
        QFile::remove(target);
    }

    // A cancelled download leaves no file and the existing one untouched; a cancelled upload
    // Of two listings started one after the other, the later one decides, whichever ends first.
    void newerListingWins()
    {
        const QString large = f.m_tree + "/large";
        const QString small = f.folder("small");
        QVERIFY(writeFile(small + "/only", "x"));
        SFTPBrowser *browser = &f.browser();
        for (int round = 0; round < 3; ++round) {
            auto first = browser->navigate(large);
            auto second = browser->navigate(small);
            QCoro::waitFor(first);
            QCoro::waitFor(second);
            QCOMPARE(browser->currentPath(), small);
            QCOMPARE(browser->items().size(), 1);
            QVERIFY(!browser->isLoading());
        }
    }

    // A refused host lists nothing; a host whose key is not in the known-hosts file is refused
    // by ssh itself and never added.
    void hostKeyTrust()
    {
        SFTPBrowser::Environment e = f.environment();
        e.verifyHostTrust = refused;
        auto browser = f.open(f.session(), e);
        QCOMPARE(browser->connectionState(), SFTPBrowser::ConnectionState::cancelled);
        QCOMPARE(browser->lastError(), QStringLiteral("Connection cancelled \u2014 host not trusted."));
        QVERIFY(browser->items().isEmpty());

        const QString emptyKnownHosts = f.m_login.filePath("empty_known_hosts");
        QVERIFY(writeFile(emptyKnownHosts, {}, 0600));
        e = f.environment();
        e.knownHostsPath = emptyKnownHosts;
        Session other = f.session();
        other.username = QStringLiteral("nobody-here"); // its own control socket
        browser = f.open(other, e);
        QVERIFY(browser->lastError()->contains("exit 255"));
        QVERIFY(browser->lastError()->contains("Host key verification failed"));
        QCOMPARE(readFile(emptyKnownHosts), QByteArray());
    }

    // Any failed navigation leaves the last listing but none of its folder sizes, and writes
    // the failure to the console; a relative path is never listed from the remote home.
    void failedNavigationDropsSizesAndLogs_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing folder") << f.m_tree + "/missing" << "SSH command failed (exit 1)";
        QTest::newRow("relative path") << "etc" << "the path is not absolute.";
    }
    void failedNavigationDropsSizesAndLogs()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        SFTPBrowser *browser = &f.browser();
        QCoro::waitFor(browser->navigate(QStringLiteral("/")));
        QVERIFY(browser->folderSizes().contains(QStringLiteral("/etc")));
        const QList<SFTPItem> before = browser->items();
        QCoro::waitFor(browser->navigate(path));
        QVERIFY(browser->lastError()->startsWith("Failed to list '" + path + "': " + reason));
        QVERIFY(!browser->isLoading());
        QCOMPARE(browser->items(), before);
        QCOMPARE(browser->currentPath(), QStringLiteral("/"));
        QVERIFY(browser->folderSizes().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(consoleHas(LogCategory::error, "SFTP navigate '" + path + "' failed: " + reason), hang);
    }

    // A key the server accepts but that opens only with its passphrase: the browser says so in
    // the words the probes and tunnels use, tells whoever keeps the session's dot, and offers no
    // sudo for what is ssh's refusal, not the file's.
    void keyThatNeedsItsPassphraseIsSaidSo()
    {
        const QString key = test::makeLockedKey(f.m_sshd.directory() + QStringLiteral("/authorized_keys"));
        QVERIFY(!key.isEmpty());

        SFTPBrowser::Environment e = f.environment();
        e.leadingOptions = {"-F", "/dev/null", "-o", "ControlMaster=no", "-o", "ControlPath=none", "-o", "IdentityAgent=none",
                            "-o", "IdentitiesOnly=yes", "-i", key};
        QList<ConnectivityFailureCause> told;
        e.sshFailed = [&told](const Session &, ConnectivityFailureCause cause) { told << cause; };
        auto browser = f.open(f.session(), e);
        QCoro::waitFor(browser->navigate(f.m_tree));
        QCOMPARE(browser->lastError(),
                 "Failed to list '" + f.m_tree
                     + "': SSH key needs its passphrase (127.0.0.1). Add the key to the agent (ssh-add), or open a "
                       "terminal to the host: its connection is then shared.");
        QVERIFY(!told.isEmpty());
        QVERIFY(std::all_of(told.cbegin(), told.cend(),
                            [](ConnectivityFailureCause c) { return c == ConnectivityFailureCause::keyNeedsPassphrase; }));

        QCoro::waitFor(browser->openItem(itemFor(f.m_tree + "/a.txt")));
        QVERIFY(browser->lastError()->contains("SSH key needs its passphrase"));
        QVERIFY(!browser->permissionDeniedItem());

        // A folder download's exit line carries ssh's own status and words, not the advice the
        // user is shown.
        SFTPItem folder = itemFor(f.m_tree);
        folder.isDirectory = true;
        QSignalSpy finished(browser.get(), &SFTPBrowser::transferFinished);
        browser->downloadItem(folder, f.m_login.filePath("refused-folder"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, hang);
        QVERIFY(!finished[0][1].toBool());
        QVERIFY2(finished[0][2].toString().contains("SSH key needs its passphrase"), qPrintable(finished[0][2].toString()));
        QTRY_VERIFY2_WITH_TIMEOUT(consoleHas(LogCategory::info, "[tar-download.exit] ssh=255 tar="),
                                  qPrintable(tarExitLines()), hang);
        const QList<LogMessage> &logs = AppLogger::shared().logs();
        const auto line = std::find_if(logs.crbegin(), logs.crend(),
                                       [](const LogMessage &m) { return m.text.startsWith("[tar-download.exit]"); });
        QVERIFY2(line->text.contains(" sshStderr=") && !line->text.contains("needs its passphrase")
                     && line->text.contains("Permission denied"),
                 qPrintable(line->text));
    }

    // A host or user that could be read as an option never reaches the trust question, and no
    // ssh is started with it; spaces around a saved host are left out of both.
    void hostileLoginIsRefusedBeforeSsh()
    {
        QList<QString> asked;
        SFTPBrowser::Environment e = f.environment();
        e.verifyHostTrust = [&asked](HostName host, PortNumber port, EnvironmentID environment) {
            asked << host.text();
            return trusted(std::move(host), port, environment);
        };
        Session hostileHost = f.session();
        hostileHost.host = QStringLiteral("-oProxyCommand=touch /tmp/x");
        auto browser = f.open(hostileHost, e);
        QCOMPARE(browser->connectionState(), SFTPBrowser::ConnectionState::cancelled);
        QCOMPARE(browser->lastError(), QStringLiteral("The host must not start with \"-\"."));
        QCOMPARE(browser->transport().error().description(), QStringLiteral("The host must not start with \"-\"."));

        Session hostileUser = f.session();
        hostileUser.username = QStringLiteral("-oProxyCommand=touch");
        browser = f.open(hostileUser, e);
        QCOMPARE(browser->connectionState(), SFTPBrowser::ConnectionState::cancelled);
        QCOMPARE(browser->transport().error().description(), QStringLiteral("The user must not start with \"-\"."));
        QCOMPARE(browser->lastError(), QStringLiteral("The user must not start with \"-\"."));
        QVERIFY(browser->items().isEmpty());
        QVERIFY(asked.isEmpty());

        const QString dir = f.folder("spaced");
        QVERIFY(writeFile(dir + "/here", "x"));
        Session spaced = f.session();
        spaced.host = QStringLiteral(" ") + spaced.host + QStringLiteral(" ");
        browser = f.open(spaced, e);
        QCOMPARE(asked, QList<QString>{f.session().host});
        QCOMPARE(browser->transport()->chain.first().host.text(), f.session().host);
        QCOMPARE(browser->connectionState(), SFTPBrowser::ConnectionState::ready);
        QCoro::waitFor(browser->navigate(dir));
        QCOMPARE(browser->lastError(), std::nullopt);
        QCOMPARE(browser->items().size(), 1);
    }

    // On a PROD host every change passes the gate first; a refusal changes nothing and is
    // audited once.
    void prodChangesPassTheGate()
    {
        const QString dir = f.folder("prod");
        QVERIFY(writeFile(dir + "/keep", "x"));
        Session s = f.session();
        s.environment = EnvironmentID::prod;
        SFTPBrowser::Environment e = f.environment();
        bool allow = false;
        e.prodGate = [this, &allow](Session) -> QCoro::Task<bool> {
            ++f.m_prodGateCalls;
            co_return allow;
        };
        auto browser = f.open(s, e);
        QCoro::waitFor(browser->navigate(dir));
        const qsizetype denied = f.auditCount("file_deleted", AuditResult::denied);
        QCoro::waitFor(browser->deleteItem(itemFor(dir + "/keep")));
        QCOMPARE(*browser->lastError(), QStringLiteral("Delete failed: PROD authentication required"));
        QVERIFY(QFileInfo::exists(dir + "/keep"));
        QCOMPARE(f.auditCount("file_deleted", AuditResult::denied), denied + 1);
        QCoro::waitFor(browser->createFolder("new"));
        QVERIFY(!QFileInfo::exists(dir + "/new"));
        QCOMPARE(f.m_prodGateCalls, 2);
        // A drag out of a PROD browser without PROD access brings nothing down, and says so.
        SFTPDragStaging drag(*browser, {itemFor(dir + "/keep")});
        drag.start();
        QTRY_VERIFY_WITH_TIMEOUT(drag.isFinished(), hang);
        QCOMPARE(drag.error(), std::optional(QStringLiteral("PROD authentication required")));
        QVERIFY(drag.urls().isEmpty());
        const auto warned = [&] {
            const QList<LogMessage> &logs = AppLogger::shared().logs();
            return std::any_of(logs.cbegin(), logs.cend(), [&](const LogMessage &m) {
                return m.source == LogSource::security && m.category == LogCategory::warning
                    && m.text == "PROD drag blocked for '" + s.host + "' \u2014 recent auth required.";
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(warned(), hang);
        f.m_prodGateCalls = 2;

        allow = true;
        QCoro::waitFor(browser->renameItem(itemFor(dir + "/keep"), "kept"));
        QVERIFY(QFileInfo::exists(dir + "/kept"));
        QCOMPARE(f.m_prodGateCalls, 3);
    }

    // A drag whose download ssh ends without a word (file or folder) fails as a drag-out: the
    // browser's banner and the drag say so, and nothing is offered.
    void silentDragFailureIsNamed()
    {
        const QString dir = f.folder("silent");
        QVERIFY(writeFile(dir + "/quiet.txt", "x"));
        QVERIFY(QDir().mkpath(dir + "/quiet folder"));
        QVERIFY(writeFile(dir + "/quiet folder/inside", "y"));
        // The host ends every command naming the quiet items with status 1 and no output.
        const QString force = f.m_login.filePath("force-command.sh");
        QVERIFY(writeFile(force, "#!/bin/sh\ncase \"$SSH_ORIGINAL_COMMAND\" in *quiet*) exit 1;; esac\n"
                                 "exec /bin/sh -c \"$SSH_ORIGINAL_COMMAND\"\n"));
        QVERIFY(QFile::setPermissions(force, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QStringList plain{QStringLiteral("UsePAM no"), QStringLiteral("SetEnv SHLVL=1")};
        f.m_sshd.setExtraConfig(plain + QStringList{QStringLiteral("Match all"), QStringLiteral("ForceCommand ") + force});
        auto restored = qScopeGuard([this, plain] {
            f.m_sshd.setExtraConfig(plain);
            QVERIFY(f.m_sshd.restart());
        });
        const auto restarted = f.m_sshd.restart();
        QVERIFY2(restarted, errorText(restarted));

        auto browser = f.open();
        SFTPItem folder = itemFor(dir + "/quiet folder");
        folder.isDirectory = true;
        for (const SFTPItem &item : {itemFor(dir + "/quiet.txt"), folder}) {
            SFTPDragStaging drag(*browser, {item});
            drag.start();
            QTRY_VERIFY_WITH_TIMEOUT(drag.isFinished(), hang);
            QCOMPARE(drag.error(), std::optional(QStringLiteral("ssh drag-out failed")));
            QVERIFY(drag.urls().isEmpty());
            QTRY_COMPARE_WITH_TIMEOUT(browser->lastError(), std::optional(QStringLiteral("Download failed: ssh drag-out failed")),
                                      hang);
        }
        // The browser's own download of the same file keeps its own words.
        QSignalSpy finished(browser.get(), &SFTPBrowser::transferFinished);
        browser->downloadItem(itemFor(dir + "/quiet.txt"), f.m_login.filePath("quiet.txt"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, hang);
        QCOMPARE(finished[0][2].toString(), QStringLiteral("ssh download failed"));
        // So does its download of the folder through tar: ssh is judged before the local tar,
        // which found no archive in the empty stream. The exit line shows ssh said nothing.
        const qsizetype exits = tarExitMessages().size();
        browser->downloadItem(folder, f.m_login.filePath("quiet folder"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, hang);
        QCOMPARE(finished[1][2].toString(), QStringLiteral("ssh tar-download failed"));
        QTRY_VERIFY_WITH_TIMEOUT(tarExitMessages().size() > exits, hang);
        static const QRegularExpression silentSsh(
            QStringLiteral("^\\[tar-download\\.exit\\] ssh=1 tar=\\d+ sshStderr=<empty> tarStderr="));
        QVERIFY2(tarExitMessages().at(exits).contains(silentSsh), qPrintable(tarExitMessages().at(exits)));
        QVERIFY(!QFileInfo::exists(f.m_login.filePath("quiet folder")));
    }

    // A drag's downloads (file and folder) log in by keys only: the stored password is not
    // looked up for them, and their askpass lines carry the drag's own label.
    void dragDownloadsNeverUseTheStoredPassword()
    {
        const QString dir = f.folder("drag-keys");
        QVERIFY(writeFile(dir + "/note.txt", "remote text"));
        QVERIFY(QDir().mkpath(dir + "/box"));
        QVERIFY(writeFile(dir + "/box/inside", "y"));
        SFTPBrowser::Environment e = f.environment();
        auto lookups = std::make_shared<int>(0);
        e.resolvePassword = [lookups](Session) -> QCoro::Task<QString> {
            ++*lookups;
            co_return QStringLiteral("stored-secret");
        };
        auto browser = f.open(f.session(), e);
        QCoro::waitFor(browser->navigate(dir));
        const int before = *lookups;
        QVERIFY(before > 0);
        SFTPItem folder = itemFor(dir + "/box");
        folder.isDirectory = true;
        SFTPDragStaging drag(*browser, {itemFor(dir + "/note.txt"), folder});
        drag.start();
        QTRY_VERIFY_WITH_TIMEOUT(drag.isFinished(), hang);
        QCOMPARE(drag.error(), std::nullopt);
        QCOMPARE(drag.urls().size(), 2);
        QCOMPARE(readFile(drag.urls()[0].toLocalFile()), QByteArray("remote text"));
        QCOMPARE(readFile(drag.urls()[1].toLocalFile() + "/inside"), QByteArray("y"));
        QCOMPARE(*lookups, before);
        const QString keyOnly = u'[' + QStringLiteral("sftp-drag[") + f.session().host
            + QStringLiteral("]] AskpassProvider.build \u2014 authMode=key-only(no-askpass)");
        const QList<LogMessage> &logs = AppLogger::shared().logs();
        QVERIFY(std::any_of(logs.cbegin(), logs.cend(), [&](const LogMessage &m) { return m.text.startsWith(keyOnly); }));
    }
};

OBRE_TEST(SFTPBrowserSshdTest)

class SFTPTransferSshdTest : public QObject {
    Q_OBJECT

    SftpFixture f;

private slots:
    void initTestCase() { f.start(); }
    void cleanupTestCase() { f.stop(); }

    // Both directions stream, report progress up to the whole size and replace the target.
    void uploadAndDownloadWithProgress()
    {
        const QString dir = f.folder("transfer");
        const QString local = f.m_login.filePath("-up load 'it'.bin");
        const QByteArray payload = randomBytes(24 * 1024 * 1024);
        QVERIFY(writeFile(local, payload));
        QVERIFY(writeFile(dir + "/-up load 'it'.bin", "old"));
        SFTPBrowser *browser = &f.browser();
        QCoro::waitFor(browser->navigate(dir));
        QSignalSpy progress(browser, &SFTPBrowser::transferProgress);
        QSignalSpy finished(browser, &SFTPBrowser::transferFinished);
        const QUuid up = browser->uploadFile(local);
        QVERIFY(browser->isTransferring());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, hang);
        QCOMPARE(finished[0][0].toUuid(), up);
        QVERIFY2(finished[0][1].toBool(), qPrintable(finished[0][2].toString()));
        QCOMPARE(progress.last()[1].toLongLong(), payload.size());
        QCOMPARE(progress.last()[2].toLongLong(), payload.size());
        QCOMPARE(readFile(dir + "/-up load 'it'.bin"), payload);
        QCOMPARE(entries(dir).size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(browser->items().size() == 1 && browser->items().first().size == payload.size(), hang);

        const QString target = f.m_login.filePath("down.bin");
        QVERIFY(writeFile(target, "existing"));
        const QUuid down = browser->downloadItem(browser->items().first(), target);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, hang);
        QCOMPARE(finished[1][0].toUuid(), down);
        QVERIFY2(finished[1][1].toBool(), qPrintable(finished[1][2].toString()));
        QCOMPARE(readFile(target), payload);
        QCOMPARE(progress.last()[1].toLongLong(), payload.size());
        // Each transfer child leaves its exit line, the download its command line before it.
        QTRY_VERIFY_WITH_TIMEOUT(consoleHas(LogCategory::info, "[upload.exit] exitCode=0 local='" + local + "' stderr=<empty>"), hang);
        QTRY_VERIFY_WITH_TIMEOUT(consoleHas(LogCategory::info, "[download.audit] exec="), hang);
        // Its command line ends in the last three ssh arguments, each pair split by " ⎯ ".
        {
            const QList<LogMessage> &logs = AppLogger::shared().logs();
            const auto audit = std::find_if(logs.crbegin(), logs.crend(), [](const LogMessage &m) {
                return m.text.startsWith("[download.audit] exec=");
            });
            QVERIFY(audit != logs.crend());
            const QString tail = QStringLiteral(" argv-tail=-- \u23AF ") + f.session().username
                + QStringLiteral("@127.0.0.1 \u23AF cat -- '") + dir
                + QStringLiteral("/-up load '\\''it'\\''.bin' local='");
            QVERIFY2(audit->text.contains(tail), qPrintable(audit->text));
        }
        QTRY_VERIFY_WITH_TIMEOUT(consoleHas(LogCategory::info, QStringLiteral("[download.exit] exitCode=0 localBytesWritten=%1 stderr=<empty>").arg(payload.size())), hang);
        QVERIFY(!browser->isTransferring());
        // The end stays in view until dismissed; an error takes its place.
        QCOMPARE(browser->lastCompletion(), "Downloaded '-up load 'it'.bin' from 127.0.0.1");
        QCoro::waitFor(browser->navigate(dir + "/missing"));
        QCOMPARE(browser->lastCompletion(), std::nullopt);
        QCOMPARE(f.auditCount("file_uploaded", AuditResult::success), 1);
        QCOMPARE(f.auditCount("file_downloaded", AuditResult::success), 1);
    }

    // A folder comes down through tar whole: hostile names, nesting, an empty folder and a
    // link as a link, owned by this user. A destination that exists already is never merged
    // into: the download fails and leaves it as it was.
    void foldersDownloadThroughTar()
    {
        const QString dir = f.folder("tar source");
        const QString top = dir + "/-conf 'dir'";
        QVERIFY(QDir().mkpath(top + "/nested/empty"));
        for (const QString &name : hostileFileNames())
            QVERIFY(writeFile(top + "/nested/" + name, name.toUtf8(), 0640));
        QVERIFY(writeFile(top + "/run.sh", "#!/bin/sh\n", 0755));
        QVERIFY(QFile::link("run.sh", top + "/link"));
        // Far more than a pipe holds: the local tar must read while ssh still writes.
        const QByteArray big(4 << 20, 'b');
        QVERIFY(writeFile(top + "/big.bin", big));
        SFTPBrowser *browser = &f.browser();
        QCoro::waitFor(browser->navigate(dir));
        QCOMPARE(browser->items().size(), 1);
        const SFTPItem folder = browser->items().first();
        QVERIFY(folder.isDirectory);

        QSignalSpy finished(browser, &SFTPBrowser::transferFinished);
        const QString target = f.m_login.filePath("fetched");
        browser->downloadItem(folder, target);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, hang);
        QVERIFY2(finished[0][1].toBool(), qPrintable(finished[0][2].toString()));
        for (const QString &name : hostileFileNames())
            QCOMPARE(readFile(target + "/nested/" + name), name.toUtf8());
        QVERIFY(QFileInfo(target + "/nested/empty").isDir());
        QVERIFY(QFileInfo(target + "/run.sh").isExecutable());
        QCOMPARE(QFileInfo(target + "/link").symLinkTarget(), QFileInfo(target + "/run.sh").absoluteFilePath());
        QCOMPARE(QFileInfo(target).ownerId(), ::getuid());
        QCOMPARE(readFile(target + "/big.bin"), big);
        // Nothing of the unpacking folder stays beside it, nor the pipe the archive came through.
        QCOMPARE(entries(f.m_login.folder()).filter("obre").size(), 0);
        QCOMPARE(entries(localfiles::stagingFolder()).filter(".pipe"), QStringList());
        // Console lines land on a later turn.
        QTRY_VERIFY2_WITH_TIMEOUT(
            consoleHas(LogCategory::info, "[tar-download.exit] ssh=0 tar=0 sshStderr=<empty> tarStderr=<empty>"),
            qPrintable(tarExitLines()), hang);
        // The archive is asked for with the transport's own tar stream: the folder's parent and
        // its name, each quoted.
        const QString tarWord =
            QString("\u300ctar -c -C %1 -- %2\u300d").arg(shellQuoted(dir), shellQuoted("-conf 'dir'"));
        const QList<LogMessage> &logs = AppLogger::shared().logs();
        QVERIFY(std::any_of(logs.cbegin(), logs.cend(), [&](const LogMessage &m) {
            return m.text.startsWith("[transport-audit cmd] ") && m.text.endsWith(tarWord);
        }));

        const QString existing = f.m_login.filePath("occupied");
        QVERIFY(QDir().mkpath(existing + "/-conf 'dir'"));
        QVERIFY(writeFile(existing + "/mine.txt", "mine"));
        browser->downloadItem(folder, existing);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, hang);
        QVERIFY(!finished[1][1].toBool());
        QVERIFY2(finished[1][2].toString().contains("could not be put in place"), qPrintable(finished[1][2].toString()));
        QVERIFY(browser->lastError()->startsWith("Download failed: "));
        QCOMPARE(entries(existing), QStringList({"-conf 'dir'", "mine.txt"}));
        QCOMPARE(entries(f.m_login.folder()).filter("obre").size(), 0);
        QCOMPARE(f.auditCount("file_downloaded", AuditResult::failure), 1);

        // Into folders that do not exist yet: they are made first.
        const QString deeper = f.m_login.filePath("not/yet/there/fetched");
        browser->downloadItem(folder, deeper);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 3, hang);
        QVERIFY2(finished[2][1].toBool(), qPrintable(finished[2][2].toString()));
        QCOMPARE(readFile(deeper + "/run.sh"), QByteArray("#!/bin/sh\n"));
        QCOMPARE(entries(f.m_login.filePath("not/yet/there")), QStringList({"fetched"}));

        // Gone on the host after it was listed: the remote tar's complaint is the failure. The
        // local tar has read the stream as it came (an archive with nothing in it) and ended.
        QVERIFY(QDir(top).removeRecursively());
        browser->downloadItem(folder, f.m_login.filePath("vanished"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 4, hang);
        QVERIFY(!finished[3][1].toBool());
        QVERIFY2(finished[3][2].toString().contains("-conf 'dir'"), qPrintable(finished[3][2].toString()));
        QTRY_VERIFY2_WITH_TIMEOUT(consoleHas(LogCategory::info, "[tar-download.exit] ssh=2 tar=0 sshStderr=tar: "),
                                  qPrintable(tarExitLines()), hang);
        QVERIFY(!QFileInfo::exists(f.m_login.filePath("vanished")));
        QCOMPARE(entries(f.m_login.folder()).filter("obre").size(), 0);
    }

    // What the remote side complained of in a download that still worked (tar skips a
    // socket, warns and ends with 0) stays in the exit line.
    void tarExitLineKeepsTheWarningsOfADownloadThatWorked()
    {
        const QString top = f.folder("tar warnings/with socket");
        QVERIFY(writeFile(top + "/kept.txt", "kept"));
        QLocalServer socket;
        QVERIFY(socket.listen(top + "/live.sock"));
        SFTPBrowser *browser = &f.browser();
        QCoro::waitFor(browser->navigate(f.m_tree + "/tar warnings"));
        QCOMPARE(browser->items().size(), 1);
        QSignalSpy finished(browser, &SFTPBrowser::transferFinished);
        const QString target = f.m_login.filePath("with socket");
        browser->downloadItem(browser->items().first(), target);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, hang);
        QVERIFY2(finished[0][1].toBool(), qPrintable(finished[0][2].toString()));
        QCOMPARE(readFile(target + "/kept.txt"), QByteArray("kept"));
        QTRY_VERIFY_WITH_TIMEOUT(consoleHas(LogCategory::info, "[tar-download.exit] ssh=0 tar=0 sshStderr=tar: "), hang);
        const QList<LogMessage> &logs = AppLogger::shared().logs();
        const auto line = std::find_if(logs.crbegin(), logs.crend(), [](const LogMessage &m) {
            return m.text.startsWith("[tar-download.exit] ssh=0 tar=0 sshStderr=tar: ");
        });
        QVERIFY2(line->text.contains("socket ignored") && line->text.endsWith(" tarStderr=<empty>"), qPrintable(line->text));
    }

    // A local tar that refuses the stream fails the download with its own words and status
    // (ssh's stream was fine); its exit line says so.
    void localTarFailureIsToldInItsOwnWords()
    {
        const QString top = f.folder("tar refused/kept");
        QVERIFY(writeFile(top + "/kept.txt", "kept"));
        SFTPBrowser *browser = &f.browser();
        QCoro::waitFor(browser->navigate(f.m_tree + "/tar refused"));
        QCOMPARE(browser->items().size(), 1);
        // GNU tar takes extra options from its environment: the local one inherits ours.
        qputenv("TAR_OPTIONS", "--obre-no-such-option");
        const auto restore = qScopeGuard([] { qunsetenv("TAR_OPTIONS"); });
        QSignalSpy finished(browser, &SFTPBrowser::transferFinished);
        browser->downloadItem(browser->items().first(), f.m_login.filePath("refused"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, hang);
        QVERIFY(!finished[0][1].toBool());
        QCOMPARE(finished[0][2].toString().section('\n', 0, 0), "/usr/bin/tar: unrecognized option '--obre-no-such-option'");
        // ssh ended by itself or was stopped for the tar that gave up first: either way it said nothing.
        QTRY_VERIFY2_WITH_TIMEOUT(
            tarExitLines().contains(" tar=64 sshStderr=<empty> tarStderr=/usr/bin/tar: unrecognized option"),
            qPrintable(tarExitLines()), hang);
        QVERIFY(!QFileInfo::exists(f.m_login.filePath("refused")));
    }

    // A long complaint of the remote tar is cut to its first 256 characters in the exit line;
    // the failure the user sees carries it whole.
    void longTarComplaintIsCutOnlyInTheExitLine()
    {
        const QString dir = f.folder("tar long complaint");
        const QString name(200, u'n');
        QVERIFY(QDir().mkpath(dir + '/' + name));
        SFTPBrowser *browser = &f.browser();
        QCoro::waitFor(browser->navigate(dir));
        QCOMPARE(browser->items().size(), 1);
        QVERIFY(QDir(dir + '/' + name).removeRecursively());
        const qsizetype before = tarExitMessages().size();
        QSignalSpy finished(browser, &SFTPBrowser::transferFinished);
        browser->downloadItem(browser->items().first(), f.m_login.filePath("long complaint"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, hang);
        QVERIFY(!finished[0][1].toBool());
        const QString failure = finished[0][2].toString();
        // GNU tar names the folder, then says it gives up: both lines reach the user.
        QVERIFY2(failure.contains(name) && failure.contains("previous errors") && failure.size() > 256,
                 qPrintable(failure));
        QTRY_VERIFY_WITH_TIMEOUT(tarExitMessages().size() > before, hang);
        const QString line = tarExitMessages().last();
        const qsizetype start = line.indexOf(" sshStderr=") + 11;
        const qsizetype end = line.lastIndexOf(" tarStderr=");
        QVERIFY2(start > 10 && end > start, qPrintable(line));
        const QString shown = line.mid(start, end - start);
        QCOMPARE(shown.size(), 256);
        QVERIFY2(failure.contains(shown), qPrintable(line));
    }

    // leaves the remote file as it was and no staging file behind.
    void cancelledTransfersChangeNothing()
    {
        const QString dir = f.folder("cancel");
        const QString pipe = dir + "/stream";
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        SFTPBrowser *browser = &f.browser();
        QSignalSpy progress(browser, &SFTPBrowser::transferProgress);
        QSignalSpy finished(browser, &SFTPBrowser::transferFinished);
        const QString target = f.m_login.filePath("kept.bin");
        QVERIFY(writeFile(target, "keep me"));
        const QUuid down = browser->downloadItem(itemFor(pipe), target);
        PipeWriter writer;
        QVERIFY(writer.open(pipe));
        QVERIFY(writer.write(randomBytes(64 * 1024)));
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty(), hang);
        browser->cancelTransfer(down);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, hang);
        QVERIFY(!finished[0][1].toBool());
        QCOMPARE(readFile(target), QByteArray("keep me"));
        QCOMPARE(QDir(f.m_login.folder()).entryList({"*.part"}, QDir::Files | QDir::Hidden), QStringList());

        // A sparse 4 GiB file takes long enough to cancel mid-way.
        const QString big = f.m_login.filePath("big.bin");
        QFile sparse(big);
        QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(qint64(4) << 30));
        sparse.close();
        QVERIFY(writeFile(dir + "/big.bin", "original"));
        QCoro::waitFor(browser->navigate(dir));
        progress.clear();
        const QUuid up = browser->uploadFile(big);
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty(), hang);
        browser->cancelTransfer(up);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, hang);
        QVERIFY(!finished[1][1].toBool());
        QCOMPARE(readFile(dir + "/big.bin"), QByteArray("original"));
        QTRY_COMPARE_WITH_TIMEOUT(QDir(dir).entryList(QStringList(QStringLiteral("*.part")), QDir::Files | QDir::Hidden).size(), 0, hang);
        QFile::remove(big);
    }

    // The connection dies mid-transfer: a failure, never a success, and nothing replaced.
    void droppedConnectionIsAFailure()
    {
        const QString dir = f.folder("drop");
        const QString pipe = dir + "/stream";
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString target = f.m_login.filePath("dropped.bin");
        QVERIFY(writeFile(target, "before"));
        {
            auto browser = f.open();
            QSignalSpy progress(browser.get(), &SFTPBrowser::transferProgress);
            QSignalSpy finished(browser.get(), &SFTPBrowser::transferFinished);
            browser->downloadItem(itemFor(pipe), target);
            PipeWriter writer;
            QVERIFY(writer.open(pipe));
            QVERIFY(writer.write(randomBytes(64 * 1024)));
            QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty(), hang);
            f.m_sshd.stop();
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, hang);
            QVERIFY(!finished[0][1].toBool());
            QVERIFY(browser->lastError()->startsWith("Download failed: "));
            QCOMPARE(readFile(target), QByteArray("before"));
        }
        const auto restarted = f.m_sshd.start();
        QVERIFY2(restarted, errorText(restarted));
        QCOMPARE(QDir(f.m_login.folder()).entryList({"*.part"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // Names of 255 bytes (the most a file system takes), one byte or two per character, go
    // both ways: the hidden partial names beside them stay within the limit. A destination
    // that cannot be written is told as a local write failure.
    void longestNamesTransfer()
    {
        const QString dir = f.folder("long names");
        const QString back = f.folder("long names back");
        const QStringList names{QString(251, QLatin1Char('n')) + ".bin", QString(127, QChar(0xE9)) + "x"};
        SFTPBrowser *browser = &f.browser();
        QSignalSpy finished(browser, &SFTPBrowser::transferFinished);
        const QString local = f.m_login.filePath("long");
        QVERIFY(QDir().mkpath(local));
        for (const QString &name : names) {
            QCOMPARE(name.toUtf8().size(), 255);
            QVERIFY(writeFile(dir + "/" + name, name.toUtf8()));
            browser->downloadItem(itemFor(dir + "/" + name), local + "/" + name);
            QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), hang);
            QVERIFY2(finished.last()[1].toBool(), qPrintable(finished.last()[2].toString()));
            QCOMPARE(readFile(local + "/" + name), name.toUtf8());
            finished.clear();
        }
        QCoro::waitFor(browser->navigate(back));
        for (const QString &name : names) {
            browser->uploadFile(local + "/" + name);
            QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), hang);
            QVERIFY2(finished.last()[1].toBool(), qPrintable(finished.last()[2].toString()));
            QCOMPARE(readFile(back + "/" + name), name.toUtf8());
            finished.clear();
        }
        QCOMPARE(entries(local).size(), 2);
        QCOMPARE(entries(back).size(), 2);

        const QString nowhere = f.m_login.filePath("no such folder/" + names[0]);
        browser->downloadItem(itemFor(dir + "/" + names[0]), nowhere);
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), hang);
        QVERIFY(!finished.last()[1].toBool());
        QCOMPARE(*browser->lastError(), "Download failed: Could not write the local file '" + nowhere
                                            + "': No such file or directory");
    }

    // A downloaded file gets the remote file's permission bits, never setuid, setgid or
    // sticky, and never beyond this user's umask; a link gives what it leads to. Listed items
    // and bare paths (asked on the host) alike.
    void downloadsKeepTheRemoteMode()
    {
        struct Case {
            const char *name;
            int remote;
            int local;     // with umask 022
            int tightened; // with umask 027
        };
        const Case cases[] = {
            {"plain.txt", 0644, 0644, 0640},   {"script.sh", 0755, 0755, 0750}, {"setuid", 04755, 0755, 0750},
            {"shared", 02775, 0755, 0750},     {"sticky", 01777, 0755, 0750},   {"group.conf", 0640, 0640, 0640},
            {"secret.key", 0600, 0600, 0600},  {"odd", 0464, 0444, 0440},
        };
        const QString dir = f.folder("modes");
        for (const Case &c : cases)
            QVERIFY(writeFile(dir + "/" + c.name, c.name, c.remote));
        QVERIFY(QFile::link(dir + "/script.sh", dir + "/link to script"));
        SFTPBrowser *browser = &f.browser();
        QCoro::waitFor(browser->navigate(dir));
        QCOMPARE(browser->items().size(), qsizetype(std::size(cases) + 1));
        QSignalSpy finished(browser, &SFTPBrowser::transferFinished);
        const QString local = f.m_login.filePath("modes");
        QVERIFY(QDir().mkpath(local));
        const auto modeOf = [](const QString &path) {
            struct stat info {};
            return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
        };
        const auto download = [&](const SFTPItem &item, const QString &to) {
            finished.clear();
            browser->downloadItem(item, to);
            if (!QTest::qWaitFor([&] { return !finished.isEmpty(); }, hang))
                return QStringLiteral("no end");
            return finished.last()[1].toBool() ? QString() : finished.last()[2].toString();
        };
        const mode_t before = ::umask(022);
        const auto restore = qScopeGuard([before] { ::umask(before); });
        for (const Case &c : cases) {
            const auto listed = std::find_if(browser->items().cbegin(), browser->items().cend(),
                                             [&](const SFTPItem &item) { return item.name == c.name; });
            QVERIFY(listed != browser->items().cend());
            QCOMPARE(download(*listed, local + "/" + c.name), QString());
            QCOMPARE(readFile(local + "/" + c.name), QByteArray(c.name));
            QVERIFY2(modeOf(local + "/" + c.name) == c.local, c.name);
            QCOMPARE(download(itemFor(dir + "/" + c.name), local + "/asked " + c.name), QString());
            QVERIFY2(modeOf(local + "/asked " + c.name) == c.local, c.name);
        }
        const auto link = std::find_if(browser->items().cbegin(), browser->items().cend(),
                                       [](const SFTPItem &item) { return item.isSymlink; });
        QVERIFY(link != browser->items().cend());
        QCOMPARE(download(*link, local + "/from the link"), QString());
        QCOMPARE(modeOf(local + "/from the link"), 0755);

        ::umask(027);
        for (const Case &c : cases) {
            QCOMPARE(download(itemFor(dir + "/" + c.name), local + "/tight " + c.name), QString());
            QVERIFY2(modeOf(local + "/tight " + c.name) == c.tightened, c.name);
        }
        // A file replaced gets the new mode too.
        QCOMPARE(download(itemFor(dir + "/script.sh"), local + "/plain.txt"), QString());
        QCOMPARE(modeOf(local + "/plain.txt"), 0750);
    }

    // The transfer's ssh dies mid-way without a word: the user is told the connection was
    // lost and nothing saved, never the remote command; the targets stay as they were.
    void interruptedTransferSaysTheConnectionWasLost()
    {
        const QString dir = f.folder("interrupted");
        const QString pipe = dir + "/stream";
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        SFTPBrowser *browser = &f.browser();
        QSignalSpy progress(browser, &SFTPBrowser::transferProgress);
        QSignalSpy finished(browser, &SFTPBrowser::transferFinished);
        const QString target = f.m_login.filePath("interrupted.bin");
        QVERIFY(writeFile(target, "keep me"));
        browser->downloadItem(itemFor(pipe), target);
        PipeWriter writer;
        QVERIFY(writer.open(pipe));
        QVERIFY(writer.write(randomBytes(64 * 1024)));
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty(), hang);
        const QList<qint64> downloading = processesMentioning(pipe);
        QCOMPARE(downloading.size(), 1);
        QCOMPARE(::kill(pid_t(downloading.first()), SIGKILL), 0);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, hang);
        QVERIFY(!finished[0][1].toBool());
        const QString lost = "The connection to " + f.m_sshd.host() + " was lost; nothing was saved.";
        QCOMPARE(*browser->lastError(), "Download failed: " + lost);
        QCOMPARE(finished[0][2].toString(), lost);
        QCOMPARE(readFile(target), QByteArray("keep me"));
        QCOMPARE(QDir(f.m_login.folder()).entryList({"*.part"}, QDir::Files | QDir::Hidden), QStringList());

        const QString big = f.m_login.filePath("interrupted-big.bin");
        QFile sparse(big);
        QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(qint64(4) << 30));
        sparse.close();
        QVERIFY(writeFile(dir + "/interrupted-big.bin", "original"));
        QCoro::waitFor(browser->navigate(dir));
        progress.clear();
        browser->uploadFile(big);
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty(), hang);
        const QList<qint64> uploading = processesMentioning("interrupted-big.bin");
        QCOMPARE(uploading.size(), 1);
        QCOMPARE(::kill(pid_t(uploading.first()), SIGKILL), 0);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, hang);
        QVERIFY(!finished[1][1].toBool());
        QCOMPARE(*browser->lastError(), "Upload failed: " + lost);
        QCOMPARE(readFile(dir + "/interrupted-big.bin"), QByteArray("original"));
        QFile::remove(big);
        releaseReaders(pipe);
    }

    // Many files go through the queue, never more than a few ssh children at once: 2,000
    // small files of one folder as one tar stream, where a file whose target is a folder fails
    // with its own name and the others arrive; then 200 uploads started one by one.
    void manyFilesUploadThroughTheQueue()
    {
        const QString source = f.m_login.filePath("many");
        QVERIFY(QDir().mkpath(source));
        QStringList paths;
        for (int i = 0; i < 2000; ++i) {
            const QString path = source + QStringLiteral("/file %1.txt").arg(i);
            QVERIFY(writeFile(path, QByteArray::number(i).repeated(i % 50 + 1)));
            paths << path;
        }
        const QString dir = f.folder("many up");
        QVERIFY(QDir().mkpath(dir + "/file 7.txt"));
        SFTPBrowser *browser = &f.browser();
        QCoro::waitFor(browser->navigate(dir));
        QSignalSpy finished(browser, &SFTPBrowser::transferFinished);
        const QList<QUuid> ids = browser->uploadFiles(paths);
        QCOMPARE(ids.size(), paths.size());
        qsizetype most = 0;
        QVERIFY(waitUntil([&] {
            most = std::max(most, processesMentioning(dir).size());
            return finished.size() == paths.size();
        }));
        QVERIFY2(most <= SFTPBrowser::transfersInFlight, qPrintable(QString::number(most)));
        QHash<QUuid, std::pair<bool, QString>> outcomes;
        for (const QList<QVariant> &signal : std::as_const(finished))
            outcomes.insert(signal[0].toUuid(), {signal[1].toBool(), signal[2].toString()});
        for (int i = 0; i < paths.size(); ++i) {
            const auto outcome = outcomes.value(ids[i]);
            if (i == 7) {
                QVERIFY(!outcome.first);
                QVERIFY2(outcome.second.startsWith("'file 7.txt': "), qPrintable(outcome.second));
                continue;
            }
            QVERIFY2(outcome.first, qPrintable(outcome.second));
            QCOMPARE(readFile(dir + QStringLiteral("/file %1.txt").arg(i)), QByteArray::number(i).repeated(i % 50 + 1));
        }
        QVERIFY(QFileInfo(dir + "/file 7.txt").isDir());
        QCOMPARE(entries(dir).size(), 2000);
        QTRY_COMPARE_WITH_TIMEOUT(browser->items().size(), 2000, hang);
        // The listing after the uploads keeps the failure in the banner.
        QTRY_VERIFY_WITH_TIMEOUT(!browser->isLoading(), hang);
        QVERIFY2(browser->lastError().value_or("").startsWith("Upload failed: 'file 7.txt': "),
                 qPrintable(browser->lastError().value_or("<none>")));

        const QString single = f.folder("one by one");
        QCoro::waitFor(browser->navigate(single));
        finished.clear();
        QList<QUuid> started;
        for (int i = 0; i < 200; ++i)
            started << browser->uploadFile(paths[i]);
        QTRY_VERIFY_WITH_TIMEOUT(browser->queuedTransferCount() > 0, hang);
        most = 0;
        QVERIFY(waitUntil([&] {
            most = std::max(most, processesMentioning(single).size());
            return finished.size() == started.size();
        }));
        QVERIFY2(most <= SFTPBrowser::transfersInFlight, qPrintable(QString::number(most)));
        for (const QList<QVariant> &signal : std::as_const(finished))
            QVERIFY2(signal[1].toBool(), qPrintable(signal[2].toString()));
        QCOMPARE(entries(single).size(), 200);
        QVERIFY(!browser->isTransferring());
    }

    // A remote command that never ends is stopped by its time-out and reported.
    void hangingCommandEndsByItsTimeOut()
    {
        const QString pipe = f.folder("hang") + "/never";
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        SFTPBrowser::Environment e = f.environment();
        e.commandTimeout = std::chrono::milliseconds(1500);
        auto browser = f.open(f.session(), e);
        QCoro::waitFor(browser->openItem(itemFor(pipe)));
        QCOMPARE(*browser->lastError(),
                 QStringLiteral("Could not open 'never': The remote command did not finish in time and was stopped."));
        QVERIFY(!browser->isLoading());
        QTRY_COMPARE_WITH_TIMEOUT(processesMentioning(pipe), QList<qint64>(), hang);
        releaseReaders(pipe); // lets the remote cat end
    }

    // Closing a browser ends its ssh children at once.
    void closingEndsTheChildren()
    {
        const QString pipe = f.folder("close") + "/never";
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        auto browser = f.open();
        browser->openItem(itemFor(pipe));
        QTRY_VERIFY_WITH_TIMEOUT(!processesMentioning(pipe).isEmpty(), hang);
        browser.reset();
        QTRY_COMPARE_WITH_TIMEOUT(processesMentioning(pipe), QList<qint64>(), hang);
        releaseReaders(pipe);
    }

    // A download of a file that is not there fails with the remote complaint, whole, and
    // leaves no local file; its exit line carries the complaint's first 512 characters.
    void failedDownloadKeepsTheComplaintAndNoFile()
    {
        const QString dir = f.folder("missing-download");
        QString missing = dir;
        for (int i = 0; i < 4; ++i)
            missing += u'/' + QString(150, QChar(u'a' + i));
        QTemporaryDir local;
        QVERIFY(local.isValid());
        const QString target = local.filePath("never.bin");
        SFTPBrowser *browser = &f.browser();
        QSignalSpy finished(browser, &SFTPBrowser::transferFinished);
        browser->downloadItem(itemFor(missing), target);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, hang);
        QVERIFY(!finished[0][1].toBool());
        QCOMPARE(QDir(local.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        const QString error = *browser->lastError();
        QVERIFY2(error.contains(missing) && error.contains(QStringLiteral("No such file or directory")), qPrintable(error));
        const QList<LogMessage> &logs = AppLogger::shared().logs();
        const auto exit = std::find_if(logs.crbegin(), logs.crend(), [](const LogMessage &m) {
            return m.text.startsWith(QStringLiteral("[download.exit] exitCode=1 localBytesWritten="));
        });
        QVERIFY(exit != logs.crend());
        const QString logged = exit->text.mid(exit->text.indexOf(QStringLiteral("stderr=")) + 7);
        QCOMPARE(logged.size(), 512);
        QVERIFY(logged.contains(QStringLiteral("aaaa")));
        QVERIFY(!logged.contains(QStringLiteral("No such file")));
    }

    // Each transfer's end reaches the console: an upload that arrived names the file, the host
    // and its environment; a failed download or upload names the file with the banner's words.
    void transfersTellTheConsole()
    {
        const QString dir = f.folder("console-lines");
        SFTPBrowser *browser = &f.browser();
        QCoro::waitFor(browser->navigate(dir));
        QSignalSpy finished(browser, &SFTPBrowser::transferFinished);
        const QString local = f.m_login.filePath("told 'up'.txt");
        QVERIFY(writeFile(local, "told"));
        // The size the exit lines give, -1 for a file that isn't there.
        QCOMPARE(localfiles::localFileSize(local), 4);
        QCOMPARE(localfiles::localFileSize(f.m_login.filePath("gone.txt")), -1);
        browser->uploadFile(local);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, hang);
        QVERIFY2(finished[0][1].toBool(), qPrintable(finished[0][2].toString()));
        // The console takes its lines on the loop's next turn.
        QTRY_VERIFY_WITH_TIMEOUT(consoleHas(LogCategory::activity, "Uploaded 'told 'up'.txt' to " + f.session().host
                                                                       + " [" + displayName(f.session().environment) + "]"),
                                 hang);

        const QString target = f.m_login.filePath("never-told.bin");
        browser->downloadItem(itemFor(dir + "/absent.bin"), target);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, hang);
        QVERIFY(!finished[1][1].toBool());
        QVERIFY2(browser->lastError()->startsWith("Download failed: "), qPrintable(*browser->lastError()));
        QTRY_VERIFY_WITH_TIMEOUT(
            consoleHas(LogCategory::error, "SFTP download 'absent.bin' failed: " + browser->lastError()->mid(17)), hang);
        QVERIFY(!QFile::exists(target));

        browser->uploadFile(f.m_login.filePath("gone.txt"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 3, hang);
        QVERIFY(!finished[2][1].toBool());
        QVERIFY2(browser->lastError()->startsWith("Upload failed: "), qPrintable(*browser->lastError()));
        QTRY_VERIFY_WITH_TIMEOUT(
            consoleHas(LogCategory::error, "SFTP upload 'gone.txt' failed: " + browser->lastError()->mid(15)), hang);
        QCOMPARE(browser->permissionDeniedItem(), std::nullopt);
        QVERIFY(!browser->isTransferring());
    }
};

OBRE_TEST(SFTPTransferSshdTest)

#include "SFTPBrowserSshdTest.moc"
