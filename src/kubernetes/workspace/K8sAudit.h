#pragma once

#include "logging/AuditEvent.h"

#include <QMap>
#include <QString>

#include <optional>

namespace obre {

class AuditLogStore;
class KubernetesAPIClient;
class KubernetesStore;

// One event of the Kubernetes audit trail: what was done, to which object, and how it went.
struct K8sAuditEvent {
    QString action;
    std::optional<QString> cluster;
    std::optional<QString> namespaceName;
    std::optional<QString> kind;
    std::optional<QString> name;
    AuditResult result = AuditResult::success;
    AuditSeverity severity = AuditSeverity::info;
    QString message;
    std::optional<QString> error;
    QMap<QString, QString> details;
    std::optional<QString> environment; // "DEV", "STAGING", "PROD"
};

// Records the event in the kubernetes category: the cluster, namespace, kind and name that
// are present and not empty join the details (replacing those keys), and the name is the
// event's target name.
void recordK8sAudit(AuditLogStore &audit, K8sAuditEvent event);

// The context name of the saved cluster the client talks to; none when no saved cluster
// matches it.
std::optional<QString> k8sClusterName(const KubernetesStore &store, const KubernetesAPIClient &client);

} // namespace obre
