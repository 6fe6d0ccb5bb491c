#pragma once

#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "logging/AuditEvent.h"
#include "security/EnvironmentSafeguards.h"
#include "security/ProdForwardGate.h"

#include <QCoro/QCoroTask>

#include <QMap>

#include <functional>
#include <optional>

namespace obre {

class AuditLogStore;

// One Helm action aimed at a cluster, as it is confirmed, gated and audited.
struct HelmAction {
    QString action;      // audit action: "helm.install", "helm.uninstall", …
    QString verb;        // "Install", "Uninstall", … for the PROD gate's reason
    QString releaseName;
    QString namespaceName;
    QMap<QString, QString> details; // chart, version, revision…
};

// Why a gated action did not run.
enum class HelmGateRefusal { declined, prodDenied };

// The Helm area's one choke point for actions that change a cluster: the confirmation naming
// the release (typed with the environment's name on STAGING and PROD), the PROD gate on PROD,
// and one audit event per action with its cluster, namespace, release and environment.
struct HelmActionGate {
    // Asks the user; true when confirmed. None: destructive actions are refused.
    std::function<QCoro::Task<bool>(SafeguardConfirmation)> confirm;
    ProdForwardGate prodGate;
    AuditLogStore *audit = nullptr; // the shared audit log when null

    // The confirmation of an uninstall or rollback of `action`'s release on `cluster`.
    static SafeguardConfirmation confirmation(const KubernetesClusterRecord &cluster, const HelmAction &action,
                                              const QString &title, const QString &message,
                                              const QString &buttonTitle);

    // Asks `confirmation` when given, then passes the PROD gate on PROD. A refusal is audited.
    QCoro::Task<std::optional<HelmGateRefusal>> pass(KubernetesClusterRecord cluster, HelmAction action,
                                                     std::optional<SafeguardConfirmation> confirmation) const;
    // The outcome of an action that ran (or could not start).
    void record(const KubernetesClusterRecord &cluster, const HelmAction &action, AuditResult result,
                const QString &message, const std::optional<QString> &error = std::nullopt) const;
};

} // namespace obre
