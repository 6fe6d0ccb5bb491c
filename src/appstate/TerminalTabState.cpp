/*
 * Keeps one runtime record per terminal in a hash; reads don't create records, while
 * recordDirectory and restart make one on first use. Reported directories feed recordDirectory,
 * and step walks back and forth through that history, returning the cd text for the caller to
 * type. The navigating flag joins the two: step raises it, and while it stands recordDirectory
 * leaves the history alone. Apart from restart, lowering it is left to the owner.
 */
#include "appstate/TerminalTabState.h"

#include <algorithm>

namespace obre {

// The pointer goes into the hash itself, so adding or removing a terminal can invalidate it; use
// it at once and don't keep it.
const TerminalRuntime *TerminalTabState::find(const QUuid &id) const
{
    const auto found = m_runtimes.constFind(id);
    return found != m_runtimes.constEnd() ? &*found : nullptr;
}

std::optional<QString> TerminalTabState::path(const QUuid &id) const
{
    const TerminalRuntime *runtime = find(id);
    return runtime ? runtime->path : std::nullopt;
}

std::optional<DirHistory> TerminalTabState::history(const QUuid &id) const
{
    const TerminalRuntime *runtime = find(id);
    return runtime ? runtime->history : std::nullopt;
}

bool TerminalTabState::isNavigating(const QUuid &id) const
{
    const TerminalRuntime *runtime = find(id);
    return runtime && runtime->navigating;
}

TerminalTabState::Sender TerminalTabState::sender(const QUuid &id) const
{
    const TerminalRuntime *runtime = find(id);
    return runtime ? runtime->sender : Sender();
}

std::optional<QUuid> TerminalTabState::reconnectToken(const QUuid &id) const
{
    const TerminalRuntime *runtime = find(id);
    return runtime ? runtime->reconnectToken : std::nullopt;
}

QHash<QUuid, QUuid> TerminalTabState::reconnectTokens() const
{
    QHash<QUuid, QUuid> tokens;
    for (auto it = m_runtimes.cbegin(); it != m_runtimes.cend(); ++it)
        if (it->reconnectToken)
            tokens.insert(it.key(), *it->reconnectToken);
    return tokens;
}

std::optional<TerminalContextStack> TerminalTabState::contextStack(const QUuid &id) const
{
    const TerminalRuntime *runtime = find(id);
    return runtime ? runtime->contextStack : std::nullopt;
}

qsizetype TerminalTabState::contextStackCount() const
{
    return std::count_if(m_runtimes.cbegin(), m_runtimes.cend(),
                         [](const TerminalRuntime &runtime) { return runtime.contextStack.has_value(); });
}

namespace {

// The terminal's output names the directory: a control character in it (a line kill, a line
// feed) would reach the shell as editing keys when a step types it.
bool holdsControlCharacter(const QString &path)
{
    return std::any_of(path.cbegin(), path.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace

void TerminalTabState::recordDirectory(const QUuid &id, const QString &path)
{
    TerminalRuntime &terminal = runtime(id);
    terminal.path = path;
    // The path is stored in either case; one with a control character stays out of the history,
    // since step would later type it.
    if (!terminal.navigating && !holdsControlCharacter(path)) {
        if (!terminal.history)
            terminal.history.emplace();
        terminal.history->push(path);
    }
}

std::optional<QString> TerminalTabState::step(const QUuid &id, int direction)
{
    const auto found = m_runtimes.find(id);
    if (found == m_runtimes.end() || !found->history || !found->sender)
        return std::nullopt;
    DirHistory &history = *found->history;
    if (direction < 0 ? !history.canGoBack() : !history.canGoForward())
        return std::nullopt;
    // With a at index 0 and b at index 1, a step of -1 from b sets the index to 0 and yields cd
    // 'a'.
    history.index += direction;
    const QString path = history.stack.at(history.index);
    found->path = path;
    found->navigating = true;
    return changeDirectoryCommand(path);
}

void TerminalTabState::forget(const QUuid &id)
{
    m_runtimes.remove(id);
    // The counter outlives the record: removing it too would start the next terminal under this id
    // at 0 again, and old work could match.
    ++m_generations[id];
}

void TerminalTabState::restart(const QUuid &id)
{
    TerminalRuntime &terminal = runtime(id);
    terminal.reconnectToken = QUuid::createUuid();
    terminal.path.reset();
    terminal.history.reset();
    terminal.sender = nullptr;
    terminal.navigating = false;
}

QString TerminalTabState::changeDirectoryCommand(const QString &path)
{
    QString quoted = path;
    // Nothing can be escaped inside POSIX single quotes, so each quote closes the string, adds an
    // escaped quote and reopens it: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QStringLiteral("cd '") + quoted + QStringLiteral("'\n");
}

} // namespace obre
