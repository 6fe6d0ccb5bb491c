#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>

namespace obre {

// Whether the terminal of each session waits at its shell prompt, as its view tells. A
// terminal without a view, or whose view has gone, shows no prompt. UI thread only.
class ShellPrompts {
public:
    static ShellPrompts &shared();

    // The answer for `sessionId` comes from `check` while `owner` lives.
    void add(const QUuid &sessionId, QObject *owner, std::function<bool()> check);
    bool showsPrompt(const QUuid &sessionId) const;

private:
    struct Entry {
        QPointer<QObject> owner;
        std::function<bool()> check;
    };
    QHash<QUuid, Entry> m_entries;
};

} // namespace obre
