#pragma once

#include "kubernetes/client/KubernetesAPIClient.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace obre {

// An object's YAML as the server has it, editable; "Apply" replaces the object with the
// edited text through the client's write (audited). On a PROD cluster the user first types
// the environment's name.
class K8sYamlPanel : public QWidget {
    Q_OBJECT
public:
    // Asks the typed confirmation: title, message, the text to type, then runs the action.
    using TypedConfirmation = std::function<void(const QString &title, const QString &message, const QString &expected,
                                                 std::function<void()> onConfirm)>;

    K8sYamlPanel(TypedConfirmation confirm, QWidget *parent = nullptr);

    // Shows an object (path as the API names it); loads its YAML.
    void show(KubernetesAPIClient *client, const K8sWrite &object, bool isProduction);
    void apply();

    QPlainTextEdit *editor() const { return m_editor; }
    QLabel *status() const { return m_status; }
    QPushButton *applyButton() const { return m_apply; }
    bool isBusy() const { return m_busy; }

signals:
    void loaded();
    void applied(bool ok);

private:
    QCoro::Task<> load(quint64 generation);
    QCoro::Task<> write(QByteArray body, quint64 generation);
    void setStatus(const QString &text, bool isError);

    TypedConfirmation m_confirm;
    QPointer<KubernetesAPIClient> m_client;
    K8sWrite m_object;
    bool m_production = false;
    bool m_busy = false;
    quint64 m_generation = 0;
    QLabel *m_title;
    QPlainTextEdit *m_editor;
    QLabel *m_status;
    QPushButton *m_apply;
};

} // namespace obre
