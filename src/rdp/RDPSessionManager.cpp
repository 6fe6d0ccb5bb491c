#include "rdp/RDPSessionManager.h"

namespace obre {

RDPSessionManager &RDPSessionManager::shared()
{
    static RDPSessionManager *const manager = new RDPSessionManager;
    return *manager;
}

RDPSessionManager::RDPSessionManager(QObject *parent)
    : QObject(parent)
{
}

void RDPSessionManager::closeSession(const QUuid &)
{
    // No session is kept before the RDP engine is wired in.
}

} // namespace obre

#include "moc_RDPSessionManager.cpp"
