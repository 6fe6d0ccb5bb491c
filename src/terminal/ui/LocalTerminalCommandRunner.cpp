/*
 * Keeps one runner for the whole process in a function-local static, built empty on first use.
 */
#include "terminal/ui/LocalTerminalCommandRunner.h"

namespace obre {

namespace {
LocalTerminalCommandRunner &runnerSlot()
{
    static LocalTerminalCommandRunner runner;
    return runner;
}
} // namespace

void setLocalTerminalCommandRunner(LocalTerminalCommandRunner runner)
{
    runnerSlot() = std::move(runner);
}

bool runInLocalTerminal(const QString &title, const QString &command)
{
    const LocalTerminalCommandRunner &runner = runnerSlot();
    // Calling an empty std::function would throw std::bad_function_call.
    return runner && runner(title, command);
}

} // namespace obre
