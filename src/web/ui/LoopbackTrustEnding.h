#pragma once

#include "model/UnifiedTunnel.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

namespace obre {

class ConnectivityRegistry;
class TrustedCertificateStore;

// The local port of each running forward, by port.
QHash<int, QUuid> runningForwardPorts(const QList<UnifiedTunnel> &tunnels);
// The ports whose forward ended or changed hands between the two lists.
QSet<int> endedForwardPorts(const QHash<int, QUuid> &before, const QHash<int, QUuid> &after);

// Ends the certificate decisions made on a forward's loopback address when that forward
// ends: a later listener on the recycled port inherits nothing.
class LoopbackTrustEnding : public QObject {
    Q_OBJECT
public:
    LoopbackTrustEnding(ConnectivityRegistry &registry, TrustedCertificateStore &trust, QObject *parent = nullptr);

private:
    void update();

    ConnectivityRegistry &m_registry;
    TrustedCertificateStore &m_trust;
    QHash<int, QUuid> m_running;
};

} // namespace obre
