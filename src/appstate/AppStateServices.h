#pragma once

#include "model/StorageManager.h"

#include <QString>

#include <functional>

namespace obre {

class AuditLogStore;
class HostInventoryService;
class HostMetricsService;
class KubernetesStore;
class KubernetesWebUIService;
class MainQueue;
class MonacoHostStore;
class NotificationCenter;
class OBRETLSProxyManager;
class RDPSessionManager;
class SessionFingerprintService;
class TunnelManager;
class TunnelsStore;
class YAMLDocumentCache;

// The services a window's AppState works with. shared() names the application's own;
// tests replace any of them.
struct AppStateServices {
    StorageManager storage;
    TunnelsStore *tunnelsStore = nullptr;
    TunnelManager *tunnelManager = nullptr;
    KubernetesStore *kubernetesStore = nullptr;
    RDPSessionManager *rdpSessions = nullptr;
    MonacoHostStore *editorHosts = nullptr;
    YAMLDocumentCache *yamlDocuments = nullptr;
    KubernetesWebUIService *webUIService = nullptr;
    OBRETLSProxyManager *tlsProxies = nullptr;
    NotificationCenter *notifications = nullptr;
    MainQueue *mainQueue = nullptr;
    AuditLogStore *audit = nullptr;
    SessionFingerprintService *fingerprints = nullptr;
    HostInventoryService *hostInventory = nullptr;
    HostMetricsService *hostMetrics = nullptr;
    std::function<void()> purgeLegacySSHPasswords;

    static AppStateServices shared();
};

} // namespace obre
