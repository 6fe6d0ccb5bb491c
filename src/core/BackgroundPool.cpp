/*
 * Creates three separate thread pools, each on first use, and registers one wait for all of them
 * at application exit. Each accessor sets its pool up in a static initialiser, which runs once
 * even when several threads call together.
 */
#include "core/BackgroundPool.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace obre {

namespace {

void waitForBackgroundWork()
{
    // Work that a background task hands to the bulk or waiting pool is still covered, because
    // those are waited for afterwards.
    backgroundPool()->waitForDone();
    bulkPool()->waitForDone();
    waitingPool()->waitForDone();
}

void waitAtQuit()
{
    static const bool added = [] {
        if (QCoreApplication::instance())
            qAddPostRoutine(waitForBackgroundWork);
        return true;
    }();
    (void)added;
}

} // namespace

QThreadPool *backgroundPool()
{
    static QThreadPool pool;
    static const bool named = [] {
        pool.setObjectName(QStringLiteral("obre background"));
        waitAtQuit();
        return true;
    }();
    (void)named;
    return &pool;
}

QThreadPool *bulkPool()
{
    static QThreadPool pool;
    static const bool named = [] {
        pool.setObjectName(QStringLiteral("obre bulk"));
        // With 8 cores this gives 7 threads; max() keeps one thread on a single core.
        pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        waitAtQuit();
        return true;
    }();
    (void)named;
    return &pool;
}

QThreadPool *waitingPool()
{
    static QThreadPool pool;
    static const bool named = [] {
        pool.setObjectName(QStringLiteral("obre waiting"));
        pool.setMaxThreadCount(64);
        waitAtQuit();
        return true;
    }();
    (void)named;
    return &pool;
}

} // namespace obre
