#pragma once

#include "modules/ui/AppModule.h"

namespace obre {

// Runbooks: the section's views, who opens and approves changes, where their steps run.
AppModule runbooksModule();

} // namespace obre
