#pragma once

#include "kubernetes/connection/KubernetesClusterRecord.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace obre {

class AuditLogStore;
class LocalAuthenticator;
class SecurityPolicy;

struct RBACApplyResult {
    std::optional<QString> text;  // kubectl's first line ("role.rbac… created") or "applied"
    std::optional<QString> error; // why nothing (or not all) was applied
};

struct RBACApplyServices {
    AuditLogStore *audit = nullptr;                       // the shared audit log when null
    LocalAuthenticator *authenticator = nullptr;          // the shared authenticator when null
    SecurityPolicy *policy = nullptr;                     // the policy's defaults when null
    std::function<std::optional<QString>()> kubectlPath;  // K8sDebugLog::kubectlPath when null
    std::function<QString(const QUuid &)> kubeconfigPath; // the snapshot path when null
};

// Applies an RBAC manifest with the machine's kubectl, against the cluster's own snapshot
// (which holds its context alone) and its context, reading the manifest from standard input.
// A PROD cluster asks for local authentication first while the policy says so. Every attempt
// is audited. Main thread; kubectl runs off it.
class RBACCreationService {
public:
    using Services = RBACApplyServices;

    static QCoro::Task<RBACApplyResult> apply(QString yaml, KubernetesClusterRecord record, Services services = {});

    // The blocking kubectl run behind apply.
    static RBACApplyResult runKubectlApply(const QString &kubectl, const QStringList &arguments,
                                           const QByteArray &yaml);
};

} // namespace obre
