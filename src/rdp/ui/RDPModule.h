#pragma once

#include "modules/ui/AppModule.h"
#include "rdp/ui/RDPTabServices.h"

namespace obre {

struct TabKindDescriptor;

// Remote desktop tabs.
AppModule rdpModule();

class WindowActions;

// What the window's RDP views work with (the runbook workbench's RDP tabs too).
RDPTabServices windowRDPServices(WindowActions &window);

// The area's tab kind.
TabKindDescriptor rdpTabKind();

} // namespace obre
