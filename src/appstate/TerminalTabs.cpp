/*
 * Adds timing and change signals to the per-tab state it inherits. A command queued before the
 * terminal can be typed into waits in the runtime until registerSender hands it on after a delay;
 * back and forward steps type a cd at once and lower the navigation guard later. Signals go out
 * through the batch rather than being emitted here, and delayed work is tied to the terminal's
 * generation, so forget cancels it.
 */
#include "appstate/TerminalTabs.h"

#include "window/SignalBatch.h"
#include "window/WorkspaceTabs.h"
#include "platform/MainQueue.h"

#include <QPointer>

namespace obre {

using namespace std::chrono_literals;

namespace {

constexpr auto pendingCommandDelay = 600ms;
// Directories reported within this time after a step are kept off the history, which the step has
// already moved.
constexpr auto navigationGuardTime = 1500ms;

} // namespace

TerminalTabs::TerminalTabs(SignalBatch &batch, const WorkspaceTabs &tabs, MainQueue *mainQueue, QObject *parent)
    : QObject(parent)
    , m_batch(batch)
    , m_tabs(tabs)
    , m_mainQueue(mainQueue)
{
}

void TerminalTabs::scheduleWork(const QUuid &id, std::chrono::milliseconds delay, std::function<void()> work)
{
    // Work for a terminal that has closed in the meantime is dropped.
    const quint64 generation = TerminalTabState::generation(id);
    m_mainQueue->after(delay, this, [this, id, generation, work = std::move(work)] {
        if (TerminalTabState::generation(id) == generation)
            work();
    });
}

void TerminalTabs::registerSender(const QUuid &sessionId, Sender sender)
{
    TerminalRuntime &terminal = runtime(sessionId);
    terminal.sender = sender;
    if (!terminal.pendingCommand)
        return;
    // Taking the command out as it is read means a second registration does not type it again. The
    // delayed call uses this sender, even if another has replaced it by then.
    const QString command = *std::exchange(terminal.pendingCommand, std::nullopt);
    scheduleWork(sessionId, pendingCommandDelay, [sender, command] { sender(command); });
}

void TerminalTabs::queueCommand(const QUuid &sessionId, const QString &command)
{
    runtime(sessionId).pendingCommand = command;
}

void TerminalTabs::setContextStack(const TerminalContextStack &stack)
{
    runtime(stack.sessionId).contextStack = stack;
    m_batch.notify(this, &TerminalTabs::contextStacksChanged);
}

void TerminalTabs::recordDirectory(const QUuid &sessionId, const QString &path)
{
    // Compared before the new path is stored, as afterwards the two would be equal.
    const bool moved = TerminalTabState::path(sessionId) != path;
    TerminalTabState::recordDirectory(sessionId, path);
    // Every prompt reports its directory; only a move is news.
    if (moved)
        m_batch.notify(this, &TerminalTabs::directoryRecorded);
    if (m_tabs.selectedTabId() == sessionId)
        m_batch.notify(this, &TerminalTabs::directoryChanged);
}

void TerminalTabs::navigateBack(const QUuid &sessionId)
{
    step(sessionId, -1);
}

void TerminalTabs::navigateForward(const QUuid &sessionId)
{
    step(sessionId, +1);
}

void TerminalTabs::step(const QUuid &sessionId, int delta)
{
    const std::optional<QString> command = TerminalTabState::step(sessionId, delta);
    if (!command)
        return;
    m_batch.notify(this, &TerminalTabs::directoryChanged);
    // A copy, and not null: the state's step refuses when there is no sender.
    const Sender send = sender(sessionId);
    send(*command);
    scheduleWork(sessionId, navigationGuardTime, [this, sessionId] { runtime(sessionId).navigating = false; });
}

void TerminalTabs::setProgram(const QUuid &sessionId, TerminalProgram program)
{
    m_programs.insert(sessionId, std::move(program));
}

std::optional<TerminalProgram> TerminalTabs::program(const QUuid &sessionId) const
{
    const auto found = m_programs.constFind(sessionId);
    return found == m_programs.cend() ? std::nullopt : std::optional<TerminalProgram>(*found);
}

void TerminalTabs::forget(const QUuid &id)
{
    // Read before the record goes, since both answers come from it.
    const bool hadToken = reconnectToken(id).has_value();
    const bool hadStack = contextStack(id).has_value();
    // Also drops a command still waiting for this terminal: it must not reach a later
    // terminal that opens under the same id.
    TerminalTabState::forget(id);
    m_programs.remove(id);
    if (hadToken)
        m_batch.notify(this, &TerminalTabs::reconnectTokensChanged);
    if (hadStack)
        m_batch.notify(this, &TerminalTabs::contextStacksChanged);
}

void TerminalTabs::restart(const QUuid &id)
{
    TerminalTabState::restart(id);
    // The rerun mark is set on the program that stays registered; a tab without one is left as it
    // is.
    if (const auto found = m_programs.find(id); found != m_programs.end())
        found->rerun = true;
    m_batch.notify(this, &TerminalTabs::reconnectTokensChanged);
}

} // namespace obre
