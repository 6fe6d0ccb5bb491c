#pragma once

#include "model/UnifiedTunnel.h"

#include <QColor>
#include <QWidget>

class QLabel;
class QPushButton;

namespace obre {

class WindowModel;
class TunnelTopologyRow;

// A cluster web interface reached through a kubectl port-forward: a header with its name, a
// state chip and, while it runs, a Stop button, over a framed strip of three nodes (this
// computer, the cluster, the web interface). Stop ends the port-forward and keeps the web tab;
// the row's look follows the forward's state as `setUnified` hands it in.
class KubernetesWebUITopologyRow : public QWidget {
    Q_OBJECT
public:
    KubernetesWebUITopologyRow(const UnifiedTunnel &unified, WindowModel *appState, QWidget *parent = nullptr);

    void setUnified(const UnifiedTunnel &unified);
    const UnifiedTunnel &unified() const { return m_unified; }

    static bool isStopped(const UnifiedTunnel &unified);
    // Active or reconnecting; a starting or failed forward is neither running nor stopped.
    static bool isRunning(const UnifiedTunnel &unified);

    TunnelTopologyRow *strip() const { return m_topology; }
    QPushButton *stopButton() const { return m_stop; }
    QString titleText() const;
    QString viaText() const; // empty without web-UI details
    QString chipText() const;
    QColor chipDotColour() const { return m_chipColour; }
    // The strip's opacity and its border's: 0.55 and 0.1 once stopped, 1 and 0.25 otherwise.
    qreal stripOpacity() const;
    qreal frameOpacity() const;

private:
    void follow();
    void stopForward();

    UnifiedTunnel m_unified;
    WindowModel *m_appState;
    QLabel *m_title;
    QLabel *m_via;
    QWidget *m_chipDot;
    QLabel *m_chipText;
    QColor m_chipColour;
    QPushButton *m_stop;
    QWidget *m_frame;
    TunnelTopologyRow *m_topology;
};

} // namespace obre
