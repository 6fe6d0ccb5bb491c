#pragma once

#include "modules/ui/AppModule.h"

namespace obre {

struct TabKindDescriptor;

// Terminals: their fonts, the shared per-login terminals of the runbooks, the SSH connections they keep open.
AppModule terminalModule();

// The area's tab kind.
TabKindDescriptor terminalTabKind();

} // namespace obre
