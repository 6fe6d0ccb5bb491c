/*
 * Runs host trust decisions against real ssh tools and a known-hosts file, with a scripted
 * presenter in place of the user. Where a whole decision is tested, the test sets the policy and
 * the answer, calls verify(), and compares the decision with the alerts shown, the file and the
 * log. The presenter and the blocking policy are reset before each test, but the known-hosts file
 * and the log carry over. Checks therefore look at the last lines or at an earlier copy of the
 * file, and the tests that pin keys use host names of their own.
 */
#include "ConsoleLines.h"
#include "TestRegistry.h"
#include "security/HostTrustManager.h"

#include "FreePort.h"
#include "console/AppLogger.h"
#include "core/BackgroundPool.h"
#include "platform/UserDefaults.h"
#include "security/SecurityPolicy.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtConcurrent>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;

// Answers each alert by the title of a button and remembers what it was shown.
struct HostTrustScriptedPresenter final : HostTrustPresenter {
    QStringList answers;
    QList<HostTrustAlert> shown;

    // Answers are used up in order and turned into an index: for the buttons "Cancel" and "Accept
    // Risk — Connect Unverified" the second title gives 1. A title the alert lacks, or an empty
    // script, gives -1, which stands for no button.
    int present(const HostTrustAlert &alert) override
    {
        shown << alert;
        const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
        return int(alert.buttons.indexOf(answer));
    }
};

namespace {

QStringList logLines()
{
    return test::consoleTexts().filter(QRegularExpression("^Host trust"));
}

// The ssh-keyscan runs this process has started and that are still alive.
int liveKeyscans()
{
    int count = 0;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat("/proc/" + pid + "/stat");
        // Folders under /proc that aren't processes, and processes that ended since the listing,
        // have no stat file to open.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString line = QString::fromLatin1(stat.readAll());
        // The process name stands in parentheses and may itself contain spaces or a ")", so the
        // fields are counted from the last one. In "812 (ssh-keyscan) S 700 ..." the text after it
        // splits into "S" and "700", and piece 1 is the parent's process id.
        const qsizetype close = line.lastIndexOf(')');
        const QStringList after = line.mid(close + 2).split(' ');
        if (line.contains("(ssh-keyscan)") && after.value(1) == self)
            ++count;
    }
    return count;
}

// A missing file reads as empty, so a comparison of before and after also works when nothing has
// been pinned yet.
QByteArray knownHosts()
{
    QFile file(HostTrustManager::knownHostsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A real public key line for "host", made by ssh-keygen in a scratch folder.
QString keyLine(const QString &host)
{
    // The folder and its key files go away on return, so the public key has to be read here. A new
    // key pair is made on each call: two lines for one host carry different keys.
    QTemporaryDir dir;
    QProcess::execute("/usr/bin/ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", dir.filePath("k")});
    QFile pub(dir.filePath("k.pub"));
    pub.open(QIODevice::ReadOnly);
    // The file holds type, key and comment. Keeping the first two also drops the line break after
    // the comment, so callers add their own where they need one.
    const QStringList parts = QString::fromUtf8(pub.readAll()).split(' ');
    return host + " " + parts.value(0) + " " + parts.value(1);
}

} // namespace

class HostTrustFlowTest : public QObject {
    Q_OBJECT
    HostTrustScriptedPresenter m_presenter;
    // The order of these three members matters: the defaults need the folder's path and the policy
    // needs the defaults, and they are destroyed the other way round.
    QTemporaryDir m_folder;
    UserDefaults m_defaults{m_folder.filePath("defaults.conf")};
    SecurityPolicy m_policy{m_defaults};

    HostTrustDecision verify(const QString &host, int port, EnvironmentID environment)
    {
        // waitFor() runs an event loop until the coroutine is done, which makes it a plain call
        // for the tests. The parsed host and port are dereferenced directly, so both have to be
        // valid.
        return QCoro::waitFor(
            HostTrustManager::verifyHostTrust(*HostName::parse(host), *PortNumber::of(port), environment, &m_policy));
    }

private slots:
    void init()
    {
        m_presenter = {};
        HostTrustManager::setPresenter(&m_presenter);
        m_policy.setBlockUnverifiedTrustForProtected(true);
    }
    // The manager was given the address of a member, so it is withdrawn before this object can go
    // away.
    void cleanup() { HostTrustManager::setPresenter(nullptr); }

    void unreachableHost_data()
    {
        QTest::addColumn<EnvironmentID>("environment");
        QTest::addColumn<bool>("block");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<HostTrustDecision>("decision");
        QTest::addColumn<QString>("line");
        using E = EnvironmentID;
        using D = HostTrustDecision;
        // The rows cross environment and policy: DEV offers a choice even with blocking on,
        // STAGING follows the policy, and PROD is blocked even with it off.
        QTest::newRow("DEV connect") << E::dev << true << "Connect Without Verification" << "Cannot Verify Host — DEV"
                                     << D::acceptedUnverified << "Host trust [DEV]: POLICY EXCEPTION — ";
        QTest::newRow("DEV cancel") << E::dev << true << "Cancel" << "Cannot Verify Host — DEV" << D::rejected
                                    << "connection cancelled by user.";
        QTest::newRow("STAGING blocked") << E::staging << true << "OK"
                                         << "STAGING Connection Blocked — Cannot Verify Host" << D::rejected
                                         << "Host trust [STAGING]: BLOCKED by policy — keyscan failed for '";
        QTest::newRow("STAGING risk") << E::staging << false << "Accept Risk — Connect Unverified"
                                      << "Cannot Verify Host — STAGING" << D::acceptedUnverified
                                      << "Host trust [STAGING]: POLICY EXCEPTION — ";
        QTest::newRow("STAGING default") << E::staging << false << "Cancel" << "Cannot Verify Host — STAGING"
                                         << D::rejected << "connection cancelled by user.";
        QTest::newRow("PROD") << E::prod << false << "OK" << "PROD Connection Blocked — Cannot Verify Host"
                              << D::rejected << "Host trust [PROD]: BLOCKED — keyscan failed for '";
    }
    void unreachableHost()
    {
        QFETCH(EnvironmentID, environment);
        QFETCH(bool, block);
        QFETCH(QString, answer);
        QFETCH(QString, title);
        QFETCH(HostTrustDecision, decision);
        QFETCH(QString, line);
        m_policy.setBlockUnverifiedTrustForProtected(block);
        m_presenter.answers = {answer};
        // Nothing listens on this port, so the scan brings no key.
        const int closedPort = test::freeLoopbackPort();
        const QByteArray before = knownHosts();

        QCOMPARE(verify("127.0.0.1", closedPort, environment), decision);
        QCOMPARE(m_presenter.shown.size(), 1);
        QCOMPARE(m_presenter.shown[0].messageText, title);
        QVERIFY(m_presenter.shown[0].informativeText.startsWith("\"127.0.0.1:" + QString::number(closedPort) + "\" ["));
        QVERIFY(!m_presenter.shown[0].showsFingerprintCard);
        // Accepting the connection unverified must not pin anything either.
        QCOMPARE(knownHosts(), before);
        const QStringList lines = logLines();
        // When the connection is blocked, the reason is followed by the cancellation line and so
        // comes second to last. value() gives an empty string where no such line exists.
        QVERIFY2(lines.last().contains(line) || lines.value(lines.size() - 2).contains(line),
                 qPrintable(lines.last()));
        if (decision == HostTrustDecision::rejected)
            QVERIFY(lines.last().endsWith("' — connection cancelled by user."));
    }

    // Scans of hosts that accept and never answer take every thread they may; the background
    // pool's quick work still runs at once, while every one of those scans is still waiting.
    void silentHostsNeverHoldUpBackgroundWork()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> held;
        connect(&silent, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *socket = silent.nextPendingConnection())
                held << socket;
        });
        m_policy.setBlockUnverifiedTrustForProtected(false);
        // One more than the pool has threads: with 4 threads there are 5 scans. If scans ran on
        // that pool, at most 4 could be alive together and the probe would have to queue behind
        // them.
        const int scans = backgroundPool()->maxThreadCount() + 1;
        int finished = 0;
        for (int i = 0; i < scans; ++i)
            QCoro::connect(HostTrustManager::verifyHostTrust(*HostName::parse("127.0.0.1"),
                                                             *PortNumber::of(silent.serverPort()), EnvironmentID::dev,
                                                             &m_policy),
                           this, [&finished](HostTrustDecision) { ++finished; });
        // Each scan holds a connection per key type, none of them answered.
        QTRY_VERIFY_WITH_TIMEOUT(held.size() >= scans, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(liveKeyscans(), scans, 30000);
        // The probe counts the scans at the moment a pool thread runs it. A result equal to scans
        // means it ran before the first of them gave up, not merely before the timeout.
        QFuture<int> probe = QtConcurrent::run(backgroundPool(), [] { return liveKeyscans(); });
        QTRY_VERIFY_WITH_TIMEOUT(probe.isFinished(), 30000);
        QCOMPARE(probe.result(), scans);
        // The callbacks write to a local and the coroutines use the policy, so the test stays
        // until the last one has finished.
        QTRY_COMPARE_WITH_TIMEOUT(finished, scans, 30000);
        qDeleteAll(held);
    }

    void appendsBracketedLinesThatSshKeygenFinds()
    {
        const QString host = "pin.example";
        // The input mixes a bare host, an empty line and a host already in brackets; both keys
        // have to end up under the same bracketed name.
        const QString rawKeys = keyLine(host) + "\n\n" + keyLine("[" + host + "]:2222") + "\n";
        QVERIFY(!HostTrustManager::isKnownHost(host, 2222));
        QVERIFY(HostTrustManager::appendToKnownHosts(rawKeys, host, 2222));
        const QStringList lines = QString::fromUtf8(knownHosts()).split('\n', Qt::SkipEmptyParts);
        QVERIFY(lines.last().startsWith("[pin.example]:2222 ssh-ed25519 "));
        QVERIFY(lines.value(lines.size() - 2).startsWith("[pin.example]:2222 ssh-ed25519 "));
        QVERIFY(HostTrustManager::isKnownHost(host, 2222));
        // Port 22 is looked up by the bare name. Had the first key been stored as it came, without
        // brackets, this lookup would find it.
        QVERIFY(!HostTrustManager::isKnownHost(host, 22));
        const HostName checked = *HostName::parse(host);
        QVERIFY(HostTrustManager::verifySavedKey(checked, *PortNumber::of(2222)));
        QVERIFY(!HostTrustManager::verifySavedKey(checked, *PortNumber::of(22)));
        // A pinned host is settled from the file, so even PROD gets through without an alert.
        QCOMPARE(verify(host, 2222, EnvironmentID::prod), HostTrustDecision::alreadyTrusted);
        QVERIFY(m_presenter.shown.isEmpty());
    }

    // A file edited by hand may end without a line break: the new lines start on their own.
    void appendingAfterAnEntryWithoutALineBreakKeepsBoth()
    {
        QFile file(HostTrustManager::knownHostsPath());
        QVERIFY(file.open(QIODevice::Append));
        // keyLine() ends without a line break, which is just the state wanted here. If the next
        // entry were glued on, its host name would sit in the middle of this line and not be
        // found.
        file.write(keyLine("edited.example").toUtf8());
        // Closing flushes the buffered line to disk before the append below looks at the file.
        file.close();
        QVERIFY(HostTrustManager::appendToKnownHosts(keyLine("next.example"), "next.example", 22));
        const HostName edited = *HostName::parse("edited.example"), next = *HostName::parse("next.example");
        for (const HostName &host : {edited, next}) {
            QVERIFY(HostTrustManager::isKnownHost(host.text(), 22));
            QVERIFY(HostTrustManager::verifySavedKey(host, *PortNumber::of(22)));
        }
    }

    // One line in another encoding (a comment typed in Latin-1) leaves the other entries
    // known: the host is not asked for and pinned again on every connection.
    void entriesAfterALineInAnotherEncodingStayKnown()
    {
        QFile file(HostTrustManager::knownHostsPath());
        QVERIFY(file.open(QIODevice::Append));
        // The byte E9 is "é" in Latin-1, but followed by "s" it is not valid UTF-8, so reading the
        // file strictly as UTF-8 would fail at this line.
        file.write("# r\xe9seau du bureau\n" + keyLine("office.example").toUtf8() + "\n");
        file.close();
        QVERIFY(HostTrustManager::isKnownHost("office.example", 22));
        QCOMPARE(verify("office.example", 22, EnvironmentID::prod), HostTrustDecision::alreadyTrusted);
        QVERIFY(m_presenter.shown.isEmpty());
    }

    void existingFileThatCannotBeOpenedIsNeverReplaced()
    {
        // A folder where the file should be: it exists, but can't be opened for writing.
        const QString path = HostTrustManager::knownHostsPath();
        const QString kept = path + ".kept";
        // The rename needs an existing file, so this test relies on the entries pinned by the
        // tests before it.
        QVERIFY(QFile::rename(path, kept));
        QVERIFY(QDir().mkdir(path));
        const bool appended = HostTrustManager::appendToKnownHosts(keyLine("x.example"), "x.example", 22);
        QVERIFY(QFileInfo(path).isDir());
        // The folder has to go first, as QFile::rename() doesn't overwrite. rmdir() succeeds just
        // for an empty folder, which also shows that nothing was put inside.
        QVERIFY(QDir().rmdir(path));
        QVERIFY(QFile::rename(kept, path));
        // Checked after the real file is back in place, so a failure here doesn't leave the folder
        // behind.
        QVERIFY(!appended);
        QVERIFY(logLines().last().contains("still exists — refusing to overwrite. Check file permissions."));
    }
};

OBRE_TEST(HostTrustFlowTest)
#include "HostTrustFlowTest.moc"
