#pragma once

#include "kubernetes/models/KubernetesPortForward.h"
#include "model/TunnelLifecycleState.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace obre {

// One saved forward in a list: a status dot, the label over ":" + port + " → " + target and
// remote port (the port kubectl listens on while it runs), the failure reason when it failed,
// then Stop while `isRunning` or Start otherwise, and delete.
class KubernetesPortForwardRow : public QWidget {
    Q_OBJECT
public:
    KubernetesPortForwardRow(const kube::KubernetesPortForward &pf, const TunnelLifecycleState &state,
                             std::optional<int> listeningPort, bool isRunning, QWidget *parent = nullptr);

    std::function<void()> onStart;
    std::function<void()> onStop;
    std::function<void()> onDelete;

    QPushButton *toggleButton() const { return m_toggle; }
    QPushButton *deleteButton() const { return m_delete; }
    QLabel *routeLabel() const { return m_route; }

private:
    QLabel *m_route;
    QPushButton *m_toggle;
    QPushButton *m_delete;
};

} // namespace obre
