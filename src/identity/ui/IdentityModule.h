#pragma once

#include "modules/ui/AppModule.h"

namespace obre {

// Sign-in: the identity state (which restores the stored session), what the organisation shares.
AppModule identityModule();

} // namespace obre
