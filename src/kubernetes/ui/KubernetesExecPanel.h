#pragma once

#include "kubernetes/workspace/KubernetesActionService.h"
#include "terminal/TerminalProgram.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace obre {

// The drawer's Exec tab: chooses a container and a command of the inspected pod and opens a
// shell there as `kubectl exec -it` on a terminal tab of its own, a real terminal. An empty
// command lets the action service pick the first shell the container has. The tab's kubectl
// ends with the tab; its end is audited.
class KubernetesExecPanel : public QWidget {
    Q_OBJECT
public:
    struct Services {
        // Gate, shell choice and audit; without it, or without a way to open a terminal tab,
        // Connect is disabled.
        KubernetesActionService *actions = nullptr;
        std::function<void(const QString &title, TerminalProgram program)> openTerminal;
    };

    KubernetesExecPanel(const QUuid &clusterId, Services services, QWidget *parent = nullptr);

    // The pod the next shell opens in; `chosen` is preselected among its containers.
    void setPod(const QString &namespaceName, const QString &pod, const QStringList &containers,
                const QString &chosen);
    // The Connect button: opens the shell (after the gate), reported in the status line.
    void connectExec();

    QComboBox *containerPicker() const { return m_containers; }
    QLineEdit *commandField() const { return m_command; }
    QToolButton *connectButton() const { return m_connect; }
    QLabel *statusLabel() const { return m_status; }

signals:
    // A shell was handed to a terminal tab, or refused; the status line says which.
    void openFinished(bool opened);

private:
    QCoro::Task<> open(K8sExecRequest request);
    void setStatus(const QString &text, const QColor &colour);
    void setOpening(bool opening);

    QUuid m_clusterId;
    Services m_services;
    QString m_namespace;
    QString m_pod;
    QComboBox *m_containers;
    QLineEdit *m_command;
    QToolButton *m_connect;
    QLabel *m_status;
    bool m_opening = false;
};

} // namespace obre
