#include "runbooks/drivers/TerminalRunbookDriver.h"

#include "runbooks/drivers/TerminalOutputText.h"

#include "security/InteractiveSSHRegistry.h"
#include "terminal/TerminalPTYDriver.h"
#include "terminal/TerminalSession.h"
#include "terminal/TerminalSessionAdapter.h"

namespace obre {

TerminalStepRequest TerminalRunbookDriver::stepRequest(const RunbookDriverRequest &request)
{
    TerminalStepRequest step;
    // The script refers to the placeholders' values and never holds them in its text; the
    // values travel beside it and are never shown in the terminal (a secret input among them).
    step.scriptBody = request.scriptBody.toUtf8();
    step.scriptVariables = request.scriptVariables;
    step.timeoutSeconds = request.step.timeoutSeconds;
    step.interpolatedEnvVars = request.interpolatedEnvVars;
    // Secrets the step gets as variables travel like the other values: never shown, never on
    // a command line.
    for (const ResolvedCredential &secret : request.resolvedSecrets) {
        if (secret.delivery == Credential::DeliveryMode::envVar) {
            step.envSecrets.insert(secret.key, secret.value);
            step.envSecretNames << secret.key; // the entries come ordered by their names
        }
    }
    return step;
}

namespace {

// One step in a terminal. Giving it up (cancel, or letting go of the handle) ends it as
// cancelled, and the driver interrupts the remote shell when the step may still run there.
class TerminalRun final : public RunbookDriverRun {
public:
    TerminalRun(const Session &session, std::shared_ptr<SSHCommandRunner> runner, RunbookDriverSink sink)
        : m_emitter(std::make_shared<RunbookDriverEmitter>(std::move(sink)))
        , m_driver(new TerminalPTYDriver(session, std::move(runner)))
    {
    }
    ~TerminalRun() override
    {
        cancel();
        // Not inside one of its own callbacks: it goes once the event loop is back.
        m_driver->deleteLater();
    }

    void start(std::shared_ptr<SessionTerminal> terminal, const TerminalStepRequest &request)
    {
        m_terminal = std::move(terminal); // the driver keeps a plain pointer to it
        const std::shared_ptr<RunbookDriverEmitter> emitter = m_emitter;
        const std::shared_ptr<bool> cancelled = m_cancelled;
        TerminalStepEvents events;
        events.command = [emitter](const QString &text) { emitter->emitEvent(RunbookDriverEvent::command(text)); };
        // The step's record and OUTPUT get the text; the terminal itself shows the colours.
        events.stdOut = [emitter, text = std::make_shared<TerminalOutputText>()](const QByteArray &bytes) {
            const QByteArray plain = text->take(bytes);
            if (!plain.isEmpty())
                emitter->emitEvent(RunbookDriverEvent::stdOut(plain));
        };
        events.waitingForInput = [emitter](const QString &snippet) {
            emitter->emitEvent({RunbookDriverEvent::Kind::waitingForInput, snippet, {}, {}, {}});
        };
        events.finished = [emitter, cancelled](const TerminalStepOutcome &outcome) {
            if (*cancelled)
                emitter->finish(std::nullopt, RunbookDriverFailure::cancelled());
            else if (outcome.timedOut)
                emitter->finish(std::nullopt, RunbookDriverFailure::timedOut());
            else if (outcome.failure)
                emitter->finish(std::nullopt, RunbookDriverFailure::launchFailed(*outcome.failure));
            else
                emitter->finish(outcome.exitCode, std::nullopt);
        };
        m_driver->run(m_terminal.get(), request, std::move(events));
    }

    void cancel() override
    {
        if (m_driver->isFinished())
            return;
        *m_cancelled = true;
        m_driver->cancel();
    }

private:
    std::shared_ptr<RunbookDriverEmitter> m_emitter;
    std::shared_ptr<bool> m_cancelled = std::make_shared<bool>(false);
    std::shared_ptr<SessionTerminal> m_terminal;
    TerminalPTYDriver *m_driver;
};

} // namespace

TerminalRunbookDriver::TerminalRunbookDriver(TerminalLookup lookup, std::shared_ptr<SSHCommandRunner> runner)
    : m_lookup(std::move(lookup))
    , m_runner(runner ? std::move(runner) : std::make_shared<ProcessSSHCommandRunner>())
{
}

std::optional<RunbookDriverError> TerminalRunbookDriver::validate(const RunbookDriverRequest &request) const
{
    return TerminalPTYDriver::validate({runbookTargetKind(request.target.kind), request.target.session});
}

std::shared_ptr<RunbookDriverRun> TerminalRunbookDriver::run(const RunbookDriverRequest &request,
                                                             RunbookDriverSink sink)
{
    const Session &session = request.target.session;
    auto run = std::make_shared<TerminalRun>(session, m_runner, std::move(sink));
    // Without a terminal the driver ends the step at once: it has no bridge to stage it on.
    run->start(m_lookup ? m_lookup(session) : nullptr, stepRequest(request));
    return run;
}

TerminalRunbookDriver::TerminalLookup TerminalRunbookDriver::openTerminals(InteractiveSSHRegistry &terminals)
{
    return [&terminals](const Session &session) -> std::shared_ptr<SessionTerminal> {
        const auto live = terminals.existing(session);
        auto *terminal = live && live->terminal ? qobject_cast<TerminalSession *>(live->terminal->object()) : nullptr;
        if (!terminal)
            return nullptr;
        auto adapter = std::make_shared<TerminalSessionAdapter>(*terminal);
        // A terminal still held at its gate, or refused there, has no shell to run a step in.
        if (adapter->remoteSessionId().value_or(QString()).isEmpty())
            return nullptr;
        return adapter;
    };
}

void TerminalRunbookDriver::install(RunbookDriverRegistry &registry, TerminalLookup lookup)
{
    registry.preferDriver(RunbookRuntime::bash, RunbookResolvedTarget::Kind::session,
                          [lookup = std::move(lookup)](const RunbookResolvedTarget &target)
                              -> std::shared_ptr<RunbookRuntimeDriver> {
                              if (!lookup || !lookup(target.session))
                                  return nullptr;
                              return std::make_shared<TerminalRunbookDriver>(lookup);
                          });
}

} // namespace obre
