#pragma once

#include "modules/ui/AppModule.h"

namespace obre {

// The bulk session imports: from a CSV file and from screenshots.
AppModule sessionImportModule();

} // namespace obre
