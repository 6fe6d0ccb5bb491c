#pragma once

#include "monitoring/ui/drilldown/DrilldownPage.h"

namespace obre {

// The thermal page: the hottest zone and GPU readings, then the lm-sensors, thermal zone,
// hwmon, NVIDIA and IPMI readings.
class ThermalsDrilldownView : public DrilldownPage {
public:
    explicit ThermalsDrilldownView(const DrilldownSections &sections, QWidget *parent = nullptr);

protected:
    void build() override;
};

} // namespace obre
