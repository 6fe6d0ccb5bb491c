/*
 * Runs a private rsyslogd child process on loopback TCP, with or without TLS, and lets tests read
 * back what it wrote to out.log. start() writes a configuration into the fixture's folder,
 * launches the daemon and succeeds after two stages: the port shows up as listening, then a marker
 * line sent over a local socket is found in out.log. messages() and waitForMessages() poll that
 * file and drop the marker. m_process is set from launch until stop(), crash() or a failed start
 * resets it, and m_problem carries the reason of a failed start to log().
 */
#include "RsyslogFixture.h"

#include "FreePort.h"
#include "TestHome.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTest>
#include <QUuid>

#include <cstring>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace obre::test {

namespace {
const QString kRsyslogd = QStringLiteral("/usr/sbin/rsyslogd");

// Whether something listens on 127.0.0.1:port, read from the kernel's table rather than by
// connecting: a probe connection that leaves mid-handshake upsets rsyslog's TLS listener.
bool isListening(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray local = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // After simplified() a row splits into slot, local address, remote address and state, and
        // 0A is the LISTEN state. The size test skips the empty piece behind the last newline.
        if (fields.size() > 3 && fields[1] == local && fields[3] == "0A")
            return true;
    }
    return false;
}

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

// A line the fixture sends itself at start; messages() leaves it out.
const QByteArray kReadyTag = "obre-fixture-ready";

bool sendDatagram(const QString &path, const QByteArray &message)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    // An equal length is refused too, because one byte must stay zero: the address starts zeroed,
    // so a shorter path is still terminated after the memcpy.
    if (encoded.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // The send fails as long as no daemon has bound the path. start() relies on that false result
    // to try again.
    const bool sent = ::sendto(fd, message.constData(), size_t(message.size()), 0,
                               reinterpret_cast<const sockaddr *>(&address), sizeof address)
        == message.size();
    ::close(fd);
    return sent;
}
} // namespace

RsyslogFixture::RsyslogFixture()
{
    m_dir = TestHome::current().root() + "/rsyslog-" + QUuid::createUuid().toString(QUuid::Id128).left(8);
    QDir().mkpath(m_dir + "/work");
}

RsyslogFixture::~RsyslogFixture()
{
    stop();
}

bool RsyslogFixture::start(Mode mode, quint16 port, const TlsFiles &tls)
{
    // An earlier daemon has to go first, since both would share the same folder, pid file and
    // possibly the same port.
    stop();
    m_port = port ? port : freeLoopbackPort();
    // With control character escaping on, rsyslog would rewrite such bytes as octal escapes, and
    // out.log would no longer hold what the test sent.
    QString global = QStringLiteral("global(workDirectory=%1 parser.escapeControlCharactersOnReceive=\"off\" "
                                    "maxMessageSize=\"64k\"")
                         .arg(quoted(m_dir + "/work"));
    QString module = QStringLiteral("module(load=\"imtcp\"");
    if (mode != Tcp) {
        global += QStringLiteral(" defaultNetstreamDriver=\"ossl\" defaultNetstreamDriverCAFile=%1 "
                                 "defaultNetstreamDriverCertFile=%2 defaultNetstreamDriverKeyFile=%3")
                      .arg(quoted(tls.caCertificate), quoted(tls.serverCertificate), quoted(tls.serverKey));
        // x509/certvalid demands a client certificate that the CA file vouches for, while anon
        // lets clients in without one. Stream driver mode 1 means TLS on this listener, not plain
        // TCP.
        module += QStringLiteral(" streamDriver.name=\"ossl\" streamDriver.mode=\"1\" streamDriver.authMode=%1")
                      .arg(quoted(mode == MutualTls ? "x509/certvalid" : "anon"));
    }
    global += u')';
    module += u')';
    // rsyslogd 8.2302 closes a TLS session's descriptor twice when the session ends in an
    // error. The output file, opened on the first message, can be given that number between
    // the two closes, lose it to the second, and then have every message written into the
    // connection that gets the number next: its client reads plain text inside TLS and fails
    // until the numbers move on. Opened at start, before any session, the file keeps a number
    // of its own: the fixture sends itself a line over a local socket and waits for it.
    const QString readySocket = m_dir + "/ready.sock";
    QFile::remove(readySocket);
    // Only the last literal goes through arg(), so a percent sign in the paths of the first two
    // lines is not touched. The port fills %1, then the two-argument call fills %2 with the output
    // file and %3 with the socket. %rawmsg% survives because arg() replaces only a percent sign
    // followed by a digit.
    const QString config = global + u'\n' + module + u'\n'
                           + QStringLiteral("module(load=\"imuxsock\" SysSock.Use=\"off\")\n"
                                            "template(name=\"raw\" type=\"string\" string=\"%rawmsg%\\n\")\n"
                                            "input(type=\"imtcp\" address=\"127.0.0.1\" port=\"%1\" ruleset=\"out\")\n"
                                            "input(type=\"imuxsock\" socket=%3 ruleset=\"out\")\n"
                                            "ruleset(name=\"out\") { action(type=\"omfile\" file=%2 template=\"raw\") }\n")
                                 .arg(m_port)
                                 .arg(quoted(m_dir + "/out.log"), quoted(readySocket));
    QFile file(m_dir + "/rsyslog.conf");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(config.toUtf8()) < 0) {
        m_problem = "cannot write " + file.fileName();
        return false;
    }
    file.close();

    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardOutputFile(m_dir + "/rsyslogd.log", QIODevice::Append);
    // With -n rsyslogd stays in the foreground, so the pid QProcess knows is the daemon itself,
    // which stop(), freeze() and crash() signal.
    m_process->start(kRsyslogd, {"-n", "-f", m_dir + "/rsyslog.conf", "-i", m_dir + "/rsyslogd.pid"});
    if (!m_process->waitForStarted(5000)) {
        m_problem = "rsyslogd did not start: " + m_process->errorString();
        m_process.reset();
        return false;
    }

    // Both waiting loops share this one deadline: if the port takes 20 s to open, 10 s remain for
    // the marker line.
    const QDeadlineTimer deadline(30000); // generous: a loaded machine starts it slowly
    while (!deadline.hasExpired()) {
        if (m_process->state() != QProcess::Running) {
            m_problem = "rsyslogd exited";
            m_process.reset();
            return false;
        }
        if (isListening(m_port))
            break;
        // qWait() runs the event loop, which also lets QProcess notice that the child ended, so
        // the state check above sees it.
        QTest::qWait(50);
    }
    if (!isListening(m_port)) {
        m_problem = QStringLiteral("rsyslogd did not listen on port %1").arg(m_port);
        stop();
        return false;
    }
    // The fresh UUID tells this start's marker from one that an earlier start left in the same
    // out.log. Priority 134 is facility 16 times 8 plus severity 6, and the six dashes are the
    // empty RFC 5424 header fields.
    const QByteArray ready = "<134>1 - - - - - - " + kReadyTag + ' ' + QUuid::createUuid().toByteArray(QUuid::Id128);
    bool sent = false;
    while (!deadline.hasExpired()) {
        if (m_process->state() != QProcess::Running) {
            m_problem = "rsyslogd exited";
            m_process.reset();
            return false;
        }
        // The marker is sent once: after the first successful send the loop only rereads the file.
        if (!sent)
            sent = sendDatagram(readySocket, ready);
        QFile out(m_dir + "/out.log");
        if (sent && out.open(QIODevice::ReadOnly) && out.readAll().contains(ready))
            return true;
        QTest::qWait(50);
    }
    m_problem = QStringLiteral("rsyslogd did not write its first line to %1").arg(m_dir + "/out.log");
    stop();
    return false;
}

void RsyslogFixture::stop()
{
    if (!m_process)
        return;
    const qint64 pid = m_process->processId();
    if (pid > 0 && m_process->state() == QProcess::Running) {
        ::kill(pid_t(pid), SIGTERM);
        // A daemon stopped by freeze() cannot act on SIGTERM, which stays pending, so it ends
        // through the SIGKILL branch after the full 5 s.
        if (!m_process->waitForFinished(5000)) {
            ::kill(pid_t(pid), SIGKILL);
            m_process->waitForFinished(2000);
        }
    }
    m_process.reset();
}

void RsyslogFixture::freeze()
{
    // A frozen process still counts as running for QProcess, so isRunning() stays true.
    if (m_process && m_process->state() == QProcess::Running && m_process->processId() > 0)
        ::kill(pid_t(m_process->processId()), SIGSTOP);
}

void RsyslogFixture::crash()
{
    if (!m_process)
        return;
    const qint64 pid = m_process->processId();
    if (pid > 0 && m_process->state() == QProcess::Running) {
        ::kill(pid_t(pid), SIGKILL);
        m_process->waitForFinished(5000);
    }
    // m_port and the folder are kept, so a test can call start() again with port() and reach the
    // same address.
    m_process.reset();
}

bool RsyslogFixture::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QList<QByteArray> RsyslogFixture::messages() const
{
    QFile file(m_dir + "/out.log");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    // Each line ends in a newline, so "a\nb\n" splits into "a", "b" and an empty last piece, which
    // is no message.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    lines.removeIf([](const QByteArray &line) { return line.contains(kReadyTag); });
    return lines;
}

bool RsyslogFixture::waitForMessages(int count, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    // The count covers the whole file, including lines from before a restart in the same folder.
    // The file is read before the deadline is checked, so even a timeout of 0 gets one look.
    while (messages().size() < count) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

QString RsyslogFixture::log() const
{
    QFile file(m_dir + "/rsyslogd.log");
    QString text = m_problem;
    if (file.open(QIODevice::ReadOnly))
        text += u'\n' + QString::fromUtf8(file.readAll());
    return text;
}

} // namespace obre::test
