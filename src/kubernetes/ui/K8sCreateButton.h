#pragma once

#include <QToolButton>

namespace obre {

class K8sWorkspaceHooks;
class K8sWorkspaceState;
class KubernetesClusterWorkspaceView;

// The round "+" in the workspace's bottom-right corner: opens a YAML editor with a sample
// object of the selected page's kind, or what the workspace's hooks put in its place. Hidden on
// pages whose kind has neither.
class K8sCreateButton : public QToolButton {
    Q_OBJECT
public:
    explicit K8sCreateButton(K8sWorkspaceState &state, KubernetesClusterWorkspaceView *workspace = nullptr,
                             QWidget *parent = nullptr);

    void create();

private:
    void update();

    const K8sWorkspaceHooks *hooks() const;

    K8sWorkspaceState &m_state;
    KubernetesClusterWorkspaceView *m_workspace;
};

} // namespace obre
