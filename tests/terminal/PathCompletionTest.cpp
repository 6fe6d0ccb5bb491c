/*
 * Gives path completion typed text and checks the directories it offers, from canned listing
 * output, a history list, real folders and ssh. Remote listings come back as futures, so the
 * helpers here run the event loop while they wait. In the cases with a live server, test and
 * listing meet at the control socket that TerminalLaunch::controlSocketPath derives from the
 * session. A master outlives the ssh call that made it, so those cases end it on every way out.
 */
#include "terminal/PathCompletion.h"
#include "SshdFixture.h"
#include "TestRegistry.h"
#include "terminal/TerminalLaunch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace obre::PathCompletion;

namespace {

// Two minutes, used both as the limit of the waits and as the time-out handed to most listings.
// Waiting stops as soon as the condition holds, so the length costs time only on failure.
constexpr int listingDeadlineMs = 120000;

// Returns true once the condition holds, false when the deadline has passed. The condition is
// tried before the clock is read, so one that already holds needs no wait.
bool waitForListing(const std::function<bool()> &condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > listingDeadlineMs)
            return false;
        // qWait keeps handling events; with a plain sleep, signals and timers of this thread would
        // not be delivered and the condition might never change.
        QTest::qWait(50);
    }
    return true;
}

// The marker in the result tells a future that gave nothing, by running late or being cancelled,
// from one that gave an empty list, which several cases expect.
QStringList awaitListing(QFuture<QStringList> future)
{
    waitForListing([&] { return future.isFinished(); });
    // Both checks come before result(), which would block on an unfinished future and has nothing
    // to return on one without results.
    return future.isFinished() && future.resultCount() > 0 ? future.result() : QStringList{"<no result>"};
}

QStringList paths(const QList<RemotePathSuggestion> &list)
{
    QStringList out;
    for (const RemotePathSuggestion &s : list)
        out << s.path;
    return out;
}

// Host, port and user must be the fixture's own, since both the login and the control socket path
// are worked out from this session.
Session sessionFor(const test::SshdFixture &sshd)
{
    Session session;
    session.type = SessionType::ssh;
    session.host = sshd.host();
    session.port = sshd.port();
    session.username = sshd.userName();
    return session;
}

} // namespace

// Where the address bar's entries come from when no window model is involved: the listing
// parser, the history fallback, the local disk and a real ssh listing on loopback.
class PathCompletionTest : public QObject {
    Q_OBJECT
private slots:
    void listingOutputBecomesSortedDirectoryPaths_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // Only lines ending in a slash are directories, so syslog and the blank line fall out.
        QTest::newRow("directories only, case-insensitive order")
            << "nginx/\nApache2/\nsyslog\nbeta/\n\n"
            << "/var/log/" << QStringList{"/var/log/Apache2/", "/var/log/beta/", "/var/log/nginx/"};
        QTest::newRow("root") << "usr/\netc/\n"
                              << "/" << QStringList{"/etc/", "/usr/"};
        // The text splits into the directory /var/ and the prefix lo. local/ and Logs/ match in
        // spite of case and lib/ does not; plain byte order would have put Logs/ first.
        QTest::newRow("prefix in any case") << "local/\nLogs/\nlib/\n"
                                            << "/var/lo" << QStringList{"/var/local/", "/var/Logs/"};
        QTest::newRow("single component looks in /") << "home/\n"
                                                     << "~" << QStringList{};
        // A lone slash looks like a directory whose name is empty, and keeping it would offer /x//
        // as a path.
        QTest::newRow("empty name dropped") << "/\n"
                                            << "/x/" << QStringList{};
        // Alpha and alpha compare as equal, so the sort has to be stable to leave them as listed.
        // The next row swaps the input, which rules out a fixed order between capitals and small
        // letters.
        QTest::newRow("names equal but for case keep their order") << "Alpha/\nbeta/\nalpha/\n"
                                                                   << "/" << QStringList{"/Alpha/", "/alpha/", "/beta/"};
        QTest::newRow("the other way round") << "alpha/\nbeta/\nAlpha/\n"
                                             << "/" << QStringList{"/alpha/", "/Alpha/", "/beta/"};
    }

    void listingOutputBecomesSortedDirectoryPaths()
    {
        QFETCH(QString, output);
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        const QuerySplit split = splitQuery(query);
        QCOMPARE(directoriesFromListing(output, split.directory, split.prefix), expected);
    }

    void historyFallback()
    {
        const QStringList stack = {"/srv/app/", "/srv/app/logs/", "/srv/api/"};
        // The entry equal to the typed text is not offered again, and /srv/api/ does not begin
        // with it.
        QCOMPARE(paths(historySuggestions(stack, "/srv/app/")), QStringList{"/srv/app/logs/"});
        // White space around the text is ignored, and the matches stay in the order of the
        // history.
        QCOMPARE(paths(historySuggestions(stack, "  /srv/a ")), stack);
        QVERIFY(historySuggestions(stack, " \n").isEmpty());
        // The history is matched exactly, case included.
        QCOMPARE(paths(historySuggestions({"/ssh", "/ssh/prod/", "/SSH/lab/"}, "/ssh")), QStringList{"/ssh/prod/"});
        QStringList many;
        for (int i = 0; i < 12; ++i)
            many << QStringLiteral("/d%1/").arg(i);
        // Twelve entries match but only the last eight are offered, /d4/ to /d11/; the ones at the
        // front are dropped.
        QCOMPARE(paths(historySuggestions(many, "/d")), many.mid(4));
        const RemotePathSuggestion first = historySuggestions(stack, "/srv/app/").first();
        // The label is the last folder of the path, without its slash.
        QCOMPARE(first, (RemotePathSuggestion{"logs", "/srv/app/logs/", true}));
    }

    void localListingOffersDirectoriesAndLinksToThem()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("beta"));
        QVERIFY(QDir(dir.path()).mkpath("Alpha"));
        // Hidden folders are offered from the local disk, whereas the remote listing further down
        // leaves its .hidden out.
        QVERIFY(QDir(dir.path()).mkpath(".hidden"));
        QFile file(dir.filePath("file.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // A link is judged by its target but offered under its own name: toBeta stays, while the
        // link to a file and the one to nothing are left out.
        QVERIFY(QFile::link(dir.filePath("beta"), dir.filePath("toBeta")));
        QVERIFY(QFile::link(dir.filePath("file.txt"), dir.filePath("toFile")));
        QVERIFY(QFile::link(dir.filePath("gone"), dir.filePath("dangling")));
        const QString base = dir.path() + '/';
        QCOMPARE(paths(listLocalDirectories(base)),
                 (QStringList{base + ".hidden/", base + "Alpha/", base + "beta/", base + "toBeta/"}));
        QVERIFY(listLocalDirectories(base + "missing/").isEmpty());
        // The tilde has to stand for the home folder; an empty list is accepted only if that
        // folder is empty.
        QVERIFY(!listLocalDirectories("~/").isEmpty() || QDir::home().isEmpty());
    }

    // The listing rides on a master a terminal set up: without any key of its own it still
    // lists, through the shared control socket. Once the server is gone it lists nothing.
    void liveListingReusesTheMasterThenListsNothingWhenUnreachable()
    {
        test::SshdFixture sshd;
        const auto started = sshd.start();
        QVERIFY2(started, qPrintable(started ? QString() : started.error()));
        QTemporaryDir dir;
        // The quote in it's has to survive the shell on the remote side, both in a listed name and
        // in the directory asked for.
        for (const char *name : {"nginx", "Apache2", "it's/inner", ".hidden"})
            QVERIFY(QDir(dir.path()).mkpath(name));
        QFile file(dir.filePath("syslog"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        const Session session = sessionFor(sshd);
        const QString socket = TerminalLaunch::controlSocketPath(session);
        QStringList master = sshd.sshBaseArguments();
        // These two calls drop whatever sshBaseArguments() puts last, so a change at the end of
        // that list changes what is removed here.
        master.removeLast();
        master.removeLast();
        master += sshd.sshKeyArguments();
        // With -f and -N ssh logs in, runs no command and moves to the background, and
        // ControlPersist keeps it there without a client. The started process therefore exits with
        // 0 once the login is done, which is what the wait below relies on.
        master += {"-o", "ControlMaster=yes",          "-o", "ControlPath=" + socket,
                   "-o", "ControlPersist=yes",         "-f", "-N",
                   "-p", QString::number(sshd.port()), "--", sshd.userName() + "@" + sshd.host()};
        QProcess terminal;
        terminal.start(TerminalLaunch::sshProgram, master);
        QVERIFY(terminal.waitForFinished(listingDeadlineMs));
        QCOMPARE(terminal.exitCode(), 0);
        // The request goes through the socket, so x only fills the place of the host argument ssh
        // insists on.
        const auto endMaster = [&] {
            QProcess::execute(TerminalLaunch::sshProgram, {"-o", "ControlPath=" + socket, "-O", "exit", "--", "x"});
        };
        // A failed check returns from the method at once, and the background master would then
        // stay behind. On the normal path this runs a second time, which does no harm because its
        // result is not looked at.
        const auto masterGuard = qScopeGuard(endMaster);

        // No identity and no agent: only the master can let this listing in.
        const RemoteListingOptions noKey{{"-F", "/dev/null", "-o", "BatchMode=yes", "-o", "IdentitiesOnly=yes", "-o",
                                          "IdentityFile=/dev/null", "-o", "IdentityAgent=none"},
                                         sshd.knownHostsPath(),
                                         listingDeadlineMs};
        const QString base = dir.path();
        QCOMPARE(awaitListing(listRemoteDirectories(session, base + "/", noKey)),
                 (QStringList{base + "/Apache2/", base + "/it's/", base + "/nginx/"}));
        QCOMPARE(awaitListing(listRemoteDirectories(session, base + "/ng", noKey)), QStringList{base + "/nginx/"});
        QCOMPARE(awaitListing(listRemoteDirectories(session, base + "/it's/", noKey)),
                 QStringList{base + "/it's/inner/"});

        sshd.stop();
        // A connection that is already open could still carry a listing, so the master has to go
        // as well as the server.
        endMaster();
        // A failed login still finishes the future with an empty list, not without a result, or
        // the marker would show up here.
        QCOMPARE(awaitListing(listRemoteDirectories(session, base + "/", noKey)), QStringList{});
    }

    void refusedValuesNeverReachSsh_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        // ssh would read a host that begins with a dash as an option, and this one names a command
        // to run.
        QTest::newRow("option as host") << "-oProxyCommand=touch /tmp/x"
                                        << "me";
        QTest::newRow("option as user") << "127.0.0.1"
                                        << "-lroot";
        QTest::newRow("white space") << "127.0.0.1 evil"
                                     << "me";
        QTest::newRow("control character") << "127.0.0.1"
                                           << "me\n";
        QTest::newRow("empty user") << "127.0.0.1"
                                    << "";
    }

    void refusedValuesNeverReachSsh()
    {
        QFETCH(QString, host);
        QFETCH(QString, user);
        Session session;
        session.type = SessionType::ssh;
        session.host = host;
        session.username = user;
        QFuture<QStringList> future = listRemoteDirectories(session, "/", {{}, {}, listingDeadlineMs});
        // The future is finished on return, before any event has been handled, so the refusal does
        // not wait for an ssh process.
        QVERIFY(future.isFinished());
        QCOMPARE(future.result(), QStringList{});
    }

    // A caller that gives up does not stop the listing: its ssh logs in all the same and stays
    // on as the master, so the next keystrokes ride on it.
    void cancelledListingStillBecomesTheMaster()
    {
        test::SshdFixture sshd;
        const auto started = sshd.start();
        QVERIFY2(started, qPrintable(started ? QString() : started.error()));
        const Session session = sessionFor(sshd);
        const QString socket = TerminalLaunch::controlSocketPath(session);
        // A socket left from an earlier run would satisfy the wait below before this listing had
        // logged in.
        QFile::remove(socket);
        const auto endMaster = qScopeGuard([&] {
            QProcess::execute(TerminalLaunch::sshProgram, {"-o", "ControlPath=" + socket, "-O", "exit", "--", "x"});
        });
        // There is no master to ride on here, so the listing needs the key to log in itself.
        // BatchMode makes ssh fail instead of asking a question.
        QStringList withKey = sshd.sshKeyArguments();
        withKey += {"-F", "/dev/null", "-o", "BatchMode=yes"};

        QFuture<QStringList> cancelled =
            listRemoteDirectories(session, "/", {withKey, sshd.knownHostsPath(), listingDeadlineMs});
        cancelled.cancel();
        // ssh creates its control socket only after logging in, so the file shows that cancelling
        // the future did not stop the process.
        QVERIFY(waitForListing([&] { return QFileInfo(socket).exists(); }));
        QVERIFY(waitForListing([&] { return cancelled.isFinished(); }));
        // Cancelled before it could deliver, the future finishes without a result; awaitListing
        // would turn that into its marker, so the count is checked directly.
        QCOMPARE(cancelled.resultCount(), 0);
    }

    // A server that accepts and never speaks: only the time-out ends the ssh process, which
    // closes its connection.
    void timeOutEndsTheSshProcess()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        Session session;
        session.type = SessionType::ssh;
        session.host = "127.0.0.1";
        session.port = silent.serverPort();
        session.username = "nobody";
        QTemporaryDir dir;
        // ssh's own limit of 600 seconds lies far beyond the listing's 300 milliseconds, so it
        // cannot be what ends the wait.
        const RemoteListingOptions shortLived{{"-F", "/dev/null", "-o", "ConnectTimeout=600", "-o", "BatchMode=yes"},
                                              dir.filePath("known_hosts"),
                                              300};
        QFuture<QStringList> timedOut = listRemoteDirectories(session, "/", shortLived);
        QVERIFY(silent.waitForNewConnection(listingDeadlineMs));
        // The socket belongs to the server object, which deletes it at the end of the method.
        QTcpSocket *connection = silent.nextPendingConnection();
        QCOMPARE(awaitListing(timedOut), QStringList{});
        // The system closes the connection when the ssh process ends, so this state shows that the
        // process is gone and not merely that the future was given up.
        QVERIFY(waitForListing([&] { return connection->state() == QAbstractSocket::UnconnectedState; }));
    }
};

OBRE_TEST(PathCompletionTest)
#include "PathCompletionTest.moc"
