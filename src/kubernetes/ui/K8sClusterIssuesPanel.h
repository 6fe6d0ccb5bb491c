#pragma once

#include "kubernetes/workspace/ClusterHealth.h"

#include <QWidget>

#include <functional>

class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace obre {

class K8sWorkspaceState;

// The issues page of a cluster: its detected issues, or one card saying why there are none
// to list (healthy, still evaluating, unreachable, TLS, credentials, no scan yet).
class K8sClusterIssuesPanel : public QWidget {
    Q_OBJECT
public:
    K8sClusterIssuesPanel(K8sWorkspaceState &state, KubernetesIssueList &issues, std::function<void()> showDiagnostics,
                          QWidget *parent = nullptr);

    ClusterHealthPanelState panelState() const { return m_shown; }
    // The listed issues' titles, in order.
    QStringList listedTitles() const;
    QPushButton *diagnosticsButton() const { return m_diagnostics; }
    void reload();

private:

    K8sWorkspaceState &m_state;
    KubernetesIssueList &m_issues;
    std::function<void()> m_showDiagnostics;
    ClusterHealthPanelState m_shown = ClusterHealthPanelState::healthUnknown;
    QStackedWidget *m_faces;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QWidget *m_card;
    QPushButton *m_diagnostics = nullptr;
    QStringList m_listedTitles;
};

} // namespace obre
