#include "terminal/TerminalPTYDriver.h"

#include "core/ShellQuoting.h"
#include "terminal/BridgeTrace.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

#include <QCoro/QCoroTimer>

namespace obre {

IdlePromptWatcher::IdlePromptWatcher(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(quietPeriodMs);
    // The quiet period is exact: a coarse timer may fire up to 5% early, on output still coming.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &IdlePromptWatcher::check);
}

void IdlePromptWatcher::observe(const QByteArray &chunk)
{
    // Each chunk on its own: one that ends inside a character does not decode and is not kept.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(chunk);
    if (!decoder.hasError()) {
        m_tail += text;
        if (m_tail.size() > 1024)
            m_tail = m_tail.right(512);
    }
    m_waiting = false;
    m_timer.start();
}

QString IdlePromptWatcher::lastNonEmptyLine(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        QString line = *it;
        // A "\r" right before the line feed belongs to the line break.
        if (it != lines.crbegin() && line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty())
            return line;
    }
    return text;
}

bool IdlePromptWatcher::looksLikePasswordPrompt(const QString &line)
{
    const QString lower = line.toLower();
    return lower.contains(QLatin1String("[sudo] password")) || lower.contains(QLatin1String("password for "))
        || lower.endsWith(QLatin1String("password:")) || lower.endsWith(QLatin1String("password: "))
        || lower.endsWith(QLatin1String("passphrase:")) || lower.endsWith(QLatin1String("passphrase: "));
}

void IdlePromptWatcher::check()
{
    if (m_waiting)
        return;
    const QString line = lastNonEmptyLine(m_tail);
    if (!looksLikePasswordPrompt(line))
        return;
    m_waiting = true;
    if (onPrompt)
        onPrompt(line.right(80));
}

TerminalPTYDriver::TerminalPTYDriver(Session session, std::shared_ptr<SSHCommandRunner> runner, QObject *parent)
    : QObject(parent)
    , m_session(std::move(session))
    , m_runner(std::move(runner))
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { finish({std::nullopt, std::nullopt, true}); });
    m_triggerCap.setSingleShot(true);
    connect(&m_triggerCap, &QTimer::timeout, this, &TerminalPTYDriver::endTriggerWait);
}

TerminalPTYDriver::~TerminalPTYDriver()
{
    // A step still waiting for its trigger resumes, sees it is over, and ends.
    m_finished = true;
    endTriggerWait();
    release();
}

std::optional<RunbookDriverError> TerminalPTYDriver::validate(const RunbookStepTarget &target)
{
    // The error names bash whatever the step's runtime: this driver runs bash steps only.
    if (target.kind != RunbookTargetKind::session)
        return RunbookDriverError::unsupportedTarget(QStringLiteral("bash"), target.kind);
    const Session &session = target.session;
    switch (session.type) {
    case SessionType::ssh:
    case SessionType::telnet:
        return std::nullopt;
    case SessionType::local:
        return RunbookDriverError::sessionUnavailable(
            QStringLiteral("Bash steps against a Local session should route to the local-bash driver, not the "
                           "shared-SSH driver."));
    case SessionType::web:
        return RunbookDriverError::sessionUnavailable(QStringLiteral("Bash steps cannot run against a Web target (")
                                                      + session.displayName()
                                                      + QStringLiteral(") \u2014 use an SSH session instead."));
    case SessionType::rdp:
        return RunbookDriverError::sessionUnavailable(QStringLiteral("Bash steps cannot run against an RDP target (")
                                                      + session.displayName()
                                                      + QStringLiteral(") \u2014 use an SSH session instead."));
    }
    return std::nullopt;
}

QString TerminalPTYDriver::commandDescription(const Session &session, const TerminalStepRequest &request)
{
    QStringList names = request.interpolatedEnvVars.keys();
    std::sort(names.begin(), names.end());
    QString assignments;
    for (const QString &name : names + request.envSecretNames)
        assignments += name + QStringLiteral("=*** ");
    return QStringLiteral("[shared-ssh:") + session.username + QLatin1Char('@') + session.host + QStringLiteral("] ")
        + assignments + QStringLiteral("<script %1B via ControlMaster>").arg(request.scriptBody.size());
}

QByteArray TerminalPTYDriver::stagedScript(const QByteArray &body)
{
    if (!body.startsWith("#!"))
        return body;
    const qsizetype newline = body.indexOf('\n');
    return newline < 0 ? QByteArray() : body.mid(newline + 1);
}

std::optional<QByteArray> TerminalPTYDriver::stagedValues(const QMap<QString, QString> &variables,
                                                         const QMap<QString, QString> &exported)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QByteArray lines;
    for (auto it = exported.cbegin(); it != exported.cend(); ++it) {
        if (!name.match(it.key()).hasMatch())
            return std::nullopt;
        lines += (QStringLiteral("export ") + it.key() + QLatin1Char('=') + shellQuoted(it.value()) + QLatin1Char('\n'))
                     .toUtf8();
    }
    for (auto it = variables.cbegin(); it != variables.cend(); ++it) {
        if (!name.match(it.key()).hasMatch())
            return std::nullopt;
        lines += (it.key() + QLatin1Char('=') + shellQuoted(it.value()) + QLatin1Char('\n')).toUtf8();
    }
    return lines;
}

namespace {

// A timer's milliseconds hold about 24 days; a longer limit waits that long.
int deadlineMs(qint64 timeoutSeconds)
{
    return int(std::clamp<qint64>(timeoutSeconds, 1, 2'000'000) * 1000);
}

} // namespace

void TerminalPTYDriver::run(SessionTerminal *terminal, const TerminalStepRequest &request, TerminalStepEvents events)
{
    m_terminal = terminal;
    m_terminalLifetime = terminal ? terminal->lifetime() : nullptr;
    m_events = std::move(events);
    // A terminal closed mid-step (its tab, or the program, ending) reports no exit of its own:
    // the step's status can no longer be seen, so it ends failed now rather than when a remote
    // wait runs out.
    if (m_terminalLifetime) {
        connect(m_terminalLifetime, &QObject::destroyed, this, [this] {
            finish({std::nullopt, QStringLiteral("SSH terminal disconnected mid-step")});
        });
    }
    QCoro::connect(drive(request), this, [] {});
}

QCoro::Task<> TerminalPTYDriver::drive(TerminalStepRequest request)
{
    const QPointer<TerminalPTYDriver> self(this);
    const std::optional<QString> sessionId = m_terminal ? m_terminal->remoteSessionId() : std::nullopt;
    const auto config = sessionId && !sessionId->isEmpty()
        ? RemoteControlChannelConfig::forSession(m_session, *sessionId)
        : std::unexpected(ArgumentProblem{ArgumentError::Empty, QStringLiteral("session")});
    if (!sessionId || sessionId->isEmpty() || !RemoteControlChannel::isValidSessionId(*sessionId)) {
        finish({std::nullopt,
                QStringLiteral("SSH terminal for ") + m_session.username + QLatin1Char('@') + m_session.host
                    + QStringLiteral(" has no OBRE session id \u2014 the mob rcfile did not install the "
                                     "shared-session bridge. Reconnect the SSH tab.")});
        co_return;
    }
    if (!config) {
        finish({std::nullopt, config.error().description()});
        co_return;
    }
    const auto channel = std::make_shared<RemoteControlChannel>(*config, m_runner);
    m_channel = channel;

    BridgeTrace::note(QStringLiteral("step start"));
    const auto ready = co_await channel->waitForReady(readyTimeout);
    if (!self || m_finished)
        co_return;
    if (!ready) {
        finish({std::nullopt, ready.error().description()});
        co_return;
    }
    if (!m_terminalLifetime) {
        finish({std::nullopt, QStringLiteral("SSH terminal disconnected mid-step")});
        co_return;
    }

    m_terminal->setRunbookDriving(true);
    m_installed = true;
    m_watcher.onPrompt = [this](const QString &snippet) {
        if (!m_finished && m_events.waitingForInput)
            m_events.waitingForInput(snippet);
    };
    m_terminal->setStepObservers(
        [this](const QByteArray &chunk) {
            if (chunk.isEmpty())
                return;
            if (m_triggerSent && !m_triggerSeen)
                noteTriggerEffect(chunk);
            if (!m_finished && m_events.stdOut)
                m_events.stdOut(chunk);
            m_watcher.observe(chunk);
        },
        [this](std::optional<qint32> status) {
            finish({std::nullopt,
                    status ? QStringLiteral("SSH terminal disconnected mid-step (exit %1)").arg(*status)
                           : QStringLiteral("SSH terminal disconnected mid-step")});
        });

    if (m_events.command)
        m_events.command(commandDescription(m_session, request));

    QByteArray script = stagedScript(request.scriptBody);
    // The shell reads the staged script as text, up to its first NUL byte: the rest would not run.
    if (script.contains('\0')) {
        finish({std::nullopt, QStringLiteral("Could not stage runbook step: the script holds a NUL byte")});
        co_return;
    }
    // A secret of the same name wins over a plain variable, as with the other drivers.
    QMap<QString, QString> environment = request.interpolatedEnvVars;
    environment.insert(request.envSecrets);
    std::optional<QByteArray> values = stagedValues(request.scriptVariables, environment);
    if (!values) {
        finish({std::nullopt, QStringLiteral("Could not stage runbook step: a variable name is not a shell name")});
        co_return;
    }
    const auto submitted = co_await channel->submit(std::move(script), std::move(*values));
    if (!self || m_finished)
        co_return;
    if (!submitted) {
        finish({std::nullopt, QStringLiteral("Could not stage runbook step: ") + submitted.error().description()});
        co_return;
    }
    if (!m_terminalLifetime) {
        finish({std::nullopt, QStringLiteral("SSH terminal disconnected mid-step")});
        co_return;
    }
    m_echoedLine = echoedFirstLine(request.scriptBody);
    m_terminal->sendToChild(trigger);
    m_triggerSent = true;
    BridgeTrace::note(QStringLiteral("trigger sent"));
    m_deadline.start(deadlineMs(request.timeoutSeconds));

    // "ack" is written before the step is echoed, so the echo on the terminal means the probe
    // will find it; probing before that races the keystroke and mostly costs a re-probe pause.
    // A trigger that shows nothing is probed after the cap, and fails there as it would.
    // Woken by the output that shows it, not by a clock, so no turn is lost in between.
    co_await TriggerEffect{this};
    if (!self || m_finished)
        co_return;

    const auto acknowledged = co_await channel->waitForAck(ackTimeout);
    if (!self || m_finished)
        co_return;
    if (!acknowledged) {
        finish({std::nullopt, acknowledged.error().description()});
        co_return;
    }
    // The remote wait outlasts the deadline: the step's own limit ends it first.
    const double remoteWait = deadlineMs(request.timeoutSeconds) / 1000 + 5;
    const auto result = co_await channel->awaitResult(remoteWait);
    if (!self || m_finished)
        co_return;
    if (!result && result.error().kind == RemoteControlChannelError::Kind::resultTimeout) {
        finish({std::nullopt, std::nullopt, true});
        co_return;
    }
    if (!result) {
        finish({std::nullopt, result.error().description()});
        co_return;
    }
    finish({result->value, std::nullopt});
}

QByteArray TerminalPTYDriver::echoedFirstLine(const QByteArray &body)
{
    const QByteArray script = stagedScript(body);
    const qsizetype newline = script.indexOf('\n');
    return newline < 0 ? script : script.left(newline);
}

void TerminalPTYDriver::noteTriggerEffect(const QByteArray &chunk)
{
    // The step runner prints the prompt and then the script: its first line on the terminal is
    // the trigger's effect, where other output (the shell's own prompt, the keystroke echoed by a
    // busy terminal) is not. A script with an empty first line has nothing to tell it apart.
    m_afterTrigger += chunk;
    if (m_afterTrigger.size() > 65536)
        m_afterTrigger = m_afterTrigger.right(65536);
    if (!m_echoedLine.isEmpty() && !m_afterTrigger.contains(m_echoedLine))
        return;
    m_triggerSeen = true;
    m_afterTrigger.clear();
    BridgeTrace::note(QStringLiteral("the trigger's effect shown"));
    // Not from inside the terminal's output callback: the step goes on in a turn of its own.
    QMetaObject::invokeMethod(this, &TerminalPTYDriver::endTriggerWait, Qt::QueuedConnection);
}

void TerminalPTYDriver::TriggerEffect::await_suspend(std::coroutine_handle<> waiter)
{
    driver->m_triggerWaiter = waiter;
    driver->m_triggerCap.start(triggerEffectCapMs);
}

void TerminalPTYDriver::endTriggerWait()
{
    m_triggerCap.stop();
    if (const std::coroutine_handle<> waiter = std::exchange(m_triggerWaiter, {}))
        waiter.resume();
}

void TerminalPTYDriver::cancel()
{
    finish({std::nullopt, QStringLiteral("Runbook step cancelled")});
}

void TerminalPTYDriver::finish(const TerminalStepOutcome &outcome)
{
    if (m_finished)
        return;
    m_finished = true;
    m_deadline.stop();
    QMetaObject::invokeMethod(this, &TerminalPTYDriver::endTriggerWait, Qt::QueuedConnection);
    BridgeTrace::note(QStringLiteral("step finished"));
    // Every step that got as far as the bridge ends with one interrupt, a normal end included:
    // it signals the step's own job and nothing else, and only while the step's folder is there,
    // so after an end it finds nothing to do and the shell and the next step are left alone. A
    // Ctrl+C typed into the terminal instead could reach the shell itself (while it hands the
    // terminal to the job, or between two steps), which leaves its line editor unable to take
    // the next trigger. It is not awaited: the next step may start beside it.
    const bool interrupts = m_installed && m_channel;
    if (m_channel)
        m_channel->cancelWaits();
    release();
    if (interrupts) {
        // The channel travels with the command, so it outlives this driver if need be.
        [](std::shared_ptr<RemoteControlChannel> channel) -> QCoro::Task<> {
            co_await channel->interrupt();
        }(m_channel);
    }
    if (m_events.finished)
        m_events.finished(outcome); // last: the consumer may delete the driver here
}

void TerminalPTYDriver::release()
{
    m_watcher.stop();
    m_watcher.onPrompt = nullptr;
    if (m_installed && m_terminalLifetime) {
        m_terminal->setStepObservers({}, {});
        m_terminal->setRunbookDriving(false);
    }
    m_installed = false;
}

} // namespace obre

#include "moc_TerminalPTYDriver.cpp"
