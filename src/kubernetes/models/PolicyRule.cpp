#include "kubernetes/models/PolicyRule.h"

#include <QSet>

#include <algorithm>

namespace obre::kube::policyRules {

namespace {

const QString wildcard = QStringLiteral("*");

const QSet<QString> &escalationVerbSet()
{
    static const QSet<QString> set{wildcard, QStringLiteral("impersonate"), QStringLiteral("escalate"),
                                   QStringLiteral("bind")};
    return set;
}

const QSet<QString> &sensitiveResourceSet()
{
    static const QSet<QString> set{wildcard,
                                   QStringLiteral("secrets"),
                                   QStringLiteral("pods/exec"),
                                   QStringLiteral("pods/portforward"),
                                   QStringLiteral("pods/attach"),
                                   QStringLiteral("pods/proxy"),
                                   QStringLiteral("serviceaccounts"),
                                   QStringLiteral("tokenrequests"),
                                   QStringLiteral("clusterroles"),
                                   QStringLiteral("clusterrolebindings"),
                                   QStringLiteral("rolebindings"),
                                   QStringLiteral("roles")};
    return set;
}

bool has(const std::optional<QStringList> &list, const QString &text)
{
    return list && list->contains(text);
}

QStringList verbsOf(const std::optional<QList<PolicyRule>> &rules)
{
    QStringList verbs;
    if (rules)
        for (const PolicyRule &rule : *rules)
            verbs += rule.verbs.value_or(QStringList());
    return sortedDistinct(verbs);
}

} // namespace

bool hasWildcard(const std::optional<QList<PolicyRule>> &rules)
{
    return rules && std::ranges::any_of(*rules, [](const PolicyRule &rule) {
               return has(rule.verbs, wildcard) || has(rule.resources, wildcard) || has(rule.apiGroups, wildcard);
           });
}

qint64 resourceCount(const std::optional<QList<PolicyRule>> &rules)
{
    QSet<QString> resources;
    if (rules)
        for (const PolicyRule &rule : *rules)
            for (const QString &resource : rule.resources.value_or(QStringList()))
                resources.insert(resource);
    return resources.size();
}

QStringList allVerbs(const std::optional<QList<PolicyRule>> &rules)
{
    return verbsOf(rules);
}

QStringList escalationVerbs(const std::optional<QList<PolicyRule>> &rules)
{
    QStringList verbs = verbsOf(rules);
    verbs.removeIf([](const QString &verb) { return !escalationVerbSet().contains(verb); });
    return verbs;
}

bool touchesSensitiveResources(const std::optional<QList<PolicyRule>> &rules)
{
    return rules && std::ranges::any_of(*rules, [](const PolicyRule &rule) {
               const QStringList resources = rule.resources.value_or(QStringList());
               return std::ranges::any_of(resources,
                                          [](const QString &r) { return sensitiveResourceSet().contains(r); });
           });
}

bool grantsAllVerbsOnAllResources(const std::optional<QList<PolicyRule>> &rules)
{
    return rules && std::ranges::any_of(*rules, [](const PolicyRule &rule) {
               return has(rule.verbs, wildcard) && has(rule.resources, wildcard) && has(rule.apiGroups, wildcard);
           });
}

} // namespace obre::kube::policyRules

namespace obre::kube {

AccessRisk accessRisk(const std::optional<QList<PolicyRule>> &rules, bool canBeClusterAdmin)
{
    if (canBeClusterAdmin && policyRules::grantsAllVerbsOnAllResources(rules))
        return AccessRisk::clusterAdmin;
    if (policyRules::hasWildcard(rules) || !policyRules::escalationVerbs(rules).isEmpty())
        return AccessRisk::dangerous;
    if (policyRules::touchesSensitiveResources(rules))
        return AccessRisk::sensitive;
    return AccessRisk::none;
}

} // namespace obre::kube
