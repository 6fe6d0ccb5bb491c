#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace obre {

class K8sWorkspaceState;

// The strip over the content: the filter field, the page's row count and, on the port
// forwards page, the add button.
class K8sWorkspaceToolbar : public QWidget {
    Q_OBJECT
public:
    explicit K8sWorkspaceToolbar(K8sWorkspaceState &state, QWidget *parent = nullptr);

    QLineEdit *filterField() const { return m_filter; }
    QLabel *countLabel() const { return m_count; }
    QPushButton *addButton() const { return m_add; }
    // The chosen pods of the pods page ("Deployment shop/web"); pressing it shows every pod.
    QToolButton *scopeChip() const { return m_scope; }

    // Re-reads the count (after the lists changed).
    void updateCount();

signals:
    void addPortForwardRequested();

private:
    void update();

    K8sWorkspaceState &m_state;
    QLineEdit *m_filter;
    QToolButton *m_clear;
    QToolButton *m_scope;
    QLabel *m_count;
    QPushButton *m_add;
};

} // namespace obre
