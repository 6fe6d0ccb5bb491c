#pragma once

#include "appstate/TerminalTabState.h"
#include "model/TerminalProgram.h"

#include <QHash>

#include <QObject>

#include <chrono>
#include <functional>

namespace obre {

class MainQueue;
class SignalBatch;
class WorkspaceTabs;

// The window model's part for the runtime of its terminal tabs: the directories they report
// and their history, the functions that type into them, commands waiting for those functions,
// reconnect tokens and context stacks. Reads answer from TerminalTabState.
class TerminalTabs : public QObject, private TerminalTabState {
    Q_OBJECT
public:
    TerminalTabs(SignalBatch &batch, const WorkspaceTabs &tabs, MainQueue *mainQueue, QObject *parent = nullptr);

    using TerminalTabState::changeDirectoryCommand;
    using TerminalTabState::contextStack;
    using TerminalTabState::contextStackCount;
    using TerminalTabState::find;
    using TerminalTabState::history;
    using TerminalTabState::isNavigating;
    using TerminalTabState::path;
    using TerminalTabState::reconnectToken;
    using TerminalTabState::reconnectTokens;
    using TerminalTabState::Sender;
    using TerminalTabState::sender;

    // Stores the directory the terminal reports; it goes on the history unless a back or
    // forward step is in flight.
    void recordDirectory(const QUuid &sessionId, const QString &path);
    // Types the cd command of the history's previous or next directory.
    void navigateBack(const QUuid &sessionId);
    void navigateForward(const QUuid &sessionId);
    // Stores the terminal's sender; a command waiting for it is typed 0.6 s later.
    void registerSender(const QUuid &sessionId, Sender sender);
    // Leaves a command for the terminal to type once it registers its sender.
    void queueCommand(const QUuid &sessionId, const QString &command);
    // The program a terminal tab runs in place of its shell; kept until the tab closes, so a
    // reconnect runs it again.
    void setProgram(const QUuid &sessionId, TerminalProgram program);
    std::optional<TerminalProgram> program(const QUuid &sessionId) const;
    void setContextStack(const TerminalContextStack &stack);

    // The window model's operations: a closed terminal leaves nothing behind (deferred work
    // included); a reconnecting one starts afresh with a new reconnect token.
    void forget(const QUuid &id);
    void restart(const QUuid &id);

signals:
    // The selected terminal's directory or history changed.
    void directoryChanged();
    // Some terminal moved to another directory (the selected one or not).
    void directoryRecorded();
    void reconnectTokensChanged();
    void contextStacksChanged();

private:
    void step(const QUuid &sessionId, int delta);
    void scheduleWork(const QUuid &id, std::chrono::milliseconds delay, std::function<void()> work);

    SignalBatch &m_batch;
    const WorkspaceTabs &m_tabs;
    MainQueue *m_mainQueue;
    QHash<QUuid, TerminalProgram> m_programs;
};

} // namespace obre
