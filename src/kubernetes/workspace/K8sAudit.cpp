/*
 * Completes an audit event with its object's identity and writes it to the audit log, and looks up
 * a context name by client.
 */
#include "kubernetes/workspace/K8sAudit.h"

#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/store/KubernetesStore.h"
#include "logging/AuditLogStore.h"

namespace obre {

void recordK8sAudit(AuditLogStore &audit, K8sAuditEvent event)
{
    // The table points into event, which is this function's own copy, so the caller's details stay
    // unchanged. Adding to details does not move the four fields pointed at.
    const std::pair<QString, const std::optional<QString> *> named[] = {
        {QStringLiteral("cluster"), &event.cluster},
        {QStringLiteral("namespace"), &event.namespaceName},
        {QStringLiteral("kind"), &event.kind},
        {QStringLiteral("name"), &event.name},
    };
    for (const auto &[key, value] : named)
        if (*value && !(*value)->isEmpty())
            event.details.insert(key, **value);
    audit.log(AuditCategory::kubernetes, event.action, event.severity, std::nullopt, std::nullopt, event.name,
              event.environment, std::nullopt, std::nullopt, event.message, event.details, event.result, event.error);
}

std::optional<QString> k8sClusterName(const KubernetesStore &store, const KubernetesAPIClient &client)
{
    // Records are matched by id, and the first match decides.
    for (const KubernetesClusterRecord &record : store.clusters())
        if (record.id == client.params().recordId)
            return record.contextName;
    return std::nullopt;
}

} // namespace obre
