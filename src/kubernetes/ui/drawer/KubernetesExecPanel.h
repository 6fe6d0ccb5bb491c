#pragma once

#include "kubernetes/workspace/KubernetesActionService.h"

#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace obre {

class PodExecViewModel;

// The drawer's Exec tab: a line-oriented shell in one container of the inspected pod, run
// through the drawer's exec view model. Everything the command prints is appended to one text;
// each submitted line is sent with a newline. With an empty command it tries the fallback
// shells in turn, moving on only when a shell could not start at all. Opening a shell passes
// the action service's checks (a connected cluster; on PROD the PROD gate). Typed input only
// ever reaches the pod the panel shows.
class KubernetesExecPanel : public QWidget {
    Q_OBJECT
public:
    struct Services {
        KubernetesActionService *actions = nullptr; // gate and audit; Connect is disabled without it
        // The API client of a connected cluster; null otherwise.
        std::function<KubernetesAPIClient *(const QUuid &clusterId)> client;
    };

    KubernetesExecPanel(const QUuid &clusterId, PodExecViewModel &execVM, Services services,
                        QWidget *parent = nullptr);

    // The pod the next shell opens in; `chosen` is preselected among its containers.
    void setPod(const QString &namespaceName, const QString &pod, const QStringList &containers,
                const QString &chosen);
    // The Connect/Kill button.
    void toggleConnection();
    void connectExec();
    // Submitting the input line.
    void sendInput();
    void clearOutput();
    // Shows why a shell did not open, unless a session is on show.
    void showError(const QString &text);

    QComboBox *containerPicker() const { return m_containers; }
    QLineEdit *commandField() const { return m_command; }
    QToolButton *connectButton() const { return m_connect; }
    QToolButton *trashButton() const { return m_trash; }
    QPlainTextEdit *outputView() const { return m_output; }
    QLineEdit *inputField() const { return m_input; }
    bool inAutoShellMode() const { return m_inAutoShellMode; }

signals:
    // A Connect was refused or handed to the view model.
    void connectFinished(bool started);

private:
    QCoro::Task<> admitAndStart();
    void start(const QStringList &command);
    void handleRunningChange(bool running);
    void tryNextFallbackShell();
    QString container() const;
    QString namespaceName() const;
    // Whether the view model's session is in the pod the panel shows.
    bool sessionIsHere() const;
    KubernetesAPIClient *client() const;
    void refreshOutput();
    void flushAppended();
    void refreshControls();

    QUuid m_clusterId;
    PodExecViewModel &m_vm;
    Services m_services;
    QString m_namespace;
    QString m_pod;
    QList<QStringList> m_pendingFallbackShells;
    bool m_inAutoShellMode = false;
    bool m_admitting = false;
    // What is on show is an error of this panel's (red), not the shell's output.
    bool m_showsError = false;
    // What is on show is this panel's own word about the pod it was shown for (an error, or
    // that no shell was found); it goes with that pod.
    bool m_showsOwnMessage = false;
    QString m_appended; // output not yet drawn
    bool m_redrawAll = false; // the cap dropped text that is on show
    QTimer m_drawTimer;
    QComboBox *m_containers;
    QLineEdit *m_command;
    QToolButton *m_connect;
    QToolButton *m_trash;
    QPlainTextEdit *m_output;
    QLabel *m_prompt;
    QLineEdit *m_input;
};

} // namespace obre
