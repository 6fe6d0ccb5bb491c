#pragma once

#include "model/Session.h"
#include "monitoring/ui/drilldown/DrilldownPage.h"

#include <QPointer>

namespace obre {

class DashboardDrilldownService;

// The disk page: root, physical disks, containers and RAID tiles, the root filesystem,
// the disks, the mounts by category, the container runtime's use, the md arrays and the
// disk usage scan.
class DiskDrilldownView : public DrilldownPage {
public:
    DiskDrilldownView(Session session, const DrilldownSections &sections, DashboardDrilldownService *service,
                      QWidget *parent = nullptr);

protected:
    void build() override;

private:
    Session m_session;
    QPointer<DashboardDrilldownService> m_service;
};

} // namespace obre
