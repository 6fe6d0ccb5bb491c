#pragma once

#include "runbooks/drivers/RunbookDriverRegistry.h"
#include "terminal/SSHCommandRunner.h"
#include "terminal/SessionTerminal.h"
#include "terminal/TerminalPTYDriver.h"

#include <functional>
#include <memory>

namespace obre {

class InteractiveSSHRegistry;

// Bash steps on a saved SSH or Telnet session, run in the operator's interactive terminal for
// that session (the terminal's own driver does the work): the operator sees the step, sudo
// can prompt there, and the step rides the terminal's login. Cancelling, or the step's time
// limit, interrupts what the step runs in that shell. Works on the UI thread.
class TerminalRunbookDriver final : public RunbookRuntimeDriver {
public:
    // The live interactive terminal of a session, or none.
    using TerminalLookup = std::function<std::shared_ptr<SessionTerminal>(const Session &session)>;

    explicit TerminalRunbookDriver(TerminalLookup lookup, std::shared_ptr<SSHCommandRunner> runner = nullptr);

    std::optional<RunbookDriverError> validate(const RunbookDriverRequest &request) const override;
    std::shared_ptr<RunbookDriverRun> run(const RunbookDriverRequest &request, RunbookDriverSink sink) override;
    QString driverName() const override { return QStringLiteral("the operator's SSH terminal"); }

    // The open terminals of the interactive SSH registry whose shell was started; none is
    // made for a lookup. The registry outlives the lookup.
    static TerminalLookup openTerminals(InteractiveSSHRegistry &terminals);
    // Bash steps on a session of `registry` run with this driver while `lookup` finds the
    // session's terminal; without one they keep the registry's other driver for sessions.
    static void install(RunbookDriverRegistry &registry, TerminalLookup lookup);
    // The step as the terminal's driver takes it.
    static TerminalStepRequest stepRequest(const RunbookDriverRequest &request);

private:
    TerminalLookup m_lookup;
    std::shared_ptr<SSHCommandRunner> m_runner;
};

} // namespace obre
