#include "model/TunnelsStore.h"

namespace obre {

TunnelsStore::TunnelsStore(QObject *parent)
    : QObject(parent)
{
}

void TunnelsStore::setTunnels(const QList<TunnelConfig> &tunnels)
{
    m_tunnels = tunnels;
    emit tunnelsChanged();
}

} // namespace obre

#include "moc_TunnelsStore.cpp"
