#pragma once

#include "kubernetes/models/Pod.h"
#include "kubernetes/ui/inspector/PodFacts.h"
#include "kubernetes/workspace/K8sDrawerLayout.h"

#include <QDialog>
#include <QPointer>
#include <QUuid>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace obre {

class KubernetesPortForwardManager;
class KubernetesStore;

// "Forward Pod Port": one of the ports the pod's containers declare (or a typed remote port),
// the local port and a label; "Add Forward" saves a port forward of the pod, not running, and
// shows the drawer's port forwards.
class PodForwardSheet : public QDialog {
    Q_OBJECT
public:
    struct Services {
        const KubernetesStore *store = nullptr; // the cluster's saved record
        QPointer<KubernetesPortForwardManager> forwards;
        std::function<void(K8sDrawerTab)> openDrawer;
    };

    PodForwardSheet(kube::Pod pod, QUuid clusterId, Services services, QWidget *parent = nullptr);
    // Opens a sheet over `host`'s window; it deletes itself when closed.
    static PodForwardSheet *present(const kube::Pod &pod, const QUuid &clusterId, Services services, QWidget *host);

    const podfacts::ForwardSheet &fields() const { return m_fields; }
    QLineEdit *localPortField() const { return m_local; }
    QLineEdit *remotePortField() const { return m_remote; }
    QLineEdit *labelField() const { return m_label; }
    QListWidget *portList() const { return m_ports; }
    QPushButton *addButton() const { return m_add; }
    QLabel *errorLabel() const { return m_error; }

    void addForward();

private:
    void refresh();

    kube::Pod m_pod;
    QUuid m_clusterId;
    Services m_services;
    QList<podfacts::PortChoice> m_choices;
    podfacts::ForwardSheet m_fields;
    QLineEdit *m_local = nullptr;
    QLineEdit *m_remote = nullptr;
    QLineEdit *m_label = nullptr;
    QListWidget *m_ports = nullptr;
    QPushButton *m_add = nullptr;
    QLabel *m_error = nullptr;
};

} // namespace obre
