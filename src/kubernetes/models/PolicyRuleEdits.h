#pragma once

#include "kubernetes/models/RBACCreationForm.h"

// The edits the rule editor makes to one policy rule of the role form. New entries go to the
// end; none adds an entry its list already holds.
namespace obre::kube::ruleEdits {

using Rule = RoleCreationFormModel::PolicyRuleEntry;

struct APIGroupChoice {
    QString display;
    QString value;
};
// "core", "apps", "batch", "rbac", "net", "storage".
const QList<APIGroupChoice> &commonAPIGroups();
// "get" … "delete", then "*".
const QStringList &offeredVerbs();

// Removes every entry equal to `value`, or appends it when there is none.
void toggle(QStringList &list, const QString &value);
// A typed group, trimmed of spaces and tabs; blank or present already: nothing changes.
void addAPIGroup(Rule &rule, const QString &typed);
// "*" alone, or every "*" removed when it is there.
void toggleAllResources(Rule &rule);
// The resource picker: a catalog entry chosen appends its name and, when new, its group;
// un-choosing removes the name only.
void toggleCatalogResource(Rule &rule, const K8sResourceCatalog::Entry &entry);

// "core" for the empty group.
QString apiGroupDisplayName(const QString &group);

} // namespace obre::kube::ruleEdits
