#pragma once

#include <QList>
#include <QMetaObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <utility>

class QObject;

namespace obre {

// The runbooks pinned to saved sessions, as a host's monitoring page offers them; the
// runbooks' store answers it for the window.
class PinnedRunbooks {
public:
    virtual ~PinnedRunbooks() = default;

    // The projects pinned to the session, id and name, in the store's order, each once.
    virtual QList<std::pair<QUuid, QString>> pinnedTo(const QUuid &sessionId) const = 0;
    // Calls the action (on the receiver's thread) after each change of the pins, until the
    // receiver goes.
    virtual QMetaObject::Connection onChange(QObject *receiver, std::function<void()> action) const = 0;
};

} // namespace obre
