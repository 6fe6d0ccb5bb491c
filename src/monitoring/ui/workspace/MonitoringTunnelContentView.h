#pragma once

#include "model/TunnelConfig.h"
#include "monitoring/ui/workspace/MonitoringStores.h"
#include "window/WindowModel.h"

#include <QWidget>

class QVBoxLayout;

namespace obre {

class MonitoringPageHeader;
class MonitoringTabBar;

// The page of a saved SSH tunnel: a header coloured by whether the tunnel runs, the section
// tabs and the tunnel's details.
class MonitoringTunnelContentView : public QWidget {
    Q_OBJECT
public:
    MonitoringTunnelContentView(const TunnelConfig &tunnel, WindowModel &state, MonitoringStores stores,
                                QWidget *parent = nullptr);

    void setTunnel(const TunnelConfig &tunnel);

    MonitoringPageHeader *header() const { return m_header; }
    MonitoringTabBar *tabBar() const { return m_tabs; }
    // The details card's rows as shown (tests).
    QList<std::pair<QString, QString>> detailRows() const;

private:
    void redraw();

    TunnelConfig m_tunnel;
    WindowModelPointer m_state;
    MonitoringStores m_stores;
    MonitoringPageHeader *m_header = nullptr;
    MonitoringTabBar *m_tabs = nullptr;
    QVBoxLayout *m_body = nullptr;
    QWidget *m_card = nullptr;
    QList<std::pair<QString, QString>> m_rows;
};

} // namespace obre
