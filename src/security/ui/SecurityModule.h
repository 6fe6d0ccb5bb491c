#pragma once

#include "modules/ui/AppModule.h"

namespace obre {

// Local authentication and the host trust alerts.
AppModule securityModule();

} // namespace obre
