#include "NotificationCenter.h"

#include <algorithm>

namespace obre {

NotificationCenter &NotificationCenter::shared()
{
    static NotificationCenter center;
    return center;
}

int NotificationCenter::observe(const QString &name, QObject *owner, Handler handler)
{
    const int token = m_nextToken++;
    m_observers.push_back({token, name, owner, owner != nullptr, std::move(handler)});
    if (owner)
        connect(owner, &QObject::destroyed, this, [this, token] { removeObserver(token); });
    return token;
}

void NotificationCenter::removeObserver(int token)
{
    std::erase_if(m_observers, [token](const Observer &o) { return o.token == token; });
}

void NotificationCenter::removeObservers(QObject *owner)
{
    std::erase_if(m_observers, [owner](const Observer &o) { return o.owner == owner; });
}

void NotificationCenter::post(const QString &name, const QVariantMap &userInfo)
{
    // Handlers may observe or remove observers while we deliver: deliver to a snapshot of
    // tokens, and skip any that went away in the meantime.
    std::vector<int> tokens;
    for (const Observer &o : m_observers)
        if (o.name == name)
            tokens.push_back(o.token);
    for (int token : tokens) {
        auto it = std::find_if(m_observers.begin(), m_observers.end(),
                               [token](const Observer &o) { return o.token == token; });
        if (it == m_observers.end() || (it->owned && it->owner.isNull()))
            continue;
        Handler handler = it->handler; // the vector may change under the call
        handler(userInfo);
    }
    emit posted(name, userInfo);
}

} // namespace obre

#include "moc_NotificationCenter.cpp"
