/*
 * Runs an RDP server on a private X display, together with client programs on the same display,
 * all as child processes. start() first brings up Xvfb through startDisplay(), then launches the
 * server until its port accepts a connection. spawn() prepares each process with the fixture's
 * folder as its home and with the display, once that is known; end() stops a process and empties
 * its pointer, which is what lets it be started anew. The waits use blocking QProcess and socket
 * calls, so no event loop is needed.
 */
#include "RdpServerFixture.h"

#include "FreePort.h"
#include "RunProgram.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QThread>

#include <signal.h>
#include <unistd.h>
#include <sys/prctl.h>

namespace obre::test {

RdpServerFixture::RdpServerFixture(Options options)
    : m_options(std::move(options))
{
    // Folder and port are fixed here and not in start(), so they stay the same across restarts of
    // the server.
    m_dir = makeTestFolder(QStringLiteral("rdp-server"));
    m_port = freeLoopbackPort();
}

RdpServerFixture::~RdpServerFixture()
{
    stop();
}

// Only configures the process; the caller starts it. Standard output stays a pipe, which
// startDisplay() reads and start() redirects to a file. Errors are appended, so a log keeps the
// output of earlier launches.
std::unique_ptr<QProcess> RdpServerFixture::spawn(const QString &program, const QStringList &arguments,
                                                  const QString &logName)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(m_dir + u'/' + logName, QIODevice::Append);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Programs that keep settings under the home or configuration folder use the fixture's own,
    // not the user's. fingerprint() relies on this to find the server's certificate.
    environment.insert(QStringLiteral("HOME"), m_dir);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir + QStringLiteral("/.config"));
    if (!m_display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), m_display);
    process->setProcessEnvironment(environment);
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    return process;
}

void RdpServerFixture::end(std::unique_ptr<QProcess> &process)
{
    if (!process)
        return;
    // This check also protects the kill: processId() is 0 for a process that is not running, and
    // kill() with pid 0 signals the caller's whole process group.
    if (process->state() != QProcess::NotRunning) {
        ::kill(pid_t(process->processId()), SIGTERM);
        if (!process->waitForFinished(5000)) {
            ::kill(pid_t(process->processId()), SIGKILL);
            process->waitForFinished(5000);
        }
    }
    process.reset();
}

std::expected<void, QString> RdpServerFixture::startDisplay()
{
    if (m_xvfb)
        return {};
    // A display number of our own, away from the low ones other programs take; Xvfb writes it
    // back on the descriptor it is given once it accepts clients, and exits when it is taken.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Gives numbers from 200 to 899. With pid 1234, 8638 modulo 700 is 238, so the first try
        // is :438 and the second :475. As 37 and 700 share no factor, the twenty tries all differ.
        const int number = 200 + int((::getpid() * 7 + attempt * 37) % 700);
        if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            continue;
        // Descriptor 1 is the standard output pipe, so the display number arrives where the loop
        // below reads it.
        m_xvfb = spawn(QStringLiteral("/usr/bin/Xvfb"),
                       {QStringLiteral(":%1").arg(number), QStringLiteral("-displayfd"), QStringLiteral("1"),
                        QStringLiteral("-noreset"), QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("%1x%2x24").arg(m_options.width).arg(m_options.height)},
                       QStringLiteral("xvfb.log"));
        m_xvfb->start();
        QByteArray written;
        QElapsedTimer timer;
        timer.start();
        // The newline marks the number as completely written. The loop also ends when Xvfb exits,
        // so a taken display costs little of the 20 s.
        while (!written.contains('\n') && m_xvfb->state() != QProcess::NotRunning && timer.elapsed() < 20000) {
            m_xvfb->waitForReadyRead(100);
            written += m_xvfb->readAllStandardOutput();
        }
        if (written.contains('\n')) {
            // Set only on success; from here on spawn() passes it as DISPLAY to the server and the
            // clients.
            m_display = QStringLiteral(":%1").arg(number);
            return {};
        }
        end(m_xvfb);
    }
    return std::unexpected(QStringLiteral("Xvfb did not start"));
}

std::expected<void, QString> RdpServerFixture::start()
{
    if (auto display = startDisplay(); !display)
        return display;
    // A restart goes through stopServer(), which empties this pointer; otherwise a second start()
    // changes nothing.
    if (m_server)
        return {};
    QStringList arguments{QStringLiteral("/port:%1").arg(m_port), QStringLiteral("/bind-address:127.0.0.1")};
    if (m_options.user.isEmpty()) {
        arguments << QStringLiteral("-auth") << QStringLiteral("/sec:tls");
    } else {
        const ProgramResult hash = runProgram(QStringLiteral("/usr/bin/winpr-hash"),
                                              {QStringLiteral("-u"), m_options.user, QStringLiteral("-p"), m_options.password});
        if (!hash.ok())
            return std::unexpected(QStringLiteral("winpr-hash: ") + hash.describe());
        QFile sam(m_dir + QStringLiteral("/sam"));
        if (!sam.open(QIODevice::WriteOnly))
            return std::unexpected(QStringLiteral("cannot write the SAM file"));
        // The hash is trimmed because the line break that ends the program's output would split
        // the entry in two.
        sam.write(m_options.user.toUtf8() + "::" + QByteArray(32, '0') + ':' + hash.standardOutput.trimmed() + ":::\n");
        sam.close();
        arguments << QStringLiteral("+auth") << QStringLiteral("/sec:nla") << (QStringLiteral("/sam-file:") + sam.fileName());
    }
    // The shadow server opens the display, closes it and opens it again; without -noreset the
    // display resets when that first client leaves and turns the second one away (the longer
    // the machine is loaded, the wider that window). A server that exits anyway is started again.
    for (int launch = 0; launch < 5; ++launch) {
        m_server = spawn(QStringLiteral("/usr/bin/freerdp-shadow-cli"), arguments, QStringLiteral("shadow.log"));
        // Output and errors share one file, which log() reads. Append mode on both keeps them from
        // writing over each other.
        m_server->setStandardOutputFile(m_dir + QStringLiteral("/shadow.log"), QIODevice::Append);
        m_server->start();
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 20000 && m_server->state() != QProcess::NotRunning) {
            QTcpSocket probe;
            probe.connectToHost(host(), m_port);
            if (probe.waitForConnected(200)) {
                probe.abort();
                return {};
            }
            // This wait is both the pause between probes, as a refused loopback connection returns
            // at once, and the call that lets QProcess notice an exit without an event loop.
            if (m_server->waitForFinished(50))
                break;
        }
        // Reached when the server exited or stayed silent for 20 s. Ending it frees the port for
        // the next launch and leaves the pointer empty if this was the last one.
        end(m_server);
        QThread::msleep(300);
    }
    QFile xvfbLog(m_dir + QStringLiteral("/xvfb.log"));
    xvfbLog.open(QIODevice::ReadOnly);
    // All three values go into a single arg() call, so percent signs inside the logs are not taken
    // for markers.
    return std::unexpected(QStringLiteral("the RDP server did not listen on display %1 (Xvfb %2): %3")
                               .arg(m_display, QString::fromLocal8Bit(xvfbLog.readAll()) + (m_xvfb->state() == QProcess::Running ? QStringLiteral(" running") : QStringLiteral(" exited %1").arg(m_xvfb->exitCode())), log()));
}

void RdpServerFixture::stopServer()
{
    end(m_server);
}

void RdpServerFixture::stop()
{
    // Clients and server go before Xvfb because they are connected to its display. Null pointers
    // are skipped, so the destructor may call this again after a test has.
    for (auto &client : m_clients)
        end(client);
    m_clients.clear();
    end(m_server);
    end(m_xvfb);
}

QString RdpServerFixture::log() const
{
    QFile file(m_dir + QStringLiteral("/shadow.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().right(4000)) : QString();
}

QString RdpServerFixture::fingerprint() const
{
    const ProgramResult result = runProgram(
        QStringLiteral("/usr/bin/openssl"),
        {QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-fingerprint"), QStringLiteral("-sha256"),
         QStringLiteral("-in"), m_dir + QStringLiteral("/.config/freerdp/shadow/shadow.crt")});
    const QString text = QString::fromLatin1(result.standardOutput).trimmed();
    // The output has the form label=AA:BB, of which the part after the equals sign is kept. If
    // openssl printed nothing, indexOf() gives -1, mid() starts at 0 and the result is empty.
    return text.mid(text.indexOf(u'=') + 1);
}

// Needs startDisplay() or start() first, since otherwise the program inherits the DISPLAY of the
// test itself. A started client is kept until stop(), even if it exits earlier.
std::expected<void, QString> RdpServerFixture::startClient(const QString &program, const QStringList &arguments)
{
    auto process = spawn(program, arguments, QStringLiteral("clients.log"));
    process->start();
    if (!process->waitForStarted(10000))
        return std::unexpected(program + QStringLiteral(" did not start"));
    m_clients.push_back(std::move(process));
    return {};
}

std::expected<QString, QString> RdpServerFixture::startLineReader()
{
    // The path is the same for each reader, so a second one overwrites the first one's line. The
    // shell creates the file only after read returns, and printf adds no line break.
    const QString out = m_dir + QStringLiteral("/typed");
    auto started = startClient(
        QStringLiteral("/usr/bin/xterm"),
        {QStringLiteral("-geometry"), QStringLiteral("80x24+0+0"), QStringLiteral("-e"), QStringLiteral("/bin/sh"),
         QStringLiteral("-c"), QStringLiteral("read -r line; printf %s \"$line\" > '%1'").arg(out)});
    if (!started)
        return std::unexpected(started.error());
    return out;
}

QByteArray RdpServerFixture::linesRead(const QString &path)
{
    QFile file(path);
    // A missing file and an empty typed line both give an empty result.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace obre::test
