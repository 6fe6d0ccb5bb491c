#pragma once

#include "modules/ui/AppModule.h"

namespace obre {

// Host monitoring: the section's list and workspace, the host dashboards.
AppModule monitoringModule();

} // namespace obre
