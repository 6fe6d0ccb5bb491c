#include "platform/SleepWakeMonitor.h"

#include <QDBusConnection>
#include <QDBusError>

namespace obre {

LogindSleepMonitor::LogindSleepMonitor(QObject *parent)
    : SleepWakeMonitor(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        const QString error = bus.lastError().message();
        m_reason = error.isEmpty() ? QStringLiteral("no system bus") : error;
        return;
    }
    const bool connected =
        bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                    QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                    SLOT(prepareForSleep(bool)));
    if (!connected)
        m_reason = QStringLiteral("cannot subscribe to logind's PrepareForSleep: %1").arg(bus.lastError().message());
}

void LogindSleepMonitor::prepareForSleep(bool sleeping)
{
    if (sleeping)
        emit willSleep();
    else
        emit didWake();
}

} // namespace obre

#include "moc_SleepWakeMonitor.cpp"
