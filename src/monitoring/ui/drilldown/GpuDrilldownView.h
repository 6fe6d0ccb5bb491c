#pragma once

#include "monitoring/ui/drilldown/DrilldownPage.h"

namespace obre {

// Whether nvidia-smi's compute-process listing is its answer that no such process runs.
bool isNoComputeProcessesAnswer(const QString &text);

// The GPU page: the PCI display and compute controllers by vendor, the NVIDIA runtime of
// each GPU, the compute processes and the GPUs the Kubernetes nodes can allocate.
class GpuDrilldownView : public DrilldownPage {
public:
    explicit GpuDrilldownView(const DrilldownSections &sections, QWidget *parent = nullptr);

protected:
    void build() override;
};

} // namespace obre
