#pragma once

// The sshd on loopback with an agent holding its client key, an audit log, a folder tree and
// one browser connected to it; shared by the browser's tests and its view's.
#include "HostileNames.h"
#include "RunProgram.h"
#include "SshdLogin.h"
#include "TestExpected.h"
#include "TestRegistry.h"

#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"
#include "sftp/RemoteCommands.h"
#include "sftp/SFTPBrowser.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

using namespace obre;
using namespace obre::test;

namespace {

constexpr int hang = 60000; // deadlines only catch hangs

QCoro::Task<HostTrustDecision> trusted(HostName, PortNumber, EnvironmentID)
{
    co_return HostTrustDecision::alreadyTrusted;
}

QCoro::Task<HostTrustDecision> refused(HostName, PortNumber, EnvironmentID)
{
    co_return HostTrustDecision::rejected;
}

QCoro::Task<QString> noPassword(Session)
{
    co_return QString();
}


bool writeFile(const QString &path, const QByteArray &content, int mode = 0644)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        return false;
    file.close();
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

template<typename Predicate>
bool waitUntil(Predicate predicate, int ms = hang)
{
    const QDeadlineTimer deadline(ms);
    while (!predicate()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

// The pids of local processes whose command line holds `needle` (ours: the ssh children).
QList<qint64> processesMentioning(const QString &needle)
{
    QList<qint64> pids;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid == ::getpid())
            continue;
        const QByteArray cmdline = readFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.startsWith("/usr/bin/ssh") && cmdline.contains(needle.toUtf8()))
            pids << pid;
    }
    return pids;
}

SFTPItem itemFor(const QString &path, qint64 size = 0)
{
    SFTPItem item;
    item.path = path;
    item.name = remote::lastComponent(path);
    item.size = size;
    return item;
}

// A writer for a named pipe the remote side reads; opened once the remote reader is there.
struct PipeWriter {
    int fd = -1;
    ~PipeWriter()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool open(const QString &path)
    {
        return waitUntil([&] {
            fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            return fd >= 0;
        });
    }
    bool write(const QByteArray &bytes) { return ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size(); }
};

// Lets a remote reader still blocked in opening the named pipe go on and read its end: a
// read-write open never waits, whether or not a reader is there.
void releaseReaders(const QString &pipe)
{
    const int fd = ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
}

} // namespace

// The sshd on loopback, an agent holding its client key, an audit log and a folder tree.
struct SftpFixture {

    // Every PAM session runs the motd scripts, and Debian's bash sources the account's
    // ~/.bashrc for each ssh command unless it is a nested shell: seconds per remote command
    // on a workstation account, where the browser runs one command per step.
    SshdLogin m_login{SshdFixture::Options{true, {QStringLiteral("UsePAM no"), QStringLiteral("SetEnv SHLVL=1")}}};
    SshdFixture &m_sshd = m_login.sshd();
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AuditLogStore> m_audit;
    QString m_tree;
    int m_prodGateCalls = 0;
    std::unique_ptr<SFTPBrowser> m_browser;

    SFTPBrowser::Environment environment()
    {
        SFTPBrowser::Environment e;
        e.verifyHostTrust = trusted;
        e.resolvePassword = noPassword;
        e.knownHostsPath = m_sshd.knownHostsPath();
        e.audit = m_audit.get();
        return e;
    }

    Session session() const { return m_login.session(); }

    std::unique_ptr<SFTPBrowser> open(const Session &s, const SFTPBrowser::Environment &e)
    {
        auto browser = std::make_unique<SFTPBrowser>(s, std::nullopt, e);
        QSignalSpy connected(browser.get(), &SFTPBrowser::connectionStateChanged);
        connected.wait(hang);
        return browser;
    }
    std::unique_ptr<SFTPBrowser> open() { return open(session(), environment()); }

    // One browser on the default session for the tests that need no setting of their own:
    // one connection (and one measuring of the root's folders) for the whole group.
    SFTPBrowser &browser() { return *m_browser; }

    const AuditLogStore &audit() const { return *m_audit; }

    qsizetype auditCount(const QString &action, AuditResult result) const
    {
        const QList<AuditEvent> &events = m_audit->recentEvents();
        return std::count_if(events.cbegin(), events.cend(),
                             [&](const AuditEvent &e) { return e.action == action && e.result == result; });
    }

    QString folder(const QString &name)
    {
        const QString path = m_tree + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return path;
    }

    // Call from initTestCase().
    void start()
    {
        const auto started = m_login.start();
        QVERIFY2(started, errorText(started));
        m_defaults = std::make_unique<UserDefaults>(m_login.filePath("defaults.ini"));
        m_audit = std::make_unique<AuditLogStore>(std::nullopt, *m_defaults);
        m_tree = makeTestFolder(QStringLiteral("sftp-tree"));

        // Connecting checks the host and lists the root first.
        m_browser = open();
        QCOMPARE(m_browser->connectionState(), SFTPBrowser::ConnectionState::ready);
        QCOMPARE(m_browser->currentPath(), QStringLiteral("/"));
        QCOMPARE(m_browser->lastError(), std::nullopt);
        QVERIFY(std::any_of(m_browser->items().cbegin(), m_browser->items().cend(),
                            [](const SFTPItem &item) { return item.path == "/etc" && item.isDirectory; }));
    }

    void stop()
    {
        m_browser.reset();
        m_login.stop();
    }

};

