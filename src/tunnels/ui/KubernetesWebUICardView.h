#pragma once

#include "model/UnifiedTunnel.h"
#include "tunnels/ui/ConnectivityCard.h"

class QPushButton;

namespace obre {

class WindowModel;
class ProgressArc;

// One Kubernetes web-UI session in the tunnels sidebar, as the connectivity list shows it:
// "Stop" ends its forward and keeps the tab, "Start" binds a new local port and resumes it.
class KubernetesWebUICardView : public ConnectivityCard {
    Q_OBJECT
public:
    KubernetesWebUICardView(const UnifiedTunnel &unified, WindowModel &appState, QWidget *parent = nullptr);

    // ":43127 → service/grafana", "— → service/grafana" while stopped.
    static QString routeText(const UnifiedTunnel &unified);
    // "cluster · namespace · via port-forward".
    static QString subtitleText(const UnifiedTunnel &unified);

    // The session's newer entry, shown in place: the card's look moves to the new state.
    void present(const UnifiedTunnel &unified);
    const UnifiedTunnel &unified() const { return m_unified; }
    const TunnelStatusTile *tile() const { return m_tile; }
    ConnectivitySelection selection() const override;
    // "Stop", "Start", or empty for the spinner or nothing.
    QString actionTitle() const;
    QString statusText() const;
    void triggerAction();

protected:
    QColor statusBorderColor() const override;

private:
    bool isRunning() const;

    UnifiedTunnel m_unified;
    WindowModel &m_appState;
    TunnelStatusTile *m_tile;
    ElidedLabel *m_title;
    ElidedLabel *m_route;
    ElidedLabel *m_subtitle;
    QPushButton *m_action;
    QWidget *m_spinner;
    CardStatusLine *m_status;
};

} // namespace obre
