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
    const QString group = trimSpacesAndTabs(typed);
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

QString apiGroupDisplayName(const QString &group)
{
    return group.isEmpty() ? u"core"_s : group;
}

} // namespace obre::kube::ruleEdits
