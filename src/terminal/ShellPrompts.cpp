#include "terminal/ShellPrompts.h"

namespace obre {

ShellPrompts &ShellPrompts::shared()
{
    static ShellPrompts instance;
    return instance;
}

void ShellPrompts::add(const QUuid &sessionId, QObject *owner, std::function<bool()> check)
{
    m_entries.insert(sessionId, {owner, std::move(check)});
    QObject::connect(owner, &QObject::destroyed, [this, sessionId, owner] {
        // A newer view of the same session may have taken the entry meanwhile.
        const auto it = m_entries.constFind(sessionId);
        if (it != m_entries.constEnd() && (it->owner == owner || !it->owner))
            m_entries.remove(sessionId);
    });
}

bool ShellPrompts::showsPrompt(const QUuid &sessionId) const
{
    const auto it = m_entries.constFind(sessionId);
    return it != m_entries.constEnd() && it->owner && it->check && it->check();
}

} // namespace obre
