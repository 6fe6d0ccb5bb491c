#pragma once

#include "modules/ui/AppModule.h"

namespace obre {

// Web tabs: their page, the TLS proxy's diagnostics, certificates trusted on a forward's port.
AppModule webModule();

} // namespace obre
