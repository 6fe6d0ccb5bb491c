#pragma once

#include "model/Session.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace obre {

class DashboardDrilldownService;

// The disk page's on-demand scan of what takes the space on the root filesystem: the
// prompt, the running scan with its "Cancel", the largest entries or the failure, and
// "Re-scan" whenever a scan has ended. Follows the service's scan state for the session.
class DiskUsageScanSection : public QWidget {
public:
    DiskUsageScanSection(Session session, DashboardDrilldownService *service, QWidget *parent = nullptr);

private:
    void redraw();
    void fill(QVBoxLayout *body);

    Session m_session;
    QPointer<DashboardDrilldownService> m_service;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_layout = nullptr;
};

} // namespace obre
