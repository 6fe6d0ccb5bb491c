/*
 * Folds repeated requests into one queued call by means of a pending flag.
 */
#include "platform/CoalescedCall.h"

#include <QMetaObject>

namespace obre {

CoalescedCall::CoalescedCall(QObject *parent, std::function<void()> action)
    : QObject(parent)
    , m_action(std::move(action))
{
}

void CoalescedCall::request()
{
    if (m_pending)
        return;
    m_pending = true;
    // The flag clears before the action runs, so a request made inside it queues another run.
    QMetaObject::invokeMethod(this, [this] {
        m_pending = false;
        m_action();
    }, Qt::QueuedConnection);
}

} // namespace obre
