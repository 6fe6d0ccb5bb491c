#pragma once

#include "modules/ui/AppModule.h"

namespace obre {

// The console log: from the start on, it takes its share of the diagnostic lines.
AppModule loggingModule();

} // namespace obre
