#pragma once

#include "monitoring/ui/drilldown/DrilldownPage.h"

namespace obre {

// The memory page: used, available, cache and swap, the breakdown bars, selected
// /proc/meminfo values, the busiest processes, the memory modules and the NUMA layout.
class RamDrilldownView : public DrilldownPage {
public:
    explicit RamDrilldownView(const DrilldownSections &sections, QWidget *parent = nullptr);

protected:
    void build() override;
};

} // namespace obre
