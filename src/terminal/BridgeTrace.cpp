/*
 * Appends one timestamped line per event to the file an environment variable names, opening the
 * file anew each time.
 */
#include "terminal/BridgeTrace.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>

namespace obre::BridgeTrace {

namespace {

const QString &tracePath()
{
    static const QString path = qEnvironmentVariable("OBRE_BRIDGE_TRACE");
    return path;
}

} // namespace

bool enabled()
{
    return !tracePath().isEmpty();
}

void note(const QString &event)
{
    if (!enabled())
        return;
    static QMutex mutex;
    // Starts at the first traced event, so times count from there.
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    // Covers both clock and write, so lines of several threads stay in time order.
    const QMutexLocker locker(&mutex);
    QFile file(tracePath());
    if (!file.open(QIODevice::Append | QIODevice::WriteOnly))
        return;
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    file.write(QStringLiteral("%1 %2\n").arg(ms, 10, 'f', 1).arg(event).toUtf8());
}

} // namespace obre::BridgeTrace
