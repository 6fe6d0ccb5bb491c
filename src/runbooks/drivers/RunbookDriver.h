#pragma once

#include "runbooks/model/RunbookPipelineStep.h"
#include "runbooks/model/RunbookResolvedTarget.h"
#include "runbooks/model/SecretRef.h"
#include "terminal/ConnectivityFailureCause.h"
#include "terminal/RunbookDriverError.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <optional>

namespace obre {

// One fetched secret and how it reaches the step.
struct ResolvedCredential {
    QString key;
    Credential::DeliveryMode delivery = Credential::DeliveryMode::envVar;
    QString value;

    bool operator==(const ResolvedCredential &) const = default;
};

// What a driver is asked to run.
struct RunbookDriverRequest {
    RunbookPipelineStep step;
    QString scriptBody; // placeholders already filled; a command-line step's line as written
    RunbookResolvedTarget target;
    QMap<QString, ResolvedCredential> resolvedSecrets;
    QMap<QString, QString> interpolatedEnvVars;
    // The values the script's placeholders refer to (fillScriptPlaceholders): every driver hands
    // them to the script as variables, never inside its text.
    QMap<QString, QString> scriptVariables;
    // A step run as one program's command line without a shell (kubectl): its words with the
    // placeholders' values inside them (fillCommandWords). Such a driver runs these and never
    // splits the text again.
    std::optional<QStringList> commandWords;
    QUuid correlationId = QUuid::createUuid();
};

// Why a driver run ended badly.
struct RunbookDriverFailure {
    enum class Case { launchFailed, connectionFailed, unexpectedExitCode, timedOut, cancelled };

    Case kind = Case::launchFailed;
    QString text;    // launchFailed, connectionFailed
    qint32 code = 0; // unexpectedExitCode
    ConnectivityFailureCause cause = ConnectivityFailureCause::unknown; // connectionFailed

    static RunbookDriverFailure launchFailed(QString text) { return {Case::launchFailed, std::move(text), 0, {}}; }
    static RunbookDriverFailure connectionFailed(QString text, ConnectivityFailureCause cause)
    {
        return {Case::connectionFailed, std::move(text), 0, cause};
    }
    static RunbookDriverFailure unexpectedExitCode(qint32 code) { return {Case::unexpectedExitCode, {}, code, {}}; }
    static RunbookDriverFailure timedOut() { return {Case::timedOut, {}, 0, {}}; }
    static RunbookDriverFailure cancelled() { return {Case::cancelled, {}, 0, {}}; }

    QString description() const;
    bool operator==(const RunbookDriverFailure &) const = default;
};

// One event of a driver's stream; `finished` is the last.
struct RunbookDriverEvent {
    enum class Kind { command, stdOut, stdErr, waitingForInput, finished };

    Kind kind = Kind::command;
    QString text;       // command; waitingForInput: the prompt snippet (may be empty)
    QByteArray bytes;   // stdOut, stdErr
    std::optional<qint32> exitCode;              // finished
    std::optional<RunbookDriverFailure> failure; // finished

    static RunbookDriverEvent command(QString text) { return {Kind::command, std::move(text), {}, {}, {}}; }
    static RunbookDriverEvent stdOut(QByteArray bytes) { return {Kind::stdOut, {}, std::move(bytes), {}, {}}; }
    static RunbookDriverEvent stdErr(QByteArray bytes) { return {Kind::stdErr, {}, std::move(bytes), {}, {}}; }
    static RunbookDriverEvent finished(std::optional<qint32> exitCode, std::optional<RunbookDriverFailure> failure)
    {
        return {Kind::finished, {}, {}, exitCode, std::move(failure)};
    }

    bool operator==(const RunbookDriverEvent &) const = default;
};

using RunbookDriverSink = std::function<void(const RunbookDriverEvent &event)>;

// Hands a driver's events to its consumer from any thread: nothing after the one `finished`
// event, and the driver's clean-up runs once, after the consumer has seen the end.
class RunbookDriverEmitter {
public:
    explicit RunbookDriverEmitter(RunbookDriverSink sink);

    void setOnFinish(std::function<void()> cleanup);
    void emitEvent(const RunbookDriverEvent &event);
    void finish(std::optional<qint32> exitCode, std::optional<RunbookDriverFailure> failure);
    bool isFinished() const;

private:
    RunbookDriverSink m_sink;
    // Held while an event is delivered too, so an emit that raced a finish on another thread
    // is either delivered before the finish or dropped; recursive for a sink that finishes.
    mutable std::recursive_mutex m_lock;
    bool m_finished = false;
    std::function<void()> m_onFinish;
};

// One started driver run, as its consumer holds it.
class RunbookDriverRun {
public:
    virtual ~RunbookDriverRun() = default;
    // The consumer gives up: the run finishes as cancelled and its work is stopped.
    virtual void cancel() = 0;
};

// Several steps of one target through one login and one remote shell, in the order they are
// sent. A step may be sent before the ones ahead of it end (`ahead`): the host then skips it
// when one of those failed and stops on failure, so no round trip per step is needed.
class RunbookDriverSession {
public:
    virtual ~RunbookDriverSession() = default;
    // Whether the session can carry this request; otherwise the driver runs it on its own.
    virtual bool accepts(const RunbookDriverRequest &request) const = 0;
    virtual std::shared_ptr<RunbookDriverRun> send(const RunbookDriverRequest &request, bool ahead,
                                                   RunbookDriverSink sink) = 0;
    // The session ended before this request's turn: it never ran and may run on its own.
    virtual bool neverBegan(const QUuid &correlationId) const = 0;
    // Starts the session's login before its first request, which follows when it is sent.
    virtual void openLogin() {}
};

class RunbookRuntimeDriver {
public:
    virtual ~RunbookRuntimeDriver() = default;
    // Why this driver can't run the request, or nothing.
    virtual std::optional<RunbookDriverError> validate(const RunbookDriverRequest &request) const = 0;
    // Starts the request; the events reach `sink` (from the thread the driver works on),
    // ending with one `finished`. The handle lives as long as the consumer wants the run.
    virtual std::shared_ptr<RunbookDriverRun> run(const RunbookDriverRequest &request, RunbookDriverSink sink) = 0;
    // How the driver runs a step, in a few words (a dry run shows it).
    virtual QString driverName() const { return QStringLiteral("custom driver"); }
    // A session for the steps of `first`'s target that follow it, or nothing when the driver
    // runs each step on its own.
    virtual std::shared_ptr<RunbookDriverSession> openSession(const RunbookDriverRequest &first)
    {
        (void)first;
        return nullptr;
    }
};

RunbookTargetKind runbookTargetKind(RunbookResolvedTarget::Kind kind);

} // namespace obre
