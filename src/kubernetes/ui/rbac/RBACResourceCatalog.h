#pragma once

#include "kubernetes/models/PolicyRuleEdits.h"
#include "kubernetes/models/RBACCreationForm.h"

#include <QList>
#include <QString>

namespace obre::kube {

namespace K8sResourceCatalog {

// The API resources the rule editor offers, grouped by category in the order they appear. A
// resource's group is that of the kind describing it (a subresource's that of its resource), so a
// kind's identity is written once, in its kind file. UI thread.
const QList<Entry> &entries();

} // namespace K8sResourceCatalog

namespace ruleEdits {

// The catalog label of a resource, or the text itself.
QString resourceDisplayName(const QString &resource);

// The catalog entries a search keeps, grouped by category in catalog order.
struct CatalogGroup {
    QString category;
    QList<K8sResourceCatalog::Entry> entries;
};
QList<CatalogGroup> catalogGroups(const QString &search);

} // namespace ruleEdits

} // namespace obre::kube
