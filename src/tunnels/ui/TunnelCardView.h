#pragma once

#include "model/TunnelConfig.h"
#include "model/ConnectivitySelection.h"
#include "model/TunnelLifecycleState.h"

#include "tunnels/ui/ConnectivityCard.h"

#include <QDialog>
#include <QPointer>

#include <optional>

class QLabel;
class QToolButton;

namespace obre {

class WindowModel;
class SwitchToggle;

// One saved SSH tunnel in the tunnels sidebar with its live state: a run switch, edit and
// delete while the pointer is over it, and a menu with edit, duplicate and delete.
class TunnelCardView : public ConnectivityCard {
    Q_OBJECT
public:
    // The reason or "Connecting…" under the route.
    const CardStatusLine *statusLine() const { return m_status; }
    TunnelCardView(const TunnelConfig &tunnel, WindowModel &appState, QWidget *parent = nullptr);

    // The tunnel's newer record, shown in place: the card's look moves to it.
    void present(const TunnelConfig &tunnel);
    const TunnelConfig &tunnel() const { return m_tunnel; }
    ConnectivitySelection selection() const override;
    const TunnelStatusTile *tile() const { return m_tile; }
    const SwitchToggle *runSwitch() const { return m_switch; }
    // The badge's and the switch's tint as it moves.
    const MotionValue &tintMotion() const { return m_tint; }
    std::optional<TunnelLifecycleState> state() const;
    bool isTunnelRunning() const;

    void setTunnelRunning(bool on);
    void openEditor();
    void duplicateTunnel();
    void confirmDelete();
    // Opens the health-check sheet and runs the check of this tunnel.
    void runHealthCheck();
    QDialog *healthCheckSheet() const { return m_healthSheet; }

protected:
    QColor statusBorderColor() const override;
    void deleteRequested() override { confirmDelete(); }
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void refresh();
    void followTint();
    QColor statusColor() const;

    TunnelConfig m_tunnel;
    WindowModel &m_appState;
    TunnelStatusTile *m_tile;
    QLabel *m_label;
    QLabel *m_badge;
    QLabel *m_route;
    CardStatusLine *m_status;
    QToolButton *m_edit;
    QToolButton *m_delete;
    SwitchToggle *m_switch;
    QPointer<QDialog> m_healthSheet;
    MotionValue m_tint{Motion::easeInOut(0.15)}; // keyed to running
};

} // namespace obre
