#pragma once

#include "modules/ui/AppModule.h"

namespace obre {

// Helm: one chart catalog, README cache, icon cache and helm runner for the window's cluster workspaces.
AppModule helmModule();

} // namespace obre
