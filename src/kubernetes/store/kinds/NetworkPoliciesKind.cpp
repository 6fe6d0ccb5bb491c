#include "kubernetes/models/NetworkPolicy.h"
#include "kubernetes/store/K8sKinds.h"
#include "kubernetes/store/K8sNetworkCells.h"

namespace obre {

namespace {

using kube::NetworkPolicy;

void policyNameCell(K8sRow &row, const NetworkPolicy &policy, const QDateTime &)
{
    kinds::addNameMarked(
        row,
        policy.isEmptyRuleSet() ? std::optional(kinds::chip(QStringLiteral("DENY-ALL"), kinds::cell::error))
                                : std::nullopt,
        QStringLiteral("Empty pod selector + no ingress/egress rules \u2192 all traffic blocked for the namespace"));
}

void policySelectorCell(K8sRow &row, const NetworkPolicy &policy, const QDateTime &)
{
    const QString selector = policy.podSelectorText();
    kinds::add(row, selector);
    kinds::style(row, selector == u"<all pods>" ? kinds::cell::warning : kinds::cell::secondary, 105,
                 K8sCellStyle::regular);
    kinds::setTooltip(row, selector);
}

void policyTypesCell(K8sRow &row, const NetworkPolicy &policy, const QDateTime &)
{
    kinds::add(row, policy.effectivePolicyTypes().join(QStringLiteral(", ")));
    kinds::style(row, kinds::cell::secondary, 105, K8sCellStyle::medium);
}

// A rule count, bright when the policy governs that kind of traffic, dim when its rules
// have no effect.
void policyRuleCount(K8sRow &row, const NetworkPolicy &policy, qint64 count, const char *type)
{
    kinds::addCount(row, count);
    if (policy.effectivePolicyTypes().contains(QLatin1StringView(type)))
        kinds::style(row, kinds::cell::name, 105, K8sCellStyle::semibold);
    else
        kinds::style(row, kinds::cell::muted, 105, K8sCellStyle::semibold, 50);
}

} // namespace

K8sKindDescriptor networkPoliciesKind()
{
    using namespace kinds;
    return describeKind<NetworkPolicy>(
        {.resource = K8sResource::networkPolicies,
         .api = {QStringLiteral("networking.k8s.io"), QStringLiteral("v1"), QStringLiteral("networkpolicies")},
         .logName = QStringLiteral("networkPolicies"),
         .tier = K8sRefreshTier::further,
         .editsInYaml = true,
         .table = K8sKindTable::cells<NetworkPolicy>(
             QStringLiteral("networkpolicies"), QStringLiteral("No NetworkPolicies found"),
             K8sFilterRule::namespaceAndSearch,
             {{flexName(), &policyNameCell},
              namespaceCell<NetworkPolicy>(),
              {column("selector", "POD SELECTOR", 220, 100), &policySelectorCell},
              {column("types", "POLICY TYPES", 120, 70), &policyTypesCell},
              {column("ingress", "INGRESS", 68, 52),
               +[](K8sRow &row, const NetworkPolicy &policy, const QDateTime &) {
                   policyRuleCount(row, policy, policy.spec && policy.spec->ingress ? policy.spec->ingress->size() : 0,
                             "Ingress");
               }},
              {column("egress", "EGRESS", 68, 52),
               +[](K8sRow &row, const NetworkPolicy &policy, const QDateTime &) {
                   policyRuleCount(row, policy, policy.spec && policy.spec->egress ? policy.spec->egress->size() : 0,
                             "Egress");
               }},
              ageCell<NetworkPolicy>()})});
}

} // namespace obre
