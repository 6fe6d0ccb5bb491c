#pragma once

#include "kubernetes/models/RBACCreationForm.h"

#include <QStringList>

class QUuid;
class QWidget;

namespace obre {

class K8sNamespacePicker;
class KubernetesStore;
struct KubernetesClusterRuntimeState;

// The choice lists of the creation sheets, built afresh from a cluster's live state.
namespace rbacChoices {

// The cluster's live state, or an empty one while the store has none (or there is no store).
const KubernetesClusterRuntimeState &clusterState(const KubernetesStore *store, const QUuid &cluster);
// Fills a namespace picker with the cluster's choices, `current` chosen (no choice when it is not
// among them), without telling of it.
void fillNamespaceChoices(K8sNamespacePicker *picker, const KubernetesClusterRuntimeState &state, const QString &current);
// The active namespaces by name in code-point order; "default" alone when there is none.
QStringList namespaceOptions(const KubernetesClusterRuntimeState &state);
// The Roles of the binding's namespace (a binding can only name a Role of its own namespace;
// none for a cluster-wide binding) and cluster roles ("system:" ones left out for a cluster-wide
// binding), sorted by name for the reader, Roles first among equals.
QList<kube::RBACCreationFormModel::RoleRefEntry> roleOptions(const KubernetesClusterRuntimeState &state,
                                                             bool clusterScoped, const QString &namespaceName = {});
// Every service account, "default" standing for a missing namespace, by "namespace/name".
QList<kube::RBACCreationFormModel::SARef> serviceAccountOptions(const KubernetesClusterRuntimeState &state);
// Moves `namespaceName` to the first choice when the cluster does not offer it; true if it moved.
bool ensureNamespaceOption(const KubernetesClusterRuntimeState &state, QString &namespaceName);
// Names of the docker-config secrets of one namespace, in code-point order.
QStringList pullSecretOptions(const KubernetesClusterRuntimeState &state, const QString &namespaceName);

} // namespace rbacChoices

// The binding name the sheet proposes from the chosen role, for as long as the user has not
// made the name their own.
class RBACBindingNameProposal {
public:
    // A role chosen: fills an empty or still proposed name in; none chosen: the name stays.
    void chooseRole(kube::RBACCreationFormModel &form,
                    const std::optional<kube::RBACCreationFormModel::RoleRefEntry> &role);
    // The name field changed: a name other than the proposal is the user's own.
    void nameEdited(const QString &name);
    // "Suggested from role name" shows while this holds.
    bool showsHint(const kube::RBACCreationFormModel &form) const;
    const QString &lastAutoName() const { return m_lastAutoName; }

private:
    QString m_lastAutoName;
};

// Asks every layout from `widget` up to its window to lay out again: a row of chips that
// grew or shrank changes the height of everything around it.
void relayoutUpwards(QWidget *widget);

} // namespace obre
