#include "core/BackgroundPool.h"

#include <QCoreApplication>
#include <QThreadPool>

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
        if (QCoreApplication::instance())
            qAddPostRoutine(waitForBackgroundWork);
        return true;
    }();
    (void)named;
    return &pool;
}

} // namespace obre
