#pragma once

#include "kubernetes/models/KubernetesPortForward.h"
#include "model/ConnectivitySelection.h"
#include "tunnels/ui/ConnectivityCard.h"

#include <optional>

class QLabel;
class QToolButton;

namespace obre {

class WindowModel;
class SwitchToggle;

// One saved Kubernetes port forward in the tunnels sidebar with the live state the
// port-forward manager publishes: a run switch, delete while the pointer is over it and in
// its menu.
class KubernetesPortForwardCardView : public ConnectivityCard {
    Q_OBJECT
public:
    KubernetesPortForwardCardView(const kube::KubernetesPortForward &forward, WindowModel &appState,
                                  QWidget *parent = nullptr);

    // ":8080 → service/web:80", with the port kubectl listens on when it has said so.
    static QString routeText(const kube::KubernetesPortForward &forward, std::optional<int> listeningPort = std::nullopt);

    // The forward's newer record, shown in place: the card's look moves to it.
    void present(const kube::KubernetesPortForward &forward);
    const kube::KubernetesPortForward &forward() const { return m_forward; }
    ConnectivitySelection selection() const override;
    const TunnelStatusTile *tile() const { return m_tile; }
    const SwitchToggle *runSwitch() const { return m_switch; }
    std::optional<TunnelLifecycleState> state() const;
    bool isForwardRunning() const;
    QString statusText() const;

    void setForwardRunning(bool on);
    void confirmDelete();

protected:
    QColor statusBorderColor() const override;
    void deleteRequested() override { confirmDelete(); }
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void refresh();

    kube::KubernetesPortForward m_forward;
    WindowModel &m_appState;
    TunnelStatusTile *m_tile;
    ElidedLabel *m_label;
    ElidedLabel *m_route;
    ElidedLabel *m_cluster;
    CardStatusLine *m_status;
    QToolButton *m_delete;
    SwitchToggle *m_switch;
};

} // namespace obre
