#pragma once

#include "kubernetes/workspace/ClusterHealth.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace obre {

class K8sClusterIssueModel;
class ProgressArc;
class K8sWorkspaceState;

// The issues page of a cluster: its detected issues, or one card saying why there are none
// to list (healthy, still evaluating, unreachable, TLS, credentials, no scan yet). The issues
// are a list model painted card by card; a page behind another one reads them again when it
// comes back.
class K8sClusterIssuesPanel : public QWidget {
    Q_OBJECT
public:
    K8sClusterIssuesPanel(K8sWorkspaceState &state, KubernetesIssueList &issues, std::function<void()> showDiagnostics,
                          QWidget *parent = nullptr);

    ClusterHealthPanelState panelState() const { return m_shown; }
    // The listed issues' titles, in order.
    QStringList listedTitles() const;
    QPushButton *diagnosticsButton() const { return m_diagnostics; }
    QListView *list() const { return m_list; }
    void reload();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showSpinner(bool shown);
    // The card's message: 360 wide, or as wide as the panel leaves it, and as tall as its lines.
    void fitMessage();

    K8sWorkspaceState &m_state;
    KubernetesIssueList &m_issues;
    std::function<void()> m_showDiagnostics;
    ClusterHealthPanelState m_shown = ClusterHealthPanelState::healthUnknown;
    QStackedWidget *m_faces;
    K8sClusterIssueModel *m_model;
    QListView *m_list;
    QWidget *m_card;
    QVBoxLayout *m_evaluatingColumn = nullptr;
    QPointer<ProgressArc> m_spinner;
    QPushButton *m_diagnostics = nullptr;
    QLabel *m_message = nullptr;
    bool m_reloadWhenShown = false;
};

} // namespace obre
