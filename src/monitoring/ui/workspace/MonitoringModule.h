#pragma once

#include "modules/ui/AppModule.h"

namespace obre {

struct TabKindDescriptor;

// Host monitoring: the section's list and workspace, the host dashboards.
AppModule monitoringModule();

// The area's tab kind.
TabKindDescriptor dashboardTabKind();

} // namespace obre
