#pragma once

#include "model/Session.h"
#include "terminal/RemoteControlChannel.h"
#include "terminal/RunbookDriverError.h"
#include "terminal/SessionTerminal.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <coroutine>

#include <functional>
#include <memory>
#include <optional>

namespace obre {

// Reports when the terminal has gone quiet on a password or passphrase prompt, once per quiet
// period: new output clears it and the next silence on a prompt line reports again.
class IdlePromptWatcher : public QObject {
    Q_OBJECT
public:
    static inline constexpr int quietPeriodMs = 800;

    explicit IdlePromptWatcher(QObject *parent = nullptr);

    std::function<void(const QString &snippet)> onPrompt;

    void observe(const QByteArray &chunk);
    void stop() { m_timer.stop(); }
    // The quiet-period check (also run by the timer).
    void check();
    const QString &tailBuffer() const { return m_tail; }

    // The line a prompt would be on: the last non-empty line ("\r\n" ends a line, a lone "\r"
    // does not), or the whole text when there is none.
    static QString lastNonEmptyLine(const QString &text);
    static bool looksLikePasswordPrompt(const QString &line);

private:
    QString m_tail;
    QTimer m_timer;
    bool m_waiting = false;
};

// A bash step aimed at a saved SSH session.
struct TerminalStepRequest {
    QByteArray scriptBody;
    // The step's environment, exported for the script (and what it starts) alone: names are
    // shown, values never, and they travel with the script's variables.
    QMap<QString, QString> interpolatedEnvVars;
    QMap<QString, QString> envSecrets; // secrets delivered as environment variables, by name
    // Those secrets' names as the step's description lists them: in the order of their
    // entries' names, which need not be the order of the names themselves.
    QStringList envSecretNames;
    // The variables the script refers to ("OBRE_V_1" → value): set for the script alone,
    // never shown in the terminal, never on a command line.
    QMap<QString, QString> scriptVariables;
    // From the trigger to the step's exit status; a step still running then is interrupted.
    qint64 timeoutSeconds = 3600;
};

// How a step ended: the script's exit code, a failure text, or its time limit.
struct TerminalStepOutcome {
    std::optional<qint32> exitCode;
    std::optional<QString> failure; // launchFailed
    bool timedOut = false;
    bool operator==(const TerminalStepOutcome &) const = default;
};

struct TerminalStepEvents {
    std::function<void(const QString &description)> command;
    std::function<void(const QByteArray &bytes)> stdOut;
    std::function<void(const QString &snippet)> waitingForInput;
    std::function<void(const TerminalStepOutcome &outcome)> finished;
};

// Runs one runbook step in the operator's interactive SSH terminal: waits for the rc file's
// bridge, stages the script (and its variables' values) over the terminal's master
// connection, types Ctrl-X Ctrl-A, and reports the terminal's output until the step's exit
// code comes back or its time limit passes. The step's job is interrupted when the step ends,
// however it ends; nothing else is typed into the terminal.
class TerminalPTYDriver : public QObject {
    Q_OBJECT
public:
    static inline const QByteArray trigger = QByteArrayLiteral("\x18\x01");
    static inline constexpr double readyTimeout = 30;
    static inline constexpr double ackTimeout = 5;
    // How long the acknowledgement's first probe waits for the trigger to show on the terminal.
    static inline constexpr int triggerEffectCapMs = 1000;

    TerminalPTYDriver(Session session, std::shared_ptr<SSHCommandRunner> runner, QObject *parent = nullptr);
    ~TerminalPTYDriver() override;

    // Why a bash step can't run in an SSH terminal against the target, or nothing: only
    // saved SSH and Telnet sessions have one.
    static std::optional<RunbookDriverError> validate(const RunbookStepTarget &target);
    static QString commandDescription(const Session &session, const TerminalStepRequest &request);
    // The script as staged: an interpreter line ("#!…") is dropped.
    static QByteArray stagedScript(const QByteArray &body);
    // The values as the step's job reads them: one "export NAME='value'" line for each
    // environment variable, then one "NAME='value'" assignment a line for the script's own
    // variables; nothing for a name that is not a shell variable's.
    static std::optional<QByteArray> stagedValues(const QMap<QString, QString> &variables,
                                                  const QMap<QString, QString> &exported = {});

    // Starts the step on the terminal; events arrive on the UI thread, "finished" exactly once.
    void run(SessionTerminal *terminal, const TerminalStepRequest &request, TerminalStepEvents events);
    // Ends the step as the consumer gave up on it.
    void cancel();
    bool isFinished() const { return m_finished; }

private:
    QCoro::Task<> drive(TerminalStepRequest request);
    void finish(const TerminalStepOutcome &outcome);
    void noteTriggerEffect(const QByteArray &chunk);
    // The bytes the step runner's echo of the script starts with: its first line.
    static QByteArray echoedFirstLine(const QByteArray &body);
    void release();
    // The wait for the trigger's effect: resumed by the output that shows it, the cap, or the
    // step's end, not by a clock that polls.
    struct TriggerEffect {
        TerminalPTYDriver *driver;
        bool await_ready() const noexcept { return driver->m_triggerSeen || driver->m_finished; }
        void await_suspend(std::coroutine_handle<> waiter);
        void await_resume() const noexcept {}
    };
    void endTriggerWait();

    Session m_session;
    std::shared_ptr<SSHCommandRunner> m_runner;
    std::shared_ptr<RemoteControlChannel> m_channel;
    SessionTerminal *m_terminal = nullptr;
    QPointer<QObject> m_terminalLifetime;
    TerminalStepEvents m_events;
    IdlePromptWatcher m_watcher;
    QTimer m_deadline;
    QTimer m_triggerCap;
    std::coroutine_handle<> m_triggerWaiter;
    bool m_installed = false;
    bool m_triggerSent = false;
    bool m_triggerSeen = false;
    QByteArray m_echoedLine;
    QByteArray m_afterTrigger;
    bool m_finished = false;
};

} // namespace obre
