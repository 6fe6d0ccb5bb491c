/*
 * Lends network managers to streams, the last one returned first, and makes a new one when none is
 * spare.
 */
#include "kubernetes/client/K8sStreamNetworks.h"

#include <QNetworkAccessManager>

namespace obre {

K8sStreamNetworks::K8sStreamNetworks(QObject *parent)
    : QObject(parent)
{
}

QNetworkAccessManager *K8sStreamNetworks::take(QObject *owner)
{
    if (m_spare.isEmpty())
        return new QNetworkAccessManager(owner);
    QNetworkAccessManager *network = m_spare.takeLast();
    network->setParent(owner);
    return network;
}

void K8sStreamNetworks::give(QNetworkAccessManager *network)
{
    if (m_spare.size() >= maxSpare) {
        delete network;
        return;
    }
    // Reparenting takes the manager from its former owner, whose destruction would otherwise
    // delete a spare one.
    network->setParent(this);
    m_spare.append(network);
}

} // namespace obre

#include "moc_K8sStreamNetworks.cpp"
