#pragma once

#include "kubernetes/workspace/PortForwardForm.h"
#include "model/TunnelLifecycleState.h"

#include <QDialog>
#include <QUuid>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QLineEdit;
class QVBoxLayout;

namespace obre {

class KubernetesPortForwardManager;
class K8sWorkspaceState;

// The "Add Port Forward" sheet: label, namespace, kind, name and the two ports. "Add" waits for
// a name and both ports, and keeps the sheet open when the entries cannot be saved.
class K8sAddPortForwardSheet : public QDialog {
    Q_OBJECT
public:
    K8sAddPortForwardSheet(K8sWorkspaceState &state, KubernetesPortForwardManager &forwards, QWidget *parent = nullptr);

    void setForm(const PortForwardForm &form);
    PortForwardForm form() const;
    QLabel *errorLabel() const { return m_error; }
    QPushButton *addButton() const { return m_add; }
    // Saves the entries; false when they cannot be saved.
    bool add();

private:
    K8sWorkspaceState &m_state;
    KubernetesPortForwardManager &m_forwards;
    QLineEdit *m_label, *m_namespace, *m_kind, *m_name, *m_local, *m_remote;
    QLabel *m_error;
    QPushButton *m_add;

    void updateAddEnabled();
};

// The cluster's saved forwards with Start, Stop and delete; an empty state with the add
// button. Delete stops a running forward and removes it at once.
class K8sPortForwardsSection : public QWidget {
    Q_OBJECT
public:
    K8sPortForwardsSection(K8sWorkspaceState &state, KubernetesPortForwardManager &forwards,
                           QWidget *parent = nullptr);

    // A forward is listed as running (with Stop) once kubectl listens or while it reconnects;
    // one still starting offers Start, which the manager refuses as a duplicate.
    static bool listsAsRunning(const TunnelLifecycleState &state);

    void reload();
    void startForward(const QUuid &id);
    void deleteForward(const QUuid &id);
    QLabel *message() const { return m_message; }

signals:
    void addRequested();

private:
    K8sWorkspaceState &m_state;
    KubernetesPortForwardManager &m_forwards;
    QVBoxLayout *m_rows;
    QLabel *m_message;
    // The rows scroll; the empty state stands alone, centred, in their place.
    QScrollArea *m_scroll;
    QWidget *m_empty;
};

} // namespace obre
