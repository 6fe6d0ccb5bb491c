#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace obre {

class K8sWorkspaceState;

// A strip under the workspace header while the live kubeconfig's context names another server
// than the one the cluster uses: what changed, and a button to use the new server.
class K8sKubeconfigDriftBanner : public QWidget {
    Q_OBJECT
public:
    explicit K8sKubeconfigDriftBanner(K8sWorkspaceState &state, QWidget *parent = nullptr);

    QLabel *message() const { return m_message; }
    QLabel *problem() const { return m_problem; }
    QPushButton *acceptButton() const { return m_accept; }

    void update();
    // Why the new server could not be taken; cleared by the next drift shown.
    void showProblem(const QString &text);

signals:
    void acceptRequested();

private:
    K8sWorkspaceState &m_state;
    QLabel *m_message;
    QLabel *m_problem;
    QPushButton *m_accept;
};

} // namespace obre
