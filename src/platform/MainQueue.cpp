/*
 * Hands deferred work to QTimer::singleShot, which runs it in the context's thread and drops it if
 * the context dies first.
 */
#include "platform/MainQueue.h"

#include <QTimer>

namespace obre {

namespace {

class TimerMainQueue final : public MainQueue {
public:
    void after(std::chrono::milliseconds delay, QObject *context, std::function<void()> work) override
    {
        QTimer::singleShot(delay, context, std::move(work));
    }
};

} // namespace

MainQueue &MainQueue::system()
{
    static TimerMainQueue queue;
    return queue;
}

} // namespace obre
