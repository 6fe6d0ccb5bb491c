#pragma once

#include <QObject>
#include <QString>

namespace obre {

// Reports whether the computer has a usable network, and changes of it.
class NetworkPathMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // False when the system cannot tell; callers then assume the network is up.
    virtual bool isAvailable() const = 0;

signals:
    // interfaceType: the kind of the first usable interface ("ethernet", "wifi"…), "none"
    // when there is none.
    void pathUpdated(bool isUp, const QString &interfaceType);
};

// The platform's network information (QNetworkInformation), when a backend is present.
class SystemNetworkPathMonitor final : public NetworkPathMonitor {
    Q_OBJECT
public:
    explicit SystemNetworkPathMonitor(QObject *parent = nullptr);

    bool isAvailable() const override { return m_available; }

private:
    void report();

    bool m_available = false;
};

} // namespace obre
