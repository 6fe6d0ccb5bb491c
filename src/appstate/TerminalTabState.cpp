#include "appstate/TerminalTabState.h"

namespace obre {

void TerminalTabState::recordDirectory(const QUuid &id, const QString &path)
{
    sessionPaths.insert(id, path);
    if (!navigatingSessionIds.contains(id))
        sessionHistories[id].push(path);
}

std::optional<QString> TerminalTabState::step(const QUuid &id, int direction)
{
    const auto history = sessionHistories.find(id);
    if (history == sessionHistories.end() || !terminalSenders.contains(id))
        return std::nullopt;
    if (direction < 0 ? !history->canGoBack() : !history->canGoForward())
        return std::nullopt;
    history->index += direction;
    const QString path = history->stack.at(history->index);
    sessionPaths.insert(id, path);
    navigatingSessionIds.insert(id);
    return changeDirectoryCommand(path);
}

void TerminalTabState::forget(const QUuid &id)
{
    sessionPaths.remove(id);
    sessionHistories.remove(id);
    terminalSenders.remove(id);
    pendingTerminalCommands.remove(id);
    reconnectTokens.remove(id);
    navigatingSessionIds.remove(id);
    terminalContextStacks.remove(id);
    ++m_generations[id];
}

void TerminalTabState::restart(const QUuid &id)
{
    reconnectTokens.insert(id, QUuid::createUuid());
    sessionPaths.remove(id);
    sessionHistories.remove(id);
    terminalSenders.remove(id);
    navigatingSessionIds.remove(id);
}

QString TerminalTabState::changeDirectoryCommand(const QString &path)
{
    QString quoted = path;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QStringLiteral("cd '") + quoted + QStringLiteral("'\n");
}

} // namespace obre
