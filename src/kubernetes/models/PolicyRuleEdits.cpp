#include "kubernetes/models/PolicyRuleEdits.h"

#include "core/BlankText.h"

namespace obre::kube::ruleEdits {

using namespace Qt::StringLiterals;

const QList<APIGroupChoice> &commonAPIGroups()
{
    static const QList<APIGroupChoice> groups{
        {u"core"_s, QString()},
        {u"apps"_s, u"apps"_s},
        {u"batch"_s, u"batch"_s},
        {u"rbac"_s, u"rbac.authorization.k8s.io"_s},
        {u"net"_s, u"networking.k8s.io"_s},
        {u"storage"_s, u"storage.k8s.io"_s},
    };
    return groups;
}

const QStringList &offeredVerbs()
{
    static const QStringList verbs{u"get"_s,    u"list"_s,  u"watch"_s,  u"create"_s,
                                   u"update"_s, u"patch"_s, u"delete"_s, u"*"_s};
    return verbs;
}

void toggle(QStringList &list, const QString &value)
{
    if (list.contains(value))
        list.removeAll(value);
    else
        list.append(value);
}

void addAPIGroup(Rule &rule, const QString &typed)
{
    const QString group = trimBlanks(typed);
    if (!group.isEmpty() && !rule.apiGroups.contains(group))
        rule.apiGroups.append(group);
}

void toggleAllResources(Rule &rule)
{
    if (rule.resources.contains(u"*"_s))
        rule.resources.removeAll(u"*"_s);
    else
        rule.resources = {u"*"_s};
}

void toggleCatalogResource(Rule &rule, const K8sResourceCatalog::Entry &entry)
{
    if (rule.resources.contains(entry.name)) {
        rule.resources.removeAll(entry.name);
        return;
    }
    rule.resources.append(entry.name);
    if (!rule.apiGroups.contains(entry.apiGroup))
        rule.apiGroups.append(entry.apiGroup);
}

QString resourceDisplayName(const QString &resource)
{
    for (const auto &entry : K8sResourceCatalog::entries())
        if (entry.name == resource)
            return entry.label;
    return resource;
}

QString apiGroupDisplayName(const QString &group)
{
    return group.isEmpty() ? u"core"_s : group;
}

QList<CatalogGroup> catalogGroups(const QString &search)
{
    QList<CatalogGroup> groups;
    for (const auto &entry : K8sResourceCatalog::entries()) {
        if (groups.isEmpty() || groups.last().category != entry.category)
            groups.append({entry.category, {}});
        if (search.isEmpty() || entry.label.contains(search, Qt::CaseInsensitive)
            || entry.name.contains(search, Qt::CaseInsensitive) || entry.category.contains(search, Qt::CaseInsensitive))
            groups.last().entries.append(entry);
    }
    groups.removeIf([](const CatalogGroup &group) { return group.entries.isEmpty(); });
    return groups;
}

} // namespace obre::kube::ruleEdits
