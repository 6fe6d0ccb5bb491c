/*
 * Runs a private sshd on a loopback port and supplies what a client needs to log in: keys, a
 * known_hosts file, ssh arguments and, when run as root, a throwaway password account. The
 * constructor makes the folder and the optional account; start() creates the keys once through
 * prepare(), then repeats writeConfig() and launch() until a port can be bound, and finally writes
 * known_hosts. The port and keys outlive stop(), so restart() brings back the same server for
 * clients, while replaceHostKey() deliberately changes its identity. runSsh() and
 * runSshWithPassword() drive the real ssh client against it.
 */
#include "SshdFixture.h"

#include "FreePort.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

namespace obre::test {

namespace {

// sshd has to be started by its absolute path because it executes itself again for new
// connections.
const QString kSshd = QStringLiteral("/usr/sbin/sshd");
const QString kSsh = QStringLiteral("/usr/bin/ssh");
const QString kSshKeygen = QStringLiteral("/usr/bin/ssh-keygen");
const QString kPasswordUserPrefix = QStringLiteral("obret-");

bool sshdWriteFile(const QString &path, const QByteArray &content, QFile::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The size is compared so that a short write counts as a failure, and the permissions are set
    // even on a file that existed before.
    const bool written = file.write(content) == content.size();
    file.close();
    return written && file.setPermissions(permissions);
}

QByteArray sshdReadFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, which callers take as "not there". For
    // /proc that means the process has ended.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "type base64" of an OpenSSH public key line, without its comment.
QString sshdKeyWithoutComment(const QByteArray &line)
{
    const QList<QByteArray> fields = line.simplified().split(' ');
    return fields.size() >= 2 ? QString::fromLatin1(fields[0] + ' ' + fields[1]) : QString();
}

bool sshdProcessAlive(pid_t pid)
{
    // A zombie has let go of everything already; its parent (or init) reaps it.
    const QByteArray stat = sshdReadFile(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.isEmpty())
        return false;
    // The command name stands in parentheses and may itself contain spaces or a parenthesis, so
    // the last one is searched for. In "812 (sshd) Z 790" the state is two characters behind it.
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 || stat.mid(close + 2, 1) != "Z";
}

// Every process below `root`, from /proc (parent ids), deepest last.
QList<pid_t> sshdDescendants(pid_t root)
{
    QHash<pid_t, QList<pid_t>> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const pid_t pid = entry.toInt(&numeric);
        if (!numeric)
            continue;
        const QByteArray stat = sshdReadFile(QStringLiteral("/proc/%1/stat").arg(pid));
        const qsizetype close = stat.lastIndexOf(')');
        // A process can end between listing /proc and reading its stat file; the text is then
        // empty and the entry is skipped.
        if (close < 0)
            continue;
        // Behind the name come the state and the parent's pid: "812 (sshd) S 790" leaves "S" and
        // "790", so 812 is filed under 790.
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 1)
            children[fields[1].toInt()].append(pid);
    }
    QList<pid_t> result;
    // The walk goes level by level, so a parent is listed before its own children, and root itself
    // is not part of the result.
    QList<pid_t> queue{root};
    while (!queue.isEmpty()) {
        const pid_t pid = queue.takeFirst();
        for (pid_t child : children.value(pid)) {
            result.append(child);
            queue.append(child);
        }
    }
    return result;
}

// useradd, userdel and chpasswd fail while another test executable holds the passwd lock.
ProgramResult sshdRunAccountTool(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    ProgramResult result;
    for (int attempt = 0; attempt < 50; ++attempt) {
        ProgramOptions options;
        options.standardInput = input;
        result = runProgram(program, arguments, options);
        // Only a message about the lock is worth another try; any other failure goes back at once.
        // Fifty attempts with 100 ms between them add up to about 5 s of pauses.
        if (result.ok() || !result.standardError.contains("lock"))
            break;
        QThread::msleep(100);
    }
    return result;
}

// Accounts left behind by a test executable that died before its fixture could clean up.
void sshdRemoveStalePasswordUsers()
{
    const QList<QByteArray> lines = sshdReadFile(QStringLiteral("/etc/passwd")).split('\n');
    // The digits are the pid of the test process that made the account, as createPasswordUser()
    // builds the name. For obret-4711-0a3f the account is kept while process 4711 lives, since
    // that test may still be using it.
    static const QRegularExpression name(QStringLiteral("^obret-(\\d+)-[0-9a-f]+$"));
    for (const QByteArray &line : lines) {
        const QString user = QString::fromLatin1(line.left(line.indexOf(':')));
        const QRegularExpressionMatch match = name.match(user);
        if (match.hasMatch() && !sshdProcessAlive(match.captured(1).toInt()))
            sshdRunAccountTool(QStringLiteral("/usr/sbin/userdel"), {"-r", "-f", user});
    }
}

QString sshdRandomText(int length)
{
    // Characters that are easily confused, such as I, O, l, 0 and 1, are left out. The 57
    // remaining ones are followed by the string's terminating zero, which sizeof counts and the
    // minus 1 excludes.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString text;
    for (int i = 0; i < length; ++i)
        text += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet - 1))]);
    return text;
}

} // namespace

SshdFixture::SshdFixture(Options options)
    : m_options(options)
    , m_dir(makeTestFolder(QStringLiteral("sshd")))
{
    // A missing password account does not make the fixture unusable: the reason is stored and key
    // logins still work.
    if (!m_options.passwordUser)
        m_passwordUserReason = QStringLiteral("this fixture was made without a password user");
    else if (::geteuid() != 0)
        m_passwordUserReason = QStringLiteral("password logins need a throwaway account, which only root can create");
    else
        createPasswordUser();
}

SshdFixture::~SshdFixture()
{
    // The server and its sessions end first, so the account is not in use through this sshd when
    // userdel removes it.
    stop();
    removePasswordUser();
}

QString SshdFixture::logPath() const
{
    return m_dir + "/sshd.log";
}
QByteArray SshdFixture::log() const
{
    return sshdReadFile(logPath());
}
QString SshdFixture::hostKeyPath() const
{
    return m_dir + "/ssh_host_ed25519_key";
}
QString SshdFixture::clientKeyPath() const
{
    return m_dir + "/client_ed25519";
}
QString SshdFixture::knownHostsPath() const
{
    return m_dir + "/known_hosts";
}
QString SshdFixture::askpassProgramPath() const
{
    return m_dir + "/askpass";
}

QString SshdFixture::hostPublicKey() const
{
    return sshdKeyWithoutComment(sshdReadFile(hostKeyPath() + ".pub"));
}

QString SshdFixture::clientPublicKey() const
{
    return sshdKeyWithoutComment(sshdReadFile(clientKeyPath() + ".pub"));
}

QString SshdFixture::hostKeyFingerprint() const
{
    const ProgramResult result = runProgram(kSshKeygen, {"-l", "-E", "sha256", "-f", hostKeyPath() + ".pub"});
    // ssh-keygen -l prints the key length, the fingerprint, the comment and the type, so the
    // second field is the "SHA256:..." part.
    const QList<QByteArray> fields = result.standardOutput.simplified().split(' ');
    return fields.size() > 1 ? QString::fromLatin1(fields[1]) : QString();
}

QString SshdFixture::knownHostsLine() const
{
    // OpenSSH looks up a host on a port other than 22 under the bracketed form, as in
    // "[host]:40022 ssh-ed25519 ...". The line therefore depends on m_port and must be written
    // again whenever the port or the host key changes.
    return QStringLiteral("[%1]:%2 %3").arg(host()).arg(m_port).arg(hostPublicKey());
}

QString SshdFixture::userName() const
{
    // Key logins use the account the test runs as, because an sshd without root rights can log in
    // nobody else.
    const passwd *entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

bool SshdFixture::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

qint64 SshdFixture::pid() const
{
    return isRunning() ? m_process->processId() : 0;
}

std::expected<void, QString> SshdFixture::prepare()
{
    // The keys are made once per fixture. A later start() reuses them, so clients still recognise
    // the server.
    if (m_prepared)
        return {};
    if (m_dir.isEmpty())
        return std::unexpected(QStringLiteral("cannot create the sshd fixture folder"));
    if (::geteuid() == 0 && !QFileInfo::exists(QStringLiteral("/run/sshd"))) {
        // sshd's privilege separation folder; a container has no service that makes it.
        if (!QDir().mkpath(QStringLiteral("/run/sshd")))
            return std::unexpected(QStringLiteral("cannot create /run/sshd"));
        QFile::setPermissions(QStringLiteral("/run/sshd"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                  | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    }
    if (auto made = makeHostKey(); !made)
        return made;
    // The empty passphrase lets ssh use this key in batch mode, where it may not ask for one.
    const ProgramResult client =
        runProgram(kSshKeygen, {"-q", "-t", "ed25519", "-N", "", "-C", "obre-test-client", "-f", clientKeyPath()});
    if (!client.ok())
        return std::unexpected("ssh-keygen (client key): " + client.describe());
    if (!sshdWriteFile(m_dir + "/authorized_keys", clientPublicKey().toLatin1() + '\n',
                       QFile::ReadOwner | QFile::WriteOwner))
        return std::unexpected(QStringLiteral("cannot write authorized_keys"));
    // The script holds no password: it prints the variable that runSshWithPassword() puts into the
    // environment of ssh, which starts the script.
    if (!sshdWriteFile(askpassProgramPath(), "#!/bin/sh\nprintf '%s\\n' \"$OBRE_TEST_ASKPASS_SECRET\"\n",
                       QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return std::unexpected(QStringLiteral("cannot write the askpass program"));
    m_prepared = true;
    return {};
}

std::expected<void, QString> SshdFixture::makeHostKey()
{
    // ssh-keygen asks before it overwrites a key file, so the old pair is removed first. This
    // matters when replaceHostKey() calls in with a pair already present.
    QFile::remove(hostKeyPath());
    QFile::remove(hostKeyPath() + ".pub");
    const ProgramResult result =
        runProgram(kSshKeygen, {"-q", "-t", "ed25519", "-N", "", "-C", "obre-test-host", "-f", hostKeyPath()});
    if (!result.ok())
        return std::unexpected("ssh-keygen (host key): " + result.describe());
    return {};
}

std::expected<void, QString> SshdFixture::writeConfig()
{
    const bool root = ::geteuid() == 0;
    QStringList lines{
        QStringLiteral("ListenAddress %1").arg(host()),
        QStringLiteral("Port %1").arg(m_port),
        QStringLiteral("HostKey %1").arg(hostKeyPath()),
        QStringLiteral("PidFile %1/sshd.pid").arg(m_dir),
        QStringLiteral("AuthorizedKeysFile %1/authorized_keys").arg(m_dir),
        // The fixture lives below /tmp, which the ownership checks would refuse.
        QStringLiteral("StrictModes no"),
        // Password checks go through PAM as on a real server; a non-root sshd cannot use it.
        QStringLiteral("UsePAM %1").arg(root ? "yes" : "no"),
        QStringLiteral("PasswordAuthentication %1").arg(hasPasswordUser() ? "yes" : "no"),
        QStringLiteral("KbdInteractiveAuthentication no"),
        QStringLiteral("PubkeyAuthentication yes"),
        QStringLiteral("PermitRootLogin prohibit-password"),
        QStringLiteral("UseDNS no"),
        QStringLiteral("LogLevel VERBOSE"),
        QStringLiteral("PrintMotd no"),
        QStringLiteral("X11Forwarding no"),
        QStringLiteral("AllowTcpForwarding yes"),
        QStringLiteral("MaxStartups 100"),
        QStringLiteral("MaxSessions 64"),
        QStringLiteral("Subsystem sftp internal-sftp"),
    };
    const QStringList &extra = m_options.extraConfig;
    const qsizetype match = std::find_if(extra.begin(), extra.end(),
                                         [](const QString &line) { return line.trimmed().startsWith("Match "); })
        - extra.begin();
    // sshd keeps the first value it reads of an option, so the test's own lines come before the
    // defaults. A Match block reaches to the next Match or the end of the file, so the extras are
    // cut there: of "MaxSessions 2", "Match User x", "X11Forwarding yes", the first goes in front
    // and the other two behind the defaults. Without a Match line, everything goes in front.
    lines = extra.mid(0, match) + lines + extra.mid(match);
    // This block limits the refusal to the throwaway account, so the test's own user can still log
    // in with a key. It starts a new Match, which ends any block from the extra lines.
    if (hasPasswordUser() && m_options.passwordUserRefusesKeys)
        lines += {QStringLiteral("Match User %1").arg(m_passwordUser), QStringLiteral("    PubkeyAuthentication no")};
    if (!sshdWriteFile(configPath(), lines.join('\n').toUtf8() + '\n', QFile::ReadOwner | QFile::WriteOwner))
        return std::unexpected(QStringLiteral("cannot write sshd_config"));
    return {};
}

void SshdFixture::writeKnownHosts()
{
    sshdWriteFile(knownHostsPath(), knownHostsLine().toLatin1() + '\n', QFile::ReadOwner | QFile::WriteOwner);
}

std::expected<void, QString> SshdFixture::launch()
{
    // The log file is appended to across restarts, so only text behind this offset counts.
    // Otherwise the "listening" line of an earlier run on the same port would pass for the new
    // one. The size of a missing file is 0.
    const qint64 logStart = QFileInfo(logPath()).size();
    auto process = std::make_unique<QProcess>();
    process->setProgram(kSshd);
    process->setArguments({"-f", configPath(), "-D", "-e"});
    process->setStandardInputFile(QProcess::nullDevice());
    // A file rather than a pipe: a busy sshd must never block on a pipe nobody reads.
    process->setStandardOutputFile(logPath(), QIODevice::Append);
    process->setStandardErrorFile(logPath(), QIODevice::Append);
    // This runs in the child between fork and exec. The kernel sends the SIGTERM when the thread
    // that started sshd ends, so the listener does not outlive a test that dies without running
    // the destructor.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process->start();
    if (!process->waitForStarted(10000))
        return std::unexpected(QStringLiteral("sshd did not start: %1").arg(process->errorString()));

    // The closing dot is part of the match: it keeps port 4022 from being found in a line about
    // port 40220.
    const QByteArray listening = QStringLiteral("Server listening on %1 port %2.").arg(host()).arg(m_port).toLatin1();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 15000) {
        const QByteArray fresh = log().mid(logStart);
        if (fresh.contains(listening)) {
            // The process moves into m_process only once it listens, so a failed launch never
            // makes isRunning() true.
            m_process = std::move(process);
            return {};
        }
        // The 50 ms wait doubles as the pause between two looks at the log. The state is checked
        // as well because waitForFinished() also returns false for a process that is no longer
        // running.
        if (process->waitForFinished(50) || process->state() != QProcess::Running)
            return std::unexpected(
                QStringLiteral("sshd exited: %1").arg(QString::fromLocal8Bit(log().mid(logStart)).trimmed()));
    }
    ::kill(pid_t(process->processId()), SIGKILL);
    process->waitForFinished(5000);
    return std::unexpected(
        QStringLiteral("sshd did not listen within 15 s: %1").arg(QString::fromLocal8Bit(log().mid(logStart))));
}

std::expected<void, QString> SshdFixture::start()
{
    if (isRunning())
        return {};
    if (auto prepared = prepare(); !prepared)
        return prepared;

    // A port once chosen is kept for later starts, so addresses that a test already handed out
    // stay valid.
    const bool keepPort = m_port != 0;
    std::expected<void, QString> launched = std::unexpected(QString());
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!keepPort)
            m_port = freeLoopbackPort();
        if (auto written = writeConfig(); !written)
            return written;
        launched = launch();
        // Another process may take the port between probing and binding; try again.
        if (launched || !launched.error().contains("Address already in use"))
            break;
        // A kept port may still be held for a moment by the previous server, so the loop gives it
        // time. A newly picked port needs no pause, as the next attempt uses another one.
        if (keepPort)
            QThread::msleep(200);
    }
    // The port is settled only after a successful launch, and the known_hosts line contains it.
    if (launched)
        writeKnownHosts();
    return launched;
}

void SshdFixture::stop()
{
    if (!m_process)
        return;
    const pid_t sshdPid = pid_t(m_process->processId());
    // The descendants are collected before the first signal: once the listener is gone, its
    // children get another parent and can no longer be found from its pid.
    if (m_process->state() == QProcess::Running) {
        // The listener's connection handlers run in their own sessions and outlive it:
        // stop them too, so a stopped server drops every connection.
        const QList<pid_t> below = sshdDescendants(sshdPid);
        ::kill(sshdPid, SIGTERM);
        for (pid_t pid : below)
            ::kill(pid, SIGTERM);
        if (!m_process->waitForFinished(5000)) {
            ::kill(sshdPid, SIGKILL);
            m_process->waitForFinished(5000);
        }
        // All handlers share these 3 s. When one of them uses up the time, the ones after it get
        // no further wait and are killed if still alive.
        QElapsedTimer timer;
        timer.start();
        for (pid_t pid : below) {
            while (sshdProcessAlive(pid) && timer.elapsed() < 3000)
                QThread::msleep(20);
            if (sshdProcessAlive(pid))
                ::kill(pid, SIGKILL);
        }
    }
    m_process.reset();
}

std::expected<void, QString> SshdFixture::restart()
{
    stop();
    return start();
}

std::expected<void, QString> SshdFixture::replaceHostKey()
{
    if (auto prepared = prepare(); !prepared)
        return prepared;
    // The state is noted before stop() changes it, so a server that was down stays down. sshd
    // loads its host key at startup, so a running one has to be restarted to show the new key.
    const bool wasRunning = isRunning();
    stop();
    if (auto made = makeHostKey(); !made)
        return made;
    if (wasRunning)
        return start();
    // Without a restart the known_hosts file still has to follow the new key. Before the first
    // start there is no port to put in the line, and start() writes it later.
    if (m_port != 0)
        writeKnownHosts();
    return {};
}

QStringList SshdFixture::sshBaseArguments() const
{
    // The empty configuration and the fixture's own known_hosts keep the settings of the user and
    // machine out of the test. Strict checking makes ssh refuse an unknown or changed host key
    // instead of asking.
    return {"-F", "/dev/null",
            "-o", "UserKnownHostsFile=" + knownHostsPath(),
            "-o", "GlobalKnownHostsFile=/dev/null",
            "-o", "StrictHostKeyChecking=yes",
            "-o", "IdentityAgent=none",
            "-o", "ConnectTimeout=10",
            "-o", "LogLevel=ERROR",
            "-p", QString::number(m_port)};
}

QStringList SshdFixture::sshKeyArguments() const
{
    // BatchMode turns a question into a failure, so a refused key ends the run at once rather than
    // at the timeout. IdentitiesOnly keeps ssh from offering other keys it finds.
    return {"-o", "BatchMode=yes", "-o", "IdentitiesOnly=yes", "-o", "PasswordAuthentication=no",
            "-i", clientKeyPath()};
}

ProgramResult SshdFixture::runSsh(const QStringList &remoteCommand, const QStringList &extraOptions) const
{
    // ssh keeps the first value it sees of an option, so the test's own come first.
    const QStringList arguments = extraOptions + sshBaseArguments() + sshKeyArguments()
        + QStringList{"-l", userName(), "--", host()} + remoteCommand;
    return runProgram(kSsh, arguments);
}

ProgramResult SshdFixture::runSshWithPassword(const QStringList &remoteCommand, const QString &password) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("SSH_ASKPASS", askpassProgramPath());
    // With "force" ssh calls the askpass program even when the test runs in a terminal, where it
    // would otherwise prompt the person sitting there.
    environment.insert("SSH_ASKPASS_REQUIRE", "force");
    environment.insert("OBRE_TEST_ASKPASS_SECRET", password);
    // sshKeyArguments() is left out here on purpose of order: its BatchMode=yes would come first
    // and switch off password entry. A single prompt makes a wrong password fail after one try.
    const QStringList arguments = sshBaseArguments() + QStringList{"-o", "BatchMode=no",
                                                                   "-o", "PubkeyAuthentication=no",
                                                                   "-o", "PreferredAuthentications=password",
                                                                   "-o", "NumberOfPasswordPrompts=1",
                                                                   "-l", m_passwordUser,
                                                                   "--", host()}
        + remoteCommand;
    ProgramOptions options;
    options.environment = environment;
    return runProgram(kSsh, arguments, options);
}

void SshdFixture::createPasswordUser()
{
    sshdRemoveStalePasswordUsers();
    // Prefix, pid and four hex digits give names such as obret-4711-0a3f, and several fixtures in
    // one process differ in the last part. The format has to stay in step with the pattern in
    // sshdRemoveStalePasswordUsers(), or leftovers are no longer recognised.
    const QString name = QStringLiteral("%1%2-%3")
                             .arg(kPasswordUserPrefix)
                             .arg(::getpid())
                             .arg(QRandomGenerator::system()->bounded(0x10000), 4, 16, QLatin1Char('0'));
    const ProgramResult added = sshdRunAccountTool(QStringLiteral("/usr/sbin/useradd"),
                                                   {"-m", "-s", "/bin/bash", "-c", "OBRE test account", name});
    if (!added.ok()) {
        m_passwordUserReason = "useradd failed: " + added.describe();
        return;
    }
    const QString password = sshdRandomText(24);
    // chpasswd reads "name:password" on stdin, so the password never shows in a process list.
    const ProgramResult set =
        sshdRunAccountTool(QStringLiteral("/usr/sbin/chpasswd"), {}, (name + ':' + password + '\n').toUtf8());
    if (!set.ok()) {
        // The account exists by now but has no password, so it is removed here: m_passwordUser is
        // still empty and the destructor would skip it.
        sshdRunAccountTool(QStringLiteral("/usr/sbin/userdel"), {"-r", "-f", name});
        m_passwordUserReason = "chpasswd failed: " + set.describe();
        return;
    }
    // The name and password are stored only after both tools succeeded, so a name in
    // m_passwordUser stands for an account that can log in.
    m_passwordUser = name;
    m_password = password;
}

void SshdFixture::removePasswordUser()
{
    if (m_passwordUser.isEmpty())
        return;
    sshdRunAccountTool(QStringLiteral("/usr/sbin/userdel"), {"-r", "-f", m_passwordUser});
    // Clearing the name makes a second call return early instead of deleting the account twice.
    m_passwordUser.clear();
    m_password.clear();
}

} // namespace obre::test
