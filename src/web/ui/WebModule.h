#pragma once

#include "modules/ui/AppModule.h"

namespace obre {

struct TabKindDescriptor;

// Web tabs: their page, the TLS proxy's diagnostics, certificates trusted on a forward's port.
AppModule webModule();

// The area's tab kind.
TabKindDescriptor webTabKind();

} // namespace obre
