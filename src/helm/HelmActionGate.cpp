/*
 * Puts an action through up to two checks in a fixed order, the user's confirmation and then the
 * PROD approval, and builds the audit event for its result. `pass` gives back an empty optional
 * when the action may go ahead and a refusal otherwise. It audits refusals itself through `record`
 * but writes nothing on success, so the outcome of an action that passed needs its own `record`
 * call.
 */
#include "helm/HelmActionGate.h"

#include "logging/AuditLogStore.h"
#include "model/EnvironmentID.h"


namespace obre {

using namespace Qt::StringLiterals;

SafeguardConfirmation HelmActionGate::confirmation(const KubernetesClusterRecord &cluster, const HelmAction &,
                                                   const QString &title, const QString &message,
                                                   const QString &buttonTitle)
{
    SafeguardConfirmation asked{title, message, std::nullopt, buttonTitle};
    // On an unprotected environment the phrase stays empty; otherwise it is the environment's
    // display name.
    if (isProtected(cluster.environmentId))
        asked.phrase = displayName(cluster.environmentId);
    return asked;
}

QCoro::Task<std::optional<HelmGateRefusal>> HelmActionGate::pass(KubernetesClusterRecord cluster, HelmAction action,
                                                                 std::optional<SafeguardConfirmation> confirmation) const
{
    // Passing no confirmation skips the question only; the PROD gate below still applies.
    if (confirmation) {
        bool confirmed = false;
        if (confirm) {
            QCoro::Task<bool> asking = confirm(*confirmation);
            confirmed = co_await asking;
        }
        // `confirmed` starts false, so a gate without a `confirm` callback ends here as declined
        // and audited as cancelled.
        if (!confirmed) {
            record(cluster, action, AuditResult::cancelled, u"%1 of Helm release '%2' was not confirmed"_s.arg(action.verb, action.releaseName));
            co_return std::optional<HelmGateRefusal>(HelmGateRefusal::declined);
        }
    }
    // Asked last, so a declined action never reaches the PROD approval.
    if (cluster.environmentId == EnvironmentID::prod) {
        const QString reason = u"%1 Helm release '%2' on PROD cluster '%3'"_s.arg(action.verb, action.releaseName,
                                                                                   cluster.contextName);
        QCoro::Task<bool> approving = prodGate.approve(reason);
        const bool approved = co_await approving;
        if (!approved) {
            record(cluster, action, AuditResult::denied, u"PROD authentication was not approved"_s);
            co_return std::optional<HelmGateRefusal>(HelmGateRefusal::prodDenied);
        }
    }
    co_return std::optional<HelmGateRefusal>();
}

void HelmActionGate::record(const KubernetesClusterRecord &cluster, const HelmAction &action, AuditResult result,
                            const QString &message, const std::optional<QString> &error) const
{
    AuditLogStore &log = audit ? *audit : AuditLogStore::shared();
    QMap<QString, QString> details = action.details;
    // `details` is a copy, and these inserts replace entries of the same key that the action
    // brought along.
    details.insert(u"cluster"_s, cluster.contextName);
    details.insert(u"namespace"_s, action.namespaceName);
    details.insert(u"release"_s, action.releaseName);
    // A cancelled action is logged as info, since the user chose it; only failure and denial are
    // warnings.
    const bool failed = result == AuditResult::failure || result == AuditResult::denied;
    log.log(AuditCategory::kubernetes, action.action, failed ? AuditSeverity::warning : AuditSeverity::info,
            std::nullopt, std::nullopt, action.releaseName, displayName(cluster.environmentId), std::nullopt, std::nullopt,
            message, details, result, error);
}

} // namespace obre
