#include "kubernetes/models/PolicyRule.h"

#include <QSet>

#include <algorithm>

namespace obre::kube::policyRules {

namespace {

const QString wildcard = QStringLiteral("*");

const QSet<QString> &dangerousRBACVerbs()
{
    static const QSet<QString> set{wildcard, QStringLiteral("impersonate"), QStringLiteral("escalate"),
                                   QStringLiteral("bind")};
    return set;
}

const QSet<QString> &sensitiveRBACResources()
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

QString joinedOr(const std::optional<QStringList> &list, const QString &fallback)
{
    return list && !list->isEmpty() ? list->join(QStringLiteral(", ")) : fallback;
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

qint64 distinctResourceCount(const std::optional<QList<PolicyRule>> &rules)
{
    QSet<QString> resources;
    if (rules)
        for (const PolicyRule &rule : *rules)
            for (const QString &resource : rule.resources.value_or(QStringList()))
                resources.insert(resource.normalized(QString::NormalizationForm_C)); // equivalent spellings are one
    return resources.size();
}

QStringList allVerbs(const std::optional<QList<PolicyRule>> &rules)
{
    return verbsOf(rules);
}

bool isDangerousRBACVerb(const QString &verb)
{
    return dangerousRBACVerbs().contains(verb);
}

QStringList dangerousVerbs(const std::optional<QList<PolicyRule>> &rules)
{
    QStringList verbs = verbsOf(rules);
    verbs.removeIf([](const QString &verb) { return !isDangerousRBACVerb(verb); });
    return verbs;
}

bool touchesSensitiveResources(const std::optional<QList<PolicyRule>> &rules)
{
    return !sensitiveGrants(rules).isEmpty();
}

QStringList sensitiveGrants(const std::optional<QList<PolicyRule>> &rules)
{
    QStringList grants;
    if (!rules)
        return grants;
    for (const PolicyRule &rule : *rules) {
        QStringList found;
        for (const QString &resource : rule.resources.value_or(QStringList()))
            if (sensitiveRBACResources().contains(resource))
                found << resource;
        const QString names = rule.resourceNames && !rule.resourceNames->isEmpty()
            ? QStringLiteral(" (names: ") + rule.resourceNames->join(QStringLiteral(", ")) + u')'
            : QString();
        for (const QString &grant : found)
            if (!grants.contains(grant + names))
                grants << grant + names;
    }
    return grants;
}

QStringList nonResourceURLs(const std::optional<QList<PolicyRule>> &rules)
{
    QStringList urls;
    if (rules)
        for (const PolicyRule &rule : *rules)
            urls += rule.nonResourceURLs.value_or(QStringList());
    return sortedDistinct(urls);
}

QString groupsText(const PolicyRule &rule)
{
    return joinedOr(rule.apiGroups, QStringLiteral("core"));
}

QString resourcesText(const PolicyRule &rule)
{
    return joinedOr(rule.resources, QStringLiteral("\u2014"));
}

bool grantsAllVerbsOnAllResources(const std::optional<QList<PolicyRule>> &rules)
{
    return rules && std::ranges::any_of(*rules, [](const PolicyRule &rule) {
               return has(rule.verbs, wildcard) && has(rule.resources, wildcard) && has(rule.apiGroups, wildcard);
           });
}

} // namespace obre::kube::policyRules

namespace obre::kube {

AccessRiskLevel accessRisk(const std::optional<QList<PolicyRule>> &rules, bool canBeClusterAdmin)
{
    if (canBeClusterAdmin && policyRules::grantsAllVerbsOnAllResources(rules))
        return AccessRiskLevel::clusterAdmin;
    if (policyRules::hasWildcard(rules) || !policyRules::dangerousVerbs(rules).isEmpty())
        return AccessRiskLevel::dangerous;
    if (policyRules::touchesSensitiveResources(rules))
        return AccessRiskLevel::sensitive;
    return AccessRiskLevel::none;
}

QString accessRiskText(AccessRiskLevel risk)
{
    switch (risk) {
    case AccessRiskLevel::clusterAdmin:
        return QStringLiteral("cluster-admin");
    case AccessRiskLevel::dangerous:
        return QStringLiteral("dangerous");
    case AccessRiskLevel::sensitive:
        return QStringLiteral("sensitive");
    case AccessRiskLevel::none:
        break;
    }
    return {};
}

} // namespace obre::kube
