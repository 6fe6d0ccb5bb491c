#pragma once

#include "kubernetes/models/KubernetesPortForward.h"
#include "model/TunnelConfig.h"
#include "model/TunnelLifecycleState.h"

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <variant>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace obre {

class WindowModel;
class TunnelTopologyRow;

// The saved item a details pane shows.
using TunnelRecord = std::variant<TunnelConfig, kube::KubernetesPortForward>;

// The details of one saved SSH tunnel or Kubernetes port forward: its header, its topology,
// its addresses and ports (and the last error while it has failed) and its actions.
// Everything that depends on the item's state follows its manager live.
class TunnelDetailsView : public QWidget {
    Q_OBJECT
public:
    TunnelDetailsView(TunnelRecord record, WindowModel &appState, std::function<void()> onEdit,
                      QWidget *parent = nullptr);

    // The pane's neutral tint, for tunnels and port forwards alike.
    static QColor accentColor() { return QColor(0xA0, 0xA0, 0xA0); }

    // The saved item shown.
    QUuid recordId() const { return id(); }
    TunnelLifecycleState currentState() const;
    // "Running", "Reconnecting (3)"…
    QString stateText() const;
    // The runtime grid as label and value pairs, top to bottom.
    QList<QPair<QString, QString>> runtimeRows() const;
    // The titles of the action buttons, with "(disabled)" after a disabled one.
    QStringList actionTitles() const;
    TunnelTopologyRow *topology() const { return m_topology; }
    QDialog *healthCheckSheet() const { return m_healthSheet; }
    std::optional<QUrl> browserURL() const;

    void startRecord();
    void stopRecord();
    void restartRecord();
    void openInBrowser();
    void runHealthCheck();
    void confirmAndDelete();

    // Alerts are asked through this when set (tests); returns the button pressed.
    std::function<QString(const QString &title, const QString &message, const QStringList &buttons)> ask;

private:
    // Where a port forward's kubectl listens, once it has said so.
    std::optional<int> forwardListeningPort() const;
    void refresh();
    // The parts of the shown content, top to bottom.
    void addHeader(QVBoxLayout &column, const TunnelLifecycleState &state);
    void addTopology(QVBoxLayout &column, const TunnelLifecycleState &state);
    QList<QPair<QString, QString>> makeRuntimeRows(const TunnelLifecycleState &state) const;
    void addRuntimeGrid(QVBoxLayout &column);
    void addActions(QVBoxLayout &column, const TunnelLifecycleState &state);
    QString label() const;
    bool isSsh() const { return std::holds_alternative<TunnelConfig>(m_record); }
    const QUuid &id() const;

    TunnelRecord m_record;
    WindowModel &m_appState;
    std::function<void()> m_onEdit;
    QWidget *m_page;
    QVBoxLayout *m_column;
    QWidget *m_live = nullptr; // what is rebuilt on every change of state
    TunnelTopologyRow *m_topology = nullptr;
    QList<QPair<QString, QString>> m_rows;
    QList<QPushButton *> m_actions;
    QLabel *m_stateLabel = nullptr;
    QPointer<QDialog> m_healthSheet;
    std::optional<TunnelLifecycleState> m_shownState;
};

} // namespace obre
