/*
 * Connects a child process on a pty to a terminal engine in both directions: output is drawn by
 * the engine, and the engine's replies are written back to the child. One of the two start calls
 * launches the child. After that, data arrives through signals, so a caller has to let the event
 * loop run before it reads the screen or the collected output.
 */
#include "PtyTerminal.h"

#include "terminal/TerminalLaunch.h"

#include <QProcess>

namespace obre::test {

PtyTerminal::PtyTerminal()
{
    // Replies go straight to the pty and not through sendToChild, which keeps them out of m_sent.
    m_engine.setOutputHandler([this](QByteArrayView reply) { m_pty.write(reply.toByteArray()); });
    // The order matters to the listeners: the step observer gets a chunk before it is stored or
    // drawn, while onOutput runs last and can already read it from the screen.
    connect(&m_pty, &PtyProcess::dataReceived, this, [this](const QByteArray &data) {
        if (m_stepOutput)
            m_stepOutput(data);
        m_output += data;
        m_engine.feed(data);
        if (onOutput)
            onOutput(data);
    });
    connect(&m_pty, &PtyProcess::finished, this, [this](int code, int) {
        if (m_stepExit)
            m_stepExit(code);
    });
}

PtyTerminal::~PtyTerminal()
{
    // m_pty is declared before the engine and the buffers, so it is destroyed after them. Stopping
    // it here happens while everything its handlers touch still exists.
    m_pty.stop(0);
}

std::expected<void, QString> PtyTerminal::startSSH(const Session &session, const SshdFixture &sshd)
{
    QStringList leading = sshd.sshBaseArguments();
    leading.removeLast(); // "-p" and the port: the command gives its own
    leading.removeLast();
    // ssh keeps the first value it gets for an option, so these leading options win over the same
    // ones later in the command.
    leading += sshd.sshKeyArguments();
    leading += {QStringLiteral("-o"), QStringLiteral("PubkeyAuthentication=yes")};
    const QString id = TerminalLaunch::newRemoteSessionId();
    const auto command = TerminalLaunch::sshCommand(session, id, {}, {.leadingOptions = leading, .knownHostsPath = {}});
    if (!command)
        return std::unexpected(command.error().description());
    // Set only once the command could be built, but before the start, so the id stays set even
    // when the pty fails to start.
    m_remoteSessionId = id;
    // QSize takes the width first: 100 columns by 24 rows, the size the engine is built with. With
    // different sizes the child would wrap lines where the engine does not.
    const auto started = m_pty.start(command->program, command->arguments, command->environment, QSize(100, 24));
    if (!started)
        return std::unexpected(describe(started.error()));
    return {};
}

std::expected<void, QString> PtyTerminal::startProgram(const QString &program, const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Replaces whatever TERM the test run inherited, so the child's output does not depend on
    // where the tests are started.
    environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    const auto started = m_pty.start(program, arguments, environment, QSize(100, 24));
    if (!started)
        return std::unexpected(describe(started.error()));
    return {};
}

void PtyTerminal::endMaster(const Session &session, const SshdFixture &sshd)
{
    // Waits until ssh has ended and ignores its exit code, so a master that is already gone does
    // not matter. The session must be the one used for the start, as the socket path is derived
    // from it.
    QProcess::execute(QStringLiteral("/usr/bin/ssh"),
                      {QStringLiteral("-o"),
                       QStringLiteral("ControlPath=") + TerminalLaunch::controlSocketPath(session),
                       QStringLiteral("-O"), QStringLiteral("exit"), QStringLiteral("-p"), QString::number(sshd.port()),
                       sshd.host()});
}

QString PtyTerminal::screenText() const
{
    const TerminalScreen &s = m_engine.screen();
    return s.text({{s.firstLineId(), 0}, {s.lastLineId(), s.columns() - 1}});
}

void PtyTerminal::sendToChild(const QByteArray &bytes)
{
    // The record is decoded as UTF-8, so invalid bytes show up there as replacement characters,
    // while the child gets the bytes unchanged.
    m_sent << QString::fromUtf8(bytes);
    m_pty.write(bytes);
}

QString PtyTerminal::lastScreenLine() const
{
    const TerminalScreen &s = m_engine.screen();
    // Searches from the bottom up and skips blank lines. Trimming is only for the blank test; the
    // line is returned untrimmed, or an empty string if every line is blank.
    for (qint64 line = s.lastLineId(); line >= s.firstLineId(); --line) {
        const QString text = s.text({{line, 0}, {line, s.columns() - 1}});
        if (!text.trimmed().isEmpty())
            return text;
    }
    return {};
}

void PtyTerminal::setStepObservers(std::function<void(const QByteArray &)> output,
                                   std::function<void(std::optional<qint32>)> exit)
{
    // Replaces the earlier pair. Empty functions switch observing off, because the signal handlers
    // test them before each call.
    m_stepOutput = std::move(output);
    m_stepExit = std::move(exit);
}

} // namespace obre::test

#include "moc_PtyTerminal.cpp"
