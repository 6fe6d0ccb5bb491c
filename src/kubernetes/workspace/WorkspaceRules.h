#pragma once

#include "kubernetes/models/K8sResource.h"
#include "kubernetes/models/NamespaceChoice.h"
#include "kubernetes/store/K8sKindTable.h"
#include "kubernetes/workspace/KubernetesIssueList.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace obre {

struct KubernetesNavigationSelection;

// The page a workspace shows: the navigation's resource when the navigation names this
// cluster, otherwise the overview.
K8sResource selectedResource(const std::optional<KubernetesNavigationSelection> &navigation, const QUuid &clusterId);

// Whether an object's namespace passes the workspace's namespace selection: every namespace
// for every namespace (empty), else whole-text equality (no case folding, no trimming).
bool namespaceMatches(const QString &selectedNamespace, const QString &objectNamespace);

// Locale-aware, case-insensitive containment; an empty search matches everything.
bool matchesSearch(const QString &name, const QString &search);

// A search text made ready once for matching many names (as `matchesSearch` matches): an ASCII
// search over a name without capitals is compared without folding every character.
class K8sSearchText {
public:
    K8sSearchText() = default;
    K8sSearchText(const QString &text); // NOLINT: a text converts as it is

    const QString &text() const { return m_text; }
    bool matches(const QString &name) const;

private:
    QString m_text;
    QString m_folded; // the text in ASCII lower case; empty for a text beyond ASCII
};

// Whether a row passes its kind's filter rule under the namespace selection and search.
bool rowPasses(K8sFilterRule rule, const K8sRow &row, const QString &selectedNamespace, const K8sSearchText &search);
// The same over the only fields of a row the rule reads.
bool rowPasses(K8sFilterRule rule, const QString &namespaceName, const QString &name, const QString &searchAlias,
               const QString &selectedNamespace, const K8sSearchText &search);

// The number of pods of each namespace in one pass over the cluster's pods (a pod without a
// namespace counts for "default"), and under every namespace every pod.
QHash<QString, qint64> namespacePodCounts(const KubernetesClusterRuntimeState &state);

// How the row count of a page is taken.
enum class K8sCountRule {
    none,         // pages without objects: always 0
    inNamespace,  // the kind's objects in the selected namespace
    all,          // every object of the kind (cluster-scoped kinds, events)
    portForwards, // the cluster's saved forwards
    issues,       // the cluster's issues
};
K8sCountRule countRule(K8sResource resource);

struct K8sCountInputs {
    QString selectedNamespace = kube::everyNamespace;
    // How many objects of a kind the cluster holds: in every namespace (no namespace given)
    // or in one (an object without a namespace counts as "default").
    std::function<qsizetype(K8sResource, const std::optional<QString> &namespaceName)> objects;
    qsizetype portForwards = 0;
    qsizetype issues = 0;
};

// The row count of a page: the namespace-filtered number of objects; the search text is not
// applied.
qsizetype resourceCount(K8sResource resource, const K8sCountInputs &inputs);

} // namespace obre
