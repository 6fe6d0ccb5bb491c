#pragma once

#include "kubernetes/ui/K8sNameBootstrapSheet.h"

#include <QPointer>
#include <QToolButton>

namespace obre {

class K8sWorkspaceHooks;
class K8sWorkspaceState;
class KubernetesClusterWorkspaceView;

// The round "+" in the workspace's bottom-right corner, keyed by the selected page's kind: what
// the workspace's hooks give the kind (the RBAC creation sheets), the name sheet for namespaces,
// else a YAML editor with a sample object of the kind. Hidden on pages whose kind has none.
class K8sCreateButton : public QToolButton {
    Q_OBJECT
public:
    explicit K8sCreateButton(K8sWorkspaceState &state, KubernetesClusterWorkspaceView *workspace = nullptr,
                             QWidget *parent = nullptr);

    void create();
    // The namespace name sheet while it is open.
    K8sNameBootstrapSheet *nameSheet() const { return m_sheet; }

private:
    void update();

    const K8sWorkspaceHooks *hooks() const;

    K8sWorkspaceState &m_state;
    KubernetesClusterWorkspaceView *m_workspace;
    QPointer<K8sNameBootstrapSheet> m_sheet;
};

} // namespace obre
