#pragma once

#include "model/TunnelConfig.h"
#include "tunnels/TunnelLifecycleState.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace obre {

class AppState;
class SwitchToggle;

// The status tile of a card: a bolt, or a spinner while the forward changes.
class TunnelStatusTile : public QWidget {
    Q_OBJECT
public:
    explicit TunnelStatusTile(QWidget *parent = nullptr);
    void setState(const std::optional<TunnelLifecycleState> &state);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<TunnelLifecycleState> m_state;
    QTimer m_spin;
    int m_angle = 0;
};

// One saved SSH tunnel in the tunnels sidebar with its live state: a run switch, edit and
// delete while the pointer is over it, and a menu with edit, duplicate and delete.
class TunnelCardView : public QWidget {
    Q_OBJECT
public:
    TunnelCardView(const TunnelConfig &tunnel, AppState &appState, QWidget *parent = nullptr);

    const TunnelConfig &tunnel() const { return m_tunnel; }
    std::optional<TunnelLifecycleState> state() const;
    bool isTunnelRunning() const;
    bool isSelected() const;

    void setTunnelRunning(bool on);
    void openEditor();
    void duplicateTunnel();
    void confirmDelete();

    // Alerts are asked through this when set (tests); returns the button pressed.
    std::function<QString(const QString &title, const QString &message, const QStringList &buttons)> ask;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    QColor statusColor() const;

    TunnelConfig m_tunnel;
    AppState &m_appState;
    TunnelStatusTile *m_tile;
    QLabel *m_label;
    QLabel *m_badge;
    QLabel *m_route;
    QWidget *m_statusRow;
    QLabel *m_statusIcon;
    QLabel *m_statusText;
    QToolButton *m_edit;
    QToolButton *m_delete;
    SwitchToggle *m_switch;
    bool m_hovered = false;
};

} // namespace obre
