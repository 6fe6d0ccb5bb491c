/*
 * Turns Qt's reachability and transport signals into pathUpdated. Both signals lead to report(),
 * which ignores which one fired and reads the current state afresh, so one change may be reported
 * twice.
 */
#include "platform/NetworkPathMonitor.h"

#include <QMetaEnum>
#include <QNetworkInformation>

namespace obre {

SystemNetworkPathMonitor::SystemNetworkPathMonitor(QObject *parent)
    : NetworkPathMonitor(parent)
{
    if (!QNetworkInformation::loadDefaultBackend()
        && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    QNetworkInformation *information = QNetworkInformation::instance();
    if (!information || !information->supports(QNetworkInformation::Feature::Reachability))
        return;
    // Set only past both early returns: without a backend that knows reachability, the monitor
    // stays unavailable and emits nothing.
    m_available = true;
    connect(information, &QNetworkInformation::reachabilityChanged, this, &SystemNetworkPathMonitor::report);
    connect(information, &QNetworkInformation::transportMediumChanged, this, &SystemNetworkPathMonitor::report);
    // Queued, so the creator can connect to pathUpdated after construction and still get the
    // initial state.
    QMetaObject::invokeMethod(this, &SystemNetworkPathMonitor::report, Qt::QueuedConnection);
}

void SystemNetworkPathMonitor::report()
{
    const QNetworkInformation *information = QNetworkInformation::instance();
    if (!information)
        return;
    // Local and site-only networks still reach hosts on them; an unknown state is not a
    // reason to stop probing.
    const bool up = information->reachability() != QNetworkInformation::Reachability::Disconnected;
    const auto medium = information->transportMedium();
    QString interfaceType = QStringLiteral("none");
    // The enum key in lower case is the name, so WiFi becomes "wifi"; an unknown medium gives
    // "none" even while up is true.
    if (medium != QNetworkInformation::TransportMedium::Unknown)
        interfaceType =
            QString::fromLatin1(QMetaEnum::fromType<QNetworkInformation::TransportMedium>().valueToKey(int(medium)))
                .toLower();
    emit pathUpdated(up, interfaceType);
}

} // namespace obre

#include "moc_NetworkPathMonitor.cpp"
