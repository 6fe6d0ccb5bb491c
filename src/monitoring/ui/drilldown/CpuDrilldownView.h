#pragma once

#include "monitoring/ui/drilldown/DrilldownPage.h"

#include <QSet>

namespace obre {

// The CPU page: processor, cores, frequency and load, the lscpu details, the instruction
// set, load and pressure, the busiest processes and each CPU's usage.
class CpuDrilldownView : public DrilldownPage {
public:
    static QSet<QString> defaultPriorityFlags();

    explicit CpuDrilldownView(const DrilldownSections &sections, QSet<QString> priorityFlags = defaultPriorityFlags(),
                              QWidget *parent = nullptr);

protected:
    void build() override;

private:
    QSet<QString> m_priorityFlags;
};

} // namespace obre
