#pragma once

#include "runbooks/drivers/RunbookDriverRegistry.h"
#include "terminal/SSHCommandRunner.h"
#include "terminal/SessionTerminal.h"

#include <functional>
#include <memory>

namespace obre {

// Bash steps on a saved SSH or Telnet session, run in the operator's interactive terminal for
// that session (the terminal's own driver does the work): the operator sees the step, sudo
// can prompt there, and the step rides the terminal's login. Works on the UI thread.
class TerminalRunbookDriver final : public RunbookRuntimeDriver {
public:
    // The live interactive terminal of a session, or none.
    using TerminalLookup = std::function<std::shared_ptr<SessionTerminal>(const Session &session)>;

    explicit TerminalRunbookDriver(TerminalLookup lookup = sharedTerminals(),
                                   std::shared_ptr<SSHCommandRunner> runner = nullptr);

    std::optional<RunbookDriverError> validate(const RunbookDriverRequest &request) const override;
    std::shared_ptr<RunbookDriverRun> run(const RunbookDriverRequest &request, RunbookDriverSink sink) override;

    // The terminals of the shared interactive SSH registry (one is made when none is alive).
    static TerminalLookup sharedTerminals();
    // Serves bash steps on sessions of `registry` with this driver.
    static void install(RunbookDriverRegistry &registry, TerminalLookup lookup = sharedTerminals());

private:
    TerminalLookup m_lookup;
    std::shared_ptr<SSHCommandRunner> m_runner;
};

} // namespace obre
