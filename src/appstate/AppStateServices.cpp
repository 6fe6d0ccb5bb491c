#include "appstate/AppStateServices.h"

#include "files/editor/MonacoHostStore.h"
#include "kubernetes/inspectors/YAMLDocumentCache.h"
#include "kubernetes/store/KubernetesStore.h"
#include "logging/AuditLogStore.h"
#include "model/LegacyMigration.h"
#include "model/TunnelsStore.h"
#include "monitoring/HostInventoryService.h"
#include "monitoring/HostMetricsService.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "rdp/RDPSessionManager.h"
#include "tunnels/TunnelManager.h"
#include "kubernetes/webui/KubernetesWebUIService.h"
#include "web/OBRETLSProxyManager.h"
#include "workspace/SessionFingerprintService.h"

namespace obre {

AppStateServices AppStateServices::shared()
{
    AppStateServices services;
    services.tunnelsStore = &TunnelsStore::shared();
    services.tunnelManager = &TunnelManager::shared();
    services.kubernetesStore = &KubernetesStore::shared();
    services.rdpSessions = &RDPSessionManager::shared();
    services.editorHosts = &MonacoHostStore::shared();
    services.yamlDocuments = &YAMLDocumentCache::shared();
    services.webUIService = &KubernetesWebUIService::shared();
    services.tlsProxies = &OBRETLSProxyManager::shared();
    services.notifications = &NotificationCenter::shared();
    services.mainQueue = &MainQueue::system();
    services.audit = &AuditLogStore::shared();
    services.fingerprints = &SessionFingerprintService::shared();
    services.hostInventory = &HostInventoryService::shared();
    services.hostMetrics = &HostMetricsService::shared();
    services.purgeLegacySSHPasswords = &obre::purgeLegacySSHPasswords;
    return services;
}

} // namespace obre
