#pragma once

#include "modules/ui/AppModule.h"

namespace obre {

// Terminals: their fonts, the shared per-login terminals of the runbooks, the SSH connections they keep open.
AppModule terminalModule();

} // namespace obre
