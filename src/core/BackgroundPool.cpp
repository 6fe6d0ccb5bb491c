#include "core/BackgroundPool.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace obre {

namespace {

void waitForBackgroundWork()
{
    backgroundPool()->waitForDone();
}

} // namespace

QThreadPool *backgroundPool()
{
    static QThreadPool pool;
    static const bool named = [] {
        pool.setObjectName(QStringLiteral("obre background"));
        // One core is left to the window. With a thread on every core, a burst of decoding
        // (a cluster's refresh) takes them all, and each time the UI thread waits for a lock one
        // of them holds (the allocator's, an event queue's) it then waits for a core as well:
        // turns of 9 ms of work took 20-30 ms on two cores.
        pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        if (QCoreApplication::instance())
            qAddPostRoutine(waitForBackgroundWork);
        return true;
    }();
    (void)named;
    return &pool;
}

} // namespace obre
