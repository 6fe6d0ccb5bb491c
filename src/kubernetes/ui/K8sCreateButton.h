#pragma once

#include <QToolButton>

namespace obre {

class K8sWorkspaceState;

// The round "+" in the workspace's bottom-right corner: opens a YAML editor with a sample
// object of the selected page's kind. Hidden on pages whose kind has no sample.
class K8sCreateButton : public QToolButton {
    Q_OBJECT
public:
    explicit K8sCreateButton(K8sWorkspaceState &state, QWidget *parent = nullptr);

    void create();

private:
    void update();

    K8sWorkspaceState &m_state;
};

} // namespace obre
