#pragma once

#include <QTimer>
#include <QWidget>

class QVBoxLayout;

namespace obre {

class WindowModel;
class ConnectivityCard;
class TunnelCardView;
class TunnelMasterControlBar;

// The tunnels section's sidebar: the master bar over a section of cards per kind of forward
// (SSH tunnels, Kubernetes port forwards, web UIs), or an empty state that offers
// "New SSH Tunnel". Serves the window's requests for a new tunnel
// while it is on screen.
class TunnelsSidebarPanel : public QWidget {
    Q_OBJECT
public:
    explicit TunnelsSidebarPanel(WindowModel &appState, QWidget *parent = nullptr);

    QList<TunnelCardView *> cards() const;
    // Every card of every section, top to bottom.
    QList<ConnectivityCard *> allCards() const;
    // Each shown section's title and count, as "SSH TUNNELS 2".
    QStringList sectionTitles() const;
    TunnelMasterControlBar *masterBar() const { return m_bar; }
    bool showsEmptyState() const;
    void openNewTunnel();

private:
    void rebuild();

    WindowModel &m_appState;
    QTimer m_rebuild;
    QWidget *m_empty = nullptr;
    QWidget *m_list = nullptr;
    TunnelMasterControlBar *m_bar = nullptr;
    QVBoxLayout *m_cards = nullptr;
};

} // namespace obre
