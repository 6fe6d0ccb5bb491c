#pragma once

#include "kubernetes/models/ObjectMeta.h"

namespace obre::kube {

// One permission entry of a role. "*" stands for every verb, group or resource; the empty
// group is the core group.
struct PolicyRule {
    std::optional<QStringList> verbs;
    std::optional<QStringList> apiGroups;
    std::optional<QStringList> resources;
    std::optional<QStringList> resourceNames;
    std::optional<QStringList> nonResourceURLs;
    static constexpr auto fields()
    {
        using T = PolicyRule;
        return std::tuple{field("verbs", &T::verbs), field("apiGroups", &T::apiGroups),
                          field("resources", &T::resources), field("resourceNames", &T::resourceNames),
                          field("nonResourceURLs", &T::nonResourceURLs)};
    }
};

// What the role and cluster-role rows flag. Texts compare exactly; "*" is no pattern.
namespace policyRules {
bool hasWildcard(const std::optional<QList<PolicyRule>> &rules);
qint64 distinctResourceCount(const std::optional<QList<PolicyRule>> &rules);
QStringList allVerbs(const std::optional<QList<PolicyRule>> &rules);
// "*", "bind", "escalate" or "impersonate", compared exactly.
bool isDangerousRBACVerb(const QString &verb);
// Among "*", "bind", "escalate", "impersonate".
QStringList dangerousVerbs(const std::optional<QList<PolicyRule>> &rules);
// Secrets, exec/attach/port-forward/proxy, tokens, accounts, RBAC itself, or "*".
bool touchesSensitiveResources(const std::optional<QList<PolicyRule>> &rules);
// What makes the rules sensitive, each once in rule order: "secrets", "pods/exec", ...; a grant narrowed to named objects ends in " (names: a, b)".
QStringList sensitiveGrants(const std::optional<QList<PolicyRule>> &rules);
// The non-resource URLs the rules grant, each once, in code-point order.
QStringList nonResourceURLs(const std::optional<QList<PolicyRule>> &rules);
// A rule's groups as written, "core" when it lists none; its resources, "—" without any.
QString groupsText(const PolicyRule &rule);
QString resourcesText(const PolicyRule &rule);
// One rule with "*" for verbs, resources and groups alike.
bool grantsAllVerbsOnAllResources(const std::optional<QList<PolicyRule>> &rules);
} // namespace policyRules

// How much a role's rules allow, for the hint its row and its inspector show. Only verbs,
// groups and resources are read: resourceNames and nonResourceURLs neither raise nor lower it.
enum class AccessRiskLevel { none, sensitive, dangerous, clusterAdmin };
// `canBeClusterAdmin`: cluster roles only; a role is at most dangerous.
AccessRiskLevel accessRisk(const std::optional<QList<PolicyRule>> &rules, bool canBeClusterAdmin);
// "cluster-admin", "dangerous", "sensitive"; empty for none.
QString accessRiskText(AccessRiskLevel risk);

// The rule summaries of a role or cluster role, read from its `rules`.
template<typename Role>
struct RuleSummaries {
    bool hasWildcard() const { return policyRules::hasWildcard(ruleList()); }
    qint64 distinctResourceCount() const { return policyRules::distinctResourceCount(ruleList()); }
    QStringList allVerbs() const { return policyRules::allVerbs(ruleList()); }
    QStringList dangerousVerbs() const { return policyRules::dangerousVerbs(ruleList()); }
    bool touchesSensitiveResources() const { return policyRules::touchesSensitiveResources(ruleList()); }
    bool grantsAllVerbsOnAllResources() const { return policyRules::grantsAllVerbsOnAllResources(ruleList()); }

protected:
    const std::optional<QList<PolicyRule>> &ruleList() const { return static_cast<const Role &>(*this).rules; }
};

} // namespace obre::kube
